// The music player end to end on the project's own back-ends: BASS (linked in) and the built
// "fmod.dll" copied into the current directory, both under the virtual clock so every
// position and sync is exact. The show's files come from a packed archive built in code.
#include "audio/music_player.h"

#include "audio/music_positions.h"
#include "data/data_archive.h"
#include "drawing/overlay.h"
#include "platform/win32/virtual_clock.h"
#include "services/demo_clock.h"
#include "services/singletons.h"
#include "shell/loading_screen.h"
#include "sound_fixtures.h"
#include "tests/support/installed_device.h"
#include "tests/unit/data/archive_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace {

using testing::HasSubstr;
using testing::Not;

enum class FmodFile { none, complete, missingOneEntryPoint, notALibrary };

class MusicPlayerTest : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("LUMENFORGE_FIXED_FPS", "50", 1);
        win32::virtualClockResetForTests();
        previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(folder.path());
    }

    void TearDown() override
    {
        player.reset();
        delete dataArchive;
        dataArchive = nullptr;
        std::filesystem::current_path(previousFolder);
        unsetenv("LUMENFORGE_FIXED_FPS");
        win32::virtualClockResetForTests();
    }

    void placeFmod(FmodFile kind)
    {
        const auto target = folder.path() / "fmod.dll";
        if (kind == FmodFile::complete)
            std::filesystem::copy_file(LF_FMOD_MODULE, target);
        else if (kind == FmodFile::missingOneEntryPoint)
            std::filesystem::copy_file(LF_INCOMPLETE_FMOD_MODULE, target);
        else if (kind == FmodFile::notALibrary)
            fixtures::writeFile(target, std::vector<std::byte>(64, std::byte{'M'}));
    }

    // The packed show's archive holds these files; nullopt leaves music.txt out.
    void packShow(std::optional<std::string> musicTxt)
    {
        test::ArchiveBuilder archive;
        archive.marker().mainHeader();
        if (musicTxt)
            archive.file("music.txt", test::bytesOf(*musicTxt));
        archive.file("textures.bin", test::bytesOf("TextureList\n"));
        test::writeShow(folder.path() / "show", archive.end().bytes);
        dataArchive = new DataArchive((folder.path() / "show").c_str());
    }

    // Creates the player (probing for FMOD), loads the show's music and returns what the
    // load wrote to the debug output.
    std::string createAndLoad(std::int32_t deviceIndex = -1)
    {
        player = std::make_unique<MusicPlayer>();
        player->chooseDevice(deviceIndex);
        testing::internal::CaptureStderr();
        player->load(nullptr);
        return testing::internal::GetCapturedStderr();
    }

    void startShow()
    {
        demoClock().start();
        player->play();
    }

    // Advances virtual time a millisecond at a time, letting the music catch up each time,
    // so a sync fires at the exact millisecond its position is reached.
    void advanceMs(int ms)
    {
        for (int i = 0; i < ms; ++i) {
            win32::virtualClockAdvanceMilliseconds(1);
            player->position();
        }
    }

    fixtures::TempDir folder;
    std::filesystem::path previousFolder;
    std::unique_ptr<MusicPlayer> player;
};

TEST_F(MusicPlayerTest, ChoosesFmodOnlyWhenACompleteFmodDllIsPresent)
{
    const struct {
        FmodFile file;
        bool fmod;
        const char* line;
    } cases[] = {
        {FmodFile::none, false, "Lumenforge: Using BASS for playback\r\n"},
        {FmodFile::complete, true, "Lumenforge: Using FMOD for playback\r\n"},
        {FmodFile::missingOneEntryPoint, false, "Lumenforge: Using BASS for playback\r\n"},
        {FmodFile::notALibrary, false, "Lumenforge: Using BASS for playback\r\n"},
    };
    fixtures::writeFile(folder.path() / "song.wav", fixtures::makeRampWav(44100));
    for (const auto& c : cases) {
        std::filesystem::remove(folder.path() / "fmod.dll");
        placeFmod(c.file);
        packShow("song.wav");
        const std::string log = createAndLoad();
        EXPECT_EQ(player->usingFmod(), c.fmod) << c.line;
        EXPECT_EQ(log, std::string(c.line) + "Lumenforge: Music loaded successfully\r\n");
        EXPECT_TRUE(player->hasMusic());
        player.reset();
        delete dataArchive;
        dataArchive = nullptr;
    }
}

