// The loading bar while a large compressed file unpacks. UnRAR's processing call is wrapped
// here (the wrapper takes the library's place at link time and calls it), so the test can
// count the loading screen's frames presented while UnRAR is at work.
#include "archive_builder.h"

#include "data/data_archive.h"
#include "lz29_encoder.h"
#include "services/singletons.h"
#include "shell/loading_screen.h"
#include "tests/support/installed_device.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>

namespace {

lftest::TraceDevice* tracedDevice = nullptr;
std::size_t presentsWhileUnpacking = 0;

std::size_t presents()
{
    const auto& calls = tracedDevice->calls();
    return static_cast<std::size_t>(std::count_if(calls.begin(), calls.end(), [](const std::string& call) {
        return call.rfind("Present(", 0) == 0;
    }));
}

}  // namespace

extern "C" int RARProcessFile(void* archive, int operation, char* destPath, char* destName)
{
    using Process = int (*)(void*, int, char*, char*);
    static const auto library = reinterpret_cast<Process>(dlsym(RTLD_NEXT, "RARProcessFile"));
    const std::size_t before = tracedDevice ? presents() : 0;
    const int result = library(archive, operation, destPath, destName);
    if (tracedDevice)
        presentsWhileUnpacking += presents() - before;
    return result;
}

namespace {

TEST(UnpackProgress, TheBarAdvancesWhileALargeFileUnpacks)
{
    // 16 MiB that pack into a small part of it: the bar must move during the unpacking, not
    // only while the packed bytes are read in.
    test::Bytes data(16u << 20);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>("loading bar "[i % 12] + (i % 4099 == 0));
    Lz29Encoder encoder(LzLevel::forLevel(1));
    const test::Bytes packed = encoder.compress(data, {}, false);
    const test::Bytes archive =
        test::ArchiveBuilder()
            .marker()
            .mainHeader()
            .file("big.bin", packed,
                  test::FileSpec()
                      .withFlags(static_cast<std::uint16_t>(rar::longBlock | rar::fileDictionary4M))
                      .withMethod(0x33)
                      .withUnpSize(static_cast<std::uint32_t>(data.size())))
            .end()
            .bytes;
    test::TempFolder folder;
    test::writeShow(folder / "show", archive);

    lftest::InstalledDevice installed;
    LoadingScreen screen;
    progressReport = &screen;
    tracedDevice = installed.device;
    const std::size_t presentsBefore = presents();
    {
        const DataArchive loaded((folder / "show").c_str());
        EXPECT_TRUE(loaded.files().at("big.bin") == data);
    }
    const std::size_t presentsInAll = presents() - presentsBefore;
    tracedDevice = nullptr;
    progressReport = nullptr;

    // UnRAR hands its output over a window (4 MiB) at a time: steps of about 25 per cent.
    EXPECT_GE(presentsWhileUnpacking, 3u) << presentsInAll << " frames in all";
}

}  // namespace
