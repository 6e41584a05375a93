#pragma once
// Writes a RAR 2.9 archive in memory: marker, main header, one file block per added file
// (stored, or compressed in the method-29 stream as LZ or, where that is smaller, as PPMd),
// end block. Header and file CRCs are filled in; names are written exactly as given.
#include "lz29_encoder.h"
#include "ppm_encoder.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

struct PackOptions {
    PackOptions(int chosenLevel = 3, bool chosenSolid = false) : level(chosenLevel), solid(chosenSolid) {}

    int level = 3;       // 0 stores every file; 1 (fastest) to 5 (deepest search) compress
    bool solid = false;  // compressed files continue each other's window
    bool ppm = true;     // levels 2 to 5 try files without filters as PPMd blocks too
    PpmSettings ppmSettings;
};

class RarWriter {
public:
    explicit RarWriter(const PackOptions& options);
    ~RarWriter();
    RarWriter(const RarWriter&) = delete;
    RarWriter& operator=(const RarWriter&) = delete;

    // Makes room for an archive of files that together hold `contentBytes`, so that it is not
    // moved as it grows (the pages are only taken as they are written).
    void reserve(std::uint64_t contentBytes);

    // dosTime: the FTIME field (MS-DOS date and time). Returns the packed size.
    std::uint32_t addFile(std::string_view name, std::span<const std::uint8_t> data,
                          std::uint32_t dosTime);

private:
    std::vector<std::uint8_t> compress(std::span<const std::uint8_t> data, bool continueSolid);

public:

    // Appends the end block and hands over the archive.
    std::vector<std::uint8_t> finish();

private:
    PackOptions options_;
    std::vector<std::uint8_t> archive_;
    std::unique_ptr<Lz29Encoder> encoder_;
    std::unique_ptr<Lz29Encoder> trial_;  // packs samples when filters are chosen
    std::unique_ptr<PpmEncoder> ppm_;
    bool chainStarted_ = false;
};

// The MS-DOS date and time of a Unix time, in local time (1980-01-01 at the earliest).
std::uint32_t dosTime(std::int64_t unixTime);
