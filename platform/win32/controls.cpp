// The standard controls: push buttons and group boxes, static text and owner-drawn statics,
// drop-down combo boxes, and the dialog window class that calls a dialog procedure.
#include "platform/win32/controls.h"

#include "platform/win32/dialog.h"
#include "platform/win32/message.h"
#include "platform/win32/message_box.h"

#include <cstring>
#include <string>
#include <vector>

namespace win32 {
namespace {

// Items are kept in display order; selection is an index into them, or -1 for none, and the
// handlers keep it on the same item when entries move.
struct ComboState : ControlState {
    std::vector<std::string> items;
    int selection = -1;
};

// The state is made on the first message to the combo box, so no setup is needed at creation; the
// cast holds because only this function fills record.control here.
ComboState& comboOf(WindowRecord& record)
{
    if (!record.control)
        record.control = std::make_unique<ComboState>();
    return static_cast<ComboState&>(*record.control);
}

// The low word of wParam is the control id and the high word is the notification code; lParam is
// the control's handle.
void notifyParent(const WindowRecord& control, WORD notification)
{
    SendMessageA(control.parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(control.id), notification),
                 reinterpret_cast<LPARAM>(control.handle));
}

// WPARAM is unsigned, so an index of -1 wraps to a huge value and fails this check.
bool validIndex(const ComboState& combo, WPARAM index)
{
    return index < combo.items.size();
}

LRESULT insertItem(ComboState& combo, LPARAM text, std::size_t at)
{
    if (!text || at > combo.items.size())
        return CB_ERR;
    combo.items.insert(combo.items.begin() + static_cast<std::ptrdiff_t>(at), reinterpret_cast<LPCSTR>(text));
    // Inserting at or before the selected entry shifts it down one: with selection 2, an insert at
    // 1 moves it to 3.
    if (combo.selection >= static_cast<int>(at))
        ++combo.selection;
    return static_cast<LRESULT>(at);
}

LRESULT comboProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowRecord* record = findWindow(window);
    if (!record)
        return 0;
    ComboState& combo = comboOf(*record);
    switch (message) {
    case CB_ADDSTRING:
        return insertItem(combo, lParam, combo.items.size());
    case CB_INSERTSTRING:
        // Index -1 appends.
        return insertItem(combo, lParam, static_cast<LONG_PTR>(wParam) == -1 ? combo.items.size() : wParam);
    case CB_DELETESTRING:
        if (!validIndex(combo, wParam))
            return CB_ERR;
        combo.items.erase(combo.items.begin() + static_cast<std::ptrdiff_t>(wParam));
        // Deleting the selected entry clears the selection; deleting an earlier one shifts it up
        // (selection 3, delete 1 gives 2). The answer is the number of entries left.
        if (combo.selection == static_cast<int>(wParam))
            combo.selection = -1;
        else if (combo.selection > static_cast<int>(wParam))
            --combo.selection;
        return static_cast<LRESULT>(combo.items.size());
    case CB_RESETCONTENT:
        combo.items.clear();
        combo.selection = -1;
        return CB_OKAY;
    case CB_GETCOUNT:
        return static_cast<LRESULT>(combo.items.size());
    case CB_SETCURSEL:
        // An index out of range (-1 included) clears the selection and answers CB_ERR.
        if (!validIndex(combo, wParam)) {
            combo.selection = -1;
            return CB_ERR;
        }
        combo.selection = static_cast<int>(wParam);
        return combo.selection;
    case CB_GETCURSEL:
        return combo.selection;
    case CB_GETLBTEXTLEN:
        return validIndex(combo, wParam) ? static_cast<LRESULT>(combo.items[wParam].size()) : CB_ERR;
    case CB_GETLBTEXT: {
        if (!validIndex(combo, wParam) || !lParam)
            return CB_ERR;
        // The caller's buffer holds CB_GETLBTEXTLEN + 1 characters, as the API requires.
        const std::string& text = combo.items[wParam];
        // The copy includes the terminating null, so it writes size + 1 bytes.
        std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
        return static_cast<LRESULT>(text.size());
    }
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

LRESULT buttonProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const WindowRecord* record = findWindow(window);
    if (!record)
        return 0;
    if (message == BM_CLICK) {
        // A disabled button and a group box cannot be pressed.
        if ((record->style & WS_DISABLED) || (record->style & 0x0F) == BS_GROUPBOX)
            return 0;
        notifyParent(*record, BN_CLICKED);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT staticProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const WindowRecord* record = findWindow(window);
    if (!record)
        return 0;
    if (message == WM_PAINT && (record->style & SS_TYPEMASK) == SS_OWNERDRAW) {
        // An owner-drawn static asks its parent to draw it.
        PAINTSTRUCT paint{};
        BeginPaint(window, &paint);
        // CtlID is the low 16 bits of the id; the item rectangle is the area being painted.
        DRAWITEMSTRUCT item{ODT_STATIC, static_cast<UINT>(record->id) & 0xFFFF, 0, ODA_DRAWENTIRE, 0, window,
                            paint.hdc, paint.rcPaint, 0};
        SendMessageA(record->parent, WM_DRAWITEM, static_cast<WPARAM>(item.CtlID), reinterpret_cast<LPARAM>(&item));
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The dialog class: messages go to the dialog procedure; what it leaves gets the default
// dialog handling.
LRESULT dialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowRecord* record = findWindow(window);
    if (!record)
        return 0;
    // DWLP values are byte offsets and dialogLongs holds LONG_PTR slots, so dividing gives the
    // slot: with an 8-byte LRESULT, DWLP_DLGPROC is 8, which is slot 1.
    const auto procedure = reinterpret_cast<DLGPROC>(record->dialogLongs[DWLP_DLGPROC / sizeof(LONG_PTR)]);
    if (procedure) {
        const INT_PTR handled = procedure(window, message, wParam, lParam);
        // For WM_INITDIALOG the procedure's own return value is passed back. For any other
        // message, a nonzero return yields the DWLP_MSGRESULT value, looked up again because the
        // procedure may have destroyed the window.
        if (message == WM_INITDIALOG)
            return handled;
        if (handled)
            return findWindow(window) ? findWindow(window)->dialogLongs[DWLP_MSGRESULT / sizeof(LONG_PTR)] : 0;
    }
    switch (message) {
    case WM_CLOSE:
        // Closing a dialog is its Cancel command; the window is not destroyed here.
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, IDCANCEL)));
        return 0;
    case WM_COMMAND:
        // A command the procedure leaves unhandled gets no default action.
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

std::vector<WindowClass> builtInClasses()
{
    return {
        {"BUTTON", buttonProcedure, nullptr, nullptr, 0xC001},
        {"STATIC", staticProcedure, nullptr, nullptr, 0xC002},
        {"COMBOBOX", comboProcedure, nullptr, nullptr, 0xC003},
        {kDialogClass, dialogProcedure, nullptr, nullptr, 0xC004},
    };
}

bool chooseComboItem(HWND comboBox, int index)
{
    WindowRecord* record = findWindow(comboBox);
    if (!record || record->className != "COMBOBOX" || (record->style & WS_DISABLED))
        return false;
    // The selection goes through the combo procedure, so an out-of-range index (a negative one
    // wraps) returns CB_ERR and the parent is not notified.
    if (SendMessageA(comboBox, CB_SETCURSEL, static_cast<WPARAM>(index), 0) == CB_ERR)
        return false;
    notifyParent(*record, CBN_SELCHANGE);
    return true;
}

}  // namespace win32

void InitCommonControls()
{
}
