/*
 * Suggests a known name for an unknown one. nameDistance counts case-insensitive edits, with a
 * swap of two neighbouring letters counting as one edit. closestName keeps the nearest candidate
 * within a limit that grows with the name's length. nearestName tries closestName first, then a
 * candidate that is a prefix of the name or has the name as prefix, then the nearest candidate at
 * any distance.
 */
#include "name_suggestion.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

char lower(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Edits between two names, letter case ignored: insert, delete, replace, and the swap of two
// neighbouring letters as one edit.
std::size_t nameDistance(std::string_view a, std::string_view b)
{
    // d[i][j] is the edit count between the first i letters of `a` and the first j letters of `b`.
    // Row 0 and column 0 hold plain insertions and deletions.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // This counts a swap of neighbours as one edit, so "teh" against "the" costs 1 rather
            // than the 2 that two replacements would cost.
            if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

} // namespace

namespace {

bool startsWithIgnoringCase(std::string_view text, std::string_view start)
{
    return text.size() >= start.size()
        && std::equal(start.begin(), start.end(), text.begin(), [](char a, char b) { return lower(a) == lower(b); });
}

} // namespace

std::optional<std::string> closestName(std::string_view name, std::span<const std::string> candidates)
{
    // A misspelling changes a couple of letters, more in a longer name.
    const std::size_t limit = std::max<std::size_t>(2, name.size() / 4);
    std::optional<std::string> best;
    std::size_t bestDistance = limit + 1;
    for (const std::string& candidate : candidates) {
        if (candidate == name)
            continue;
        const std::size_t distance = nameDistance(name, candidate);
        // The strict < keeps the first of equally close candidates. The half rule stops short
        // candidates from matching anything: "ab" against "xy" is 2 edits, and 4 < 2 fails.
        if (distance < bestDistance && distance * 2 < candidate.size()) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

std::optional<std::string> nearestName(std::string_view name, std::span<const std::string> candidates)
{
    if (std::optional<std::string> close = closestName(name, candidates))
        return close;
    std::optional<std::string> best;
    std::size_t bestDistance = 0;
    for (const std::string& candidate : candidates) {
        if (candidate == name)
            continue;
        // The first prefix match in candidate order wins, even when a later candidate is fewer
        // edits away. An empty name is excluded here because every candidate begins with "".
        if (!name.empty() && (startsWithIgnoringCase(candidate, name) || startsWithIgnoringCase(name, candidate)))
            return candidate;
        const std::size_t distance = nameDistance(name, candidate);
        if (!best || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}
