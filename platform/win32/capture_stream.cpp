/*
 * Sends the run's frames and sound as packets to a file descriptor named by
 * LUMENFORGE_CAPTURE_STREAM. The first call to any entry point builds one shared stream, reading
 * and checking the descriptor just once. writePacket holds the stream's mutex while it writes a
 * packet's header and payload, so packets from the main and pump threads never interleave. After
 * any failed write the descriptor is closed and set to -1, and every later packet is dropped.
 */
#include "platform/win32/capture_stream.h"

#include "platform/win32/capture_packets.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace win32 {
namespace {

struct CaptureStream {
    int fd = -1;
    std::mutex lock;
};

int inheritedDescriptor()
{
    const char* text = std::getenv("LUMENFORGE_CAPTURE_STREAM");
    if (!text || !*text)
        return -1;
    char* end = nullptr;
    // A value with trailing characters (such as "7x"), a negative number or a descriptor that is
    // not open all leave capture off.
    const long fd = std::strtol(text, &end, 10);
    if (*end != '\0' || fd < 0 || fcntl(int(fd), F_GETFD) == -1)
        return -1;
    // Programs the run starts (none today) do not inherit the stream.
    fcntl(int(fd), F_SETFD, FD_CLOEXEC);
    return int(fd);
}

CaptureStream& stream()
{
    // A function-local static is built once, on first use, even when two threads reach this at the
    // same time.
    static CaptureStream instance{inheritedDescriptor(), {}};
    return instance;
}

bool writeAll(int fd, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        // write may take only part of the buffer; the loop moves past what was written and retries
        // after EINTR, and any other error or a zero return fails.
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= std::size_t(written);
    }
    return true;
}

void writePacket(const CapturePacketHeader& header, const void* payload)
{
    CaptureStream& s = stream();
    std::lock_guard guard(s.lock);
    if (s.fd < 0)
        return;
    if (!writeAll(s.fd, &header, sizeof header) || !writeAll(s.fd, payload, header.bytes)) {
        ::close(s.fd);
        s.fd = -1;
    }
}

}  // namespace

bool captureStreamEnabled()
{
    CaptureStream& s = stream();
    std::lock_guard guard(s.lock);
    return s.fd >= 0;
}

void captureStreamWriteFrame(unsigned width, unsigned height, const unsigned char* rgba)
{
    // Payload size is four bytes a pixel, so 640 x 480 gives 1228800 bytes.
    writePacket({kFramePacket, width, height, width * height * 4}, rgba);
}

void captureStreamWriteSound(const std::int16_t* samples, int frames, int sampleRate, int channels)
{
    // Two bytes for each sample of each channel: 512 stereo frames give 2048 bytes.
    const auto bytes = std::uint32_t(frames) * std::uint32_t(channels) * std::uint32_t(sizeof(std::int16_t));
    writePacket({kSoundPacket, std::uint32_t(sampleRate), std::uint32_t(channels), bytes}, samples);
}

}  // namespace win32
