// Writes the model of the sample show's totem scene, as a modelling program would export it:
// one glTF 2.0 file (right-handed, y up, column vectors) with its buffer and its picture
// embedded as data URIs, which the build imports with lf-scene import. The totem is a stone
// plinth, a banded stem skinned to three bones that sway, and a gold crown spinning on the
// top bone; a camera on a slowly turning rig rolls about its view, and a sun lights it all.
// Everything is computed here; no outside art is used.
// Usage: make_show_model <model.gltf>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "tools/lf-scene/data_uri.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using nlohmann::json;
constexpr float pi = 3.14159265f;

struct Mesh {
    std::vector<float> positions, normals, uvs, weights;
    std::vector<std::uint8_t> joints;
    std::vector<std::uint16_t> indices;

    std::uint16_t vertex(const float p[3], const float n[3], float u, float v)
    {
        positions.insert(positions.end(), { p[0], p[1], p[2] });
        normals.insert(normals.end(), { n[0], n[1], n[2] });
        uvs.insert(uvs.end(), { u, v });
        return static_cast<std::uint16_t>(positions.size() / 3 - 1);
    }
};

// The stem: an eight-sided tube from y 0.4 to 3.4, its rings weighted between the bones at
// 0.4, 1.4 and 2.4 by where they lie (the top ring follows the top bone alone).
Mesh stem()
{
    Mesh mesh;
    const int sides = 8, rings = 7;
    for (int ring = 0; ring < rings; ++ring) {
        const float y = 0.4f + 0.5f * ring;
        const float along = std::min(2.0f, y - 0.4f);
        const int lower = std::min(1, static_cast<int>(along));
        const float share = along - lower;
        for (int side = 0; side <= sides; ++side) {
            const float a = 2 * pi * side / sides;
            const float n[3] = { std::sin(a), 0, std::cos(a) };
            const float p[3] = { 0.18f * n[0], y, 0.18f * n[2] };
            mesh.vertex(p, n, static_cast<float>(side) / sides, ring * 0.5f);
            mesh.joints.insert(mesh.joints.end(),
                { static_cast<std::uint8_t>(lower), static_cast<std::uint8_t>(lower + 1), 0, 0 });
            mesh.weights.insert(mesh.weights.end(), { 1 - share, share, 0, 0 });
        }
    }
    for (int ring = 0; ring + 1 < rings; ++ring) {
        for (int side = 0; side < sides; ++side) {
            const auto a = static_cast<std::uint16_t>(ring * (sides + 1) + side);
            const auto b = static_cast<std::uint16_t>(a + sides + 1);
            // Counter-clockwise seen from outside.
            mesh.indices.insert(mesh.indices.end(),
                { a, static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(b + 1), a,
                    static_cast<std::uint16_t>(b + 1), b });
        }
    }
    return mesh;
}

// A box of half sizes (hx, hy, hz) around (0, cy, 0), four vertices a face.
Mesh box(float hx, float hy, float hz, float cy)
{
    Mesh mesh;
    const float faces[6][3]
        = { { 1, 0, 0 }, { -1, 0, 0 }, { 0, 1, 0 }, { 0, -1, 0 }, { 0, 0, 1 }, { 0, 0, -1 } };
    const float half[3] = { hx, hy, hz };
    for (const auto& n : faces) {
        const int axis = n[0] != 0 ? 0 : n[1] != 0 ? 1 : 2;
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        std::uint16_t corner[4];
        const float signs[4][2] = { { -1, -1 }, { 1, -1 }, { 1, 1 }, { -1, 1 } };
        for (int c = 0; c < 4; ++c) {
            float p[3];
            p[axis] = n[axis] * half[axis];
            p[u] = signs[c][0] * half[u];
            p[v] = signs[c][1] * half[v];
            p[1] += cy;
            corner[c] = mesh.vertex(p, n, (signs[c][0] + 1) / 2, (signs[c][1] + 1) / 2);
        }
        // (u, v, n) is right-handed, so u then v turns counter-clockwise seen from outside;
        // a face on the negative side turns the other way.
        if (n[axis] > 0)
            mesh.indices.insert(
                mesh.indices.end(), { corner[0], corner[1], corner[2], corner[0], corner[2], corner[3] });
        else
            mesh.indices.insert(
                mesh.indices.end(), { corner[0], corner[2], corner[1], corner[0], corner[3], corner[2] });
    }
    return mesh;
}

