/*
 * Strips spaces, tabs, carriage returns and line feeds from both ends of music.txt's content;
 * blank content gives an empty name.
 */
#include "music_name.h"

std::string trimmedMusicName(std::string_view content)
{
    constexpr std::string_view spacing = " \t\r\n";
    const std::size_t first = content.find_first_not_of(spacing);
    if (first == std::string_view::npos)
        return {};
    return std::string(content.substr(first, content.find_last_not_of(spacing) + 1 - first));
}
