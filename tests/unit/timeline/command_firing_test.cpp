// The six command kinds as the loader creates them from records, fired through the command
// list and drawn through the channel table, with small probe effects registered here.
#include "record_bytes.h"
#include "resources/render_target_library.h"
#include "services/singletons.h"
#include "timeline/channel.h"
#include "timeline/command.h"
#include "timeline/command_list.h"
#include "timeline/command_type_table.h"
#include "timeline/effect.h"
#include "timeline/effect_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace record_bytes;

// What the probe effects and the debug output saw, in order.
std::vector<std::string> events;

// Declared early so that `probes` can hold pointers before the class body.
class ProbeEffect;
// Every probe effect built so far, to look at fields no call reports.
std::vector<const ProbeEffect*> probes;

// The log sink handed to fireDue. The "log " prefix sets command lines apart from probe lines
// while keeping both in one ordered list.
void writeLine(const char* line)
{
    events.push_back(std::string("log ") + line);
}

class ProbeEffect final : public Effect {
public:
    explicit ProbeEffect(std::string name)
        : name_(std::move(name))
    {
        // Each probe adds itself, so a test can read its target after the command has taken
        // ownership.
        probes.push_back(this);
    }
    void render(std::int32_t elapsed) override
    {
        std::string line = name_ + " render " + std::to_string(elapsed) + " on " + std::to_string(target);
        // The last library entry's clear flag is appended; with a two-entry library that is entry
        // 1, the target the EnableClear test uses.
        if (renderTargetLibrary && renderTargetLibrary->count() > 0) {
            const std::size_t last = renderTargetLibrary->count() - 1;
            line += renderTargetLibrary->entry(last).clearEnabled ? " clearing" : " keeping";
        }
        events.push_back(line);
    }
    void onEvent(std::int32_t a, std::int32_t b) override
    {
        events.push_back(name_ + " event " + std::to_string(a) + " " + std::to_string(b));
    }
    void release() override { events.push_back(name_ + " release"); }

private:
    std::string name_;
};

// "Probe" effects are named by their first parameter; "Scene" stands in for the scene effect
// so the Animate log line's scene name can be checked (registered by the fixture, after every
// static registration, so it replaces the real kind); "Declining" never builds an effect.
class ProbeFactory final : public EffectFactory {
public:
    std::unique_ptr<Effect> create(const CommandArguments& parameters) const override
    {
        // The Animate record's name argument reaches the factory as parameter 0, which is why
        // probes carry names such as "p".
        return std::make_unique<ProbeEffect>(argumentAt(parameters, 0).text);
    }
};

class DecliningFactory final : public EffectFactory {
public:
    // A null effect makes the load treat the kind as unsupported, as UnknownEffectNamesFailTheLoad
    // shows.
    std::unique_ptr<Effect> create(const CommandArguments&) const override { return nullptr; }
};

const ProbeFactory probeFactory;
const DecliningFactory decliningFactory;
// Namespace-scope objects, so these kinds are registered before any test runs.
const EffectKindRegistration probeRegistration{"Probe", probeFactory};
const EffectKindRegistration decliningRegistration{"Declining", decliningFactory};

Bytes animate(std::int32_t time, const char* type, std::int32_t startOffset, std::int32_t duration,
              std::int32_t target, std::int32_t channel, const char* name)
{
    // Record type 2 is Animate. Its arguments are kind, start offset, duration, target, channel,
    // name and a trailing 0.
    return frame(record(2, time,
                        {textArg(type), intArg(startOffset), intArg(duration), intArg(target), intArg(channel),
                         textArg(name), intArg(0)}));
}

Bytes enableChannel(std::int32_t time, std::int32_t channel, std::int32_t enable)
{
    return frame(record(3, time, {intArg(channel), intArg(enable)}));
}

Bytes enableClear(std::int32_t time, std::int32_t target, std::int32_t enable)
{
    return frame(record(4, time, {intArg(target), intArg(enable)}));
}

Bytes setTarget(std::int32_t time, std::int32_t channel, std::int32_t target)
{
    return frame(record(7, time, {intArg(channel), intArg(target)}));
}

Bytes effectEvent(std::int32_t time, std::int32_t channel, std::int32_t a, std::int32_t b)
{
    return frame(record(8, time, {intArg(channel), intArg(a), intArg(b)}));
}

Bytes script(std::int32_t time, const char* text)
{
    return frame(record(9, time, {textArg(text)}));
}

class CommandFiring : public ::testing::Test {
protected:
    CommandFiring()
    {
        // The probe's output is events only, so tests can compare event lists.
        EffectRegistry::instance().registerFactory("Scene", probeFactory);
        events.clear();
        resetChannels();
        // Without a library, render lines get no clear suffix and EnableClear has nothing to
        // change.
        renderTargetLibrary = nullptr;
    }
    ~CommandFiring() override
    {
        // As at shutdown: the channel table is emptied before the commands go.
        resetChannels();
        renderTargetLibrary = nullptr;
    }

