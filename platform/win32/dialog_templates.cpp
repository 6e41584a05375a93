// The executable's dialog resources: dialog 101, "Settings" (font 8 "MS Shell Dlg"), with the
// picture (bitmap 160, owner-drawn), the adapter, mode, antialiasing and sound-device boxes and
// the GO! and Exit buttons. The layout is our own; the ids are the ones the program uses.
#include "platform/win32/dialog.h"
#include "platform/win32/message_box.h"
#include "platform/win32/resources.h"
#include "platform/win32/window.h"

#include <map>

namespace win32 {
namespace {

constexpr DWORD kCombo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE;
constexpr DWORD kLabel = SS_LEFT | WS_VISIBLE;
constexpr DWORD kGroup = BS_GROUPBOX | WS_VISIBLE;

DialogTemplate settingsDialog()
{
    DialogTemplate dialog;
    dialog.caption = "Settings";
    dialog.style = DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    dialog.width = 168;
    dialog.height = 232;
    dialog.fontName = "MS Shell Dlg";
    dialog.pointSize = 8;
    // The picture is 154 x 43 dialog units: 231 x 70 pixels, the bitmap's drawing size.
    dialog.items = {
        {"BUTTON", "", IDC_STATIC, kGroup, 4, 2, 160, 54},
        {"STATIC", "", IDC_STATIC, SS_OWNERDRAW | WS_VISIBLE, 7, 9, 154, 43},
        {"BUTTON", "Display adapter", IDC_STATIC, kGroup, 4, 60, 160, 30},
        {"COMBOBOX", "", 1002, kCombo, 10, 72, 148, 100},
        {"BUTTON", "Display mode", IDC_STATIC, kGroup, 4, 94, 160, 76},
        {"STATIC", "Resolution", IDC_STATIC, kLabel, 10, 108, 60, 8},
        {"COMBOBOX", "", 1003, kCombo, 78, 106, 80, 100},
        {"STATIC", "Bit Depth", IDC_STATIC, kLabel, 10, 123, 60, 8},
        {"COMBOBOX", "", 1004, kCombo, 78, 121, 80, 100},
        {"STATIC", "Refresh Rate", IDC_STATIC, kLabel, 10, 138, 60, 8},
        {"COMBOBOX", "", 1005, kCombo, 78, 136, 80, 100},
        {"STATIC", "FS Antialiasing", IDC_STATIC, kLabel, 10, 153, 60, 8},
        {"COMBOBOX", "", 1007, kCombo, 78, 151, 80, 100},
        {"BUTTON", "Sound device", IDC_STATIC, kGroup, 4, 174, 160, 30},
        {"COMBOBOX", "", 1006, kCombo, 10, 186, 148, 100},
        {"BUTTON", "&GO!", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 30, 210, 50, 14},
        {"BUTTON", "&Exit", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 88, 210, 50, 14},
    };
    return dialog;
}

std::map<WORD, DialogTemplate>& dialogTemplates()
{
    static std::map<WORD, DialogTemplate> templates{{101, settingsDialog()}};
    return templates;
}

}  // namespace

void registerDialogTemplate(WORD id, DialogTemplate dialog)
{
    dialogTemplates()[id] = std::move(dialog);
}

const DialogTemplate* findDialogTemplate(WORD id)
{
    const auto& templates = dialogTemplates();
    const auto found = templates.find(id);
    return found == templates.end() ? nullptr : &found->second;
}

}  // namespace win32
