#pragma once
// Small models written by the import tests themselves: an OBJ with its material library, a
// glTF 2.0 arm of two bones that bends at its elbow (buffers and picture as base64 data URIs),
// COLLADA documents with a camera and lights, glTF cameras and lights, and an ASCII FBX quad.
// All in the model's own right-handed axes.
#include "tools/lf-scene/data_uri.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace testmodels {

// A 2 x 2 PNG picture of one colour (0xRRGGBB).
inline std::string pngPicture(std::uint32_t rgb)
{
    std::vector<unsigned char> texels;
    for (int i = 0; i < 4; ++i)
        texels.insert(texels.end(),
            { static_cast<unsigned char>(rgb >> 16), static_cast<unsigned char>(rgb >> 8),
                static_cast<unsigned char>(rgb) });
    std::string out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<char*>(data), size);
        },
        &out, 2, 2, 3, texels.data(), 6);
    return out;
}

// Two quads facing the viewer on +z, each 1 x 1: "east" (red) right of the origin, "north"
// (green) above it; lit by their emissive colours alone, textured white.
inline std::string signpostObj()
{
    return "mtllib signpost.mtl\n"
           "v 0.5 -0.5 0\nv 1.5 -0.5 0\nv 1.5 0.5 0\nv 0.5 0.5 0\n"
           "v -0.5 0.5 0\nv 0.5 0.5 0\nv 0.5 1.5 0\nv -0.5 1.5 0\n"
           "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n"
           "o east\nusemtl red\nf 1/1/1 2/2/1 3/3/1 4/4/1\n"
           "o north\nusemtl green\nf 5/1/1 6/2/1 7/3/1 8/4/1\n";
}

inline std::string signpostMtl()
{
    return "newmtl red\nKd 0 0 0\nKa 0 0 0\nKe 1 0 0\nmap_Kd white.png\n"
           "newmtl green\nKd 0 0 0\nKa 0 0 0\nKe 0 1 0\nKs 0.5 0.5 0.5\nNs 20\nd 0.5\nmap_Kd "
           "white.png\nmap_Bump bumps.png\n";
}

// Little-endian bytes of the values, for a glTF buffer.
template <class T> void append(std::string& buffer, const std::vector<T>& values)
{
    buffer.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
}

