/*
 * Runs the settings dialog that picks adapter, display mode, multisampling and sound device before
 * the device is made. settingsDialogProc stores the caller's DisplaySettings in the dialog's user
 * data; WM_INITDIALOG lists the adapters, loads defaults and then the values remembered in the
 * registry. Each selection change runs a cascade from adapter to resolution, bit depth, refresh
 * rate and multisampling, where every step snaps the chosen mode to a listed one and refills the
 * boxes below it. OK writes the choices back to the registry and ends the dialog with IDOK.
 */
#include "display/settings_dialog.h"

#include "audio/music_player.h"
#include "display/display_context.h"
#include "services/singletons.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* registryKey = "Software\\Quellmoor\\Demo Engine";
constexpr int dialogBitmapId = 160;
constexpr int dialogBitmapWidth = 231;
constexpr int dialogBitmapHeight = 70;

DisplaySettings& settingsOf(HWND dialog)
{
    // Valid only once WM_INITDIALOG has stored the settings pointer.
    return *reinterpret_cast<DisplaySettings*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
}

IDirect3D8* direct3D()
{
    // The dialog reaches Direct3D through the global displayContext, which must be set before the
    // dialog runs.
    return displayContext->d3d;
}

LRESULT boxMessage(HWND dialog, int box, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return SendDlgItemMessageA(dialog, box, message, wParam, lParam);
}

