// The material-type table: fourteen stage setups indexed by material_type, each with its
// texture binding, the slot of its colour map and the device abilities it needs. The table
// and the device's abilities are built on first use and live until exit.
#include "display/display_context.h"
#include "resources/render_target_library.h"
#include "scene/model/material.h"
#include "scene/model/material_stages.h"
#include "services/singletons.h"

#include <array>
#include <cstring>

namespace {

bool computedCaps = false;
MaterialCaps programCaps;

// The first step of every kind: stage 0 modulates the texture with the lighting, stages 1
// and 2 are off and read their own coordinate sets.
void baseStages()
{
    // Alpha testing starts off for every kind. Stage 0 reads coordinate set 0 untransformed,
    // stages 1 and 2 read sets 1 and 2. Kinds that use sphere or cube coordinates overwrite these
    // after this call, so baseStages must always run first.
    d3dDevice->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    setStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    setStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    setStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    setStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    setStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    setStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    setStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, 0);
    displayContext->setTextureFiltering(0, true, false);
    setStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    setStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    // These stage 1 alpha arguments stay unused while its alpha op is disabled. With
    // addTextureStage's SELECTARG2 they pass stage 0's alpha (CURRENT) on unchanged.
    setStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    setStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    setStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    setStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, 0);
    setStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
    setStageState(2, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    setStageState(2, D3DTSS_TEXCOORDINDEX, 2);
    setStageState(2, D3DTSS_TEXTURETRANSFORMFLAGS, 0);
    displayContext->setTextureFiltering(1, true, false);
}