    void load(std::initializer_list<Bytes> frames)
    {
        const Bytes bytes = concat(frames);
        appendScript(list, bytes.data(), bytes.size(), CommandTypeTable::instance());
        // Rewinding makes firing start from the first command of the list.
        list.rewind();
    }

    // One main-loop pass: fire what is due, then draw the channels.
    void pass(std::int32_t now)
    {
        list.fireDue(now, writeLine);
        runChannels(now);
    }

    CommandList list;
};

// Times print as minutes, seconds and milliseconds, so 3600000 ms prints as 60:00:000 with no
// hours field. Any nonzero enable prints as true. Only Scene's line shows the effect name, and the
// effect event command has no log text.
TEST_F(CommandFiring, LogLinesOfEachKind)
{
    load({animate(5000, "Scene", 0, 1000, 0, 2, "intro"), animate(83456, "Probe", 0, 1000, 1, 7, "p"),
          enableChannel(90000, 3, 0), enableChannel(90000, 3, 5), enableClear(90000, 1, 1),
          enableClear(90000, -4, 0), setTarget(3600000, 2, 3), script(3600000, "hello world"),
          effectEvent(3600000, 2, 1, 2)});
    ASSERT_EQ(list.size(), 9u);
    const char* expected[] = {
        "   Command: @0:05:000 Animate( Scene intro ) on chn 2\r\n",
        "   Command: @1:23:456 Animate( Probe ) on chn 7\r\n",
        "   Command: @1:30:000 EnableChannel( 3, false )\r\n",
        "   Command: @1:30:000 EnableChannel( 3, true )\r\n",
        "   Command: @1:30:000 EnableClear( 1, true )\r\n",
        "   Command: @1:30:000 EnableClear( -4, false )\r\n",
        "   Command: @60:00:000 SetTarget( 3 ) on chn 2\r\n",
        "   Command: @60:00:000 Script( hello world )\r\n",
        "",
    };
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].text(), expected[i]) << i;
    }
}

TEST_F(CommandFiring, AnimateOutsideTheChannelsIsInert)
{
    // Even an unknown type name creates nothing when the channel is out of range.
    load({animate(0, "NoSuchEffect", 0, 1000, 0, 8, "a"), animate(0, "Probe", 0, 1000, 0, -1, "b"),
          animate(0, "Probe", 0, 1000, 0, 0x7FFFFFFF, "c")});
    ASSERT_EQ(list.size(), 3u);
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].text(), "");
    }
    pass(0);
    pass(10);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(anyChannelActive());
    EXPECT_TRUE(showFinished(list));
}

TEST_F(CommandFiring, UnknownEffectNamesFailTheLoad)
{
    // Names match exactly: "probe" differs from "Probe" only in case and still fails. A factory
    // that declines fails the same way as a missing kind.
    for (const char* name : {"NoSuchEffect", "probe", "Declining", ""}) {
        CommandList failing;
        const Bytes bytes = animate(0, name, 0, 1000, 0, 1, "x");
        try {
            appendScript(failing, bytes.data(), bytes.size(), CommandTypeTable::instance());
            ADD_FAILURE() << "no failure for \"" << name << '"';
        } catch (const std::string& message) {
            EXPECT_EQ(message, "Unsupported effect \"" + std::string(name) + "\"");
        }
        // A failed load leaves the list empty.
        EXPECT_EQ(failing.size(), 0u);
    }
}

TEST_F(CommandFiring, DueCommandsFireInListOrder)
{
    load({script(100, "a"), script(300, "c"), script(200, "b"), script(300, "d")});
    list.fireDue(99, writeLine);
    EXPECT_TRUE(events.empty());
    // fireDue stops at the first command that is not yet due, not at the first one later in time.
    list.fireDue(250, writeLine);
    // "b" is due but waits behind "c".
    EXPECT_EQ(events, (std::vector<std::string>{"log    Command: @0:00:100 Script( a )\r\n"}));
    // At 300, "c", "b" and "d" fire together in list order.
    list.fireDue(300, writeLine);
    EXPECT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1], "log    Command: @0:00:300 Script( c )\r\n");
    EXPECT_EQ(events[2], "log    Command: @0:00:200 Script( b )\r\n");
    EXPECT_TRUE(list.allFired());
}

