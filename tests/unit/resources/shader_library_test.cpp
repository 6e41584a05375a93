/*
 * Checks ShaderLibrary, which reads shaders.bin records, loads each named token file from the
 * archive, checks it and creates a vertex or pixel shader on the trace device, keeping entries by
 * file name. Free functions decide from the file name whether a vertex shader gets the skinned
 * declaration, and build that declaration after the record's constant tokens. The failure cases
 * are short or absent files, streams with no end inside the file, and device errors; none of them
 * leaves an entry.
 */
#include "resources/shader_library.h"

#include "resource_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using lftest::ResourceFixture;

TEST(ShaderDeclaration, SkinnedNamesCarryADigitOneToFour)
{
    // A name counts as skinned only with a non-empty stem, then a dot, a digit 1–4 and ".vso"
    // straight after it; ".4.vso" fails for its empty stem and "x.4vso" for the missing dot.
    const std::pair<const char*, bool> cases[] = {
        {"x.4.vso", true},     {"x.1.vso", true},  {"skin.2.vso", true}, {"x.5.vso", false},
        {"x.0.vso", false},    {"x.vso", false},   {".4.vso", false},    {"x.4vso", false},
        {"plain.vso", false},  {"", false},
    };
    for (const auto& [name, skinned] : cases)
        EXPECT_EQ(usesSkinnedDeclaration(name), skinned) << name;
}

TEST(ShaderDeclaration, ConstantTokensPrecedeTheFixedDeclaration)
{
    // The skinned declaration is the plain one with one extra token inserted, and the constant
    // tokens are copied in front of it unchanged.
    const std::vector<DWORD> plain = vertexShaderDeclaration({}, false);
    EXPECT_EQ(plain, (std::vector<DWORD>{0x20000000, 0x40020000, 0x40020003, 0x40010007, 0xFFFFFFFF}));
    const std::vector<DWORD> skinned = vertexShaderDeclaration({0x10000004, 7}, true);
    EXPECT_EQ(skinned, (std::vector<DWORD>{0x10000004, 7, 0x20000000, 0x40020000, 0x40020001, 0x40020003,
                                           0x40010007, 0xFFFFFFFF}));
}

class ShaderLibraryTest : public ResourceFixture {
protected:
    // A shaders.bin of (file name, pixel, constant tokens) records.
    void describeShaders(const std::vector<std::tuple<std::string, bool, std::vector<DWORD>>>& shaders)
    {
        PropertySet list;
        list.set("Type", "ShaderList");
        for (std::size_t i = 0; i < shaders.size(); ++i) {
            const auto& [name, pixel, constants] = shaders[i];
            PropertySet record;
            record.set("Type", "Shader");
            record.set("filename", name);
            // Field widths must match what the library reads: b_pixel is one byte, num_constants
            // two bytes, and each constant token four bytes; constants is left out when there are
            // none.
            const std::uint8_t pixelFlag = pixel ? 1 : 0;
            record.setBytes("b_pixel", &pixelFlag, 1);
            const auto count = static_cast<std::uint16_t>(constants.size());
            record.setBytes("num_constants", &count, 2);
            if (!constants.empty())
                record.setBytes("constants", constants.data(), constants.size() * 4);
            list.set(std::to_string(i), record.write());
        }
        addFile("shaders.bin", list.write());
    }

    // The smallest token stream a device takes: version and end.
    static test::Bytes tokens(DWORD version)
    {
        const DWORD stream[] = {version, 0x0000FFFF};
        test::Bytes bytes(sizeof stream);
        std::memcpy(bytes.data(), stream, sizeof stream);
        return bytes;
    }
};

TEST_F(ShaderLibraryTest, CreatesListedShadersAndSetsTheUsages)
{
    // Only ShaderVP is set; because a skinned vertex shader is listed, the library is expected to
    // copy it into VP2 and VP4 and leave VP alone.
    display().usageShaderVP = D3DUSAGE_SOFTWAREPROCESSING;
    addFile("skin.4.vso", tokens(0xFFFE0101));
    addFile("glow.pso", tokens(0xFFFF0101));
    addFile("short.vso", std::string("abc"));
    describeShaders({{"skin.4.vso", false, {}}, {"glow.pso", true, {}}, {"short.vso", false, {}}});
    openArchive();
    {
        // The inner scope destroys the library before the delete calls are counted, and clearing
        // the log just before keeps only the calls the destructor makes.
        ShaderLibrary library;
        const ShaderEntry* skin = library.find("skin.4.vso");
        ASSERT_NE(skin, nullptr);
        EXPECT_FALSE(skin->isPixel);
        const ShaderEntry* glow = library.find("glow.pso");
        ASSERT_NE(glow, nullptr);
        EXPECT_TRUE(glow->isPixel);
        // short.vso holds three bytes, less than one token, so it is refused before any device
        // call and only skin.4.vso reaches CreateVertexShader.
        EXPECT_EQ(library.find("short.vso"), nullptr);
        // Skinned geometry goes through the shaders' processing; plain geometry is untouched.
        EXPECT_EQ(display().usageVP2, DWORD(D3DUSAGE_SOFTWAREPROCESSING));
        EXPECT_EQ(display().usageVP4, DWORD(D3DUSAGE_SOFTWAREPROCESSING));
        EXPECT_EQ(display().usageVP, 0u);
        EXPECT_EQ(device().callsTo("CreateVertexShader").size(), 1u);
        device().clearCalls();
    }
    EXPECT_EQ(device().callsTo("DeleteVertexShader").size(), 1u);
    EXPECT_EQ(device().callsTo("DeletePixelShader").size(), 1u);
}

