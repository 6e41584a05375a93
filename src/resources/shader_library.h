#pragma once
// The vertex and pixel shaders of "shaders.bin", created from compiled shader files in the
// data archive and found by file name. Vertex shaders get the constant-loading tokens of
// their description followed by one of two fixed declarations: plain, or with blend weights
// for skinned geometry (chosen from the file name). Shaders survive a device reset.
#include "platform/d3d8/d3d8.h"

#include <map>
#include <string>
#include <vector>

struct ShaderEntry {
    bool isPixel = false;
    DWORD handle = 0;
    std::vector<DWORD> constantTokens;  // vertex shaders only
};

// True for names such as "skin.2.vso": longer than 6 characters, '.' sixth from the end and
// a digit 1-4 fifth from the end.
bool usesSkinnedDeclaration(const std::string& name);

// The constant tokens followed by the plain or skinned declaration.
std::vector<DWORD> vertexShaderDeclaration(const std::vector<DWORD>& constantTokens, bool skinned);

class ShaderLibrary {
public:
    // Creates every shader of "shaders.bin"; one that cannot be created is simply absent.
    ShaderLibrary();
    // Deletes every shader it holds.
    ~ShaderLibrary();
    ShaderLibrary(const ShaderLibrary&) = delete;
    ShaderLibrary& operator=(const ShaderLibrary&) = delete;

    const ShaderEntry* find(const std::string& name) const;
    // D3D_OK, D3DERR_MOREDATA for a missing or too short file, D3DERR_INVALIDCALL for a token
    // stream that is malformed or does not end within the file, or the device's failure code.
    HRESULT createShader(const std::string& name, bool isPixel, const std::vector<DWORD>& constantTokens);

private:
    // Names compare exactly, case included.
    std::map<std::string, ShaderEntry> entries;
    std::vector<ShaderEntry> replaced;
};
