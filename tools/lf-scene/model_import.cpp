/*
 * Reads a 3D model through the Assimp importer and turns it into a scene description, geometry
 * files, and the scene-pack and texture-list JSON. ModelReader walks the node tree depth first,
 * making a node object for each model node and mesh objects for static mesh parts, while it
 * collects skinned parts and the scene's bounds. Skinned meshes are added only after the whole
 * tree, so that every bone's node already has an object. Animations then attach tracks to those
 * objects and record the node motions that camera roll needs; cameras and lights are hung on their
 * nodes, and a default camera is aimed at the bounds when the model has none. read() moves its
 * results out, so it runs once per reader.
 */
#include "model_import.h"

#include "bone_pose.h"
#include "common/identity_matrix.h"
#include "import_mesh.h"
#include "import_roll.h"
#include "import_tracks.h"
#include "json_layout.h"
#include "tool_files.h"

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

namespace {

// Triangulate with SortByPType keeps triangles apart from points and lines, GenSmoothNormals makes
// normals only where the model has none, FlipUVs makes v run the other way, and
// ValidateDataStructure rejects an inconsistent scene.
constexpr unsigned readFlags = aiProcess_Triangulate | aiProcess_JoinIdenticalVertices
    | aiProcess_GenSmoothNormals | aiProcess_FlipUVs | aiProcess_SortByPType
    | aiProcess_ValidateDataStructure;

// A file name in the show: lower case (the archive finds names so), no separators.
std::string fileNamePart(const std::string& text)
{
    // Every character other than a letter, digit, '-' or '_' becomes '_', and the result is cut to
    // 100 characters: "Arm.L" gives "arm_l".
    std::string out;
    for (const char c : text) {
        out += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'
            ? static_cast<char>(std::tolower(c))
            : '_';
    }
    return out.substr(0, 100);
}

// A number as short as it reads back (0.5, 1, 0.25).
std::string numberText(float value)
{
    char text[32];
    // %g keeps at most six significant digits and drops trailing zeros, so 1.0f prints as "1" and
    // 0.25f as "0.25".
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

void putTransform(ordered_json& object, const TransformDefaults& t)
{
    // Members equal to the rest defaults are left out: a zero position, a zero angle (its axis
    // goes with it) and a unit scale.
    if (!(t.position == D3DXVECTOR3())) {
        object["position"] = vectorJson(t.position);
    }
    if (t.angle != 0) {
        object["axis"] = vectorJson(t.axis);
        object["angle"] = floatJson(t.angle);
    }
    if (!(t.scale == D3DXVECTOR3(1, 1, 1))) {
        object["scale"] = vectorJson(t.scale);
    }
}

ordered_json transformJson(const TransformDefaults& t)
{
    // Unlike putTransform, this writes all four members even at their defaults; bone references
    // use this full form.
    ordered_json out = ordered_json::object();
    out["position"] = vectorJson(t.position);
    out["axis"] = vectorJson(t.axis);
    out["angle"] = floatJson(t.angle);
    out["scale"] = vectorJson(t.scale);
    return out;
}

struct Bounds {
    // low starts above high, so empty() holds until the first add; after one point, low and high
    // both equal that point.
    D3DXVECTOR3 low { 1e30f, 1e30f, 1e30f };
    D3DXVECTOR3 high { -1e30f, -1e30f, -1e30f };
    bool empty() const { return low.x > high.x; }
    void add(const D3DXVECTOR3& p)
    {
        low = D3DXVECTOR3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = D3DXVECTOR3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
};

// The formats whose readers in the importer give some values their own way.
enum class ModelFormat { Gltf, Collada, Other };

ModelFormat formatOf(const std::filesystem::path& path)
{
    std::string extension = path.extension().string();
    // The extension is lowered, so ".GLB" and ".Dae" are recognised too.
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](unsigned char c) { return std::tolower(c); });
    return extension == ".gltf" || extension == ".glb" ? ModelFormat::Gltf
        : extension == ".dae"                          ? ModelFormat::Collada
                                                       : ModelFormat::Other;
}

// The player's whole cones of a spot light: theta, inside which it shines fully, and phi,
// past which it does not reach. The importer gives glTF's angles as they stand there, from
// the axis (half cones); COLLADA's falloff angle as the inner cone, whole, with an outer cone
// guessed from the falloff exponent, while the model's light ends at the falloff angle; the
// other readers whole cones.
std::pair<float, float> spotCones(const aiLight& light, ModelFormat format)
{
    const float pi = 3.14159265f;
    // outer is raised to at least inner so phi never falls below theta; a glTF light with inner
    // 0.4 and outer 0.3 gives 0.8 for both, and a half angle of 2.0 doubles to 4.0 and is clamped
    // to pi.
    const float inner = light.mAngleInnerCone, outer = std::max(light.mAngleOuterCone, inner);
    switch (format) {
    case ModelFormat::Gltf:
        return { std::min(pi, 2 * inner), std::min(pi, 2 * outer) };
    case ModelFormat::Collada:
        return { std::min(pi, inner), std::min(pi, inner) };
    default:
        return { std::min(pi, inner), std::min(pi, outer) };
    }
}

class ModelReader {
public:
    ModelReader(const aiScene& scene, const ImportOptions& options, const std::string& modelFolder,
        ModelFormat format)
        : scene_(scene)
        , options_(options)
        , format_(format)
        , axes_(options.zUp, options.scale)
        , materials_(importMaterials(scene, modelFolder, fileNamePart(options.sceneName), out_.warnings))
    {
    }

