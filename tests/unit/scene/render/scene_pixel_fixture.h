#pragma once
// Scenes drawn on the real (off-screen GL) device: the effect pixel tests' show with a white
// picture "white.tga", a 2 x 2 square in the xy plane facing -z as one geometry of shared
// buffers (`square`), and the scene under test (`scene`, built by each test or its SetUp).
#include "scene/model/mesh_object.h"
#include "scene/model/scene.h"
#include "scene/model/scene_library.h"
#include "tests/unit/effects/effect_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <optional>
#include <vector>

namespace lftest {

class ScenePixelTest : public EffectPixelTest {
protected:
    // The show (one full-size target, `envmapSize` for a cube-map pass) and the square.
    void openSceneShow(std::int32_t envmapSize = 0)
    {
        const std::vector<D3DCOLOR> white(4, 0xFFFFFFFF);
        openShow({ 5 }, 0, { { "white.tga", tgaPicture(2, 2, white) } }, {}, envmapSize);
        makeSquare();
    }

    void TearDown() override
    {
        scene.reset();
        for (IUnknown* buffer : std::initializer_list<IUnknown*> { vertexBuffer, indexBuffer })
            if (buffer)
                buffer->Release();
        EffectPixelTest::TearDown();
    }

    // The scene at `time` over a picture area of `background`, read back.
    std::vector<DWORD> drawScene(D3DCOLOR background, std::int32_t time)
    {
        beginFrame(background);
        scene->render(0, 0, time);
        return endFrame();
    }

    IDirect3DVertexBuffer8* vertexBuffer = nullptr;
    IDirect3DIndexBuffer8* indexBuffer = nullptr;
    GeometryEntry square;
    std::optional<Scene> scene;

private:
    void makeSquare()
    {
        const SceneVertex vertices[4]
            = { { { -1, -1, 0 }, { 0, 0, -1 }, 0, 1 }, { { 1, -1, 0 }, { 0, 0, -1 }, 1, 1 },
                  { { -1, 1, 0 }, { 0, 0, -1 }, 0, 0 }, { { 1, 1, 0 }, { 0, 0, -1 }, 1, 0 } };
        const WORD indices[6] = { 0, 2, 1, 1, 2, 3 }; // clockwise as seen from -z
        device->CreateVertexBuffer(sizeof vertices, 0, plainMeshFvf, D3DPOOL_MANAGED, &vertexBuffer);
        device->CreateIndexBuffer(sizeof indices, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indexBuffer);
        ASSERT_NE(vertexBuffer, nullptr);
        ASSERT_NE(indexBuffer, nullptr);
        BYTE* data = nullptr;
        vertexBuffer->Lock(0, 0, &data, 0);
        std::memcpy(data, vertices, sizeof vertices);
        vertexBuffer->Unlock();
        indexBuffer->Lock(0, 0, &data, 0);
        std::memcpy(data, indices, sizeof indices);
        indexBuffer->Unlock();
        square = { vertexBuffer, indexBuffer, plainMeshFvf, 0, 4, 0, 6, 1.4142136f };
    }
};

} // namespace lftest