// An arm of two bones along +y: "upper" at the origin, "lower" at (0, 1, 0) below it in the
// hierarchy; a 0.4-thick skin from y 0 to 2, the middle ring shared by both bones. Over the
// first second "lower" turns a quarter turn about +z (so the forearm swings towards -x), then
// holds. Camera "eye" at (0, 1, 6) looks along -z; a point light "lamp"; an orange emissive,
// white-textured material. The skin also has what the player cannot show: three
// texture-coordinate sets and a morph target (that moves nothing).
inline std::string armGltf()
{
    std::vector<float> positions, normals;
    std::vector<std::uint8_t> joints;
    std::vector<float> weights;
    std::vector<std::uint16_t> indices;
    const float sides[4][3] = { { 0, 0, 1 }, { 1, 0, 0 }, { 0, 0, -1 }, { -1, 0, 0 } };
    for (const auto& n : sides) {
        const float right[3] = { n[2], 0, -n[0] }; // y x n
        const auto base = static_cast<std::uint16_t>(positions.size() / 3);
        for (int ring = 0; ring < 3; ++ring) {
            for (const float side : { -1.0f, 1.0f }) {
                positions.insert(positions.end(),
                    { 0.2f * n[0] + 0.2f * side * right[0], float(ring),
                        0.2f * n[2] + 0.2f * side * right[2] });
                normals.insert(normals.end(), { n[0], n[1], n[2] });
                joints.insert(joints.end(), { 0, 1, 0, 0 });
                const float lower = ring * 0.5f;
                weights.insert(weights.end(), { 1 - lower, lower, 0, 0 });
            }
        }
        for (int ring = 0; ring < 2; ++ring) {
            const std::uint16_t l0 = static_cast<std::uint16_t>(base + 2 * ring), r0 = l0 + 1, l1 = l0 + 2,
                                r1 = l0 + 3;
            indices.insert(indices.end(), { l0, r0, r1, l0, r1, l1 });
        }
    }
    const std::vector<float> inverseBind
        = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1 };
    const float h = std::sqrt(0.5f);
    const std::vector<float> times = { 0, 1, 2 };
    const std::vector<float> turns = { 0, 0, 0, 1, 0, 0, h, h, 0, 0, h, h };

    std::string buffer;
    using nlohmann::json;
    json views = json::array(), accessors = json::array();
    auto add = [&](const std::string& bytes, int componentType, std::size_t count, const char* type,
                   json extra = json::object()) {
        views.push_back({ { "buffer", 0 }, { "byteOffset", buffer.size() }, { "byteLength", bytes.size() } });
        buffer += bytes;
        while (buffer.size() % 4)
            buffer += '\0';
        json accessor = { { "bufferView", views.size() - 1 }, { "componentType", componentType },
            { "count", count }, { "type", type } };
        accessor.update(extra);
        accessors.push_back(accessor);
    };
    auto bytesOf = [](auto values) {
        std::string out;
        append(out, values);
        return out;
    };
    const std::size_t vertices = positions.size() / 3;
    add(bytesOf(positions), 5126, vertices, "VEC3",
        { { "min", { -0.2, 0, -0.2 } }, { "max", { 0.2, 2, 0.2 } } });
    add(bytesOf(normals), 5126, vertices, "VEC3");
    add(bytesOf(joints), 5121, vertices, "VEC4");
    add(bytesOf(weights), 5126, vertices, "VEC4");
    add(bytesOf(indices), 5123, indices.size(), "SCALAR");
    add(bytesOf(inverseBind), 5126, 2, "MAT4");
    add(bytesOf(times), 5126, 3, "SCALAR", { { "min", { 0 } }, { "max", { 2 } } });
    add(bytesOf(turns), 5126, 3, "VEC4");
    std::vector<float> uvs(vertices * 2, 0.5f);
    add(bytesOf(uvs), 5126, vertices, "VEC2");
    add(bytesOf(std::vector<float>(vertices * 3, 0.0f)), 5126, vertices, "VEC3",
        { { "min", { 0, 0, 0 } }, { "max", { 0, 0, 0 } } });

    const json gltf = {
        { "asset", { { "version", "2.0" } } },
        { "extensionsUsed", { "KHR_lights_punctual" } },
        { "extensions",
            { { "KHR_lights_punctual",
                { { "lights", { { { "type", "point" }, { "color", { 1, 0.5, 0.25 } } } } } } } } },
        { "scene", 0 },
        { "scenes", { { { "nodes", { 0, 1, 3, 4 } } } } },
        { "nodes",
            { { { "name", "arm" }, { "mesh", 0 }, { "skin", 0 } },
                { { "name", "upper" }, { "children", { 2 } } },
                { { "name", "lower" }, { "translation", { 0, 1, 0 } } },
                { { "name", "eye" }, { "camera", 0 }, { "translation", { 0, 1, 6 } } },
                { { "name", "lamp" }, { "translation", { 0, 3, 3 } },
                    { "extensions", { { "KHR_lights_punctual", { { "light", 0 } } } } } } } },
        { "meshes",
            { { { "name", "skin" },
                { "primitives",
                    { { { "attributes",
                            { { "POSITION", 0 }, { "NORMAL", 1 }, { "JOINTS_0", 2 }, { "WEIGHTS_0", 3 },
                                { "TEXCOORD_0", 8 }, { "TEXCOORD_1", 8 }, { "TEXCOORD_2", 8 } } },
                        { "targets", { { { "POSITION", 9 } } } }, { "indices", 4 },
                        { "material", 0 } } } } } } },
        { "skins", { { { "joints", { 1, 2 } }, { "inverseBindMatrices", 5 } } } },
        { "animations",
            { { { "name", "bend" },
                { "channels",
                    { { { "sampler", 0 }, { "target", { { "node", 2 }, { "path", "rotation" } } } } } },
                { "samplers", { { { "input", 6 }, { "output", 7 }, { "interpolation", "LINEAR" } } } } } } },
        { "cameras",
            { { { "type", "perspective" },
                { "perspective",
                    { { "yfov", 0.8 }, { "aspectRatio", 1.3333334 }, { "znear", 0.1 },
                        { "zfar", 100 } } } } } },
        { "materials",
            { { { "name", "orange" },
                { "pbrMetallicRoughness",
                    { { "baseColorFactor", { 0, 0, 0, 1 } }, { "baseColorTexture", { { "index", 0 } } } } },
                { "emissiveFactor", { 1, 0.5, 0 } } } } },
        { "textures", { { { "source", 0 } } } },
        { "images", { { { "uri", dataUri("image/png", pngPicture(0xFFFFFF)) } } } },
        { "buffers",
            { { { "byteLength", buffer.size() },
                { "uri", dataUri("application/octet-stream", buffer) } } } },
        { "bufferViews", views },
        { "accessors", accessors },
    };
    return gltf.dump(1);
}

