/*
 * Keeps a registry of window classes and builds windows on it: a top-level window gets an SDL
 * window, while a child (WS_CHILD) exists only as a record with a stored rectangle, and both kinds
 * live in the window table. Messages are delivered by SendMessageA as a direct, synchronous call
 * of the record's procedure, with no queue. DefWindowProcA gives the stock replies and links the
 * calls: SC_CLOSE becomes WM_CLOSE, WM_CLOSE becomes DestroyWindow, and WM_PAINT runs
 * BeginPaint/EndPaint to clear the needsPaint flag that creation, ShowWindow and InvalidateRect
 * set. Each window copies its class's name, procedure, cursor and icon when it is created.
 */
#include "platform/win32/window.h"

#include "platform/win32/controls.h"
#include "platform/win32/gdi_objects.h"
#include "platform/win32/message.h"
#include "platform/win32/monitors.h"
#include "platform/win32/sdl_bridge.h"
#include "platform/win32/window_table.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <strings.h>

namespace win32 {
namespace {

constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;

struct ClassRegistry {
    // The standard controls exist before any program class.
    std::vector<WindowClass> classes = builtInClasses();
    // Atoms are handed out in increasing order and never reused, even after a class is
    // unregistered.
    ATOM nextAtom = 0xC100;  // the range Win32 uses for registered classes
};

ClassRegistry& classRegistry()
{
    static ClassRegistry registry;
    return registry;
}

// Class names compare without regard to case, as Win32 does.
WindowClass* findClassEntry(LPCSTR nameOrAtom)
{
    if (!nameOrAtom)
        return nullptr;
    for (WindowClass& entry : classRegistry().classes) {
        // A value whose pointer bits above the low 16 are zero is taken as an atom and compared by
        // number; anything else is read as a string.
        if (IS_INTRESOURCE(nameOrAtom) ? entry.atom == LOWORD(reinterpret_cast<std::uintptr_t>(nameOrAtom))
                                       : strcasecmp(entry.name.c_str(), nameOrAtom) == 0)
            return &entry;
    }
    return nullptr;
}

Uint32 sdlFlagsFor(DWORD style, DWORD exStyle)
{
    // The Direct3D layer makes its GL context on this window, so every window can carry one.
    Uint32 flags = SDL_WINDOW_OPENGL;
    if (!(style & WS_VISIBLE))
        flags |= SDL_WINDOW_HIDDEN;
    // Any bit of WS_CAPTION keeps the frame, so a popup with WS_BORDER alone is not borderless;
    // only a popup with neither bit is.
    if ((style & WS_POPUP) && !(style & WS_CAPTION))
        flags |= SDL_WINDOW_BORDERLESS;
    if (style & WS_THICKFRAME)
        flags |= SDL_WINDOW_RESIZABLE;
    if (exStyle & WS_EX_TOPMOST)
        flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    return flags;
}

// The display a window at the default position opens on: the one the last dialog was shown on.
int defaultDisplay()
{
    std::vector<RECT> displays;
    for (int i = 0, count = SDL_GetNumVideoDisplays(); i < count; ++i) {
        SDL_Rect bounds{};
        SDL_GetDisplayBounds(i, &bounds);
        displays.push_back(RECT{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h});
    }
    // The bounds are listed in SDL's display order, and the result is used as an SDL display
    // index.
    return displayIndexFor(displays, dialogMonitor());
}

bool createSdlWindow(WindowRecord& record, int x, int y, int width, int height)
{
    if (!initSdlVideo())
        return false;
    // An overlapped window with a default width gets a default size, and its height and y are
    // then ignored, as Win32 does.
    if (width == CW_USEDEFAULT || width <= 0) {
        width = kDefaultWidth;
        height = kDefaultHeight;
    }
    if (height <= 0)
        height = kDefaultHeight;
    // Only x decides default placement: with x == CW_USEDEFAULT both coordinates become the
    // undefined-position value for the chosen display, and y is dropped.
    const int onDefaultDisplay = x == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED_DISPLAY(defaultDisplay())) : 0;
    const int sdlX = x == CW_USEDEFAULT ? onDefaultDisplay : x;
    const int sdlY = x == CW_USEDEFAULT ? onDefaultDisplay : y;
    record.sdl = SDL_CreateWindow(record.text.c_str(), sdlX, sdlY, width, height, sdlFlagsFor(record.style, record.exStyle));
    if (!record.sdl)
        return false;
    // The stored rect holds only the size, at origin 0,0; GetClientRect of a top-level window asks
    // SDL instead, so later resizes are seen there.
    record.rect = RECT{0, 0, width, height};
    return true;
}

// A class icon from the executable's resources becomes the window's icon.
void applyClassIcon(const WindowRecord& record)
{
    const std::optional<WORD> id = resourceIconId(record.classIcon);
    if (!record.sdl || !id)
        return;
    std::optional<DecodedImage> image = decodeResource(ResourceKind::icon, *id);
    if (!image)
        return;
    // The surface borrows the image's pixels without copying them, so it is freed here while image
    // is still alive; the pitch is width * 4 for 32-bit RGBA.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(image->rgba.data(), image->width, image->height, 32,
                                                              image->width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface)
        return;
    SDL_SetWindowIcon(record.sdl, surface);
    SDL_FreeSurface(surface);
}