    ModelImport read();

private:
    std::string uniqueName(const std::string& wanted);
    std::string geometryName(const std::string& node);
    void warnNode(const std::string& node, const std::string& text)
    {
        out_.warnings.push_back("node \"" + node + "\": " + text);
    }
    void readNode(const aiNode& node, const std::string& parent, const D3DXMATRIX& parentWorld);
    void readMesh(unsigned meshIndex, const std::string& node, const D3DXMATRIX& world);
    std::vector<std::size_t> meshParts(unsigned meshIndex, const std::string& node);
    void addSkinnedMeshes();
    void readCameras(std::int32_t loop);
    void readLights();
    void addAimed(
        ordered_json object, const std::string& node, const aiVector3D& position, const aiVector3D& along);
    std::int32_t readAnimations();
    void addDefaultCamera();
    // at() throws for a name that was never pushed; the callers pass names taken from
    // nodeObjects_.
    ordered_json& objectNamed(const std::string& name) { return objects_[objectIndex_.at(name)]; }
    ordered_json& push(ordered_json object)
    {
        // The object's index is recorded under its name before the object is moved; objectNamed
        // relies on that index, which holds because this class only appends to objects_.
        objectIndex_[object["name"].get<std::string>()] = objects_.size();
        objects_.push_back(std::move(object));
        return objects_.back();
    }

    // A skinned part waiting for addSkinnedMeshes: the model mesh, the part's index in that mesh's
    // split, the node that shows it, and its geometry file name.
    struct SkinnedPart {
        unsigned mesh;
        std::size_t part;
        std::string node;
        std::string geometry;
    };