TEST_F(CommandFiring, StartOffsetAndExpiry)
{
    // Start is 1000 - 500 = 500 and end is 1000 + 2000 = 3000. So 1000 renders 500 and 1999
    // renders 1499. At 3000 the effect is released, and 3001 finds the channel empty.
    load({animate(1000, "Probe", 500, 2000, 0, 3, "p")});
    pass(1000);
    pass(1999);
    pass(3000);
    pass(3001);
    EXPECT_EQ(events, (std::vector<std::string>{"log    Command: @0:01:000 Animate( Probe ) on chn 3\r\n",
                                                "p render 500 on 0", "p render 1499 on 0", "p release"}));
    EXPECT_FALSE(channels[3].active);
    EXPECT_EQ(channels[3].effect, nullptr);
    EXPECT_TRUE(showFinished(list));
}

TEST_F(CommandFiring, ZeroDurationReleasesWithoutDrawing)
{
    load({animate(0, "Probe", 0, 0, 0, 0, "p")});
    events.clear();
    // Start and end are both 0, so the first pass releases the effect before it is ever rendered.
    pass(0);
    EXPECT_EQ(events, (std::vector<std::string>{"log    Command: @0:00:000 Animate( Probe ) on chn 0\r\n",
                                                "p release"}));
    EXPECT_FALSE(anyChannelActive());
}

TEST_F(CommandFiring, ReplacementDoesNotReleaseTheFirstEffect)
{
    load({animate(0, "Probe", 0, 5000, 0, 1, "first"), animate(100, "Probe", 0, 5000, 0, 1, "second")});
    pass(0);
    // The new Animate takes over channel 1 without calling release() on the first effect.
    pass(100);
    pass(200);
    EXPECT_EQ(events, (std::vector<std::string>{
                          "log    Command: @0:00:000 Animate( Probe ) on chn 1\r\n", "first render 0 on 0",
                          "log    Command: @0:00:100 Animate( Probe ) on chn 1\r\n", "second render 0 on 0",
                          "second render 100 on 0"}));
}

TEST_F(CommandFiring, ChannelsDrawFromSevenDownToZero)
{
    load({animate(0, "Probe", 0, 100, 0, 0, "zero"), animate(0, "Probe", 0, 100, 0, 7, "seven"),
          animate(0, "Probe", 0, 100, 0, 4, "four")});
    list.fireDue(0, writeLine);
    events.clear();
    // Channel order, not command order, decides the drawing order.
    runChannels(10);
    EXPECT_EQ(events, (std::vector<std::string>{"seven render 10 on 0", "four render 10 on 0", "zero render 10 on 0"}));
}

TEST_F(CommandFiring, DisabledChannelKeepsTheShowAlive)
{
    load({animate(0, "Probe", 0, 100, 0, 5, "p"), enableChannel(50, 5, 0), enableChannel(500, 5, 1)});
    pass(0);
    pass(50);
    // At 200 the effect is past its end of 100, but its channel is disabled.
    pass(200);
    // Past its end but not enabled: neither drawn nor released, and the show goes on.
    EXPECT_TRUE(channels[5].active);
    EXPECT_FALSE(showFinished(list));
    events.clear();
    pass(500);
    // Re-enabling the channel at 500 finds the effect past its end, so it is released without
    // being drawn.
    EXPECT_EQ(events, (std::vector<std::string>{"log    Command: @0:00:500 EnableChannel( 5, true )\r\n",
                                                "p release"}));
    EXPECT_TRUE(showFinished(list));
}

TEST_F(CommandFiring, EnabledFlagSurvivesANewAnimate)
{
    load({enableChannel(0, 6, 0), animate(10, "Probe", 0, 100, 0, 6, "p"), enableChannel(20, 9, 1)});
    pass(0);
    pass(10);
    // Channel 9 is out of range, so this command only logs.
    pass(20);
    EXPECT_FALSE(channels[6].enabled);
    EXPECT_TRUE(channels[6].active);
    // Only the three command log lines appear: the disabled channel's effect is never rendered.
    EXPECT_EQ(events.size(), 3u);
}

TEST_F(CommandFiring, SetTargetMovesOnlyARunningEffect)
{
    load({animate(0, "Probe", 0, 100, 1, 2, "p"), setTarget(10, 2, 3), setTarget(10, 8, 0), setTarget(200, 2, 4)});
    // The effect that load just built for the Animate command.
    const ProbeEffect* probe = probes.back();
    pass(0);
    pass(10);
    // At 150 the effect is past its end of 100 and is released.
    pass(150);
    pass(200);
    EXPECT_EQ(events, (std::vector<std::string>{
                          "log    Command: @0:00:000 Animate( Probe ) on chn 2\r\n", "p render 0 on 1",
                          "log    Command: @0:00:010 SetTarget( 3 ) on chn 2\r\n",
                          "log    Command: @0:00:010 SetTarget( 0 ) on chn 8\r\n", "p render 10 on 3", "p release",
                          "log    Command: @0:00:200 SetTarget( 4 ) on chn 2\r\n"}));
    // The channel no longer holds the expired effect, so the last SetTarget reached nothing.
    EXPECT_EQ(probe->target, 3);
}

