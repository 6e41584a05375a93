#pragma once
// The graphical dialog host (platform-internal): shows a modal dialog, already created and
// initialised by DialogBoxParamA, as a window on the desktop, and turns what the user does
// into the same control messages the headless host sends (BM_CLICK, combo-box selection with
// CBN_SELCHANGE, WM_CLOSE, the dialog manager's IDOK and IDCANCEL commands). Every rule of a
// dialog stays in its dialog procedure; the host only mirrors the controls' state.
//
// It is the only part of the layer that knows the toolkit (GTK 3); this header names none of
// it. Without a display, or where the toolkit cannot open one, it is unavailable and dialogs
// run headless.
#include "platform/win32/resources.h"
#include "platform/win32/win32_types.h"

#include <functional>
#include <string>

namespace win32 {

// A font's average character width and its height in pixels: the dialog base units that turn
// a template's dialog units into pixels.
struct DialogBaseUnits {
    int width = 0;
    int height = 0;
};

// What the host needs from the modal loop that runs it.
struct ModalLoop {
    std::function<bool()> ended;        // true once EndDialog was called
    std::function<void()> pumpMessages; // dispatches what is queued for the dialog
};

// Opens the toolkit on the display once per process; false when it cannot.
bool graphicalDialogsAvailable();

// The base units of the template's font as the host draws it.
DialogBaseUnits measureDialogFont(const std::string& face, int pointSize);

// Shows the dialog made from the template centred and on top, and runs until the loop reports
// its end; the window is gone from the screen when this returns. Records the monitor it was
// shown on (monitors.h).
void runGraphicalDialog(HWND dialog, const DialogTemplate& layout, const ModalLoop& loop);

}  // namespace win32
