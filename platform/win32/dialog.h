#pragma once
// Modal dialogs from the executable's own templates, and the standard controls they hold.
#include "platform/win32/win32_types.h"

// The standard controls are always registered; present for programs that call it first.
void InitCommonControls();
