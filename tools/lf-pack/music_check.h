#pragma once
// music.txt: the name of the music file, which lies beside the show, not in it. The player
// takes the whole content of music.txt, unchanged, as a path relative to its current directory
// and decodes the file whole; a show whose music is missing or undecodable runs silently.
#include "content_findings.h"
#include "show_content.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// A folder where the music file is looked for, e.g. {"beside the folder", <parent folder>}.
struct MusicPlace {
    std::string description;
    std::filesystem::path folder;
};


// Checks music.txt and the music file it names, looked for in the places in order (the first
// that holds it is decoded). reportSpacing: white space around the name is a finding; the
// build repairs it instead.
void checkMusic(const ShowContent& content, const std::vector<MusicPlace>& places, bool reportSpacing,
                Findings& findings);