// The crown: an octahedron of radius 0.35, flat-shaded, three vertices a face.
Mesh crown()
{
    Mesh mesh;
    for (int f = 0; f < 8; ++f) {
        const float sx = f & 1 ? -1.0f : 1.0f, sy = f & 2 ? -1.0f : 1.0f, sz = f & 4 ? -1.0f : 1.0f;
        const float r = 0.35f, k = 1 / std::sqrt(3.0f);
        const float n[3] = { sx * k, sy * k, sz * k };
        const float a[3] = { sx * r, 0, 0 }, b[3] = { 0, sy * r, 0 }, c[3] = { 0, 0, sz * r };
        const std::uint16_t ia = mesh.vertex(a, n, 0, 0), ib = mesh.vertex(b, n, 0.5f, 1),
                            ic = mesh.vertex(c, n, 1, 0);
        // a, b, c turns counter-clockwise seen from outside when the octant's handedness is even.
        if (sx * sy * sz > 0)
            mesh.indices.insert(mesh.indices.end(), { ia, ib, ic });
        else
            mesh.indices.insert(mesh.indices.end(), { ia, ic, ib });
    }
    return mesh;
}

// The stem's picture: warm bands across a 64 x 64 PNG, darker at their edges.
std::string bandsPicture()
{
    const int size = 64;
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < size; ++y) {
        const float band = 0.5f + 0.5f * std::cos(2 * pi * y / 16.0f);
        for (int x = 0; x < size; ++x) {
            rgb.push_back(static_cast<std::uint8_t>(120 + 135 * band));
            rgb.push_back(static_cast<std::uint8_t>(70 + 110 * band));
            rgb.push_back(static_cast<std::uint8_t>(60 + 40 * band));
        }
    }
    std::string out;
    stbi_write_png_to_func(
        [](void* context, void* data, int bytes) {
            static_cast<std::string*>(context)->append(static_cast<char*>(data), bytes);
        },
        &out, size, size, 3, rgb.data(), size * 3);
    return out;
}

// A turn of `angle` about a unit axis, as glTF's (x, y, z, w).
json turn(float x, float y, float z, float angle)
{
    const float s = std::sin(angle / 2);
    return { x * s, y * s, z * s, std::cos(angle / 2) };
}

// The buffer and its views and accessors, filled as the model is written.
class Buffer {
public:
    template <class T>
    int add(const std::vector<T>& values, int componentType, const char* type, std::size_t count,
        json extra = json::object())
    {
        views_.push_back({ { "buffer", 0 }, { "byteOffset", bytes_.size() },
            { "byteLength", values.size() * sizeof(T) } });
        bytes_.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
        while (bytes_.size() % 4)
            bytes_ += '\0';
        json accessor = { { "bufferView", views_.size() - 1 }, { "componentType", componentType },
            { "count", count }, { "type", type } };
        accessor.update(extra);
        accessors_.push_back(accessor);
        return static_cast<int>(accessors_.size() - 1);
    }

    // A mesh's attributes; positions with their bounds, as glTF asks.
    json primitive(const Mesh& mesh, int material)
    {
        const std::size_t n = mesh.positions.size() / 3;
        json low = { 1e9, 1e9, 1e9 }, high = { -1e9, -1e9, -1e9 };
        for (std::size_t i = 0; i < n; ++i)
            for (int c = 0; c < 3; ++c) {
                low[c] = std::min(low[c].get<double>(), double(mesh.positions[3 * i + c]));
                high[c] = std::max(high[c].get<double>(), double(mesh.positions[3 * i + c]));
            }
        json attributes
            = { { "POSITION", add(mesh.positions, 5126, "VEC3", n, { { "min", low }, { "max", high } }) },
                  { "NORMAL", add(mesh.normals, 5126, "VEC3", n) },
                  { "TEXCOORD_0", add(mesh.uvs, 5126, "VEC2", n) } };
        if (!mesh.joints.empty()) {
            attributes["JOINTS_0"] = add(mesh.joints, 5121, "VEC4", n);
            attributes["WEIGHTS_0"] = add(mesh.weights, 5126, "VEC4", n);
        }
        return { { "attributes", attributes },
            { "indices", add(mesh.indices, 5123, "SCALAR", mesh.indices.size()) }, { "material", material } };
    }

