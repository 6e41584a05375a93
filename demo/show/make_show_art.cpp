// Paints the sample show's pictures into a content folder: a plasma backdrop (JPEG), the
// title with a soft glow (PNG with alpha), interference rings (TGA), a grid (BMP), the
// credits (PNG with alpha), and the 3D scene's textures: floor tiles, a soft spark for its
// sprites (PNG with alpha) and the bands of its swaying stalk, and an iris mask (PNG whose
// alpha falls from the centre outwards) for a stencil dissolve, and the two pictures the vault
// scene's lights project: a leaded window and a lamp's round beam. Everything is computed here;
// no outside art is used.
// Usage: make_show_art <content-dir>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr float pi = 3.14159265f;

struct Picture {
    int width, height;
    std::vector<std::uint8_t> rgba;

    Picture(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w) * h * 4, 0) {}

    std::uint8_t* at(int x, int y) { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

std::uint8_t toByte(float v)
{
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// A 5 x 7 upper-case font: one row per byte, bit 4 is the leftmost column.
const std::array<std::uint8_t, 7>& glyph(char c)
{
    static const std::array<std::uint8_t, 7> blank{};
    struct Entry {
        char c;
        std::array<std::uint8_t, 7> rows;
    };
    static const Entry font[] = {
        {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
        {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
        {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
        {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
        {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
        {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}}, {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
        {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}}, {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
        {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
        {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
        {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
        {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
        {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
        {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
        {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    };
    for (const Entry& entry : font) {
        if (entry.c == c)
            return entry.rows;
    }
    return blank;
}

// Coverage (0 or 1) of text drawn with `scale`-pixel cells, centred on (cx, cy).
std::vector<float> textMask(const Picture& picture, std::string_view text, int scale, int cx, int cy)
{
    std::vector<float> mask(static_cast<std::size_t>(picture.width) * picture.height, 0.0f);
    const int advance = 6 * scale;
    const int left = cx - static_cast<int>(text.size()) * advance / 2 + scale / 2;
    const int top = cy - 7 * scale / 2;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto& rows = glyph(text[i]);
        for (int row = 0; row < 7; ++row) {
            for (int column = 0; column < 5; ++column) {
                if (!(rows[row] & (0x10 >> column)))
                    continue;
                for (int y = 0; y < scale; ++y) {
                    for (int x = 0; x < scale; ++x) {
                        const int px = left + static_cast<int>(i) * advance + column * scale + x;
                        const int py = top + row * scale + y;
                        if (px >= 0 && py >= 0 && px < picture.width && py < picture.height)
                            mask[static_cast<std::size_t>(py) * picture.width + px] = 1.0f;
                    }
                }
            }
        }
    }
    return mask;
}

// A separable box blur, run twice: a cheap soft glow around the text.
std::vector<float> blur(std::vector<float> values, int width, int height, int radius)
{
    std::vector<float> temp(values.size());
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                float sum = 0.0f;
                for (int k = -radius; k <= radius; ++k)
                    sum += values[static_cast<std::size_t>(y) * width + std::clamp(x + k, 0, width - 1)];
                temp[static_cast<std::size_t>(y) * width + x] = sum / (2 * radius + 1);
            }
        }
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                float sum = 0.0f;
                for (int k = -radius; k <= radius; ++k)
                    sum += temp[static_cast<std::size_t>(std::clamp(y + k, 0, height - 1)) * width + x];
                values[static_cast<std::size_t>(y) * width + x] = sum / (2 * radius + 1);
            }
        }
    }
    return values;
}

// Glowing text on a transparent background.
Picture glowingText(int width, int height, const std::vector<std::pair<std::string, int>>& lines, float r,
                    float g, float b)
{
    Picture picture(width, height);
    std::vector<float> mask(static_cast<std::size_t>(width) * height, 0.0f);
    const int lineHeight = height / static_cast<int>(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& [text, scale] = lines[i];
        const std::vector<float> line =
            textMask(picture, text, scale, width / 2, lineHeight * static_cast<int>(i) + lineHeight / 2);
        for (std::size_t p = 0; p < mask.size(); ++p)
            mask[p] = std::max(mask[p], line[p]);
    }
    const std::vector<float> glow = blur(mask, width, height, 6);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t p = static_cast<std::size_t>(y) * width + x;
            const float core = mask[p];
            const float halo = std::min(1.0f, glow[p] * 2.2f);
            std::uint8_t* texel = picture.at(x, y);
            texel[0] = toByte(core + (1.0f - core) * r);
            texel[1] = toByte(core + (1.0f - core) * g);
            texel[2] = toByte(core + (1.0f - core) * b);
            texel[3] = toByte(std::max(core, halo * 0.85f));
        }
    }
    return picture;
}

Picture plasma(int size)
{
    Picture picture(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float u = static_cast<float>(x) / size, v = static_cast<float>(y) / size;
            const float a = std::sin(u * 9.0f) + std::sin(v * 7.0f + u * 3.0f) +
                            std::sin(std::hypot(u - 0.5f, v - 0.6f) * 18.0f);
            const float t = a / 3.0f;
            std::uint8_t* texel = picture.at(x, y);
            texel[0] = toByte(0.20f + 0.25f * std::sin(t * pi + 0.3f));
            texel[1] = toByte(0.10f + 0.20f * std::sin(t * pi + 2.0f));
            texel[2] = toByte(0.35f + 0.35f * std::sin(t * pi + 4.0f));
            texel[3] = 255;
        }
    }
    return picture;
}

Picture rings(int size)
{
    Picture picture(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float u = static_cast<float>(x) / size - 0.5f, v = static_cast<float>(y) / size - 0.5f;
            const float d1 = std::hypot(u - 0.12f, v), d2 = std::hypot(u + 0.12f, v);
            const float wave = 0.5f + 0.5f * std::cos((d1 - d2) * 90.0f) * std::cos((d1 + d2) * 40.0f);
            const float fade = std::clamp(1.0f - std::hypot(u, v) * 2.0f, 0.0f, 1.0f);
            std::uint8_t* texel = picture.at(x, y);
            texel[0] = toByte(wave * fade * 1.0f);
            texel[1] = toByte(wave * fade * 0.55f);
            texel[2] = toByte(wave * fade * 0.15f);
            texel[3] = 255;
        }
    }
    return picture;
}

Picture grid(int size)
{
    Picture picture(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const bool line = x % 32 < 2 || y % 32 < 2;
            const float shade = static_cast<float>(x + y) / (2.0f * size);
            std::uint8_t* texel = picture.at(x, y);
            texel[0] = toByte(line ? 0.2f + 0.6f * shade : 0.02f);
            texel[1] = toByte(line ? 0.9f - 0.4f * shade : 0.04f);
            texel[2] = toByte(line ? 0.9f : 0.08f);
            texel[3] = 255;
        }
    }
    return picture;
}

// A small integer hash to a float in 0..1: the per-tile shades of the floor.
float hash01(int x, int y)
{
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

// Four by four stone tiles in cool greys with dark grout, each tile a little different.
Picture tiles(int size)
{
    Picture picture(size, size);
    const int tile = size / 4;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int tx = x / tile, ty = y / tile;
            const int gx = std::min(x % tile, tile - 1 - x % tile), gy = std::min(y % tile, tile - 1 - y % tile);
            const float edge = std::clamp(static_cast<float>(std::min(gx, gy)) / 3.0f, 0.0f, 1.0f);
            const float shade = 0.55f + 0.3f * hash01(tx, ty) + 0.05f * std::sin(x * 0.9f + y * 0.4f);
            std::uint8_t* texel = picture.at(x, y);
            texel[0] = toByte(shade * 0.85f * edge + 0.06f * (1 - edge));
            texel[1] = toByte(shade * 0.88f * edge + 0.06f * (1 - edge));
            texel[2] = toByte(shade * 1.0f * edge + 0.08f * (1 - edge));
            texel[3] = 255;
        }
    }
    return picture;
}

// A round glow, white at its core and cyan outwards, its alpha falling to 0 at the rim.
Picture spark(int size)
{
    Picture picture(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float u = (x + 0.5f) / size * 2 - 1, v = (y + 0.5f) / size * 2 - 1;
            const float fall = std::clamp(1.0f - std::hypot(u, v), 0.0f, 1.0f);
            const float core = fall * fall * fall;
            std::uint8_t* texel = picture.at(x, y);
            texel[0] = toByte(0.45f + 0.55f * core * 2);
            texel[1] = toByte(0.85f + 0.15f * core * 2);
            texel[2] = 255;
            texel[3] = toByte(fall * fall);
        }
    }
    return picture;
}

// Bands along v, teal and gold with soft edges: they show how the stalk bends.
Picture bands(int size)
{
    Picture picture(size, size);
    for (int y = 0; y < size; ++y) {
        const float wave = 0.5f + 0.5f * std::cos(static_cast<float>(y) / size * 16 * pi);
        for (int x = 0; x < size; ++x) {
            std::uint8_t* texel = picture.at(x, y);
            texel[0] = toByte(0.15f + 0.8f * wave);
            texel[1] = toByte(0.55f + 0.25f * wave);
            texel[2] = toByte(0.6f - 0.45f * wave);
            texel[3] = 255;
        }
    }
    return picture;
}

// White, its alpha falling from 1 at the centre to 0 before the corners, with a six-fold
// ripple: as a stencil mask with a falling threshold it opens a picture from the middle.
Picture iris(int size)
{
    Picture picture(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float u = (x + 0.5f) / size - 0.5f, v = (y + 0.5f) / size - 0.5f;
            const float r = std::hypot(u, v) / 0.7071f;
            const float ripple = 0.08f * std::sin(6.0f * std::atan2(v, u));
            std::uint8_t* texel = picture.at(x, y);
            texel[0] = texel[1] = texel[2] = 255;
            texel[3] = toByte(std::clamp(1.0f - 1.25f * r + ripple, 0.0f, 1.0f));
        }
    }
    return picture;
}

