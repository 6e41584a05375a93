#pragma once
// The reader over the executable's appended archive: finds the archive through the trailer,
// moves and reads within the file, descrambles what it reads, and reports loading progress
// to the loading screen. Owns the open file; never writes.
#include "platform/win32/windows.h"

class ArchiveStream {
public:
    // Opens the executable and reads the trailer; raises "Data file is corrupt" when either
    // fails. The current position is then the first archive byte.
    explicit ArchiveStream(const char* executablePath);
    ~ArchiveStream();
    ArchiveStream(const ArchiveStream&) = delete;
    ArchiveStream& operator=(const ArchiveStream&) = delete;

    // The current file offset, asked from the file.
    DWORD tell() const;
    // Moves to an absolute file offset.
    void seek(DWORD offset);
    // How a read counts for the loading bar: at once, or when the reader reports how far it
    // has got with the bytes (reportProgress), as the unpacker does.
    enum class Progress { atOnce, deferred };

    // Reads exactly `count` bytes and descrambles them; a short read raises "Data file is
    // corrupt". A read of zero bytes leaves the buffer untouched.
    void read(void* buffer, DWORD count, Progress progress = Progress::atOnce);
    // Redraws the loading bar for reading having reached file offset `offset`, when that
    // percentage of the archive has grown by 9 or more since the last redraw.
    void reportProgress(DWORD offset);

    DWORD archiveStart() const { return archiveStart_; }
    DWORD archiveEnd() const { return archiveEnd_; }

private:
    struct OwnedFile {
        HANDLE handle = INVALID_HANDLE_VALUE;
        ~OwnedFile();
    };

    OwnedFile file_;
    DWORD archiveStart_ = 0;
    DWORD archiveEnd_ = 0;
    DWORD position_ = 0;
    int lastReportedPercent_ = 0;
};
