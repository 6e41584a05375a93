#include "object_kinds.h"

namespace {

const std::vector<ObjectKind>& kinds()
{
    static const std::vector<ObjectKind> table = {
        { "node", NodeCode, {}, { "position", "rotation", "scale" } },
        { "mesh", MeshCode, { "material", "flags", "geometry", "mesh" },
            { "position", "rotation", "scale" } },
        { "skinned_mesh", SkinnedMeshCode, { "material", "flags", "geometry", "mesh", "bones" }, {} },
        { "sprite", SpriteCode, { "material", "flags", "width", "height" },
            { "position", "rotation", "scale" } },
        { "camera", CameraCode, { "target", "fov", "far" }, { "position", "roll", "scale", "fov" } },
        { "point_light", PointLightCode, { "colour" }, { "position", "rotation", "scale", "colour" } },
        { "mapped_light", MappedLightCode, { "colour", "target", "cone" },
            { "position", "roll", "scale", "colour" } },
        { "spot_light", SpotLightCode, { "colour", "target", "theta", "phi" },
            { "position", "roll", "scale", "colour" } },
        { "directional_light", DirectionalLightCode, { "colour", "target" },
            { "position", "roll", "scale", "colour" } },
        { "force", ForceCode, { "point" }, { "position", "rotation", "scale" } },
        { "particle_system", ParticleSystemCode, { "material", "flags", "emitter", "forces" },
            { "position", "rotation", "scale" } },
    };
    return table;
}

} // namespace

const ObjectKind* objectKindNamed(const std::string& name)
{
    for (const ObjectKind& kind : kinds()) {
        if (name == kind.name) {
            return &kind;
        }
    }
    return nullptr;
}

const ObjectKind* objectKindOf(std::uint8_t code)
{
    for (const ObjectKind& kind : kinds()) {
        if (code == kind.code) {
            return &kind;
        }
    }
    return nullptr;
}