TEST_F(MusicPlayerTest, DeviceNamesComeFromTheBackEnd)
{
    // Tests run with SDL's dummy audio driver, which offers one device.
    for (const FmodFile file : {FmodFile::none, FmodFile::complete}) {
        placeFmod(file);
        MusicPlayer probe;
        std::vector<std::string> names{"left over"};
        probe.deviceNames(names);
        ASSERT_EQ(names.size(), 1u);
        EXPECT_FALSE(names[0].empty());
        EXPECT_NE(names[0], "left over");
    }
}

// Without music every operation is a no-op: missing music.txt, empty music.txt (an empty
// file name), a missing file, a file that cannot be read whole (a folder), on both back-ends.
TEST_F(MusicPlayerTest, ShowRunsSilentlyWithoutReadableMusic)
{
    std::filesystem::create_directory(folder.path() / "folder.ogg");
    const std::optional<std::string> musicTxts[] = {std::nullopt, "", "missing.ogg", "folder.ogg"};
    for (const FmodFile file : {FmodFile::none, FmodFile::complete}) {
        placeFmod(file);
        for (const auto& musicTxt : musicTxts) {
            SCOPED_TRACE(musicTxt.value_or("(no music.txt)"));
            packShow(musicTxt);
            EXPECT_EQ(createAndLoad(), "");
            EXPECT_FALSE(player->hasMusic());
            startShow();
            player->setPaused(true);
            player->setPaused(false);
            player->seekTo(1000);
            EXPECT_EQ(player->position(), -1);
            player->stop();
            player.reset();
            delete dataArchive;
            dataArchive = nullptr;
        }
        std::filesystem::remove(folder.path() / "fmod.dll");
    }
}

TEST_F(MusicPlayerTest, FailedBackEndCallsGoToTheErrorLogByName)
{
    // A file that is no sound: the stream cannot be created, with BASS's or FMOD's code;
    // a device that does not exist fails its initialisation and the load goes on.
    fixtures::writeFile(folder.path() / "noise.ogg", std::vector<std::byte>(5000, std::byte{0x17}));
    const struct {
        FmodFile file;
        std::int32_t device;
        const char* lines[2];
    } cases[] = {
        {FmodFile::none, 77, {"BASS_Init failed with error 23\r\n", "BASS_StreamCreateFile failed with error 8\r\n"}},
        {FmodFile::none, -1, {"BASS_StreamCreateFile failed with error 41\r\n", "Lumenforge: Using BASS for playback\r\n"}},
        {FmodFile::complete, 77, {"FSOUND_SetDriver failed with error 14\r\n", "FSOUND_Stream_OpenFile failed with error 10\r\n"}},
    };
    for (const auto& c : cases) {
        player.reset();
        delete dataArchive;
        std::filesystem::remove(folder.path() / "fmod.dll");
        placeFmod(c.file);
        packShow("noise.ogg");
        const std::string log = createAndLoad(c.device);
        for (const char* line : c.lines)
            EXPECT_THAT(log, HasSubstr(line));
        EXPECT_THAT(log, Not(HasSubstr("Music loaded successfully")));
        EXPECT_FALSE(player->hasMusic());
    }
}

// The file is read in pieces of 1 MiB and every piece redraws the loading screen with the
// bytes read so far: 2.5 MiB report 40, 80 and 100 per cent of the music stage.
TEST_F(MusicPlayerTest, ReadingTheMusicAdvancesTheLoadingBarToItsEnd)
{
    const auto song = fixtures::makeRampWav(655349);
    ASSERT_EQ(song.size(), 2621440u);  // 2.5 MiB: a 44-byte header and 4 bytes a frame
    fixtures::writeFile(folder.path() / "song.wav", song);
    packShow("song.wav");
    lftest::InstalledDevice installed;
    loadingScreen = new LoadingScreen;
    loadingScreen->stage = 3;
    progressReport = loadingScreen;
    installed.device->clearCalls();
    createAndLoad();
    progressReport = nullptr;
    delete loadingScreen;
    loadingScreen = nullptr;
    EXPECT_TRUE(player->hasMusic());

    // The right edge of the bar's fill in each presented frame, the destructor's last.
    std::vector<float> fillEnds;
    for (const auto& draw : installed.device->draws()) {
        ColouredScreenVertex corner[4];
        if (draw.vertices.size() != sizeof corner)
            continue;
        std::memcpy(corner, draw.vertices.data(), sizeof corner);
        if (corner[0].colour == 0xFF88618D)
            fillEnds.push_back(corner[3].x);
    }
    // The bar spans x 40..600 on 640 x 480, 558 pixels inside: stage 3 at 40, 80 and 100 per
    // cent fills 474, 530 and 558 of them; the destructor draws the full bar once more.
    EXPECT_EQ(fillEnds, (std::vector<float>{514.5f, 570.5f, 598.5f, 598.5f}));
}

