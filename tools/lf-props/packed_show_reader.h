#pragma once
// Reads a packed show (any file with the appended archive and its trailer) through the
// player's own reader, run as the separate program lf-unpack (see unpack_main.cpp).
#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using PackedFiles = std::map<std::string, std::vector<std::uint8_t>>;

// The player refuses a show: what() is "SHOW: MESSAGE", `message` the player's message alone.
class ShowRefused : public std::runtime_error {
public:
    ShowRefused(const std::filesystem::path& show, std::string playerMessage)
        : std::runtime_error(show.string() + ": " + playerMessage)
        , message(std::move(playerMessage))
    {
    }
    std::string message;
};

// The show's files by archive name. Throws ShowRefused with the player's message when it would
// refuse the show, std::runtime_error when lf-unpack cannot be run.
PackedFiles readPackedShow(const std::filesystem::path& show);

// lf-unpack: in the helper folder of an installed package (LF_HELPER_DIR, relative to the
// running program's folder), else where the build tree holds it.
std::filesystem::path unpackProgram();
