// Build step for "fmod.dll": renames the module's exported "_FSOUND_Name$N" symbols to the
// decorated "_FSOUND_Name@N" in the dynamic symbol table, and rebuilds the SysV symbol hash
// table to match (the module is linked with --hash-style=sysv so no other hash exists).
// Usage: lf_fmod_decorate <shared object>
#include <elf.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

namespace {

// The SysV ELF symbol hash, which the dynamic linker uses to look up names, so the rebuilt table
// must use exactly this value.
std::uint32_t elfHash(const char* name)
{
    std::uint32_t h = 0;
    for (auto c = reinterpret_cast<const unsigned char*>(name); *c; ++c) {
        h = (h << 4) + *c;
        const std::uint32_t g = h & 0xf0000000u;
        if (g)
            h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

// Returns a pointer to count objects of T at offset in the image, or null if they would run past
// its end; offset is checked first so that size - offset cannot wrap.
template <typename T>
T* at(std::vector<char>& image, std::uint64_t offset, std::uint64_t count = 1)
{
    if (offset > image.size() || count * sizeof(T) > image.size() - offset)
        return nullptr;
    return reinterpret_cast<T*>(image.data() + offset);
}

int failWith(const char* file, const char* problem)
{
    std::fprintf(stderr, "lf_fmod_decorate: %s: %s\n", file, problem);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || std::string_view(argv[1]) == "--help") {
        std::fprintf(stderr, "usage: lf_fmod_decorate <shared object>\n"
                             "Renames exported _FSOUND_Name$N symbols to _FSOUND_Name@N in place.\n");
        // --help exits with 0 and a wrong argument count exits with 2.
        return argc == 2 ? 0 : 2;
    }
    const char* path = argv[1];
    std::vector<char> image;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return failWith(path, "cannot be read");
        // The whole file is read into memory, edited there, and written back only once every step
        // has succeeded.
        image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const auto* header = at<Elf64_Ehdr>(image, 0);
    if (!header || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != ELFCLASS64)
        return failWith(path, "not a 64-bit ELF file");
    const auto* sections = at<Elf64_Shdr>(image, header->e_shoff, header->e_shnum);
    if (!sections)
        return failWith(path, "damaged section table");

    const Elf64_Shdr* dynsym = nullptr;
    const Elf64_Shdr* hash = nullptr;
    for (int i = 0; i < header->e_shnum; ++i) {
        // A GNU hash table would still index the old names and is not rebuilt here, so its
        // presence stops the tool.
        if (sections[i].sh_type == SHT_DYNSYM)
            dynsym = &sections[i];
        else if (sections[i].sh_type == SHT_HASH)
            hash = &sections[i];
        else if (sections[i].sh_type == SHT_GNU_HASH)
            return failWith(path, "has a GNU hash table; link it with --hash-style=sysv");
    }
    if (!dynsym || !hash || dynsym->sh_link >= header->e_shnum)
        return failWith(path, "no dynamic symbol or hash table");
    // The sh_link of the dynamic symbol section names its string table.
    const Elf64_Shdr& dynstr = sections[dynsym->sh_link];
    const std::uint64_t symbolCount = dynsym->sh_size / sizeof(Elf64_Sym);
    auto* symbols = at<Elf64_Sym>(image, dynsym->sh_offset, symbolCount);
    char* strings = at<char>(image, dynstr.sh_offset, dynstr.sh_size);
    auto* table = at<std::uint32_t>(image, hash->sh_offset, 2);
    // The SysV hash header is nbucket then nchain, and nchain must equal the number of dynamic
    // symbols.
    if (!symbols || !strings || !table || table[1] != symbolCount)
        return failWith(path, "damaged dynamic tables");
    const std::uint32_t bucketCount = table[0];
    auto* buckets = at<std::uint32_t>(image, hash->sh_offset + 8, std::uint64_t{bucketCount} + symbolCount);
    if (!buckets || bucketCount == 0)
        return failWith(path, "damaged hash table");
    // The chains follow the buckets directly, with one entry per symbol.
    std::uint32_t* chains = buckets + bucketCount;

    int renamed = 0;
    for (std::uint64_t i = 0; i < symbolCount; ++i) {
        if (symbols[i].st_name >= dynstr.sh_size)
            return failWith(path, "damaged symbol name");
        char* name = strings + symbols[i].st_name;
        // strnlen bounds each name to the end of the string table.
        const std::size_t length = strnlen(name, dynstr.sh_size - symbols[i].st_name);
        if (std::string_view(name, length).starts_with("_FSOUND_")) {
            // Only the first $ changes, and the name keeps its length, so the string table layout
            // and every st_name offset stay valid.
            if (char* dollar = static_cast<char*>(std::memchr(name, '$', length))) {
                *dollar = '@';
                ++renamed;
            }
        }
    }
    if (renamed == 0)
        return failWith(path, "exports no _FSOUND_Name$N symbol");

    // Renaming changes the hash of each edited name, so every bucket and chain is rebuilt from
    // scratch.
    std::fill(buckets, buckets + bucketCount + symbolCount, 0u);
    // Symbol 0 is the reserved null symbol and 0 ends a chain, so insertion starts at 1; each
    // symbol is pushed onto the head of its bucket's chain.
    for (std::uint32_t i = 1; i < symbolCount; ++i) {
        const std::uint32_t slot = elfHash(strings + symbols[i].st_name) % bucketCount;
        chains[i] = buckets[slot];
        buckets[slot] = i;
    }

    // The image goes back over the file in one write, after the file is truncated.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(image.data(), static_cast<std::streamsize>(image.size()));
    if (!out)
        return failWith(path, "cannot be written");
    return 0;
}
