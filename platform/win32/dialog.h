#pragma once
// Modal dialogs built from the executable's dialog templates (resources.h), with the standard
// controls they hold: push buttons, group boxes, static text and owner-drawn pictures, and
// drop-down combo boxes.
//
// DialogBoxParamA creates the dialog and its controls, sends WM_INITDIALOG and shows the
// dialog (owner-drawn controls receive WM_DRAWITEM), then lets a host answer it and returns
// what EndDialog was given. With a display the graphical host (dialog_host.h) shows it as a
// window, laid out with the measured template font, and the user answers. Without one, where
// the toolkit cannot open the display, or with LUMENFORGE_SETTINGS set, the headless host
// presses a button as the user would: GO! (IDOK); when that button is disabled or the
// procedure does not end the dialog, Exit (IDCANCEL), then it closes the dialog.
// LUMENFORGE_SETTINGS=cancel makes it press Exit first.
#include "platform/win32/win32_types.h"

using DLGPROC = INT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
};

// Owner-drawn control kinds and drawing actions.
constexpr UINT ODT_BUTTON = 4;
constexpr UINT ODT_STATIC = 5;
constexpr UINT ODA_DRAWENTIRE = 1;

// Dialog window extra values.
constexpr int DWLP_MSGRESULT = 0;
constexpr int DWLP_DLGPROC = static_cast<int>(sizeof(LRESULT));
constexpr int DWLP_USER = DWLP_DLGPROC + static_cast<int>(sizeof(DLGPROC));

// Dialog styles.
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD DS_CENTER = 0x0800;

// Control styles.
constexpr DWORD BS_PUSHBUTTON = 0x0000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
constexpr DWORD BS_GROUPBOX = 0x0007;
constexpr DWORD SS_LEFT = 0x0000;
constexpr DWORD SS_OWNERDRAW = 0x000D;
constexpr DWORD SS_TYPEMASK = 0x001F;
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;

// The id of controls that have none.
constexpr int IDC_STATIC = -1;

// Button messages and notifications.
constexpr UINT BM_CLICK = 0x00F5;
constexpr WORD BN_CLICKED = 0;

// Combo-box messages, results and notifications.
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_DELETESTRING = 0x0144;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_INSERTSTRING = 0x014A;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr LRESULT CB_OKAY = 0;
constexpr LRESULT CB_ERR = -1;
constexpr WORD CBN_SELCHANGE = 1;

// The standard controls are always registered; present for programs that call it first.
void InitCommonControls();

// -1 when the template does not exist or the dialog cannot be made.
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC procedure, LPARAM initParam);
BOOL EndDialog(HWND dialog, INT_PTR result);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
