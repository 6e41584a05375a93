// What a person at an X display does and sees, for the end-to-end tests of the settings
// dialog (dialog_show_test.sh): find a window by its title, look at the screen, type keys,
// close a window, and watch which windows appear.
//
//   lf_x11_probe wait TITLE                 until a window of that title is mapped (30 s)
//   lf_x11_probe settings TITLE SHOT.ppm    screenshot; checks that the settings dialog is
//                                           centred and shows its picture and its five
//                                           filled combo boxes
//   lf_x11_probe keys TITLE KEY...          focuses the window, then presses each key
//                                           (X key names; "Alt_L+e" holds a modifier)
//   lf_x11_probe close TITLE                the window manager's close request
//   lf_x11_probe watch PID                  prints the title of every window mapped until
//                                           the process has ended (at most 60 s)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Prints the message to standard error with the program's prefix and returns 1, so a caller can
// `return fail(...)` as its failing exit status.
int fail(const std::string& message)
{
    std::fprintf(stderr, "lf_x11_probe: %s\n", message.c_str());
    return 1;
}

// Reads the window's WM_NAME through XFetchName. A window without a name gives an empty string,
// which never equals a non-empty title. The buffer Xlib returns is freed once it has been copied.
std::string titleOf(Display* display, Window window)
{
    char* name = nullptr;
    if (!XFetchName(display, window, &name) || !name)
        return {};
    std::string title = name;
    XFree(name);
    return title;
}

// Looks only at the root window's direct children, in the order XQueryTree lists them. It takes
// the first one that is viewable and whose name equals the title exactly, so unmapped windows and
// windows with a different name are skipped.
std::optional<Window> mappedWindow(Display* display, const std::string& title)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return std::nullopt;
    std::optional<Window> found;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
            titleOf(display, children[i]) == title)
            found = children[i];
    }
    // The child list can be null when the root has no children, hence the check before XFree.
    if (children)
        XFree(children);
    return found;
}

// Polls every 50 ms for at most 30 seconds. On timeout it returns nullopt, which each command
// turns into a "no window" failure.
std::optional<Window> waitForWindow(Display* display, const std::string& title)
{
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
        if (auto window = mappedWindow(display, title))
            return window;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<unsigned> pixels;  // 0x00RRGGBB
    // Index is y * width + x, worked out in size_t. There is no bounds check, so callers must keep
    // x and y inside the image.
    unsigned at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

Screenshot takeScreenshot(Display* display)
{
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, root, &attributes);
    // Captures the whole root window at its own size, so screenshot coordinates are root
    // coordinates.
    XImage* image = XGetImage(display, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    Screenshot shot;
    // A failed capture returns a 0x0 shot, which writePpm still writes as a header with size 0 0.
    if (!image)
        return shot;
    shot.width = attributes.width;
    shot.height = attributes.height;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            shot.pixels.push_back(static_cast<unsigned>(XGetPixel(image, x, y)) & 0xFFFFFF);
    XDestroyImage(image);
    return shot;
}

void writePpm(const Screenshot& shot, const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    // The P6 header means binary RGB with a maximum value of 255. Three bytes per pixel follow in
    // row order.
    out << "P6\n" << shot.width << " " << shot.height << "\n255\n";
    for (unsigned pixel : shot.pixels) {
        // Each cast keeps the low byte of its shift. For example, 0x9040C0 gives the bytes 0x90,
        // 0x40, 0xC0.
        const char rgb[3] = {static_cast<char>(pixel >> 16), static_cast<char>(pixel >> 8), static_cast<char>(pixel)};
        out.write(rgb, 3);
    }
}

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
};

// The settings banner is violet; the toolkit's own colours are greys and blues.
bool violet(unsigned pixel)
{
    // Red and blue must each exceed green by more than 15. For example, 0x9040C0 gives 144-64=80
    // and 192-64=128, so it counts as violet, while a grey such as 0x808080 gives 0 and 0 and does
    // not.
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return r - g > 15 && b - g > 15;
}

bool dark(unsigned pixel)
{
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    // The average channel must be below 110. For example, 0x404040 sums to 192, which is under
    // 330, so it is dark; 0x808080 sums to 384, so it is not.
    return r + g + b < 3 * 110;
}

