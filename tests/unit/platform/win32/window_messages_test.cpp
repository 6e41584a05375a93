// Window messages from SDL events, on SDL's offscreen driver with injected events.
#include "platform/win32/sdl_bridge.h"
#include "platform/win32/windows.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// One call of recordingProcedure, kept in arrival order.
struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Shared by the procedure and the tests; SetUp clears both, so each test starts with an empty
// record and the quit branches off.
std::vector<Received> received;
bool quitOnInput = false;

// Records every message; with quitOnInput it answers like the player's window procedure.
LRESULT CALLBACK recordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Recorded before any handling, so messages the procedure consumes still appear.
    received.push_back({message, wParam, lParam});
    // Typed Escape, a left click or SC_CLOSE post WM_QUIT and return without default handling, so
    // the window is never destroyed.
    if (quitOnInput) {
        switch (message) {
        case WM_CHAR:
            if (wParam == 27) {
                PostQuitMessage(0);
                return 0;
            }
            break;
        case WM_LBUTTONDOWN:
            PostQuitMessage(0);
            return 0;
        case WM_SYSCOMMAND:
            if (wParam == SC_CLOSE) {
                PostQuitMessage(0);
                return 0;
            }
            break;
        default:
            break;
        }
    }
    // Everything else, including every message while quitOnInput is off, gets the default
    // handling.
    return DefWindowProcA(window, message, wParam, lParam);
}

class WindowMessages : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // With no display variables and no driver override, the tests expect SDL on its offscreen
        // driver, which RunsHeadlessOnTheOffscreenDriver confirms.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = recordingProcedure;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        windowClass.lpszClassName = "MessageTest";
        // Registered once for the whole suite, since a second registration of the same name fails.
        ASSERT_NE(RegisterClassA(&windowClass), 0);
    }

    void SetUp() override
    {
        received.clear();
        quitOnInput = false;
        window = CreateWindowExA(WS_EX_TOPMOST, "MessageTest", "Messages", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0,
                                 CW_USEDEFAULT, 0, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        ShowWindow(window, SW_SHOWNORMAL);
        UpdateWindow(window);
        // Creating and showing the window queues its own messages; draining and clearing them
        // leaves each test only the messages it causes.
        drain();
        received.clear();
    }

    void TearDown() override
    {
        DestroyWindow(window);
        drain();
    }

    // Pumps everything queued, the way the player's loop does; true when WM_QUIT came.
    bool drain()
    {
        bool quit = false;
        MSG message{};
        // Keeps going after WM_QUIT, so the queue is empty when drain returns and the next call
        // starts clean.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                quit = true;
                continue;
            }
            // As in Win32, TranslateMessage is what adds the WM_CHAR the key tests expect between
            // down and up.
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        return quit;
    }

    void pushKey(SDL_Keycode key, Uint32 type = SDL_KEYDOWN)
    {
        SDL_Event event{};
        event.type = type;
        // The event carries the ID of the SDL window behind this HWND, so it is addressed to this
        // window.
        event.key.windowID = SDL_GetWindowID(win32::sdlWindow(window));
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = key;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    void pushWindowEvent(SDL_WindowEventID id)
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SDL_GetWindowID(win32::sdlWindow(window));
        event.window.event = id;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    void pushLeftClick(int x, int y)
    {
        SDL_Event event{};
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.windowID = SDL_GetWindowID(win32::sdlWindow(window));
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = SDL_PRESSED;
        event.button.x = x;
        event.button.y = y;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    // Keeps the record's order and drops other kinds, so index checks see only the messages asked
    // for.
    static std::vector<Received> only(std::initializer_list<UINT> kinds)
    {
        std::vector<Received> kept;
        for (const Received& entry : received) {
            for (UINT kind : kinds) {
                if (entry.message == kind)
                    kept.push_back(entry);
            }
        }
        return kept;
    }

    HWND window = nullptr;
};

TEST_F(WindowMessages, RunsHeadlessOnTheOffscreenDriver)
{
    EXPECT_FALSE(win32::hasDisplay());
    EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "offscreen");
    ASSERT_NE(win32::sdlWindow(window), nullptr);
    // The window is created with OpenGL support even without a display.
    EXPECT_TRUE(SDL_GetWindowFlags(win32::sdlWindow(window)) & SDL_WINDOW_OPENGL);
    EXPECT_EQ(win32::sdlWindow(nullptr), nullptr);
}

