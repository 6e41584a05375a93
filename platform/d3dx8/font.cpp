/*
 * Implements ID3DXFont by drawing text as pre-transformed textured quads. DrawTextA decodes the
 * bytes into code points through the LOGFONT's character set and lays them out with placeText,
 * taking advances from the rasterizer. It then either reports the measured size (DT_CALCRECT) or
 * draws. To draw, it renders any uncached glyphs into the CPU-side GlyphAtlas and uploads the
 * dirty rows into the managed texture. It then builds two triangles per visible glyph and draws
 * them while a FontStates object holds the device states. glyphs_ stores atlas slots, so it is
 * only valid together with the atlas contents, and the two are always cleared together.
 */
#include "platform/d3dx8/font.h"

#include "platform/d3d8/ref_counted.h"
#include "platform/d3dx8/code_page.h"
#include "platform/d3dx8/font_states.h"
#include "platform/d3dx8/glyph_atlas.h"
#include "platform/d3dx8/glyph_rasterizer.h"
#include "platform/d3dx8/text_layout.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace lf::d3dx {
namespace {

// Side of the square atlas in texels. It sizes both the CPU sheet and the texture, and gives the
// 1/512 texture-coordinate step used in quads.
constexpr std::uint32_t atlasSize = 512;
// Must match the GlyphVertex layout: four position floats (pre-transformed, so no matrices apply),
// a diffuse colour, then one 2D texture coordinate.
constexpr DWORD glyphFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct GlyphVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float u, v;
};

// left and top are the rasterizer's bitmap offsets from the pen position and the baseline. They
// are kept even when the glyph has no slot.
struct CachedGlyph {
    GlyphAtlas::Slot slot; // empty for glyphs without coverage (spaces)
    int left = 0;
    int top = 0;
};

// Holds its own reference on the device (AddRef in the constructor). It takes over the reference
// on the atlas texture it is given, releasing it in the destructor without having added one.
class Font final : public d3d8::RefCounted<ID3DXFont> {
public:
    Font(IDirect3DDevice8* device, const LOGFONT& logFont, std::unique_ptr<GlyphRasterizer> rasterizer,
         IDirect3DTexture8* atlasTexture)
        : device_(device), logFont_(logFont), rasterizer_(std::move(rasterizer)), atlas_(atlasSize),
          atlasTexture_(atlasTexture)
    {
        device_->AddRef();
    }

    ~Font() override
    {
        atlasTexture_->Release();
        device_->Release();
    }

    HRESULT GetDevice(IDirect3DDevice8** device) override
    {
        if (device == nullptr)
            return D3DERR_INVALIDCALL;
        device_->AddRef();
        *device = device_;
        return D3D_OK;
    }

    HRESULT GetLogFont(LOGFONT* logFont) override
    {
        if (logFont == nullptr)
            return D3DERR_INVALIDCALL;
        *logFont = logFont_;
        return D3D_OK;
    }

    // These have nothing to do. Each DrawTextA sets and restores its own states, and the atlas
    // lives in the managed pool.
    HRESULT Begin() override { return D3D_OK; }
    HRESULT End() override { return D3D_OK; }
    HRESULT OnLostDevice() override { return D3D_OK; }
    HRESULT OnResetDevice() override { return D3D_OK; }

    INT DrawTextA(LPCSTR text, INT count, RECT* rect, DWORD format, D3DCOLOR color) override;

private:
    std::u32string decode(LPCSTR text, INT count) const;
    bool cacheGlyphs(const std::vector<PlacedGlyph>& glyphs);
    void uploadAtlas();
    std::vector<GlyphVertex> quads(const TextPlacement& placement, const TextBox& clip, bool clipped,
                                   D3DCOLOR color) const;

    IDirect3DDevice8* device_;
    LOGFONT logFont_;
    std::unique_ptr<GlyphRasterizer> rasterizer_;
    GlyphAtlas atlas_;
    IDirect3DTexture8* atlasTexture_;
    std::unordered_map<char32_t, CachedGlyph> glyphs_;
};

// Maps each byte on its own through toUnicode, so one byte gives exactly one code point. A
// negative count measures up to the terminating zero.
std::u32string Font::decode(LPCSTR text, INT count) const
{
    // A count longer than the text stops at its terminating zero rather than read past it.
    const std::size_t length = count < 0 ? std::strlen(text) : strnlen(text, std::size_t(count));
    std::u32string decoded;
    decoded.reserve(length);
    for (std::size_t i = 0; i < length; ++i)
        decoded.push_back(toUnicode(std::uint8_t(text[i]), logFont_.lfCharSet));
    return decoded;
}

