/*
 * Loads every shader listed in "shaders.bin" at construction and owns their device handles until
 * destruction. Each list record gives a file name, a pixel flag and constant tokens; createShader
 * reads the file as 32-bit tokens, checks the stream with d3d8::shader::decode, and creates a
 * pixel shader or a vertex shader with the declaration vertexShaderDeclaration builds. find looks
 * shaders up by name.
 */
#include "resources/shader_library.h"

#include "data/data_archive.h"
#include "data/property_set.h"
#include "display/display_context.h"
#include "platform/d3d8/shader_tokens.h"
#include "services/singletons.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr DWORD streamZero = 0x20000000;
constexpr DWORD positionFloat3 = 0x40020000;
constexpr DWORD blendWeightsFloat3 = 0x40020001;
constexpr DWORD normalFloat3 = 0x40020003;
constexpr DWORD texCoordFloat2 = 0x40010007;
constexpr DWORD declarationEnd = 0xFFFFFFFF;

}  // namespace

// The sixth character from the end must be a dot and the fifth a digit 1 to 4, as in "body.3.vso";
// a name of six characters or fewer never matches.
bool usesSkinnedDeclaration(const std::string& name)
{
    const std::size_t n = name.size();
    if (n <= 6)
        return false;
    const char digit = name[n - 5];
    return name[n - 6] == '.' && digit >= '1' && digit <= '4';
}

// The record's constant tokens come first, then stream 0 with position, blend weights only when
// skinned, normal and one texture-coordinate pair.
std::vector<DWORD> vertexShaderDeclaration(const std::vector<DWORD>& constantTokens, bool skinned)
{
    std::vector<DWORD> declaration = constantTokens;
    declaration.push_back(streamZero);
    declaration.push_back(positionFloat3);
    if (skinned)
        declaration.push_back(blendWeightsFloat3);
    declaration.push_back(normalFloat3);
    declaration.push_back(texCoordFloat2);
    declaration.push_back(declarationEnd);
    return declaration;
}

ShaderLibrary::ShaderLibrary()
{
    std::vector<BYTE> file;
    dataArchive->fetch("shaders.bin", file);
    const PropertySet list(file.data(), file.size());
    if (list.get("Type") != "ShaderList")
        return;

    // Records are keyed "0", "1" and so on; the first missing number ends the list.
    for (int i = 0; list.has(std::to_string(i)); ++i) {
        const PropertySet record(list.child(i));
        std::uint8_t pixel = 0;
        record.getBytes("b_pixel", &pixel, sizeof pixel);
        std::uint16_t constantCount = 0;
        // A 16-bit count, so at most 65535 constant tokens per shader.
        record.getBytes("num_constants", &constantCount, sizeof constantCount);
        std::vector<DWORD> constants(constantCount, 0);
        record.getBytes("constants", constants.data(), constants.size() * sizeof(DWORD));
        createShader(record.get("filename"), pixel != 0, constants);
    }
}

ShaderLibrary::~ShaderLibrary()
{
    const auto destroy = [](const ShaderEntry& entry) {
        if (entry.isPixel)
            d3dDevice->DeletePixelShader(entry.handle);
        else
            d3dDevice->DeleteVertexShader(entry.handle);
    };
    // Shaders displaced by a later one of the same name are deleted as well.
    for (const auto& [name, entry] : entries)
        destroy(entry);
    for (const ShaderEntry& entry : replaced)
        destroy(entry);
}

const ShaderEntry* ShaderLibrary::find(const std::string& name) const
{
    const auto found = entries.find(name);
    return found == entries.end() ? nullptr : &found->second;
}

HRESULT ShaderLibrary::createShader(const std::string& name, bool isPixel, const std::vector<DWORD>& constantTokens)
{
    std::vector<BYTE> bytes;
    dataArchive->fetch(name, bytes);
    // Files shorter than one token fail with D3DERR_MOREDATA; a 10-byte file yields two words.
    if (bytes.size() < 4)
        return D3DERR_MOREDATA;
    // The token stream is read as whole 32-bit words; a ragged tail is dropped.
    std::vector<DWORD> function(bytes.size() / 4);
    std::memcpy(function.data(), bytes.data(), function.size() * 4);
    // The device takes the stream without its length and reads up to the end token, so a
    // stream that is malformed or does not end within the file never reaches it.
    if (!d3d8::shader::decode(function.data(), function.size(), nullptr))
        return D3DERR_INVALIDCALL;

    ShaderEntry entry;
    entry.isPixel = isPixel;
    HRESULT hr;
    if (isPixel) {
        hr = d3dDevice->CreatePixelShader(function.data(), &entry.handle);
    } else {
        const bool skinned = usesSkinnedDeclaration(name);
        DisplayContext& display = *displayContext;
        // Geometry drawn with these shaders is created with the shaders' processing usage.
        if (display.usageShaderVP != 0) {
            if (skinned) {
                display.usageVP2 = display.usageShaderVP;
                display.usageVP4 = display.usageShaderVP;
            } else {
                display.usageVP = display.usageShaderVP;
            }
        }
        const std::vector<DWORD> declaration = vertexShaderDeclaration(constantTokens, skinned);
        hr = d3dDevice->CreateVertexShader(declaration.data(), function.data(), &entry.handle,
                                           display.usageShaderVP);
        entry.constantTokens = constantTokens;
    }
    // A failed creation leaves the map, and any earlier shader of that name, unchanged.
    if (FAILED(hr))
        return hr;
    // A later shader of the same name replaces the earlier one in the map; the earlier one
    // stays alive until the library goes.
    if (auto found = entries.find(name); found != entries.end())
        replaced.push_back(std::move(found->second));
    entries[name] = std::move(entry);
    return D3D_OK;
}
