#pragma once
// The show's files, unpacked from the RAR archive appended to the executable into a map from
// name to bytes. Loaders take their files out by name (`fetch` moves the bytes); whatever
// nobody took is freed with the archive. Built once at start-up on the main thread.
#include "data/show_files.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class DataArchive final : public ShowFiles {
public:
    // Reads the archive of the running executable (the first token of GetCommandLineA).
    // Raises "Data file is corrupt", "Unsupported archive settings" or "Unsupported
    // compression method"; nothing is kept and the file is closed when it does.
    DataArchive();
    // The same for an executable given by path (the packing tool's list and extract).
    explicit DataArchive(const char* executablePath);
    ~DataArchive() override;
    DataArchive(const DataArchive&) = delete;
    DataArchive& operator=(const DataArchive&) = delete;

    // Looks up `name` lower-cased (A to Z only; names compare byte by byte) and moves the
    // file's bytes into `bytes`, leaving the entry empty. False, with `bytes` empty, when no
    // such file exists.
    bool fetch(std::string name, std::vector<std::uint8_t>& bytes) override;

    // Every entry, in name order, as the archive spells the names.
    const std::map<std::string, std::vector<std::uint8_t>>& files() const { return files_; }

private:
    std::map<std::string, std::vector<std::uint8_t>> files_;
};
