#include "rar_writer.h"

#include "filter_choice.h"

#include "data/crc32.h"
#include "data/little_endian.h"
#include "data/rar_format.h"

#include <ctime>
#include <stdexcept>

namespace {

// Appends a block header whose fields after HEAD_CRC are `body`; HEAD_CRC is the low half of
// the CRC-32 of those fields.
void putHeader(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& body)
{
    appendLe16(out, crc32Update(0, body.data(), body.size()) & 0xFFFF);
    out.insert(out.end(), body.begin(), body.end());
}

std::vector<std::uint8_t> baseFields(std::uint8_t type, std::uint16_t flags, std::size_t size)
{
    std::vector<std::uint8_t> body{type};
    appendLe16(body, flags);
    appendLe16(body, static_cast<std::uint32_t>(size));
    return body;
}

// PPMd codes text at about 10 MB/s: level 1, the fast one, keeps to LZ (on the figures' mixed
// content PPMd there took it from about 22 to under 20 MB/s for 2 % less).
constexpr int minPpmLevel = 2;

// Files that LZ shrinks by less than this share are not worth a PPMd trial (noise, packed
// pictures and sound).
constexpr double ppmTrialRatio = 0.9;

// Method byte of compressed files: 0x31 fastest .. 0x35 best.
std::uint8_t methodFor(int level)
{
    return static_cast<std::uint8_t>(rar::methodStored + level);
}

} // namespace

RarWriter::RarWriter(const PackOptions& options)
    : options_(options),
      encoder_(options.level > 0
                   ? std::make_unique<Lz29Encoder>(LzLevel::forLevel(options.level), options.solid)
                   : nullptr),
      trial_(options.level > 0 ? std::make_unique<Lz29Encoder>(LzLevel::forLevel(1)) : nullptr),
      ppm_(options.level >= minPpmLevel && options.ppm ? std::make_unique<PpmEncoder>(options.ppmSettings)
                                                       : nullptr)
{
    archive_.assign(std::begin(rar::markerSignature), std::end(rar::markerSignature));
    auto body = baseFields(rar::mainBlock, options.solid ? rar::mainSolid : 0,
                           rar::mainHeaderSize);
    appendLe16(body, 0);
    appendLe32(body, 0);
    putHeader(archive_, body);
}

RarWriter::~RarWriter() = default;

void RarWriter::reserve(std::uint64_t contentBytes)
{
    // Every file stored, with room for the headers of a usual folder and the trailer.
    if (contentBytes < (std::uint64_t{1} << 40))
        archive_.reserve(archive_.size() + contentBytes + contentBytes / 64 + 65536);
}

std::uint32_t RarWriter::addFile(std::string_view name, std::span<const std::uint8_t> data,
                                 std::uint32_t dosTime)
{
    if (data.size() > 0xFFFFFFFFu)
        throw std::runtime_error("file larger than 4 GiB");
    if (name.empty() || name.size() > rar::maxNameLength)
        throw std::runtime_error("name empty or longer than 1023 bytes");

    std::vector<std::uint8_t> packed;
    std::uint8_t method = rar::methodStored;
    std::uint16_t flags = rar::longBlock;
    if (encoder_ && !data.empty()) {
        const bool continueSolid = options_.solid && chainStarted_;
        packed = compress(data, continueSolid);
        // Outside a solid chain a file that does not shrink is stored; inside it the
        // unpacker's window must see every byte, so it stays compressed.
        if (options_.solid || packed.size() < data.size()) {
            method = methodFor(options_.level);
            flags |= rar::fileDictionary4M | (continueSolid ? rar::fileSolid : 0);
            chainStarted_ = true;
        }
    }
    const std::span<const std::uint8_t> payload =
        method == rar::methodStored ? data : std::span<const std::uint8_t>(packed);

    auto body = baseFields(rar::fileBlock, flags, rar::fileHeaderFixedSize + name.size());
    appendLe32(body, static_cast<std::uint32_t>(payload.size()));
    appendLe32(body, static_cast<std::uint32_t>(data.size()));
    body.push_back(rar::hostWindows);
    appendLe32(body, crc32Update(0, data.data(), data.size()));
    appendLe32(body, dosTime);
    body.push_back(rar::unpackVersion29);
    body.push_back(method);
    appendLe16(body, static_cast<std::uint32_t>(name.size()));
    appendLe32(body, rar::attributeArchive);
    body.insert(body.end(), name.begin(), name.end());
    putHeader(archive_, body);
    archive_.insert(archive_.end(), payload.begin(), payload.end());
    return static_cast<std::uint32_t>(payload.size());
}

// The smaller of the LZ block and (for files that take no filter) the PPMd block. Both
// encoders stay in step with the unpacker: the LZ window takes the file's bytes either way, and
// the kind not chosen forgets what it coded.
std::vector<std::uint8_t> RarWriter::compress(std::span<const std::uint8_t> data, bool continueSolid)
{
    const FilterPlan plan = planFilters(data, *trial_);
    const Lz29Encoder::Repeats repeats = encoder_->repeats();
    std::vector<std::uint8_t> lz = plan.blocks.empty()
                                       ? encoder_->compress(data, {}, continueSolid)
                                       : encoder_->compress(plan.bytes, plan.blocks, continueSolid);
    if (!ppm_ || !plan.blocks.empty() || static_cast<double>(lz.size()) > ppmTrialRatio * data.size())
        return lz;
    std::vector<std::uint8_t> ppm = ppm_->compress(data, continueSolid);
    if (ppm.size() >= lz.size()) {
        ppm_->forget();
        return lz;
    }
    encoder_->setRepeats(continueSolid ? repeats : Lz29Encoder::Repeats{});
    return ppm;
}

std::vector<std::uint8_t> RarWriter::finish()
{
    putHeader(archive_, baseFields(rar::endBlock, rar::skipIfUnknown, rar::baseHeaderSize));
    return std::move(archive_);
}

std::uint32_t dosTime(std::int64_t unixTime)
{
    const std::time_t t = static_cast<std::time_t>(unixTime);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr || local.tm_year < 80)
        return (1u << 21) | (1u << 16);  // 1980-01-01 00:00
    return static_cast<std::uint32_t>((local.tm_year - 80) << 25 | (local.tm_mon + 1) << 21 |
                                      local.tm_mday << 16 | local.tm_hour << 11 |
                                      local.tm_min << 5 | local.tm_sec / 2);
}
