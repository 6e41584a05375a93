/*
 * Looks up object kinds in one fixed table that pairs each scene-description type name with its
 * scene file's type code, the members it takes and the tracks it animates. Both lookups scan the
 * table in order and return a pointer into it, or null when nothing matches. The table is a
 * function-local static built on first use, so returned pointers stay valid until the program
 * ends.
 */
#include "object_kinds.h"

namespace {

const std::vector<ObjectKind>& kinds()
{
    // Every kind with a "target" member animates "roll" rather than "rotation"; point_light, which
    // has no target, keeps "rotation". The names and codes are distinct, so each lookup has at
    // most one match.
    static const std::vector<ObjectKind> table = {
        { "node", ObjectNode, {}, { "position", "rotation", "scale" } },
        { "mesh", ObjectMesh, { "material", "flags", "geometry", "mesh" },
            { "position", "rotation", "scale" } },
        { "skinned_mesh", ObjectSkinnedMesh, { "material", "flags", "geometry", "mesh", "bones" }, {} },
        { "sprite", ObjectSprite, { "material", "flags", "width", "height" },
            { "position", "rotation", "scale" } },
        { "camera", ObjectCamera, { "target", "fov", "far" }, { "position", "roll", "scale", "fov" } },
        { "point_light", ObjectPointLight, { "colour" }, { "position", "rotation", "scale", "colour" } },
        { "mapped_light", ObjectMappedLight, { "colour", "target", "cone" },
            { "position", "roll", "scale", "colour" } },
        { "spot_light", ObjectSpotLight, { "colour", "target", "theta", "phi" },
            { "position", "roll", "scale", "colour" } },
        { "directional_light", ObjectDirectionalLight, { "colour", "target" },
            { "position", "roll", "scale", "colour" } },
        { "force", ObjectForce, { "point" }, { "position", "rotation", "scale" } },
        { "particle_system", ObjectParticleSystem, { "material", "flags", "emitter", "forces" },
            { "position", "rotation", "scale" } },
    };
    return table;
}

} // namespace

const ObjectKind* objectKindNamed(const std::string& name)
{
    for (const ObjectKind& kind : kinds()) {
        // Compares std::string with the C string exactly, so "Mesh" or " mesh" finds nothing.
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
