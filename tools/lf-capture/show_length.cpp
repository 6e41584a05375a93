/*
 * Finds the script in the show's archive and scans every record in it for the latest end time.
 */
#include "show_length.h"

#include "packed_show_reader.h"
#include "timeline/command_record.h"
#include "timeline/script_frames.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

constexpr std::int32_t kAnimateCode = 2;
constexpr std::size_t kDurationArgument = 2;

// The archive's demo_script.bin, in whatever letter case it is spelled (as the player fetches it).
std::vector<std::uint8_t> scriptOf(const PackedFiles& files)
{
    // Only ASCII letters are lowered. When no entry matches, the empty script gives a length of 0.
    for (const auto& [name, bytes] : files) {
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : char(c); });
        if (lower == "demo_script.bin")
            return bytes;
    }
    return {};
}

}  // namespace

std::int64_t showLengthMs(const std::string& show)
{
    const std::vector<std::uint8_t> script = scriptOf(readPackedShow(show));
    std::int64_t length = 0;
    ScriptFrameReader frames(script.data(), script.size());
    while (const auto frame = frames.next()) {
        // A negative frame length is clamped to 0; records whose header cannot be read are
        // skipped.
        const std::size_t size = std::size_t(std::max(frame->length, 0));
        const auto header = readRecordHeader(frame->record, size);
        if (!header)
            continue;
        std::int64_t end = header->time;
        // An Animate at 5000 ms whose third argument is 3000 ends at 8000; with fewer arguments
        // only its start time counts.
        if (header->typeCode == kAnimateCode) {
            const CommandArguments arguments =
                decodeArguments(frame->record + recordHeaderSize, size - recordHeaderSize);
            if (arguments.size() > kDurationArgument)
                end += arguments[kDurationArgument].intValue;
        }
        length = std::max(length, end);
    }
    return length;
}
