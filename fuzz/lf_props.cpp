// lf-props' two readers, picked by the first byte: a JSON description to PropertySet text
// (build) with the checks of its record kinds, and any PropertySet text to the JSON people
// read (dump). Only the errors the tool reports as messages may come out.
#include "description_check.h"
#include "props_json.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        (void)formatDescriptionJson(jsonFromPropertyText(text));
        (void)isRecordText(text);
        return 0;
    }
    try {
        const nlohmann::json description = parseJsonText(text);
        (void)propertyTextFromJson(description);
        (void)checkDescription(description);
    } catch (const JsonSyntaxError&) {
    } catch (const JsonPathError&) {
    }
    return 0;
}
