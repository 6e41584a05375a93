/*
 * Keeps the code-to-factory map behind a leaked singleton, filled by the constructors of static
 * registration objects and read when records are decoded.
 */
#include "timeline/command_type_table.h"

CommandTypeTable& CommandTypeTable::instance()
{
    // Never destroyed: commands may still be decoded or destroyed while other statics go.
    static CommandTypeTable* const table = new CommandTypeTable;
    return *table;
}

void CommandTypeTable::registerKind(std::int32_t typeCode, const CommandFactory& factory)
{
    factories_[typeCode] = &factory;
}

const CommandFactory* CommandTypeTable::find(std::int32_t typeCode) const
{
    const auto found = factories_.find(typeCode);
    // A code never registered gives null; find does not insert, unlike operator[].
    return found == factories_.end() ? nullptr : found->second;
}

CommandKindRegistration::CommandKindRegistration(std::int32_t typeCode, const CommandFactory& factory)
{
    CommandTypeTable::instance().registerKind(typeCode, factory);
}