// A projected picture must be black at its rim: the projection clamps its coordinates, so the
// rim colour is what the light casts outside its cone.
float rimFade(float u, float v, float width)
{
    const float edge = std::min(std::min(u, 1.0f - u), std::min(v, 1.0f - v));
    return std::clamp(edge / width, 0.0f, 1.0f);
}

// A leaded window of three by two panes under a round arch, warm white, on black.
Picture window(int size)
{
    Picture picture(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float u = (x + 0.5f) / size, v = (y + 0.5f) / size;
            // The opening: x in 0.2..0.8, y from the arch's top (0.12) down to 0.88.
            const float px = (u - 0.2f) / 0.6f, py = (v - 0.12f) / 0.76f;
            const bool inRect = px > 0 && px < 1 && py > 0.3f && py < 1;
            const bool inArch = std::hypot(px - 0.5f, (py - 0.3f) * 0.76f / 0.6f) < 0.5f && py <= 0.3f;
            // Mullions: two vertical bars and one crossbar, plus thin leading in a diamond lattice.
            const bool bar = std::fabs(px - 1.0f / 3) < 0.025f || std::fabs(px - 2.0f / 3) < 0.025f ||
                             std::fabs(py - 0.62f) < 0.02f;
            const float lattice = std::min(std::fabs(std::sin((px + py) * 5 * pi)), std::fabs(std::sin((px - py) * 5 * pi)));
            const float lead = lattice < 0.08f ? 0.25f : 1.0f;
            const float light = (inRect || inArch) && !bar ? lead * (0.85f + 0.15f * (1.0f - py)) : 0.0f;
            std::uint8_t* texel = picture.at(x, y);
            texel[0] = toByte(light * 1.0f);
            texel[1] = toByte(light * 0.82f);
            texel[2] = toByte(light * 0.55f);
            texel[3] = 255;
        }
    }
    return picture;
}

