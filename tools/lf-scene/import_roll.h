#pragma once
// A camera's roll as the player's roll track. The player aims a camera at its target and
// turns it about the view by its roll alone, so a camera node that turns about its own view
// axis (or sits under one that does) keeps that turn only through a roll track: its roll,
// taken from the model's node animation at the times of the keys that move the camera's node
// and its parents, and at `fps` between two of them wherever a straight line from one roll to
// the next would stray from the model's by more than a quarter of a degree.
#include "import_axes.h"
#include "json_values.h"

#include <assimp/scene.h>

#include <map>
#include <string>

// The keys that move a node, and how many milliseconds a tick of their animation lasts.
struct NodeMotion {
    const aiNodeAnim* channel = nullptr;
    double msPerTick = 1;
};
using NodeMotions = std::map<std::string, NodeMotion>; // by the model's node name

// The angle about d that turns the player's up (y, or z looking straight up or down) to `up`.
float rollTowards(const D3DXVECTOR3& d, const D3DXVECTOR3& up);

// The camera's roll at the rest pose, and as a track over [0, loop] ms; the track is empty
// when nothing moves the camera's node or its parents. `place` is where the camera sits on
// its node.
struct CameraRoll {
    float rest = 0;
    ordered_json track = ordered_json::array();
};
CameraRoll cameraRoll(const aiNode& node, const aiCamera& camera, const aiVector3D& place,
    const NodeMotions& motions, const ModelAxes& axes, int fps, int loop);
