/*
 * Tests decodeImageFile and imageFileProblem by building picture files in memory with the fixture
 * helpers, decoding them, and checking the type, format, sizes, level count, cube flag and texels
 * that come back. The sample picture gives every texel its own value, so a swapped row, a swapped
 * column or a misread channel changes the result. The refusal test pairs each bad input with the
 * exact message imageFileProblem must return for it. The last test damages valid files at random
 * and requires every decode that still succeeds to describe its surfaces consistently.
 */
#include "platform/d3dx8/image_file.h"

#include "image_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace lf::d3dx {
namespace {

using test::StbFile;

// A 5x3 picture with distinct texels: red rises along x, green along y.
Image sample(bool withAlpha)
{
    Image image(5, 3);
    for (std::uint32_t y = 0; y < 3; ++y)
        for (std::uint32_t x = 0; x < 5; ++x)
            image.at(x, y) = (withAlpha ? (0x40u + x * 0x30u) : 0xFFu) << 24 | (x * 60u) << 16 | (y * 100u) << 8 | 0x33u;
    return image;
}

// One row of the parameterized test: which stb writer to use, how many components it writes, and
// the file type and pixel format the decoder must report for that file.
struct StbCase {
    const char* name;
    StbFile kind;
    int components;
    ImageFileType type;
    PixelFormat format;
};

class StbFileDecode : public testing::TestWithParam<StbCase> {};

TEST_P(StbFileDecode, GivesTheWrittenTexels)
{
    const StbCase& c = GetParam();
    // Three-component files hold no alpha, so those cases use the opaque sample; the decoded alpha
    // can then equal the source alpha exactly.
    const Image source = sample(c.components == 4);
    const auto bytes = test::writeStbFile(c.kind, source, c.components);
    const auto file = decodeImageFile(bytes.data(), bytes.size());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->type, c.type);
    EXPECT_EQ(file->format, c.format);
    EXPECT_EQ(file->width, 5u);
    EXPECT_EQ(file->height, 3u);
    EXPECT_EQ(file->levels, 1u);
    EXPECT_FALSE(file->cube);
    ASSERT_EQ(file->surfaces.size(), 1u);
    // All formats except JPEG are lossless here, so their texels must match bit for bit.
    if (c.kind != StbFile::Jpg) {
        EXPECT_EQ(file->surfaces[0].argb, source.argb);
        return;
    }
    // JPEG is lossy even at the quality 100 the fixture uses, so each of the four 8-bit channels
    // of each texel may differ from the source by at most 12.
    for (std::size_t i = 0; i < source.argb.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8)
            EXPECT_NEAR(int(file->surfaces[0].argb[i] >> shift & 0xFF), int(source.argb[i] >> shift & 0xFF), 12)
                << "texel " << i << " bits " << shift;
}

// The lambda turns each case's name field into the test name, so a failing case shows up as, for
// example, Formats/StbFileDecode.GivesTheWrittenTexels/png_rgba.
INSTANTIATE_TEST_SUITE_P(
    Formats, StbFileDecode,
    testing::Values(StbCase{"png_rgba", StbFile::Png, 4, ImageFileType::Png, PixelFormat::A8R8G8B8},
                    StbCase{"png_rgb", StbFile::Png, 3, ImageFileType::Png, PixelFormat::X8R8G8B8},
                    StbCase{"bmp", StbFile::Bmp, 3, ImageFileType::Bmp, PixelFormat::X8R8G8B8},
                    StbCase{"tga", StbFile::Tga, 4, ImageFileType::Tga, PixelFormat::A8R8G8B8},
                    StbCase{"tga_rle", StbFile::TgaRle, 4, ImageFileType::Tga, PixelFormat::A8R8G8B8},
                    StbCase{"jpg", StbFile::Jpg, 3, ImageFileType::Jpg, PixelFormat::X8R8G8B8}),
    [](const testing::TestParamInfo<StbCase>& info) { return std::string(info.param.name); });