// A lamp's beam: a bright, slightly cool disc with a soft edge and a faint outer ring.
Picture lamp(int size)
{
    Picture picture(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float u = (x + 0.5f) / size, v = (y + 0.5f) / size;
            const float r = std::hypot(u - 0.5f, v - 0.5f) * 2.0f;
            const float disc = std::clamp((0.78f - r) / 0.18f, 0.0f, 1.0f);
            const float ring = 0.25f * std::exp(-std::pow((r - 0.86f) / 0.04f, 2.0f));
            const float light = (disc * (0.8f + 0.2f * (1.0f - r)) + ring) * rimFade(u, v, 0.04f);
            std::uint8_t* texel = picture.at(x, y);
            texel[0] = toByte(light * 0.7f);
            texel[1] = toByte(light * 0.88f);
            texel[2] = toByte(light * 1.0f);
            texel[3] = 255;
        }
    }
    return picture;
}

bool writeAll(const std::string& folder)
{
    const Picture backdrop = plasma(512);
    const Picture title = glowingText(1024, 256, {{"LUMENFORGE", 14}}, 0.35f, 0.75f, 1.0f);
    const Picture ring = rings(512);
    const Picture lines = grid(256);
    const Picture credits = glowingText(1024, 512,
                                        {{"A SAMPLE SHOW", 8}, {"PAINTED AND PLAYED", 6}, {"BY LUMENFORGE", 6}},
                                        1.0f, 0.55f, 0.2f);
    const Picture floor = tiles(256);
    const Picture glow = spark(64);
    const Picture stripes = bands(128);
    const Picture mask = iris(256);
    const Picture pane = window(256);
    const Picture beam = lamp(256);
    auto path = [&](const char* name) { return folder + "/" + name; };
    return stbi_write_jpg(path("backdrop.jpg").c_str(), backdrop.width, backdrop.height, 4, backdrop.rgba.data(), 92) &&
           stbi_write_png(path("title.png").c_str(), title.width, title.height, 4, title.rgba.data(), title.width * 4) &&
           stbi_write_tga(path("rings.tga").c_str(), ring.width, ring.height, 4, ring.rgba.data()) &&
           stbi_write_bmp(path("grid.bmp").c_str(), lines.width, lines.height, 4, lines.rgba.data()) &&
           stbi_write_png(path("credits.png").c_str(), credits.width, credits.height, 4, credits.rgba.data(),
                          credits.width * 4) &&
           stbi_write_png(path("tiles.png").c_str(), floor.width, floor.height, 4, floor.rgba.data(), floor.width * 4) &&
           stbi_write_png(path("spark.png").c_str(), glow.width, glow.height, 4, glow.rgba.data(), glow.width * 4) &&
           stbi_write_png(path("bands.png").c_str(), stripes.width, stripes.height, 4, stripes.rgba.data(),
                          stripes.width * 4) &&
           stbi_write_png(path("iris.png").c_str(), mask.width, mask.height, 4, mask.rgba.data(), mask.width * 4) &&
           stbi_write_png(path("window.png").c_str(), pane.width, pane.height, 4, pane.rgba.data(), pane.width * 4) &&
           stbi_write_png(path("lamp.png").c_str(), beam.width, beam.height, 4, beam.rgba.data(), beam.width * 4);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || std::string_view(argv[1]) == "--help") {
        std::fprintf(stderr, "usage: make_show_art <content-dir>\n"
                             "Paints the sample show's pictures into the folder.\n");
        return argc == 2 ? 0 : 2;
    }
    if (!writeAll(argv[1])) {
        std::fprintf(stderr, "make_show_art: cannot write the pictures into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