void destroyChildren(HWND parent)
{
    // liveWindows returns a copy of the handles, so destroying windows inside the loop is allowed;
    // a window already destroyed by an earlier call in the loop is no longer found and is skipped.
    for (HWND child : liveWindows()) {
        const WindowRecord* record = findWindow(child);
        if (record && record->parent == parent)
            DestroyWindow(child);
    }
}

}  // namespace

LONG_PTR* extraLong(WindowRecord& record, int index)
{
    constexpr int kSlot = static_cast<int>(sizeof(LONG_PTR));
    // Only dialog windows have extra slots, three of them, at byte offsets that are multiples of
    // sizeof(LONG_PTR): with an 8-byte LONG_PTR, indices 0, 8 and 16 map to slots 0, 1 and 2,
    // while 4 or 24 give null.
    if (!record.isDialog || index < 0 || index % kSlot != 0 || index / kSlot >= 3)
        return nullptr;
    return &record.dialogLongs[index / kSlot];
}

const WindowClass* findWindowClass(LPCSTR nameOrAtom)
{
    return findClassEntry(nameOrAtom);
}

}  // namespace win32

using win32::findWindow;
using win32::WindowRecord;

ATOM RegisterClassA(const WNDCLASSA* windowClass)
{
    // Returns 0 without a procedure or a name, for an integer-atom name, and for a name already
    // registered in any letter case, so built-in control classes cannot be replaced.
    if (!windowClass || !windowClass->lpfnWndProc || !windowClass->lpszClassName ||
        IS_INTRESOURCE(windowClass->lpszClassName) || win32::findClassEntry(windowClass->lpszClassName))
        return 0;
    win32::ClassRegistry& registry = win32::classRegistry();
    win32::WindowClass entry;
    entry.name = windowClass->lpszClassName;
    entry.procedure = windowClass->lpfnWndProc;
    entry.icon = windowClass->hIcon;
    entry.cursor = windowClass->hCursor;
    entry.atom = registry.nextAtom++;
    registry.classes.push_back(entry);
    return entry.atom;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE)
{
    auto& classes = win32::classRegistry().classes;
    const win32::WindowClass* entry = win32::findClassEntry(className);
    if (!entry)
        return FALSE;
    // entry points into the vector, so its offset from data() is its index; windows already
    // created keep their own copies of the class's fields and do not change.
    classes.erase(classes.begin() + (entry - classes.data()));
    return TRUE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    const win32::WindowClass* windowClass = win32::findClassEntry(className);
    if (!windowClass)
        return nullptr;
    const bool child = (style & WS_CHILD) != 0;
    // A child needs a live parent; a top-level window's parent is stored but not checked.
    if (child && !findWindow(parent))
        return nullptr;

    auto record = std::make_unique<WindowRecord>();
    record->className = windowClass->name;
    record->procedure = windowClass->procedure;
    record->classCursor = windowClass->cursor;
    record->classIcon = windowClass->icon;
    record->text = windowName ? windowName : "";
    record->style = style;
    record->exStyle = exStyle;
    record->parent = parent;
    record->instance = instance;
    // A child window's "menu" argument is its control id.
    record->id = child ? static_cast<LONG_PTR>(reinterpret_cast<std::uintptr_t>(menu)) : 0;
    if (child) {
        // A child gets no SDL window, only this rectangle; negative sizes clamp to zero, so x 10
        // with width -5 gives left = right = 10.
        record->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    } else if (!win32::createSdlWindow(*record, x, y, width, height)) {
        return nullptr;
    }
    // A window created visible starts out needing a paint, which UpdateWindow then delivers.
    record->needsPaint = (style & WS_VISIBLE) != 0;
    win32::applyClassIcon(*record);
    // The window is in the table before WM_CREATE, so the procedure can already use its handle
    // with the other calls of this file.
    const HWND window = win32::addWindow(std::move(record));

    // Aggregate initialization follows CREATESTRUCTA's field order, which lists height before
    // width and y before x.
    CREATESTRUCTA create{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style),
                         windowName, className, exStyle};
    // A procedure that answers WM_CREATE with -1 refuses creation: the window is destroyed,
    // receiving WM_DESTROY, and null is returned.
    if (SendMessageA(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(window);
        return nullptr;
    }
    return window;
}

