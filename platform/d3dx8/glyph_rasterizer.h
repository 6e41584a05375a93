#pragma once
// Glyphs of a LOGFONT-like request: fontconfig picks the closest installed face for the face
// name, weight and slant; FreeType sizes it the way LOGFONT heights mean (a positive height is
// the cell height, ascent plus descent; a negative one the em height) and renders 8-bit
// coverage. Owns its FreeType library and face; not shared between threads.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace lf::d3dx {

struct FontRequest {
    std::string faceName;
    int height = 0; // lfHeight; 0 asks for the default cell height
    int weight = 0; // lfWeight, 100..900; 0 means normal (400)
    bool italic = false;
};

struct GlyphBitmap {
    int advance = 0; // pen movement in whole pixels
    int left = 0;    // bitmap's left edge relative to the pen
    int top = 0;     // bitmap's top edge above the baseline
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> coverage; // width x height, row 0 at the top
};

class GlyphRasterizer {
public:
    // None when fontconfig finds no face or FreeType cannot size it.
    static std::unique_ptr<GlyphRasterizer> open(const FontRequest& request);
    ~GlyphRasterizer();
    GlyphRasterizer(const GlyphRasterizer&) = delete;
    GlyphRasterizer& operator=(const GlyphRasterizer&) = delete;

    int ascent() const { return ascent_; }         // baseline below the line's top, pixels
    int lineHeight() const { return lineHeight_; } // ascent plus descent, pixels
    const std::string& familyName() const { return family_; }

    int advance(char32_t ch);
    GlyphBitmap render(char32_t ch);

private:
    struct Handles;
    explicit GlyphRasterizer(std::unique_ptr<Handles> handles);

    std::unique_ptr<Handles> handles_;
    std::string family_;
    int ascent_ = 0;
    int lineHeight_ = 0;
    std::unordered_map<char32_t, int> advances_;
};

} // namespace lf::d3dx