TEST_F(WindowMessages, KeysBecomeKeyDownAndCharacters)
{
    struct Case {
        SDL_Keycode key;
        WPARAM virtualKey;
        int character;  // -1: no WM_CHAR
    };
    const Case cases[] = {
        {SDLK_PAUSE, VK_PAUSE, -1},
        {SDLK_ESCAPE, VK_ESCAPE, 27},
        {SDLK_a, 'A', 'a'},
        {SDLK_7, '7', '7'},
        {SDLK_RETURN, VK_RETURN, 13},
        {SDLK_F5, VK_F1 + 4, -1},
    };
    for (const Case& c : cases) {
        received.clear();
        pushKey(c.key);
        pushKey(c.key, SDL_KEYUP);
        drain();
        const std::vector<Received> keys = only({WM_KEYDOWN, WM_CHAR, WM_KEYUP});
        // Three messages when the key yields a character, otherwise only WM_KEYDOWN and WM_KEYUP;
        // F5 maps to VK_F1 + 4.
        ASSERT_EQ(keys.size(), c.character >= 0 ? 3u : 2u) << "key " << c.key;
        EXPECT_EQ(keys[0].message, WM_KEYDOWN);
        EXPECT_EQ(keys[0].wParam, c.virtualKey);
        // The low word of lParam is the repeat count, one per press.
        EXPECT_EQ(keys[0].lParam & 0xFFFF, 1);
        if (c.character >= 0) {
            // The character comes between the key's down and up.
            EXPECT_EQ(keys[1].message, WM_CHAR);
            EXPECT_EQ(keys[1].wParam, static_cast<WPARAM>(c.character));
        }
        EXPECT_EQ(keys.back().message, WM_KEYUP);
        EXPECT_EQ(keys.back().wParam, c.virtualKey);
        // Bit 31 of a WM_KEYUP lParam marks the key as released.
        EXPECT_NE(static_cast<DWORD>(keys.back().lParam) & 0x80000000u, 0u);
    }
}

TEST_F(WindowMessages, PeekWithoutRemoveLeavesTheMessage)
{
    pushKey(SDLK_PAUSE);
    MSG first{};
    MSG second{};
    // PM_NOREMOVE copies the message but leaves it queued, so the removing peek gets the same key
    // and a third peek finds nothing.
    ASSERT_TRUE(PeekMessageA(&first, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessageA(&second, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    EXPECT_EQ(first.wParam, VK_PAUSE);
    EXPECT_EQ(second.wParam, VK_PAUSE);
    EXPECT_EQ(second.hwnd, window);
    EXPECT_FALSE(PeekMessageA(&second, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
}

TEST_F(WindowMessages, LeftClickCarriesItsPosition)
{
    pushLeftClick(17, 42);
    drain();
    const std::vector<Received> clicks = only({WM_LBUTTONDOWN});
    ASSERT_EQ(clicks.size(), 1u);
    // lParam packs x in the low word and y in the high word.
    EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(clicks[0].lParam)), 17);
    EXPECT_EQ(HIWORD(static_cast<std::uintptr_t>(clicks[0].lParam)), 42);
    EXPECT_TRUE(clicks[0].wParam & MK_LBUTTON);
}

TEST_F(WindowMessages, CloseButtonSendsSysCommandThenClose)
{
    pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    drain();
    const std::vector<Received> closing = only({WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY});
    // The default handling of SC_CLOSE sends WM_CLOSE, whose default destroys the window.
    ASSERT_EQ(closing.size(), 3u);
    EXPECT_EQ(closing[0].message, WM_SYSCOMMAND);
    EXPECT_EQ(closing[0].wParam, SC_CLOSE);
    EXPECT_EQ(closing[1].message, WM_CLOSE);
    EXPECT_EQ(closing[2].message, WM_DESTROY);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(WindowMessages, QuitInputsEndThePumpThroughWmQuit)
{
    quitOnInput = true;
    // Each input must lead the procedure to post WM_QUIT; since default closing is skipped, the
    // window survives and every drain returns true.
    const std::function<void()> inputs[] = {
        [&] { pushKey(SDLK_ESCAPE); },
        [&] { pushLeftClick(1, 1); },
        [&] { pushWindowEvent(SDL_WINDOWEVENT_CLOSE); },
        [&] { win32::requestClose(window); },
    };
    for (const auto& input : inputs) {
        input();
        EXPECT_TRUE(drain());
        EXPECT_TRUE(IsWindow(window));
    }
    // No WM_QUIT lingers once a drain has taken it.
    EXPECT_FALSE(drain());
}

TEST_F(WindowMessages, QuitComesAfterPostedMessagesWithItsCode)
{
    PostMessageA(window, WM_USER, 5, 6);
    // The quit arrives after the earlier posted WM_USER and carries the exit code 3 in wParam.
    PostQuitMessage(3);
    MSG message{};
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_USER);
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wParam, 3u);
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowMessages, PaintRepeatsUntilBeginPaintValidates)
{
    // While the window stays invalid every peek returns WM_PAINT; BeginPaint validates it, and
    // after EndPaint the queue is empty.
    InvalidateRect(window, nullptr, FALSE);
    MSG message{};
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_PAINT);
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_PAINT);
    PAINTSTRUCT paint{};
    EXPECT_NE(BeginPaint(window, &paint), nullptr);
    EXPECT_GT(paint.rcPaint.right, 0);
    EXPECT_TRUE(EndPaint(window, &paint));
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));

    pushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
    drain();
    // drain passes the exposure's WM_PAINT to DefWindowProcA and only one arrives, so that default
    // handling must validate the window.
    EXPECT_EQ(only({WM_PAINT}).size(), 1u);
}

