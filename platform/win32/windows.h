#pragma once
// The Win32 interface of the platform layer: the only platform/win32 header the system's code
// includes.
#include "platform/win32/command_line.h"
#include "platform/win32/debug_output.h"
#include "platform/win32/dialog.h"
#include "platform/win32/entry.h"
#include "platform/win32/gdi.h"
#include "platform/win32/message.h"
#include "platform/win32/message_box.h"
#include "platform/win32/resources.h"
#include "platform/win32/system_info.h"
#include "platform/win32/time.h"
#include "platform/win32/win32_types.h"
#include "platform/win32/window.h"
