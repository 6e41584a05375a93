#pragma once
// Every check of a content folder before it is packed, for `lf-pack check` and `lf-pack
// build`: the description files, the timeline, music.txt and its music file, and source files
// whose built form is missing (the player reads only the built forms).
#include "content_findings.h"
#include "music_check.h"
#include "show_content.h"

#include <vector>

struct ContentCheckOptions {
    // Where the music file named by music.txt is looked for, in order.
    std::vector<MusicPlace> musicPlaces;
    // White space around the name in music.txt is a finding (the build repairs it instead).
    bool reportMusicSpacing = true;
    // The sources left out of the show because their built forms are there; a timeline text
    // among them that compiles to demo_script.bin names the records by their lines.
    std::vector<ContentFile> sources = {};
};

Findings checkContent(const ShowContent& content, const ContentCheckOptions& options);