std::optional<Box> violetArea(const Screenshot& shot, const Box& within)
{
    // Starts inverted, with left at within.right and right at within.left, so the first violet
    // pixel sets all four edges. If no pixel matches, left stays at or beyond right.
    Box found{within.right, within.bottom, within.left, within.top};
    for (int y = within.top; y < within.bottom; ++y)
        for (int x = within.left; x < within.right; ++x)
            if (violet(shot.at(x, y))) {
                // Grows the bounding box over every violet pixel in the region. A stray violet
                // pixel away from the picture stretches the result and fails the placement check.
                found = Box{std::min(found.left, x), std::min(found.top, y), std::max(found.right, x + 1),
                            std::max(found.bottom, y + 1)};
            }
    if (found.left >= found.right)
        return std::nullopt;
    return found;
}

// Counts over the box as given; the box must lie inside the screenshot.
int darkPixels(const Screenshot& shot, const Box& box)
{
    int count = 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            count += dark(shot.at(x, y)) ? 1 : 0;
    return count;
}

// The settings dialog's template in dialog units: the window, the picture, and where the
// closed combo boxes show their text (the left part of each box, its first 10 units down).
constexpr int kDialogUnitsWide = 168;
// Together with kDialogUnitsWide, this is the divisor that `place` uses to turn template units
// into window pixels.
constexpr int kDialogUnitsHigh = 232;
constexpr Box kPictureUnits{7, 9, 7 + 154, 9 + 43};
struct ComboUnits {
    int id;
    Box text;
};
constexpr ComboUnits kComboUnits[] = {
    {1002, {12, 73, 12 + 100, 72 + 10}}, {1003, {80, 107, 80 + 50, 106 + 10}},
    {1004, {80, 122, 80 + 50, 121 + 10}}, {1005, {80, 137, 80 + 50, 136 + 10}},
    {1007, {80, 152, 80 + 50, 151 + 10}}, {1006, {12, 187, 12 + 100, 186 + 10}},
};

int checkSettings(Display* display, const std::string& title, const std::string& shotPath)
{
    const std::optional<Window> window = waitForWindow(display, title);
    if (!window)
        return fail("no window \"" + title + "\"");
    // Waits half a second after the window is found so its contents are drawn before the capture.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // let it finish drawing
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, *window, &attributes);
    int x = 0, y = 0;
    Window child = 0;
    // Gets the window's top-left corner in root coordinates, the same coordinates the screenshot
    // uses.
    XTranslateCoordinates(display, *window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    const Screenshot shot = takeScreenshot(display);
    // The image is written before any check, so it exists for inspection whichever check fails.
    writePpm(shot, shotPath);
    const Box dialog{x, y, x + attributes.width, y + attributes.height};
    // Scales units by window pixels per unit, with integer division. For example, a 336x464 window
    // gives 2 px per unit both ways, so the picture's 7,9-161,52 becomes x+14,y+18 to x+322,y+104.
    const auto place = [&](const Box& units) {
        return Box{x + units.left * attributes.width / kDialogUnitsWide,
                   y + units.top * attributes.height / kDialogUnitsHigh,
                   x + units.right * attributes.width / kDialogUnitsWide,
                   y + units.bottom * attributes.height / kDialogUnitsHigh};
    };
    // Every check runs and prints its line; failures are only counted, and the exit status depends
    // on the total.
    int failures = 0;
    // This is the offset of the window's centre from the screen's centre. For example, a 336-wide
    // window at x=472 on a 1280-wide screen gives 472+168-640=0. Up to 2 px either way still
    // counts as centred.
    const int offCentreX = x + attributes.width / 2 - shot.width / 2;
    const int offCentreY = y + attributes.height / 2 - shot.height / 2;
    if (std::abs(offCentreX) > 2 || std::abs(offCentreY) > 2) {
        std::printf("window: %d,%d off the screen's centre\n", offCentreX, offCentreY);
        ++failures;
    } else {
        std::printf("window: centred\n");
    }
    // Violet is searched only inside the window's box, and the found box must match the expected
    // one within 4 px on each edge.
    const std::optional<Box> picture = violetArea(shot, dialog);
    const Box expected = place(kPictureUnits);
    const auto near = [](int a, int b) { return std::abs(a - b) <= 4; };
    if (!picture || !near(picture->left, expected.left) || !near(picture->top, expected.top) ||
        !near(picture->right, expected.right) || !near(picture->bottom, expected.bottom)) {
        // Coordinates are printed relative to the window, so they can be compared with the
        // template's scaled units.
        std::printf("picture: missing or misplaced (expected %d,%d-%d,%d)\n", expected.left - x, expected.top - y,
                    expected.right - x, expected.bottom - y);
        ++failures;
    } else {
        std::printf("picture: %dx%d at %d,%d\n", picture->right - picture->left, picture->bottom - picture->top,
                    picture->left - x, picture->top - y);
    }
    for (const ComboUnits& combo : kComboUnits) {
        const int text = darkPixels(shot, place(combo.text));
        // A combo box counts as showing an entry when its text area holds at least 12 dark pixels.
        const bool filled = text >= 12;
        std::printf("combo %d: %s\n", combo.id, filled ? "shows an entry" : "empty");
        failures += filled ? 0 : 1;
    }
    return failures == 0 ? 0 : 1;
}