BOOL DestroyWindow(HWND window)
{
    WindowRecord* record = findWindow(window);
    // The destroying flag makes a second DestroyWindow on the same window, for example from its
    // own WM_DESTROY handler, return FALSE instead of recursing.
    if (!record || record->destroying)
        return FALSE;
    record->destroying = true;
    if (record->sdl)
        SDL_HideWindow(record->sdl);
    // WM_DESTROY reaches the parent before its children are destroyed, while its record is still
    // in the table; the SDL window is destroyed last, after the record has left the table.
    SendMessageA(window, WM_DESTROY, 0, 0);
    win32::destroyChildren(window);
    win32::releaseWindowSurface(window);
    std::unique_ptr<WindowRecord> removed = win32::removeWindow(window);
    if (removed && removed->sdl)
        SDL_DestroyWindow(removed->sdl);
    return TRUE;
}

BOOL IsWindow(HWND window)
{
    return findWindow(window) ? TRUE : FALSE;
}

BOOL ShowWindow(HWND window, int command)
{
    WindowRecord* record = findWindow(window);
    if (!record)
        return FALSE;
    // Returns whether the window was visible before the call, not whether the call succeeded.
    const BOOL wasVisible = (record->style & WS_VISIBLE) ? TRUE : FALSE;
    if (command == SW_HIDE) {
        record->style &= ~WS_VISIBLE;
        if (record->sdl)
            SDL_HideWindow(record->sdl);
        return wasVisible;
    }
    // Every command other than SW_HIDE shows the window and marks it for painting; only the
    // minimize, maximize and restore commands change an SDL window's state further, and a child
    // only gets its style bit.
    record->style |= WS_VISIBLE;
    record->needsPaint = true;
    if (record->sdl) {
        SDL_ShowWindow(record->sdl);
        switch (command) {
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
            SDL_MinimizeWindow(record->sdl);
            break;
        case SW_SHOWMAXIMIZED:
            SDL_MaximizeWindow(record->sdl);
            break;
        case SW_RESTORE:
            SDL_RestoreWindow(record->sdl);
            break;
        default:
            break;
        }
    }
    return wasVisible;
}

