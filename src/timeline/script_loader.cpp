/*
 * Loads the script only if the archive gives the file, but always rewinds the list, even when it
 * is empty.
 */
#include "timeline/script_loader.h"

#include "data/data_archive.h"
#include "services/singletons.h"
#include "timeline/command_list.h"
#include "timeline/command_type_table.h"

#include <cstdint>
#include <vector>

void loadScript(CommandList& commands)
{
    std::vector<std::uint8_t> bytes;
    if (dataArchive && dataArchive->fetch("demo_script.bin", bytes)) {
        appendScript(commands, bytes.data(), bytes.size(), CommandTypeTable::instance());
    }
    commands.rewind();
}