TEST_F(CommandFiring, EffectEventReachesTheChannelsEffect)
{
    // The first event fires before the Animate that follows it in the list, so channel 2 is still
    // empty. Channel -1 is out of range. Event commands write no log line.
    load({effectEvent(0, 2, 1, 1), animate(0, "Probe", 0, 100, 0, 2, "p"), effectEvent(10, 2, -3, 7),
          effectEvent(10, -1, 5, 5)});
    list.fireDue(10, writeLine);
    EXPECT_EQ(events, (std::vector<std::string>{"log    Command: @0:00:000 Animate( Probe ) on chn 2\r\n",
                                                "p event -3 7"}));
}

TEST_F(CommandFiring, EnableClearShowsInTheSamePass)
{
    // Two entries, so targets 1 and 2 test an entry in range and one past the end.
    RenderTargetLibrary library(RenderTargetLibrary::Detached{}, 2);
    renderTargetLibrary = &library;
    load({animate(0, "Probe", 0, 1000, 1, 0, "p"), enableClear(20, 1, 1), enableClear(20, 2, 1),
          enableClear(30, 1, 0)});
    pass(10);
    // Commands fire before the channels run, so the clear flag set at 20 shows in that pass's
    // render.
    pass(20);
    pass(30);
    EXPECT_EQ(events[1], "p render 10 on 1 keeping");
    EXPECT_EQ(events[4], "p render 20 on 1 clearing");
    EXPECT_EQ(events[6], "p render 30 on 1 keeping");
    EXPECT_FALSE(library.entry(0).clearEnabled);
    // Target 2 changed nothing, and entry 0 was never touched.
    EXPECT_EQ(library.count(), 2u);
}

TEST_F(CommandFiring, EnableClearWithoutALibraryDoesNothing)
{
    load({enableClear(0, 0, 1)});
    pass(0);
    // The only event is the command's own log line.
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(CommandFiring, ShortArgumentListsAreDropped)
{
    // Each record has fewer arguments than its kind reads, down to a Script with none. Each is
    // dropped at load rather than failing it.
    load({frame(record(2, 0, {textArg("Probe"), intArg(0), intArg(100), intArg(0)})),
          frame(record(3, 0, {intArg(1)})), frame(record(4, 0, {intArg(0)})), frame(record(7, 0, {intArg(1)})),
          frame(record(8, 0, {intArg(1), intArg(2)})), frame(record(9, 0))});
    EXPECT_EQ(list.size(), 0u);
}

TEST_F(CommandFiring, ExtremeTimesWrapInsteadOfOverflowing)
{
    // 0x7FFFFFF0 + 0x20 is past the int32 maximum.
    load({animate(0x7FFFFFF0, "Probe", -0x20, 0x20, 0, 1, "p")});
    pass(0x7FFFFFF0);
    // start = time - (-32) wraps below zero; end = time + 32 wraps too, so the effect expires.
    EXPECT_EQ(events.back(), "p release");
}

TEST(EffectRegistry, LiveSetFollowsTheCommands)
{
    resetChannels();
    events.clear();
    const Bytes bytes = concat({animate(0, "Probe", 0, 10, 0, 1, "a"), animate(0, "Probe", 0, 10, 0, 2, "b")});
    {
        CommandList list;
        appendScript(list, bytes.data(), bytes.size(), CommandTypeTable::instance());
        list.rewind();
        list.fireDue(0, writeLine);
        events.clear();
        EffectRegistry::instance().releaseAll();
        // Sorted because the test does not fix the order in which releaseAll goes through live
        // effects.
        std::sort(events.begin(), events.end());
        EXPECT_EQ(events, (std::vector<std::string>{"a release", "b release"}));
    }
    // The commands are gone: their effects left the live set and no channel points at them.
    events.clear();
    EffectRegistry::instance().releaseAll();
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(anyChannelActive());
}

TEST(EffectRegistry, CreateSetsTheWindowAndTarget)
{
    EffectRegistry& registry = EffectRegistry::instance();
    // The start, end and target given to create land on the effect's fields unchanged.
    std::unique_ptr<Effect> effect = registry.create("Probe", -5, 70, 3, {textArgument("n")});
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->start, -5);
    EXPECT_EQ(effect->end, 70);
    EXPECT_EQ(effect->target, 3);
    EXPECT_TRUE(registry.isLive(*effect));
    registry.remove(*effect);
    EXPECT_FALSE(registry.isLive(*effect));
    // A trailing space makes "Scene " a different, unregistered name, so create returns null.
    EXPECT_EQ(registry.create("Scene ", 0, 0, 0, {}), nullptr);
}

} // namespace
