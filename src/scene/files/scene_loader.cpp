// Scene::load: builds a scene from its file. The file's records (scene_file) become the
// materials, then the objects of the scene-model classes; a linking pass then hands every
// object to its parent (or the roots), resolves targets, bones and particle forces and fills
// the render list. Objects point into `materials`, which is complete before the first object
// and never grows afterwards. A failure raises a text and leaves the scene empty.
#include "scene/model/scene.h"

#include "common/text_failure.h"
#include "data/data_archive.h"
#include "display/display_context.h"
#include "resources/shadow_target_pool.h"
#include "scene/files/object_types.h"
#include "scene/files/scene_file.h"
#include "scene/files/scene_structure.h"
#include "scene/model/camera_object.h"
#include "scene/model/light_object.h"
#include "scene/model/mapped_light.h"
#include "scene/model/mesh_object.h"
#include "scene/model/particle_system.h"
#include "scene/model/scene_library.h"
#include "scene/model/scene_object.h"
#include "services/singletons.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// An object between its creation and the linking pass, which moves `owned` into the tree.
struct PendingObject {
    std::uint16_t parentIndex = noObjectIndex;
    // Owns the object until attach moves it into the tree, after which it is null. object keeps
    // pointing at the same instance, and that is why every linking step goes through object rather
    // than owned.
    std::unique_ptr<SceneObject> owned;
    SceneObject* object = nullptr;
    // Set only by the make functions of rendered types: meshes, skinned meshes, sprites, mapped
    // lights and particle systems. It stays null for all other types, and link adds only the
    // non-null ones to the render list.
    RenderableObject* renderable = nullptr;
    // Points into file.objects, so the SceneFile must outlive link; buildScene receives it by
    // reference and holds it for the whole build.
    const SceneFileObject* record = nullptr;  // bones and particle-system indices
};

// Flags bits 0 and 1 of meshes: bit 0 gives a shadow receiver, else bit 1 a caster.
std::uint32_t meshFlags(std::uint8_t bits)
{
    // Bit 0 takes precedence: bits 3 give a receiver only, bits 2 give a caster, and 0 gives
    // neither flag.
    if (bits & 1)
        return FlagShadowReceiver;
    return (bits & 2) ? std::uint32_t{FlagShadowCaster} : 0u;
}

// Sprites and particle systems receive unless bit 1 makes them casters.
std::uint32_t spriteFlags(std::uint8_t bits)
{
    // Bit 0 is ignored here: flags 0 or 1 give a receiver, and 2 or 3 give a caster.
    return (bits & 2) ? FlagShadowCaster : FlagShadowReceiver;
}

// Used in a fixed order: addMaterials, addObjects, removeUnusedMaterials, then link. The make
// functions take pointers into the finished materials vector, and link needs every pending object
// to exist.
class SceneBuilder {
public:
    SceneBuilder(Scene& scene, SceneFile& file) : scene(scene), file(file) {}

    void addMaterials();
    void addObjects();
    void removeUnusedMaterials();
    void link();

    [[noreturn]] void fail(const std::string& reason, int id) const
    {
        raiseFailure(sceneErrorText(scene.name, reason, id));
    }

private:
    std::unique_ptr<SceneObject> makeObject(SceneFileObject& record, RenderableObject*& renderable);
    std::unique_ptr<SceneObject> makeMesh(SceneFileObject& record, RenderableObject*& renderable);
    std::unique_ptr<SceneObject> makeSkinnedMesh(SceneFileObject& record, RenderableObject*& renderable);
    std::unique_ptr<SceneObject> makeSprite(SceneFileObject& record, RenderableObject*& renderable);
    std::unique_ptr<SceneObject> makeCamera(SceneFileObject& record);
    std::unique_ptr<SceneObject> makeLight(SceneFileObject& record);
    std::unique_ptr<SceneObject> makeMappedLight(SceneFileObject& record, RenderableObject*& renderable);
    std::unique_ptr<SceneObject> makeParticleSystem(SceneFileObject& record, RenderableObject*& renderable);

    Material* material(std::uint16_t index);
    void registerGeometry(const std::string& geometryName);
    void attach(int i);
    void linkTarget(int i);
    void linkBones(int i);
    void linkParticleSystem(int i);

    Scene& scene;
    SceneFile& file;
    // Index of <Default>, which is always one past <Volumetric Lights>.
    std::size_t defaultIndex = 0;
    // Counts the material lookups that fell back to <Default>, which decides whether
    // removeUnusedMaterials may drop the built-ins.
    std::size_t defaultUsers = 0;
    // Also serves as the shift that gives each mapped light its own visibility bit.
    std::size_t mappedLightsRead = 0;
    std::vector<PendingObject> pending;
};

