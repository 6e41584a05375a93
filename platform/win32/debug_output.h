#pragma once
// The debug output channel: the text goes to stderr byte for byte.
#include "platform/win32/win32_types.h"

void OutputDebugStringA(LPCSTR text);
