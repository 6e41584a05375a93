// The archive walk and unpack: the input is a whole executable file (any bytes, the scrambled
// archive, the trailer) read through DataArchive by path, as the packing tool's list does.
// The archive's own text failures are the only way out.
#include "data/data_archive.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

const std::string& executablePath()
{
    static const std::string path = "/tmp/lf-fuzz-archive-" + std::to_string(getpid());
    return path;
}

bool writeExecutable(const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(executablePath().c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!writeExecutable(data, size))
        return 0;
    try {
        const DataArchive archive(executablePath().c_str());
    } catch (const char*) {
    } catch (const std::string&) {
    }
    std::remove(executablePath().c_str());
    return 0;
}
