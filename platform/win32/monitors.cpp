/*
 * Keeps the dialog's monitor rectangle in one static slot, which each rememberDialogMonitor call
 * overwrites. Picks a display for a monitor by first looking for one that holds the monitor's
 * centre, falling back to the largest positive overlap.
 */
#include "platform/win32/monitors.h"

#include <algorithm>

namespace win32 {
namespace {

std::optional<RECT>& rememberedMonitor()
{
    static std::optional<RECT> monitor;
    return monitor;
}

bool holds(const RECT& area, LONG x, LONG y)
{
    return x >= area.left && x < area.right && y >= area.top && y < area.bottom;
}

long long overlap(const RECT& a, const RECT& b)
{
    // The area product is taken in long long so it fits. A width or height of zero or less means
    // no overlap.
    const long long width = std::min(a.right, b.right) - std::max(a.left, b.left);
    const long long height = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return width > 0 && height > 0 ? width * height : 0;
}

}  // namespace

void rememberDialogMonitor(const RECT& bounds)
{
    rememberedMonitor() = bounds;
}

std::optional<RECT> dialogMonitor()
{
    return rememberedMonitor();
}

int displayIndexFor(const std::vector<RECT>& displays, const std::optional<RECT>& monitor)
{
    if (!monitor)
        return 0;
    // Integer centre: for example, left 1920 and right 3840 give x 2880.
    const LONG centreX = monitor->left + (monitor->right - monitor->left) / 2;
    const LONG centreY = monitor->top + (monitor->bottom - monitor->top) / 2;
    int best = 0;
    long long bestOverlap = 0;
    for (std::size_t i = 0; i < displays.size(); ++i) {
        // A display holding the centre ends the search at once, even if a later display overlaps
        // more.
        if (holds(displays[i], centreX, centreY))
            return static_cast<int>(i);
        const long long shared = overlap(displays[i], *monitor);
        if (shared > bestOverlap) {
            bestOverlap = shared;
            best = static_cast<int>(i);
        }
    }
    return best;
}

}  // namespace win32