// The declaration that reaches the device follows the file name: blend weights (register 1)
// for name.4.vso, none for name.5.vso; the description's constant tokens come first.
TEST_F(ShaderLibraryTest, TheFileNameChoosesTheDeclarationTheDeviceGets)
{
    addFile("x.4.vso", tokens(0xFFFE0101));
    addFile("x.5.vso", tokens(0xFFFE0101));
    describeShaders({{"x.4.vso", false, {0x10000004, 7}}, {"x.5.vso", false, {}}});
    openArchive();
    ShaderLibrary library;
    std::vector<std::string> declarations;
    for (const std::string& call : device().callsTo("CreateVertexShader"))
        declarations.push_back(call.substr(0, call.find(" ->")));  // the handle is the device's choice
    EXPECT_EQ(declarations,
              (std::vector<std::string>{
                  "CreateVertexShader({0x10000004 0x00000007 0x20000000 0x40020000 0x40020001 0x40020003 0x40010007 "
                  "0xFFFFFFFF}, function, 0)",
                  "CreateVertexShader({0x20000000 0x40020000 0x40020003 0x40010007 0xFFFFFFFF}, function, 0)"}));
    ASSERT_NE(library.find("x.4.vso"), nullptr);
    // The entry keeps the constant tokens it was created with, as they came from the description.
    EXPECT_EQ(library.find("x.4.vso")->constantTokens, (std::vector<DWORD>{0x10000004, 7}));
}

TEST_F(ShaderLibraryTest, ShortOrMissingFilesGiveMoreData)
{
    addFile("three.vso", std::string("abc"));
    openArchive();
    ShaderLibrary library;
    // A file too short for a single token and a file the archive lacks both give D3DERR_MOREDATA.
    EXPECT_EQ(library.createShader("three.vso", false, {}), D3DERR_MOREDATA);
    EXPECT_EQ(library.createShader("absent.vso", false, {}), D3DERR_MOREDATA);
    EXPECT_EQ(library.find("three.vso"), nullptr);
}

TEST_F(ShaderLibraryTest, StreamsThatDoNotEndWithinTheFileNeverReachTheDevice)
{
    const auto words = [](std::initializer_list<DWORD> stream) {
        test::Bytes bytes(stream.size() * 4);
        std::memcpy(bytes.data(), stream.begin(), bytes.size());
        return bytes;
    };
    test::Bytes ragged = tokens(0xFFFF0101);
    ragged.push_back(0x7F);  // a tail short of a token is dropped
    const struct {
        const char* name;
        bool pixel;
        test::Bytes bytes;
        HRESULT result;
    } cases[] = {
        {"unended.vso", false, words({0xFFFE0101, 0x00000000}), D3DERR_INVALIDCALL},
        {"unended.pso", true, words({0xFFFF0101}), D3DERR_INVALIDCALL},
        {"cut.vso", false, words({0xFFFE0101, 0x00000001, 0x800F0000}), D3DERR_INVALIDCALL},
        {"noversion.pso", true, words({0x0000FFFF, 0x0000FFFF}), D3DERR_INVALIDCALL},
        {"ragged.pso", true, ragged, D3D_OK},
    };
    for (const auto& c : cases)
        addFile(c.name, c.bytes);
    openArchive();
    ShaderLibrary library;
    // For each case the returned code, whether an entry exists, and whether the device was asked
    // to create a shader must all agree: a device call and an entry only on D3D_OK.
    for (const auto& c : cases) {
        device().clearCalls();
        EXPECT_EQ(library.createShader(c.name, c.pixel, {}), c.result) << c.name;
        EXPECT_EQ(library.find(c.name) != nullptr, c.result == D3D_OK) << c.name;
        const char* create = c.pixel ? "CreatePixelShader" : "CreateVertexShader";
        EXPECT_EQ(device().callsTo(create).size(), c.result == D3D_OK ? 1u : 0u) << c.name;
    }
}

TEST_F(ShaderLibraryTest, CreationFailureLeavesNoEntry)
{
    addFile("plain.vso", tokens(0xFFFE0101));
    openArchive();
    ShaderLibrary library;
    // Every later device creation fails with this code; createShader must return it unchanged and
    // add no entry.
    device().createResult = D3DERR_INVALIDCALL;
    EXPECT_EQ(library.createShader("plain.vso", false, {}), D3DERR_INVALIDCALL);
    EXPECT_EQ(library.find("plain.vso"), nullptr);
}

}  // namespace
