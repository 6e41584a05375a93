/*
 * Builds one PPMd block per call. Each block has its header bytes, every input byte coded through
 * the model with the block's escape byte escaped, and then the end-of-file escape. model_ persists
 * between calls, and current_ records whether the next block may continue it.
 */
#include "ppm_encoder.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace {

constexpr std::uint8_t ppmBlock = 0x80;
constexpr std::uint8_t escapeGiven = 0x40;
constexpr std::uint8_t freshModel = 0x20;
// What follows the escape byte.
constexpr std::uint8_t escapedItself = 1;
constexpr std::uint8_t endOfFile = 2;

// Orders above 16 are coded in steps of three.
std::uint8_t orderField(unsigned order)
{
    // Orders 2 to 16 become 1 to 15, and 19, 22, ... 64 become 16 to 31, so the field fits the
    // five bits below the flags.
    return static_cast<std::uint8_t>(order <= 16 ? order - 1 : 16 + (order - 16) / 3 - 1);
}

// The rarest byte of the file, so that escaping it costs least.
std::uint8_t rarestByte(std::span<const std::uint8_t> data)
{
    std::array<std::size_t, 256> counts{};
    for (const std::uint8_t b : data)
        ++counts[b];
    // min_element picks the lowest byte among equal counts. A byte absent from the file costs no
    // escapes, and empty data gives 0.
    return static_cast<std::uint8_t>(std::min_element(counts.begin(), counts.end()) - counts.begin());
}

} // namespace

bool PpmSettings::validOrder(unsigned order)
{
    return (order >= 2 && order <= 16) || (order > 16 && order <= 64 && (order - 16) % 3 == 0);
}

std::string PpmSettings::problem() const
{
    if (!validOrder(order))
        return "the PPMd order is 2 to 16 or one of 19, 22, 25, ... 64, not " + std::to_string(order);
    if (megabytes < 1 || megabytes > 256)
        return "the PPMd memory is 1 to 256 MB, not " + std::to_string(megabytes);
    return {};
}

PpmEncoder::PpmEncoder(const PpmSettings& settings) : settings_(settings)
{
    const std::string problem = settings.problem();
    if (!problem.empty())
        throw std::invalid_argument(problem);
}

std::vector<std::uint8_t> PpmEncoder::compress(std::span<const std::uint8_t> data, bool continueModel)
{
    // A block continues only when asked and when a previous block is still the unpacker's model.
    const bool fresh = !continueModel || !current_;
    const std::uint8_t escape = rarestByte(data);
    std::vector<std::uint8_t> out;
    out.reserve(data.size() / 3 + 16);
    out.push_back(static_cast<std::uint8_t>(ppmBlock | escapeGiven | (fresh ? freshModel : 0) |
                                            orderField(settings_.order)));
    if (fresh)
        out.push_back(static_cast<std::uint8_t>(settings_.megabytes - 1));
    out.push_back(escape);
    if (fresh)
        model_.start(settings_.order, settings_.megabytes);
    RangeEncoder coder(out);
    for (const std::uint8_t b : data) {
        model_.encode(coder, b);
        // The same escape byte followed by endOfFile ends the block after the loop.
        if (b == escape)
            model_.encode(coder, escapedItself);
    }
    model_.encode(coder, escape);
    model_.encode(coder, endOfFile);
    coder.flush();
    current_ = true;
    return out;
}
