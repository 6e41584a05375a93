// "Blur": a blurred copy of a texture drawn into the effect's target. The blur is separable:
// a horizontal pass into an intermediate render target, then a vertical pass from that target
// into the effect's own. Each pass sums nine taps (the centre and four on each side, `radius`
// pixels apart) with fixed grey-level weights; the centre tap replaces the picture, the side
// taps are added. The taps are spread over as many texture stages per draw as the device
// allows (1, 2 or 4), which changes the number of draws but not the sum. A radius of zero or
// less makes the effect a plain copy of the source.
#include "anim/controller_1d.h"
#include "display/display_context.h"
#include "effects/effect_kind.h"
#include "effects/screen_rect.h"
#include "resources/texture_library.h"
#include "services/singletons.h"
#include "timeline/effect.h"

#include <array>
#include <string>

namespace {

// A pre-transformed vertex with a diffuse colour and four texture coordinate sets.
struct BlurVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float uv[4][2];
};
static_assert(sizeof(BlurVertex) == 52);

constexpr DWORD blurFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX4;

// Grey levels of the centre tap and of the taps 1..4 steps away on either side; the nine
// taps sum to 257/255.
constexpr std::array<DWORD, 5> tapWeight{39, 34, 30, 25, 20};

constexpr DWORD grey(DWORD level) { return level * 0x010101u; }

// Stage s adds texture x `weight` to what the stages before it produced.
void setMultiplyAdd(IDirect3DDevice8* device, DWORD stage, DWORD weight)
{
    device->SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(stage, D3DTSS_COLORARG2, weight);
    device->SetTextureStageState(stage, D3DTSS_COLORARG0, D3DTA_CURRENT);
    device->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_MULTIPLYADD);
    device->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
}

