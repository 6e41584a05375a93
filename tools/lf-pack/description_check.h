#pragma once
// The checks of the built description files of a content folder: "textures.bin",
// "shaders.bin", "scenes.bin" and "targets.bin", read with PropertySet as the player reads
// them. Every file a list names must be in the folder; every picture of the texture list must
// decode through the player's image decoders; every scene file of the scene list must read
// through the scene-file reader, and every geometry file it names must be there and read;
// every Controller1D record in the descriptions must have its keys in time order. The
// pictures and shaders a scene's materials and mapped lights name should be in their lists,
// and a scene pack's materials should name materials of the scene: a slip there leaves a
// surface untextured or unshaded, so it is a warning.
#include "content_findings.h"
#include "show_content.h"

#include <string>
#include <vector>

// What the timeline and the scenes may name: the texture list's, the shader list's and the
// scene list's names.
struct ShowLists {
    std::vector<std::string> pictures;
    std::vector<std::string> shaders;
    std::vector<std::string> scenes;
};

// The problem with a picture name ("picture ... is not in the texture list ..."), or "" when
// the texture library finds it: a name of the list or a render target's "<Target N>".
std::string pictureProblem(const std::string& name, const ShowLists& lists);

ShowLists checkDescriptions(const ShowContent& content, Findings& findings);
