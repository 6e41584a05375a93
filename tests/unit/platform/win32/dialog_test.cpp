// The headless dialog host with test dialog procedures.
#include "platform/win32/controls.h"
#include "platform/win32/windows.h"

#include "bitmap_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Id under which SetUp registers the test layout. kBox is the control id of that layout's combo
// box.
constexpr WORD kTestDialog = 900;
constexpr int kBox = 1500;

// One message exactly as it reached the dialog procedure.
struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// What the current test's procedure records, and what it does with each message.
struct Script {
    std::vector<Seen> seen;
    std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> handle;
};

// Global because a dialog procedure is a plain function with no context argument. It points at the
// fixture's current script for the length of a test.
Script* script = nullptr;

// Records every message before handling it, so tests can check order. With no handler set it
// returns FALSE, leaving each message to default handling.
INT_PTR CALLBACK scriptedProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    script->seen.push_back({message, wParam, lParam});
    return script->handle ? script->handle(dialog, message, wParam, lParam) : FALSE;
}

// Answers like a settings dialog: GO! and Exit end it, closing cancels.
INT_PTR endOnButtons(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        // The button id becomes the dialog result, so a run returns IDOK or IDCANCEL.
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

class DialogHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must be set before any dialog runs, because scriptedProcedure dereferences script
        // without a check.
        script = &current;
        // Cleared so the host presses its buttons in the default order. CancelSettingPressesExit
        // sets it to "cancel".
        unsetenv("LUMENFORGE_SETTINGS");
        win32::DialogTemplate layout;
        layout.caption = "Test";
        layout.width = 100;
        layout.height = 60;
        // A combo box, a default GO! button with id IDOK and an Exit button with id IDCANCEL. All
        // are visible tab stops.
        layout.items = {
            {"COMBOBOX", "", kBox, CBS_DROPDOWNLIST | WS_TABSTOP | WS_VISIBLE, 4, 4, 80, 60},
            {"BUTTON", "&GO!", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 4, 40, 40, 14},
            {"BUTTON", "&Exit", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 50, 40, 40, 14},
        };
        win32::registerDialogTemplate(kTestDialog, layout);
    }
    void TearDown() override
    {
        script = nullptr;
        unsetenv("LUMENFORGE_SETTINGS");
    }

    // Returns the value given to EndDialog, or -1 when the host refuses to run.
    INT_PTR run(WORD id = kTestDialog, LPARAM parameter = 0)
    {
        return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), nullptr, scriptedProcedure, parameter);
    }

    // The low words of WM_COMMAND wParams, in the order they were delivered.
    std::vector<UINT> commands() const
    {
        std::vector<UINT> ids;
        for (const Seen& seen : current.seen) {
            if (seen.message == WM_COMMAND)
                ids.push_back(LOWORD(seen.wParam));
        }
        return ids;
    }

    Script current;
};

TEST_F(DialogHost, SettingsDialogInitialisesDrawsAndAccepts)
{
    // The 1x1 picture with colour 0x336699 is loaded in WM_DRAWITEM and stretched over the item's
    // rectangle.
    win32::registerResource(win32::ResourceKind::bitmap, 160, makeBmp(1, 1, {0x336699}));
    int record = 0;
    DWORD drawnColour = 0;
    RECT drawnRect{};
    current.handle = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
        switch (message) {
        case WM_INITDIALOG:
            // WM_INITDIALOG's lParam is the DialogBoxParamA parameter. It is stored so WM_COMMAND
            // can find record later.
            SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
            // Dialog 101 is a template other than the one SetUp registers. These control ids must
            // exist in it.
            for (int box : {1002, 1003, 1004, 1005, 1006, 1007})
                EXPECT_NE(GetDlgItem(dialog, box), nullptr) << box;
            SendDlgItemMessageA(dialog, 1002, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Adapter"));
            SendDlgItemMessageA(dialog, 1002, CB_SETCURSEL, 0, 0);
            return TRUE;
        case WM_DRAWITEM: {
            const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            EXPECT_EQ(item.CtlType, ODT_STATIC);
            HBITMAP picture = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(160));
            HDC memory = CreateCompatibleDC(item.hDC);
            const HGDIOBJ previous = SelectObject(memory, picture);
            // Stretching one pixel with HALFTONE fills the whole rectangle with that pixel's
            // colour, which the read at 230, 69 checks.
            SetStretchBltMode(item.hDC, HALFTONE);
            StretchBlt(item.hDC, item.rcItem.left, item.rcItem.top, item.rcItem.right - item.rcItem.left,
                       item.rcItem.bottom - item.rcItem.top, memory, 0, 0, 1, 1, SRCCOPY);
            SelectObject(memory, previous);
            DeleteDC(memory);
            DeleteObject(picture);
            drawnRect = item.rcItem;
            drawnColour = GetPixel(item.hDC, 230, 69);
            return TRUE;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) {
                *reinterpret_cast<int*>(GetWindowLongPtrA(dialog, GWLP_USERDATA)) = 1;
                EndDialog(dialog, IDOK);
            }
            // Every command is reported as handled, but only IDOK ends the dialog.
            return TRUE;
        default:
            return FALSE;
        }
    };
    // record's address travels through lParam, and the GO! press sets it to 1.
    EXPECT_EQ(run(101, reinterpret_cast<LPARAM>(&record)), IDOK);
    EXPECT_EQ(record, 1);

    ASSERT_FALSE(current.seen.empty());
    EXPECT_EQ(current.seen.front().message, WM_INITDIALOG);
    EXPECT_EQ(current.seen.front().lParam, reinterpret_cast<LPARAM>(&record));
    // The picture is 231 x 70 pixels, and was drawn before GO! was pressed.
    EXPECT_EQ(drawnRect.right - drawnRect.left, 231);
    EXPECT_EQ(drawnRect.bottom - drawnRect.top, 70);
    EXPECT_EQ(drawnColour, colorRef(0x336699));
    EXPECT_EQ(commands(), (std::vector<UINT>{IDOK}));
    // Button presses arrive with BN_CLICKED in the high word of wParam.
    EXPECT_EQ(HIWORD(current.seen.back().wParam), BN_CLICKED);
}

