/*
 * MessageBoxA always logs the box to stderr and notes error boxes. It derives the buttons and the
 * default button from the type's low bit fields, then shows an SDL box when a display exists. When
 * SDL fails or reports no button above zero, the call answers with the default button's result.
 */
#include "platform/win32/message_box.h"

#include "platform/win32/exit_status.h"
#include "platform/win32/sdl_bridge.h"

#include <SDL.h>

#include <cstdio>
#include <string>
#include <vector>

namespace win32 {
namespace {

constexpr UINT kButtonMask = 0x0000000F;
constexpr UINT kIconMask = 0x000000F0;
constexpr UINT kDefaultButtonMask = 0x00000F00;

struct Button {
    int result;
    const char* label;
};

std::vector<Button> buttonsFor(UINT type)
{
    // Types outside the five known button fields, MB_OK included, get a lone OK button.
    switch (type & kButtonMask) {
    case MB_OKCANCEL:
        return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}};
    case MB_YESNOCANCEL:
        return {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO:
        return {{IDYES, "Yes"}, {IDNO, "No"}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}};
    default:
        return {{IDOK, "OK"}};
    }
}

std::size_t defaultButtonIndex(UINT type, std::size_t buttonCount)
{
    // The default-button field sits in bits 8 to 11, so MB_DEFBUTTON2 (0x100) gives index 1. An
    // index beyond the buttons, such as MB_DEFBUTTON3 on a two-button box, falls back to 0.
    const std::size_t index = (type & kDefaultButtonMask) >> 8;
    return index < buttonCount ? index : 0;
}

Uint32 sdlBoxFlags(UINT type)
{
    // MB_ICONQUESTION and MB_ICONINFORMATION, like having no icon, become SDL's information kind.
    switch (type & kIconMask) {
    case MB_ICONERROR:
        return SDL_MESSAGEBOX_ERROR;
    case MB_ICONWARNING:
        return SDL_MESSAGEBOX_WARNING;
    default:
        return SDL_MESSAGEBOX_INFORMATION;
    }
}

// Shows the box on the display; -1 when SDL could not show it.
int showOnDisplay(HWND owner, const std::string& text, const std::string& title, UINT type,
                  const std::vector<Button>& buttons, std::size_t defaultIndex)
{
    std::vector<SDL_MessageBoxButtonData> data;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        Uint32 flags = 0;
        if (i == defaultIndex)
            flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        // Escape selects Cancel, or the only button of a one-button box. Abort/Retry/Ignore and
        // Yes/No boxes get no Escape button at all.
        if (buttons[i].result == IDCANCEL || (buttons.size() == 1))
            flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back(SDL_MessageBoxButtonData{flags, buttons[i].result, buttons[i].label});
    }
    const SDL_MessageBoxData box{sdlBoxFlags(type), sdlWindow(owner), title.c_str(), text.c_str(),
                                 static_cast<int>(data.size()), data.data(), nullptr};
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0)
        return -1;
    return pressed;
}

}  // namespace
}  // namespace win32

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    // A null caption is "Error", as in Win32.
    const std::string title = caption ? caption : "Error";
    const std::string body = text ? text : "";
    std::fprintf(stderr, "%s: %s\n", title.c_str(), body.c_str());
    std::fflush(stderr);
    if ((type & win32::kIconMask) == MB_ICONERROR)
        win32::noteErrorBoxShown();

    const std::vector<win32::Button> buttons = win32::buttonsFor(type);
    const std::size_t defaultIndex = win32::defaultButtonIndex(type, buttons.size());
    if (win32::hasDisplay()) {
        const int pressed = win32::showOnDisplay(owner, body, title, type, buttons, defaultIndex);
        // A result of 0 or -1 means SDL failed or reported no button, so the default answer is
        // used instead.
        if (pressed > 0)
            return pressed;
    }
    return buttons[defaultIndex].result;
}
