#pragma once
// The named textures of "textures.bin", loaded from the data archive into the managed pool in
// the format the description and the device allow, plus four entries "<Target 1>".."<Target
// 4>" that stand for the render-target textures, so effects and materials can name a render
// target wherever they name a texture. File textures survive a device reset; the target
// entries follow the render targets through refreshTarget.
#include "platform/d3d8/d3d8.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class PropertySet;

struct TextureEntry {
    IDirect3DTexture8* texture = nullptr;  // none when loading failed
    std::string filename;
    std::int32_t mipmaps = 0;
    D3DCOLOR colorKey = 0;
    std::int32_t testingThreshold = 0;  // alpha-test reference when bound; 0 = no alpha test
    std::int32_t textureFormat = 0;
    std::int32_t compression = 0;
    std::int32_t index = 0;  // 0-3 for the target entries, 4 upward for file textures
    UINT width = 0;
    UINT height = 0;
};

// The device format flags the format table consults.
struct TextureFormatSupport {
    bool dxt1 = false;
    bool dxt3 = false;
    bool l8 = false;
    bool a8l8 = false;
    bool v8u8 = false;
};

// The texture format for a description's format code and compression flag.
D3DFORMAT chooseTextureFormat(std::int32_t textureFormat, bool compression, const TextureFormatSupport& support);

class TextureLibrary {
public:
    // Loads every texture of "textures.bin"; raises "Cannot open texture file \"<name>\"" when
    // a listed image is missing from the archive.
    TextureLibrary();
    ~TextureLibrary();
    TextureLibrary(const TextureLibrary&) = delete;
    TextureLibrary& operator=(const TextureLibrary&) = delete;

    // Names beginning with "<" are looked up among the target entries. Null when absent.
    TextureEntry* find(const std::string& name);
    // Binds the entry's texture (or none) to the stage with its alpha test.
    void bind(DWORD stage, const TextureEntry& entry);
    // Points "<Target i>" at render-target slot i's current texture (none when it has none).
    void refreshTarget(int i);

private:
    // The records "0", "1", ... of the list, each loaded; progress out of `keyCount` keys.
    void loadList(const PropertySet& list, int keyCount);
    void load(TextureEntry& entry);
    void releaseTextures();

    // Names compare exactly, case included.
    std::map<std::string, TextureEntry> files;
    std::map<std::string, TextureEntry> targets;
    // Textures of entries replaced by a later entry of the same name: no longer found, but
    // still loaded until the library goes.
    std::vector<IDirect3DTexture8*> shadowed;
};
