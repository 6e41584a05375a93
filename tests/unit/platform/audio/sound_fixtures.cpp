/*
 * Builds sound files entirely in memory by handing libsndfile virtual I/O callbacks over a
 * growable byte vector, and adds a ramp WAV, a file writer and a self-removing temporary folder
 * for the tests. makeSoundFile opens a writer through sf_open_virtual with a Growing as user data.
 * libsndfile then drives length, seek, read, write and tell, which all share that one buffer and
 * cursor. Samples are pulled from the caller's function in blocks and written as interleaved
 * 16-bit values. Closing the writer before returning lets libsndfile complete the file in the
 * buffer.
 */
#include "sound_fixtures.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace fixtures {
namespace {

// Backing store for the virtual I/O: offset is the shared cursor and may sit past the end of bytes
// after a seek, in which case the next write's resize fills the gap with zero bytes.
struct Growing {
    std::vector<std::byte> bytes;
    sf_count_t offset = 0;
};

sf_count_t length(void* user)
{
    return static_cast<sf_count_t>(static_cast<Growing*>(user)->bytes.size());
}

sf_count_t seek(sf_count_t offset, int whence, void* user)
{
    auto* file = static_cast<Growing*>(user);
    // SEEK_SET, and any other whence value, counts from zero; for example offset 10 with SEEK_CUR
    // and -4 gives 6.
    const sf_count_t base = whence == SEEK_CUR ? file->offset : whence == SEEK_END ? length(user) : 0;
    // A negative target is refused with -1 and leaves the cursor where it was.
    if (base + offset < 0)
        return -1;
    file->offset = base + offset;
    return file->offset;
}

sf_count_t read(void* destination, sf_count_t count, void* user)
{
    auto* file = static_cast<Growing*>(user);
    // Reads stop at the end of the buffer, and the clamp keeps the count from going negative when
    // the cursor is past the end; for example 100 bytes, offset 90 and count 16 give 10.
    const sf_count_t taken = std::clamp<sf_count_t>(length(user) - file->offset, 0, count);
    if (taken > 0)
        std::memcpy(destination, file->bytes.data() + file->offset, static_cast<std::size_t>(taken));
    file->offset += taken;
    return taken;
}

sf_count_t write(const void* source, sf_count_t count, void* user)
{
    auto* file = static_cast<Growing*>(user);
    // The buffer grows to cover the write's end, so a write can both extend the file and overwrite
    // bytes already written, such as a header rewritten on close.
    const auto end = static_cast<std::size_t>(file->offset + count);
    if (end > file->bytes.size())
        file->bytes.resize(end);
    std::memcpy(file->bytes.data() + file->offset, source, static_cast<std::size_t>(count));
    file->offset += count;
    return count;
}

sf_count_t tell(void* user)
{
    return static_cast<Growing*>(user)->offset;
}

}  // namespace

std::vector<std::byte> makeSoundFile(int format, int rate, int channels, std::int64_t frames, const SampleAt& sample)
{
    Growing file;
    SF_VIRTUAL_IO io{length, seek, read, write, tell};
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* out = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (!out)
        return {};
    std::vector<std::int16_t> block;
    // Blocks hold at most 4096 frames; 10000 frames go out as 4096, 4096 and 1808.
    for (std::int64_t start = 0; start < frames; start += 4096) {
        const std::int64_t count = std::min<std::int64_t>(4096, frames - start);
        // Interleaved layout: frame i, channel c lives at index i * channels + c.
        block.resize(static_cast<std::size_t>(count * channels));
        for (std::int64_t i = 0; i < count; ++i) {
            for (int c = 0; c < channels; ++c)
                block[static_cast<std::size_t>(i * channels + c)] = sample(start + i, c);
        }
        sf_writef_short(out, block.data(), count);
    }
    // sf_close runs before the bytes are returned so that libsndfile finishes writing the file
    // into the buffer.
    sf_close(out);
    return file.bytes;
}

std::int16_t rampLeft(std::int64_t frame)
{
    // Wrapping every 30000 frames keeps the value inside int16 range; frame 30001 gives 1.
    return static_cast<std::int16_t>(frame % 30000);
}

std::vector<std::byte> makeRampWav(std::int64_t frames)
{
    return makeSoundFile(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, frames, [](std::int64_t frame, int channel) {
        const std::int16_t left = rampLeft(frame);
        // The right channel is the negated left, so each decoded frame also shows which channel is
        // which.
        return channel == 0 ? left : static_cast<std::int16_t>(-left);
    });
}

void writeFile(const std::filesystem::path& path, const std::vector<std::byte>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "lumenforge-audio-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place; on failure path_ stays empty and the destructor
    // removes nothing.
    if (mkdtemp(pattern.data()))
        path_ = pattern;
}

TempDir::~TempDir()
{
    // Removal errors land in this code instead of throwing out of the destructor.
    std::error_code ignored;
    if (!path_.empty())
        std::filesystem::remove_all(path_, ignored);
}

}  // namespace fixtures
