// PropertySet parsing of a fetched description file: whatever the bytes, parsing yields the
// entries it could read, and the writer's text of them parses back to the same entries.
#include "data/property_set.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const PropertySet set(data, size);
    std::vector<std::string> keys;
    set.keys(keys);
    float number = 0;
    for (const std::string& key : keys) {
        set.getBytes(key, &number, sizeof number);
        (void)PropertySet(set.get(key)).write();
    }
    (void)set.child(0);
    const std::string text = set.write();
    if (PropertySet(text).write() != text)
        std::abort();
    return 0;
}