TEST(ImageFile, ReadsBinaryPpmAndPgm)
{
    const Image source = sample(false);
    // writePnm with grey false writes a P6 file holding red, green and blue bytes, and the opaque
    // sample makes the decoded argb comparable as a whole.
    const auto ppm = test::writePnm(source, false);
    const auto colour = decodeImageFile(ppm.data(), ppm.size());
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->type, ImageFileType::Ppm);
    EXPECT_EQ(colour->surfaces[0].argb, source.argb);

    const auto pgm = test::writePnm(source, true);
    const auto grey = decodeImageFile(pgm.data(), pgm.size());
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->format, PixelFormat::L8);
    // The PGM holds only the red channel, and the decoder must spread that one byte over red,
    // green and blue at full alpha; at (4, 0) red is 4 * 60 = 240, so the expected texel is
    // 0xFFF0F0F0.
    const std::uint32_t red = source.at(4, 0) >> 16 & 0xFF;
    EXPECT_EQ(grey->surfaces[0].at(4, 0), 0xFF000000u | red << 16 | red << 8 | red);
}

TEST(ImageFile, ReadsDdsMipChainsInEveryUncompressedLayout)
{
    struct Case {
        test::DdsPixelFormat pf;
        PixelFormat format;
        std::uint32_t texel; // representable exactly in the format
    };
    const Case cases[] = {
        {test::ddsArgb, PixelFormat::A8R8G8B8, 0x80112233},
        {test::ddsRgb565, PixelFormat::R5G6B5, 0xFFFF0000},
        {test::ddsLuminance, PixelFormat::L8, 0xFF7F7F7F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.format));
        // 4x2 with three levels: 4x2, 2x1, 1x1; each level filled with its own shade.
        std::vector<std::uint8_t> payload;
        // Each mip level halves both sides and stops at 1, which gives 4x2, 2x1 and 1x1.
        const std::uint32_t sizes[3][2] = {{4, 2}, {2, 1}, {1, 1}};
        for (int level = 0; level < 3; ++level) {
            // Black and white are exact in A8R8G8B8, R5G6B5 and L8 alike, and giving each level a
            // different shade shows whether a level was read from the wrong offset.
            const std::uint32_t texel = level == 0 ? c.texel : (level == 1 ? 0xFF000000u : 0xFFFFFFFFu);
            const auto bytes = test::surfaceBytes(Image(sizes[level][0], sizes[level][1], texel), c.format);
            payload.insert(payload.end(), bytes.begin(), bytes.end());
        }
        // The levels are concatenated largest first, which is the order the DDS decoder must walk
        // them.
        const auto dds = test::makeDds(4, 2, 3, false, c.pf, payload);
        const auto file = decodeImageFile(dds.data(), dds.size());
        ASSERT_TRUE(file);
        EXPECT_EQ(file->type, ImageFileType::Dds);
        EXPECT_EQ(file->format, c.format);
        ASSERT_EQ(file->levels, 3u);
        // surface takes the face first and the level second, so face 0 with levels 0, 1 and 2 is
        // the whole mip chain of a flat texture.
        EXPECT_EQ(file->surface(0, 0).argb, std::vector<std::uint32_t>(8, c.texel));
        EXPECT_EQ(file->surface(0, 1).argb, std::vector<std::uint32_t>(2, 0xFF000000u));
        EXPECT_EQ(file->surface(0, 2).argb, std::vector<std::uint32_t>(1, 0xFFFFFFFFu));
    }
}

TEST(ImageFile, ReadsDxtDdsAndCubeMaps)
{
    for (PixelFormat format : {PixelFormat::Dxt1, PixelFormat::Dxt3, PixelFormat::Dxt5}) {
        SCOPED_TRACE(int(format));
        // An 8x4 surface is two 4x4 blocks. A flat opaque colour fits exactly into each block's
        // endpoints, so all 32 texels must come back unchanged.
        const auto dds = test::makeDds(8, 4, 1, false, test::ddsFourCc(format),
                                       test::surfaceBytes(Image(8, 4, 0xFF0000FF), format));
        const auto file = decodeImageFile(dds.data(), dds.size());
        ASSERT_TRUE(file);
        EXPECT_EQ(file->format, format);
        EXPECT_EQ(file->surfaces[0].argb, std::vector<std::uint32_t>(32, 0xFF0000FF));
    }

    std::vector<std::uint8_t> faces;
    for (std::uint32_t face = 0; face < 6; ++face) {
        // The face number goes into the blue byte, so reading the faces in another order changes
        // the texel found at (1, 1).
        const auto bytes = test::surfaceBytes(Image(2, 2, 0xFF000000u | face), PixelFormat::A8R8G8B8);
        faces.insert(faces.end(), bytes.begin(), bytes.end());
    }
    // With cube set, makeDds also writes the cube and face bits, and the six 2x2 faces follow the
    // header one after another.
    const auto cube = test::makeDds(2, 2, 1, true, test::ddsArgb, faces);
    const auto file = decodeImageFile(cube.data(), cube.size());
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->cube);
    ASSERT_EQ(file->surfaces.size(), 6u);
    for (std::uint32_t face = 0; face < 6; ++face)
        EXPECT_EQ(file->surface(face, 0).at(1, 1), 0xFF000000u | face);
}

