/*
 * Converts SDL key codes to Win32 virtual-key codes and converts virtual keys to the character
 * TranslateMessage produces, and also keeps the last mouse position the event pump records.
 * virtualKeyFor maps letters, digits and F1–F12 by offset and other keys through a table.
 * characterForKey reads SDL's modifier state at the moment it is called, so it must run while that
 * state still matches the key event.
 */
#include "platform/win32/input.h"

#include "platform/win32/message.h"

#include <SDL.h>

#include <utility>

namespace win32 {
namespace {

// Starts at (0,0) until setLastMousePosition is first called.
POINT mousePosition{};

// Both Enter keys map to VK_RETURN, and left and right Shift, Ctrl and Alt each map to one code;
// unlisted keys give 0.
constexpr std::pair<SDL_Keycode, WPARAM> kNamedKeys[] = {
    {SDLK_BACKSPACE, VK_BACK},      {SDLK_TAB, VK_TAB},           {SDLK_RETURN, VK_RETURN},
    {SDLK_KP_ENTER, VK_RETURN},     {SDLK_LSHIFT, VK_SHIFT},      {SDLK_RSHIFT, VK_SHIFT},
    {SDLK_LCTRL, VK_CONTROL},       {SDLK_RCTRL, VK_CONTROL},     {SDLK_LALT, VK_MENU},
    {SDLK_RALT, VK_MENU},           {SDLK_PAUSE, VK_PAUSE},       {SDLK_CAPSLOCK, VK_CAPITAL},
    {SDLK_ESCAPE, VK_ESCAPE},       {SDLK_SPACE, VK_SPACE},       {SDLK_PAGEUP, VK_PRIOR},
    {SDLK_PAGEDOWN, VK_NEXT},       {SDLK_END, VK_END},           {SDLK_HOME, VK_HOME},
    {SDLK_LEFT, VK_LEFT},           {SDLK_UP, VK_UP},             {SDLK_RIGHT, VK_RIGHT},
    {SDLK_DOWN, VK_DOWN},           {SDLK_INSERT, VK_INSERT},     {SDLK_DELETE, VK_DELETE},
    {SDLK_KP_MULTIPLY, VK_MULTIPLY}, {SDLK_KP_PLUS, VK_ADD},      {SDLK_KP_MINUS, VK_SUBTRACT},
    {SDLK_KP_PERIOD, VK_DECIMAL},   {SDLK_KP_DIVIDE, VK_DIVIDE},  {SDLK_KP_0, VK_NUMPAD0},
    {SDLK_KP_1, VK_NUMPAD0 + 1},    {SDLK_KP_2, VK_NUMPAD0 + 2},  {SDLK_KP_3, VK_NUMPAD0 + 3},
    {SDLK_KP_4, VK_NUMPAD0 + 4},    {SDLK_KP_5, VK_NUMPAD0 + 5},  {SDLK_KP_6, VK_NUMPAD0 + 6},
    {SDLK_KP_7, VK_NUMPAD0 + 7},    {SDLK_KP_8, VK_NUMPAD0 + 8},  {SDLK_KP_9, VK_NUMPAD0 + 9},
};

// Shifted digits on the US layout, the layout the character mapping assumes.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

}  // namespace

WPARAM virtualKeyFor(std::int32_t sdlKeycode)
{
    // SDL letter keycodes are lowercase, so SDLK_c gives 'A' + 2 = 'C'; digits map the same way.
    if (sdlKeycode >= SDLK_a && sdlKeycode <= SDLK_z)
        return static_cast<WPARAM>('A' + (sdlKeycode - SDLK_a));
    if (sdlKeycode >= SDLK_0 && sdlKeycode <= SDLK_9)
        return static_cast<WPARAM>('0' + (sdlKeycode - SDLK_0));
    // F1–F12 are consecutive in both sets, so F5 gives VK_F1 + 4.
    if (sdlKeycode >= SDLK_F1 && sdlKeycode <= SDLK_F12)
        return VK_F1 + static_cast<WPARAM>(sdlKeycode - SDLK_F1);
    for (const auto& [sdlKey, virtualKey] : kNamedKeys) {
        if (sdlKey == sdlKeycode)
            return virtualKey;
    }
    return 0;
}

int characterForKey(WPARAM virtualKey)
{
    // Without SDL video there is no modifier state to read, so every key translates as unmodified.
    const SDL_Keymod modifiers = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetModState() : KMOD_NONE;
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    const bool control = (modifiers & KMOD_CTRL) != 0;
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
        // Ctrl with a letter gives its control code: Ctrl+C is 3.
        if (control)
            return static_cast<int>(virtualKey - 'A' + 1);
        // Shift and Caps Lock cancel each other: Shift with Caps Lock on gives lowercase.
        const bool upper = shift != ((modifiers & KMOD_CAPS) != 0);
        return static_cast<int>(upper ? virtualKey : virtualKey - 'A' + 'a');
    }
    if (virtualKey >= '0' && virtualKey <= '9')
        return shift ? kShiftedDigits[virtualKey - '0'] : static_cast<int>(virtualKey);
    if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD0 + 9)
        return static_cast<int>('0' + (virtualKey - VK_NUMPAD0));
    switch (virtualKey) {
    case VK_BACK:
        return 8;
    case VK_TAB:
        return 9;
    case VK_RETURN:
        return 13;
    case VK_ESCAPE:
        return 27;
    case VK_SPACE:
        return ' ';
    case VK_MULTIPLY:
        return '*';
    case VK_ADD:
        return '+';
    case VK_SUBTRACT:
        return '-';
    case VK_DECIMAL:
        return '.';
    case VK_DIVIDE:
        return '/';
    default:
        // Keys without a character, such as arrows and function keys, give -1.
        return -1;
    }
}

POINT lastMousePosition()
{
    return mousePosition;
}

void setLastMousePosition(POINT position)
{
    mousePosition = position;
}

}  // namespace win32
