#pragma once
// The framing of "demo_script.bin": from offset 0 to the end, frames of a signed 32-bit
// little-endian record length L followed by L record bytes. The file's framing is trusted
// where it is whole; where it breaks, reading ends there and nothing outside the file is read.
#include <cstddef>
#include <cstdint>
#include <optional>

struct ScriptFrame {
    // Offset of the frame's length field in the file.
    std::size_t offset = 0;
    // The frame's length field as stored (0 to 4 gives a record too short to decode).
    std::int32_t length = 0;
    const std::uint8_t* record = nullptr;
};

// Why the walk over the frames ended.
enum class FramingEnd {
    // The last frame ended exactly at the end of the file.
    complete,
    // Fewer than 4 bytes remain: not a length field.
    trailingBytes,
    // A length field is negative.
    negativeLength,
    // A record runs past the end of the file.
    recordPastEnd,
};

class ScriptFrameReader {
public:
    ScriptFrameReader(const std::uint8_t* bytes, std::size_t size);

    // The next whole frame, or none once the file ends or its framing breaks.
    std::optional<ScriptFrame> next();
    // Meaningful after next() has returned none; offset() is then where reading stopped.
    FramingEnd end() const { return end_; }
    std::size_t offset() const { return offset_; }

private:
    const std::uint8_t* bytes_;
    std::size_t size_;
    std::size_t offset_ = 0;
    FramingEnd end_ = FramingEnd::complete;
};
