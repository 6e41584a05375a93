#pragma once
// Block kinds, flags and fixed sizes of the RAR 2.9 / 3.x archive format, as far as the
// player's reader and the packing tool use them. All fields are little-endian.
#include <cstdint>

namespace rar {

inline constexpr std::uint8_t markerSignature[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};

inline constexpr std::uint8_t mainBlock = 0x73;
inline constexpr std::uint8_t fileBlock = 0x74;
inline constexpr std::uint8_t commentBlock = 0x75;
inline constexpr std::uint8_t extraInfoBlock = 0x76;
inline constexpr std::uint8_t oldSubBlock = 0x77;
inline constexpr std::uint8_t recoveryBlock = 0x78;
inline constexpr std::uint8_t signatureBlock = 0x79;
inline constexpr std::uint8_t newSubBlock = 0x7A;
inline constexpr std::uint8_t endBlock = 0x7B;

// Main header flags.
inline constexpr std::uint16_t mainVolume = 0x0001;
inline constexpr std::uint16_t mainLocked = 0x0004;
inline constexpr std::uint16_t mainSolid = 0x0008;
inline constexpr std::uint16_t mainEncryptedHeaders = 0x0080;

// File header flags.
inline constexpr std::uint16_t fileSplitBefore = 0x0001;
inline constexpr std::uint16_t fileSplitAfter = 0x0002;
inline constexpr std::uint16_t fileEncrypted = 0x0004;
inline constexpr std::uint16_t fileSolid = 0x0010;
// Dictionary size: 64 KiB << ((flags & mask) >> 5); the value 7 marks a directory.
inline constexpr std::uint16_t fileDictionaryMask = 0x00E0;
inline constexpr std::uint16_t fileDictionary4M = 0x00C0;
inline constexpr std::uint16_t fileLarge = 0x0100;
inline constexpr std::uint16_t fileUnicodeName = 0x0200;
// Any block: a data area follows the header (for file blocks its size is PACK_SIZE).
inline constexpr std::uint16_t longBlock = 0x8000;
// End block: may be skipped by readers that do not know it.
inline constexpr std::uint16_t skipIfUnknown = 0x4000;

inline constexpr std::uint8_t unpackVersion29 = 29;
inline constexpr std::uint8_t methodStored = 0x30;
inline constexpr std::uint8_t hostWindows = 2;
inline constexpr std::uint32_t attributeArchive = 0x20;

inline constexpr std::uint16_t baseHeaderSize = 7;
inline constexpr std::uint16_t mainHeaderSize = 13;
// HEAD_SIZE of a file block without the high size fields: 32 bytes plus the name.
inline constexpr std::uint16_t fileHeaderFixedSize = 32;
inline constexpr std::uint32_t maxNameLength = 1023;

} // namespace rar
