#pragma once
// The named textures of textures.bin. This first version holds none: start-up creates it in
// its place in the order; reading textures.bin joins it with the resource libraries.
class TextureLibrary {
public:
    TextureLibrary() = default;
    TextureLibrary(const TextureLibrary&) = delete;
    TextureLibrary& operator=(const TextureLibrary&) = delete;
};
