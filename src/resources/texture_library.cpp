/*
 * Loads the texture list from the archive into a name-keyed map, one managed texture per record,
 * and adds four target entries that borrow render-target textures. Loading picks a format through
 * chooseTextureFormat from the record's format code, its compression flag and the device's format
 * support. find routes a name to the target map or the file map by its first character, and bind
 * sets the texture together with its alpha test. refreshTarget swaps the borrowed reference of a
 * target entry, holding one reference of its own that the destructor releases.
 */
#include "resources/texture_library.h"

#include "common/text_failure.h"
#include "data/data_archive.h"
#include "data/property_set.h"
#include "display/display_context.h"
#include "platform/d3dx8/d3dx8.h"
#include "resources/render_target_library.h"
#include "services/error_log.h"
#include "services/progress_report.h"
#include "services/singletons.h"

#include <cstdio>
#include <vector>

namespace {

// Zero-initialised, so any bytes getBytes leaves unwritten read as zero; the bytes are copied as
// they stand into the integer.
std::int32_t readInt(const PropertySet& set, const char* key)
{
    std::int32_t value = 0;
    set.getBytes(key, &value, sizeof value);
    return value;
}

// Its leading '<' is what sends find to the target map.
std::string targetName(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "<Target %i>", i);
    return name;
}

}  // namespace

// Each code falls back to A8R8G8B8 when the device lacks its format; code 2 with compression and
// DXT1 support gives DXT1, and without compression but with L8 support gives L8. Unknown codes
// give A8R8G8B8.
D3DFORMAT chooseTextureFormat(std::int32_t textureFormat, bool compression, const TextureFormatSupport& support)
{
    const D3DFORMAT plain = D3DFMT_A8R8G8B8;
    switch (textureFormat) {
    case 0:
        return compression && support.dxt1 ? D3DFMT_DXT1 : plain;
    case 1:
        return compression && support.dxt3 ? D3DFMT_DXT3 : plain;
    case 2:
        if (compression && support.dxt1)
            return D3DFMT_DXT1;
        return support.l8 ? D3DFMT_L8 : plain;
    case 3:
        if (compression && support.dxt3)
            return D3DFMT_DXT3;
        return support.a8l8 ? D3DFMT_A8L8 : plain;
    case 4:
        // Bump maps are never compressed.
        return support.v8u8 ? D3DFMT_V8U8 : plain;
    default:
        return plain;
    }
}

TextureLibrary::TextureLibrary()
{
    std::vector<BYTE> file;
    dataArchive->fetch("textures.bin", file);
    const PropertySet list(file.data(), file.size());
    // Any other list type leaves the library empty, without even the target entries, so a target
    // name then finds nothing and refreshTarget does nothing.
    if (list.get("Type") != "TextureList")
        return;

    std::vector<std::string> keys;
    list.keys(keys);
    // Progress divides by every key, not only the record keys; with 11 keys of which 10 are
    // records, the last report is 90.
    const int keyCount = static_cast<int>(keys.size());
    std::int32_t nextIndex = 4;
    // Records are read from "0" upward, and the first missing number ends the list.
    for (int i = 0; list.has(std::to_string(i)); ++i) {
        const PropertySet record(list.child(i));
        TextureEntry entry;
        // A record of another type is read with no values, as the format says.
        if (record.get("Type") == "Texture") {
            entry.filename = record.get("filename");
            entry.mipmaps = readInt(record, "mipmaps");
            entry.colorKey = static_cast<D3DCOLOR>(readInt(record, "color_key"));
            entry.testingThreshold = readInt(record, "testing_threshold");
            entry.textureFormat = readInt(record, "texture_format");
            entry.compression = readInt(record, "compression");
        }
        // File textures are numbered from 4, after the four target entries.
        entry.index = nextIndex++;
        load(entry);
        // A second entry of the same name replaces the first, whose texture stays loaded
        // but can no longer be found.
        auto [slot, inserted] = files.try_emplace(entry.filename, entry);
        if (!inserted) {
            shadowed.push_back(slot->second.texture);
            slot->second = entry;
        }
        if (progressReport)
            progressReport->report(100 * (i + 1) / keyCount);
    }

    for (int i = 1; i <= 4; ++i) {
        TextureEntry entry;
        entry.filename = targetName(i);
        entry.index = i - 1;
        entry.mipmaps = 1;
        // The target entries are never loaded from a file; their texture comes only from
        // refreshTarget.
        entry.textureFormat = 1;
        entry.compression = 1;
        targets.emplace(entry.filename, entry);
        refreshTarget(i);
    }
}