// A COLLADA scene of a camera "view" at (0, 0, 10) looking along -z (y field of view 45
// degrees, 4:3, far 500), a spot light "spot" at (0, 5, 0) pointing down (-z of its node turned
// a quarter turn about x), a directional light "sun" and a point light "bulb".
inline std::string cameraAndLightsDae()
{
    return R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit name="meter" meter="1"/><up_axis>Y_UP</up_axis></asset>
  <library_cameras>
    <camera id="view-camera" name="view"><optics><technique_common><perspective>
      <yfov>45</yfov><aspect_ratio>1.3333333</aspect_ratio><znear>0.5</znear><zfar>500</zfar>
    </perspective></technique_common></optics></camera>
  </library_cameras>
  <library_lights>
    <light id="spot-light" name="spot"><technique_common><spot>
      <color>1 0.5 0.25</color><falloff_angle>40</falloff_angle><falloff_exponent>0</falloff_exponent>
    </spot></technique_common></light>
    <light id="sun-light" name="sun"><technique_common><directional><color>0.5 0.5 0.5</color></directional></technique_common></light>
    <light id="bulb-light" name="bulb"><technique_common><point><color>0 1 0</color></point></technique_common></light>
  </library_lights>
  <library_visual_scenes>
    <visual_scene id="scene" name="scene">
      <node id="view" name="view"><translate>0 0 10</translate><instance_camera url="#view-camera"/></node>
      <node id="spot" name="spot"><translate>0 5 0</translate><rotate>1 0 0 -90</rotate><instance_light url="#spot-light"/></node>
      <node id="sun" name="sun"><instance_light url="#sun-light"/></node>
      <node id="bulb" name="bulb"><translate>2 0 0</translate><instance_light url="#bulb-light"/></node>
    </visual_scene>
  </library_visual_scenes>
  <scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>
)";
}