TEST_F(WindowMessages, MinimiseAndRestoreReachListenersAndProcedure)
{
    std::vector<bool> states;
    // Returns the id removeMinimizeListener needs; the listener hears this window's minimise and
    // restore changes.
    const int id = win32::addMinimizeListener([&](HWND minimizedWindow, bool minimized) {
        EXPECT_EQ(minimizedWindow, window);
        states.push_back(minimized);
    });
    pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    drain();
    EXPECT_TRUE(IsIconic(window));
    pushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    pushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    drain();
    win32::removeMinimizeListener(id);
    EXPECT_FALSE(IsIconic(window));

    // The second RESTORED changes nothing, so the listener hears only the two real changes:
    // minimised, then restored.
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
    const std::vector<Received> sizes = only({WM_SIZE});
    // WM_SIZE reports the same two states in the same order.
    ASSERT_GE(sizes.size(), 2u);
    EXPECT_EQ(sizes[0].wParam, SIZE_MINIMIZED);
    EXPECT_EQ(sizes[1].wParam, SIZE_RESTORED);
}

TEST_F(WindowMessages, StaleAndUnknownHandlesAreRefused)
{
    // A handle no window was created with; every call refuses it, returning zero or false.
    HWND made = reinterpret_cast<HWND>(std::uintptr_t{0x1234});
    EXPECT_FALSE(IsWindow(made));
    EXPECT_FALSE(ShowWindow(made, SW_SHOW));
    EXPECT_EQ(SendMessageA(made, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(PostMessageA(made, WM_USER, 0, 0));
    EXPECT_EQ(SetWindowLongPtrA(made, GWLP_USERDATA, 1), 0);

    HWND gone = CreateWindowExA(0, "MessageTest", "gone", WS_OVERLAPPEDWINDOW, 0, 0, 32, 32, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_TRUE(DestroyWindow(gone));
    // A destroyed handle is refused just like a made-up one.
    EXPECT_FALSE(DestroyWindow(gone));
    EXPECT_EQ(GetWindowLongPtrA(gone, GWLP_USERDATA), 0);
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(WindowMessages, WindowLongsAndText)
{
    // SetWindowLongPtrA returns the previous value, which is zero on a new window.
    EXPECT_EQ(SetWindowLongPtrA(window, GWLP_USERDATA, 1234), 0);
    EXPECT_EQ(GetWindowLongPtrA(window, GWLP_USERDATA), 1234);
    EXPECT_EQ(GetWindowLongPtrA(window, GWL_STYLE) & WS_VISIBLE, WS_VISIBLE);
    char title[6];
    // A 6-byte buffer holds five characters and the terminating NUL, so "Messages" is cut to
    // "Messa" and 5 is returned.
    EXPECT_EQ(GetWindowTextA(window, title, sizeof title), 5);
    EXPECT_STREQ(title, "Messa");
    EXPECT_TRUE(SetWindowTextA(window, "Lumenforge"));
    // The new title is passed on to the SDL window.
    EXPECT_STREQ(SDL_GetWindowTitle(win32::sdlWindow(window)), "Lumenforge");
}

TEST_F(WindowMessages, CursorCountsAsWin32Does)
{
    // The display counter starts at 0; each call moves it by one and returns the new value.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
    const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    SetCursor(arrow);
    // SetCursor returns the cursor it replaces.
    EXPECT_EQ(SetCursor(nullptr), arrow);
}

TEST(WindowClasses, RegistrationRulesAndNames)
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "Lumenforge-Classes";
    const ATOM atom = RegisterClassA(&windowClass);
    ASSERT_NE(atom, 0);
    // Names compare without case; a second registration fails.
    windowClass.lpszClassName = "LUMENFORGE-classes";
    EXPECT_EQ(RegisterClassA(&windowClass), 0);
    windowClass.lpszClassName = nullptr;
    // A null class name or a null structure is refused.
    EXPECT_EQ(RegisterClassA(&windowClass), 0);
    EXPECT_EQ(RegisterClassA(nullptr), 0);
    EXPECT_TRUE(UnregisterClassA("lumenforge-CLASSES", nullptr));
    // Unregistering also ignores case and works only once.
    EXPECT_FALSE(UnregisterClassA("lumenforge-classes", nullptr));
}

}  // namespace
