/*
 * Tests the main loop against the tracing device, with the global channel table and the thread's
 * message queue reset around each test. drawFrame(now) applies the default state block, runs each
 * enabled channel's effect with time measured from the effect's start, releases effects whose end
 * has come, clears the repaint request and presents. restoreDevice logs the time, releases every
 * registered state block and resets the device. MainLoop::pass quits on WM_QUIT and checks the
 * cooperative level. It restores a device that needs a reset, draws nothing while the device is
 * lost, and draws only when demo time moved or a repaint was asked for.
 */
#include "shell/main_loop.h"

#include "platform/win32/windows.h"
#include "services/demo_clock.h"
#include "tests/support/fresh_directory.h"
#include "tests/support/installed_device.h"
#include "timeline/channel.h"
#include "timeline/command_list.h"
#include "timeline/effect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

namespace {

using lftest::InstalledDevice;

// Whatever the loop reports lands in error_log.txt: in a directory of this program's own.
const auto* freshDirectory = ::testing::AddGlobalTestEnvironment(new lftest::FreshDirectory);

// An effect that notes what the frame asked of it.
class NotingEffect : public Effect {
public:
    // Stores each elapsed time it is asked to render and counts releases, without touching the
    // device.
    void render(std::int32_t elapsed) override { rendered.push_back(elapsed); }
    void release() override { ++releases; }
    std::vector<std::int32_t> rendered;
    int releases = 0;
};

// Channels back to their start state around each test.
class MainLoopTest : public ::testing::Test {
protected:
    // The channel table and the message queue outlive a test. A WM_QUIT or channel left behind
    // would end the next test's loop at once or draw stale effects.
    MainLoopTest() { resetChannels(); drainMessages(); }
    ~MainLoopTest() override { resetChannels(); drainMessages(); }

    static void drainMessages()
    {
        MSG message;
        // PM_REMOVE takes each message off the queue, WM_QUIT included, until the queue is empty.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    // Declared first, so the device stays installed while the command list and clock are
    // destroyed.
    InstalledDevice installed;
    CommandList commands;
    DemoClock clock;
};

// At 1500, `running` (1000 to 5000) renders with 1500 - 1000 = 500. `expired` ends exactly at
// 1500, so it is released and its channel cleared instead of drawn.
TEST_F(MainLoopTest, FrameAppliesTheDefaultStatesDrawsTheChannelsAndPresents)
{
    NotingEffect running, expired;
    running.start = 1000;
    running.end = 5000;
    expired.start = 0;
    expired.end = 1500;
    channels[0] = Channel{true, true, &running};
    channels[3] = Channel{true, true, &expired};
    installed.context.redrawRequested = true;

    drawFrame(1500);

    const auto& calls = installed.device->calls();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls.front(), "BeginScene()");
    EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
              (std::vector<std::string>{"EndScene()", "Present(null, null, null, null)"}));
    // These states come from the default frame state block applied at the start of the frame.
    EXPECT_EQ(installed.device->renderState(D3DRS_ALPHAFUNC), DWORD(D3DCMP_GREATEREQUAL));
    EXPECT_EQ(installed.device->renderState(D3DRS_STENCILMASK), 0xFFFFFFFFu);
    // The default block is the first block made on this device, so its handle is 1.
    EXPECT_EQ(installed.device->callsTo("ApplyStateBlock"),
              (std::vector<std::string>{"ApplyStateBlock(1)"}));
    EXPECT_EQ(running.rendered, (std::vector<std::int32_t>{500}));
    EXPECT_EQ(expired.releases, 1);
    EXPECT_FALSE(channels[3].active);
    EXPECT_EQ(channels[3].effect, nullptr);
    EXPECT_FALSE(installed.context.redrawRequested);
}

TEST_F(MainLoopTest, DefaultFrameStatesRecordTheStencilDefaultsAndFilteringForThreeStages)
{
    DefaultFrameStates::instance().apply(0);
    const auto& calls = installed.device->calls();
    // Call 0 is BeginStateBlock; the next eight are the render states in the order they are
    // recorded.
    const std::vector<std::string> renderStates(calls.begin() + 1, calls.begin() + 9);
    EXPECT_EQ(renderStates,
              (std::vector<std::string>{"SetRenderState(26, 1)", "SetRenderState(25, 7)",
                                        "SetRenderState(52, 0)", "SetRenderState(55, 1)",
                                        "SetRenderState(58, 4294967295)",
                                        "SetRenderState(59, 4294967295)",
                                        "SetRenderState(56, 8)", "SetRenderState(57, 0)"}));
    // Then filtered sampling on stages 0, 1 and 2, and nothing on stage 3.
    for (const std::string stage : {"0", "1", "2"})
        EXPECT_NE(std::find(calls.begin(), calls.end(),
                            "SetTextureStageState(" + stage + ", 16, " +
                                std::to_string(installed.device->textureStageState(
                                    std::stoul(stage), D3DTSS_MAGFILTER)) +
                                ")"),
                  calls.end())
            << "stage " << stage;
    // Any call on stage 3 fails the test.
    for (const std::string& line : calls)
        EXPECT_NE(line.rfind("SetTextureStageState(3,", 0), 0u) << line;
}

