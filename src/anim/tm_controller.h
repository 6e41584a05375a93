#pragma once
// TmController: the tracks that place one scene object relative to its parent. Each frame the
// scene walk hands it the matrix stack and it multiplies its local transform onto the top with
// "local" multiplications, so that world = local x parent world. Rotation is an animated euler
// track, an animated roll angle (cameras and lights aimed at a target build their own
// orientation from it), or the fixed rotation of the scene file's axis and angle.
#include "anim/controller_1d.h"
#include "anim/controller_3d.h"
#include "common/identity_matrix.h"
#include "platform/d3dx8/math.h"

#include <cstdint>
#include <vector>

class ByteReader;
class ID3DXMatrixStack;

// The 40-byte transform default block of a scene-file object or bone record.
struct TransformDefaults {
    D3DXVECTOR3 position;
    D3DXVECTOR3 axis; // used as stored, not normalised
    float angle = 0;  // radians
    D3DXVECTOR3 scale;

    static TransformDefaults read(ByteReader& reader);
    // The 40 bytes that read reads back.
    void write(std::vector<std::uint8_t>& out) const;

    // The rotation by `angle` about `axis`, as a quaternion.
    D3DXQUATERNION rotation() const;
    // Scale x rotation x translation (row vectors: scaled first, moved last).
    D3DXMATRIX matrix() const;
};

enum RotationMode : std::int32_t {
    RotationEuler = 0,  // the rotation track, in eulerOrder
    RotationRoll = 1,   // the roll track
    RotationStatic = 2, // staticRotation, roll 0
};

struct TmController {
    Controller3D position;
    Controller3D rotation; // euler angles, radians
    Controller3D scale;
    Controller1D roll; // radians
    std::int32_t eulerOrder = 0;
    D3DXMATRIX staticRotation = identityMatrix;
    float staticRoll = 0;
    std::int32_t rotationMode = RotationEuler;
    // The x euler angle of the last applyEuler in euler mode, or the roll of the last
    // applyRoll in roll mode; sprites spin by it.
    float lastAngle = 0;

    // A transform block: position block, then a Controller1D roll block (rollMode) or a
    // Controller3D euler block whose header carries eulerOrder, then a scale block. A constant
    // track selects the static rotation of defaults' axis and angle.
    void readBlock(ByteReader& reader, const TransformDefaults& defaults, bool rollMode);
    // Appends the transform block that readBlock reads back into the same tracks: position,
    // the roll track (rollMode) or the rotation track with eulerOrder in its header, scale.
    void writeBlock(std::vector<std::uint8_t>& out, bool rollMode) const;
    // Translation, rotation, scale, each by MultMatrixLocal-style calls. Raises "TM controller
    // cannot apply roll rotation because it is improperly used" in roll mode, after the
    // translation.
    void applyEuler(ID3DXMatrixStack* stack, std::int32_t timeMs);
    // Translation only; returns the roll angle. Raises "TM controller cannot apply euler
    // rotation because it is improperly used" in euler mode, after the translation.
    float applyRoll(ID3DXMatrixStack* stack, std::int32_t timeMs);
};
