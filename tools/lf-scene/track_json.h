#pragma once
// Keyed tracks in a scene description and back.
//
//   scalar track:  [[time, value], ...]; a key may add its curve and, for bezier and hermite,
//                  its two control values: [time, value, curve, value1, value2]
//   vector track:  [[time, [x, y, z]], ...]; likewise [time, [x, y, z], curve, [..], [..]]
//                  or one scalar track per component: {"x": [...], "y": [...], "z": [...]}
//
// time is milliseconds or a demo time text (demo_time_text.h); curve is "linear" (the default), "hold", "bezier",
// "hermite" or a type byte 0..255. Times may repeat but never decrease.
#include "anim/controller_1d.h"
#include "anim/controller_3d.h"
#include "json_values.h"

Controller1D scalarTrackAt(const json& value, const std::string& path);
Controller3D vectorTrackAt(const json& value, const std::string& path);

ordered_json scalarTrackJson(const Controller1D& track);
ordered_json vectorTrackJson(const Controller3D& track);

// True for the single hold key of `value` at time 0 that an absent track stands for.
bool isConstantTrack(const Controller1D& track, float value);
bool isConstantTrack(const Controller3D& track, const D3DXVECTOR3& value);
