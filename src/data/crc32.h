#pragma once
// The CRC-32 of the RAR format (the reflected 0xEDB88320 polynomial, as zip and PNG use).
// Header checksums are its low 16 bits.
#include <cstddef>
#include <cstdint>

// Continues `crc` (0 for a new sum) over `size` bytes.
std::uint32_t crc32Update(std::uint32_t crc, const void* data, std::size_t size);