// Puts every glyph of the text into the atlas. When the sheet fills up it is emptied and the
// text's glyphs are put in again; false when even that does not hold them all.
bool Font::cacheGlyphs(const std::vector<PlacedGlyph>& glyphs)
{
    // The first pass adds to the existing cache. If the sheet runs out, both the sheet and glyphs_
    // are emptied, because the cached slots point into the sheet. The second pass then starts from
    // an empty sheet holding only this text's glyphs.
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool complete = true;
        for (const PlacedGlyph& placed : glyphs) {
            // Already cached glyphs are skipped. This includes blank ones such as spaces, so they
            // are not rasterized again.
            if (glyphs_.contains(placed.ch))
                continue;
            const GlyphBitmap bitmap = rasterizer_->render(placed.ch);
            CachedGlyph cached{{}, bitmap.left, bitmap.top};
            // A glyph without coverage is cached with an empty slot (width 0), which quads skips.
            if (!bitmap.coverage.empty()) {
                const auto slot = atlas_.insert(bitmap.width, bitmap.height, bitmap.coverage.data());
                if (!slot) {
                    complete = false;
                    // Glyphs cached before the failure stay in glyphs_ until the clear below.
                    break;
                }
                cached.slot = *slot;
            }
            glyphs_.emplace(placed.ch, cached);
        }
        if (complete)
            return true;
        atlas_.clear();
        glyphs_.clear();
    }
    return false;
}

void Font::uploadAtlas()
{
    // An empty dirty range means the texture already matches the sheet.
    if (atlas_.dirtyTop() == atlas_.dirtyBottom())
        return;
    D3DLOCKED_RECT locked{};
    // Locks the whole top level. If the lock fails, the dirty range is kept, so the next draw
    // tries the upload again.
    if (FAILED(atlasTexture_->LockRect(0, &locked, nullptr, 0)))
        return;
    for (std::uint32_t y = atlas_.dirtyTop(); y < atlas_.dirtyBottom(); ++y) {
        // Pitch can be larger than 4 × 512 bytes, so each row's start is computed from it.
        auto* row = reinterpret_cast<std::uint8_t*>(locked.pBits) + std::size_t(y) * std::size_t(locked.Pitch);
        for (std::uint32_t x = 0; x < atlasSize; ++x) {
            // White texels whose alpha is the coverage; the vertex colour tints them.
            const std::uint32_t texel = std::uint32_t(atlas_.coverage(x, y)) << 24 | 0xFFFFFFu;
            std::memcpy(row + x * 4, &texel, 4);
        }
    }
    atlasTexture_->UnlockRect(0);
    // Cleared only after a successful upload, so a failed lock never loses changes.
    atlas_.markClean();
}

// Two triangles per visible glyph; pixel edges sit at integer minus 0.5 so that every quad
// covers whole pixels and samples its texels one to one.
std::vector<GlyphVertex> Font::quads(const TextPlacement& placement, const TextBox& clip, bool clipped,
                                     D3DCOLOR color) const
{
    std::vector<GlyphVertex> vertices;
    const float texel = 1.0f / float(atlasSize);
    for (const PlacedGlyph& placed : placement.glyphs) {
        const auto found = glyphs_.find(placed.ch);
        // Skips glyphs that could not be cached and blank glyphs.
        if (found == glyphs_.end() || found->second.slot.width == 0)
            continue;
        const CachedGlyph& glyph = found->second;
        // x0, y0 is the bitmap's top-left corner; top is measured upward from the baseline. For
        // example, penX 10, left 1, baseline 20 and top 12 give x0 11 and y0 8.
        const int x0 = placed.penX + glyph.left, y0 = placed.baseline - glyph.top;
        int left = x0, top = y0, right = x0 + int(glyph.slot.width), bottom = y0 + int(glyph.slot.height);
        // The quad is intersected with the box, and the texture coordinates are shifted by the
        // same amount. With x0 11 and clip.left 13, left becomes 13 and u0 becomes (slot.x + 2) /
        // 512, so the visible part samples the right texels.
        if (clipped) {
            left = std::max(left, clip.left);
            top = std::max(top, clip.top);
            right = std::min(right, clip.right);
            bottom = std::min(bottom, clip.bottom);
        }
        if (left >= right || top >= bottom)
            continue;
        const float u0 = float(int(glyph.slot.x) + left - x0) * texel, u1 = float(int(glyph.slot.x) + right - x0) * texel;
        const float v0 = float(int(glyph.slot.y) + top - y0) * texel, v1 = float(int(glyph.slot.y) + bottom - y0) * texel;
        const float l = float(left) - 0.5f, t = float(top) - 0.5f, r = float(right) - 0.5f, b = float(bottom) - 0.5f;
        const GlyphVertex corners[4] = {{l, t, 0, 1, color, u0, v0},
                                        {r, t, 0, 1, color, u1, v0},
                                        {l, b, 0, 1, color, u0, v1},
                                        {r, b, 0, 1, color, u1, v1}};
        // Corners 0-1-2 and 2-1-3 form the two triangles of the quad.
        for (int i : {0, 1, 2, 2, 1, 3})
            vertices.push_back(corners[i]);
    }
    return vertices;
}

