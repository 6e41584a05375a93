#pragma once
// The named shaders of shaders.bin. This first version holds none: start-up creates it in its
// place in the order; reading shaders.bin joins it with the resource libraries.
class ShaderLibrary {
public:
    ShaderLibrary() = default;
    ShaderLibrary(const ShaderLibrary&) = delete;
    ShaderLibrary& operator=(const ShaderLibrary&) = delete;
};
