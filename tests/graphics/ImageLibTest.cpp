#include "engine/foundation/PakBuilder.h"
#include "engine/foundation/PakInterface.h"
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/ImageLibFile.h"
#include "engine/graphics/Jpeg2000Header.h"
#include "engine/platform/Jpeg2000Decoder.h"
#include "tests/graphics/ImageFixtures.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>

// Inside the loaders' namespace rather than a using-directive, so that their Image is not confused with the engine's
// in a program that also uses the engine's.
namespace Vell::ImageLib {

using Fixtures::TempDir;

namespace {

std::vector<uint32_t> Pixels(const Image& image) {
    return std::vector<uint32_t>(image.GetBits(), image.GetBits() + size_t(image.mWidth) * size_t(image.mHeight));
}

int MaxChannelDifference(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(worst, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
    return worst;
}

} // namespace

// ---- TGA ----

TEST(ImageLibTGA, ReadsTopLeftOriginPixelsAfterTheImageId) {
    TempDir dir;
    const auto pattern = Fixtures::Pattern(5, 3);
    Fixtures::WriteBytes(dir.Path("a.tga"), Fixtures::Tga(5, 3, pattern, 10));
    EXPECT_EQ(Fixtures::ReadBytes(dir.Path("a.tga"))[28], uint8_t(pattern[0]));  // pixels start at 18 + 10
    ImagePtr image = GetTGAImage(dir.Path("a.tga"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->mWidth, 5);
    EXPECT_EQ(image->mHeight, 3);
    EXPECT_EQ(Pixels(*image), pattern);
}

TEST(ImageLibTGA, RefusesOtherLayouts) {
    TempDir dir;
    const auto pattern = Fixtures::Pattern(2, 2);
    struct Case {
        const char* what;
        int depth, descriptor, type;
    } cases[] = {
        {"24 bits", 24, 0x28, 2},
        {"bottom-left origin", 32, 0x08, 2},
        {"run-length encoded", 32, 0x28, 10},
        {"colour-mapped", 32, 0x28, 1},
    };
    for (const Case& c : cases) {
        Fixtures::WriteBytes(dir.Path("a.tga"), Fixtures::Tga(2, 2, pattern, 0, c.depth, c.descriptor, c.type));
        EXPECT_FALSE(GetTGAImage(dir.Path("a.tga"))) << c.what;
    }
}

// A header may declare only what the file holds: neither a short file nor a forged size of a few bytes may
// make the reader allocate for pixels that are not there.
TEST(ImageLibTGA, RefusesSizesTheFileCannotHold) {
    TempDir dir;
    const auto pattern = Fixtures::Pattern(4, 4);
    auto shortFile = Fixtures::Tga(4, 4, pattern);
    shortFile.resize(18 + 4 * 6 + 2);  // six whole pixels and half of the seventh
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool ok;
    } cases[] = {
        {"short pixel data", shortFile, false},
        {"18-byte header of 65535 x 16383", Fixtures::Tga(65535, 16383, {}), false},
        {"header of 2048 x 2048 only", Fixtures::Tga(2048, 2048, {}), false},
        {"65535 x 65535", Fixtures::Tga(65535, 65535, {}), false},
        {"zero width", Fixtures::Tga(0, 10, {}), false},
        {"zero height", Fixtures::Tga(10, 0, {}), false},
        {"one row of 32767 with its pixels", Fixtures::Tga(32767, 1, std::vector<uint32_t>(32767, 7)), true},
    };
    for (const Case& c : cases) {
        Fixtures::WriteBytes(dir.Path("a.tga"), c.bytes);
        EXPECT_EQ(bool(GetTGAImage(dir.Path("a.tga"))), c.ok) << c.what;
    }
    const uint64_t saved = gMaxImagePixels;
    gMaxImagePixels = 100;
    Fixtures::WriteBytes(dir.Path("a.tga"), Fixtures::Tga(10, 10, Fixtures::Pattern(10, 10)));
    EXPECT_FALSE(GetTGAImage(dir.Path("a.tga")));
    gMaxImagePixels = saved;
}

// What a 2D game needs, not what a 32-bit size can say: one image of 2^25 pixels or more is refused by every reader.
TEST(ImageLib, DefaultPixelCapFitsA2DGame) {
    EXPECT_EQ(gMaxImagePixels, uint64_t(1) << 25);
    Image image;
    EXPECT_TRUE(image.Allocate(8192, 4095, false));
    EXPECT_FALSE(image.Allocate(8192, 4096, false));
    EXPECT_FALSE(image.GetBits());
}

// Small files whose headers claim images far larger than their data: each reader refuses them at once, by the
// pixel cap or by what the file can hold, instead of allocating and filling gigabytes.
TEST(ImageLib, ForgedSizesInSmallFilesAreRefused) {
    TempDir dir;
    ASSERT_TRUE(LoadJpeg2000Codec());
    Fixtures::WriteJpeg2000(dir.Path("small.j2k"), 8, 8, false, 3);
    Fixtures::WriteJpeg2000(dir.Path("small.jp2"), 8, 8, true, 1);
    const auto smallJ2k = Fixtures::ReadBytes(dir.Path("small.j2k"));
    const auto smallJp2 = Fixtures::ReadBytes(dir.Path("small.jp2"));
    Fixtures::WriteJpeg2000(dir.Path("grey.j2k"), 64, 64, false, 1);
    const auto greyJ2k = Fixtures::ReadBytes(dir.Path("grey.j2k"));
    Fixtures::WritePng(dir.Path("small.png"), 4, 4, {PNG_COLOR_TYPE_RGBA});
    const auto smallPng = Fixtures::ReadBytes(dir.Path("small.png"));
    Fixtures::WriteBlankPng(dir.Path("blank.png"), 8192, 4096);
    Fixtures::WriteJpegPattern(dir.Path("small.jpg"), 16, 16, 95, true);
    const auto smallJpeg = Fixtures::ReadBytes(dir.Path("small.jpg"));
    Fixtures::GifSpec gif;
    gif.globalTable = {0, 0xFFFFFF};
    gif.minCodeSize = 2;
    auto gifOf = [&](int w, int h) {
        auto spec = gif;
        spec.width = w;
        spec.height = h;
        return Fixtures::GifWithData(spec, {0x04});
    };
    struct Case {
        const char* what;
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"png header of 4096 x 4095 before a few bytes of data", "a.png", Fixtures::PngWithSize(smallPng, 4096, 4095)},
        {"png header of 60000 x 60000", "a.png", Fixtures::PngWithSize(smallPng, 60000, 60000)},
        {"whole png of 8192 x 4096", "blank.png", {}},
        {"progressive jpeg header of 30000 x 30000", "a.jpg", Fixtures::JpegWithSize(smallJpeg, 30000, 30000)},
        {"gif frame of 16384 x 16384", "a.gif", gifOf(16384, 16384)},
        {"gif frame of 4096 x 4096 with one byte of data", "a.gif", gifOf(4096, 4096)},
        // The decoder would keep books for every tile, and a word for every sample, before it found no data; it
        // would walk every packet of every layer.
        {"j2k of 255 x 255 in tiles of 1 x 1", "a.j2k", Fixtures::Jpeg2000WithSize(smallJ2k, 255, 255, 1, 1)},
        {"jp2 of 255 x 255 in tiles of 1 x 1", "a.jp2", Fixtures::Jpeg2000WithSize(smallJp2, 255, 255, 1, 1)},
        {"j2k of 40000 x 800 in tiles of 64 x 64", "a.j2k", Fixtures::Jpeg2000WithSize(smallJ2k, 40000, 800, 64, 64)},
        {"jp2 of 40000 x 800 in one tile", "a.jp2", Fixtures::Jpeg2000WithSize(smallJp2, 40000, 800, 40000, 800)},
        {"jp2 of 60000 x 60000", "a.jp2", Fixtures::Jpeg2000WithSize(smallJp2, 60000, 60000, 60000, 60000)},
        {"j2k of 65535 layers", "a.j2k", Fixtures::Jpeg2000WithLayers(smallJ2k, 65535)},
        // A component sampled every 33rd row holds a thirty-third of the picture's samples, but the picture comes
        // out whole.
        {"j2k of 40000 x 800 sampled every 33rd row", "a.j2k",
         Fixtures::Jpeg2000WithSampling(Fixtures::Jpeg2000WithSize(greyJ2k, 40000, 800, 40000, 800), 1, 33)},
    };
    for (const Case& c : cases) {
        if (!c.bytes.empty()) Fixtures::WriteBytes(dir.Path(c.name), c.bytes);
        EXPECT_FALSE(LoadImageFile(dir.Path(c.name), false)) << c.what;
    }
    // The same small files with their own sizes still load.
    Fixtures::WriteBytes(dir.Path("a.gif"), gifOf(4, 4));
    EXPECT_TRUE(GetGIFImage(dir.Path("a.gif")));
    EXPECT_TRUE(GetJPEGImage(dir.Path("small.jpg")));
    Fixtures::WriteBlankPng(dir.Path("blank.png"), 64, 64);
    EXPECT_TRUE(GetPNGImage(dir.Path("blank.png")));
    EXPECT_TRUE(GetJPEG2000Image(dir.Path("small.j2k")));
    EXPECT_TRUE(GetJPEG2000Image(dir.Path("small.jp2")));
    FreeJpeg2000Codec();
}

// ---- PNG ----

TEST(ImageLibPNG, EveryColourTypeArrivesAsArgb) {
    TempDir dir;
    struct Case {
        const char* what;
        Fixtures::PngSpec spec;
    } cases[] = {
        {"rgba", {PNG_COLOR_TYPE_RGBA}},
        {"rgb", {PNG_COLOR_TYPE_RGB}},
        {"rgb with transparent colour", {PNG_COLOR_TYPE_RGB, 8, false, true}},
        {"grey", {PNG_COLOR_TYPE_GRAY}},
        {"grey 4 bits", {PNG_COLOR_TYPE_GRAY, 4}},
        {"grey 1 bit", {PNG_COLOR_TYPE_GRAY, 1}},
        {"grey with alpha", {PNG_COLOR_TYPE_GRAY_ALPHA}},
        {"palette 2 bits", {PNG_COLOR_TYPE_PALETTE, 2}},
        {"palette with transparency", {PNG_COLOR_TYPE_PALETTE, 8, false, true}},
        // 16-bit channels are cut to 8 bits and interlaced files put back in order.
        {"rgba 16 bits", {PNG_COLOR_TYPE_RGBA, 16}},
        {"grey 16 bits", {PNG_COLOR_TYPE_GRAY, 16}},
        {"rgb interlaced", {PNG_COLOR_TYPE_RGB, 8, true}},
        {"rgba 16 bits interlaced", {PNG_COLOR_TYPE_RGBA, 16, true}},
        {"palette interlaced", {PNG_COLOR_TYPE_PALETTE, 2, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixtures::WritePng(dir.Path("a.png"), 13, 11, c.spec);
        ImagePtr image = GetPNGImage(dir.Path("a.png"));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->mWidth, 13);
        EXPECT_EQ(image->mHeight, 11);
        EXPECT_EQ(Pixels(*image), Fixtures::ExpectedPng(13, 11, c.spec));
    }
}

TEST(ImageLibPNG, DamagedFilesGiveNoImage) {
    TempDir dir;
    Fixtures::WritePng(dir.Path("good.png"), 40, 40, {PNG_COLOR_TYPE_RGBA});
    const auto good = Fixtures::ReadBytes(dir.Path("good.png"));
    auto truncated = good;
    truncated.resize(good.size() / 2);
    auto corrupt = good;
    for (size_t i = 60; i < corrupt.size() - 20; i += 7) corrupt[i] ^= 0x5A;
    const std::vector<uint8_t> cases[] = {{}, {0x89, 'P', 'N', 'G'}, truncated, corrupt};
    for (const auto& bytes : cases) {
        Fixtures::WriteBytes(dir.Path("bad.png"), bytes);
        EXPECT_FALSE(GetPNGImage(dir.Path("bad.png"))) << bytes.size();
    }
    EXPECT_FALSE(GetPNGImage(dir.Path("missing.png")));
}

// Files of 57 bytes whose one ancillary chunk declares 0x3FFFFFFF bytes, as the standard crash files have them: each
// is refused before anything of that size is allocated, within a few megabytes, not after a gigabyte is allocated
// and cleared. A chunk that ends at the file's last byte still reads.
TEST(ImageLibPNG, ChunksLongerThanTheRestOfTheFileAreRefusedBeforeTheyAreAllocated) {
    TempDir dir;
    Fixtures::WritePng(dir.Path("small.png"), 4, 4, {PNG_COLOR_TYPE_RGBA});
    const auto small = Fixtures::ReadBytes(dir.Path("small.png"));
    const std::vector<uint8_t> head(small.begin(), small.begin() + 33);  // the signature and IHDR
    const auto iend = Fixtures::PngChunk("IEND", {});
    const auto peakKb = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    };
    for (const char* type : {"tEXt", "zTXt", "iTXt", "sPLT", "sCAL", "pCAL"}) {
        SCOPED_TRACE(type);
        std::vector<uint8_t> bytes = head;
        bytes.insert(bytes.end(), {0x3F, 0xFF, 0xFF, 0xFF});
        bytes.insert(bytes.end(), type, type + 4);
        bytes.insert(bytes.end(), {'a', 'b', 'c', 'd'});
        bytes.insert(bytes.end(), iend.begin(), iend.end());
        ASSERT_EQ(bytes.size(), 57u);
        Fixtures::WriteBytes(dir.Path("huge.png"), bytes);
        const long before = peakKb();
        EXPECT_FALSE(GetPNGImage(dir.Path("huge.png")));
        EXPECT_LT(peakKb() - before, 16 * 1024);
    }
    std::vector<uint8_t> text = head;
    const auto chunk = Fixtures::PngChunk("tEXt", {'k', 0, 'v'});
    text.insert(text.end(), chunk.begin(), chunk.end());
    text.insert(text.end(), small.begin() + 33, small.end());
    for (const size_t size : {text.size(), text.size() - 1}) {
        Fixtures::WriteBytes(dir.Path("text.png"), std::vector<uint8_t>(text.begin(), text.begin() + long(size)));
        EXPECT_EQ(GetPNGImage(dir.Path("text.png")) != nullptr, size == text.size()) << size;
    }
}

TEST(ImageLibPNG, WriterRoundTripsEveryByte) {
    TempDir dir;
    Image source;
    ASSERT_TRUE(source.Allocate(17, 9));
    const auto pattern = Fixtures::Pattern(17, 9);
    std::copy(pattern.begin(), pattern.end(), source.GetBits());
    ASSERT_TRUE(WritePNGImage(dir.Path("out.png"), source));
    ImagePtr back = GetPNGImage(dir.Path("out.png"));
    ASSERT_TRUE(back);
    EXPECT_EQ(Pixels(*back), pattern);
    EXPECT_FALSE(WritePNGImage(dir.Path("no/such/folder/out.png"), source));
    // A data name in another letter case with '\\' separators lands in the folder that exists.
    std::filesystem::create_directories(dir.Path("Shots"));
    ASSERT_TRUE(WritePNGImage(dir.Path("SHOTS\\out.png"), source));
    EXPECT_TRUE(GetPNGImage(dir.Path("Shots/out.png")));
    EXPECT_FALSE(WritePNGImage(dir.Path("empty.png"), Image()));
}

// ---- JPEG ----

TEST(ImageLibJPEG, ColourSpacesBecomeOpaqueRgb) {
    TempDir dir;
    const uint32_t color = 0x3C8AD2;
    struct Case {
        const char* what;
        Fixtures::JpegKind kind;
        uint32_t expected;
    } cases[] = {
        {"grey", Fixtures::JpegKind::Grey, 0xFFD2D2D2},
        {"rgb", Fixtures::JpegKind::Rgb, 0xFF000000 | color},
        // Four-component files are converted, never squeezed into three-component rows.
        {"cmyk", Fixtures::JpegKind::Cmyk, 0xFF000000 | color},
        {"ycck", Fixtures::JpegKind::Ycck, 0xFF000000 | color},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixtures::WriteJpeg(dir.Path("a.jpg"), 37, 21, c.kind, color);
        ImagePtr image = GetJPEGImage(dir.Path("a.jpg"));
        ASSERT_TRUE(image);
        ASSERT_EQ(image->mWidth, 37);
        ASSERT_EQ(image->mHeight, 21);
        for (uint32_t p : Pixels(*image)) ASSERT_LE(MaxChannelDifference(p, c.expected), 4) << std::hex << p;
    }
}

TEST(ImageLibJPEG, TruncatedFileDecodesWhatItHasAndBadFilesGiveNothing) {
    TempDir dir;
    Fixtures::WriteJpegPattern(dir.Path("good.jpg"), 64, 64);
    auto bytes = Fixtures::ReadBytes(dir.Path("good.jpg"));
    bytes.resize(bytes.size() * 2 / 3);
    Fixtures::WriteBytes(dir.Path("short.jpg"), bytes);
    ImagePtr image = GetJPEGImage(dir.Path("short.jpg"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->mWidth, 64);
    EXPECT_LE(MaxChannelDifference(image->GetBits()[0], Fixtures::Pattern(64, 64, false)[0]), 8);

    bytes.resize(300);  // cut inside the headers
    const std::vector<uint8_t> cases[] = {{}, {0xFF, 0xD8}, {'n', 'o', 't', 'j', 'p', 'e', 'g'}, bytes};
    for (const auto& bad : cases) {
        Fixtures::WriteBytes(dir.Path("bad.jpg"), bad);
        EXPECT_FALSE(GetJPEGImage(dir.Path("bad.jpg"))) << bad.size();
    }
}

TEST(ImageLibJPEG, WriterDropsAlphaAndKeepsColours) {
    TempDir dir;
    Image source;
    ASSERT_TRUE(source.Allocate(32, 16));
    std::fill(source.GetBits(), source.GetBits() + 32 * 16, 0x40C86420u);
    ASSERT_TRUE(WriteJPEGImage(dir.Path("out.jpg"), source));
    ImagePtr back = GetJPEGImage(dir.Path("out.jpg"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->mWidth, 32);
    for (uint32_t p : Pixels(*back)) ASSERT_LE(MaxChannelDifference(p, 0xFFC86420u), 3) << std::hex << p;
    EXPECT_FALSE(WriteJPEGImage(dir.Path("no/such/folder/out.jpg"), source));
    std::filesystem::create_directories(dir.Path("Shots"));
    ASSERT_TRUE(WriteJPEGImage(dir.Path("SHOTS\\out.jpg"), source));
    EXPECT_TRUE(GetJPEGImage(dir.Path("Shots/out.jpg")));
}

// ---- GIF ----

namespace {

Fixtures::GifSpec GifOf(int w, int h, int colors) {
    Fixtures::GifSpec spec;
    spec.width = w;
    spec.height = h;
    for (int i = 0; i < colors; ++i) spec.globalTable.push_back(uint32_t(i) * 0x010203u);
    for (int i = 0; i < w * h; ++i) spec.indices.push_back(uint8_t((i * 7 + i / 13) % colors));
    return spec;
}

uint32_t Color(const Fixtures::GifSpec& spec, uint8_t index) {
    const auto& table = spec.localTable.empty() ? spec.globalTable : spec.localTable;
    return index < table.size() ? 0xFF000000 | table[index] : 0xFF000000;
}

} // namespace

TEST(ImageLibGIF, DecodesLzwAtEveryCodeWidth) {
    TempDir dir;
    struct Case {
        const char* what;
        int w, h, colors;
        int minCodeSize;
        bool clearWhenFull;
        bool runs;
    } cases[] = {
        {"two colours", 9, 7, 2, 2, true, false},
        {"full table, cleared", 120, 90, 256, 8, true, false},
        // An encoder that keeps going with a full table and never clears.
        {"full table, not cleared", 120, 90, 256, 8, false, false},
        {"long runs", 200, 50, 4, 2, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto spec = GifOf(c.w, c.h, c.colors);
        spec.minCodeSize = c.minCodeSize;
        spec.clearWhenFull = c.clearWhenFull;
        if (c.runs)
            for (size_t i = 0; i < spec.indices.size(); ++i) spec.indices[i] = uint8_t(i / 300 % 4);
        Fixtures::WriteBytes(dir.Path("a.gif"), Fixtures::Gif(spec));
        ImagePtr image = GetGIFImage(dir.Path("a.gif"));
        ASSERT_TRUE(image);
        ASSERT_EQ(image->mWidth, c.w);
        ASSERT_EQ(image->mHeight, c.h);
        const auto pixels = Pixels(*image);
        for (size_t i = 0; i < pixels.size(); ++i) ASSERT_EQ(pixels[i], Color(spec, spec.indices[i])) << i;
    }
}

TEST(ImageLibGIF, TransparentIndexAndLocalTable) {
    TempDir dir;
    auto spec = GifOf(8, 8, 8);
    spec.transparent = 5;
    spec.localTable = {0x110000, 0x220000, 0x330000, 0x440000, 0x550000, 0x660000, 0x770000, 0x880000};
    Fixtures::WriteBytes(dir.Path("a.gif"), Fixtures::Gif(spec));
    ImagePtr image = GetGIFImage(dir.Path("a.gif"));
    ASSERT_TRUE(image);
    const auto pixels = Pixels(*image);
    for (size_t i = 0; i < pixels.size(); ++i)
        EXPECT_EQ(pixels[i], spec.indices[i] == 5 ? 0u : 0xFF000000 | spec.localTable[spec.indices[i]]);
}

TEST(ImageLibGIF, InterlacedRowsGoToTheirPasses) {
    TempDir dir;
    auto spec = GifOf(3, 10, 16);
    spec.interlaced = true;
    spec.indices.clear();
    for (int row = 0; row < 10; ++row)
        for (int x = 0; x < 3; ++x) spec.indices.push_back(uint8_t(row));  // stream row n has index n
    Fixtures::WriteBytes(dir.Path("a.gif"), Fixtures::Gif(spec));
    ImagePtr image = GetGIFImage(dir.Path("a.gif"));
    ASSERT_TRUE(image);
    const int streamRowOfImageRow[10] = {0, 5, 3, 6, 2, 7, 4, 8, 1, 9};  // image rows 0,8,4,2,6,1,3,5,7,9
    for (int y = 0; y < 10; ++y)
        EXPECT_EQ(image->GetBits()[y * 3], Color(spec, uint8_t(streamRowOfImageRow[y]))) << y;
}

TEST(ImageLibGIF, IndicesBeyondTheTableAndMissingTablesAreOpaqueBlack) {
    TempDir dir;
    auto spec = GifOf(6, 6, 4);
    spec.globalTable.resize(2);  // indices 2 and 3 lie beyond the table
    Fixtures::WriteBytes(dir.Path("a.gif"), Fixtures::Gif(spec));
    ImagePtr image = GetGIFImage(dir.Path("a.gif"));
    ASSERT_TRUE(image);
    for (size_t i = 0; i < spec.indices.size(); ++i) EXPECT_EQ(image->GetBits()[i], Color(spec, spec.indices[i]));

    spec.globalTable.clear();
    spec.transparent = 1;
    Fixtures::WriteBytes(dir.Path("b.gif"), Fixtures::Gif(spec));
    image = GetGIFImage(dir.Path("b.gif"));
    ASSERT_TRUE(image);
    for (size_t i = 0; i < spec.indices.size(); ++i)
        EXPECT_EQ(image->GetBits()[i], spec.indices[i] == 1 ? 0u : 0xFF000000u);
}

TEST(ImageLibGIF, BadCodeStreamsStopDecodingSafely) {
    TempDir dir;
    auto spec = GifOf(4, 4, 4);
    spec.minCodeSize = 2;
    // Codes of 3 bits: clear (4), literal 1, then 7, which is above the next free code (6).
    auto codes = [](std::initializer_list<int> list, int width) {
        std::vector<uint8_t> out;
        uint32_t buffer = 0;
        int count = 0;
        for (int code : list) {
            buffer |= uint32_t(code) << count;
            count += width;
            while (count >= 8) {
                out.push_back(uint8_t(buffer));
                buffer >>= 8;
                count -= 8;
            }
        }
        if (count) out.push_back(uint8_t(buffer));
        return out;
    };
    Fixtures::WriteBytes(dir.Path("a.gif"), Fixtures::GifWithData(spec, codes({4, 1, 7, 1, 1}, 3)));
    ImagePtr image = GetGIFImage(dir.Path("a.gif"));
    ASSERT_TRUE(image);
    const auto pixels = Pixels(*image);
    EXPECT_EQ(pixels[0], Color(spec, 1));
    for (size_t i = 1; i < pixels.size(); ++i) EXPECT_EQ(pixels[i], 0u) << i;

    // A first code after a clear that is not a literal, and more pixels than the image holds.
    Fixtures::WriteBytes(dir.Path("b.gif"), Fixtures::GifWithData(spec, codes({4, 6, 1}, 3)));
    image = GetGIFImage(dir.Path("b.gif"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetBits()[0], 0u);
    auto big = GifOf(4, 4, 4);
    big.minCodeSize = 2;
    big.indices.assign(5000, 3);
    Fixtures::WriteBytes(dir.Path("c.gif"), Fixtures::Gif(big));
    image = GetGIFImage(dir.Path("c.gif"));
    ASSERT_TRUE(image);
    for (uint32_t p : Pixels(*image)) EXPECT_EQ(p, Color(big, 3));
}

TEST(ImageLibGIF, HeaderFaults) {
    TempDir dir;
    auto spec = GifOf(4, 4, 4);
    const auto good = Fixtures::Gif(spec);
    auto minCode = [&](int size) {
        auto s = spec;
        s.minCodeSize = size;
        return Fixtures::GifWithData(s, {0x00});
    };
    auto zeroWidth = spec;
    zeroWidth.width = 0;
    auto truncatedData = good;
    truncatedData.resize(good.size() - 6);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool image;
    } cases[] = {
        {"min code size 11", minCode(11), true},
        {"min code size 12", minCode(12), false},
        {"min code size 255", minCode(255), false},
        {"zero width", Fixtures::Gif(zeroWidth), false},
        {"wrong signature", {'G', 'I', 'F', '8', '8', 'a', 0, 0, 0, 0, 0, 0, 0}, false},
        {"trailer before image", {'G', 'I', 'F', '8', '7', 'a', 1, 0, 1, 0, 0, 0, 0, ';'}, false},
        {"ends in the header", {'G', 'I', 'F', '8', '9', 'a', 1, 0}, false},
        {"ends inside the colour table", std::vector<uint8_t>(good.begin(), good.begin() + 20), false},
        {"data ends early", truncatedData, true},
    };
    for (const Case& c : cases) {
        Fixtures::WriteBytes(dir.Path("a.gif"), c.bytes);
        EXPECT_EQ(bool(GetGIFImage(dir.Path("a.gif"))), c.image) << c.what;
    }
}

// ---- JPEG 2000 ----

TEST(ImageLibJPEG2000, CodeStreamsAndFilesDecodeOpaque) {
    TempDir dir;
    ASSERT_TRUE(LoadJpeg2000Codec());
    struct Case {
        const char* name;
        bool jp2;
        int components;
    } cases[] = {{"rgb.j2k", false, 3}, {"rgb.jp2", true, 3}, {"grey.jp2", true, 1}, {"rgba.j2k", false, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixtures::WriteJpeg2000(dir.Path(c.name), 21, 14, c.jp2, c.components);
        ImagePtr image = GetJPEG2000Image(dir.Path(c.name));
        ASSERT_TRUE(image);
        ASSERT_EQ(image->mWidth, 21);
        ASSERT_EQ(image->mHeight, 14);
        const auto pattern = Fixtures::Pattern(21, 14);
        for (size_t i = 0; i < pattern.size(); ++i) {
            const uint32_t g = pattern[i] >> 8 & 0xFF;
            const uint32_t expected = c.components == 1 ? 0xFF000000 | g * 0x010101 : 0xFF000000 | pattern[i];
            ASSERT_EQ(image->GetBits()[i], expected) << i;
        }
    }
    // Damaged files give no image, and nothing is read once the codec is freed.
    auto bytes = Fixtures::ReadBytes(dir.Path("rgb.jp2"));
    bytes.resize(bytes.size() / 2);
    Fixtures::WriteBytes(dir.Path("short.jp2"), bytes);
    EXPECT_FALSE(GetJPEG2000Image(dir.Path("short.jp2")));
    Fixtures::WriteBytes(dir.Path("junk.j2k"), {1, 2, 3});
    EXPECT_FALSE(GetJPEG2000Image(dir.Path("junk.j2k")));
    FreeJpeg2000Codec();
    EXPECT_FALSE(GetJPEG2000Image(dir.Path("rgb.j2k")));
}

// What every pixel comes to, as one number: the pictures below were summed so by the reader that converted each pixel
// on its own, through the general sampling, before its row loops and component choice.
uint64_t PixelSum(const Image& image) {
    uint64_t sum = 14695981039346656037u;
    const auto add = [&sum](uint32_t word) {
        for (int i = 0; i < 4; ++i) sum = (sum ^ (word >> (8 * i) & 0xFF)) * 1099511628211u;
    };
    add(uint32_t(image.mWidth));
    add(uint32_t(image.mHeight));
    for (size_t i = 0; i < size_t(image.mWidth) * size_t(image.mHeight); ++i) add(image.GetBits()[i]);
    return sum;
}

TEST(ImageLibJPEG2000, CommittedPicturesDecodeAsBefore) {
    ASSERT_TRUE(LoadJpeg2000Codec());
    const std::string root = VELL_SOURCE_DIR;
    const struct {
        const char* path;
        uint64_t sum; // 0: no picture
    } cases[] = {
        {"tests/data/app/pic.j2k", 0xd84082c2067da847},
        {"tests/data/app/pic.jp2", 0xd84082c2067da847},
        {"tests/data/tools/room/scenes/attic/plaque.j2k", 0xd8dd81f56ad201a9},
        {"fuzz/corpus/jp2/grey_32x32_poc", 0xa066b3b60ce527c5},
        {"fuzz/corpus/jp2/grey_40000x800_every_33rd_row", 0},
        {"fuzz/corpus/jp2/grey_40000x800_one_tile", 0},
        {"fuzz/corpus/jp2/grey_64x64_precincts_16", 0x1e870f6785ce6645},
        {"fuzz/corpus/jp2/grey_8x8", 0xc41d43848f343485},
        {"fuzz/corpus/jp2/layers_65535", 0},
        {"fuzz/corpus/jp2/palette_16x16_jp2", 0x6dac1dad475b4ee5},
        {"fuzz/corpus/jp2/rgb_40000x800_in_tiles_of_64", 0},
        {"fuzz/corpus/jp2/rgb_8x8_jp2", 0xca59ad0a14b90345},
        {"fuzz/corpus/jp2/tiles_65025_of_1x1", 0},
        {"fuzz/corpus/jp2/two_32x32_tile_cod_coc", 0xa066b3b60ce527c5},
    };
    for (const auto& c : cases) {
        // The seeds have no extension; the reader goes by the file's signature.
        const ImagePtr image = GetJPEG2000Image(root + "/" + c.path);
        EXPECT_EQ(image ? PixelSum(*image) : 0, c.sum) << c.path;
    }
    FreeJpeg2000Codec();
}

// Small pictures of every kind of component the reader converts: precisions above and below 8 bits, signed samples,
// subsampled chroma or every component subsampled, an image area away from the grid's origin, sYCC, grey with alpha,
// and four components with and without the multiple component transform or a channel definition.
TEST(ImageLibJPEG2000, EveryKindOfComponentDecodesAsBefore) {
    TempDir dir;
    ASSERT_TRUE(LoadJpeg2000Codec());
    const auto coding = [](auto&& set) {
        Fixtures::Jpeg2000Coding c;
        set(c);
        return c;
    };
    const struct {
        const char* what;
        bool jp2;
        int components;
        Fixtures::Jpeg2000Coding coding;
        uint64_t sum;
    } cases[] = {
        {"rgb", false, 3, {}, 0x7a75499be84d694d},
        {"grey", true, 1, {}, 0x8296b62afb14ae3d},
        {"12 bits", false, 3, coding([](auto& c) { c.precision = 12; }), 0x7a75499be84d694d},
        {"5 bits", false, 3, coding([](auto& c) { c.precision = 5; }), 0x4ba882323b671926},
        {"signed", false, 3, coding([](auto& c) { c.isSigned = true; }), 0x7a75499be84d694d},
        {"signed grey of 16 bits", false, 1, coding([](auto& c) { c.isSigned = true, c.precision = 16; }),
         0x8296b62afb14ae3d},
        {"chroma every other sample", false, 3, coding([](auto& c) { c.chromaStep = 2, c.mct = 0; }),
         0xbf6be1af0d988ae7},
        {"sYCC, chroma every other sample", true, 3,
         coding([](auto& c) { c.sycc = true, c.chromaStep = 2, c.mct = 0; }), 0x6b7ccfd8f2d41880},
        {"sYCC", true, 3, coding([](auto& c) { c.sycc = true, c.mct = 0; }), 0xb467c5eafeb23e0a},
        {"sYCC with alpha", true, 4, coding([](auto& c) { c.sycc = true, c.mct = 0; }), 0xb467c5eafeb23e0a},
        {"away from the origin", false, 3, coding([](auto& c) { c.origin = 5; }), 0x7a75499be84d694d},
        {"away from the origin, chroma every third sample", false, 3,
         coding([](auto& c) { c.origin = 7, c.chromaStep = 3, c.mct = 0; }), 0x9bdcd579e51626bb},
        {"grey every third sample", false, 1, coding([](auto& c) { c.lumaStep = 3; }), 0xd66081454fe89c26},
        {"away from the origin, every component every other sample", false, 3,
         coding([](auto& c) { c.origin = 3, c.lumaStep = 2, c.chromaStep = 2, c.mct = 0; }), 0xea7b29f379ee06ea},
        {"sYCC, luma every other sample, chroma every third", true, 3,
         coding([](auto& c) { c.sycc = true, c.lumaStep = 2, c.chromaStep = 3, c.mct = 0; }), 0xb62db23645311d7b},
        {"grey with alpha", false, 2, {}, 0xb420b41ceb30d641},
        {"grey with alpha in a jp2", true, 2, coding([](auto& c) { c.alpha = true; }), 0xb420b41ceb30d641},
        {"rgba with the transform", false, 4, {}, 0x7a75499be84d694d},
        {"rgba without the transform", false, 4, coding([](auto& c) { c.mct = 0; }), 0x7a75499be84d694d},
        {"rgba in a jp2", true, 4, coding([](auto& c) { c.alpha = true; }), 0x7a75499be84d694d},
        {"rgba in a jp2 without the transform", true, 4, coding([](auto& c) { c.alpha = true, c.mct = 0; }),
         0x7a75499be84d694d},
        {"five components in tiles", false, 5, coding([](auto& c) { c.mct = 0, c.tile = 8; }), 0x7a75499be84d694d},
    };
    for (const auto& c : cases) {
        const std::string path = dir.Path(c.jp2 ? "a.jp2" : "a.j2k");
        Fixtures::WriteJpeg2000(path, 21, 14, c.jp2, c.components, c.coding);
        const ImagePtr image = GetJPEG2000Image(path);
        EXPECT_EQ(image ? PixelSum(*image) : 0, c.sum) << c.what;
    }
    FreeJpeg2000Codec();
}

// Hand-made code streams whose packets are all empty. What their headers declare (precincts, layers, a tile-part's
// coding styles, components in many tiles, palette channels) would have the decoder book gigabytes before it found
// no data: each is refused before decoding, for declaring more than its bytes hold (every packet takes a byte) or
// more than its picture takes. The same headers with a byte for every packet, in the data or in a PPM marker, or
// flat pictures of a few bytes, decode; so do a real encoder's sparsest pictures.
TEST(ImageLibJPEG2000, DeclaredPacketsAndBooksAreWeighedBeforeDecoding) {
    using namespace Fixtures;
    TempDir dir;
    ASSERT_TRUE(LoadJpeg2000Codec());
    // kFits: weighed and let through, not decoded, where decoding would cost the run seconds.
    enum Outcome { kLoads, kFits, kBeyondItsBytes, kBeyondItsPicture };
    // Grey pictures of side x side in one tile: the main header's styles, a tile-part header, its data bytes.
    const auto grey = [](uint32_t side, const J2kStyle& style, std::vector<std::vector<uint8_t>> more = {},
                         const std::vector<uint8_t>& tileHeader = {}, size_t data = 1) {
        std::vector<std::vector<uint8_t>> main = {J2kSize(side, side, side, side), J2kCod(style), J2kQcd(style.levels)};
        main.insert(main.end(), more.begin(), more.end());
        return J2kCodestream(main, {J2kTilePart(0, tileHeader, data)});
    };
    J2kStyle tiny, single, wide;
    tiny.precinct = 1;
    single.levels = 0, single.precinct = 0;
    wide.precinct = 5, wide.layers = 65535;
    // Precincts of 16 x 16 over 512 x 512 in 5 levels: 1024 + 256 + 64 + 16 + 4 + 1 packets a layer.
    J2kStyle sixteen;
    sixteen.precinct = 4;
    J2kStyle twoLayers = sixteen;
    twoLayers.layers = 2;
    J2kStyle fours;
    fours.levels = 0, fours.precinct = 2;
    std::vector<std::vector<uint8_t>> manyTiles;
    for (int t = 0; t < 64; ++t) manyTiles.push_back(J2kTilePart(t, {}, 1));
    const std::vector<uint8_t> manyComponents =
        J2kCodestream({J2kSize(2048, 2048, 256, 256, 16384, 255), J2kCod(single), J2kQcd(0)}, manyTiles);
    // Two components: a tile-part's COD (levels 2, layers 2, precincts of 8 x 8) over the first and its COC (level 1,
    // precincts of 16 x 16) over the second write 2 x (16 + 4 + 1 + 4 + 1) packets.
    J2kStyle tileCod, tileCoc;
    tileCod.levels = 2, tileCod.layers = 2, tileCod.precinct = 3;
    tileCoc.levels = 1, tileCoc.precinct = 4;
    const auto twoStyles = [&](size_t data) {
        std::vector<uint8_t> header = J2kCod(tileCod);
        const auto coc = J2kCoc(1, tileCoc);
        header.insert(header.end(), coc.begin(), coc.end());
        return J2kCodestream({J2kSize(32, 32, 32, 32, 2), J2kCod(J2kStyle{2}), J2kQcd(2)},
                             {J2kTilePart(0, header, data)});
    };
    struct Case {
        const char* what;
        const char* name;
        std::vector<uint8_t> bytes;
        Outcome outcome;
    } cases[] = {
        {"precincts of 2 x 2", "a.j2k", grey(2048, tiny), kBeyondItsBytes},
        {"precincts of 2 x 2 in a jp2", "a.jp2", Jp2Around(grey(2048, tiny), 2048, 2048), kBeyondItsBytes},
        {"no levels, precincts of 1 x 1", "a.j2k", grey(2048, single), kBeyondItsBytes},
        {"a tile-part's COD of 65535 layers and precincts of 32 x 32", "a.j2k",
         grey(2048, J2kStyle(), {}, J2kCod(wide)), kBeyondItsBytes},
        {"a tile-part's COC of precincts of 2 x 2", "a.j2k", grey(2048, J2kStyle(), {}, J2kCoc(0, tiny)),
         kBeyondItsBytes},
        {"a main COC of precincts of 1 x 1", "a.j2k", grey(2048, J2kStyle(), {J2kCoc(0, single)}), kBeyondItsBytes},
        {"4096 x 4096, precincts of 2 x 2, padded with 3 KB of comment", "a.j2k", grey(4096, tiny, {J2kComment(3000)}),
         kBeyondItsBytes},
        {"a palette of 255 channels", "a.jp2", Jp2Around(grey(2048, J2kStyle()), 2048, 2048, 255), kBeyondItsPicture},
        {"16384 components in 64 tiles", "a.j2k", manyComponents, kBeyondItsPicture},
        // A real encoder writes this structure (precincts of 4 x 4 over no level) with no fewer bytes: they pay for
        // its books.
        {"262144 precincts of 4 x 4, a byte for each, as a real encoder writes them", "a.j2k",
         grey(2048, fours, {}, {}, 262144), kFits},
        {"precincts of 16 x 16, a byte for each packet", "a.j2k", grey(512, sixteen, {}, {}, 1365), kLoads},
        {"precincts of 16 x 16, a byte short", "a.j2k", grey(512, sixteen, {}, {}, 1364), kBeyondItsBytes},
        {"precincts of 16 x 16 in a jp2, a byte for each packet", "a.jp2",
         Jp2Around(grey(512, sixteen, {}, {}, 1365), 512, 512), kLoads},
        {"packet headers in a PPM marker", "a.j2k", grey(512, sixteen, {J2kPpm(1365)}), kLoads},
        {"packet headers in a PPM marker, too few", "a.j2k", grey(512, sixteen, {J2kPpm(1300)}), kBeyondItsBytes},
        {"a tile-part's COD and COC, a byte for each packet", "a.j2k", twoStyles(52), kLoads},
        {"a tile-part's COD and COC, a byte short", "a.j2k", twoStyles(51), kBeyondItsBytes},
        {"two layers in five progressions", "a.j2k", grey(512, twoLayers, {J2kPoc()}, {}, 2730), kLoads},
        {"a palette of 4 channels", "a.jp2", Jp2Around(grey(512, J2kStyle(), {}, {}, 6), 512, 512, 4), kLoads},
        {"flat 2100 x 2100 in a hundred bytes", "a.j2k", grey(2100, J2kStyle(), {}, {}, 6), kLoads},
        {"reserved markers, which have no segment", "a.j2k", grey(64, J2kStyle(), {{0xFF, 0x30, 0xFF, 0x3F}}, {}, 6),
         kLoads},
        {"a reserved marker in a jp2", "a.jp2", Jp2Around(grey(64, J2kStyle(), {{0xFF, 0x35}}, {}, 6), 64, 64), kLoads},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(dir.Path(c.name), c.bytes);
        if (c.outcome == kFits) {
            const PakFilePtr file = OpenImageFile(dir.Path(c.name));
            ASSERT_TRUE(file);
            EXPECT_EQ(CheckJpeg2000Headers(file.get()).mVerdict, Jpeg2000Verdict::kFits);
            continue;
        }
        const ImagePtr image = LoadImageFile(dir.Path(c.name), false);
        const std::string why = DescribeLoadFailure(dir.Path(c.name));
        switch (c.outcome) {
        case kLoads:
        case kFits:
            EXPECT_TRUE(image) << why;
            break;
        case kBeyondItsBytes:
            EXPECT_FALSE(image);
            EXPECT_NE(why.find(" declares more than its " + std::to_string(c.bytes.size()) + " bytes can hold"),
                      std::string::npos) << why;
            break;
        case kBeyondItsPicture:
            EXPECT_FALSE(image);
            EXPECT_NE(why.find(" declares more than a picture of "), std::string::npos) << why;
            break;
        }
    }
    // A real encoder's flat pictures, where nearly every packet is an empty byte, in small precincts, several layers,
    // tiles and a progression change.
    Jpeg2000Coding coding;
    coding.solid = true;
    coding.resolutions = 4;
    coding.layers = 3;
    coding.precinct = 16;
    coding.tile = 96;
    coding.progressionChange = true;
    for (const bool jp2 : {false, true}) {
        const std::string name = jp2 ? "flat.jp2" : "flat.j2k";
        WriteJpeg2000(dir.Path(name), 300, 200, jp2, 3, coding);
        const ImagePtr image = GetJPEG2000Image(dir.Path(name));
        ASSERT_TRUE(image) << name;
        EXPECT_EQ(image->GetBits()[300 * 200 - 1], image->GetBits()[0]);
    }
    FreeJpeg2000Codec();
}

// A real encoder's flat pictures in the smallest of its ordinary settings, each just large enough that counting every
// tile's precincts and code-blocks at once, four bytes a pixel, or four components a pixel would refuse it: tiles of
// 32 x 32 (1536 x 1536 RGB); tiles of 64 x 64 in sixteen bits (1536 x 1536 RGBA, a jp2); code-blocks of 8 x 8
// (1152 x 1152 RGB) and 16 x 16 (2816 x 2816 RGBA, a jp2); precincts of 32 x 32 halved at each lower resolution
// (1152 x 1152 RGB) and of 64 x 64 with code-blocks of 32 x 32 (1792 x 1792 RGBA); five components (2100 x 2100).
// Their headers are weighed, not decoded. Six full-size components declare more than a picture of their size takes.
TEST(ImageLibJPEG2000, RealEncodersOrdinarySettingsAreWithinTheBudget) {
    using namespace Fixtures;
    TempDir dir;
    const auto verdict = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        WriteBytes(dir.Path(name), bytes);
        const PakFilePtr file = OpenImageFile(dir.Path(name));
        return file ? int(CheckJpeg2000Headers(file.get()).mVerdict) : -1;
    };
    for (const char* name : {"tiles32.j2k", "tiles64_16bit.jp2", "blocks8.j2k", "blocks16.jp2", "precincts32.j2k",
                             "precincts64.j2k", "five.j2k"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(verdict(name, ReadGzipped(std::string(VELL_TEST_DATA_DIR "/graphics/") + name + ".gz")),
                  int(Jpeg2000Verdict::kFits))
            << DescribeLoadFailure(dir.Path(name));
    }
    const std::vector<uint8_t> six =
        J2kCodestream({J2kSize(2200, 2200, 2200, 2200, 6), J2kCod(J2kStyle()), J2kQcd(5)}, {J2kTilePart(0, {}, 36)});
    EXPECT_EQ(verdict("six.j2k", six), int(Jpeg2000Verdict::kBeyondItsPicture));
}

// A real encoder's flat RGB pictures of 1024 x 768 in the costliest settings that load: code-blocks of 4 x 4;
// precincts of 16 x 16 halved at each lower resolution over four levels, and over five with code-blocks of 8 x 8 (a
// jp2); a hundred layers in precincts of 32 x 32 over code-blocks of 8 x 8, 1.4 MB of packets that are nearly all the
// one byte saying no code-block is in them yet. Then the smallest precincts and tiles it writes, in mid-grey, where
// every packet is that one byte: the fewest bytes for what they book, from 38 to 600 bytes a sample. Precincts of
// 4 x 4 over no level (1024 x 768 RGBA), of 8 x 8 halved over three and four levels (1024 x 768 grey, the second a
// jp2); precincts of 4 x 4 over three levels, 2 x 2 over one and 1 x 1 over none (640 x 480 grey); tiles of 4 x 4
// (128 x 256 grey). Their headers are weighed, not decoded.
TEST(ImageLibJPEG2000, RealEncodersSmallestSettingsAndManyLayersAreWithinTheBudget) {
    using namespace Fixtures;
    TempDir dir;
    for (const char* name :
         {"blocks4.j2k", "precincts16.j2k", "precincts16_five_levels.jp2", "layers100.j2k", "precincts4.j2k",
          "precincts8_three_levels.j2k", "precincts8_four_levels.jp2", "precincts4_three_levels.j2k",
          "precincts2_one_level.j2k", "precincts1.j2k", "tiles4.j2k"}) {
        SCOPED_TRACE(name);
        WriteBytes(dir.Path(name), ReadGzipped(std::string(VELL_TEST_DATA_DIR "/graphics/") + name + ".gz"));
        const PakFilePtr file = OpenImageFile(dir.Path(name));
        ASSERT_TRUE(file);
        EXPECT_EQ(CheckJpeg2000Headers(file.get()).mVerdict, Jpeg2000Verdict::kFits)
            << DescribeLoadFailure(dir.Path(name));
    }
}

// The walk reads real encoders' packet headers bit for bit as the decoder does: its count of the steps the decoder's
// questions after missing bit-planes take is the decoder's own, taken from a build of the library that counts them.
// The files hold every progression order, start and end of packet markers, passes in lazy, terminated and segmented
// modes, code-blocks of 4 x 4 to 16 x 16, precincts, tiles, tile-parts, a POC, several layers and five components.
TEST(ImageLibJPEG2000, PacketHeadersAreReadAsTheDecoderReadsThem) {
    using namespace Fixtures;
    TempDir dir;
    const struct {
        const char* name;
        uint64_t steps;
    } cases[] = {
        {"blocks16.jp2", 3312},     {"blocks4.j2k", 3264},
        {"blocks8.j2k", 1800},      {"five.j2k", 216},
        {"layers100.j2k", 13056},   {"lazyeph.j2k", 2534},
        {"lazysub.jp2", 768},       {"pocparts.j2k", 810},
        {"precincts16.j2k", 52224}, {"precincts16_five_levels.jp2", 52224},
        {"precincts32.j2k", 23328}, {"precincts64.j2k", 18032},
        {"tiles32.j2k", 41472},     {"tiles64_16bit.jp2", 20736},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir.Path(c.name), ReadGzipped(std::string(VELL_TEST_DATA_DIR "/graphics/") + c.name + ".gz"));
        const PakFilePtr file = OpenImageFile(dir.Path(c.name));
        ASSERT_TRUE(file);
        const Jpeg2000Check check = CheckJpeg2000Headers(file.get());
        EXPECT_EQ(check.mVerdict, Jpeg2000Verdict::kFits);
        EXPECT_EQ(check.mBitPlaneSteps, c.steps);
    }
}

namespace {

// A stream of a square picture `side` wide that loads as one flat colour, or is refused for costing more than a picture
// of its size.
void ExpectFlatOrRefused(const TempDir& dir, const char* name, const std::vector<uint8_t>& bytes, bool loads,
                         int side = 256) {
    Fixtures::WriteBytes(dir.Path(name), bytes);
    const ImagePtr image = LoadImageFile(dir.Path(name), false);
    if (loads) {
        ASSERT_TRUE(image) << DescribeLoadFailure(dir.Path(name));
        EXPECT_EQ(image->GetBits()[side * side - 1], image->GetBits()[0]);
    } else {
        EXPECT_FALSE(image);
        EXPECT_NE(DescribeLoadFailure(dir.Path(name)).find(" declares more than a picture of "), std::string::npos);
    }
}

} // namespace

// The decoder asserts on some damaged high-throughput code-blocks, which ends the program, and sizes one scratch buffer
// a thread by whichever kind of code-block it decodes first, so that a later block of the other kind overruns it. A
// cleanup pass whose MEL segment stuffs a bit after 0xFF and then holds 0x90 trips an assertion, unless the segment
// starts on the last byte of a word: four lengths of the pass start it at every offset within one.
TEST(ImageLibJPEG2000, HighThroughputCodeBlocksAreRefused) {
    using namespace Fixtures;
    TempDir dir;
    ASSERT_TRUE(LoadJpeg2000Codec());
    J2kStyle classic, fast;
    classic.levels = fast.levels = 0;
    fast.blockStyle = 0x40;
    // Two components of 64 x 64 in one tile, a byte for each of their packets.
    const auto picture = [](const J2kStyle& main, std::vector<std::vector<uint8_t>> more, std::vector<uint8_t> tile) {
        std::vector<std::vector<uint8_t>> header = {J2kSize(64, 64, 64, 64, 2), J2kCod(main), J2kQcd(0)};
        header.insert(header.end(), more.begin(), more.end());
        return J2kCodestream(header, {J2kTilePart(0, tile, 2)});
    };
    // One 64 x 64 code-block with a cleanup pass of `length` bytes (16 to 19), its MEL and VLC the last 8.
    const auto damaged = [&fast](uint8_t length) {
        // Present, included, no missing bit-plane, one pass, the length's bits grown by two, then its five bits.
        std::vector<uint8_t> data = {0xED, uint8_t((length & 0x0F) << 4)};
        std::vector<uint8_t> pass(length, 0);
        pass[length - 8] = 0xFF, pass[length - 7] = 0x90, pass[length - 2] = 0x08;
        data.insert(data.end(), pass.begin(), pass.end());
        std::vector<uint8_t> stream =
            J2kCodestream({J2kSize(64, 64, 64, 64), J2kCod(fast), J2kQcd(0)}, {J2kTilePart(0, {}, data.size())});
        const uint8_t sod[] = {0xFF, 0x93};
        std::copy(data.begin(), data.end(), std::search(stream.begin(), stream.end(), sod, sod + 2) + 2);
        return stream;
    };
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        bool loads;
    } cases[] = {
        {"the first component high-throughput, the second not", picture(fast, {J2kCoc(1, classic)}, {}), false},
        {"the first component not, the second high-throughput", picture(classic, {J2kCoc(1, fast)}, {}), false},
        {"a tile-part's COD high-throughput over a main one not", picture(classic, {}, J2kCod(fast)), false},
        {"every code-block high-throughput", picture(fast, {}, {}), false},
        {"a MEL segment past a cleanup pass of 16 bytes", damaged(16), false},
        {"a MEL segment past a cleanup pass of 17 bytes", damaged(17), false},
        {"a MEL segment past a cleanup pass of 18 bytes", damaged(18), false},
        {"a MEL segment past a cleanup pass of 19 bytes", damaged(19), false},
        {"no code-block high-throughput", picture(classic, {}, {}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(dir.Path("a.j2k"), c.bytes);
        const ImagePtr image = LoadImageFile(dir.Path("a.j2k"), false);
        EXPECT_EQ(bool(image), c.loads);
        if (!c.loads) {
            EXPECT_NE(DescribeLoadFailure(dir.Path("a.j2k")).find(" is coded in high-throughput code-blocks"),
                      std::string::npos);
        }
    }
    FreeJpeg2000Codec();
}

// Streams whose every packet is the one byte 0x80: the packet is there, and no code-block of its precinct is in it
// yet. The decoder reads that byte by stepping over every code-block of the precinct, at every layer: in code-blocks of
// 4 x 4 over one precinct a resolution and a hundred layers or more, each byte costs it thousands of steps. They are
// refused in every order, in a jp2, with the headers in PPT, with the layers in a tile-part's COD, in code-blocks of
// 8 x 4, over a level and over several components. The same headers over a few layers load, and so do a hundred layers
// in a stream whose bytes pay for the steps as a real picture's would.
TEST(ImageLibJPEG2000, PacketsThatStepOverEveryCodeBlockAreWeighed) {
    using namespace Fixtures;
    TempDir dir;
    ASSERT_TRUE(LoadJpeg2000Codec());
    struct Kind {
        int layers = 100;
        int order = 0;
        int components = 1;
        int levels = 0;
        int blockHeight = 2;
        bool ppt = false;
        bool tileCod = false;
        size_t padding = 0;  // zero bytes after the packets
    };
    const auto stream = [](const Kind& k) {
        J2kStyle style;
        style.levels = k.levels, style.layers = k.layers, style.order = k.order;
        style.block = 2, style.blockHeight = k.blockHeight;
        J2kStyle oneLayer = style;
        oneLayer.layers = 1;
        const size_t packets = size_t(k.layers) * size_t(k.levels + 1) * size_t(k.components);
        std::vector<uint8_t> header;
        if (k.tileCod) header = J2kCod(style);
        if (k.ppt) {
            const auto ppt = J2kPpt(uint32_t(packets), 0x80);
            header.insert(header.end(), ppt.begin(), ppt.end());
        }
        return J2kCodestream({J2kSize(256, 256, 256, 256, k.components), J2kCod(k.tileCod ? oneLayer : style),
                              J2kQcd(k.levels)},
                             {J2kTilePart(0, header, (k.ppt ? 1 : packets) + k.padding, k.ppt ? 0 : packets, 0x80)});
    };
    const auto kind = [](auto&& set) {
        Kind k;
        set(k);
        return k;
    };
    const struct {
        const char* what;
        const char* name;
        std::vector<uint8_t> bytes;
        bool loads;
    } cases[] = {
        {"LRCP", "a.j2k", stream({}), false},
        {"RLCP", "a.j2k", stream(kind([](Kind& k) { k.order = 1; })), false},
        {"RPCL", "a.j2k", stream(kind([](Kind& k) { k.order = 2; })), false},
        {"PCRL", "a.j2k", stream(kind([](Kind& k) { k.order = 3; })), false},
        {"CPRL", "a.j2k", stream(kind([](Kind& k) { k.order = 4; })), false},
        {"in a jp2", "a.jp2", Jp2Around(stream({}), 256, 256), false},
        {"packet headers in PPT", "a.j2k", stream(kind([](Kind& k) { k.ppt = true; })), false},
        {"layers in a tile-part's COD", "a.j2k", stream(kind([](Kind& k) { k.tileCod = true; })), false},
        {"4000 layers", "a.j2k", stream(kind([](Kind& k) { k.layers = 4000; })), false},
        {"code-blocks of 8 x 4, 200 layers", "a.j2k", stream(kind([](Kind& k) { k.blockHeight = 3, k.layers = 200; })),
         false},
        {"one level", "a.j2k", stream(kind([](Kind& k) { k.levels = 1; })), false},
        {"three components, CPRL", "a.j2k", stream(kind([](Kind& k) { k.components = 3, k.order = 4; })), false},
        {"8 layers", "a.j2k", stream(kind([](Kind& k) { k.layers = 8; })), true},
        {"a hundred layers and 60 KB", "a.j2k", stream(kind([](Kind& k) { k.padding = 60000; })), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectFlatOrRefused(dir, c.name, c.bytes, c.loads);
    }
    FreeJpeg2000Codec();
}

// Packets whose code-blocks each ask the decoder for their missing bit-planes a thousand times: the precinct's tree
// tells 999 once at its root, every code-block below inherits it, and each costs the packet header some six bits. The
// decoder asks "fewer than 0?", "fewer than 1?" and so on, each question a walk down the tree: a few kilobytes cost it
// tens of millions of steps. They are refused in a jp2, with the headers in PPT or PPM, and where a POC takes the
// components in another order; the same headers telling 8 bit-planes load.
TEST(ImageLibJPEG2000, PacketHeadersThatAskForEveryBitPlaneAreWeighed) {
    using namespace Fixtures;
    TempDir dir;
    ASSERT_TRUE(LoadJpeg2000Codec());
    struct Kind {
        int planes = 999;
        int components = 1;
        bool ppt = false, ppm = false, poc = false;
    };
    const auto stream = [](const Kind& k) {
        J2kStyle style;
        style.levels = 0, style.block = 2;
        std::vector<uint8_t> headers;
        for (int c = 0; c < k.components; ++c) {
            const auto header = J2kPlanesHeader(64, 64, k.planes);
            headers.insert(headers.end(), header.begin(), header.end());
        }
        std::vector<std::vector<uint8_t>> main = {J2kSize(256, 256, 256, 256, k.components), J2kCod(style), J2kQcd(0)};
        // Components from the last to the first, each in its own progression.
        if (k.poc) {
            std::vector<uint8_t> poc;
            for (int c = k.components - 1; c >= 0; --c)
                poc.insert(poc.end(), {0, uint8_t(c), 0, 1, 1, uint8_t(c + 1), 4});
            main.push_back(J2kSegment(0xFF5F, poc));
        }
        std::vector<uint8_t> packed = {0}, tileHeader;
        if (k.ppm) {
            for (int shift = 24; shift >= 0; shift -= 8) packed.push_back(uint8_t(headers.size() >> shift));
            packed.insert(packed.end(), headers.begin(), headers.end());
            main.push_back(J2kSegment(0xFF60, packed));
        } else if (k.ppt) {
            packed.insert(packed.end(), headers.begin(), headers.end());
            tileHeader = J2kSegment(0xFF61, packed);
        }
        // The decoder wants a byte of data in a tile at least.
        const std::vector<uint8_t> data = k.ppm || k.ppt ? std::vector<uint8_t>(1) : headers;
        auto part = J2kTilePart(0, tileHeader, data.size());
        std::copy(data.begin(), data.end(), part.end() - std::ptrdiff_t(data.size()));
        return J2kCodestream(main, {part});
    };
    const auto kind = [](auto&& set) {
        Kind k;
        set(k);
        return k;
    };
    const struct {
        const char* what;
        const char* name;
        std::vector<uint8_t> bytes;
        bool loads;
    } cases[] = {
        {"in the tile's data", "a.j2k", stream({}), false},
        {"in a jp2", "a.jp2", Jp2Around(stream({}), 256, 256), false},
        {"in PPT", "a.j2k", stream(kind([](Kind& k) { k.ppt = true; })), false},
        {"in PPM", "a.j2k", stream(kind([](Kind& k) { k.ppm = true; })), false},
        {"three components in a POC from the last", "a.j2k",
         stream(kind([](Kind& k) { k.components = 3, k.poc = true; })), false},
        {"8 bit-planes", "a.j2k", stream(kind([](Kind& k) { k.planes = 8; })), true},
        {"8 bit-planes in PPM", "a.j2k", stream(kind([](Kind& k) { k.planes = 8, k.ppm = true; })), true},
        {"8 bit-planes, three components in a POC", "a.j2k",
         stream(kind([](Kind& k) { k.planes = 8, k.components = 3, k.poc = true; })), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectFlatOrRefused(dir, c.name, c.bytes, c.loads);
    }
    FreeJpeg2000Codec();
}

// Packets that each give one code-block 164 passes of no bytes, in a style where every pass ends a segment. The
// decoder keeps a block's segments in a list it grows ten at a time, copying it whole each time: some 64 bytes a
// layer make the list longer by 164, and its growth costs the square of its length. A hundred layers are refused, in
// a jp2 too; eight load.
TEST(ImageLibJPEG2000, PassesThatEachEndASegmentAreWeighed) {
    using namespace Fixtures;
    TempDir dir;
    ASSERT_TRUE(LoadJpeg2000Codec());
    const auto stream = [](int layers) {
        J2kStyle style;
        style.levels = 0, style.layers = layers, style.blockStyle = 0x04;
        const std::vector<uint8_t> headers = J2kPassesHeaders(layers);
        auto part = J2kTilePart(0, {}, headers.size());
        std::copy(headers.begin(), headers.end(), part.end() - std::ptrdiff_t(headers.size()));
        return J2kCodestream({J2kSize(64, 64, 64, 64), J2kCod(style), J2kQcd(0)}, {part});
    };
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool loads;
    } cases[] = {
        {"a.j2k", stream(100), false},
        {"a.jp2", Jp2Around(stream(100), 64, 64), false},
        {"a.j2k", stream(8), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << ", " << c.bytes.size() << " bytes");
        ExpectFlatOrRefused(dir, c.name, c.bytes, c.loads, 64);
    }
    FreeJpeg2000Codec();
}

namespace {

// The walk of a code stream that fits, and the threads the decoder takes for what it tells it.
std::pair<Jpeg2000Check, int> WalkForThreads(const TempDir& dir, const std::vector<uint8_t>& stream) {
    Fixtures::WriteBytes(dir.Path("a.j2k"), stream);
    const PakFilePtr file = OpenImageFile(dir.Path("a.j2k"));
    if (!file) {
        ADD_FAILURE() << "cannot open " << dir.Path("a.j2k");
        return {};
    }
    const Jpeg2000Check check = CheckJpeg2000Headers(file.get());
    EXPECT_EQ(check.mVerdict, Jpeg2000Verdict::kFits) << DescribeLoadFailure(dir.Path("a.j2k"));
    return {check,
            Platform::Jpeg2000DecodeThreads({check.mTileSamples, check.mBlockSamples, check.mDecodedComponents})};
}

} // namespace

// The decoder's threads share out one tile at a time, and every tile pays for handing its work to them: the walk
// tells the decoder the samples of the largest tile in the components it decodes, and a picture in tiles too small
// to repay that decodes on the caller's thread alone, one in large tiles on every core the process may use.
TEST(ImageLibJPEG2000, TheLargestTilesSamplesChooseTheThreads) {
    using namespace Fixtures;
    TempDir dir;
    // Every packet a byte: one precinct at each of six resolutions, one layer.
    const auto stream = [](uint32_t w, uint32_t h, uint32_t tile, int components, int step) {
        std::vector<std::vector<uint8_t>> parts;
        const uint32_t tiles = (w + tile - 1) / tile * ((h + tile - 1) / tile);
        for (uint32_t t = 0; t < tiles; ++t) parts.push_back(J2kTilePart(int(t), {}, 6 * size_t(components)));
        return J2kCodestream({J2kSize(w, h, tile, tile, components, step), J2kCod(J2kStyle()), J2kQcd(5)}, parts);
    };
    const struct {
        const char* what;
        uint32_t w, h, tile;
        int components, step;
        uint64_t samples;
        bool threaded;
    } cases[] = {
        {"RGB in tiles of 64", 1920, 1080, 64, 3, 1, 3 * 64 * 64, false},
        {"RGB in tiles of 128", 1920, 1080, 128, 3, 1, 3 * 128 * 128, true},
        {"grey in tiles of 128", 1920, 1080, 128, 1, 1, 128 * 128, false},
        {"RGB in tiles of 256", 1920, 1080, 256, 3, 1, 3 * 256 * 256, true},
        {"RGB in one tile", 1920, 1080, 1920, 3, 1, 3 * 1920 * 1080, true},
        {"RGB in a tile larger than the picture", 300, 100, 1024, 3, 1, 3 * 300 * 100, true},
        {"RGB in a tile larger than a small picture", 120, 80, 1024, 3, 1, 3 * 120 * 80, false},
        {"four components of which three are decoded", 1920, 1080, 256, 4, 1, 3 * 256 * 256, true},
        {"grey sampled every other column and row", 1920, 1080, 256, 1, 2, 128 * 128, false},
        {"grey, the last tiles cut short", 1000, 1000, 600, 1, 1, 600 * 600, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [check, threads] = WalkForThreads(dir, stream(c.w, c.h, c.tile, c.components, c.step));
        EXPECT_EQ(check.mTileSamples, c.samples);
        EXPECT_EQ(threads, c.threaded ? Platform::Jpeg2000Cores() : 1);
    }
}

// Each code-block is a job for the decoder's threads, and a job of a few samples costs more to hand over than to do:
// the walk tells the decoder the samples of the code-blocks of the finest resolution, as its precincts cut them, in
// the smallest style that may code the components decoded, and a picture in small ones keeps to the caller's thread
// however large its tile.
TEST(ImageLibJPEG2000, SmallCodeBlocksKeepToOneThread) {
    using namespace Fixtures;
    TempDir dir;
    const auto style = [](int levels, int block, int precinct, int blockHeight = -1) {
        J2kStyle s;
        s.levels = levels;
        s.block = block;
        s.blockHeight = blockHeight;
        s.precinct = precinct;
        return s;
    };
    const J2kStyle ordinary = style(5, 6, -1), smallBlocks = style(5, 2, -1);
    // 256 x 256 in one tile, a zero byte (an empty packet) for every sample, which is more than any case has packets.
    const auto stream = [](int components, const std::vector<std::vector<uint8_t>>& mainStyles,
                           const std::vector<uint8_t>& tileStyle = {}) {
        std::vector<std::vector<uint8_t>> main = {J2kSize(256, 256, 256, 256, components)};
        main.insert(main.end(), mainStyles.begin(), mainStyles.end());
        main.push_back(J2kQcd(5));
        return J2kCodestream(main, {J2kTilePart(0, tileStyle, 256 * 256 * size_t(components))});
    };
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        uint64_t blockSamples;
        bool threaded;
    } cases[] = {
        {"code-blocks of 64 x 64", stream(3, {J2kCod(ordinary)}), 64 * 64, true},
        {"code-blocks of 32 x 32", stream(3, {J2kCod(style(5, 5, -1))}), 32 * 32, true},
        {"code-blocks of 16 x 16", stream(1, {J2kCod(style(5, 4, -1))}), 16 * 16, true},
        {"code-blocks of 8 x 8", stream(3, {J2kCod(style(5, 3, -1))}), 8 * 8, false},
        {"code-blocks of 8 x 4", stream(3, {J2kCod(style(5, 3, -1, 2))}), 8 * 4, false},
        {"code-blocks of 4 x 4", stream(3, {J2kCod(smallBlocks)}), 4 * 4, false},
        // Above the lowest resolution a band's precincts are half the resolution's.
        {"precincts of 32 x 32 cut them to 16 x 16", stream(3, {J2kCod(style(5, 6, 5))}), 16 * 16, true},
        {"precincts of 16 x 16 cut them to 8 x 8", stream(3, {J2kCod(style(5, 6, 4))}), 8 * 8, false},
        {"precincts of 2 x 2 cut them to 1 x 1", stream(1, {J2kCod(style(5, 6, 1))}), 1, false},
        {"no levels: precincts of 4 x 4 cut them to 4 x 4", stream(1, {J2kCod(style(0, 6, 2))}), 4 * 4, false},
        {"one component's COC of 4 x 4", stream(3, {J2kCod(ordinary), J2kCoc(1, smallBlocks)}), 4 * 4, false},
        {"a COC of 4 x 4 for a component left undecoded", stream(4, {J2kCod(ordinary), J2kCoc(3, smallBlocks)}),
         64 * 64, true},
        {"a tile's COD of 4 x 4", stream(3, {J2kCod(ordinary)}, J2kCod(smallBlocks)), 4 * 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [check, threads] = WalkForThreads(dir, c.file);
        EXPECT_EQ(check.mBlockSamples, c.blockSamples);
        EXPECT_EQ(threads, c.threaded ? Platform::Jpeg2000Cores() : 1);
    }
}

// Streams whose packets are few and each backed by its byte, but whose precincts of mixed shapes make the decoder step
// over the picture sample by sample and try every component at every step, once per progression. Only the walk's
// verdict is asked: decoding the refused ones takes seconds to minutes.
TEST(ImageLibJPEG2000, ProgressionWalksAreWeighedBeforeDecoding) {
    using namespace Fixtures;
    TempDir dir;
    enum { kLrcp, kRlcp, kRpcl, kPcrl, kCprl };
    const auto slivers = [](uint32_t side, int tiny, int order, int progressions = 0, bool inTilePart = false,
                            uint32_t tile = 0) {
        return J2kSliverStream({side, tiny, order, progressions, inTilePart, tile});
    };
    struct Case {
        const char* what;
        const char* name;
        std::vector<uint8_t> bytes;
        bool fits;
    } cases[] = {
        {"PCRL, 2 + 100 components", "a.j2k", slivers(512, 100, kPcrl), false},
        {"RPCL, 2 + 100 components", "a.j2k", slivers(512, 100, kRpcl), false},
        {"PCRL in a jp2", "a.jp2", Jp2Around(slivers(512, 100, kPcrl), 512, 512), false},
        {"PCRL in tiles of 128 x 128", "a.j2k", slivers(512, 100, kPcrl, 0, false, 128), false},
        {"a POC of 31 PCRL progressions, 2 + 20 components", "a.j2k", slivers(256, 20, kPcrl, 31), false},
        {"a tile-part's POC of 31 RPCL progressions", "a.j2k", slivers(256, 20, kRpcl, 31, true), false},
        {"a POC of 31 LRCP progressions of 300 components", "a.j2k", slivers(256, 298, kLrcp, 31), true},
        {"one PCRL progression of 2 + 20 components", "a.j2k", slivers(256, 20, kPcrl), true},
        {"a POC of one PCRL progression", "a.j2k", slivers(256, 20, kPcrl, 1), true},
        {"LRCP, 2 + 100 components", "a.j2k", slivers(512, 100, kLrcp), true},
        {"RLCP, 2 + 100 components", "a.j2k", slivers(512, 100, kRlcp), true},
        {"CPRL, 2 + 100 components", "a.j2k", slivers(512, 100, kCprl), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(dir.Path(c.name), c.bytes);
        PakFile* file = PakOpen(dir.Path(c.name).c_str(), "rb");
        ASSERT_TRUE(file);
        const Jpeg2000Verdict verdict = CheckJpeg2000Headers(file).mVerdict;
        PakClose(file);
        if (c.fits) {
            EXPECT_EQ(verdict, Jpeg2000Verdict::kFits);
        } else {
            EXPECT_EQ(verdict, Jpeg2000Verdict::kBeyondItsPicture);
            EXPECT_NE(DescribeLoadFailure(dir.Path(c.name)).find(" declares more than a picture of "),
                      std::string::npos);
        }
    }
    // A real encoder's output in every order and with a progression change, in precincts of 4 x 4.
    Jpeg2000Coding coding;
    coding.solid = true;
    coding.precinct = 4;
    for (int order = kLrcp; order <= kCprl + 1; ++order) {
        SCOPED_TRACE(order);
        coding.order = std::min(order, int(kCprl));
        coding.progressionChange = order > kCprl;
        WriteJpeg2000(dir.Path("real.j2k"), 96, 64, false, 3, coding);
        PakFile* file = PakOpen(dir.Path("real.j2k").c_str(), "rb");
        ASSERT_TRUE(file);
        EXPECT_EQ(CheckJpeg2000Headers(file).mVerdict, Jpeg2000Verdict::kFits);
        PakClose(file);
    }
}

// ---- LoadImageFile ----

class LoadImageFileTest : public ::testing::Test {
protected:
    void Tga(const std::string& name, int w, int h, uint32_t color) {
        Fixtures::WriteBytes(mDir.Path(name), Fixtures::Tga(w, h, std::vector<uint32_t>(size_t(w * h), color)));
    }
    void Png(const std::string& name, int w, int h, uint32_t color) {
        Image image;
        image.Allocate(w, h);
        std::fill(image.GetBits(), image.GetBits() + w * h, color);
        WritePNGImage(mDir.Path(name), image);
    }
    TempDir mDir;
};

TEST_F(LoadImageFileTest, ExtensionChoosesTheReader) {
    Png("door.png", 4, 4, 0xFF112233);
    Png("door.jpg.png", 2, 2, 0xFF445566);
    Tga("other.tga", 3, 3, 0xFF778899);
    Png("other.png", 3, 3, 0xFF000001);
    struct Case {
        const char* path;
        uint32_t first;  // 0: no image
    } cases[] = {
        {"door", 0xFF112233},       // no extension: the first format that exists
        {"door.PNG", 0xFF112233},   // compared without case, read with the reader's own spelling
        {"door.bmp", 0},            // unknown extension: no reader
        {"door.tga", 0},
        {"other", 0xFF778899},      // TGA comes before PNG
        {"door.jpg", 0},            // a JPEG reader on a file that is not there
    };
    for (const Case& c : cases) {
        ImagePtr image = LoadImageFile(mDir.Path(c.path), false);
        EXPECT_EQ(image ? image->GetBits()[0] : 0u, c.first) << c.path;
    }
}

// A file that is there but gives no picture is told apart from a missing one, with what is wrong with it.
TEST_F(LoadImageFileTest, FailuresSayWhatIsWrongWithTheFile) {
    Png("ok.png", 2, 2, 0xFF010203);
    Fixtures::WriteBytes(mDir.Path("empty.png"), {});
    Fixtures::WriteBytes(mDir.Path("flat.png"), Fixtures::PngWithSize(Fixtures::ReadBytes(mDir.Path("ok.png")), 0, 0));
    Fixtures::WriteBytes(mDir.Path("flat.tga"), Fixtures::Tga(0, 0, {}));
    Fixtures::GifSpec gif;
    gif.width = 0;
    gif.height = 0;
    gif.globalTable = {0x000000, 0xFFFFFF};
    Fixtures::WriteBytes(mDir.Path("flat.gif"), Fixtures::Gif(gif));
    Fixtures::WriteBytes(mDir.Path("huge.tga"), Fixtures::Tga(0xFFFF, 0xFFFF, {}));
    Fixtures::WriteBytes(mDir.Path("text.png"), {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'});
    Fixtures::WriteBytes(mDir.Path("huge.j2k"),
                         Fixtures::J2kCodestream({Fixtures::J2kSize(60000, 60000, 60000, 60000)}, {}));
    const struct {
        const char* path;
        std::string why;
    } cases[] = {
        {"gone.png", "not found"},
        {"gone", "not found"},
        {"empty.png", "is empty (" + mDir.Path("empty.png") + " holds no bytes)"},
        {"empty", "is empty (" + mDir.Path("empty.png") + " holds no bytes)"},  // the file the name found
        {"flat.png", "has no pixels (" + mDir.Path("flat.png") + " is 0 x 0)"},
        {"flat.tga", "has no pixels (" + mDir.Path("flat.tga") + " is 0 x 0)"},
        {"flat.gif", "has no pixels (" + mDir.Path("flat.gif") + " is 0 x 0)"},
        {"huge.tga", "is too large (" + mDir.Path("huge.tga") + " is 65535 x 65535 pixels)"},
        {"huge.j2k", "is too large (" + mDir.Path("huge.j2k") + " is 60000 x 60000 pixels)"},
        {"text.png", "cannot be read (" + mDir.Path("text.png") + " is damaged or not a picture of its kind)"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(LoadImageFile(mDir.Path(c.path), false)) << c.path;
        EXPECT_EQ(DescribeLoadFailure(mDir.Path(c.path)), c.why) << c.path;
    }
}

TEST_F(LoadImageFileTest, DotInAFolderNameIsNotAnExtension) {
    std::filesystem::create_directories(mDir.Path("set.v2"));
    Png("set.v2/door.png", 2, 2, 0xFF010203);
    ImagePtr image = LoadImageFile(mDir.Path("set.v2/door"), false);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetBits()[0], 0xFF010203u);
}

TEST_F(LoadImageFileTest, AlphaImageGivesTheAlphaFromItsBlueChannel) {
    Png("door.png", 4, 4, 0xFF112233);
    Png("_door.png", 4, 4, 0xFF0000C8);
    ImagePtr image = LoadImageFile(mDir.Path("door.png"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetBits()[0], 0xC8112233u);
    // Without alpha asked for, the colour image stays as it is.
    EXPECT_EQ(LoadImageFile(mDir.Path("door.png"), false)->GetBits()[0], 0xFF112233u);

    // The alpha image may be any format, and "door" also finds "door_.*".
    Png("gate.jpg.png", 1, 1, 0);
    Png("gate.png", 2, 2, 0xFF445566);
    Tga("gate_.tga", 2, 2, 0xFF000040);
    image = LoadImageFile(mDir.Path("gate"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetBits()[3], 0x40445566u);
}

TEST_F(LoadImageFileTest, AlphaImageOfAnotherSizeIsIgnored) {
    Png("door.png", 64, 64, 0xFF112233);
    Png("_door.png", 32, 32, 0xFF000010);
    ImagePtr image = LoadImageFile(mDir.Path("door.png"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->mWidth, 64);
    EXPECT_EQ(image->GetBits()[0], 0xFF112233u);
}

TEST_F(LoadImageFileTest, AlphaOnlyImageTakesTheAlphaImageColour) {
    Png("_glow.png", 3, 2, 0xFF3355A0);
    ImagePtr image = LoadImageFile(mDir.Path("glow.png"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->mWidth, 3);
    EXPECT_EQ(image->GetBits()[5], 0xA0FFFFFFu);
    gAlphaImageColor = 0x102030;
    image = LoadImageFile(mDir.Path("glow"));
    gAlphaImageColor = 0xFFFFFF;
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetBits()[0], 0xA0102030u);
    EXPECT_FALSE(LoadImageFile(mDir.Path("nothing.png")));
}

// ---- Reading from an archive ----

TEST(ImageLibArchive, EveryReaderLoadsFromInsideAnArchive) {
    TempDir dir;
    ASSERT_TRUE(LoadJpeg2000Codec());
    // Fixture files are made on disk, then packed under a folder name that exists nowhere on disk.
    const auto pattern = Fixtures::Pattern(12, 10);
    Fixtures::WriteBytes(dir.Path("a.tga"), Fixtures::Tga(12, 10, pattern));
    Fixtures::WritePng(dir.Path("a.png"), 12, 10, {PNG_COLOR_TYPE_RGBA});
    Fixtures::WriteJpegPattern(dir.Path("a.jpg"), 12, 10);
    auto gif = GifOf(12, 10, 16);
    Fixtures::WriteBytes(dir.Path("a.gif"), Fixtures::Gif(gif));
    Fixtures::WriteJpeg2000(dir.Path("a.jp2"), 12, 10, true, 3);
    Image alpha;
    alpha.Allocate(12, 10);
    std::fill(alpha.GetBits(), alpha.GetBits() + 120, 0xFF000077u);
    WritePNGImage(dir.Path("alpha.png"), alpha);

    const char* folder = "vell-archived-images";
    std::vector<Vell::PakBuildEntry> entries;
    auto add = [&](const std::string& name, const std::string& file) {
        entries.push_back({std::string(folder) + "\\" + name, Fixtures::ReadBytes(dir.Path(file)), 0});
    };
    add("t.tga", "a.tga");
    add("p.png", "a.png");
    add("j.jpg", "a.jpg");
    add("g.gif", "a.gif");
    add("k.jp2", "a.jp2");
    add("_p.png", "alpha.png");
    Fixtures::WriteBytes(dir.Path("images.pak"), Vell::BuildPakArchive(entries));
    ASSERT_TRUE(Vell::FindSharedPakInterface()->RegisterArchive(dir.Path("images.pak").c_str()));

    const std::string base = std::string(folder) + "/";
    ImagePtr tga = LoadImageFile(base + "T", false);  // any letter case, no extension
    ASSERT_TRUE(tga);
    EXPECT_EQ(Pixels(*tga), pattern);
    ImagePtr png = LoadImageFile(base + "p.png");
    ASSERT_TRUE(png);
    EXPECT_EQ(png->GetBits()[5], (pattern[5] & 0xFFFFFF) | 0x77000000);  // with the archived alpha image
    ImagePtr jpg = GetJPEGImage(base + "j.jpg");
    ASSERT_TRUE(jpg);
    EXPECT_LE(MaxChannelDifference(jpg->GetBits()[0], Fixtures::Pattern(12, 10, false)[0]), 8);
    ImagePtr gifImage = GetGIFImage(base + "g.gif");
    ASSERT_TRUE(gifImage);
    EXPECT_EQ(gifImage->GetBits()[7], Color(gif, gif.indices[7]));
    ImagePtr j2k = GetJPEG2000Image(base + "k.jp2");
    ASSERT_TRUE(j2k);
    EXPECT_EQ(j2k->GetBits()[9], pattern[9] | 0xFF000000);
}

}  // namespace Vell::ImageLib
