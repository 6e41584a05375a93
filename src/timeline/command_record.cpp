/*
 * Decodes one script record. The header gives the type code and time, the argument area is split
 * by tag into text, integer or float arguments, and the type table's factory turns the result into
 * a command. Every read is bounded by the length passed in, so damaged bytes yield empty arguments
 * or no command.
 */
#include "timeline/command_record.h"

#include "timeline/command.h"
#include "timeline/command_type_table.h"

#include <cstring>

namespace {

std::uint32_t readWord(const std::uint8_t* bytes)
{
    // Little-endian: bytes 01 00 00 00 give 1 whatever the host's byte order.
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16
        | std::uint32_t{bytes[3]} << 24;
}

} // namespace

std::optional<RecordHeader> readRecordHeader(const std::uint8_t* record, std::size_t length)
{
    if (length < recordHeaderSize) {
        return std::nullopt;
    }
    // The type code byte is read as signed, so 0x80 and above become negative codes that
    // decodeRecord rejects.
    return RecordHeader{static_cast<std::int8_t>(record[0]), static_cast<std::int32_t>(readWord(record + 1))};
}

std::vector<StoredArgument> decodeStoredArguments(const std::uint8_t* bytes, std::size_t size)
{
    std::vector<StoredArgument> arguments;
    std::size_t pos = 0;
    while (pos < size) {
        const std::uint8_t tag = bytes[pos++];
        // Counted after the tag byte; a lone trailing tag has nothing left and yields one empty
        // argument.
        const std::size_t remaining = size - pos;
        StoredArgument argument;
        if (tag == floatArgumentTag || tag == intArgumentTag) {
            // A numeric payload cut off by the record's end leaves the argument empty.
            if (remaining >= 4) {
                const std::uint32_t word = readWord(bytes + pos);
                pos += 4;
                if (tag == intArgumentTag) {
                    argument = {ArgumentStorage::integer, intArgument(static_cast<std::int32_t>(word))};
                } else {
                    float value = 0.0f;
                    std::memcpy(&value, &word, sizeof value);
                    argument = {ArgumentStorage::floatingPoint, floatArgument(value)};
                }
            }
        } else if (remaining > 0) {
            // The tag and the next byte form the big-endian length: tag 0x01 then 0x02 give 258
            // bytes of text.
            const std::size_t length = std::size_t{tag} << 8 | bytes[pos++];
            // Text that would run past the record stays unread: the argument is empty and its
            // bytes are decoded as the arguments that follow.
            if (size - pos >= length) {
                const std::string_view text(reinterpret_cast<const char*>(bytes + pos), length);
                argument = {ArgumentStorage::text, textArgument(text)};
                pos += length;
            }
        }
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

CommandArguments decodeArguments(const std::uint8_t* bytes, std::size_t size)
{
    CommandArguments arguments;
    for (StoredArgument& stored : decodeStoredArguments(bytes, size)) {
        arguments.push_back(std::move(stored.value));
    }
    return arguments;
}

std::unique_ptr<Command> decodeRecord(const std::uint8_t* record, std::size_t length,
                                      const CommandTypeTable& table)
{
    const std::optional<RecordHeader> header = readRecordHeader(record, length);
    // The range test comes first, so codes like -1 or 10 never reach the table even if registered.
    if (!header || header->typeCode < 0 || header->typeCode >= commandTypeLimit) {
        return nullptr;
    }
    const CommandFactory* factory = table.find(header->typeCode);
    if (!factory) {
        return nullptr;
    }
    return factory->create(header->time,
                           decodeArguments(record + recordHeaderSize, length - recordHeaderSize));
}
