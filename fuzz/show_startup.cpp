// The whole start-up: the input is a show's set of files (show_bundle.h), served to the
// loaders in the player's order (render targets and shadow pool, textures, shaders, script
// layer, scenes, the timeline), after which ten frames of the timeline are drawn on the
// recording TraceDevice, spread over the span of the show's commands. Load failures are the
// player's text failures and end the input as the player's error box would. The music is
// left out: its file lies beside the show, not in it.
//
// The mutator keeps the show's structure: it changes one file's bytes at a time, keeping the
// others, or drops a file, duplicates one over another's name, or renames one. The
// cross-over takes one file of another input into this one.
#include "data/show_files.h"
#include "display/display_context.h"
#include "fuzz/show_bundle.h"
#include "services/singletons.h"
#include "shell/main_loop.h"
#include "shell/startup.h"
#include "tests/support/trace_device.h"
#include "timeline/command.h"
#include "timeline/command_list.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

using lffuzz::BundleFile;

// The bundle's files as the archive would serve them (a name is fetched once).
class BundleFiles final : public ShowFiles {
public:
    explicit BundleFiles(std::vector<BundleFile> files)
    {
        for (BundleFile& file : files)
            files_[fetchName(file.name)] = std::move(file.bytes);
    }

    bool fetch(std::string name, std::vector<std::uint8_t>& bytes) override
    {
        bytes.clear();
        const auto found = files_.find(fetchName(std::move(name)));
        if (found == files_.end())
            return false;
        bytes = std::move(found->second);
        found->second.clear();
        return true;
    }

private:
    std::map<std::string, std::vector<std::uint8_t>> files_;
};

// A display context over a TraceDevice with the settings the player would choose on a
// 640 x 480 X8R8G8B8 mode with a D24S8 depth buffer. Removing it releases the device.
class RecordingDisplay {
public:
    RecordingDisplay() : context(nullptr)
    {
        auto* device = new lftest::TraceDevice(640, 480);
        d3dDevice = device;
        context.caps = device->caps;
        context.presentParams.BackBufferWidth = 640;
        context.presentParams.BackBufferHeight = 480;
        context.presentParams.BackBufferFormat = D3DFMT_X8R8G8B8;
        context.presentParams.EnableAutoDepthStencil = TRUE;
        context.presentParams.AutoDepthStencilFormat = D3DFMT_D24S8;
        const VertexProcessing processing = chooseVertexProcessing(context.caps);
        context.usageVP = processing.usageVP;
        context.usageVP2 = processing.usageVP2;
        context.usageVP4 = processing.usageVP4;
        context.usageShaderVP = processing.usageShaderVP;
        context.shadowDepthFormat = D3DFMT_D24S8;
        context.renderTargetLevels = 1;
        context.supportsDXT1 = context.supportsDXT3 = true;
        context.supportsV8U8 = context.supportsL8 = context.supportsA8L8 = true;
        displayContext = &context;
        randomSeed = &seed;
    }

    ~RecordingDisplay()
    {
        randomSeed = nullptr;
        displayContext = nullptr;
    }

    RecordingDisplay(const RecordingDisplay&) = delete;
    RecordingDisplay& operator=(const RecordingDisplay&) = delete;

private:
    DisplayContext context;  // releases d3dDevice when it goes
    std::uint32_t seed = 1;
};

void discardLine(const char*) {}

// Ten frames from 0 to two seconds past the last command, as a fixed clock would reach them.
void playTenFrames(CommandList& commands)
{
    std::int64_t last = 0;
    for (std::size_t i = 0; i < commands.size(); ++i)
        last = std::max<std::int64_t>(last, commands[i].time());
    const std::int64_t span = std::min<std::int64_t>(last + 2000, INT32_MAX);
    for (std::int64_t frame = 0; frame < 10; ++frame) {
        const auto now = static_cast<std::int32_t>(span * frame / 9);
        commands.fireDue(now, discardLine);
        drawFrame(now);
    }
}

void runShow(std::vector<BundleFile> files)
{
    RecordingDisplay display;
    CommandList commands;
    dataArchive = new BundleFiles(std::move(files));
    try {
        loadContent(commands);
        // The player frees the archive once everything is loaded.
        delete dataArchive;
        dataArchive = nullptr;
        playTenFrames(commands);
    } catch (const char*) {
    } catch (const std::string&) {
    }
    delete dataArchive;
    dataArchive = nullptr;
    unloadContent(commands);
}

}  // namespace

// fontconfig keeps the configuration it loads (the Scroll effect's font reaches it) for the
// life of the process, in blocks the leak checker finds unreferenced at exit.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    runShow(lffuzz::readBundle(data, size));
    return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned int seed)
{
    std::vector<BundleFile> files = lffuzz::readBundle(data, size);
    if (files.empty())
        return LLVMFuzzerMutate(data, size, maxSize);
    std::minstd_rand random(seed);
    const auto pick = [&](std::size_t count) { return std::size_t(random() % count); };
    BundleFile& chosen = files[pick(files.size())];
    switch (pick(20)) {
    case 0:  // drop it
        files.erase(files.begin() + (&chosen - files.data()));
        break;
    case 1:  // duplicated over another file's name
        files[pick(files.size())].bytes = chosen.bytes;
        break;
    case 2:  // renamed: the last byte of its name changed
        chosen.name.back() = static_cast<char>(random());
        break;
    default: {  // its bytes mutated, the others kept
        const std::size_t others = size - std::min(size, chosen.bytes.size());
        if (maxSize <= others)
            break;
        const std::size_t room = maxSize - others;
        std::vector<std::uint8_t> bytes = chosen.bytes;
        if (bytes.empty())
            bytes.push_back(static_cast<std::uint8_t>(random()));
        const std::size_t kept = std::min(bytes.size(), room);
        bytes.resize(std::max(room, bytes.size()));
        bytes.resize(LLVMFuzzerMutate(bytes.data(), kept, room));
        chosen.bytes = std::move(bytes);
    }
    }
    const std::vector<std::uint8_t> out = lffuzz::writeBundle(files);
    if (out.size() > maxSize)
        return size;
    std::copy(out.begin(), out.end(), data);
    return out.size();
}

extern "C" std::size_t LLVMFuzzerCustomCrossOver(const std::uint8_t* data1, std::size_t size1,
                                                 const std::uint8_t* data2, std::size_t size2,
                                                 std::uint8_t* out, std::size_t maxOutSize,
                                                 unsigned int seed)
{
    std::vector<BundleFile> files = lffuzz::readBundle(data1, size1);
    const std::vector<BundleFile> donors = lffuzz::readBundle(data2, size2);
    if (donors.empty())
        return 0;
    std::minstd_rand random(seed);
    const BundleFile& donor = donors[random() % donors.size()];
    bool replaced = false;
    for (BundleFile& file : files)
        if (file.name == donor.name) {
            file.bytes = donor.bytes;
            replaced = true;
        }
    if (!replaced)
        files.push_back(donor);
    const std::vector<std::uint8_t> bytes = lffuzz::writeBundle(files);
    if (bytes.size() > maxOutSize)
        return 0;
    std::copy(bytes.begin(), bytes.end(), out);
    return bytes.size();
}
