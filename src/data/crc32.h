#pragma once
// The CRC-32 of the RAR format (the reflected 0xEDB88320 polynomial, as zip and PNG use).
// Header checksums are its low 16 bits.
#include <array>
#include <cstddef>
#include <cstdint>

// Continues `crc` (0 for a new sum) over `size` bytes.
std::uint32_t crc32Update(std::uint32_t crc, const void* data, std::size_t size);

// The byte-step table: entry i is the register after stepping i through eight bits. Tools
// that must steer a sum to a chosen value invert it.
const std::array<std::uint32_t, 256>& crc32Table();
