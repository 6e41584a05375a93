#pragma once
// The checks of the built description files of a content folder: "textures.bin",
// "shaders.bin", "scenes.bin" and "targets.bin", read with PropertySet as the player reads
// them. Every file a list names must be in the folder; every picture of the texture list must
// decode through the player's image decoders; every scene file of the scene list must read
// through the scene-file reader, and every geometry file it names must be there and read;
// every Controller1D record in the descriptions must have its keys in time order.
#include "content_findings.h"
#include "show_content.h"

#include <string>
#include <vector>

// What the timeline may name: the texture list's file names and the scene list's names.
struct ShowLists {
    std::vector<std::string> pictures;
    std::vector<std::string> scenes;
};

ShowLists checkDescriptions(const ShowContent& content, Findings& findings);
