#include "platform/win32/resources.h"

#include <map>
#include <utility>
#include <vector>

namespace win32 {
namespace {

using ResourceTable = std::map<std::pair<ResourceKind, WORD>, std::vector<BYTE>>;

// A function-level static, so static initialisers of any translation unit may register.
ResourceTable& resourceTable()
{
    static ResourceTable table;
    return table;
}

}  // namespace

void registerResource(ResourceKind kind, WORD id, std::span<const BYTE> imageFile)
{
    resourceTable()[{kind, id}].assign(imageFile.begin(), imageFile.end());
}

std::span<const BYTE> findResource(ResourceKind kind, WORD id)
{
    const ResourceTable& table = resourceTable();
    const auto found = table.find({kind, id});
    if (found == table.end())
        return {};
    return found->second;
}

}  // namespace win32