TEST_F(DialogHost, DisabledGoLeavesExit)
{
    current.handle = [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
        if (message == WM_INITDIALOG) {
            // With GO! disabled, the host can only press Exit.
            EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
            return TRUE;
        }
        return endOnButtons(dialog, message, wParam, lParam);
    };
    EXPECT_EQ(run(), IDCANCEL);
    EXPECT_EQ(commands(), (std::vector<UINT>{IDCANCEL}));
}

TEST_F(DialogHost, CancelSettingPressesExit)
{
    // "cancel" makes the host press Exit instead of GO!.
    setenv("LUMENFORGE_SETTINGS", "cancel", 1);
    current.handle = endOnButtons;
    EXPECT_EQ(run(), IDCANCEL);
    EXPECT_EQ(commands(), (std::vector<UINT>{IDCANCEL}));
}

TEST_F(DialogHost, ProcedureThatNeverEndsIsClosedThenCancelled)
{
    // With no handler nothing ends the dialog. The host presses GO!, then Exit, then closes it,
    // and the close's default handling finally ends it with IDCANCEL.
    EXPECT_EQ(run(), IDCANCEL);
    // GO!, Exit, then closing (whose default handling is the Cancel command again).
    EXPECT_EQ(commands(), (std::vector<UINT>{IDOK, IDCANCEL, IDCANCEL}));
    bool closed = false;
    // Once a WM_CLOSE has been seen, closed stays true.
    for (const Seen& seen : current.seen)
        closed = closed || seen.message == WM_CLOSE;
    EXPECT_TRUE(closed);
    EXPECT_EQ(current.seen.back().message, WM_DESTROY);
}

TEST_F(DialogHost, EndingDuringInitialisationSkipsTheRest)
{
    current.handle = [](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
        // Ending inside WM_INITDIALOG returns 42 from the run, and no button is pressed
        // afterwards.
        if (message == WM_INITDIALOG)
            EndDialog(dialog, 42);
        return FALSE;
    };
    EXPECT_EQ(run(), 42);
    EXPECT_TRUE(commands().empty());
}