    // An animation sampler of linear rotation keys, one every `step` seconds.
    json rotationSampler(const std::vector<json>& turns, float step)
    {
        std::vector<float> times, values;
        for (std::size_t i = 0; i < turns.size(); ++i) {
            times.push_back(step * i);
            for (const json& c : turns[i])
                values.push_back(c.get<float>());
        }
        const int input = add(times, 5126, "SCALAR", times.size(),
            { { "min", { times.front() } }, { "max", { times.back() } } });
        return { { "input", input }, { "output", add(values, 5126, "VEC4", turns.size()) },
            { "interpolation", "LINEAR" } };
    }

    json buffers() const
    {
        return json::array({ { { "byteLength", bytes_.size() },
            { "uri", dataUri("application/octet-stream", bytes_) } } });
    }
    const json& views() const { return views_; }
    const json& accessors() const { return accessors_; }

private:
    std::string bytes_;
    json views_ = json::array(), accessors_ = json::array();
};

// The eye's rest tilt about x: it looks a little down at the middle of the totem.
constexpr float eyeTilt = -0.04f;

enum Node { Totem, Plinth, Stem, RootBone, MidBone, TipBone, Crown, Rig, Eye, Sun, NodeCount };

json nodes()
{
    json out = json::array();
    for (int i = 0; i < NodeCount; ++i)
        out.push_back(json::object());
    out[Totem] = { { "name", "totem" }, { "children", { Plinth, Stem, RootBone, Rig, Sun } } };
    out[Plinth] = { { "name", "plinth" }, { "mesh", 0 } };
    out[Stem] = { { "name", "stem" }, { "mesh", 1 }, { "skin", 0 } };
    out[RootBone]
        = { { "name", "root_bone" }, { "translation", { 0, 0.4, 0 } }, { "children", { MidBone } } };
    out[MidBone] = { { "name", "mid_bone" }, { "translation", { 0, 1, 0 } }, { "children", { TipBone } } };
    out[TipBone] = { { "name", "tip_bone" }, { "translation", { 0, 1, 0 } }, { "children", { Crown } } };
    out[Crown] = { { "name", "crown" }, { "translation", { 0, 1.35, 0 } }, { "mesh", 2 } };
    out[Rig] = { { "name", "rig" }, { "children", { Eye } } };
    // The eye looks along its -z at the middle of the stem, from a little above it.
    out[Eye] = { { "name", "eye" }, { "translation", { 0, 2.2, 7.5 } },
        { "rotation", turn(1, 0, 0, eyeTilt) }, { "camera", 0 } };
    // The sun shines along its -z: tilted down, then turned to come from the front left.
    const float t = -0.8f, h = -0.5f;
    out[Sun] = { { "name", "sun" },
        { "rotation",
            { std::cos(h / 2) * std::sin(t / 2), std::sin(h / 2) * std::cos(t / 2),
                -std::sin(h / 2) * std::sin(t / 2), std::cos(h / 2) * std::cos(t / 2) } },
        { "extensions", { { "KHR_lights_punctual", { { "light", 0 } } } } } };
    return out;
}