TEST(ImageFile, RefusesBadData)
{
    const auto png = test::writeStbFile(StbFile::Png, sample(true), 4);
    const auto jpg = test::writeStbFile(StbFile::Jpg, sample(false), 3);
    const auto ddsLevel = test::surfaceBytes(Image(4, 4, 0xFFFFFFFF), PixelFormat::A8R8G8B8);
    const auto dds = test::makeDds(4, 4, 1, false, test::ddsArgb, ddsLevel);
    // The header announces three levels, but the payload holds only the 4x4 level.
    auto dataOfMipChainMissingALevel = test::makeDds(4, 4, 3, false, test::ddsArgb, ddsLevel);
    auto huge = dds;
    // In the makeDds layout, offsets 12 and 16 hold the height and the width; setting both to 2^20
    // asks for far more data than the file holds.
    test::putWord(huge, 12, 1u << 20);
    test::putWord(huge, 16, 1u << 20);
    auto bmpClaimingHugeSize = test::writeStbFile(StbFile::Bmp, sample(false), 3);
    // Offset 18 of a BMP file is the width field of its info header, so the file claims to be
    // 0x7FFFFFFF pixels wide, as the expected message shows.
    test::putWord(bmpClaimingHugeSize, 18, 0x7FFFFFFF);
    // This four-cc matches none of the formats the decoder accepts, even though the payload has a
    // plausible size.
    auto unknownFourCc = test::makeDds(4, 4, 1, false, {0x4, fourCc('A', 'T', 'I', '2'), 0, 0, 0, 0, 0}, ddsLevel);
    auto cubeMissingFaces = test::makeDds(4, 4, 1, true, test::ddsArgb, ddsLevel);
    // The face word that makeDds writes for a cube is replaced by 0x0600, while the payload still
    // holds only one 4x4 face.
    test::putWord(cubeMissingFaces, 112, 0x0600);
    const auto ppm = test::writePnm(sample(false), false);
    // A maximum sample value of 9089 means two-byte samples, and the body is sized to match (454 *
    // 908 samples at 2 bytes each), so only the sample width should cause the refusal.
    const std::string sixteenBitHeader = "P5 454 908 9089\n";
    auto sixteenBitPgm = std::vector<std::uint8_t>(sixteenBitHeader.begin(), sixteenBitHeader.end());
    sixteenBitPgm.resize(sixteenBitPgm.size() + 454 * 908 * 2, 0x7F);
    std::vector<std::uint8_t> garbage(300);
    // A fixed seed makes the garbage bytes, and so the test, the same on every run.
    std::srand(7);
    for (auto& b : garbage)
        b = std::uint8_t(std::rand());

    // Each is refused, and imageFileProblem says why in words that begin as given.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string problem;
    } cases[] = {
        {"empty", {}, "empty file"},
        {"garbage", garbage, "unknown format: not a BMP, JPEG, PNG, TGA, PPM/PGM or DDS picture"},
        {"truncated png", {png.begin(), png.begin() + std::ptrdiff_t(png.size() / 2)},
         "truncated or damaged PNG data (its header gives 5 x 3)"},
        {"truncated jpg header", {jpg.begin(), jpg.begin() + 20}, "truncated or damaged JPEG header"},
        {"dds header only", {dds.begin(), dds.begin() + 128}, "truncated, damaged or unsupported DDS data"},
        {"dds cut inside the header", {dds.begin(), dds.begin() + 60}, "truncated, damaged or unsupported DDS data"},
        {"dds mip chain missing levels", dataOfMipChainMissingALevel, "truncated, damaged or unsupported DDS data"},
        {"dds too large", huge, "truncated, damaged or unsupported DDS data"},
        {"bmp too large", bmpClaimingHugeSize, "BMP picture of 2147483647 x 3 pixels: sides must be 1 to 16384"},
        {"dds unknown four-cc", unknownFourCc, "truncated, damaged or unsupported DDS data"},
        {"dds cube with two faces", cubeMissingFaces, "truncated, damaged or unsupported DDS data"},
        {"ppm missing its last texel", {ppm.begin(), ppm.end() - 3}, "truncated PPM/PGM data, or samples wider than 8 bits"},
        {"pgm of 16-bit samples", sixteenBitPgm, "truncated PPM/PGM data, or samples wider than 8 bits"},
        {"pgm header cut before the samples", {sixteenBitPgm.begin(), sixteenBitPgm.begin() + 15},
         "truncated PPM/PGM data, or samples wider than 8 bits"},
    };
    // Both calls must agree: each input decodes to nothing, and the problem text must match word
    // for word.
    for (const auto& c : cases) {
        EXPECT_FALSE(decodeImageFile(c.bytes.data(), c.bytes.size())) << c.name;
        EXPECT_EQ(imageFileProblem(c.bytes.data(), c.bytes.size()), c.problem) << c.name;
    }
    // An empty string from imageFileProblem means the data decodes.
    EXPECT_EQ(imageFileProblem(png.data(), png.size()), "") << "a picture that decodes has no problem";
}

