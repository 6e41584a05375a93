#pragma once
// error_log.txt: failures that do not stop the show (and those just before it stops), each
// mirrored to the debug output. The file is created by the first report of a run, so a run
// without failures leaves an earlier file untouched; the first report also writes a
// description of the machine (the music library for BASS, the adapter and every device
// capability). When the file cannot be created every report is dropped, debug output too.
#include "platform/d3d8/d3d8.h"
#include "platform/win32/win32_types.h"

#include <string>

class ErrorLog {
public:
    // The music back-end as far as the log needs it. MusicPlayer states it once it has chosen
    // (this does not create the file): BASS with its chosen device adds the BASS lines to the
    // machine description; FMOD's error function is looked up in its loaded library.
    struct SoundBackEnd {
        bool bass = false;
        int bassDevice = -1;
        HMODULE fmodLibrary = nullptr;
    };
    static void setSoundBackEnd(const SoundBackEnd& backEnd);

    // The display as far as the log needs it: where the adapter identifier and the device
    // capabilities are kept. The display context states its own records when it is created and
    // withdraws them when it goes; null records (or records not yet queried) read as zeros.
    struct DisplayRecords {
        const D3DADAPTER_IDENTIFIER8* adapter = nullptr;
        const D3DCAPS8* caps = nullptr;
    };
    static void setDisplayRecords(const DisplayRecords& records);
    // Withdraws the records at `caps`, when they are the ones stated last.
    static void withdrawDisplayRecords(const D3DCAPS8* caps);

    // The process-wide log in the current directory, created on first call.
    static ErrorLog& instance();

    explicit ErrorLog(const char* fileName);
    ~ErrorLog();
    ErrorLog(const ErrorLog&) = delete;
    ErrorLog& operator=(const ErrorLog&) = delete;

    // A failed Direct3D or D3DX call, named by its operation ("CreateDevice").
    void reportResult(const char* what, HRESULT hr);
    // A failed BASS call; nothing but the machine description when BASS's error code is 0.
    void reportBass(const char* what);
    // A failed FMOD call; nothing when FMOD's error function cannot be found.
    void reportFmod(const char* what);

private:
    bool ready();
    void writeLine(const std::string& line);
    void write(const std::string& text);

    HANDLE file;
    bool headerWritten = false;
};

// The machine description written before a log's first line: the BASS lines (when BASS is the
// back-end), then the display's adapter identifier and D3DCAPS8.
std::string machineDescription(const ErrorLog::SoundBackEnd& backEnd,
                               const ErrorLog::DisplayRecords& display);

// True (after reporting it as `what`) when hr is a failure code.
bool failedResult(HRESULT hr, const char* what);
// True (after reporting it as `what`) when an FMOD call returned false.
bool failedFmod(bool ok, const char* what);
