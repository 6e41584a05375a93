/*
 * Walks the frames one at a time, one per call to next, moving offset_ past each whole frame. When
 * the framing stops, next records in end_ why it stopped.
 */
#include "timeline/script_frames.h"

ScriptFrameReader::ScriptFrameReader(const std::uint8_t* bytes, std::size_t size)
    : bytes_(bytes)
    , size_(size)
{
}

std::optional<ScriptFrame> ScriptFrameReader::next()
{
    // offset_ never passes size_, so this subtraction cannot wrap.
    const std::size_t remaining = size_ - offset_;
    if (remaining == 0) {
        end_ = FramingEnd::complete;
        return std::nullopt;
    }
    if (remaining < 4) {
        end_ = FramingEnd::trailingBytes;
        return std::nullopt;
    }
    const std::uint8_t* field = bytes_ + offset_;
    // The length is built from single bytes, so it reads as little-endian on any host; a top bit
    // of 1 gives a negative length.
    const auto length = static_cast<std::int32_t>(std::uint32_t{field[0]} | std::uint32_t{field[1]} << 8
                                                  | std::uint32_t{field[2]} << 16
                                                  | std::uint32_t{field[3]} << 24);
    if (length < 0) {
        end_ = FramingEnd::negativeLength;
        return std::nullopt;
    }
    // Comparing against remaining - 4, which is valid since remaining is at least 4, avoids an
    // overflowing sum.
    if (static_cast<std::size_t>(length) > remaining - 4) {
        end_ = FramingEnd::recordPastEnd;
        return std::nullopt;
    }
    ScriptFrame frame{offset_, length, field + 4};
    offset_ += 4 + static_cast<std::size_t>(length);
    return frame;
}
