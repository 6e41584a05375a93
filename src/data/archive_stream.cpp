/*
 * Reads the archive appended to the executable: the constructor finds its bounds from the last
 * four bytes, then seek, read and tell move through it. Each read descrambles its bytes by their
 * offset from the archive start, so position_ must follow the file pointer; only seek and read
 * change it. Progress is reported as the share of the archive read, in steps of at least 9
 * percent.
 */
#include "data/archive_stream.h"

#include "common/text_failure.h"
#include "data/scramble.h"
#include "services/progress_report.h"

#include <cstdint>

namespace {

constexpr const char* corrupt = "Data file is corrupt";

} // namespace

ArchiveStream::OwnedFile::~OwnedFile()
{
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
}

ArchiveStream::ArchiveStream(const char* executablePath)
{
    file_.handle = CreateFileA(executablePath, GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file_.handle == INVALID_HANDLE_VALUE)
        raiseFailure(corrupt);
    // archiveEnd_ is the trailer's offset, file size minus 4; the archive ends right before the
    // trailer.
    archiveEnd_ = SetFilePointer(file_.handle, -4, nullptr, FILE_END);
    if (archiveEnd_ == INVALID_SET_FILE_POINTER)
        raiseFailure(corrupt);
    std::uint8_t trailer[4];
    DWORD got = 0;
    if (!ReadFile(file_.handle, trailer, 4, &got, nullptr) || got != 4)
        raiseFailure(corrupt);
    const DWORD length = scramble::archiveLength(static_cast<DWORD>(
        trailer[0] | trailer[1] << 8 | trailer[2] << 16 | static_cast<DWORD>(trailer[3]) << 24));
    // A length beyond the start of the file cannot be reached by any read.
    if (length > archiveEnd_)
        raiseFailure(corrupt);
    // Example: a 900,000-byte file whose trailer gives 600,000 has archiveEnd_ 899,996 and
    // archiveStart_ 299,996.
    archiveStart_ = archiveEnd_ - length;
    seek(archiveStart_);
}

ArchiveStream::~ArchiveStream() = default;

DWORD ArchiveStream::tell() const
{
    LONG high = 0;
    return SetFilePointer(file_.handle, 0, &high, FILE_CURRENT);
}

void ArchiveStream::seek(DWORD offset)
{
    LONG high = 0;
    if (SetFilePointer(file_.handle, static_cast<LONG>(offset), &high, FILE_BEGIN) !=
        offset)
        raiseFailure(corrupt);
    position_ = offset;
}

void ArchiveStream::read(void* buffer, DWORD count, Progress progress)
{
    if (count == 0)
        return;
    DWORD got = 0;
    if (!ReadFile(file_.handle, buffer, count, &got, nullptr) || got != count)
        raiseFailure(corrupt);
    // Example: a read at archiveStart_ + 10 descrambles its bytes as archive bytes from offset 10
    // on.
    scramble::descrambleBlock(static_cast<std::uint8_t*>(buffer), count, position_ - archiveStart_);
    position_ += count;
    if (progress == Progress::atOnce)
        reportProgress(position_);
}

void ArchiveStream::reportProgress(DWORD offset)
{
    if (archiveEnd_ == archiveStart_ || offset < archiveStart_)
        return;
    // 64-bit products: in 32 bits the percentage wraps for archives beyond 42 MB.
    const auto percent = static_cast<int>(
        static_cast<std::uint64_t>(offset - archiveStart_) * 100 / (archiveEnd_ - archiveStart_));
    // Example: after 0, reaching 8 percent draws nothing; 9 redraws, and the next redraw needs 18.
    if (percent < lastReportedPercent_ + 9)
        return;
    lastReportedPercent_ = percent;
    if (progressReport)
        progressReport->report(percent);
}
