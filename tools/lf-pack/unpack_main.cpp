// lf-unpack: the player's own archive reader in a program of its own. lf-pack runs it to read
// packed shows (list, extract, and the read-back check after packing), so that lf-pack itself
// never links the UnRAR library, whose licence does not allow it in a program that makes RAR
// archives.
//
// Usage: lf-unpack SHOW. Writes every file of the show to stdout, in name order, each as
// [u32 name length][name][u64 size][bytes] (little endian); exit status 0. When the player
// would refuse the show, writes its message to stderr and ends with status 1.
#include "tool_version.h"

#include "data/data_archive.h"

#include <cstdint>
#include <cstdio>

namespace {

bool writeAll(const void* data, std::size_t size)
{
    return std::fwrite(data, 1, size, stdout) == size;
}

bool writeNumber(std::uint64_t value, int bytes)
{
    std::uint8_t little[8];
    for (int i = 0; i < bytes; ++i)
        little[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return writeAll(little, static_cast<std::size_t>(bytes));
}

} // namespace

int main(int argc, char** argv)
{
    if (printVersionWhenAsked(argc, argv, "lf-unpack"))
        return 0;
    if (argc != 2) {
        std::fputs("usage: lf-unpack SHOW (writes the show's files to stdout for lf-pack)\n", stderr);
        return 2;
    }
    try {
        const DataArchive archive(argv[1]);
        for (const auto& [name, bytes] : archive.files()) {
            if (!writeNumber(name.size(), 4) || !writeAll(name.data(), name.size())
                || !writeNumber(bytes.size(), 8) || !writeAll(bytes.data(), bytes.size())) {
                std::fputs("cannot write the files out\n", stderr);
                return 1;
            }
        }
    } catch (const char* text) {
        std::fprintf(stderr, "%s\n", text);
        return 1;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
