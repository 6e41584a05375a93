/*
 * Writes failure reports to a log file and the debug output. failedResult and failedFmod test an
 * outcome and, on failure, ask the process's one log to report it. Each report first goes through
 * ready, which on its first call writes a machine description built from the sound back end and
 * display records stored earlier through the setters. The description lists the BASS version and
 * device, the adapter identifier and every caps member.
 */
#include "services/error_log.h"

#include "platform/bass/bass.h"
#include "platform/d3dx8/d3dx8.h"
#include "platform/win32/windows.h"

#include <cstdio>
#include <cstring>

namespace {

// Copies held for the header: the setters replace them, and ready reads them when it first writes
// the machine description.
ErrorLog::SoundBackEnd soundBackEnd;
ErrorLog::DisplayRecords displayRecords;

// The text is cut to 63 characters plus its terminator, which is ample for one number.
std::string formatted(const char* format, auto value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string hex(DWORD value)
{
    return formatted("%08X", value);
}

std::string real(double value)
{
    return formatted("%G", value);
}

// A fixed-size text field of a driver record, read no further than its storage.
std::string field(const char* text, std::size_t size)
{
    // strnlen stops at size, so a field that fills its storage without a terminator yields all
    // size bytes.
    return std::string(text, strnlen(text, size));
}

std::string bassLines(int device)
{
    // The low 16 bits of the packed version are printed before the dot and the high 16 bits after
    // it, each through %G.
    const DWORD version = BASS_GetVersion();
    const char* name = BASS_GetDeviceDescription(device);
    // A null device description prints as empty.
    return "BASS version                 " + real(version & 0xFFFF) + "." + real(version >> 16) +
           "\r\nSelected sound device        " + (name ? name : "") + "\r\n\r\n";
}

std::string adapterLines(const D3DADAPTER_IDENTIFIER8& id)
{
    // The 64-bit driver version splits into four 16-bit parts, highest first. A HighPart of
    // 0x00060014 gives Product 00000006 and Version 00000014.
    const DWORD high = static_cast<DWORD>(id.DriverVersion.u.HighPart);
    const DWORD low = id.DriverVersion.u.LowPart;
    return "D3DADAPTER_IDENTIFIER8\r\n   Driver                    " +
           field(id.Driver, sizeof id.Driver) + "\r\n   Description               " +
           field(id.Description, sizeof id.Description) +
           "\r\n   DriverVersion.Product     " + hex(high >> 16) +
           "\r\n   DriverVersion.Version     " + hex(high & 0xFFFF) +
           "\r\n   DriverVersion.SubVersion  " + hex(low >> 16) +
           "\r\n   DriverVersion.Build       " + hex(low & 0xFFFF) +
           "\r\n   VendorId                  " + hex(id.VendorId) +
           "\r\n   DeviceId                  " + hex(id.DeviceId) +
           "\r\n   SubSysId                  " + hex(id.SubSysId) +
           "\r\n   Revision                  " + hex(id.Revision) + "\r\n\r\n";
}

// Every D3DCAPS8 member in declaration order, each name padded so that its value starts in
// column 30; the floating-point members are written as reals, all others as hex.
std::string capsLines(const D3DCAPS8& c)
{
    std::string text = "D3DCAPS8";
    const auto add = [&text](const char* name, const std::string& value) {
        std::string padded = name;
        // Three spaces of indent plus a name padded to 26 characters put every value at column 30.
        padded.resize(26, ' ');
        text += "\r\n   " + padded + value;
    };
    const auto h = [&add](const char* name, DWORD value) { add(name, hex(value)); };
    const auto r = [&add](const char* name, float value) { add(name, real(value)); };
    h("DeviceType", c.DeviceType);
    h("AdapterOrdinal", c.AdapterOrdinal);
    h("Caps", c.Caps);
    h("Caps2", c.Caps2);
    h("Caps3", c.Caps3);
    h("PresentationIntervals", c.PresentationIntervals);
    h("CursorCaps", c.CursorCaps);
    h("DevCaps", c.DevCaps);
    h("PrimitiveMiscCaps", c.PrimitiveMiscCaps);
    h("RasterCaps", c.RasterCaps);
    h("ZCmpCaps", c.ZCmpCaps);
    h("SrcBlendCaps", c.SrcBlendCaps);
    h("DestBlendCaps", c.DestBlendCaps);
    h("AlphaCmpCaps", c.AlphaCmpCaps);
    h("ShadeCaps", c.ShadeCaps);
    h("TextureCaps", c.TextureCaps);
    h("TextureFilterCaps", c.TextureFilterCaps);
    h("CubeTextureFilterCaps", c.CubeTextureFilterCaps);
    h("VolumeTextureFilterCaps", c.VolumeTextureFilterCaps);
    h("TextureAddressCaps", c.TextureAddressCaps);
    h("VolumeTextureAddressCaps", c.VolumeTextureAddressCaps);
    h("LineCaps", c.LineCaps);
    h("MaxTextureWidth", c.MaxTextureWidth);
    h("MaxTextureHeight", c.MaxTextureHeight);
    h("MaxVolumeExtent", c.MaxVolumeExtent);
    h("MaxTextureRepeat", c.MaxTextureRepeat);
    h("MaxTextureAspectRatio", c.MaxTextureAspectRatio);
    h("MaxAnisotropy", c.MaxAnisotropy);
    r("MaxVertexW", c.MaxVertexW);
    r("GuardBandLeft", c.GuardBandLeft);
    r("GuardBandTop", c.GuardBandTop);
    r("GuardBandRight", c.GuardBandRight);
    r("GuardBandBottom", c.GuardBandBottom);
    r("ExtentsAdjust", c.ExtentsAdjust);
    h("StencilCaps", c.StencilCaps);
    h("FVFCaps", c.FVFCaps);
    h("TextureOpCaps", c.TextureOpCaps);
    h("MaxTextureBlendStages", c.MaxTextureBlendStages);
    h("MaxSimultaneousTextures", c.MaxSimultaneousTextures);
    h("VertexProcessingCaps", c.VertexProcessingCaps);
    h("MaxActiveLights", c.MaxActiveLights);
    h("MaxUserClipPlanes", c.MaxUserClipPlanes);
    h("MaxVertexBlendMatrices", c.MaxVertexBlendMatrices);
    h("MaxVertexBlendMatrixIndex", c.MaxVertexBlendMatrixIndex);
    r("MaxPointSize", c.MaxPointSize);
    h("MaxPrimitiveCount", c.MaxPrimitiveCount);
    h("MaxVertexIndex", c.MaxVertexIndex);
    h("MaxStreams", c.MaxStreams);
    h("MaxStreamStride", c.MaxStreamStride);
    h("VertexShaderVersion", c.VertexShaderVersion);
    h("MaxVertexShaderConst", c.MaxVertexShaderConst);
    h("PixelShaderVersion", c.PixelShaderVersion);
    r("MaxPixelShaderValue", c.MaxPixelShaderValue);
    return text + "\r\n\r\n";
}

}  // namespace

std::string machineDescription(const ErrorLog::SoundBackEnd& backEnd,
                               const ErrorLog::DisplayRecords& display)
{
    // Reports come after the display context is initialised; without one (or before its
    // queries ran) the records read as zeros.
    const D3DADAPTER_IDENTIFIER8 noAdapter{};
    const D3DCAPS8 noCaps{};
    // Missing records fall back to the zeroed locals, so every field still prints.
    const D3DADAPTER_IDENTIFIER8& adapter = display.adapter ? *display.adapter : noAdapter;
    const D3DCAPS8& caps = display.caps ? *display.caps : noCaps;
    // The BASS lines appear only when backEnd.bass is set.
    return (backEnd.bass ? bassLines(backEnd.bassDevice) : std::string()) + adapterLines(adapter) +
           capsLines(caps);
}

void ErrorLog::setSoundBackEnd(const SoundBackEnd& backEnd)
{
    soundBackEnd = backEnd;
}

void ErrorLog::setDisplayRecords(const DisplayRecords& records)
{
    displayRecords = records;
}

void ErrorLog::withdrawDisplayRecords(const D3DCAPS8* caps)
{
    // Clears the records only when the caps pointer is the registered one, so withdrawing a record
    // that has since been replaced leaves the newer records in place.
    if (displayRecords.caps == caps)
        displayRecords = {};
}

ErrorLog& ErrorLog::instance()
{
    // Built on the first call; CREATE_ALWAYS replaces any earlier log file with an empty one.
    static ErrorLog log("error_log.txt");
    return log;
}

// Share mode 0 keeps the file exclusive while open. If creation fails, the handle stays
// INVALID_HANDLE_VALUE, ready returns false and every report is dropped.
ErrorLog::ErrorLog(const char* fileName)
    : file(CreateFileA(fileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_ARCHIVE,
                       nullptr))
{
}

ErrorLog::~ErrorLog()
{
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
}

void ErrorLog::reportResult(const char* what, HRESULT hr)
{
    if (!ready())
        return;
    char name[256] = {};
    // D3DXGetErrorStringA fills the zeroed buffer with the name of the result code.
    D3DXGetErrorStringA(hr, name, sizeof name);
    writeLine(std::string(what) + " failed with error " + field(name, sizeof name) + "\r\n");
}

void ErrorLog::reportBass(const char* what)
{
    // Asked before the machine description, whose own BASS calls reset the code.
    const int code = BASS_ErrorGetCode();
    if (!ready())
        return;
    // A zero code means BASS recorded no error, so nothing is written, though ready has already
    // written the header.
    if (code == 0)
        return;
    writeLine(std::string(what) + " failed with error " + formatted("%i\r\n", code));
}

void ErrorLog::reportFmod(const char* what)
{
    if (!ready())
        return;
    using GetError = int (*)();
    // The error getter is looked up by its exported name in the registered FMOD library on each
    // report; without the library or the export, the report is dropped.
    const auto getError = reinterpret_cast<GetError>(
        soundBackEnd.fmodLibrary ? GetProcAddress(soundBackEnd.fmodLibrary, "_FSOUND_GetError@0")
                                 : nullptr);
    if (!getError)
        return;
    writeLine(std::string(what) + " failed with error " + formatted("%i\r\n", getError()));
}

bool ErrorLog::ready()
{
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // The machine description goes out once, at the first report, so it reflects the records
    // registered by then; a run without reports leaves the file empty.
    if (!headerWritten) {
        headerWritten = true;
        write(machineDescription(soundBackEnd, displayRecords));
    }
    return true;
}

void ErrorLog::writeLine(const std::string& line)
{
    // Every report line goes both to the debug output and to the file.
    OutputDebugStringA(line.c_str());
    write(line);
}

void ErrorLog::write(const std::string& text)
{
    // Write errors are not looked at.
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

bool failedResult(HRESULT hr, const char* what)
{
    // Negative HRESULTs are failures; S_FALSE and other non-negative codes count as success.
    if (hr >= 0)
        return false;
    ErrorLog::instance().reportResult(what, hr);
    return true;
}

bool failedFmod(bool ok, const char* what)
{
    if (ok)
        return false;
    ErrorLog::instance().reportFmod(what);
    return true;
}
