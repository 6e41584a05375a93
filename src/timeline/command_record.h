#pragma once
// The record layout of "demo_script.bin": a signed type code byte, a signed 32-bit
// little-endian time and the arguments back to back up to the record's end. Decoding never
// reads outside the record it is given; a truncated argument decodes as an empty one.
#include "timeline/command_argument.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class Command;
class CommandTypeTable;

// Argument tags: a float or an integer payload of 4 bytes; any smaller tag is the high byte
// of a text argument's big-endian 16-bit length.
inline constexpr std::uint8_t floatArgumentTag = 0xFE;
inline constexpr std::uint8_t intArgumentTag = 0xFF;
inline constexpr std::size_t maxTextArgumentLength = 0xFDFF;
// Type code byte and time come before the arguments.
inline constexpr std::size_t recordHeaderSize = 5;
// Codes outside 0 .. commandTypeLimit - 1 are rejected before the type table is consulted.
inline constexpr std::int32_t commandTypeLimit = 10;

struct RecordHeader {
    std::int32_t typeCode = 0;
    std::int32_t time = 0;
};

// The type code and time of a record, or none when the record is shorter than its header.
std::optional<RecordHeader> readRecordHeader(const std::uint8_t* record, std::size_t length);

// How an argument was stored; a truncated one decodes as an empty argument.
enum class ArgumentStorage { text, integer, floatingPoint, truncated };

struct StoredArgument {
    ArgumentStorage storage = ArgumentStorage::truncated;
    CommandArgument value;
};

// The arguments of a record's argument area (the bytes after the header), with how each was
// stored (the authoring tools show it).
std::vector<StoredArgument> decodeStoredArguments(const std::uint8_t* bytes, std::size_t size);
// The same arguments as the command kinds read them.
CommandArguments decodeArguments(const std::uint8_t* bytes, std::size_t size);

// The command a record describes, or none when the record is too short, carries a code
// outside 0..9 or one without a factory, or its factory declines it. A factory's load failure
// passes through.
std::unique_ptr<Command> decodeRecord(const std::uint8_t* record, std::size_t length,
                                      const CommandTypeTable& table);