// A glTF camera "eye" at (0, 0, 10) looking along -z, under a node "rig" that turns it a
// quarter turn about its view axis (+z, so its up swings towards -x) over the first second
// and holds for another; the camera node itself leans back (about x) at the same time.
inline std::string rollingCameraGltf()
{
    const float h = std::sqrt(0.5f), lean = 0.3f;
    const std::vector<float> times = { 0, 1, 2 };
    const std::vector<float> turns = { 0, 0, 0, 1, 0, 0, h, h, 0, 0, h, h };
    const float s = std::sin(lean / 2), c = std::cos(lean / 2);
    const std::vector<float> leans = { 0, 0, 0, 1, s, 0, 0, c, s, 0, 0, c };
    std::string buffer;
    append(buffer, times);
    append(buffer, turns);
    append(buffer, leans);
    using nlohmann::json;
    const json gltf = {
        { "asset", { { "version", "2.0" } } },
        { "scene", 0 },
        { "scenes", { { { "nodes", { 0 } } } } },
        { "nodes",
            { { { "name", "rig" }, { "children", { 1 } } },
                { { "name", "eye" }, { "camera", 0 }, { "translation", { 0, 0, 10 } } } } },
        { "animations",
            { { { "name", "roll" },
                { "channels",
                    { { { "sampler", 0 }, { "target", { { "node", 0 }, { "path", "rotation" } } } },
                        { { "sampler", 1 }, { "target", { { "node", 1 }, { "path", "rotation" } } } } } },
                { "samplers",
                    { { { "input", 0 }, { "output", 1 }, { "interpolation", "LINEAR" } },
                        { { "input", 0 }, { "output", 2 }, { "interpolation", "LINEAR" } } } } } } },
        { "cameras",
            { { { "type", "perspective" },
                { "perspective",
                    { { "yfov", 0.8 }, { "aspectRatio", 1.0 }, { "znear", 0.1 }, { "zfar", 100 } } } } } },
        { "buffers",
            { { { "byteLength", buffer.size() },
                { "uri", dataUri("application/octet-stream", buffer) } } } },
        { "bufferViews",
            { { { "buffer", 0 }, { "byteOffset", 0 }, { "byteLength", 12 } },
                { { "buffer", 0 }, { "byteOffset", 12 }, { "byteLength", 48 } },
                { { "buffer", 0 }, { "byteOffset", 60 }, { "byteLength", 48 } } } },
        { "accessors",
            { { { "bufferView", 0 }, { "componentType", 5126 }, { "count", 3 }, { "type", "SCALAR" },
                  { "min", { 0 } }, { "max", { 2 } } },
                { { "bufferView", 1 }, { "componentType", 5126 }, { "count", 3 }, { "type", "VEC4" } },
                { { "bufferView", 2 }, { "componentType", 5126 }, { "count", 3 }, { "type", "VEC4" } } } },
    };
    return gltf.dump(1);
}

// A spot light "narrow" at (0, 4, 0) pointing down, and a point light "lantern", in COLLADA
// (a whole falloff cone of 40 degrees, softened by an exponent of 2; the lantern weakening
// with distance) or in glTF (cones of 0.2 and 0.5 radians from the axis; glTF's lights
// weaken with the square of the distance).
inline std::string spotAndLanternDae()
{
    return R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit name="meter" meter="1"/><up_axis>Y_UP</up_axis></asset>
  <library_lights>
    <light id="narrow-light" name="narrow"><technique_common><spot>
      <color>1 1 1</color><falloff_angle>40</falloff_angle><falloff_exponent>2</falloff_exponent>
    </spot></technique_common></light>
    <light id="lantern-light" name="lantern"><technique_common><point>
      <color>1 0.8 0.5</color><constant_attenuation>1</constant_attenuation>
      <linear_attenuation>0.5</linear_attenuation><quadratic_attenuation>0.25</quadratic_attenuation>
    </point></technique_common></light>
  </library_lights>
  <library_visual_scenes>
    <visual_scene id="scene" name="scene">
      <node id="narrow" name="narrow"><translate>0 4 0</translate><rotate>1 0 0 -90</rotate><instance_light url="#narrow-light"/></node>
      <node id="lantern" name="lantern"><translate>1 1 0</translate><instance_light url="#lantern-light"/></node>
    </visual_scene>
  </library_visual_scenes>
  <scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>
)";
}

