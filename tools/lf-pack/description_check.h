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

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Render target slots: 0 the screen, 1-4 the slots targets.bin may create.
constexpr std::int32_t targetSlots = 5;

// What the timeline and the scenes may name: the texture list's, the shader list's and the
// scene list's names, the render targets targets.bin creates, and the scenes' cameras.
struct ShowLists {
    std::vector<std::string> pictures;
    std::vector<std::string> shaders;
    std::vector<std::string> scenes;
    // The kind of each slot as the player reads targets.bin ("target0", "target1", ... up to
    // the first missing one); kinds 1-7 create the slot, and the screen, slot 0, is always there.
    bool targetsRead = false;
    std::array<std::int32_t, targetSlots> targetKinds{5, 0, 0, 0, 0};
    // "cinemascope": the screen's picture is letterboxed to 16:9.
    bool letterbox = false;
    // The number of cameras of each scene file of the scene list that reads.
    std::map<std::string, std::size_t> sceneCameras;
};

// Why a render target number names no slot the show creates ("render target 2 is not
// created: ..."), or "" when it does.
std::string targetProblem(std::int32_t slot, const ShowLists& lists);
// The slot a "<Target N>" picture name reads, or none for any other name.
std::optional<std::int32_t> targetPictureSlot(const std::string& name);

// The problem with a picture name ("picture ... is not in the texture list ..."), or "" when
// the texture library finds it: a name of the list or a render target's "<Target N>".
std::string pictureProblem(const std::string& name, const ShowLists& lists);

ShowLists checkDescriptions(const ShowContent& content, Findings& findings);
