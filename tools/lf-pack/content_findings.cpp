/*
 * Keeps findings in the order they are added and turns them into one-line text. error, fatal and
 * warning differ only in the severity and stopsShow flag they store, so a fatal finding is counted
 * both by count(Severity::error) and by fatalCount. printable is the one escaping routine: text()
 * applies it to the file name, and quotedName, which didYouMean uses for its suggestion, wraps it
 * in quotes.
 */
#include "content_findings.h"

#include "name_suggestion.h"

#include <algorithm>
#include <cctype>

std::string Finding::text() const
{
    // Only the file name is escaped here; where and problem are joined as they are given.
    const std::string name = printable(file);
    return where.empty() ? name + ": " + problem : name + ": " + where + ": " + problem;
}

void Findings::error(std::string file, std::string where, std::string problem)
{
    findings_.push_back({Severity::error, false, std::move(file), std::move(where), std::move(problem)});
}

void Findings::fatal(std::string file, std::string where, std::string problem)
{
    findings_.push_back({Severity::error, true, std::move(file), std::move(where), std::move(problem)});
}

void Findings::warning(std::string file, std::string where, std::string problem)
{
    findings_.push_back({Severity::warning, false, std::move(file), std::move(where), std::move(problem)});
}

std::size_t Findings::count(Severity severity) const
{
    return static_cast<std::size_t>(std::count_if(findings_.begin(), findings_.end(),
                                                  [&](const Finding& f) { return f.severity == severity; }));
}

std::size_t Findings::fatalCount() const
{
    return static_cast<std::size_t>(std::count_if(findings_.begin(), findings_.end(),
                                                  [](const Finding& f) { return f.stopsShow; }));
}

std::string printable(std::string_view text)
{
    // The cut counts input bytes, before escaping. For example, 200 bytes of 0x01 become 160
    // escapes of four characters each, giving 640 characters, followed by "...".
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
            // The high nibble is written first, so byte 0xC3 gives \xC3 (0xC3 >> 4 = 12 selects
            // 'C', and 0xC3 & 15 = 3 selects '3').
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

std::string didYouMean(std::string_view name, const std::vector<std::string>& candidates)
{
    const std::optional<std::string> meant = closestName(name, candidates);
    // When closestName finds no likely match, the result is an empty string, so callers can append
    // it without a test.
    return meant ? " (did you mean " + quotedName(*meant) + "?)" : "";
}
