#pragma once
// Fixture for the scene model on the recording device: the render-target, texture and shader
// libraries built from content the test lists (textures, shaders, an optional environment
// cube), the material caps recomputed from the installed caps, and small scene-graph helpers.
#include "anim/controller_1d.h"
#include "platform/d3dx8/matrix_stack.h"
#include "scene/model/material.h"
#include "scene/model/scene_object.h"
#include "tests/unit/resources/resource_fixture.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace lftest {

class SceneModelTest : public ResourceFixture {
protected:
    SceneModelTest() { MaterialCaps::reset(); }
    ~SceneModelTest() override { MaterialCaps::reset(); }

    void addTexture(const std::string& name) { textures.push_back(name); }
    void addShader(const std::string& name, bool pixel) { shaders.emplace_back(name, pixel); }

    // Packs the listed content and creates the three libraries; the call lines start here.
    void openLibraries(std::int32_t envmapSize = 0)
    {
        PropertySet targets;
        targets.set("Type", "Targets");
        setInt(targets, "target0", 5);
        setInt(targets, "envmap_size", envmapSize);
        addFile("targets.bin", targets.write());

        std::vector<std::pair<std::string, std::int32_t>> listed;
        for (const std::string& name : textures) {
            addFile(name, tinyPicture());
            listed.emplace_back(name, 1);
        }
        addTextureList(listed);

        PropertySet list;
        list.set("Type", "ShaderList");
        for (std::size_t i = 0; i < shaders.size(); ++i) {
            PropertySet record;
            record.set("Type", "Shader");
            record.set("filename", shaders[i].first);
            const std::uint8_t pixel = shaders[i].second ? 1 : 0;
            record.setBytes("b_pixel", &pixel, 1);
            const std::uint16_t count = 0;
            record.setBytes("num_constants", &count, 2);
            list.set(std::to_string(i), record.write());
            addFile(shaders[i].first, shaderTokens(shaders[i].second ? 0xFFFF0101 : 0xFFFE0101));
        }
        addFile("shaders.bin", list.write());

        openArchive();
        renderTargetLibrary = new RenderTargetLibrary;
        textureLibrary = new TextureLibrary;
        shaderLibrary = new ShaderLibrary;
        device().clearCalls();
    }

    // Drops the libraries and the archive; the content lists stay for the next open.
    void closeLibraries()
    {
        StateBlockRegistry::instance().releaseAll();
        delete shaderLibrary;
        shaderLibrary = nullptr;
        delete textureLibrary;
        textureLibrary = nullptr;
        delete renderTargetLibrary;
        renderTargetLibrary = nullptr;
        delete dataArchive;
        dataArchive = nullptr;
        archive = test::ArchiveBuilder {};
        archive.marker().mainHeader();
    }

    // Caps with the given texture count and texture operations, for the material kinds.
    void setTextureCaps(DWORD textures, DWORD operations)
    {
        display().caps.MaxSimultaneousTextures = textures;
        display().caps.TextureOpCaps = operations;
        MaterialCaps::reset();
    }

    DWORD shaderHandle(const std::string& name) const { return shaderLibrary->find(name)->handle; }

    // The calls from the first one equal to `line` on (empty when there is none).
    std::vector<std::string> callsFrom(const std::string& line)
    {
        const std::vector<std::string>& all = device().calls();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i] == line)
                return { all.begin() + static_cast<std::ptrdiff_t>(i), all.end() };
        return {};
    }

    bool called(const std::string& line)
    {
        const std::vector<std::string>& all = device().calls();
        return std::find(all.begin(), all.end(), line) != all.end();
    }

    std::vector<float> vertexConstant(DWORD index)
    {
        float value[4];
        device().GetVertexShaderConstant(index, value, 1);
        return { value[0], value[1], value[2], value[3] };
    }

    std::vector<std::string> textures;
    std::vector<std::pair<std::string, bool>> shaders;

private:
    static test::Bytes shaderTokens(DWORD version)
    {
        const DWORD stream[] = { version, 0x0000FFFF };
        test::Bytes bytes(sizeof stream);
        std::memcpy(bytes.data(), stream, sizeof stream);
        return bytes;
    }
};

// A matrix stack whose top is the identity, released with the object.
class MatrixStack {
public:
    MatrixStack() { D3DXCreateMatrixStack(0, &stack); }
    ~MatrixStack() { stack->Release(); }
    MatrixStack(const MatrixStack&) = delete;
    MatrixStack& operator=(const MatrixStack&) = delete;
    ID3DXMatrixStack* get() const { return stack; }

private:
    ID3DXMatrixStack* stack = nullptr;
};

// Places an object by constant position and scale tracks (no rotation).
inline void placeAt(SceneObject& object, const D3DXVECTOR3& position,
    const D3DXVECTOR3& scale = D3DXVECTOR3(1.0f, 1.0f, 1.0f))
{
    object.tm.position.resetToConstant(position);
    object.tm.scale.resetToConstant(scale);
}

// A roll-mode track at a constant position: cameras, aimed lights and mapped lights.
inline void placeRolledAt(SceneObject& object, const D3DXVECTOR3& position, float roll = 0.0f)
{
    placeAt(object, position);
    object.tm.rotationMode = RotationRoll;
    object.tm.roll.resetToConstant(roll);
}

// World matrices of the objects from a fresh walk of the given roots at `time`.
inline void updateAll(const std::vector<SceneObject*>& roots, std::int32_t time = 0)
{
    MatrixStack stack;
    for (SceneObject* root : roots)
        root->update(time, stack.get());
}

} // namespace lftest