    const aiScene& scene_;
    const ImportOptions& options_;
    ModelFormat format_;
    ModelAxes axes_;
    ModelImport out_;
    MaterialImport materials_;
    ordered_json objects_ = ordered_json::array();
    std::map<std::string, std::size_t> objectIndex_;
    // names_ holds every object name handed out and geometryNames_ every geometry file name, which
    // keeps both kinds unique.
    std::set<std::string> names_, geometryNames_;
    std::map<std::string, std::string> nodeObjects_; // model node name -> object name (first)
    std::map<unsigned, std::vector<std::size_t>> meshGeometries_; // mesh -> out_.geometries per part
    // Kept after meshParts moves the geometry out, for the parts' bone lists that readMesh and
    // addSkinnedMeshes read.
    std::map<unsigned, MeshSplit> splits_;
    std::vector<SkinnedPart> skinned_;
    // Filled by readAnimations under model node names, then read when cameras work out their roll.
    NodeMotions motions_;
    Bounds bounds_;
};

std::string ModelReader::uniqueName(const std::string& wanted)
{
    // An empty name becomes "node" and a long one is cut to 200 characters; a taken name gets
    // "#2", "#3" and so on, so two nodes named "Cube" become "Cube" and "Cube#2".
    const std::string base = wanted.empty() ? "node" : wanted.substr(0, 200);
    std::string name = base;
    for (int n = 2; !names_.insert(name).second; ++n) {
        name = base + "#" + std::to_string(n);
    }
    return name;
}

std::string ModelReader::geometryName(const std::string& node)
{
    // Both halves pass through fileNamePart, and a repeat gets a number before the extension:
    // scene "Show" and node "Body" give "show_body.geo", then "show_body_2.geo".
    const std::string base = fileNamePart(options_.sceneName) + "_" + fileNamePart(node);
    std::string name = base + ".geo";
    for (int n = 2; !geometryNames_.insert(name).second; ++n) {
        name = base + "_" + std::to_string(n) + ".geo";
    }
    return name;
}

ModelImport ModelReader::read()
{
    // The order matters. Skinned meshes need every node's object, animations need all objects for
    // their tracks and fill motions_, cameras need the loop length and motions_ for their roll,
    // and the default camera needs the bounds from all meshes.
    readNode(*scene_.mRootNode, "", identityMatrix);
    addSkinnedMeshes();
    const std::int32_t loop = readAnimations();
    readCameras(loop);
    readLights();
    if (scene_.mNumCameras == 0) {
        addDefaultCamera();
    }
    out_.description = ordered_json::object();
    out_.description["loop"] = loop;
    out_.description["materials"] = materials_.sceneMaterials;
    out_.description["objects"] = std::move(objects_);
    const std::string sceneFile = options_.sceneName + ".scn";
    // The pack lists the one scene file under its name; materials go into that entry only when the
    // model brought any.
    out_.scenePack = { { "Type", "SceneList" }, { sceneFile, { { "Type", "ScenePack" } } } };
    if (!materials_.packMaterials.empty()) {
        out_.scenePack[sceneFile]["Materials"] = materials_.packMaterials;
    }
    out_.textureList = { { "Type", "TextureList" } };
    // Textures are keyed "0", "1", ... in the order materials_ listed them, each with one mip
    // level.
    for (std::size_t i = 0; i < materials_.textures.size(); ++i) {
        out_.textureList[std::to_string(i)]
            = { { "Type", "Texture" }, { "filename", materials_.textures[i].name }, { "mipmaps", 1 } };
    }
    out_.textures = std::move(materials_.textures);
    return std::move(out_);
}

void ModelReader::readNode(const aiNode& node, const std::string& parent, const D3DXMATRIX& parentWorld)
{
    const std::string name = uniqueName(node.mName.C_Str());
    // emplace keeps the first entry, so when model nodes share a name, every lookup by that name
    // (bones, cameras, lights, animation channels) reaches the first node's object.
    nodeObjects_.emplace(node.mName.C_Str(), name);
    ordered_json object = { { "name", name }, { "type", "node" } };
    if (!parent.empty()) {
        object["parent"] = parent;
    }
    const TransformDefaults rest = axes_.transform(node.mTransformation);
    putTransform(object, rest);
    push(std::move(object));
    // With D3DX's row-vector matrices the local transform comes first and the parent's world
    // matrix after it, so world carries a point from this node's space into the model's.
    const D3DXMATRIX world = rest.matrix() * parentWorld;
    for (unsigned i = 0; i < node.mNumMeshes; ++i) {
        if (node.mMeshes[i] < scene_.mNumMeshes) {
            readMesh(node.mMeshes[i], name, world);
        }
    }
    for (unsigned i = 0; i < node.mNumChildren; ++i) {
        // Children are read after the parent has been pushed, so each child's parent object
        // already exists.
        readNode(*node.mChildren[i], name, world);
    }
}

void ModelReader::readMesh(unsigned meshIndex, const std::string& node, const D3DXMATRIX& world)
{
    const aiMesh& mesh = *scene_.mMeshes[meshIndex];
    const std::vector<std::size_t> geometries = meshParts(meshIndex, node);
    const MeshSplit& split = splits_.at(meshIndex);
    // A material index outside the imported materials leaves the mesh without a material member.
    const std::string material = mesh.mMaterialIndex < materials_.sceneMaterials.size()
        ? materials_.sceneMaterials[mesh.mMaterialIndex]["name"].get<std::string>()
        : std::string();
    for (std::size_t p = 0; p < split.parts.size(); ++p) {
        const MeshPart& part = split.parts[p];
        const GeometryOutput& geometry = out_.geometries[geometries[p]];
        // Skinned parts are only recorded here, and their objects are made once every node has
        // one; their positions enter the bounds as stored, without this node's world matrix.
        if (!part.bones.empty()) {
            skinned_.push_back({ meshIndex, p, node, geometry.name });
            for (const D3DXVECTOR3& position : geometry.geometry.positions) {
                bounds_.add(position);
            }
            continue;
        }
        ordered_json object
            = { { "name", uniqueName(node + ".mesh") }, { "type", "mesh" }, { "parent", node } };
        if (!material.empty()) {
            object["material"] = material;
        }
        object["geometry"] = geometry.name;
        push(std::move(object));
        for (const D3DXVECTOR3& position : geometry.geometry.positions) {
            D3DXVECTOR3 placed;
            // Static parts are placed by the node's world matrix, so the bounds cover where the
            // parts appear in the scene.
            D3DXVec3TransformCoord(&placed, &position, &world);
            bounds_.add(placed);
        }
    }
}

// The mesh's parts as geometry files, made once however many nodes show the mesh; the parts
// keep their bones, the geometry moves to the output.
std::vector<std::size_t> ModelReader::meshParts(unsigned meshIndex, const std::string& node)
{
    // A mesh shown by several nodes returns the same geometry indices, so its files and warnings
    // are made once, named after the first node that showed it.
    if (const auto it = meshGeometries_.find(meshIndex); it != meshGeometries_.end()) {
        return it->second;
    }
    const aiMesh& mesh = *scene_.mMeshes[meshIndex];
    const std::string what = "mesh \"" + std::string(mesh.mName.C_Str()) + "\"";
    const unsigned uvSet
        = mesh.mMaterialIndex < materials_.uvSets.size() ? materials_.uvSets[mesh.mMaterialIndex] : 0;
    if (mesh.mNumAnimMeshes > 0) {
        warnNode(node,
            what + ": " + std::to_string(mesh.mNumAnimMeshes)
                + (mesh.mNumAnimMeshes == 1 ? " morph target is" : " morph targets are") + " left out");
    }
    const unsigned sets = mesh.GetNumUVChannels();
    if (sets > 1) {
        warnNode(node,
            what + ": " + std::to_string(sets) + " texture-coordinate sets; a geometry file holds one, set "
                + std::to_string(uvSet) + " is kept");
    }
    if (!(mesh.mPrimitiveTypes & aiPrimitiveType_TRIANGLE)) {
        warnNode(node, what + ": points and lines are left out");
    }
    MeshSplit split = splitMesh(mesh, axes_, uvSet);
    if (split.droppedInfluences > 0) {
        warnNode(node,
            what + ": " + std::to_string(split.droppedInfluences)
                + " vertex weights past four bones left out, the others renormalised");
    }
    if (split.unweightedVertices > 0) {
        warnNode(node,
            what + ": " + std::to_string(split.unweightedVertices)
                + " vertices no bone moves follow the part's first bone");
    }
    std::vector<std::size_t> outputs;
    // Each part's geometry is moved into the output, and the part left in split keeps its bone
    // list for later.
    for (MeshPart& part : split.parts) {
        outputs.push_back(out_.geometries.size());
        // Parts of one mesh share the node's base name, so the second part gets "_2", the third
        // "_3", and so on.
        out_.geometries.push_back({ geometryName(node), std::move(part.geometry) });
    }
    splits_.emplace(meshIndex, std::move(split));
    meshGeometries_[meshIndex] = outputs;
    return outputs;
}

void ModelReader::addSkinnedMeshes()
{
    for (const SkinnedPart& skinned : skinned_) {
        const aiMesh& mesh = *scene_.mMeshes[skinned.mesh];
        const MeshPart& part = splits_.at(skinned.mesh).parts[skinned.part];
        ordered_json object = { { "name", uniqueName(skinned.node + ".skin") }, { "type", "skinned_mesh" },
            { "parent", skinned.node } };
        if (mesh.mMaterialIndex < materials_.sceneMaterials.size()) {
            object["material"] = materials_.sceneMaterials[mesh.mMaterialIndex]["name"];
        }
        object["geometry"] = skinned.geometry;
        ordered_json bones = ordered_json::array();
        // Bones are listed in the part's order, each naming its node's object and its bind
        // reference.
        for (const unsigned b : part.bones) {
            const aiBone& bone = *mesh.mBones[b];
            const auto node = nodeObjects_.find(bone.mName.C_Str());
            if (node == nodeObjects_.end()) {
                warnNode(skinned.node,
                    "bone \"" + std::string(bone.mName.C_Str())
                        + "\" is no node; a part it moves is left out");
                // A single bone without a node drops the whole part: the list is emptied, and the
                // empty check below skips the object.
                bones.clear();
                break;
            }
            // Assimp's offset matrix maps mesh space into the bone's space in the bind pose; once
            // it is converted through axes_, boneReference turns it into a transform.
            const D3DXMATRIX offset = axes_.matrix(bone.mOffsetMatrix);
            std::optional<TransformDefaults> reference
                = boneReference(offset, identityMatrix);
            if (!reference) {
                warnNode(skinned.node,
                    "bone \"" + node->second
                        + "\": its bind pose is scaled unevenly or mirrored, taken apart approximately");
                reference = axes_.transform(bone.mOffsetMatrix);
            }
            bones.push_back({ { "object", node->second }, { "reference", transformJson(*reference) } });
        }
        if (bones.empty()) {
            continue;
        }
        object["bones"] = std::move(bones);
        push(std::move(object));
    }
}

// Cameras and lights sit on their nodes, so they follow the nodes' transforms and animation;
// their target is a node one unit along their view.
void ModelReader::addAimed(
    ordered_json object, const std::string& node, const aiVector3D& position, const aiVector3D& along)
{
    // The name is read here, before the object is moved into push below.
    const std::string name = object["name"].get<std::string>();
    object["parent"] = node;
    object["position"] = vectorJson(axes_.point(position));
    // A zero direction, as for point lights, makes no target; otherwise the target node sits at
    // the position plus the unit direction, both in the model node's space, converted through
    // axes_.
    if (!along.Equal(aiVector3D())) {
        const std::string target = uniqueName(name + ".target");
        object["target"] = target;
        // The target is pushed before the camera or light that names it.
        push({ { "name", target }, { "type", "node" }, { "parent", node },
            { "position", vectorJson(axes_.point(position + aiVector3D(along).Normalize())) } });
    }
    push(std::move(object));
}

void ModelReader::readCameras(std::int32_t loop)
{
    for (unsigned i = 0; i < scene_.mNumCameras; ++i) {
        const aiCamera& camera = *scene_.mCameras[i];
        const auto node = nodeObjects_.find(camera.mName.C_Str());
        // FindNode supplies the aiNode that cameraRoll reads; the camera is left out unless both
        // it and the object map know the name.
        const aiNode* modelNode = scene_.mRootNode->FindNode(camera.mName);
        if (node == nodeObjects_.end() || !modelNode) {
            out_.warnings.push_back(
                "camera \"" + std::string(camera.mName.C_Str()) + "\" sits on no node; left out");
            continue;
        }
        // The importer gives the whole horizontal angle; its glTF reader gives y fov x aspect
        // instead, and repeats the node's translation as the camera's position.
        const float aspect = camera.mAspect > 0 ? camera.mAspect : 4.0f / 3.0f;
        const bool gltf = format_ == ModelFormat::Gltf;
        // For the other formats the vertical angle is 2·atan(tan(h/2)/aspect): h = π/2 with aspect
        // 4/3 gives 2·atan(0.75), about 1.287; glTF's h is yfov times aspect, so dividing gives
        // yfov back.
        const float fov = gltf ? camera.mHorizontalFOV / aspect
                               : 2 * std::atan(std::tan(camera.mHorizontalFOV / 2) / aspect);
        const aiVector3D place = gltf ? aiVector3D() : camera.mPosition;
        ordered_json object = { { "name", uniqueName(node->second + ".camera") }, { "type", "camera" },
            { "fov", floatJson(fov) }, { "far", floatJson(camera.mClipPlaneFar * options_.scale) } };
        // The player turns a camera about its view by a roll track only, of two keys or more.
        const CameraRoll roll = cameraRoll(*modelNode, camera, place, motions_, axes_, options_.fps, loop);
        if (!roll.track.empty()) {
            object["tracks"] = { { "roll", roll.track } };
        } else if (std::fabs(roll.rest) > 1e-4f) {
            object["tracks"] = { { "roll",
                ordered_json::array({ ordered_json::array({ 0, floatJson(roll.rest) }),
                    ordered_json::array({ 1, floatJson(roll.rest) }) }) } };
        }
        aiVector3D look = camera.mLookAt;
        addAimed(
            std::move(object), node->second, place, look.Equal(aiVector3D()) ? aiVector3D(0, 0, -1) : look);
    }
}

void ModelReader::readLights()
{
    for (unsigned i = 0; i < scene_.mNumLights; ++i) {
        const aiLight& light = *scene_.mLights[i];
        const auto node = nodeObjects_.find(light.mName.C_Str());
        const std::string lightName = light.mName.C_Str();
        if (node == nodeObjects_.end()) {
            out_.warnings.push_back("light \"" + lightName + "\" sits on no node; left out");
            continue;
        }
        // Any other light source type maps to null and is left out below.
        const char* type = light.mType == aiLightSource_POINT ? "point_light"
            : light.mType == aiLightSource_SPOT               ? "spot_light"
            : light.mType == aiLightSource_DIRECTIONAL        ? "directional_light"
                                                              : nullptr;
        if (!type) {
            warnNode(node->second,
                "light \"" + lightName + "\" is neither a point, spot nor directional light; left out");
            continue;
        }
        const aiColor3D& c = light.mColorDiffuse;
        ordered_json object = { { "name", uniqueName(node->second + ".light") }, { "type", type },
            { "colour", vectorJson(D3DXVECTOR3(c.r, c.g, c.b)) } };
        if (light.mType == aiLightSource_SPOT) {
            const auto [theta, phi] = spotCones(light, format_);
            object["theta"] = floatJson(theta);
            object["phi"] = floatJson(phi);
        }
        // The player's point and spot lights keep their full strength at any distance.
        if (light.mType != aiLightSource_DIRECTIONAL
            && (light.mAttenuationConstant != 1 || light.mAttenuationLinear != 0
                || light.mAttenuationQuadratic != 0)) {
            warnNode(node->second,
                "light \"" + lightName + "\": its attenuation (constant "
                    + numberText(light.mAttenuationConstant) + ", linear "
                    + numberText(light.mAttenuationLinear) + ", quadratic "
                    + numberText(light.mAttenuationQuadratic)
                    + ") is left out; the scene file's lights do not weaken with distance");
        }
        // Point lights get a zero direction so that addAimed makes no target; spot and directional
        // lights without a direction aim along -z.
        const aiVector3D along = light.mType == aiLightSource_POINT ? aiVector3D()
            : light.mDirection.Equal(aiVector3D())                  ? aiVector3D(0, 0, -1)
                                                                    : light.mDirection;
        addAimed(std::move(object), node->second, light.mPosition, along);
    }
}

std::int32_t ModelReader::readAnimations()
{
    double longest = 0;
    std::set<std::string> animated;
    for (unsigned a = 0; a < scene_.mNumAnimations; ++a) {
        const aiAnimation& animation = *scene_.mAnimations[a];
        const double ticksPerSecond
            = animation.mTicksPerSecond > 0 ? animation.mTicksPerSecond : options_.fps;
        // At 25 ticks per second a tick is 40 ms, so a 50-tick animation lasts 2000 ms.
        const TrackTiming timing { 1000.0 / ticksPerSecond, options_.fps };
        longest = std::max(longest, animation.mDuration * timing.msPerTick);
        if (animation.mNumMeshChannels > 0 || animation.mNumMorphMeshChannels > 0) {
            out_.warnings.push_back("animation \"" + std::string(animation.mName.C_Str())
                + "\": its mesh and morph channels are left out");
        }
        for (unsigned c = 0; c < animation.mNumChannels; ++c) {
            const aiNodeAnim& channel = *animation.mChannels[c];
            const auto node = nodeObjects_.find(channel.mNodeName.C_Str());
            if (node == nodeObjects_.end()) {
                out_.warnings.push_back("animation \"" + std::string(animation.mName.C_Str())
                    + "\": no node named \"" + channel.mNodeName.C_Str() + "\"");
                continue;
            }
            // Channels are matched by object name, so the first animation in the scene to move a
            // node keeps it, and later channels for that node are skipped with a warning.
            if (!animated.insert(node->second).second) {
                warnNode(node->second, "moved by more than one animation; the first is kept");
                continue;
            }
            // motions_ is keyed by the model node name, the name cameraRoll later looks up.
            motions_[channel.mNodeName.C_Str()] = { &channel, timing.msPerTick };
            ordered_json tracks = ordered_json::object();
            // Only a channel with two or more keys becomes a track; a single key adds no track.
            if (channel.mNumPositionKeys > 1) {
                tracks["position"] = positionTrackJson(channel, axes_, timing);
            }
            if (channel.mNumRotationKeys > 1) {
                tracks["rotation"] = rotationTrackJson(channel, axes_, timing);
            }
            if (channel.mNumScalingKeys > 1) {
                tracks["scale"] = scaleTrackJson(channel, axes_, timing);
            }
            ordered_json& object = objectNamed(node->second);
            object["tracks"] = std::move(tracks);
            if (channel.mNumRotationKeys > 1) {
                object["euler_order"] = importEulerOrder;
            }
        }
    }
    // The loop is the longest animation rounded to whole milliseconds, 1000 when there is none,
    // and never below 1: a 2000.4 ms animation gives 2000.
    return std::max<std::int32_t>(1, static_cast<std::int32_t>(std::llround(longest > 0 ? longest : 1000)));
}

void ModelReader::addDefaultCamera()
{
    out_.warnings.push_back("the model has no camera; \"camera\" looks at it along +z");
    // Without meshes the camera aims at the origin with a unit box: size (1, 1, 1) has length
    // about 1.732, which gives a radius of about 0.866.
    const D3DXVECTOR3 middle = bounds_.empty() ? D3DXVECTOR3() : (bounds_.low + bounds_.high) * 0.5f;
    const D3DXVECTOR3 size = bounds_.empty() ? D3DXVECTOR3(1, 1, 1) : bounds_.high - bounds_.low;
    // The radius is half the box diagonal and at least 0.5; bounds from (0, 0, 0) to (2, 2, 2)
    // give a radius of about 1.732 and a camera about 4.68 back along -z from the middle.
    const float radius = std::max(0.5f, 0.5f * D3DXVec3Length(&size));
    const std::string target = uniqueName("camera.target");
    push({ { "name", target }, { "type", "node" }, { "position", vectorJson(middle) } });
    // A quarter-turn lens sees the bounding sphere whole from 2.7 radii away.
    push({ { "name", uniqueName("camera") }, { "type", "camera" }, { "target", target },
        { "far", floatJson(std::max(1000.0f, 10 * radius)) },
        { "position", vectorJson(middle - D3DXVECTOR3(0, 0, 2.7f * radius)) } });
}

} // namespace