void SceneBuilder::addMaterials()
{
    // Room for the file's materials plus the two built-ins, so the vector allocates only once
    // here.
    scene.materials.reserve(file.materials.size() + 2);
    for (SceneFileMaterial& record : file.materials) {
        // Each material's id is its own index, so the third file material gets id 2.
        Material& m = scene.materials.emplace_back(static_cast<std::int32_t>(scene.materials.size()));
        m.setColorsFromBytes(record.diffuse[0], record.diffuse[1], record.diffuse[2], record.ambient[0],
                             record.ambient[1], record.ambient[2]);
        // Moving the fields out of the record is harmless, because afterwards the builder uses
        // only file.materials.size().
        m.orig_name = std::move(record.name);
        m.texture1 = std::move(record.texture);
        m.translucency = std::move(record.translucency);
    }
    // Placed at index file.materials.size(), directly after the file's materials; makeMappedLight
    // finds it at defaultIndex - 1.
    Material& volumetric = scene.materials.emplace_back(static_cast<std::int32_t>(scene.materials.size()));
    volumetric.orig_name = "<Volumetric Lights>";
    volumetric.texture1 = "volumetric.png";
    volumetric.setColorsFromFloat(1.0f, 1.0f, 1.0f, 1.0f);
    volumetric.material_type = 1;
    volumetric.surface_type = 2;
    volumetric.translucency_type = 5;
    volumetric.translucency_base = 1;
    // With five file materials, <Volumetric Lights> sits at index 5 and <Default> at index 6.
    defaultIndex = scene.materials.size();
    Material& fallback = scene.materials.emplace_back(static_cast<std::int32_t>(defaultIndex));
    fallback.orig_name = "<Default>";
    fallback.texture1 = "default.png";
    const float grey = 0.49803925f;  // the float whose bits are 0x3EFEFF00
    fallback.setColorsFromFloat(grey, grey, grey, 1.0f);
}

Material* SceneBuilder::material(std::uint16_t index)
{
    // Indices past the file's materials fall back to <Default> silently.
    if (index < file.materials.size())
        return &scene.materials[index];
    // A count of zero lets removeUnusedMaterials drop <Default> after all objects are made.
    ++defaultUsers;
    return &scene.materials[defaultIndex];
}

void SceneBuilder::registerGeometry(const std::string& geometryName)
{
    // When no scene library exists, geometry is simply not registered.
    if (sceneLibrary)
        sceneLibrary->registerGeometry(geometryName);
}

void SceneBuilder::addObjects()
{
    if (shadowTargetPool) {
        shadowTargetPool->colourCursor = 0;
        shadowTargetPool->depthCursor = 0;
    }
    // Reset here and then raised by makeSkinnedMesh to the largest bone count of any skinned mesh
    // in this scene.
    scene.maxBoneCount = 0;
    pending.reserve(file.objects.size());
    for (std::size_t i = 0; i < file.objects.size(); ++i) {
        SceneFileObject& record = file.objects[i];
        // pending keeps file order, so a record's parent, target, bone and particle indices index
        // pending directly.
        PendingObject& p = pending.emplace_back();
        p.parentIndex = record.parentIndex;
        // The make functions move tracks out of the record, but the record itself stays alive for
        // link's bone and particle-system lists.
        p.owned = makeObject(record, p.renderable);
        p.object = p.owned.get();
        p.record = &record;
    }
}

std::unique_ptr<SceneObject> SceneBuilder::makeObject(SceneFileObject& record, RenderableObject*& renderable)
{
    switch (record.type) {
    case ObjectMesh:
        return makeMesh(record, renderable);
    case ObjectSkinnedMesh:
        return makeSkinnedMesh(record, renderable);
    case ObjectSprite:
        return makeSprite(record, renderable);
    case ObjectCamera:
        return makeCamera(record);
    case ObjectPointLight:
    case ObjectSpotLight:
    case ObjectDirectionalLight:
        return makeLight(record);
    case ObjectMappedLight:
        return makeMappedLight(record, renderable);
    case ObjectForce: {
        auto force = std::make_unique<ForceObject>();
        // Any nonzero flags byte makes a point force; zero gives a uniform force, and
        // linkParticleSystem sorts forces by this value.
        force->isPointForce = record.flags != 0;
        force->tm = std::move(record.tm);
        return force;
    }
    case ObjectParticleSystem:
        return makeParticleSystem(record, renderable);
    default: {
        // Type 0; readSceneFile has refused every other code.
        auto object = std::make_unique<SceneObject>();
        object->tm = std::move(record.tm);
        return object;
    }
    }
}