// Presses "Mod+Mod+key" as a person would: modifiers down, the key, all up in reverse.
bool pressChord(Display* display, const std::string& chord)
{
    // Every part is looked up before any key goes down, so an unknown name fails without leaving a
    // modifier held.
    std::vector<KeyCode> codes;
    std::stringstream parts(chord);
    std::string part;
    while (std::getline(parts, part, '+')) {
        const KeySym symbol = XStringToKeysym(part.c_str());
        // An unknown name gives NoSymbol, and a keysym with no keycode in the current keyboard map
        // gives 0; both reject the chord.
        const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
        if (!code)
            return false;
        codes.push_back(code);
    }
    // Keys are pressed in written order and released in reverse. For example, "Alt_L+e" gives
    // Alt_L down, e down, e up, Alt_L up. A delay of 0 sends each event at once.
    for (KeyCode code : codes)
        XTestFakeKeyEvent(display, code, True, 0);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        XTestFakeKeyEvent(display, *it, False, 0);
    // XSync pushes the fake events to the server before the 150 ms pause that gives the
    // application time to react.
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    return true;
}

int typeKeys(Display* display, const std::string& title, const std::vector<std::string>& chords)
{
    const std::optional<Window> window = waitForWindow(display, title);
    if (!window)
        return fail("no window \"" + title + "\"");
    // Focuses the window and pauses 300 ms before the first chord. It stops at the first unknown
    // chord, but chords before it have already been sent.
    XSetInputFocus(display, *window, RevertToParent, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (const std::string& chord : chords)
        if (!pressChord(display, chord))
            return fail("unknown key \"" + chord + "\"");
    return 0;
}

int requestClose(Display* display, const std::string& title)
{
    const std::optional<Window> window = waitForWindow(display, title);
    if (!window)
        return fail("no window \"" + title + "\"");
    // Builds a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW. With an empty event mask,
    // XSendEvent delivers it to the client that created the window. The command returns 0 without
    // waiting for the window to close.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = *window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, *window, False, NoEventMask, &event);
    XSync(display, False);
    return 0;
}

// A process that has exited is gone or a zombie.
bool running(long pid)
{
    // A stat file that is missing or unreadable counts as not running.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    // The command name sits in parentheses and may itself contain ')', so the last ')' is used.
    // The state letter is two characters after it: in "12 (a) b) Z 1", it is Z, which counts as
    // not running.
    const std::size_t end = line.rfind(')');
    return end != std::string::npos && end + 2 < line.size() && line[end + 2] != 'Z';
}

int watchMaps(Display* display, long pid)
{
    // SubstructureNotify on the root yields a MapNotify for each child of the root that gets
    // mapped. XSync makes the selection take effect before watching begins.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    // Ends when the process is gone or after 60 seconds, and returns 0 in both cases.
    while (Clock::now() < deadline && running(pid)) {
        // Drains every queued event each round, then sleeps 20 ms before checking the process
        // again.
        while (XPending(display)) {
            XEvent event{};
            XNextEvent(display, &event);
            if (event.type == MapNotify)
                std::printf("mapped: \"%s\"\n", titleOf(display, event.xmap.window).c_str());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Flushes so all printed titles reach a pipe before the program exits.
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // The program name is dropped, so every command needs its name plus at least one argument.
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2)
        return fail("usage: lf_x11_probe wait|settings|keys|close|watch ...");
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return fail("cannot open the display");
    // "settings" with anything but exactly two arguments falls through to the unknown-command
    // branch. "keys" with no key names only focuses the window.
    int status = 1;
    const std::string& command = args[0];
    if (command == "wait")
        status = waitForWindow(display, args[1]) ? 0 : fail("no window \"" + args[1] + "\"");
    else if (command == "settings" && args.size() == 3)
        status = checkSettings(display, args[1], args[2]);
    else if (command == "keys")
        status = typeKeys(display, args[1], std::vector<std::string>(args.begin() + 2, args.end()));
    else if (command == "close")
        status = requestClose(display, args[1]);
    else if (command == "watch")
        status = watchMaps(display, std::atol(args[1].c_str()));
    else
        status = fail("unknown command \"" + command + "\"");
    XCloseDisplay(display);
    return status;
}
