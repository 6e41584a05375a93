#pragma once
// A model's node animation as the player's keyed tracks (in the JSON of a scene description):
// one linear key per source key, in milliseconds. Rotation keys stay keys: each becomes the
// euler angles of importEulerOrder, turned the short way from the key before; where linear
// euler angles between two keys would stray from the source's spherical interpolation by more
// than a quarter of a degree, keys sampled at `fps` from the spherical interpolation are added
// between them.
#include "import_axes.h"
#include "json_values.h"

#include <assimp/anim.h>

struct TrackTiming {
    double msPerTick = 1;
    int fps = 30;
};

ordered_json positionTrackJson(const aiNodeAnim& channel, const ModelAxes& axes, const TrackTiming& timing);
ordered_json scaleTrackJson(const aiNodeAnim& channel, const ModelAxes& axes, const TrackTiming& timing);
ordered_json rotationTrackJson(const aiNodeAnim& channel, const ModelAxes& axes, const TrackTiming& timing);

// The largest deviation, in radians, between the rotation of linear euler angles from a to b
// and the spherical interpolation from qa to qb, at a few points in between.
float eulerStray(
    const D3DXQUATERNION& qa, const D3DXQUATERNION& qb, const D3DXVECTOR3& a, const D3DXVECTOR3& b);