ModelImport importModel(const std::string& modelPath, const ImportOptions& options)
{
    Assimp::Importer importer;
    // A model without meshes stays without: no stand-in mesh drawing its skeleton.
    importer.SetPropertyBool(AI_CONFIG_IMPORT_NO_SKELETON_MESHES, true);
    // The Importer owns the scene it returns and frees it when it goes out of scope, so the reader
    // must finish all of its work before this function returns.
    const aiScene* scene = importer.ReadFile(modelPath, readFlags);
    // A model without meshes (cameras and lights alone) counts as incomplete to the importer.
    if (!scene || !scene->mRootNode) {
        const std::string message = importer.GetErrorString();
        throw ToolError(
            modelPath + ": " + (message.empty() ? "the model importer read nothing from it" : message));
    }
    const std::filesystem::path path(modelPath);
    // A path without a folder gives "." as the model folder handed to the material import.
    const std::string folder = path.has_parent_path() ? path.parent_path().string() : ".";
    return ModelReader(*scene, options, folder, formatOf(path)).read();
}

std::vector<OutputFile> importedSceneFiles(
    ModelImport& model, const std::string& sceneName, const std::string& description)
{
    // The description is laid out as text and read back through sceneFromText; the imported
    // geometries are then moved into the scene, which is why model is taken by non-const
    // reference.
    SceneBuild scene = sceneFromText(layoutJson(model.description), description);
    scene.geometries = std::move(model.geometries);
    return sceneFiles(scene, sceneName + ".scn", description);
}