TEST_F(MainLoopTest, RestoreLogsReleasesEveryStateBlockAndResets)
{
    DefaultFrameStates::instance().apply(0);
    ASSERT_EQ(installed.device->liveStateBlocks(), 1);
    installed.device->cooperativeLevel = D3DERR_DEVICENOTRESET;
    installed.device->clearCalls();

    ::testing::internal::CaptureStderr();
    // 83456 ms is logged as 1 minute, 23 seconds and 456 ms, ending in CR LF.
    restoreDevice(83456);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Lumenforge: Restoring lost device @1:23:456\r\n");
    EXPECT_EQ(installed.device->liveStateBlocks(), 0);
    EXPECT_EQ(installed.device->callsTo("Reset").size(), 1u);
    // The tracing device's Reset sets the cooperative level back to D3D_OK.
    EXPECT_EQ(installed.device->TestCooperativeLevel(), D3D_OK);
}

TEST_F(MainLoopTest, AnEmptyShowQuitsAfterAtMostOneFrame)
{
    clock.start();
    MainLoop loop(commands, clock);
    int passes = 0;
    // With no commands and no channels the show is over at once, so the loop ends after a single
    // true pass.
    while (loop.pass())
        ++passes;
    EXPECT_EQ(passes, 1);
    EXPECT_LE(installed.device->callsTo("Present").size(), 1u);
    // The pass that ran updated lastFrameTime from its starting value of -1.
    EXPECT_GE(loop.lastFrameTime, 0);
}

TEST_F(MainLoopTest, AQuitBeforeAnyFrameKeepsTheLastFrameTimeAtMinusOne)
{
    clock.start();
    // Queued before the loop exists, so the first pass sees WM_QUIT before it touches the device.
    PostQuitMessage(0);
    MainLoop loop(commands, clock);
    EXPECT_FALSE(loop.pass());
    EXPECT_EQ(loop.lastFrameTime, -1);
    EXPECT_TRUE(installed.device->calls().empty());
}

TEST_F(MainLoopTest, TimeThatDidNotAdvanceDrawsNothingUnlessARepaintWasAsked)
{
    clock.start();
    NotingEffect forever;
    forever.end = INT_MAX;
    channels[2] = Channel{true, true, &forever};
    MainLoop loop(commands, clock);
    // Demo time never falls below the last frame's, so a far-future last frame holds it.
    loop.lastFrameTime = 100000000;
    installed.context.redrawRequested = false;
    EXPECT_TRUE(loop.pass());
    EXPECT_TRUE(installed.device->calls().empty());

    installed.context.redrawRequested = true;
    EXPECT_TRUE(loop.pass());
    EXPECT_EQ(installed.device->callsTo("Present").size(), 1u);
    // The effect starts at 0, so the elapsed time equals the held demo time.
    EXPECT_EQ(forever.rendered, (std::vector<std::int32_t>{100000000}));
}

TEST_F(MainLoopTest, ALostDeviceWaitsForMessagesWithoutDrawing)
{
    clock.start();
    MainLoop loop(commands, clock);
    installed.device->cooperativeLevel = D3DERR_DEVICELOST;
    // The empty show's end rule queues WM_QUIT, so the wait returns and the next pass quits.
    EXPECT_TRUE(loop.pass());
    EXPECT_FALSE(loop.pass());
    // Neither pass draws: the only device call is the cooperative level check.
    EXPECT_EQ(installed.device->calls(), (std::vector<std::string>{"TestCooperativeLevel()"}));
}

TEST_F(MainLoopTest, ADeviceToResetIsRestoredWithoutDrawingInThatPass)
{
    clock.start();
    DefaultFrameStates::instance().apply(0);
    installed.device->clearCalls();
    MainLoop loop(commands, clock);
    installed.device->cooperativeLevel = D3DERR_DEVICENOTRESET;
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(loop.pass());
    EXPECT_EQ(::testing::internal::GetCapturedStderr().rfind("Lumenforge: Restoring lost device @", 0),
              0u);
    // DeleteStateBlock(1) is the default block from the apply above. The Reset line's arguments
    // are taken from the trace itself and only its prefix is checked.
    EXPECT_EQ(installed.device->calls(),
              (std::vector<std::string>{"TestCooperativeLevel()", "DeleteStateBlock(1)",
                                        installed.device->calls().at(2)}));
    EXPECT_EQ(installed.device->calls().at(2).rfind("Reset(", 0), 0u);
    // The empty show has queued WM_QUIT, so the pass after the restore quits.
    EXPECT_FALSE(loop.pass());
}

TEST_F(MainLoopTest, AFailedResetIsTriedAgainOnTheNextPassThatReachesTheDevice)
{
    clock.start();
    NotingEffect forever;
    forever.end = INT_MAX;
    channels[5] = Channel{true, false, &forever};  // keeps the show alive, never draws
    MainLoop loop(commands, clock);
    installed.device->cooperativeLevel = D3DERR_DEVICENOTRESET;
    // Every Reset fails, so the device stays in need of a reset and each pass tries again.
    installed.device->resetResult = D3DERR_INVALIDCALL;
    installed.context.redrawRequested = true;
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(loop.pass());
    EXPECT_TRUE(loop.pass());
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(installed.device->callsTo("Reset").size(), 2u);

    installed.device->resetResult = D3D_OK;
    ::testing::internal::CaptureStderr();
    // This pass only restores; the next one finds the device ready and draws the requested repaint
    // once.
    EXPECT_TRUE(loop.pass());
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(loop.pass());
    EXPECT_EQ(installed.device->callsTo("Present").size(), 1u);
    // The disabled channel is never rendered, even in the frame that presents.
    EXPECT_TRUE(forever.rendered.empty());
}

}  // namespace