// Every kind of file with bytes flipped, cut short or stretched: each decode either fails or
// gives pictures whose sizes agree with what the result says (run under the sanitizers, this
// also shows that no read leaves the buffer).
TEST(ImageFile, DamagedFilesFailOrStayConsistent)
{
    const Image source = sample(true);
    // DXT5 is included so the damage also reaches the block decoder and its alpha path.
    std::vector<std::uint8_t> ddsPayload = test::surfaceBytes(Image(8, 8, 0xFF00FF00), PixelFormat::Dxt5);
    const std::vector<std::vector<std::uint8_t>> files = {
        test::writeStbFile(StbFile::Png, source, 4),
        test::writeStbFile(StbFile::Bmp, source, 3),
        test::writeStbFile(StbFile::TgaRle, source, 4),
        test::writeStbFile(StbFile::Jpg, source, 3),
        test::writePnm(source, false),
        test::makeDds(8, 8, 1, false, test::ddsFourCc(PixelFormat::Dxt5), ddsPayload),
    };
    // The seed makes every damaged file reproducible, so a failure can be replayed.
    std::srand(1234);
    for (const auto& original : files) {
        for (int round = 0; round < 300; ++round) {
            std::vector<std::uint8_t> bytes = original;
            // Between one and four bytes are overwritten, each at a random position with a random
            // value.
            const int flips = 1 + std::rand() % 4;
            for (int i = 0; i < flips; ++i)
                bytes[std::size_t(std::rand()) % bytes.size()] = std::uint8_t(std::rand());
            // Every third round (rounds 1, 4, 7 and so on) also cuts the file to a random length
            // below its size; that length can be zero.
            if (round % 3 == 1)
                bytes.resize(std::size_t(std::rand()) % bytes.size());
            const auto file = decodeImageFile(bytes.data(), bytes.size());
            if (!file)
                continue;
            // Whatever the header claimed, a successful decode must hold one surface per level,
            // times six for a cube, and each surface must hold width * height texels.
            ASSERT_EQ(file->surfaces.size(), std::size_t(file->levels) * (file->cube ? 6 : 1));
            for (const Image& surface : file->surfaces)
                ASSERT_EQ(surface.argb.size(), std::size_t(surface.width) * surface.height);
            ASSERT_EQ(file->surfaces[0].width, file->width);
            ASSERT_EQ(file->surfaces[0].height, file->height);
        }
    }
}

} // namespace
} // namespace lf::d3dx
