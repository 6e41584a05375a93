#pragma once
// Material: how the surfaces that use it are drawn: a Direct3D material, blending, culling,
// the textures of stages 0-2 and how the stages combine (its MaterialKind), and optional
// vertex and pixel shaders with animated constants. A scene owns its materials by value;
// the scene file fills colours, the first texture and the translucency track, and scene packs
// may override every field of the "Material" record by orig_name. Once per device the
// material records its states into one state block; every frame it animates its tracks; the
// renderer applies it before drawing the objects that use it.
#include "anim/controller_1d.h"
#include "data/property_record.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/math.h"
#include "services/state_block_cache.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TextureEntry;

// Device abilities the material kinds depend on; computed once from the display context's caps.
struct MaterialCaps {
    bool twoTextures = false;  // MaxSimultaneousTextures >= 2
    bool bumpEnv = false;      // >= 3 textures and D3DTEXOPCAPS_BUMPENVMAP
    bool dot3 = false;         // >= 2 textures, D3DTEXOPCAPS_MULTIPLYADD and D3DTEXOPCAPS_DOTPRODUCT3

    static MaterialCaps fromCaps(const D3DCAPS8& caps);
    // The program-wide flags, from displayContext->caps on first use.
    static const MaterialCaps& instance();
    // Forgets the flags; the next instance() computes them from the caps again (for tests
    // that change the device's caps).
    static void reset();
};

// What setLightConstants leaves for apply: the view-projection product and the scene's
// first four light colours.
struct LightConstantBlock {
    D3DXMATRIX transform;
    std::uint32_t lightCount = 0;
    std::array<D3DCOLORVALUE, 4> lightColor{};
};
extern LightConstantBlock lightConstantBlock;

// One stage setup of the material-type table (stateless; one instance per filled entry).
class MaterialKind {
public:
    // Virtual operations in this order.
    virtual void setupStages() const = 0;
    virtual void bindTextures(const TextureEntry* t1, const TextureEntry* t2, const TextureEntry* t3) const = 0;
    virtual int colorTextureSlot() const = 0;
    virtual bool isSupported() const = 0;

protected:
    ~MaterialKind() = default;
};

// The kind of a material_type (0-255); null for the entries the table leaves empty.
const MaterialKind* materialKind(std::int32_t materialType);

struct Material final : public PropertyRecord {
    explicit Material(std::int32_t index = 0);
    Material(Material&&) = default;
    Material& operator=(Material&&) = default;

    std::string writeProps() const override;
    void readProps(std::string_view text) override;

    // Scene-file colours: diffuse and ambient opaque from the bytes; specular and emissive
    // 0xFF000000; power 0.
    void setColorsFromBytes(std::uint8_t dr, std::uint8_t dg, std::uint8_t db, std::uint8_t ar,
                            std::uint8_t ag, std::uint8_t ab);
    // Ambient = diffuse = the ARGB of the four channels.
    void setColorsFromFloat(float r, float g, float b, float a);

    void recordStateBlock(D3DCOLOR sceneAmbient);
    void releaseStateBlock();
    void animate(std::int32_t timeMs);
    // Pass 0 is the normal pass, pass 2 the texture-only pass.
    void apply(std::int32_t pass);
    // Fills lightConstantBlock and vertex shader registers c20-c40 for the view (A = view,
    // B = projection as the renderer passes them).
    static void setLightConstants(const D3DXMATRIX& a, const D3DXMATRIX& b, const D3DXVECTOR3& eye,
                                  const std::vector<D3DLIGHT8>& lights);

    bool hasVertexShader() const { return vertexShader != 0 || skinnedShader[1] != 0; }

    // The "Material" record.
    std::string orig_name;
    std::string texture1;
    std::string texture2;
    std::string texture3;
    std::int32_t material_type = 0;
    std::int32_t surface_type = 0;
    std::int32_t translucency_type = 0;
    std::int32_t translucency_base = 0;
    std::string pixel_shader;
    std::int32_t texcoord1 = 0;
    std::int32_t texcoord2 = 0;
    std::int32_t texcoord3 = 0;
    Controller1D ps_ctrl1{0.0f};
    Controller1D ps_ctrl2{0.0f};
    std::string vertex_shader;
    Controller1D vs_ctrl1{0.0f};
    Controller1D vs_ctrl2{0.0f};
    D3DCOLOR ambient = 0x00800000;
    D3DCOLOR diffuse = 0x00800000;
    D3DCOLOR specular = 0;
    D3DCOLOR emissive = 0;
    float power = 0.0f;

    // Derived and run-time fields.
    TextureEntry* texture1Entry = nullptr;
    StateBlockHandle stateBlock;
    std::int32_t effectiveKind = 0;
    std::int32_t index = 0;
    std::uint32_t usageMask = 0;  // bit 0 rigid mesh, bit n skinned mesh with n bones
    Controller1D translucency{0.0f};
    float translucencyValue = 0.0f;
    bool usesEnvironmentMap = false;
    DWORD pixelShader = 0;
    DWORD vertexShader = 0;
    std::array<DWORD, 5> skinnedShader{};  // [1..4]; [0] unused
    std::array<float, 4> psConstant{};
    std::array<float, 4> vsConstant{};

private:
    // The steps of recordStateBlock and apply.
    void recordColoursAndBlending();
    void resolveShaders();
    void setShaderColourConstants(D3DCOLOR sceneAmbient);
    void bindTexturesForPass(std::int32_t pass);
};

// Float to colour byte: 255 at or above 1, 0 at or below 0, else truncate(v x 255 + 0.5).
std::uint32_t colourByte(float v);
// The four channels of an ARGB word as floats (byte x 0.003921569).
D3DCOLORVALUE colourValue(D3DCOLOR colour);
