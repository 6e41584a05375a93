#pragma once
// A packed show: a copy of the player, the scrambled archive, and the trailer word giving
// the archive's length (data/scramble.h holds the values the player shares).
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

// Scrambles `archive` in place, as stored after the player.
void scrambleArchive(std::span<std::uint8_t> archive);

// The bytes that follow the player: the scrambled archive and the trailer. Throws
// std::runtime_error when the archive is too long for the trailer.
std::vector<std::uint8_t> appendedData(std::vector<std::uint8_t> archive);

// Writes player + appended data to `output` (through a temporary file, then renamed) and
// marks it executable. Throws std::runtime_error naming the file that failed.
void writeShow(const std::filesystem::path& player, std::span<const std::uint8_t> appended,
               const std::filesystem::path& output);