void addItem(HWND dialog, int box, const std::string& text)
{
    boxMessage(dialog, box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

int selection(HWND dialog, int box)
{
    return static_cast<int>(boxMessage(dialog, box, CB_GETCURSEL));
}

// The selected entry's text; empty when nothing is selected.
std::string selectedText(HWND dialog, int box)
{
    const int index = selection(dialog, box);
    if (index < 0)
        return {};
    const LRESULT length = boxMessage(dialog, box, CB_GETLBTEXTLEN, index);
    if (length <= 0)
        return {};
    // Room for the reported length plus a terminator; the resize trims at the first NUL so no
    // trailing zeros remain.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    boxMessage(dialog, box, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(strnlen(text.c_str(), text.size()));
    return text;
}

// A value of the exact size, or nothing (types are not looked at).
bool readValue(HKEY key, const char* name, void* data, DWORD size)
{
    DWORD read = size;
    // A value of another length leaves the caller's default in place, e.g. a 12-byte "Last Mode"
    // against the expected 16.
    return RegQueryValueExA(key, name, nullptr, nullptr, static_cast<BYTE*>(data), &read) ==
               ERROR_SUCCESS &&
           read == size;
}

struct RememberedSettings {
    // -1 means no adapter remembered; initialiseDialog ignores any negative value.
    LONG adapter = -1;
    DWORD soundDevice = 0;
};

RememberedSettings readRegistry(DisplaySettings& settings)
{
    RememberedSettings remembered;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, registryKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return remembered;
    LONG adapter = 0;
    if (readValue(key, "Last Adapter", &adapter, sizeof adapter))
        remembered.adapter = adapter;
    DWORD mode[4];
    // Four DWORDs: width, height, refresh rate and format, as writeRegistry stores them.
    if (readValue(key, "Last Mode", mode, sizeof mode)) {
        settings.mode.Width = mode[0];
        settings.mode.Height = mode[1];
        settings.mode.RefreshRate = mode[2];
        settings.mode.Format = static_cast<D3DFORMAT>(mode[3]);
    }
    DWORD samples = 0;
    if (readValue(key, "Last Multisampling", &samples, sizeof samples))
        settings.multiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(samples);
    DWORD soundDevice = 0;
    if (readValue(key, "Last Sound Device", &soundDevice, sizeof soundDevice))
        remembered.soundDevice = soundDevice;
    // Set by hand, of any type: only its first byte is looked at.
    BYTE reference[16] = {};
    DWORD size = sizeof reference;
    // Any nonzero first byte selects the reference rasterizer; an absent or empty value leaves
    // deviceType alone.
    if (RegQueryValueExA(key, "Reference Rasterizer", nullptr, nullptr, reference, &size) ==
            ERROR_SUCCESS &&
        size >= 1 && reference[0] != 0)
        settings.deviceType = D3DDEVTYPE_REF;
    RegCloseKey(key);
    return remembered;
}

void writeRegistry(HWND dialog, const DisplaySettings& settings)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, registryKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    // Adapter and sound device are stored as box positions; with nothing selected -1 is stored as
    // 0xFFFFFFFF, read back as LONG -1 and ignored.
    const DWORD adapter = static_cast<DWORD>(selection(dialog, adapterBoxId));
    const DWORD mode[4] = {settings.mode.Width, settings.mode.Height, settings.mode.RefreshRate,
                           static_cast<DWORD>(settings.mode.Format)};
    const DWORD samples = static_cast<DWORD>(settings.multiSampleType);
    const DWORD soundDevice = static_cast<DWORD>(selection(dialog, soundDeviceBoxId));
    const auto bytes = [](const auto* value) { return reinterpret_cast<const BYTE*>(value); };
    RegSetValueExA(key, "Last Adapter", 0, REG_DWORD, bytes(&adapter), sizeof adapter);
    RegSetValueExA(key, "Last Mode", 0, REG_BINARY, bytes(mode), sizeof mode);
    // Written as binary but read back by size alone, since readValue never checks the type.
    RegSetValueExA(key, "Last Multisampling", 0, REG_BINARY, bytes(&samples), sizeof samples);
    RegSetValueExA(key, "Last Sound Device", 0, REG_DWORD, bytes(&soundDevice), sizeof soundDevice);
    RegCloseKey(key);
}

// One of the three mode boxes: which listed modes it offers, the key that makes two of them
// the same entry, and the entry's label.
struct ModeBox {
    int id;
    bool (*offers)(const D3DDISPLAYMODE& mode, const D3DDISPLAYMODE& chosen);
    bool (*sameKey)(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b);
    std::string (*label)(const D3DDISPLAYMODE& mode);
};

bool sameSize(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b)
{
    return a.Width == b.Width && a.Height == b.Height;
}

bool sameDepth(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b)
{
    return bitsPerPixel(a.Format) == bitsPerPixel(b.Format);
}

std::string formatted(const char* format, auto... values)
{
    char text[64];
    // The fixed buffer cuts the text at 63 characters.
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// Every mode is offered, one entry per width and height, labelled like "1024x768".
const ModeBox resolutionBox{
    resolutionBoxId,
    [](const D3DDISPLAYMODE&, const D3DDISPLAYMODE&) { return true; },
    sameSize,
    [](const D3DDISPLAYMODE& m) {
        return formatted("%ix%i", static_cast<int>(m.Width), static_cast<int>(m.Height));
    },
};

// Only modes of the chosen size, one entry per bit count, so X8R8G8B8 and A8R8G8B8 share one
// "32bpp" entry.
const ModeBox bitDepthBox{
    bitDepthBoxId,
    sameSize,
    sameDepth,
    [](const D3DDISPLAYMODE& m) { return formatted("%ibpp", bitsPerPixel(m.Format)); },
};

// Only modes of the chosen size and bit count, one entry per rate; rate 0 is labelled "Default",
// which refreshRateChanged turns back into 0.
const ModeBox refreshRateBox{
    refreshRateBoxId,
    [](const D3DDISPLAYMODE& m, const D3DDISPLAYMODE& chosen) {
        return sameSize(m, chosen) && sameDepth(m, chosen);
    },
    [](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) { return a.RefreshRate == b.RefreshRate; },
    [](const D3DDISPLAYMODE& m) {
        return m.RefreshRate == 0 ? std::string("Default")
                                  : formatted("%iHz", static_cast<int>(m.RefreshRate));
    },
};

void refillModeBox(HWND dialog, const DisplaySettings& settings, const ModeBox& box)
{
    boxMessage(dialog, box.id, CB_RESETCONTENT);
    std::vector<D3DDISPLAYMODE> kept;
    int selected = 0;
    // Entries keep settings.modes order and skip any whose key matches an earlier entry; the
    // selection is the entry matching settings.mode, else the first. With 800x600@60, 800x600@75
    // and 1024x768@60 listed and 1024x768 chosen, the resolution box gets two entries and selects
    // the second.
    for (const D3DDISPLAYMODE& mode : settings.modes) {
        if (!box.offers(mode, settings.mode))
            continue;
        bool duplicate = false;
        for (const D3DDISPLAYMODE& other : kept)
            duplicate = duplicate || box.sameKey(other, mode);
        if (duplicate)
            continue;
        if (box.sameKey(mode, settings.mode))
            selected = static_cast<int>(kept.size());
        kept.push_back(mode);
        addItem(dialog, box.id, box.label(mode));
    }
    boxMessage(dialog, box.id, CB_SETCURSEL, static_cast<WPARAM>(selected));
}

void snap(DisplaySettings& settings)
{
    // The snapped mode is a listed one, so its format replaces the one a box set: "32bpp" sets
    // X8R8G8B8, and an A8R8G8B8 mode listed at that size and rate takes its place.
    settings.mode = snapMode(settings.mode, settings.modes);
}

void antialiasingChanged(HWND dialog, DisplaySettings& settings)
{
    const std::string text = selectedText(dialog, antialiasingBoxId);
    int samples = 0;
    // "None" begins with 'N' and counts as 0, as does an empty selection; other entries begin with
    // their count, so "4 samples/pixel" gives 4.
    if (!text.empty() && text[0] != 'N')
        std::sscanf(text.c_str(), "%d", &samples);
    settings.multiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(samples);
}

void refillAntialiasingBox(HWND dialog, const DisplaySettings& settings)
{
    boxMessage(dialog, antialiasingBoxId, CB_RESETCONTENT);
    addItem(dialog, antialiasingBoxId, "None");
    int selected = 0;
    // Counts 2 to 16 are offered when accepted for a full-screen device in the mode's format. The
    // selection counts offered entries not above the current type: with 2 and 4 offered and 3
    // current, only 2 counts, selecting "2 samples/pixel" at index 1.
    for (int samples = 2; samples <= 16; ++samples) {
        if (FAILED(direct3D()->CheckDeviceMultiSampleType(
                settings.adapter, settings.deviceType, settings.mode.Format, FALSE,
                static_cast<D3DMULTISAMPLE_TYPE>(samples))))
            continue;
        addItem(dialog, antialiasingBoxId, formatted("%i samples/pixel", samples));
        if (samples <= static_cast<int>(settings.multiSampleType))
            ++selected;
    }
    boxMessage(dialog, antialiasingBoxId, CB_SETCURSEL, static_cast<WPARAM>(selected));
}

void refreshRateChanged(HWND dialog, DisplaySettings& settings)
{
    const std::string text = selectedText(dialog, refreshRateBoxId);
    int rate = 0;
    // "75Hz" gives 75 and "Default" gives 0; an empty selection keeps the current rate, and snap
    // then moves it to a listed mode.
    if (!text.empty() && text[0] != 'D' && std::sscanf(text.c_str(), "%d", &rate) == 1)
        settings.mode.RefreshRate = static_cast<UINT>(rate);
    else if (!text.empty() && text[0] == 'D')
        settings.mode.RefreshRate = 0;
    snap(settings);
}

void bitDepthChanged(HWND dialog, DisplaySettings& settings)
{
    int bits = 0;
    if (std::sscanf(selectedText(dialog, bitDepthBoxId).c_str(), "%d", &bits) == 1) {
        switch (bits) {
        case 15: settings.mode.Format = D3DFMT_X1R5G5B5; break;
        case 16: settings.mode.Format = D3DFMT_R5G6B5; break;
        case 24: settings.mode.Format = D3DFMT_R8G8B8; break;
        case 32: settings.mode.Format = D3DFMT_X8R8G8B8; break;
        default: break;
        }
    }
    snap(settings);
    // The refresh box is refilled from the mode after the depth change and read back before the
    // multisampling box, whose list depends on the mode's final format.
    refillModeBox(dialog, settings, refreshRateBox);
    refreshRateChanged(dialog, settings);
    refillAntialiasingBox(dialog, settings);
    antialiasingChanged(dialog, settings);
}

void resolutionChanged(HWND dialog, DisplaySettings& settings)
{
    int width = 0, height = 0;
    // An unreadable selection keeps the current size; snap still runs.
    if (std::sscanf(selectedText(dialog, resolutionBoxId).c_str(), "%dx%d", &width, &height) == 2) {
        settings.mode.Width = static_cast<UINT>(width);
        settings.mode.Height = static_cast<UINT>(height);
    }
    snap(settings);
    // The bit-depth box depends on the new size, so it is refilled before bitDepthChanged reads it
    // and refills the boxes below.
    refillModeBox(dialog, settings, bitDepthBox);
    bitDepthChanged(dialog, settings);
}

// The usable modes of the adapter: those the driver accepts for a device of this type, of at
// least 640 x 480 and in an RGB format of 15 to 32 bits.
void enumerateModes(DisplaySettings& settings)
{
    IDirect3D8* d3d = direct3D();
    D3DDISPLAYMODE desktop{};
    d3d->GetAdapterDisplayMode(settings.adapter, &desktop);
    settings.modes.clear();
    const UINT count = d3d->GetAdapterModeCount(settings.adapter);
    for (UINT i = 0; i < count; ++i) {
        D3DDISPLAYMODE mode{};
        if (FAILED(d3d->EnumAdapterModes(settings.adapter, i, &mode)))
            continue;
        // A windowed device runs in the desktop's format, so that is paired with the mode's
        // format; full screen uses the mode's format for both.
        const D3DFORMAT adapterFormat = settings.windowed ? desktop.Format : mode.Format;
        if (FAILED(d3d->CheckDeviceType(settings.adapter, settings.deviceType, adapterFormat,
                                        mode.Format, settings.windowed))) {
            OutputDebugStringA(formatted("Driver rejected mode %ux%u fmt=%u\r\n",
                                         static_cast<unsigned>(mode.Width),
                                         static_cast<unsigned>(mode.Height),
                                         static_cast<unsigned>(mode.Format))
                                   .c_str());
            continue;
        }
        // The format test relies on the D3DFORMAT enumeration order from R8G8B8 through A1R5G5B5.
        if (mode.Width > 639 && mode.Height > 479 && mode.Format >= D3DFMT_R8G8B8 &&
            mode.Format <= D3DFMT_A1R5G5B5)
            settings.modes.push_back(mode);
    }
}

void adapterChanged(HWND dialog, DisplaySettings& settings)
{
    const int chosen = selection(dialog, adapterBoxId);
    // With fewer than two adapters, or no selection, adapter 0 is used.
    settings.adapter =
        (direct3D()->GetAdapterCount() < 2 || chosen < 0) ? 0 : static_cast<UINT>(chosen);
    enumerateModes(settings);
    // OK stays disabled while the adapter has no usable modes; accept checks the same condition.
    EnableWindow(GetDlgItem(dialog, IDOK), settings.modes.empty() ? FALSE : TRUE);
    if (settings.modes.empty())
        MessageBoxA(dialog,
                    "No valid modes found on this adapter.\r\nPlease try to upgrade your driver.",
                    "Error!", MB_OK);
    snap(settings);
    refillModeBox(dialog, settings, resolutionBox);
    resolutionChanged(dialog, settings);
}

void initialiseDialog(HWND dialog, DisplaySettings& settings)
{
    IDirect3D8* d3d = direct3D();
    UINT adapterCount = d3d->GetAdapterCount();
    for (UINT i = 0; i < adapterCount; ++i) {
        D3DADAPTER_IDENTIFIER8 id{};
        d3d->GetAdapterIdentifier(i, D3DENUM_NO_WHQL_LEVEL, &id);
        addItem(dialog, adapterBoxId,
                std::string(id.Description, strnlen(id.Description, sizeof id.Description)));
    }
    // With no adapter reported, a "Default" entry stands for adapter 0 and the count becomes 1 so
    // a remembered adapter 0 is still accepted.
    if (adapterCount == 0) {
        addItem(dialog, adapterBoxId, "Default");
        adapterCount = 1;
    }

    // Defaults come first so each registry value that is present and of the right size overrides
    // only its own field.
    settings.mode = D3DDISPLAYMODE{1024, 768, 200, D3DFMT_X8R8G8B8};
    settings.multiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(3);
    const RememberedSettings remembered = readRegistry(settings);
    const bool adapterKnown =
        remembered.adapter >= 0 && static_cast<UINT>(remembered.adapter) < adapterCount;
    boxMessage(dialog, adapterBoxId, CB_SETCURSEL,
               adapterKnown ? static_cast<WPARAM>(remembered.adapter) : 0);
    adapterChanged(dialog, settings);

    if (musicPlayer) {
        std::vector<std::string> names;
        musicPlayer->deviceNames(names);
        for (const std::string& name : names)
            addItem(dialog, soundDeviceBoxId, name);
    }
    // The remembered index is selected as it stands; one past the list leaves the box with no
    // selection.
    boxMessage(dialog, soundDeviceBoxId, CB_SETCURSEL, remembered.soundDevice);

    // Freed in endDialog, whichever way the dialog ends.
    settings.picture = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(dialogBitmapId));
}

void endDialog(HWND dialog, DisplaySettings& settings, INT_PTR result)
{
    if (settings.picture) {
        DeleteObject(settings.picture);
        settings.picture = nullptr;
    }
    EndDialog(dialog, result);
}

void accept(HWND dialog, DisplaySettings& settings)
{
    if (settings.modes.empty())
        return;
    if (musicPlayer)
        musicPlayer->chooseDevice(selection(dialog, soundDeviceBoxId));
    // Written before EndDialog, while the boxes writeRegistry reads still exist.
    writeRegistry(dialog, settings);
    endDialog(dialog, settings, IDOK);
}

void drawPicture(const DisplaySettings& settings, const DRAWITEMSTRUCT& item)
{
    const HDC memory = CreateCompatibleDC(item.hDC);
    const HGDIOBJ previous = SelectObject(memory, settings.picture);
    // HALFTONE smooths the stretched bitmap; the previous object is selected back before the
    // memory DC is deleted.
    SetStretchBltMode(item.hDC, HALFTONE);
    StretchBlt(item.hDC, item.rcItem.left, item.rcItem.top, item.rcItem.right - item.rcItem.left,
               item.rcItem.bottom - item.rcItem.top, memory, 0, 0, dialogBitmapWidth,
               dialogBitmapHeight, SRCCOPY);
    SelectObject(memory, previous);
    DeleteDC(memory);
}

void command(HWND dialog, DisplaySettings& settings, WORD id, WORD notification)
{
    if (id == IDOK) {
        accept(dialog, settings);
        return;
    }
    if (id == IDCANCEL) {
        endDialog(dialog, settings, IDCANCEL);
        return;
    }
    // OK and Cancel act on any notification; the combo boxes react only to a changed selection.
    if (notification != CBN_SELCHANGE)
        return;
    switch (id) {
    case adapterBoxId: adapterChanged(dialog, settings); break;
    case resolutionBoxId: resolutionChanged(dialog, settings); break;
    case bitDepthBoxId: bitDepthChanged(dialog, settings); break;
    case refreshRateBoxId: refreshRateChanged(dialog, settings); break;
    case antialiasingBoxId: antialiasingChanged(dialog, settings); break;
    default: break;
    }
}

}  // namespace

