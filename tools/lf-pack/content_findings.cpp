#include "content_findings.h"

#include <algorithm>
#include <cctype>

std::string Finding::text() const
{
    const std::string name = printable(file);
    return where.empty() ? name + ": " + problem : name + ": " + where + ": " + problem;
}

void Findings::error(std::string file, std::string where, std::string problem)
{
    findings_.push_back({Severity::error, std::move(file), std::move(where), std::move(problem)});
}

void Findings::warning(std::string file, std::string where, std::string problem)
{
    findings_.push_back({Severity::warning, std::move(file), std::move(where), std::move(problem)});
}

std::size_t Findings::count(Severity severity) const
{
    return static_cast<std::size_t>(std::count_if(findings_.begin(), findings_.end(),
                                                  [&](const Finding& f) { return f.severity == severity; }));
}

std::string printable(std::string_view text)
{
    constexpr std::size_t shown = 160;
    std::string out;
    for (const char c : text.substr(0, shown)) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (byte < 0x20 || byte > 0x7E) {
            static const char digits[] = "0123456789ABCDEF";
            out += {'\\', 'x', digits[byte >> 4], digits[byte & 15]};
        } else
            out += c;
    }
    return text.size() > shown ? out + "..." : out;
}

std::string quotedName(std::string_view name)
{
    return "\"" + printable(name) + "\"";
}

namespace {

// Edits (insert, delete, replace) between two names, letter case ignored.
std::size_t editDistance(std::string_view a, std::string_view b)
{
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            const std::size_t replaced = diagonal + (same ? 0 : 1);
            diagonal = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, replaced});
        }
    }
    return row[b.size()];
}

} // namespace

std::string didYouMean(std::string_view name, const std::vector<std::string>& candidates)
{
    // A misspelling changes a few characters, more in a longer name.
    const std::size_t limit = std::max<std::size_t>(2, name.size() / 4);
    const std::string* best = nullptr;
    std::size_t bestDistance = limit + 1;
    for (const std::string& candidate : candidates) {
        const std::size_t distance = editDistance(name, candidate);
        if (distance < bestDistance) {
            best = &candidate;
            bestDistance = distance;
        }
    }
    return best ? " (did you mean " + quotedName(*best) + "?)" : "";
}