class BothBackEnds : public MusicPlayerTest, public testing::WithParamInterface<FmodFile> {
protected:
    // 20 s of music, loaded and started with the demo clock.
    void startTwentySeconds()
    {
        placeFmod(GetParam());
        fixtures::writeFile(folder.path() / "twenty.wav", fixtures::makeRampWav(20 * 44100));
        packShow("twenty.wav");
        createAndLoad();
        ASSERT_TRUE(player->hasMusic());
        startShow();
    }
};

TEST_P(BothBackEnds, PauseAndResumeContinueAtTheSavedPosition)
{
    startTwentySeconds();
    advanceMs(2000);
    player->seekTo(12345);
    demoClock().read();
    demoClock().togglePause();  // pauses the music through the player
    EXPECT_EQ(player->position(), 12345);
    advanceMs(3000);
    EXPECT_EQ(player->position(), 12345);
    demoClock().togglePause();
    EXPECT_EQ(player->position(), 12345);
    advanceMs(1000);
    EXPECT_EQ(player->position(), 13345);
}

// Demo time is compared with the music every 5000 ms of music; more than 100 ms of drift
// re-bases the clock with a line, 100 ms leaves it alone.
TEST_P(BothBackEnds, DriftOfMoreThan100MsIsCorrectedAtEachSyncPoint)
{
    startTwentySeconds();
    // The show runs 100 ms ahead of the music: no correction.
    player->setPaused(true);
    win32::virtualClockAdvanceMilliseconds(100);
    player->setPaused(false);
    testing::internal::CaptureStderr();
    advanceMs(5000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(demoClock().read() - player->position(), 100);

    // One more millisecond: the next point (10 000) corrects it.
    player->setPaused(true);
    win32::virtualClockAdvanceMilliseconds(1);
    player->setPaused(false);
    testing::internal::CaptureStderr();
    advanceMs(5000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Lumenforge: Sync with music at 0:10:000 lost: 101 ms\r\n");
    EXPECT_EQ(demoClock().read(), player->position());
}

// After a resume at 12 345 ms BASS arms its sync at 17 345 ms; FMOD's points stay at
// multiples of 5000 ms and the next one to fire, 15 000 ms, is the time reported. The music
// was moved 12 345 ms ahead of the show and then waited 500 ms: both report -11 845 ms.
TEST_P(BothBackEnds, AfterAResumeTheNextSyncReportsTheMusicTimeItFiresAt)
{
    startTwentySeconds();
    player->seekTo(12345);
    player->setPaused(true);
    win32::virtualClockAdvanceMilliseconds(500);  // the show runs on, the music waits
    player->setPaused(false);
    testing::internal::CaptureStderr();
    advanceMs(5000);
    const std::string expected = GetParam() == FmodFile::complete ? "Lumenforge: Sync with music at 0:15:000 lost: -11845 ms\r\n"
                                                                  : "Lumenforge: Sync with music at 0:17:345 lost: -11845 ms\r\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
}

TEST_P(BothBackEnds, MusicShorterThan5000MsNeverSyncs)
{
    placeFmod(GetParam());
    fixtures::writeFile(folder.path() / "short.wav", fixtures::makeRampWav(4 * 44100));
    packShow("short.wav");
    createAndLoad();
    startShow();
    // Drift that a sync would report.
    player->setPaused(true);
    win32::virtualClockAdvanceMilliseconds(700);
    player->setPaused(false);
    testing::internal::CaptureStderr();
    advanceMs(6000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(player->position(), 4000);
}

TEST_P(BothBackEnds, StopEndsTheMusic)
{
    startTwentySeconds();
    advanceMs(300);
    player->stop();
    EXPECT_FALSE(player->hasMusic());
    EXPECT_EQ(player->position(), -1);
}

INSTANTIATE_TEST_SUITE_P(MusicPlayer, BothBackEnds, testing::Values(FmodFile::none, FmodFile::complete),
                         [](const auto& info) { return info.param == FmodFile::none ? "Bass" : "Fmod"; });

}  // namespace
