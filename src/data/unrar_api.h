#pragma once
// The part of UnRAR's C interface (libunrar) that the archive reader uses, declared here
// because the library ships without a header. Records follow the library's documented
// layout: byte-packed, ending in reserved space, so ours are zeroed and at least as large.
#include <cstdint>

namespace unrar {

inline constexpr int success = 0;
inline constexpr int badData = 12;  // also a file CRC that does not match

inline constexpr unsigned openForExtract = 1;  // RAR_OM_EXTRACT
inline constexpr int operationTest = 1;        // RAR_TEST: unpack and check, write nothing
inline constexpr unsigned messageProcessData = 1;  // UCM_PROCESSDATA: (bytes, count)

using Callback = int (*)(unsigned message, long userData, long p1, long p2);

#pragma pack(push, 1)
struct OpenArchiveData {
    char* arcName;
    wchar_t* arcNameW;
    unsigned openMode;
    unsigned openResult;
    char* cmtBuf;
    unsigned cmtBufSize;
    unsigned cmtSize;
    unsigned cmtState;
    unsigned flags;
    Callback callback;
    long userData;
    unsigned opFlags;
    wchar_t* cmtBufW;
    std::uint8_t reserved[512];
};

struct HeaderData {
    char arcName[1024];
    wchar_t arcNameW[1024];
    char fileName[1024];
    wchar_t fileNameW[1024];
    unsigned flags;
    unsigned packSize;
    unsigned packSizeHigh;
    unsigned unpSize;
    unsigned unpSizeHigh;
    unsigned hostOs;
    unsigned fileCrc;
    unsigned fileTime;
    unsigned unpVer;
    unsigned method;
    unsigned fileAttr;
    std::uint8_t reserved[8192];
};
#pragma pack(pop)

} // namespace unrar

extern "C" {
void* RAROpenArchiveEx(unrar::OpenArchiveData* archiveData);
int RARCloseArchive(void* archive);
int RARReadHeaderEx(void* archive, unrar::HeaderData* headerData);
int RARProcessFile(void* archive, int operation, char* destPath, char* destName);
void RARSetCallback(void* archive, unrar::Callback callback, long userData);
}
