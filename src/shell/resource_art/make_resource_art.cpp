// Build step: paints the executable's pictures procedurally and writes them as one C++ source
// of byte arrays, so the player carries them in its read-only data like linked-in resources.
//   loading picture  - baseline JPEG, 1024 x 1024, three components
//   bitmap 160       - the settings dialog's banner, 231 x 70, 24-bit BMP file bytes
//   icon 102         - the window icon, 32 x 32 with alpha, PNG file bytes
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

struct Colour {
    double r, g, b;
};

Colour mix(Colour a, Colour b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

unsigned char toByte(double v)
{
    if (v <= 0.0)
        return 0;
    if (v >= 1.0)
        return 255;
    return static_cast<unsigned char>(v * 255.0 + 0.5);
}

// Dusk-coloured interference rings over a vertical gradient; the lower band where the
// progress bar sits stays calm and dark so the bar reads well on it.
Colour loadingArt(double x, double y)
{
    const Colour top{0.05, 0.03, 0.10};
    const Colour bottom{0.30, 0.16, 0.32};
    Colour c = mix(top, bottom, y);
    const double d1 = std::hypot(x - 0.30, y - 0.38);
    const double d2 = std::hypot(x - 0.72, y - 0.30);
    const double rings = 0.5 + 0.5 * std::sin(d1 * 70.0) * std::sin(d2 * 55.0);
    const double glow = std::exp(-d1 * 4.5) + 0.7 * std::exp(-d2 * 5.5);
    const double calm = y > 0.70 ? std::max(0.0, 1.0 - (y - 0.70) * 8.0) : 1.0;
    const double lift = (rings * 0.35 + glow * 0.55) * calm;
    c.r += lift * 0.53;
    c.g += lift * 0.38;
    c.b += lift * 0.55;
    return c;
}

Colour bannerArt(double x, double y)
{
    Colour c = mix(Colour{0.16, 0.08, 0.22}, Colour{0.53, 0.38, 0.55}, x);
    const double wave = 0.5 + 0.5 * std::sin(x * 18.0 + std::sin(y * 6.0) * 2.0);
    const double band = std::exp(-std::pow((y - 0.5 - 0.18 * std::sin(x * 7.0)) * 6.0, 2.0));
    c.r += band * wave * 0.35;
    c.g += band * wave * 0.30;
    c.b += band * wave * 0.40;
    return c;
}

Bytes paintRgb(int width, int height, Colour (*art)(double, double))
{
    Bytes pixels;
    pixels.reserve(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Colour c = art((x + 0.5) / width, (y + 0.5) / height);
            pixels.push_back(toByte(c.r));
            pixels.push_back(toByte(c.g));
            pixels.push_back(toByte(c.b));
        }
    }
    return pixels;
}

// A ringed disc with soft edges on a transparent ground.
Bytes paintIcon(int size)
{
    Bytes pixels;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double dx = (x + 0.5) / size - 0.5;
            const double dy = (y + 0.5) / size - 0.5;
            const double r = std::hypot(dx, dy) * 2.0;
            const double ring = 0.5 + 0.5 * std::cos(r * 14.0);
            const Colour c = mix(Colour{0.95, 0.80, 0.98}, Colour{0.53, 0.38, 0.55}, ring * r);
            pixels.push_back(toByte(c.r));
            pixels.push_back(toByte(c.g));
            pixels.push_back(toByte(c.b));
            pixels.push_back(toByte((1.0 - r) * 12.0));
        }
    }
    return pixels;
}

void appendBytes(void* context, void* data, int size)
{
    auto* out = static_cast<Bytes*>(context);
    const auto* bytes = static_cast<const unsigned char*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

void writeArray(std::ostream& out, const char* name, const Bytes& bytes)
{
    out << "extern const unsigned char " << name << "[] = {";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out << (i % 20 == 0 ? "\n    " : " ") << static_cast<unsigned>(bytes[i]) << ",";
    }
    out << "\n};\nextern const std::size_t " << name << "Size = " << bytes.size() << ";\n\n";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || std::string(argv[1]) == "--help") {
        std::cerr << "usage: make_resource_art OUTPUT.cpp\n"
                     "Paints the loading picture, bitmap 160 and icon 102 and writes them as "
                     "byte arrays.\n";
        return argc == 2 ? 0 : 2;
    }

    Bytes picture;
    const Bytes pictureRgb = paintRgb(1024, 1024, loadingArt);
    Bytes banner;
    const Bytes bannerRgb = paintRgb(231, 70, bannerArt);
    Bytes icon;
    const Bytes iconRgba = paintIcon(32);
    if (!stbi_write_jpg_to_func(appendBytes, &picture, 1024, 1024, 3, pictureRgb.data(), 90) ||
        !stbi_write_bmp_to_func(appendBytes, &banner, 231, 70, 3, bannerRgb.data()) ||
        !stbi_write_png_to_func(appendBytes, &icon, 32, 32, 4, iconRgba.data(), 32 * 4)) {
        std::cerr << "make_resource_art: encoding a picture failed\n";
        return 1;
    }

    std::ofstream out(argv[1], std::ios::binary);
    out << "// Generated by make_resource_art; do not edit.\n"
           "#include \"shell/executable_resources.h\"\n"
           "#include \"platform/win32/resources.h\"\n\n";
    writeArray(out, "loadingPictureJpeg", picture);
    writeArray(out, "dialogBitmap160", banner);
    writeArray(out, "windowIcon102", icon);
    // LoadIconA and LoadBitmapA find the pictures in the platform's resource table.
    out << "namespace {\n"
           "const bool registered = [] {\n"
           "    win32::registerResource(win32::ResourceKind::icon, 102, {windowIcon102, "
           "windowIcon102Size});\n"
           "    win32::registerResource(win32::ResourceKind::bitmap, 160, {dialogBitmap160, "
           "dialogBitmap160Size});\n"
           "    return true;\n"
           "}();\n"
           "}  // namespace\n";
    out.close();
    if (!out) {
        std::cerr << "make_resource_art: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
