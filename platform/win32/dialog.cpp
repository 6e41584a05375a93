#include "platform/win32/dialog.h"

#include "platform/win32/controls.h"
#include "platform/win32/dialog_host.h"
#include "platform/win32/last_error.h"
#include "platform/win32/message.h"
#include "platform/win32/message_box.h"
#include "platform/win32/resources.h"
#include "platform/win32/sdl_bridge.h"
#include "platform/win32/window_table.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

namespace win32 {
namespace {

constexpr DWORD kErrorResourceNameNotFound = 1814;
// Bounds one drain of the dialog's messages, so a procedure that keeps invalidating itself
// cannot hold the host.
constexpr int kMostMessagesPerDrain = 1000;

struct ModalState {
    bool ended = false;
    INT_PTR result = 0;
};

std::map<HWND, ModalState>& modalDialogs()
{
    static std::map<HWND, ModalState> dialogs;
    return dialogs;
}

bool ended(HWND dialog)
{
    const auto& dialogs = modalDialogs();
    const auto found = dialogs.find(dialog);
    return found == dialogs.end() || found->second.ended;
}

// The headless host's base units: 8-point "MS Shell Dlg", whose average character is 6 x 13
// pixels.
constexpr DialogBaseUnits kHeadlessBaseUnits{6, 13};

// The graphical host runs a dialog when there is a display it can open, unless
// LUMENFORGE_SETTINGS asks for the automatic answers.
bool graphicalHostWanted()
{
    const char* setting = std::getenv("LUMENFORGE_SETTINGS");
    return !(setting && *setting) && hasDisplay() && graphicalDialogsAvailable();
}

// Dialog units to pixels: a horizontal unit is a quarter of the average character width, a
// vertical unit an eighth of the character height (rounded as Win32 rounds).
struct DialogScale {
    DialogBaseUnits units;
    int across(int dialogUnits) const { return (dialogUnits * units.width + 2) / 4; }
    int down(int dialogUnits) const { return (dialogUnits * units.height + 4) / 8; }
};

HWND createDialog(HINSTANCE instance, const DialogTemplate& layout, HWND owner, DLGPROC procedure,
                  const DialogScale& scale)
{
    const WindowClass* dialogClass = findWindowClass(kDialogClass);
    auto record = std::make_unique<WindowRecord>();
    record->className = dialogClass->name;
    record->procedure = dialogClass->procedure;
    record->text = layout.caption;
    record->style = layout.style & ~WS_VISIBLE;
    record->parent = owner;
    record->instance = instance;
    record->rect = RECT{0, 0, scale.across(layout.width), scale.down(layout.height)};
    record->isDialog = true;
    record->dialogLongs[DWLP_DLGPROC / sizeof(LONG_PTR)] = reinterpret_cast<LONG_PTR>(procedure);
    const HWND dialog = addWindow(std::move(record));

    for (const DialogItemTemplate& item : layout.items) {
        // Template ids are 16-bit: IDC_STATIC is stored as 0xFFFF.
        const auto id = static_cast<std::uintptr_t>(static_cast<WORD>(item.id));
        const HWND control =
            CreateWindowExA(0, item.className.c_str(), item.text.c_str(), item.style | WS_CHILD, scale.across(item.x),
                            scale.down(item.y), scale.across(item.width), scale.down(item.height), dialog,
                            reinterpret_cast<HMENU>(id), instance, nullptr);
        if (!control) {
            DestroyWindow(dialog);
            return nullptr;
        }
    }
    return dialog;
}

HWND firstTabStop(HWND dialog)
{
    for (HWND window : liveWindows()) {
        const WindowRecord* record = findWindow(window);
        if (record->parent == dialog && (record->style & WS_TABSTOP) && !(record->style & WS_DISABLED))
            return window;
    }
    return nullptr;
}

// Dispatches what is queued for the dialog and its controls (their painting included). A
// WM_QUIT ends the modal loop: it is posted again for the program's own loop, and the dialog
// is closed.
void drainMessages(HWND dialog)
{
    MSG message{};
    for (int count = 0; count < kMostMessagesPerDrain && !ended(dialog); ++count) {
        if (!PeekMessageA(&message, dialog, 0, 0, PM_REMOVE))
            return;
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            SendMessageA(dialog, WM_CLOSE, 0, 0);
            return;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void pressButton(HWND dialog, int id)
{
    if (HWND button = GetDlgItem(dialog, id))
        SendMessageA(button, BM_CLICK, 0, 0);
}

// What the headless host does, in order, until the dialog has ended: GO! unless
// LUMENFORGE_SETTINGS=cancel.
std::vector<std::function<void(HWND)>> hostActions()
{
    const auto pressGo = [](HWND dialog) { pressButton(dialog, IDOK); };
    const auto pressExit = [](HWND dialog) { pressButton(dialog, IDCANCEL); };
    const auto close = [](HWND dialog) { SendMessageA(dialog, WM_CLOSE, 0, 0); };
    const char* setting = std::getenv("LUMENFORGE_SETTINGS");
    if (setting && std::strcmp(setting, "cancel") == 0)
        return {pressExit, close};
    return {pressGo, pressExit, close};
}

void runHeadless(HWND dialog)
{
    for (const auto& action : hostActions()) {
        if (ended(dialog))
            break;
        action(dialog);
        drainMessages(dialog);
    }
}

INT_PTR runModal(HWND dialog, const DialogTemplate& layout, LPARAM initParam, bool graphical)
{
    SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTabStop(dialog)), initParam);
    if (!ended(dialog)) {
        ShowWindow(dialog, SW_SHOWNORMAL);
        drainMessages(dialog);
    }
    if (graphical && !ended(dialog))
        runGraphicalDialog(dialog, layout,
                           ModalLoop{[dialog] { return ended(dialog); }, [dialog] { drainMessages(dialog); }});
    else
        runHeadless(dialog);
    ModalState& state = modalDialogs()[dialog];
    if (!state.ended) {
        // A procedure that ignores every way out is ended as cancelled; nobody could answer it.
        state.ended = true;
        state.result = IDCANCEL;
    }
    return state.result;
}

}  // namespace
}  // namespace win32

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC procedure, LPARAM initParam)
{
    if (!procedure || (parent && !IsWindow(parent))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    const win32::DialogTemplate* layout =
        templateName && IS_INTRESOURCE(templateName)
            ? win32::findDialogTemplate(LOWORD(reinterpret_cast<std::uintptr_t>(templateName)))
            : nullptr;
    if (!layout) {
        SetLastError(win32::kErrorResourceNameNotFound);
        return -1;
    }
    const bool graphical = win32::graphicalHostWanted();
    const win32::DialogScale scale{graphical ? win32::measureDialogFont(layout->fontName, layout->pointSize)
                                             : win32::kHeadlessBaseUnits};
    const HWND dialog = win32::createDialog(instance, *layout, parent, procedure, scale);
    if (!dialog)
        return -1;
    // The owner takes no input while its modal dialog runs.
    const bool ownerWasEnabled = parent && IsWindowEnabled(parent);
    if (ownerWasEnabled)
        EnableWindow(parent, FALSE);
    win32::modalDialogs()[dialog] = {};
    const INT_PTR result = win32::runModal(dialog, *layout, initParam, graphical);
    win32::modalDialogs().erase(dialog);
    DestroyWindow(dialog);
    if (ownerWasEnabled)
        EnableWindow(parent, TRUE);
    return result;
}

BOOL EndDialog(HWND dialog, INT_PTR result)
{
    auto& dialogs = win32::modalDialogs();
    const auto found = dialogs.find(dialog);
    if (found == dialogs.end())
        return FALSE;
    found->second.ended = true;
    found->second.result = result;
    return TRUE;
}

HWND GetDlgItem(HWND dialog, int id)
{
    for (HWND window : win32::liveWindows()) {
        const win32::WindowRecord* record = win32::findWindow(window);
        if (record->parent == dialog && (record->style & WS_CHILD) &&
            static_cast<WORD>(record->id) == static_cast<WORD>(id))
            return window;
    }
    return nullptr;
}

int GetDlgCtrlID(HWND control)
{
    const win32::WindowRecord* record = win32::findWindow(control);
    return record && (record->style & WS_CHILD) ? static_cast<int>(record->id) : 0;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    const HWND control = GetDlgItem(dialog, id);
    return control ? SendMessageA(control, message, wParam, lParam) : 0;
}