int bitsPerPixel(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_R8G8B8: return 24;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return 32;
    case D3DFMT_R5G6B5: return 16;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: return 15;
    // 0 for any other format, so such modes would share one "0bpp" entry.
    default: return 0;
    }
}

// Orders by width, height, refresh rate, then bit count; two formats with the same bit count
// compare equal.
bool modeLess(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b)
{
    if (a.Width != b.Width)
        return a.Width < b.Width;
    if (a.Height != b.Height)
        return a.Height < b.Height;
    if (a.RefreshRate != b.RefreshRate)
        return a.RefreshRate < b.RefreshRate;
    return bitsPerPixel(a.Format) < bitsPerPixel(b.Format);
}

D3DDISPLAYMODE snapMode(const D3DDISPLAYMODE& chosen, const std::vector<D3DDISPLAYMODE>& modes)
{
    // An empty list returns the chosen mode unchanged.
    if (modes.empty())
        return chosen;
    // An exact match under modeLess is returned as listed. Otherwise the result starts as the
    // first listed mode and moves to each mode below the chosen one that orders after it: with
    // 800x600@60 and 1024x768@60 listed and 1024x768@75 chosen, it ends on 1024x768@60.
    D3DDISPLAYMODE candidate = modes.front();
    for (const D3DDISPLAYMODE& mode : modes) {
        if (!modeLess(mode, chosen) && !modeLess(chosen, mode))
            return mode;
        if (modeLess(mode, chosen) && modeLess(candidate, mode))
            candidate = mode;
    }
    return candidate;
}

INT_PTR settingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        // lParam is the DisplaySettings pointer given to DialogBoxParamA; storing it first lets
        // every later message find it through settingsOf.
        SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
        initialiseDialog(dialog, *reinterpret_cast<DisplaySettings*>(lParam));
        // TRUE lets the system set the default focus; FALSE for other messages leaves them to
        // default dialog handling.
        return TRUE;
    case WM_COMMAND:
        command(dialog, settingsOf(dialog), LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_CLOSE:
        endDialog(dialog, settingsOf(dialog), IDCANCEL);
        return TRUE;
    case WM_DRAWITEM:
        drawPicture(settingsOf(dialog), *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    default:
        return FALSE;
    }
}