inline std::string spotAndLanternGltf()
{
    const float s = std::sin(-0.25f * 3.14159265f), c = std::cos(-0.25f * 3.14159265f);
    const nlohmann::json gltf = {
        { "asset", { { "version", "2.0" } } },
        { "extensionsUsed", { "KHR_lights_punctual" } },
        { "extensions",
            { { "KHR_lights_punctual",
                { { "lights",
                    { { { "type", "spot" },
                          { "spot", { { "innerConeAngle", 0.2 }, { "outerConeAngle", 0.5 } } } },
                        { { "type", "point" }, { "color", { 1, 0.8, 0.5 } } } } } } } } },
        { "scene", 0 },
        { "scenes", { { { "nodes", { 0, 1 } } } } },
        { "nodes",
            { { { "name", "narrow" }, { "translation", { 0, 4, 0 } }, { "rotation", { s, 0, 0, c } },
                  { "extensions", { { "KHR_lights_punctual", { { "light", 0 } } } } } },
                { { "name", "lantern" }, { "translation", { 1, 1, 0 } },
                    { "extensions", { { "KHR_lights_punctual", { { "light", 1 } } } } } } } },
    };
    return gltf.dump(1);
}

// An ASCII FBX 7.4 file, y up: a 2 x 2 quad facing +z around the node "quad" at (2, 0, 0),
// with the phong material "teal" (diffuse 0 0.5 0.5, ambient 0 0.25 0.25, specular 0.5 grey,
// shininess 20).
inline std::string tealQuadFbx()
{
    return R"(; FBX 7.4.0 project file
FBXHeaderExtension:  {
	FBXHeaderVersion: 1003
	FBXVersion: 7400
	Creator: "lf-scene tests"
}
GlobalSettings:  {
	Version: 1000
	Properties70:  {
		P: "UpAxis", "int", "Integer", "",1
		P: "UpAxisSign", "int", "Integer", "",1
		P: "FrontAxis", "int", "Integer", "",2
		P: "FrontAxisSign", "int", "Integer", "",1
		P: "CoordAxis", "int", "Integer", "",0
		P: "CoordAxisSign", "int", "Integer", "",1
		P: "UnitScaleFactor", "double", "Number", "",1
	}
}
Objects:  {
	Geometry: 1000, "Geometry::quad", "Mesh" {
		Vertices: *12 {
			a: -1,-1,0,1,-1,0,1,1,0,-1,1,0
		}
		PolygonVertexIndex: *4 {
			a: 0,1,2,-4
		}
		GeometryVersion: 124
		LayerElementNormal: 0 {
			Version: 101
			Name: ""
			MappingInformationType: "ByPolygonVertex"
			ReferenceInformationType: "Direct"
			Normals: *12 {
				a: 0,0,1,0,0,1,0,0,1,0,0,1
			}
		}
		LayerElementMaterial: 0 {
			Version: 101
			Name: ""
			MappingInformationType: "AllSame"
			ReferenceInformationType: "IndexToDirect"
			Materials: *1 {
				a: 0
			}
		}
		Layer: 0 {
			Version: 100
			LayerElement:  {
				Type: "LayerElementNormal"
				TypedIndex: 0
			}
			LayerElement:  {
				Type: "LayerElementMaterial"
				TypedIndex: 0
			}
		}
	}
	Model: 2000, "Model::quad", "Mesh" {
		Version: 232
		Properties70:  {
			P: "Lcl Translation", "Lcl Translation", "", "A",2,0,0
		}
		Shading: T
		Culling: "CullingOff"
	}
	Material: 3000, "Material::teal", "" {
		Version: 102
		ShadingModel: "phong"
		MultiLayer: 0
		Properties70:  {
			P: "DiffuseColor", "Color", "", "A",0,0.5,0.5
			P: "AmbientColor", "Color", "", "A",0,0.25,0.25
			P: "SpecularColor", "Color", "", "A",0.5,0.5,0.5
			P: "ShininessExponent", "double", "Number", "",20
		}
	}
}
Connections:  {
	C: "OO",2000,0
	C: "OO",1000,2000
	C: "OO",3000,2000
}
)";
}

} // namespace testmodels
