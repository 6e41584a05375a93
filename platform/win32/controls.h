#pragma once
// The standard control classes (platform-internal): "BUTTON", "STATIC", "COMBOBOX" and the
// dialog class, registered with every class registry, and the actions a user takes on them.
#include "platform/win32/window_table.h"

#include <vector>

namespace win32 {

constexpr char kDialogClass[] = "#32770";

std::vector<WindowClass> builtInClasses();

// Selects a combo-box entry as the user does: the selection changes, then the parent gets
// WM_COMMAND with CBN_SELCHANGE. False for a disabled box or an index out of range.
bool chooseComboItem(HWND comboBox, int index);

}  // namespace win32
