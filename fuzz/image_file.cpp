// Every image decoder behind the texture loader (BMP, JPEG, TGA, PNG, PPM and DDS, chosen by
// the file's own bytes): bad, truncated or oversized files give no image.
#include "platform/d3dx8/image_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto file = lf::d3dx::decodeImageFile(data, size);
    if (!file)
        return 0;
    for (const lf::d3dx::Image& image : file->surfaces) {
        if (image.argb.size() != std::size_t(image.width) * image.height)
            std::abort();
    }
    return 0;
}