TEST_F(DialogHost, SelectionChangesNotifyTheProcedure)
{
    current.handle = [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
        if (message == WM_INITDIALOG) {
            for (const char* item : {"640x480", "800x600", "1024x768"})
                SendDlgItemMessageA(dialog, kBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
            // Choosing as the user does; the program's own CB_SETCURSEL notifies nobody.
            SendDlgItemMessageA(dialog, kBox, CB_SETCURSEL, 0, 0);
            // chooseComboItem selects as a user would and sends CBN_SELCHANGE. Index 3 is past the
            // three items, so it fails and sends nothing.
            EXPECT_TRUE(win32::chooseComboItem(GetDlgItem(dialog, kBox), 2));
            EXPECT_FALSE(win32::chooseComboItem(GetDlgItem(dialog, kBox), 3));
            return TRUE;
        }
        if (message == WM_COMMAND && LOWORD(wParam) == kBox) {
            EXPECT_EQ(HIWORD(wParam), CBN_SELCHANGE);
            EXPECT_EQ(reinterpret_cast<HWND>(lParam), GetDlgItem(dialog, kBox));
            // The selection has already changed when the notification arrives.
            EXPECT_EQ(SendDlgItemMessageA(dialog, kBox, CB_GETCURSEL, 0, 0), 2);
            return TRUE;
        }
        return endOnButtons(dialog, message, wParam, lParam);
    };
    EXPECT_EQ(run(), IDOK);
    // Exactly one notification came, from the choice of index 2, followed by the GO! press.
    EXPECT_EQ(commands(), (std::vector<UINT>{kBox, IDOK}));
}

TEST_F(DialogHost, ComboBoxMessages)
{
    current.handle = [](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
        if (message != WM_INITDIALOG)
            return FALSE;
        const auto send = [dialog](UINT what, WPARAM wParam, LPARAM lParam = 0) {
            return SendDlgItemMessageA(dialog, kBox, what, wParam, lParam);
        };
        const auto text = [](const char* value) { return reinterpret_cast<LPARAM>(value); };
        // A new, empty box has no selection.
        EXPECT_EQ(send(CB_GETCURSEL, 0), CB_ERR);
        EXPECT_EQ(send(CB_ADDSTRING, 0, text("None")), 0);
        EXPECT_EQ(send(CB_ADDSTRING, 0, text("4 samples/pixel")), 1);
        // Inserting at 1 pushes "4 samples/pixel" to index 2. Index -1 appends at 3, and a null
        // string is refused. The list becomes None, 2, 4, 8.
        EXPECT_EQ(send(CB_INSERTSTRING, 1, text("2 samples/pixel")), 1);
        EXPECT_EQ(send(CB_INSERTSTRING, static_cast<WPARAM>(-1), text("8 samples/pixel")), 3);
        EXPECT_EQ(send(CB_ADDSTRING, 0, 0), CB_ERR);
        EXPECT_EQ(send(CB_GETCOUNT, 0), 4);

        EXPECT_EQ(send(CB_SETCURSEL, 2), 2);
        // "4 samples/pixel" has 15 characters without the NUL, so a 16-byte buffer holds it.
        EXPECT_EQ(send(CB_GETLBTEXTLEN, 2), 15);
        char buffer[16];
        EXPECT_EQ(send(CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(buffer)), 15);
        EXPECT_STREQ(buffer, "4 samples/pixel");
        EXPECT_EQ(send(CB_GETLBTEXTLEN, 4), CB_ERR);
        EXPECT_EQ(send(CB_GETLBTEXT, 9, reinterpret_cast<LPARAM>(buffer)), CB_ERR);

        // Deleting above the selection moves it; an index out of range clears it.
        EXPECT_EQ(send(CB_DELETESTRING, 0), 3);
        // The selection was 2, "4 samples/pixel". Deleting index 0 leaves 3 items and moves the
        // selection to 1.
        EXPECT_EQ(send(CB_GETCURSEL, 0), 1);
        EXPECT_EQ(send(CB_SETCURSEL, 7), CB_ERR);
        EXPECT_EQ(send(CB_GETCURSEL, 0), CB_ERR);
        EXPECT_EQ(send(CB_SETCURSEL, 0), 0);
        EXPECT_EQ(send(CB_RESETCONTENT, 0), CB_OKAY);
        EXPECT_EQ(send(CB_GETCOUNT, 0), 0);
        EXPECT_EQ(send(CB_GETCURSEL, 0), CB_ERR);
        // A control id that does not exist answers 0.
        EXPECT_EQ(SendDlgItemMessageA(dialog, 4242, CB_GETCOUNT, 0, 0), 0);
        EndDialog(dialog, IDOK);
        return TRUE;
    };
    EXPECT_EQ(run(), IDOK);
}

TEST_F(DialogHost, RefusesMissingTemplatesAndProcedures)
{
    // An unregistered id, a null procedure, a template given by name and an unknown parent window
    // each return -1, and no message reaches the procedure.
    EXPECT_EQ(run(4711), -1);
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kTestDialog), nullptr, nullptr, 0), -1);
    EXPECT_EQ(DialogBoxParamA(nullptr, "Settings", nullptr, scriptedProcedure, 0), -1);
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kTestDialog), reinterpret_cast<HWND>(std::uintptr_t{0x99}),
                              scriptedProcedure, 0),
              -1);
    EXPECT_TRUE(current.seen.empty());
    // Ending with a null dialog handle fails.
    EXPECT_FALSE(EndDialog(nullptr, IDOK));
}

TEST_F(DialogHost, QuitDuringTheDialogReachesTheProgramsLoop)
{
    current.handle = [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
        if (message == WM_INITDIALOG) {
            // The quit message does not end the dialog. The host still presses Exit, and WM_QUIT
            // with exit code 5 stays queued for the caller.
            PostQuitMessage(5);
            return TRUE;
        }
        return endOnButtons(dialog, message, wParam, lParam);
    };
    EXPECT_EQ(run(), IDCANCEL);
    MSG message{};
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wParam, 5u);
}

}  // namespace
