// The start-up script step on a real packed show: the archive's "demo_script.bin" fills the
// command list, and a show without one ends at once.
#include "../data/archive_builder.h"
#include "record_bytes.h"
#include "data/data_archive.h"
#include "shell/singletons.h"
#include "timeline/channel.h"
#include "timeline/command.h"
#include "timeline/command_list.h"
#include "timeline/script_loader.h"

#include <gtest/gtest.h>

namespace {

using namespace record_bytes;

class ScriptLoader : public ::testing::Test {
protected:
    // Clears the global before archive_ is destroyed with the fixture, so the global never points
    // at a freed archive.
    ~ScriptLoader() override { dataArchive = nullptr; }

    void openShow(const test::Bytes& archive)
    {
        // Writes the packed bytes as a show file, then publishes the opened archive through the
        // global dataArchive, where the test reads it back.
        test::writeShow(folder / "show", archive);
        archive_ = std::make_unique<DataArchive>((folder / "show").c_str());
        dataArchive = archive_.get();
    }

    test::TempFolder folder;
    std::unique_ptr<DataArchive> archive_;
};

TEST_F(ScriptLoader, TakesTheTimelineOutOfTheArchive)
{
    // Three frames, but code 5 has no kind in the real table, so two commands remain.
    const Bytes script = concat({frame(record(9, 2000, {textArg("second")})), frame(record(5, 0)),
                                 frame(record(3, 1000, {intArg(1), intArg(0)}))});
    // Stored as "Demo_Script.bin", with other capitals than the lower-case name fetched below.
    openShow(test::ArchiveBuilder().marker().mainHeader().file("Demo_Script.bin", script).end().bytes);
    CommandList commands;
    loadScript(commands);
    ASSERT_EQ(commands.size(), 2u);
    // The text shows 2000 ms as @0:02:000.
    EXPECT_EQ(commands[0].text(), "   Command: @0:02:000 Script( second )\r\n");
    EXPECT_EQ(commands[1].time(), 1000);
    EXPECT_FALSE(commands.allFired());
    // The fetch moved the bytes out of the archive.
    std::vector<std::uint8_t> again;
    // Passes when the fetch fails or yields no bytes.
    EXPECT_FALSE(dataArchive->fetch("demo_script.bin", again) && !again.empty());
}

TEST_F(ScriptLoader, NoTimelineEndsTheShowAtOnce)
{
    resetChannels();
    openShow(test::ArchiveBuilder().marker().mainHeader().file("music.txt", test::bytesOf("song.ogg")).end().bytes);
    CommandList commands;
    loadScript(commands);
    EXPECT_EQ(commands.size(), 0u);
    EXPECT_TRUE(showFinished(commands));
}

} // namespace
