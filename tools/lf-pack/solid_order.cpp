/*
 * Stably sorts files by the extension of the last backslash-separated part of their archive name.
 * Names without an extension come after all others, and extensions are ordered byte by byte.
 */
#include "solid_order.h"

#include <algorithm>
#include <string_view>

namespace {

// The extension of an archive name ("" when its last part has none).
std::string_view kindOf(std::string_view name)
{
    const std::size_t slash = name.find_last_of('\\');
    const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
    const std::size_t dot = last.find_last_of('.');
    // "gz" for "a\x.tar.gz"; "" for "a.b\readme" and for "gfx\.hidden", where the dot is at 0.
    return dot == std::string_view::npos || dot == 0 ? std::string_view{} : last.substr(dot + 1);
}

} // namespace

void orderForSolid(std::vector<ContentFile>& files)
{
    std::stable_sort(files.begin(), files.end(), [](const ContentFile& a, const ContentFile& b) {
        const std::string_view ka = kindOf(a.archiveName);
        const std::string_view kb = kindOf(b.archiveName);
        // When exactly one of the two lacks an extension, a goes first only if b is the one that
        // lacks it.
        if (ka.empty() != kb.empty())
            return kb.empty();
        return ka < kb;
    });
}
