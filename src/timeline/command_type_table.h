#pragma once
// The map from a record's type code to the factory of its command kind. Each kind registers
// itself from a static initialiser, before any script is loaded; the program-wide table is
// created on first use and never destroyed, so registrations and lookups are safe at any
// point of start-up and exit.
#include "timeline/command_argument.h"

#include <cstdint>
#include <map>
#include <memory>

class Command;

class CommandFactory {
public:
    virtual ~CommandFactory() = default;
    // The command for a record, or none to drop the record. The arguments are discarded
    // afterwards: the command copies what it keeps. May raise a load failure.
    virtual std::unique_ptr<Command> create(std::int32_t time, const CommandArguments& arguments) const = 0;
};

class CommandTypeTable {
public:
    static CommandTypeTable& instance();

    // A second registration under the same code replaces the first. The factory must outlive
    // the table (kinds register static objects).
    void registerKind(std::int32_t typeCode, const CommandFactory& factory);
    // The factory for a code, or none.
    const CommandFactory* find(std::int32_t typeCode) const;

private:
    std::map<std::int32_t, const CommandFactory*> factories_;
};

// A command kind's static registration, placed beside its factory:
//     const CommandKindRegistration registration{7, factory};
struct CommandKindRegistration {
    CommandKindRegistration(std::int32_t typeCode, const CommandFactory& factory);
};
