/*
 * Turns a LOGFONT-like request into FreeType glyphs. findFace builds a fontconfig pattern from the
 * name, weight and slant, limited to scalable faces. It applies the configuration and default
 * substitutions and returns the best match's file and face index. open loads that face, takes its
 * cell metrics from the OS/2 Windows metrics or the horizontal header, and sets the pixel size
 * according to the sign of the height. advance caches each code point's pen movement. render
 * returns top-down 8-bit coverage.
 */
#include "platform/d3dx8/glyph_rasterizer.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace lf::d3dx {
namespace {

// Cell height used when lfHeight is 0.
constexpr int defaultCellHeight = 16;

struct FoundFace {
    std::string file;
    int index = 0;
};

FoundFace findFace(const FontRequest& request)
{
    // An empty FoundFace is the failure signal; open checks for an empty file name.
    if (!FcInit())
        return {};
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), &FcPatternDestroy);
    if (!pattern)
        return {};
    // Without a family name, fontconfig's default family is matched.
    if (!request.faceName.empty())
        FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(request.faceName.c_str()));
    // Clamps the weight to 1000 and uses 400 for 0 or negative values. It is then converted from
    // the OpenType scale to fontconfig's own weight scale.
    const int weight = request.weight > 0 ? std::min(request.weight, 1000) : 400;
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern.get(), FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    // Both substitution steps must run on the pattern before FcFontMatch.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> match(FcFontMatch(nullptr, pattern.get(), &result),
                                                                  &FcPatternDestroy);
    FcChar8* file = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch)
        return {};
    FoundFace found{reinterpret_cast<const char*>(file), 0};
    // Leaves index 0 when the match has no FC_INDEX.
    FcPatternGetInteger(match.get(), FC_INDEX, 0, &found.index);
    return found;
}

} // namespace

struct GlyphRasterizer::Handles {
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    // The face belongs to the library, so it is freed first.
    ~Handles()
    {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

GlyphRasterizer::GlyphRasterizer(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}

GlyphRasterizer::~GlyphRasterizer() = default;

std::unique_ptr<GlyphRasterizer> GlyphRasterizer::open(const FontRequest& request)
{
    const FoundFace found = findFace(request);
    if (found.file.empty())
        return nullptr;
    auto handles = std::make_unique<Handles>();
    // On any early return, Handles' destructor frees whatever was created.
    if (FT_Init_FreeType(&handles->library) != 0 ||
        FT_New_Face(handles->library, found.file.c_str(), found.index, &handles->face) != 0)
        return nullptr;
    FT_Face face = handles->face;
    // units_per_EM is used as a divisor below.
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0)
        return nullptr;

    // The cell is what the Windows metrics of the OS/2 table span; other faces use the
    // horizontal header's ascender and descender.
    double ascender = face->ascender, descender = -double(face->descender);
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType sets version to 0xFFFF when a face has no usable OS/2 table.
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        ascender = os2->usWinAscent;
        descender = os2->usWinDescent;
    }
    if (ascender + descender <= 0)
        return nullptr;

    std::unique_ptr<GlyphRasterizer> rasterizer(new GlyphRasterizer(std::move(handles)));
    double pixelsPerEm = 0;
    // Example: -16 with units_per_EM 2048, usWinAscent 1900 and usWinDescent 500 gives ascent
    // lround(14.84) = 15, descent lround(3.91) = 4, so lineHeight is 19.
    if (request.height < 0) {
        pixelsPerEm = -double(request.height);
        rasterizer->ascent_ = int(std::lround(ascender * pixelsPerEm / face->units_per_EM));
        rasterizer->lineHeight_ =
            rasterizer->ascent_ + int(std::lround(descender * pixelsPerEm / face->units_per_EM));
    } else {
        // Example: the same face with cell 16 gives 16 × 2048 / 2400 = 13.65 pixels per em, ascent
        // lround(12.67) = 13, and lineHeight 16.
        const int cell = request.height > 0 ? request.height : defaultCellHeight;
        pixelsPerEm = cell * double(face->units_per_EM) / (ascender + descender);
        rasterizer->ascent_ = int(std::lround(cell * ascender / (ascender + descender)));
        rasterizer->lineHeight_ = cell;
    }
    // The size is in 26.6 fixed point, and at 72 dpi points equal pixels. For example, 13.65 × 64
    // rounds to 874.
    if (FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(pixelsPerEm * 64)), 72, 72) != 0)
        return nullptr;
    rasterizer->family_ = face->family_name ? face->family_name : "";
    return rasterizer;
}

int GlyphRasterizer::advance(char32_t ch)
{
    if (const auto it = advances_.find(ch); it != advances_.end())
        return it->second;
    int advance = 0;
    // A failed load caches an advance of 0, so the character is not loaded again.
    if (FT_Load_Char(handles_->face, ch, FT_LOAD_DEFAULT) == 0)
        advance = int((handles_->face->glyph->advance.x + 32) >> 6);
    advances_.emplace(ch, advance);
    return advance;
}

GlyphBitmap GlyphRasterizer::render(char32_t ch)
{
    GlyphBitmap glyph;
    if (FT_Load_Char(handles_->face, ch, FT_LOAD_RENDER) != 0)
        return glyph;
    const FT_GlyphSlot slot = handles_->face->glyph;
    glyph.advance = int((slot->advance.x + 32) >> 6);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    const FT_Bitmap& bitmap = slot->bitmap;
    // Non-gray bitmaps and empty ones keep their metrics but have no coverage, so the font treats
    // them as blank.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.width == 0 || bitmap.rows == 0)
        return glyph;
    glyph.width = bitmap.width;
    glyph.height = bitmap.rows;
    glyph.coverage.resize(std::size_t(glyph.width) * glyph.height);
    // Rows can be padded, so the pitch may exceed the width. Only width bytes of each row are
    // copied.
    const std::size_t pitch = std::size_t(std::abs(bitmap.pitch));
    for (std::uint32_t y = 0; y < glyph.height; ++y) {
        // A negative pitch stores the rows bottom-up.
        const std::uint32_t row = bitmap.pitch < 0 ? glyph.height - 1 - y : y;
        std::memcpy(&glyph.coverage[std::size_t(y) * glyph.width], bitmap.buffer + row * pitch, glyph.width);
    }
    return glyph;
}

} // namespace lf::d3dx
