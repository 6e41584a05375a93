#include "show_length.h"

#include "data/data_archive.h"
#include "timeline/command_record.h"
#include "timeline/script_frames.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

constexpr std::int32_t kAnimateCode = 2;
constexpr std::size_t kDurationArgument = 2;

}  // namespace

std::int64_t showLengthMs(const std::string& show)
{
    std::vector<std::uint8_t> script;
    try {
        DataArchive archive(show.c_str());
        archive.fetch("demo_script.bin", script);
    } catch (const char* text) {
        throw std::runtime_error(show + ": " + text);
    } catch (const std::string& text) {
        throw std::runtime_error(show + ": " + text);
    }
    std::int64_t length = 0;
    ScriptFrameReader frames(script.data(), script.size());
    while (const auto frame = frames.next()) {
        const std::size_t size = std::size_t(std::max(frame->length, 0));
        const auto header = readRecordHeader(frame->record, size);
        if (!header)
            continue;
        std::int64_t end = header->time;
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
