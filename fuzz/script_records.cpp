// Decoding "demo_script.bin": the framing, each record's header and arguments, and the
// command kinds' factories. Animate is left out: its factory creates effects, whose loaders
// need the show's libraries and device (they have their own readers and targets).
#include "timeline/command.h"
#include "timeline/command_record.h"
#include "timeline/command_type_table.h"
#include "timeline/script_frames.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

constexpr std::int32_t animateTypeCode = 2;

const CommandTypeTable& tableWithoutAnimate()
{
    static const CommandTypeTable table = [] {
        CommandTypeTable kinds;
        for (std::int32_t code = 0; code < commandTypeLimit; ++code) {
            const CommandFactory* factory = CommandTypeTable::instance().find(code);
            if (factory && code != animateTypeCode)
                kinds.registerKind(code, *factory);
        }
        return kinds;
    }();
    return table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ScriptFrameReader frames(data, size);
    while (const std::optional<ScriptFrame> frame = frames.next()) {
        const auto length = static_cast<std::size_t>(frame->length);
        const std::optional<RecordHeader> header = readRecordHeader(frame->record, length);
        if (!header)
            continue;
        const std::uint8_t* arguments = frame->record + recordHeaderSize;
        (void)decodeStoredArguments(arguments, length - recordHeaderSize);
        try {
            (void)decodeRecord(frame->record, length, tableWithoutAnimate());
        } catch (const char*) {
        } catch (const std::string&) {
        }
    }
    return 0;
}