// A stage that combines its texture with the stages before it and passes their alpha on.
void addTextureStage(DWORD stage, D3DTEXTUREOP op)
{
    // The colour is op(texture, result so far). For example, D3DTOP_ADD on stage 1 gives the stage
    // 0 colour plus the stage 1 texture.
    setStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    setStageState(stage, D3DTSS_COLORARG2, D3DTA_CURRENT);
    setStageState(stage, D3DTSS_COLOROP, op);
    setStageState(stage, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
}

void textureOnlyStages()
{
    baseStages();
    // SELECTARG1 takes the texture colour alone, so the lighting from baseStages' MODULATE no
    // longer reaches the colour.
    setStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
}

void sphereMapStages()
{
    baseStages();
    sphereMapOnStage(0);
}

void sphereMapAddedStages()
{
    baseStages();
    addTextureStage(1, D3DTOP_ADD);
    sphereMapOnStage(1);
}

void dot3LightMapStages()
{
    baseStages();
    // Stage 0 computes the dot product of the texture (read as a normal) with the texture factor.
    // Stage 1 uses MULTIPLYADD, arg0 + arg1 x arg2, which is that result plus texture x diffuse.
    // Stage 1 also reads coordinate set 0, so both maps share one set of coordinates.
    setStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    setStageState(0, D3DTSS_COLOROP, D3DTOP_DOTPRODUCT3);
    setStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    setStageState(1, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    setStageState(1, D3DTSS_COLORARG0, D3DTA_CURRENT);
    setStageState(1, D3DTSS_COLOROP, D3DTOP_MULTIPLYADD);
    setStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    setStageState(1, D3DTSS_TEXCOORDINDEX, 0);
}

void complementStages()
{
    baseStages();
    // The texture is multiplied by one minus the incoming colour rather than by the colour itself.
    setStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT | D3DTA_COMPLEMENT);
}

void cubeOnlyStages()
{
    baseStages();
    // The colour comes from the cube alone, and the cube coordinates replace stage 0's set 0.
    setStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    cubeReflectionOnStage(0);
}

void cubeAddedStages()
{
    baseStages();
    addTextureStage(1, D3DTOP_ADDSMOOTH);
    cubeReflectionOnStage(1);
}

void bumpedSphereMapStages()
{
    baseStages();
    addTextureStage(1, D3DTOP_BUMPENVMAP);
    setStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    // The bump-environment matrix entries are floats, but SetTextureStageState takes a DWORD.
    // memcpy passes their bit patterns unchanged, where a cast would convert the value. The
    // identity matrix (1, 0, 0, 1) with luminance scale 1 and offset 0 applies the bump map's
    // offsets to the next stage's lookup unscaled.
    const float one = 1.0f, zero = 0.0f;
    DWORD oneBits, zeroBits;
    static_assert(sizeof(float) == sizeof(DWORD));
    std::memcpy(&oneBits, &one, sizeof one);
    std::memcpy(&zeroBits, &zero, sizeof zero);
    setStageState(1, D3DTSS_BUMPENVMAT00, oneBits);
    setStageState(1, D3DTSS_BUMPENVMAT01, zeroBits);
    setStageState(1, D3DTSS_BUMPENVMAT10, zeroBits);
    setStageState(1, D3DTSS_BUMPENVMAT11, oneBits);
    setStageState(1, D3DTSS_BUMPENVLSCALE, oneBits);
    setStageState(1, D3DTSS_BUMPENVLOFFSET, zeroBits);
    // Stage 2 adds the sphere map, looked up at the coordinates stage 1 perturbs.
    addTextureStage(2, D3DTOP_ADD);
    sphereMapOnStage(2);
}

void addStages()
{
    baseStages();
    addTextureStage(1, D3DTOP_ADD);
}

void addSmoothStages()
{
    baseStages();
    addTextureStage(1, D3DTOP_ADDSMOOTH);
}

void modulateStages()
{
    baseStages();
    addTextureStage(1, D3DTOP_MODULATE);
}

void dot3Modulate2xStages()
{
    baseStages();
    // Stage 0 takes the dot product of the texture and the unlit incoming colour. Stage 1 then
    // multiplies its texture by that result and doubles it.
    setStageState(0, D3DTSS_COLOROP, D3DTOP_DOTPRODUCT3);
    setStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    setStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    setStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
    setStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
}

void dot3FactorStages()
{
    baseStages();
    setStageState(0, D3DTSS_COLOROP, D3DTOP_DOTPRODUCT3);
    setStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    setStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    setStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    // The alpha is ADDSMOOTH of the incoming alpha a and the factor alpha f, which is a + f - a x
    // f. For example, 0.5 and 0.5 give 0.75.
    setStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
    setStageState(1, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
    setStageState(1, D3DTSS_ALPHAOP, D3DTOP_ADDSMOOTH);
}

// Which textures a kind binds at apply (stage 0 always through the texture library).
enum class Binding {
    First, // t1; stages 1 and 2 none
    FirstAndSecond, // t1, t2's texture; stage 2 none
    CubeOnly, // the environment cube; stages 1 and 2 none
    FirstAndCube, // t1, the environment cube; stage 2 none
    AllThree, // t1, t2's and t3's textures
    Generic, // nothing: the material's generic binding does it
};

enum class Needs { Nothing, TwoTextures, Dot3, BumpEnv, CubeMap, CubeMapAndTwoTextures };

// Without a render-target library there is no cube, so the kinds that need one are unsupported.
bool hasCubeMap()
{
    return renderTargetLibrary && renderTargetLibrary->cubeMap();
}

class TableKind final : public MaterialKind {
public:
    constexpr TableKind(void (*setup)(), Binding binding, int slot, Needs needs)
        : setup(setup)
        , binding(binding)
        , slot(slot)
        , needs(needs)
    {
    }

    void setupStages() const override { setup(); }

    void bindTextures(const TextureEntry* t1, const TextureEntry* t2, const TextureEntry* t3) const override
    {
        if (binding == Binding::Generic)
            return;
        // Every stage gets a binding, null where the kind uses none. For example, FirstAndCube
        // binds t1 to stage 0 through the library, the cube to stage 1, and nothing to stage 2.
        if (binding == Binding::CubeOnly)
            bindEnvironmentCube(0);
        else
            bindLibraryTexture(0, t1);
        if (binding == Binding::FirstAndCube)
            bindEnvironmentCube(1);
        else
            bindPlainTexture(
                1, binding == Binding::FirstAndSecond || binding == Binding::AllThree ? t2 : nullptr);
        bindPlainTexture(2, binding == Binding::AllThree ? t3 : nullptr);
    }

    int colorTextureSlot() const override { return slot; }

    bool isSupported() const override
    {
        // The caps are read through instance(), so the first call needs displayContext. The cube
        // checks are made on each call rather than cached.
        const MaterialCaps& caps = MaterialCaps::instance();
        switch (needs) {
        case Needs::Nothing:
            return true;
        case Needs::TwoTextures:
            return caps.twoTextures;
        case Needs::Dot3:
            return caps.dot3;
        case Needs::BumpEnv:
            return caps.bumpEnv;
        case Needs::CubeMap:
            return hasCubeMap();
        case Needs::CubeMapAndTwoTextures:
            return hasCubeMap() && caps.twoTextures;
        }
        // This is reached only for a value outside the Needs enumerators.
        return false;
    }

private:
    void (*setup)();
    Binding binding;
    int slot;
    Needs needs;
};

const std::array<const MaterialKind*, 256>& kindTable()
{
    // Function-local statics are built on the first call, and C++ makes that initialisation
    // thread-safe. Entries 9 to 13 serve types 128 to 132.
    static const TableKind kinds[] = {
        { baseStages, Binding::First, 0, Needs::Nothing }, // 0
        { textureOnlyStages, Binding::First, 0, Needs::Nothing }, // 1
        { sphereMapStages, Binding::First, 0, Needs::Nothing }, // 2
        { sphereMapAddedStages, Binding::FirstAndSecond, 0, Needs::TwoTextures }, // 3
        { dot3LightMapStages, Binding::FirstAndSecond, 1, Needs::Dot3 }, // 4
        { complementStages, Binding::First, 0, Needs::Nothing }, // 5
        { cubeOnlyStages, Binding::CubeOnly, 0, Needs::CubeMap }, // 6
        { cubeAddedStages, Binding::FirstAndCube, 0, Needs::CubeMapAndTwoTextures }, // 7
        { bumpedSphereMapStages, Binding::AllThree, 0, Needs::BumpEnv }, // 8
        { addStages, Binding::Generic, 0, Needs::TwoTextures }, // 128
        { addSmoothStages, Binding::Generic, 0, Needs::TwoTextures }, // 129
        { modulateStages, Binding::Generic, 0, Needs::TwoTextures }, // 130
        { dot3Modulate2xStages, Binding::Generic, 1, Needs::Dot3 }, // 131
        { dot3FactorStages, Binding::Generic, 1, Needs::Dot3 }, // 132
    };
    static const std::array<const MaterialKind*, 256> table = [] {
        // The empty braces set every slot to nullptr. Types 9 to 127 and 133 to 255 stay null.
        std::array<const MaterialKind*, 256> filled {};
        for (int i = 0; i <= 8; ++i)
            filled[i] = &kinds[i];
        for (int i = 128; i <= 132; ++i)
            filled[i] = &kinds[9 + i - 128];
        return filled;
    }();
    return table;
}

} // namespace

MaterialCaps MaterialCaps::fromCaps(const D3DCAPS8& caps)
{
    const DWORD ops = caps.TextureOpCaps;
    MaterialCaps flags;
    flags.twoTextures = caps.MaxSimultaneousTextures >= 2;
    flags.bumpEnv = caps.MaxSimultaneousTextures >= 3 && (ops & D3DTEXOPCAPS_BUMPENVMAP) != 0;
    // For example, two simultaneous textures with DOTPRODUCT3 and MULTIPLYADD give twoTextures and
    // dot3 true, but bumpEnv false, since it needs three.
    flags.dot3 = caps.MaxSimultaneousTextures >= 2 && (ops & D3DTEXOPCAPS_MULTIPLYADD) != 0
        && (ops & D3DTEXOPCAPS_DOTPRODUCT3) != 0;
    return flags;
}

const MaterialCaps& MaterialCaps::instance()
{
    if (!computedCaps) {
        // displayContext is dereferenced here, so it must exist before the first call. After
        // reset(), programCaps keeps its old values until this line recomputes them.
        programCaps = fromCaps(displayContext->caps);
        computedCaps = true;
    }
    return programCaps;
}

void MaterialCaps::reset()
{
    computedCaps = false;
}

const MaterialKind* materialKind(std::int32_t materialType)
{
    // For example, -1 and 256 give nullptr, and so does 9, an empty slot of the table.
    if (materialType < 0 || materialType > 255)
        return nullptr;
    return kindTable()[static_cast<std::size_t>(materialType)];
}
