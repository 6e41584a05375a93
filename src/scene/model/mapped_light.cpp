// Mapped lights: the "MappedLight" record, the per-frame colour and roll, and the
// volumetric beam drawn in place of a projected light.
#include "scene/model/mapped_light.h"

#include "common/identity_matrix.h"
#include "data/property_set.h"
#include "resources/texture_library.h"
#include "scene/model/material.h"
#include "scene/model/mesh_object.h"
#include "scene/model/record_fields.h"
#include "services/singletons.h"

#include <array>

namespace {

constexpr std::string_view recordType = "MappedLight";
constexpr std::int32_t beamShadowType = 3;

} // namespace

std::string MappedLight::writeProps() const
{
    PropertySet record;
    record.set("Type", recordType);
    record.set("texture", texture);
    writeFloatField(record, "angle", angle);
    writeInt32Field(record, "blending_type", blending_type);
    // Written under its older key only; readProps prefers "shadow_type" when present.
    writeInt32Field(record, "light_type", shadow_type);
    return record.write();
}

void MappedLight::readProps(std::string_view text)
{
    const PropertySet record(text);
    if (record.get("Type") != recordType)
        return;
    texture = record.get("texture");
    angle = readFloatField(record, "angle");
    shadow_type = readInt32Field(record, record.has("shadow_type") ? "shadow_type" : "light_type");
    blending_type = readInt32Field(record, "blending_type");
}

void MappedLightObject::animate(std::int32_t timeMs, ID3DXMatrixStack* stack)
{
    // Only the translation goes onto the stack: the target gives the orientation.
    roll = tm.applyRoll(stack, timeMs);
    const D3DXVECTOR3 c = colorTrack.evaluate(timeMs);
    color = colourByte(c.x) << 16 | colourByte(c.y) << 8 | colourByte(c.z);
}

void MappedLightObject::setTarget(SceneObject* target)
{
    trio.target = target;
}

void MappedLightObject::draw()
{
    if (params.shadow_type != beamShadowType || !trio.target)
        return;
    d3dDevice->SetTransform(D3DTS_WORLD, &identityMatrix);
    const D3DXVECTOR3 p = worldPosition();
    const D3DXVECTOR3 q = trio.target->worldPosition();
    const D3DXVECTOR3 d = q - p;
    const D3DXVECTOR3& toward = billboardBasis.towardViewer;
    // As wide at the target as the cone the scene file gave, across the line of sight.
    D3DXVECTOR3 across;
    D3DXVec3Cross(&across, &d, &toward);
    D3DXVec3Normalize(&across, &across);
    across *= static_cast<float>(D3DXVec3Length(&d) * tanHalfAngle);
    const std::array<SceneVertex, 3> beam { { { p, toward, 0.0f, 0.0f }, { q + across, toward, 1.0f, 0.0f },
        { q - across, toward, 0.0f, 1.0f } } };
    VertexProcessingStates::instance().apply(0);
    // Without the texture the stage keeps whatever it had.
    if (TextureEntry* entry = textureLibrary ? textureLibrary->find(params.texture) : nullptr)
        textureLibrary->bind(0, *entry);
    d3dDevice->SetVertexShader(plainMeshFvf);
    d3dDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, beam.data(), sizeof(SceneVertex));
}
