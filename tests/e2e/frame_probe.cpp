// frame_probe: the size of a captured frame and the brightness of one rectangle of it, for the
// end-to-end scripts. Prints "<width> <height> <max> <mean>": the largest colour channel value
// in the rectangle and the mean of all its channel values (rounded down), each 0-255.
#include <stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

void usage(std::FILE* out)
{
    std::fputs("usage: frame_probe <picture> [<left> <top> <right> <bottom>]\n"
               "Prints \"<width> <height> <max> <mean>\" of the picture's colour channels inside\n"
               "the rectangle (pixels left..right-1, top..bottom-1; the whole picture by\n"
               "default). Exit status 1 when the picture cannot be read or the rectangle is\n"
               "empty or leaves the picture.\n",
               out);
}

bool parseCoordinate(const char* text, long& value)
{
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    // Accepts only text that strtol reads to its end: "12" and "-3" pass, while "" and "12px"
    // fail.
    return *text != '\0' && *end == '\0';
}

}  // namespace

int main(int argc, char** argv)
{
    // Help is given only when it is the sole argument.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        usage(stdout);
        return 0;
    }
    // Exit status 2 marks a usage error, and 1 marks a picture or rectangle that cannot be used.
    if (argc != 2 && argc != 6) {
        usage(stderr);
        return 2;
    }
    const char* path = argv[1];
    int width = 0, height = 0, channels = 0;
    const std::unique_ptr<unsigned char, void (*)(void*)> pixels(
        stbi_load(path, &width, &height, &channels, 3), stbi_image_free);
    if (!pixels) {
        std::fprintf(stderr, "frame_probe: %s: cannot read the picture (%s)\n", path, stbi_failure_reason());
        return 1;
    }

    // right and bottom are exclusive, so by default the rectangle is the whole picture.
    long left = 0, top = 0, right = width, bottom = height;
    if (argc == 6 && !(parseCoordinate(argv[2], left) && parseCoordinate(argv[3], top) &&
                       parseCoordinate(argv[4], right) && parseCoordinate(argv[5], bottom))) {
        std::fprintf(stderr, "frame_probe: the rectangle must be four whole numbers\n");
        return 2;
    }
    // Rejecting left >= right and top >= bottom keeps count above zero for the division below.
    if (left < 0 || top < 0 || right > width || bottom > height || left >= right || top >= bottom) {
        std::fprintf(stderr, "frame_probe: %s: rectangle %ld,%ld-%ld,%ld is empty or outside the %dx%d picture\n",
                     path, left, top, right, bottom, width, height);
        return 1;
    }

    unsigned max = 0;
    unsigned long long sum = 0;
    for (long y = top; y < bottom; ++y) {
        // The row starts at (y * width + left) * 3; for width 16, y 2 and left 4 that is byte 108.
        const unsigned char* row = pixels.get() + (static_cast<std::size_t>(y) * width + left) * 3;
        for (long i = 0; i < (right - left) * 3; ++i) {
            max = row[i] > max ? row[i] : max;
            sum += row[i];
        }
    }
    // Counts every channel value in the rectangle: a 4 x 2 rectangle gives 24, and the integer
    // division rounds the mean down.
    const unsigned long long count = static_cast<unsigned long long>(right - left) * (bottom - top) * 3;
    std::printf("%d %d %u %llu\n", width, height, max, sum / count);
    return 0;
}