// Over six seconds the two upper bones sway, the crown spins a whole turn, the rig turns a
// quarter and the eye rolls to and fro about its view.
json animation(Buffer& buffer)
{
    json samplers = json::array(), channels = json::array();
    const auto channel = [&](Node node, json sampler) {
        samplers.push_back(std::move(sampler));
        channels.push_back({ { "sampler", samplers.size() - 1 },
            { "target", { { "node", node }, { "path", "rotation" } } } });
    };
    const float sway = 0.22f;
    channel(MidBone,
        buffer.rotationSampler({ turn(0, 0, 1, 0), turn(0, 0, 1, sway), turn(0, 0, 1, 0),
                                   turn(0, 0, 1, -sway), turn(0, 0, 1, 0) },
            1.5f));
    channel(TipBone,
        buffer.rotationSampler({ turn(1, 0, 0, sway), turn(1, 0, 0, 0), turn(1, 0, 0, -sway),
                                   turn(1, 0, 0, 0), turn(1, 0, 0, sway) },
            1.5f));
    channel(Crown,
        buffer.rotationSampler(
            { turn(0, 1, 0, 0), turn(0, 1, 0, 2 * pi / 3), turn(0, 1, 0, 4 * pi / 3), turn(0, 1, 0, 2 * pi) },
            2));
    channel(
        Rig, buffer.rotationSampler({ turn(0, 1, 0, 0), turn(0, 1, 0, pi / 4), turn(0, 1, 0, pi / 2) }, 3));
    const float roll = 0.25f;
    std::vector<json> eye;
    for (const float r : { 0.0f, roll, 0.0f, -roll, 0.0f }) {
        // The rest tilt, then the roll about the view axis.
        const float c = std::cos(eyeTilt / 2), s = std::sin(eyeTilt / 2), cr = std::cos(r / 2),
                    sr = std::sin(r / 2);
        eye.push_back({ s * cr, -s * sr, c * sr, c * cr });
    }
    channel(Eye, buffer.rotationSampler(eye, 1.5f));
    return json::array({ { { "name", "sway" }, { "samplers", samplers }, { "channels", channels } } });
}

json model()
{
    Buffer buffer;
    const json primitives[3] = { buffer.primitive(box(0.8f, 0.2f, 0.8f, 0.2f), 0),
        buffer.primitive(stem(), 1), buffer.primitive(crown(), 2) };
    // Each bone's inverse bind matrix undoes its rest place (column-major, translation last).
    std::vector<float> inverseBind;
    for (const float y : { 0.4f, 1.4f, 2.4f })
        inverseBind.insert(inverseBind.end(), { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -y, 0, 1 });
    const int bind = buffer.add(inverseBind, 5126, "MAT4", 3);
    const json animations = animation(buffer);
    return {
        { "asset", { { "version", "2.0" }, { "generator", "make_show_model" } } },
        { "extensionsUsed", { "KHR_lights_punctual" } },
        { "extensions",
            { { "KHR_lights_punctual",
                { { "lights",
                    { { { "name", "sun" }, { "type", "directional" },
                        { "color", { 1, 0.92, 0.8 } } } } } } } } },
        { "scene", 0 },
        { "scenes", { { { "nodes", { Totem } } } } },
        { "nodes", nodes() },
        { "meshes",
            { { { "name", "plinth" }, { "primitives", { primitives[0] } } },
                { { "name", "stem" }, { "primitives", { primitives[1] } } },
                { { "name", "crown" }, { "primitives", { primitives[2] } } } } },
        { "skins", { { { "joints", { RootBone, MidBone, TipBone } }, { "inverseBindMatrices", bind } } } },
        { "animations", animations },
        { "cameras",
            { { { "type", "perspective" },
                { "perspective",
                    { { "yfov", 0.7 }, { "aspectRatio", 1.7777778 }, { "znear", 0.5 },
                        { "zfar", 60 } } } } } },
        { "materials",
            { { { "name", "stone" },
                  { "pbrMetallicRoughness",
                      { { "baseColorFactor", { 0.42, 0.44, 0.52, 1 } }, { "metallicFactor", 0 } } } },
                { { "name", "bands" },
                    { "pbrMetallicRoughness",
                        { { "baseColorTexture", { { "index", 0 } } }, { "metallicFactor", 0 } } } },
                { { "name", "gold" },
                    { "pbrMetallicRoughness",
                        { { "baseColorFactor", { 1, 0.78, 0.3, 1 } }, { "metallicFactor", 0 } } },
                    { "emissiveFactor", { 0.45, 0.3, 0.05 } } } } },
        { "textures", { { { "source", 0 } } } },
        { "images", { { { "uri", dataUri("image/png", bandsPicture()) } } } },
        { "buffers", buffer.buffers() },
        { "bufferViews", buffer.views() },
        { "accessors", buffer.accessors() },
    };
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || std::string_view(argv[1]) == "--help") {
        std::fprintf(stderr,
            "usage: make_show_model <model.gltf>\n"
            "Writes the model of the sample show's totem scene.\n");
        return argc == 2 ? 0 : 2;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << model().dump(1) << '\n';
    if (!out.flush()) {
        std::fprintf(stderr, "make_show_model: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
