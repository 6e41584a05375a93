/*
 * Turns an archive into the tail of a packed show and writes the show. appendedData checks the
 * length, derives the trailer from the unscrambled length, scrambles every byte by its position
 * and appends the trailer. writeShow copies the player and then those bytes into
 * "<output>.partial", adds execute bits, and renames that file onto output. writeShow takes the
 * result of appendedData.
 */
#include "show_file.h"

#include "data/scramble.h"

#include <fstream>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

void scrambleArchive(std::span<std::uint8_t> archive)
{
    // The position passed is the byte's offset from the archive's first byte, so scrambling must
    // always cover the whole archive starting at 0.
    for (std::size_t i = 0; i < archive.size(); ++i)
        archive[i] = scramble::scrambleByte(archive[i], static_cast<std::uint32_t>(i));
}

std::vector<std::uint8_t> appendedData(std::vector<std::uint8_t> archive)
{
    if (archive.size() > scramble::maxArchiveLength)
        throw std::runtime_error("archive of " + std::to_string(archive.size()) +
                                 " bytes is longer than the trailer can describe (" +
                                 std::to_string(scramble::maxArchiveLength) + ")");
    // The length check above comes before the 32-bit cast, and the trailer is taken before
    // scrambling.
    const std::uint32_t trailer = scramble::trailerFor(static_cast<std::uint32_t>(archive.size()));
    scrambleArchive(archive);
    // Shifts of 0, 8, 16 and 24 write the trailer least significant byte first.
    for (int shift = 0; shift < 32; shift += 8)
        archive.push_back(static_cast<std::uint8_t>(trailer >> shift));
    return archive;
}

void writeShow(const fs::path& player, std::span<const std::uint8_t> appended,
               const fs::path& output)
{
    std::error_code error;
    // With an error_code, equivalent does not throw; when output does not exist yet, it returns
    // false and packing goes on.
    if (fs::equivalent(player, output, error))
        throw std::runtime_error(output.string() + ": is the player itself");
    std::ifstream in(player, std::ios::binary);
    if (!in)
        throw std::runtime_error(player.string() + ": cannot open the player");
    // file_size sets or clears `error` itself, so an error left over from equivalent does not
    // count here.
    if (fs::file_size(player, error) == 0 || error)
        throw std::runtime_error(player.string() + ": the player is empty or unreadable");

    fs::path temporary = output;
    temporary += ".partial";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            throw std::runtime_error(temporary.string() + ": cannot create");
        out << in.rdbuf();
        if (in.bad())
            throw std::runtime_error(player.string() + ": read error");
        out.write(reinterpret_cast<const char*>(appended.data()),
                  static_cast<std::streamsize>(appended.size()));
        out.close();
        // close flushes the buffer, so checking the stream after close also catches late write
        // failures.
        if (!out) {
            fs::remove(temporary, error);
            throw std::runtime_error(temporary.string() + ": write error");
        }
    }
    fs::permissions(temporary,
                    fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add, error);
    // The show replaces output only once the copy is complete.
    fs::rename(temporary, output, error);
    if (error) {
        const std::string reason = error.message();
        // remove reuses `error`, so the rename's message is saved first.
        fs::remove(temporary, error);
        throw std::runtime_error(output.string() + ": cannot write (" + reason + ")");
    }
}
