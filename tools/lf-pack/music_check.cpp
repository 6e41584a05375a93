/*
 * Checks a show's music.txt and the music file it names. A missing or empty music.txt gives a
 * warning, and white space around the name is reported only when asked. The trimmed name is then
 * looked for in the given places in order. The first place holding a regular file decides the
 * result: that file is decoded and is an error if decoding fails. When no place holds it, the
 * warning lists every place looked.
 */
#include "music_check.h"

#include "music_name.h"

#include "platform/audio/memory_decoder.h"

#include <span>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view spacing = " \t\r\n";

// "a line end" or "white space": what surrounds the name on one side.
std::string spacingKind(std::string_view text)
{
    // Any CR or LF in the run makes it a line end; only spaces or tabs make it white space.
    return text.find_first_of("\r\n") != std::string_view::npos ? "a line end" : "white space";
}

// "white space before it and a line end after it", or "" when the name stands alone.
std::string spacingAround(std::string_view content)
{
    const std::size_t first = content.find_first_not_of(spacing);
    if (first == std::string_view::npos)
        return {};
    // Adding one cannot overrun, because a non-space character exists. For " song.ogg\n", first is
    // 1 and end is 9 of 10, which gives "white space before it and a line end after it".
    const std::size_t end = content.find_last_not_of(spacing) + 1;
    std::string text;
    if (first > 0)
        text = spacingKind(content.substr(0, first)) + " before it";
    if (end < content.size())
        text += (text.empty() ? "" : " and ") + spacingKind(content.substr(end)) + " after it";
    return text;
}

void checkMusicFile(const std::string& name, const std::vector<MusicPlace>& places, Findings& findings)
{
    std::string looked;
    for (const MusicPlace& place : places) {
        const fs::path path = place.folder / name;
        // Builds the text "neither A (path) nor B (path)", one clause per place, for the warning
        // below.
        looked += (looked.empty() ? "neither " : " nor ") + place.description + " (" + printable(path.string()) + ")";
        std::error_code error;
        // The error_code overload returns false for a missing or unreadable path instead of
        // throwing.
        if (!fs::is_regular_file(path, error))
            continue;
        const auto bytes = readContentFile(path);
        if (!audio::decodeFromMemory(std::as_bytes(std::span(bytes))))
            findings.error(path.string(), "",
                           "the music file named by music.txt does not decode: it is no sound file the player "
                           "reads (WAV, OGG, FLAC, MP3) or it holds no sound");
        // Returns after the first file found, whether or not it decodes, so later places are never
        // checked.
        return;
    }
    findings.warning("music.txt", "",
                     "names " + quotedName(name) + ", which is " + looked +
                         ": the player looks for it in its current directory and runs silently without it");
}

} // namespace

void checkMusic(const ShowContent& content, const std::vector<MusicPlace>& places, bool reportSpacing,
                Findings& findings)
{
    const auto bytes = content.read("music.txt");
    if (!bytes) {
        findings.warning("music.txt", "", "not in the folder: the show runs without music");
        return;
    }
    const std::string text(bytes->begin(), bytes->end());
    const std::string name = trimmedMusicName(text);
    if (name.empty()) {
        findings.warning("music.txt", "", "names no file: the show runs without music");
        return;
    }
    const std::string around = spacingAround(text);
    if (reportSpacing && !around.empty())
        findings.warning("music.txt", "",
                         "the name " + quotedName(name) + " has " + around +
                             "; the player takes the whole content as the file name (lf-pack build stores it trimmed)");
    checkMusicFile(name, places, findings);
}