std::unique_ptr<SceneObject> SceneBuilder::makeMesh(SceneFileObject& record, RenderableObject*& renderable)
{
    auto mesh = std::make_unique<MeshObject>();
    mesh->flags |= meshFlags(record.flags);
    mesh->material = material(record.materialIndex);
    mesh->geometryName = record.geometryName;
    registerGeometry(record.geometryName);
    mesh->tm = std::move(record.tm);
    renderable = mesh.get();
    return mesh;
}

std::unique_ptr<SceneObject> SceneBuilder::makeSkinnedMesh(SceneFileObject& record, RenderableObject*& renderable)
{
    auto mesh = std::make_unique<SkinnedMeshObject>();
    mesh->flags |= meshFlags(record.flags);
    mesh->material = material(record.materialIndex);
    mesh->geometryName = record.geometryName;
    registerGeometry(record.geometryName);
    // No tm is moved here, because skinned-mesh records have no transform block. The mesh is
    // placed by the bones that linkBones binds.
    scene.maxBoneCount = std::max(scene.maxBoneCount, static_cast<std::int32_t>(record.bones.size()));
    renderable = mesh.get();
    return mesh;
}

std::unique_ptr<SceneObject> SceneBuilder::makeSprite(SceneFileObject& record, RenderableObject*& renderable)
{
    auto sprite = std::make_unique<SpriteObject>();
    sprite->flags |= spriteFlags(record.flags);
    sprite->material = material(record.materialIndex);
    // The sizes are stored halved, so a width of 4 gives a halfWidth of 2.
    sprite->halfWidth = record.width / 2;
    sprite->halfHeight = record.height / 2;
    sprite->tm = std::move(record.tm);
    renderable = sprite.get();
    return sprite;
}

std::unique_ptr<SceneObject> SceneBuilder::makeCamera(SceneFileObject& record)
{
    auto camera = std::make_unique<CameraObject>(record.fov);
    camera->farPlane = record.farPlane;
    camera->tm = std::move(record.tm);
    camera->fovTrack = std::move(record.fovTrack);
    scene.cameras.push_back(camera.get());
    return camera;
}

std::unique_ptr<SceneObject> SceneBuilder::makeLight(SceneFileObject& record)
{
    std::unique_ptr<LightObject> light;
    if (record.type == ObjectPointLight) {
        light = std::make_unique<PointLightObject>();
    } else if (record.type == ObjectSpotLight) {
        light = std::make_unique<AimedLightObject>(D3DLIGHT_SPOT);
        // Falloff is fixed at 1.0, and only theta and phi come from the record.
        light->light.Falloff = 1.0f;
        light->light.Theta = record.theta;
        light->light.Phi = record.phi;
    } else {
        // Only point, spot and directional records are routed to makeLight, so this branch is the
        // directional light.
        light = std::make_unique<AimedLightObject>(D3DLIGHT_DIRECTIONAL);
    }
    light->tm = std::move(record.tm);
    light->color = std::move(record.colourTrack);
    scene.lights.push_back(light.get());
    return light;
}

std::unique_ptr<SceneObject> SceneBuilder::makeMappedLight(SceneFileObject& record, RenderableObject*& renderable)
{
    auto light = std::make_unique<MappedLightObject>();
    light->params.angle = record.coneAngle;
    // std::tan takes radians, so a coneAngle of 1.0 gives tan(0.5), about 0.546.
    light->tanHalfAngle = std::tan(static_cast<double>(record.coneAngle) * 0.5);
    light->material = &scene.materials[defaultIndex - 1];  // <Volumetric Lights>
    // The first mapped light gets FlagFirstMappedLight, the second the next bit up, and so on in
    // file order.
    light->visibilityBit = static_cast<std::uint32_t>(FlagFirstMappedLight) << mappedLightsRead;
    ++mappedLightsRead;
    light->tm = std::move(record.tm);
    light->colorTrack = std::move(record.colourTrack);
    scene.mappedLights.push_back(light.get());
    renderable = light.get();
    return light;
}

std::unique_ptr<SceneObject> SceneBuilder::makeParticleSystem(SceneFileObject& record, RenderableObject*& renderable)
{
    auto system = std::make_unique<ParticleSystemObject>();
    system->flags |= spriteFlags(record.flags);
    system->material = material(record.materialIndex);
    // Every particle system takes the scene-wide loop length from the file header.
    system->loopLength = file.loopLength;
    system->tm = std::move(record.tm);
    scene.particleSystems.push_back(system.get());
    renderable = system.get();
    return system;
}

