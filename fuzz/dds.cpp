// The DDS reader behind the texture loader: bad, truncated or oversized files give no image.
#include "platform/d3dx8/image_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto file = lf::d3dx::decodeDds(data, size);
    if (file && file->surfaces.size() != std::size_t(file->levels) * (file->cube ? 6 : 1))
        std::abort();
    return 0;
}
