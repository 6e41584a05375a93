#pragma once
// Which monitor new top-level windows open on (platform-internal). The graphical dialog host
// remembers the monitor its last dialog was shown on; a window created at the default
// position (CW_USEDEFAULT) then opens on that monitor, so a program's full-screen window
// follows its settings dialog.
#include "platform/win32/win32_types.h"

#include <optional>
#include <vector>

namespace win32 {

void rememberDialogMonitor(const RECT& bounds);
std::optional<RECT> dialogMonitor();

// The index of the display that holds the centre of the monitor, else of the one with the
// largest overlap; 0 without a monitor or when none overlaps.
int displayIndexFor(const std::vector<RECT>& displays, const std::optional<RECT>& monitor);

}  // namespace win32