BOOL UpdateWindow(HWND window)
{
    WindowRecord* record = findWindow(window);
    if (!record)
        return FALSE;
    // A window with a pending update is painted now, past the queue.
    if (record->needsPaint && (record->style & WS_VISIBLE))
        SendMessageA(window, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL IsWindowVisible(HWND window)
{
    const WindowRecord* record = findWindow(window);
    return record && (record->style & WS_VISIBLE) ? TRUE : FALSE;
}

BOOL IsIconic(HWND window)
{
    const WindowRecord* record = findWindow(window);
    return record && record->minimized ? TRUE : FALSE;
}

BOOL GetClientRect(HWND window, RECT* rect)
{
    WindowRecord* record = findWindow(window);
    if (!record || !rect)
        return FALSE;
    // A top-level window reports SDL's current size and a child the size of its stored rectangle,
    // both with origin 0,0.
    if (record->sdl) {
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(record->sdl, &width, &height);
        *rect = RECT{0, 0, width, height};
    } else {
        *rect = RECT{0, 0, record->rect.right - record->rect.left, record->rect.bottom - record->rect.top};
    }
    return TRUE;
}

BOOL InvalidateRect(HWND window, const RECT*, BOOL)
{
    WindowRecord* record = findWindow(window);
    if (!record)
        return FALSE;
    // The rectangle and erase flag are ignored: the whole window is marked, and BeginPaint reports
    // the whole client area.
    record->needsPaint = true;
    return TRUE;
}

HWND GetParent(HWND window)
{
    const WindowRecord* record = findWindow(window);
    return record ? record->parent : nullptr;
}

BOOL SetWindowTextA(HWND window, LPCSTR text)
{
    // Goes through the procedure, which may handle WM_SETTEXT itself; DefWindowProcA stores the
    // text, retitles an SDL window and returns TRUE.
    return SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextA(HWND window, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    // size is the buffer's capacity including the terminator; DefWindowProcA returns the number of
    // characters copied without it.
    return static_cast<int>(SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

BOOL EnableWindow(HWND window, BOOL enable)
{
    WindowRecord* record = findWindow(window);
    if (!record)
        return FALSE;
    const BOOL wasDisabled = (record->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable)
        record->style &= ~WS_DISABLED;
    else
        record->style |= WS_DISABLED;
    // WM_ENABLE is sent only when the state changes, such as enabling a disabled window; the
    // return value is the earlier disabled state.
    if (wasDisabled == (enable ? TRUE : FALSE))
        SendMessageA(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND window)
{
    const WindowRecord* record = findWindow(window);
    return record && !(record->style & WS_DISABLED) ? TRUE : FALSE;
}

LONG_PTR GetWindowLongPtrA(HWND window, int index)
{
    const WindowRecord* record = findWindow(window);
    if (!record)
        return 0;
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(record->procedure);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(record->instance);
    case GWLP_ID:
        return record->id;
    case GWL_STYLE:
        return static_cast<LONG_PTR>(record->style);
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(record->exStyle);
    case GWLP_USERDATA:
        return record->userData;
    default:
        // Any other index is tried as a dialog extra slot, and unknown indices read as 0; the
        // const_cast only fits extraLong's signature, as nothing is written here.
        if (LONG_PTR* slot = win32::extraLong(*const_cast<WindowRecord*>(record), index))
            return *slot;
        return 0;
    }
}

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value)
{
    WindowRecord* record = findWindow(window);
    if (!record)
        return 0;
    // The old value is read first so it can be returned; GWLP_HINSTANCE is readable but falls to
    // the default case below, where its negative index finds no slot, so setting it returns 0 and
    // changes nothing.
    LONG_PTR previous = GetWindowLongPtrA(window, index);
    switch (index) {
    case GWLP_WNDPROC:
        // A null procedure is refused and the current one is kept.
        if (!value)
            return 0;
        record->procedure = reinterpret_cast<WNDPROC>(value);
        break;
    case GWLP_ID:
        record->id = value;
        break;
    case GWL_STYLE:
        record->style = static_cast<DWORD>(value);
        break;
    case GWL_EXSTYLE:
        record->exStyle = static_cast<DWORD>(value);
        break;
    case GWLP_USERDATA:
        record->userData = value;
        break;
    default: {
        LONG_PTR* slot = win32::extraLong(*record, index);
        if (!slot)
            return 0;
        *slot = value;
        break;
    }
    }
    return previous;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowRecord* record = findWindow(window);
    if (!record)
        return 0;
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of the command are masked off, so a command with low bits set still
        // matches its SC_ value.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            // SC_CLOSE goes through WM_CLOSE to the procedure, which may refuse it; the window is
            // destroyed only when WM_CLOSE reaches this default handler.
            SendMessageA(window, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            ShowWindow(window, SW_MINIMIZE);
            break;
        case SC_RESTORE:
            ShowWindow(window, SW_RESTORE);
            break;
        default:
            break;
        }
        return 0;
    case WM_PAINT: {
        // An unhandled WM_PAINT still begins and ends a paint, so needsPaint is cleared and the
        // window stops asking to be painted.
        PAINTSTRUCT paint{};
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_SETCURSOR:
        // Outside the client area this returns FALSE and leaves the cursor alone; inside, the
        // class cursor is set and TRUE is returned.
        if (LOWORD(static_cast<std::uintptr_t>(lParam)) != HTCLIENT)
            return FALSE;
        SetCursor(record->classCursor);
        return TRUE;
    case WM_SETTEXT:
        record->text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        if (record->sdl)
            SDL_SetWindowTitle(record->sdl, record->text.c_str());
        return TRUE;
    case WM_GETTEXT: {
        if (wParam == 0 || !lParam)
            return 0;
        // At most wParam - 1 characters are copied, then a terminator: text "Hello" with wParam 4
        // yields "Hel" and returns 3.
        const std::size_t count = std::min<std::size_t>(record->text.size(), wParam - 1);
        std::memcpy(reinterpret_cast<char*>(lParam), record->text.data(), count);
        reinterpret_cast<char*>(lParam)[count] = '\0';
        return static_cast<LRESULT>(count);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(record->text.size());
    default:
        return 0;
    }
}

LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A null procedure yields 0 without a call.
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The procedure runs at once on the caller's thread and its result is returned; an unknown
    // window, or one without a procedure, gets 0.
    const WindowRecord* record = findWindow(window);
    if (!record || !record->procedure)
        return 0;
    return record->procedure(window, message, wParam, lParam);
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint)
{
    WindowRecord* record = findWindow(window);
    if (!record || !paint)
        return nullptr;
    // Painting validates the window: no further WM_PAINT until something invalidates it.
    record->needsPaint = false;
    *paint = PAINTSTRUCT{};
    // rcPaint is the whole client area, whatever was invalidated; the device context is given back
    // by EndPaint.
    GetClientRect(window, &paint->rcPaint);
    paint->hdc = win32::createWindowDc(window);
    return paint->hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint)
{
    if (!paint)
        return FALSE;
    win32::releaseWindowDc(paint->hdc);
    return TRUE;
}