INT Font::DrawTextA(LPCSTR text, INT count, RECT* rect, DWORD format, D3DCOLOR color)
{
    // 0 is this method's failure result.
    if (text == nullptr || rect == nullptr)
        return 0;
    const std::u32string decoded = decode(text, count);
    const TextBox box{rect->left, rect->top, rect->right, rect->bottom};
    const LineMetrics metrics{rasterizer_->lineHeight(), rasterizer_->ascent()};
    // The rasterizer caches advances per code point, so repeated characters are measured once.
    const TextPlacement placement =
        placeText(decoded, format, box, metrics, [this](char32_t ch) { return rasterizer_->advance(ch); });
    const int height = placement.bounds.bottom - placement.bounds.top;

    // Returns before any glyph rendering or device call, so measuring touches neither the atlas
    // nor the device.
    if (format & DT_CALCRECT) {
        rect->right = rect->left + (placement.bounds.right - placement.bounds.left);
        rect->bottom = rect->top + height;
        return height;
    }

    // When not every glyph fits even after emptying the sheet, quads draws only the glyphs that
    // were cached.
    cacheGlyphs(placement.glyphs);
    uploadAtlas();
    // Clipping to the rectangle is on unless DT_NOCLIP is set.
    const auto vertices = quads(placement, box, (format & DT_NOCLIP) == 0, color);
    if (!vertices.empty()) {
        // Constructed only when there is something to draw. Its destructor puts the states back
        // when this block ends, after DrawPrimitiveUP.
        const FontStates states(device_, atlasTexture_, glyphFvf);
        // The primitive count is the number of triangles: six vertices per glyph gives two per
        // glyph.
        device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(vertices.size() / 3), vertices.data(), sizeof(GlyphVertex));
    }
    // For example, a rectangle top of 100 and a text bottom of 140 give 40.
    if ((format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)))
        return placement.bounds.bottom - rect->top;
    return height;
}

FontRequest requestOf(const LOGFONT& logFont)
{
    FontRequest request;
    // lfFaceName need not be zero-terminated within LF_FACESIZE, so strnlen bounds the copy.
    request.faceName.assign(logFont.lfFaceName, strnlen(logFont.lfFaceName, LF_FACESIZE));
    request.height = logFont.lfHeight;
    request.weight = logFont.lfWeight;
    request.italic = logFont.lfItalic != 0;
    return request;
}

} // namespace
} // namespace lf::d3dx

HRESULT D3DXCreateFontIndirect(IDirect3DDevice8* device, const LOGFONT* logFont, ID3DXFont** font)
{
    // Clears *font first, so the caller sees null on every failure path below.
    if (font != nullptr)
        *font = nullptr;
    if (device == nullptr || logFont == nullptr || font == nullptr)
        return D3DERR_INVALIDCALL;
    auto rasterizer = lf::d3dx::GlyphRasterizer::open(lf::d3dx::requestOf(*logFont));
    if (!rasterizer)
        return E_FAIL;
    // The atlas lives in the managed pool, which is what lets fonts outlive a device Reset.
    IDirect3DTexture8* atlas = nullptr;
    // One level, no usage flags, and A8R8G8B8 to match the texel layout that uploadAtlas writes.
    const HRESULT hr = device->CreateTexture(lf::d3dx::atlasSize, lf::d3dx::atlasSize, 1, 0, D3DFMT_A8R8G8B8,
                                             D3DPOOL_MANAGED, &atlas);
    if (FAILED(hr))
        return hr;
    *font = new lf::d3dx::Font(device, *logFont, std::move(rasterizer), atlas);
    return D3D_OK;
}