void SceneBuilder::removeUnusedMaterials()
{
    // Both built-ins are last, so removing them moves no material an object points at.
    if (defaultUsers != 0)
        return;
    scene.materials.pop_back();
    if (mappedLightsRead == 0)
        scene.materials.pop_back();
}

void SceneBuilder::link()
{
    // A single pass in file order. attach moves ownership, but every other step goes through
    // object pointers, so a child may come before or after its parent.
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const int id = static_cast<int>(i);
        attach(id);
        linkTarget(id);
        if (pending[i].record->type == ObjectSkinnedMesh)
            linkBones(id);
        if (pending[i].record->type == ObjectParticleSystem)
            linkParticleSystem(id);
        // The render list is filled in file order, whatever the object's parent.
        if (pending[i].renderable)
            scene.opaqueObjects.push_back(pending[i].renderable);
    }
}

void SceneBuilder::attach(int i)
{
    PendingObject& p = pending[i];
    // noObjectIndex marks a root; every other parent index points into pending.
    if (p.parentIndex == noObjectIndex)
        scene.roots.push_back(std::move(p.owned));
    else
        pending[p.parentIndex].object->children.push_back(std::move(p.owned));
}

void SceneBuilder::linkTarget(int i)
{
    const SceneFileObject& record = *pending[i].record;
    if (!hasTarget(record.type))
        return;
    // The target is resolved through pending, so it can be any object in the file, whether earlier
    // or later.
    pending[i].object->setTarget(pending[record.targetIndex].object);
}

void SceneBuilder::linkBones(int i)
{
    // The static_cast depends on link calling this only for records of the skinned-mesh type.
    auto& mesh = static_cast<SkinnedMeshObject&>(*pending[i].object);
    mesh.bones.clear();
    for (const SceneFileBone& bone : pending[i].record->bones)
        mesh.bones.push_back(Bone{pending[bone.objectIndex].object, bone.reference.matrix()});
}

void SceneBuilder::linkParticleSystem(int i)
{
    auto& system = static_cast<ParticleSystemObject&>(*pending[i].object);
    const std::vector<std::uint16_t>& indices = pending[i].record->objectIndices;
    for (std::size_t j = 0; j < indices.size(); ++j) {
        auto* force = static_cast<ForceObject*>(pending[indices[j]].object);
        // The first index becomes the emitter whatever its flag; each later index goes to the
        // point or uniform list according to isPointForce.
        if (j == 0)
            system.emitter = force;
        else if (force->isPointForce)
            system.pointForces.push_back(force);
        else
            system.uniformForces.push_back(force);
    }
}

void buildScene(Scene& scene, SceneFile& file)
{
    SceneBuilder builder(scene, file);
    // Every reference between objects is checked here, so building follows them unchecked.
    if (const std::optional<SceneStructureFault> fault = findStructureFault(file))
        builder.fail(fault->reason, fault->id);
    // Copied before anything else is built, after the structure check has passed.
    scene.loopLength = file.loopLength;
    builder.addMaterials();
    builder.addObjects();
    builder.removeUnusedMaterials();
    const D3DCAPS8& caps = displayContext->caps;
    // Without two blend stages and two simultaneous textures, mapped lights leave the scene's list
    // but remain objects that are still linked and rendered.
    if (caps.MaxTextureBlendStages < 2 || caps.MaxSimultaneousTextures < 2)
        scene.mappedLights.clear();
    builder.link();
    // Checked after linking. Roots stay empty when no record has noObjectIndex as its parent, for
    // example when the file has no objects.
    if (scene.roots.empty())
        builder.fail("The scene has no visible objects", -1);
}

}  // namespace

void Scene::load()
{
    // Clearing first means that a failure in fetch or in readSceneFile, both outside the try,
    // leaves the scene empty as well.
    clear();
    statesDirty = true;
    std::vector<std::uint8_t> bytes;
    if (!dataArchive->fetch(name, bytes))
        raiseFailure("Cannot open scene file \"" + name + "\"");
    SceneFile file = readSceneFile(bytes, name);
    try {
        // file stays alive across buildScene because the pending objects point at its records.
        buildScene(*this, file);
    } catch (...) {
        // Lists may point at objects that were never attached: leave nothing half-built.
        clear();
        // Rethrown unchanged, so the caller sees the original failure text.
        throw;
    }
}
