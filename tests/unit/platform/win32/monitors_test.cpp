// The display a default-placed window opens on, given the monitor of the last dialog.
#include "platform/win32/monitors.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    std::optional<RECT> monitor;
    int display;
};

TEST(DialogMonitor, WindowsFollowTheDialogToItsDisplay)
{
    // Two side-by-side displays and a third below the second.
    const std::vector<RECT> displays{{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}, {1920, 1024, 3200, 2048}};
    const Case cases[] = {
        {"no dialog shown yet", std::nullopt, 0},
        {"the first display", RECT{0, 0, 1920, 1080}, 0},
        {"the second display", RECT{1920, 0, 3200, 1024}, 1},
        {"the display below", RECT{1920, 1024, 3200, 2048}, 2},
        // Monitor and display geometry disagree a little (scaling): the centre decides.
        {"centre inside the second", RECT{1900, 10, 3100, 1000}, 1},
        // Centre on no display: the largest overlap wins.
        {"centre in a gap", RECT{1500, 1100, 2100, 1700}, 2},
        {"nowhere near", RECT{9000, 9000, 9100, 9100}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(win32::displayIndexFor(displays, c.monitor), c.display) << c.name;
    EXPECT_EQ(win32::displayIndexFor({}, RECT{0, 0, 10, 10}), 0) << "no displays";
}

TEST(DialogMonitor, TheLastDialogsMonitorIsRemembered)
{
    win32::rememberDialogMonitor(RECT{1920, 0, 3200, 1024});
    win32::rememberDialogMonitor(RECT{0, 0, 1920, 1080});
    const std::optional<RECT> monitor = win32::dialogMonitor();
    ASSERT_TRUE(monitor.has_value());
    EXPECT_EQ(monitor->left, 0);
    EXPECT_EQ(monitor->right, 1920);
}

}  // namespace