void resetStage(IDirect3DDevice8* device, DWORD stage)
{
    device->SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(stage, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

// Block 0 sets up the passes, block 1 restores the frame's defaults, block 2 accumulates side
// taps (additive blending, the extra stages adding their taps), block 3 draws a single
// replacing tap. The number of stages per draw is decided between blocks 1 and 2, with the
// debug line that tells it, at every recording. None of the blocks sets stage 0's colour
// operation: the passes rely on the device default, texture x diffuse.
class BlurStates final : public SharedStates<BlurStates> {
public:
    int stageCount() const { return stages; }

private:
    void record() override
    {
        IDirect3DDevice8* device = d3dDevice;
        beginBlock();
        device->SetRenderState(D3DRS_ZENABLE, 0);
        device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
        device->SetRenderState(D3DRS_LIGHTING, 0);
        device->SetVertexShader(blurFvf);
        for (DWORD stage = 0; stage < 4; ++stage) {
            device->SetTextureStageState(stage, D3DTSS_MIPFILTER, D3DTEXF_POINT);
            device->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
            device->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        }
        endBlock();

        beginBlock();
        recordRestore(device);
        endBlock();

        decideStageCount(device);

        beginBlock();
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        if (stages > 1)
            setMultiplyAdd(device, 1, D3DTA_DIFFUSE);
        if (stages == 4) {
            setMultiplyAdd(device, 2, D3DTA_TFACTOR);
            setMultiplyAdd(device, 3, D3DTA_TFACTOR);
        }
        endBlock();

        beginBlock();
        if (stages > 1)
            resetStage(device, 1);
        if (stages == 4) {
            resetStage(device, 2);
            resetStage(device, 3);
        }
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        endBlock();
    }

    static void recordRestore(IDirect3DDevice8* device)
    {
        device->SetRenderState(D3DRS_ZENABLE, 1);
        device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
        device->SetRenderState(D3DRS_LIGHTING, 1);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device->SetTexture(0, nullptr);
        displayContext->setTextureFiltering(0, true, false);
        for (DWORD stage = 1; stage < 4; ++stage) {
            resetStage(device, stage);
            device->SetTexture(stage, nullptr);
            displayContext->setTextureFiltering(stage, true, false);
        }
    }

    // Applied to the device directly, outside any block. The count is decided afresh at every
    // recording from the caps of the device the blocks are recorded on, so a device with
    // other caps never inherits a count it cannot draw.
    void decideStageCount(IDirect3DDevice8* device)
    {
        stages = 1;
        const D3DCAPS8& caps = displayContext->caps;
        const bool multiplyAdd = (caps.TextureOpCaps & D3DTEXOPCAPS_MULTIPLYADD) != 0;
        DWORD passes = 0;
        if (caps.MaxSimultaneousTextures > 3 && multiplyAdd) {
            setMultiplyAdd(device, 1, D3DTA_DIFFUSE);
            setMultiplyAdd(device, 2, D3DTA_TFACTOR);
            setMultiplyAdd(device, 3, D3DTA_TFACTOR);
            if (SUCCEEDED(device->ValidateDevice(&passes)))
                stages = 4;
            for (DWORD stage = 1; stage < 4; ++stage)
                resetStage(device, stage);
        }
        if (caps.MaxSimultaneousTextures > 1 && stages == 1 && multiplyAdd) {
            setMultiplyAdd(device, 1, D3DTA_DIFFUSE);
            if (SUCCEEDED(device->ValidateDevice(&passes)))
                stages = 2;
            resetStage(device, 1);
        }
        const std::string line = "Lumenforge: Blur effect performed using " + std::to_string(stages) +
                                 " blending stages\r\n";
        OutputDebugStringA(line.c_str());
    }

    int stages = 1;
};

// One rectangle drawn as a triangle strip (top left, top right, bottom left, bottom right)
// with corners on pixel edges minus 0.5 and four texture coordinate sets.
class BlurQuad {
public:
    void place(const RECT& rect)
    {
        const float left = float(rect.left) - 0.5f, top = float(rect.top) - 0.5f;
        const float right = float(rect.right) - 0.5f, bottom = float(rect.bottom) - 0.5f;
        const float corners[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
        for (int i = 0; i < 4; ++i)
            vertices[i] = BlurVertex{corners[i][0], corners[i][1], 1.0f, 1.0f, 0, {}};
    }

    // Set k spans (uExtent, vExtent) from (uOffset, vOffset).
    void setCoordinates(int k, float uExtent, float vExtent, float uOffset, float vOffset)
    {
        const float u[4] = {uOffset, uExtent + uOffset, uOffset, uExtent + uOffset};
        const float v[4] = {vOffset, vOffset, vExtent + vOffset, vExtent + vOffset};
        for (int i = 0; i < 4; ++i) {
            vertices[i].uv[k][0] = u[i];
            vertices[i].uv[k][1] = v[i];
        }
    }

    // Drawn with grey level a as diffuse (alpha 0) and b as texture factor.
    void draw(DWORD a, DWORD b)
    {
        for (BlurVertex& vertex : vertices)
            vertex.diffuse = grey(a);
        d3dDevice->SetRenderState(D3DRS_TEXTUREFACTOR, grey(b));
        d3dDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices.data(), sizeof(BlurVertex));
    }

private:
    std::array<BlurVertex, 4> vertices{};
};

// The eight side taps of one pass, `step` apart along u or v, over as many draws as the
// stage count needs.
void drawSideTaps(BlurQuad& quad, float uExtent, float vExtent, float step, bool alongU, int stages)
{
    const auto offset = [&](int k, int steps) {
        const float distance = float(steps) * step;
        quad.setCoordinates(k, uExtent, vExtent, alongU ? distance : 0.0f, alongU ? 0.0f : distance);
    };
    if (stages == 4) {
        for (const int i : {1, 3}) {
            offset(0, i);
            offset(1, -i);
            offset(2, i + 1);
            offset(3, -i - 1);
            quad.draw(tapWeight[i], tapWeight[i + 1]);
        }
        return;
    }
    for (int p = 1; p <= 4; ++p) {
        offset(0, p);
        if (stages == 2) {
            offset(1, -p);
        } else {
            quad.draw(tapWeight[p], 255);
            offset(0, -p);
        }
        quad.draw(tapWeight[p], 255);
    }
}

// Binds the texture to stage 0 and to every further stage the passes sample.
void bindToStages(IDirect3DBaseTexture8* texture, int stages)
{
    for (DWORD stage = 0; stage < DWORD(stages); ++stage)
        d3dDevice->SetTexture(stage, texture);
}

class Blur final : public Effect {
public:
    explicit Blur(const CommandArguments& parameters)
        : sourceName(argumentAt(parameters, 0).text), intermediate(argumentAt(parameters, 1).intValue)
    {
        radius.readProps(argumentAt(parameters, 2).text);
    }

    void render(std::int32_t elapsed) override
    {
        const TextureEntry* source = textureLibrary ? textureLibrary->find(sourceName) : nullptr;
        if (!source || !source->texture)
            return;
        const auto destination = targetViewportRect(target);
        const auto between = targetViewportRect(intermediate);
        // Either index may name no slot, and an empty slot has no viewport to step across;
        // such a frame is skipped.
        if (!destination || !between)
            return;
        RenderTargetLibrary& targets = *renderTargetLibrary;
        const TargetEntry& middle = targets.entry(std::size_t(intermediate));
        if (middle.viewport.Width == 0 || middle.viewport.Height == 0)
            return;
        const TextureFraction sourceExtent = sourceFraction();
        // Slot 0 has no texture: the vertical pass then samples none.
        const float mu = middle.width ? float(middle.viewport.Width) / float(middle.width) : 0.0f;
        const float mv = middle.height ? float(middle.viewport.Height) / float(middle.height) : 0.0f;
        quadA.place(*between);
        quadB.place(*destination);

        BlurStates& states = BlurStates::instance();
        // The intermediate target is selected (and cleared when due) even in frames that
        // only copy.
        targets.selectTarget(std::size_t(intermediate), 0, false, false);
        states.apply(0);
        const int stages = states.stageCount();
        bindToStages(source->texture, stages);

        const float r = radius.evaluate(elapsed);
        if (!(r > 0.0f)) {
            targets.selectTarget(std::size_t(target), 0, false, false);
            quadB.setCoordinates(0, sourceExtent.u, sourceExtent.v, 0.0f, 0.0f);
            quadB.draw(255, 255);
            states.apply(1);
            return;
        }

        quadA.setCoordinates(0, sourceExtent.u, sourceExtent.v, 0.0f, 0.0f);
        quadA.draw(tapWeight[0], 255);
        const float middleAspect = float(middle.viewport.Width) / float(middle.viewport.Height);
        const float hs = r * sourceExtent.u / float(source->height) / middleAspect;
        states.apply(2);
        drawSideTaps(quadA, sourceExtent.u, sourceExtent.v, hs, true, stages);

        targets.selectTarget(std::size_t(target), 0, false, false);
        bindToStages(middle.texture, stages);
        const float vs = r * mv / float(middle.viewport.Height);
        states.apply(3);
        quadB.setCoordinates(0, mu, mv, 0.0f, 0.0f);
        quadB.draw(tapWeight[0], 255);
        states.apply(2);
        drawSideTaps(quadB, mu, mv, vs, false, stages);
        states.apply(1);
    }

private:
    // A "<Target i>" source shows only its slot's picture area; the slot number is the one
    // digit before the name's closing character.
    TextureFraction sourceFraction() const
    {
        if (sourceName.size() < 2 || sourceName[0] != '<')
            return {1.0f, 1.0f};
        const int slot = sourceName[sourceName.size() - 2] - '0';
        if (slot < 0 || slot > 9 || std::size_t(slot) >= renderTargetLibrary->count())
            return {1.0f, 1.0f};
        return renderTargetLibrary->textureFraction(std::size_t(slot));
    }

    std::string sourceName;
    std::int32_t intermediate;
    Controller1D radius{0.0f};
    BlurQuad quadA, quadB;
};

const RegisteredKind<Blur> kind{"Blur"};

}  // namespace