TextureLibrary::~TextureLibrary()
{
    // Target entries hold a reference taken by refreshTarget, so they are released just like the
    // file textures.
    for (auto* map : {&files, &targets}) {
        for (auto& [name, entry] : *map) {
            if (entry.texture)
                entry.texture->Release();
        }
    }
    for (IDirect3DTexture8* texture : shadowed) {
        if (texture)
            texture->Release();
    }
}

void TextureLibrary::load(TextureEntry& entry)
{
    std::vector<BYTE> bytes;
    if (!dataArchive->fetch(entry.filename, bytes))
        raiseFailure("Cannot open texture file \"" + entry.filename + "\"");

    const TextureFormatSupport support{displayContext->supportsDXT1, displayContext->supportsDXT3,
                                       displayContext->supportsL8, displayContext->supportsA8L8,
                                       displayContext->supportsV8U8};
    const D3DFORMAT format = chooseTextureFormat(entry.textureFormat, entry.compression != 0, support);
    // A nonzero mipmaps value asks D3DX for a full chain and zero for a single level; the managed
    // pool keeps the texture across a device reset. A failure is only logged.
    const HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(
        d3dDevice, bytes.data(), static_cast<UINT>(bytes.size()), D3DX_DEFAULT, D3DX_DEFAULT,
        entry.mipmaps != 0 ? D3DX_DEFAULT : 1, 0, format, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT,
        entry.colorKey, nullptr, nullptr, &entry.texture);
    failedResult(hr, "D3DXCreateTextureFromFileInMemoryEx");

    // The size stays 0 by 0 when there is no texture.
    entry.width = 0;
    entry.height = 0;
    D3DSURFACE_DESC desc{};
    if (entry.texture && SUCCEEDED(entry.texture->GetLevelDesc(0, &desc))) {
        entry.width = desc.Width;
        entry.height = desc.Height;
    }
}

TextureEntry* TextureLibrary::find(const std::string& name)
{
    // An empty name is looked up among the files; a file texture whose name begins with '<' can
    // never be found.
    auto& map = (!name.empty() && name[0] == '<') ? targets : files;
    const auto found = map.find(name);
    return found == map.end() ? nullptr : &found->second;
}

void TextureLibrary::bind(DWORD stage, const TextureEntry& entry)
{
    if (!entry.texture) {
        d3dDevice->SetTexture(stage, nullptr);
        d3dDevice->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
        return;
    }
    d3dDevice->SetTexture(stage, entry.texture);
    // Only the enable flag and the reference are set here; the comparison function stays whatever
    // the device already holds.
    if (entry.testingThreshold != 0) {
        d3dDevice->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
        d3dDevice->SetRenderState(D3DRS_ALPHAREF, static_cast<DWORD>(entry.testingThreshold));
    } else {
        d3dDevice->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    }
}

void TextureLibrary::refreshTarget(int i)
{
    TextureEntry* entry = find(targetName(i));
    if (!entry)
        return;
    // The reference from the previous call is dropped first, so each call leaves at most one
    // reference held.
    if (entry->texture)
        entry->texture->Release();
    entry->texture = nullptr;
    // Slot 0 is never used, and i must be a slot the render-target library has; otherwise the
    // entry stays without a texture.
    if (i >= 1 && renderTargetLibrary && static_cast<std::size_t>(i) < renderTargetLibrary->count()) {
        const TargetEntry& target = renderTargetLibrary->entry(i);
        entry->texture = target.texture;
        if (entry->texture) {
            entry->texture->AddRef();
            // The size comes from the target's viewport; when the slot has no texture, the entry
            // keeps its previous size.
            entry->width = target.viewport.Width;
            entry->height = target.viewport.Height;
        }
    }
}
