/*
 * Tests fonts read from two kinds of text: descriptors made of commands, and short lists of
 * characters and widths over one strip image. Each test writes its text into a temporary folder,
 * builds an ImageFont from it, and then checks the parsed data, the measured widths, the
 * rectangles returned by drawing, or pixels in a MemoryImage. The glyphs are solid blocks of known
 * grey, so a single pixel tells which glyph or layer ended on top. The fixture must write
 * strip.png before a descriptor that names it is loaded. Several tests hold measuring and drawing
 * to the same numbers, since both must round and kern alike.
 */
#include "engine/graphics/ImageFont.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <memory>
#include <vector>

#include "engine/graphics/Graphics.h"
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/MemoryImage.h"
#include "tests/graphics/GraphicsTestHost.h"
#include "tests/graphics/ImageFixtures.h"

using namespace Vell;

namespace {

// Layer images: a strip of 8 glyph cells of 8 x 10 pixels, glyph i a solid block whose grey level tells it apart.
constexpr int kCell = 8, kRows = 10;

// A failed ASSERT returns from this helper alone, so the calling test runs on without a strip and
// its own checks fail next.
void WriteStrip(const std::string& path) {
    ImageLib::Image image;
    ASSERT_TRUE(image.Allocate(kCell * 8, kRows));
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kCell * 8; ++x) {
            // Cell 0 is 255 and cell 1 is 255 - 20 = 235, the 0xEB that the tests look for under
            // 'B'. The last cell is 255 - 140 = 115, so the unsigned subtraction cannot wrap with
            // 8 cells.
            const uint32_t grey = 255 - 20 * uint32_t(x / kCell);
            image.mBits[y * image.mWidth + x] = 0xFF000000u | grey << 16 | grey << 8 | grey;
        }
    ASSERT_TRUE(ImageLib::WritePNGImage(path, image));
}

// The temporary stream closes at the end of the statement, so the text is on disk before a font
// opens the file.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// Records error boxes and loads layer images as the application's shared-image table would.
class RecordingFontHost : public FontHost {
public:
    std::vector<std::string> mBoxes;
    // Owns the images whose raw pointers GetSharedImage hands out, so a host must outlive the
    // fonts loaded through it. Growth of the vector moves the owning pointers, not the images.
    std::vector<std::unique_ptr<MemoryImage>> mImages;

    void PopupError(const std::string& text) override { mBoxes.push_back(text); }
    bool GetSharedImage(const std::string& path, SharedImageHandle* handle, bool* isNew) override {
        ImageLib::ImagePtr file = ImageLib::LoadImageFile(path);
        // A file that gives no image leaves handle and isNew untouched; the font turns the false
        // into "Failed to Load Image".
        if (!file) return false;
        auto image = std::make_unique<MemoryImage>();
        image->SetPixels(file->GetBits(), file->mWidth, file->mHeight, true);
        handle->AssignUnshared(image.get());
        mImages.push_back(std::move(image));
        *isNew = true;
        return true;
    }
};

// A one-layer font "main" over the strip: 'A' and 'B' 6 pixels wide with advance 5, ascent 8.
const char* const kBaseFont =
    "SetDefaultPointSize 12;\n"
    "CreateLayer Main;\n"
    "LayerSetImage Main 'strip.png';\n"
    "LayerSetImageMap Main ('A', 'B', ' ') ((0, 0, 6, 10), (8, 0, 6, 10), (16, 0, 0, 0));\n"
    "LayerSetCharWidths Main ('A', 'B', ' ') (5, 5, 3);\n"
    "LayerSetAscent Main 8;\n";

class ImageFontTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        WriteStrip(mDir.Path("strip.png"));
    }

    // Writes the descriptor beside strip.png and loads it. Each call overwrites the same font.txt,
    // so a test that needs two fonts loads them one after the other. Without a host there are no
    // recorded boxes, and errors are read from mFontData instead.
    std::unique_ptr<ImageFont> Load(const std::string& text, FontHost* host = nullptr) {
        WriteText(mDir.Path("font.txt"), text);
        return std::make_unique<ImageFont>(host, mDir.Path("font.txt"));
    }

    Fixtures::TempDir mDir;
};

// Pixels lie row by row with no padding; the caller keeps x and y inside the image, as nothing is
// checked here.
uint32_t PixelAt(MemoryImage& image, int x, int y) { return image.GetPixels()[y * image.mWidth + x]; }

// Colourised blits of images with alpha multiply twice by (x * 255) >> 8, which may take two off a channel. Alpha
// must match exactly.
::testing::AssertionResult Near(uint32_t actual, uint32_t expected) {
    if ((actual >> 24) == (expected >> 24)) {
        bool close = true;
        for (int shift = 0; shift < 24; shift += 8) {
            const int a = int(actual >> shift & 255), e = int(expected >> shift & 255);
            close = close && a >= e - 2 && a <= e;
        }
        if (close) return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << std::hex << actual << " is not " << expected;
}

TEST_F(ImageFontTest, CommandsReportTheirErrorsWithTheLine) {
    struct Case {
        const char* mText;
        const char* mError; // "" = reads
    } cases[] = {
        {"createlayer Main;", ""},
        {"CreateLayer Main; CREATELAYER main;", "Layer Already Exists"},
        {"Frobnicate 1;", "Unknown Command"},
        {"CreateLayer;", "Invalid Number of Parameters"},
        {"CreateLayer A B;", "Invalid Number of Parameters"},
        {"LayerSetAscent Nope 3;", "Invalid Paramater Type"},
        {"CreateLayer M; LayerSetAscent M 'x';", "Invalid Paramater Type"},
        {"CreateLayer M; LayerSetImageMap M ('A') ((0, 0, 1, 1));", "Layer image not set"},
        {"CreateLayer M; LayerSetDrawMode M 2;", "Invalid Paramater Type"},
        {"CreateLayer M; LayerSetDrawMode M 1;", ""},
        {"CreateLayer M; LayerSetImage M 'missing.png';", "Failed to Load Image"},
        {"CreateLayer M; LayerSetImage M 'strip.png'; LayerSetImageMap M ('A') ((60, 0, 5, 1));",
         "Image rectangle out of bounds"},
        {"CreateLayer M; LayerSetImage M 'strip.png'; LayerSetImageMap M ('A') ((-1, 0, 2, 2));",
         "Image rectangle out of bounds"},
        {"CreateLayer M; LayerSetImage M 'strip.png'; LayerSetImageMap M ('A') ((4, 0, -3, 2));",
         "Image rectangle out of bounds"},
        {"CreateLayer M; LayerSetImage M 'strip.png'; LayerSetImageMap M ('A', 'B') ((0, 0, 1, 1));",
         "List Size Mismatch"},
        {"CreateLayer M; LayerSetCharWidths M ('A', 'B') (1);", "List Size Mismatch"},
        {"CreateLayer M; LayerSetCharWidths M ('AB') (1);", "Invalid Paramater Type"},
        {"CreateLayer M; LayerSetOffset M (1, 2, 3);", "Invalid Paramater Type"},
        {"CreateLayer M; LayerSetColorMult M (1, 1, 1);", "Invalid Paramater Type"},
        {"CreateLayer M; LayerSetKerningPairs M ('A') (1);", "Invalid Paramater Type"},
        {"SetCharMap ('a', 'b') ('A');", "List Size Mismatch"},
        {"Define 1X 3;", "Invalid Paramater Type"},
        {"CreateHorzSpanRectList R (1, 2, 3) (4);", "Invalid Paramater Type"},
        {"CreateLayer M; CreateLayerFrom N Missing;", "Invalid Paramater Type"},
        {"Define W (Undefined);", "Unable to Dereference \"Undefined\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mText);
        // Declared before the font so that it is destroyed after it; the layer images belong to
        // the host.
        RecordingFontHost host;
        auto font = Load(std::string("\n") + c.mText + "\n", &host);
        EXPECT_EQ(font->mFontData->mInitialized, *c.mError == 0);
        EXPECT_EQ(font->mFontData->mError, c.mError);
        if (*c.mError == 0) continue;
        // Stops here if no box was shown, since back() on an empty vector is undefined.
        ASSERT_FALSE(host.mBoxes.empty());
        const std::string& box = host.mBoxes.back();
        // rfind with position 0 tests for a prefix: the box may go on after the blank line with
        // text that is not compared.
        EXPECT_EQ(box.rfind("Font Descriptor Error in " + mDir.Path("font.txt") + "\r\n" + c.mError + " on Line 2:\r\n\r\n",
                            0),
                  0u)
            << box;
        EXPECT_EQ(font->mFontData->mErrorLineNum, 2);
    }
}

TEST_F(ImageFontTest, DefinesThatDoubleAtEachStepAreCutOff) {
    std::string text = "Define D0 (1, 2);\n";
    // D0 holds 2 values and Di holds 2 to the power i + 1, so D40 would need about 2.2 million
    // million. Expansion has to be cut off while reading, not after the value is built.
    for (int i = 1; i <= 40; ++i) text += "Define D" + std::to_string(i) + " (D" + std::to_string(i - 1) + ", D" +
                                          std::to_string(i - 1) + ");\n";
    auto font = Load(text);
    EXPECT_FALSE(font->mFontData->mInitialized);
    EXPECT_EQ(font->mFontData->mError, "Values expand too far");
    EXPECT_LT(font->mFontData->mErrorLineNum, 20);
    // A define that names a define copies its value, so a chain of plain copies does not grow.
    auto chain = Load("Define A B; Define B A; Define C (A, B, A);");
    EXPECT_TRUE(chain->mFontData->mInitialized);
    // B is not yet defined when A is read, so A keeps the bare word B. B then copies A's value,
    // again B, and the list comes out as three of them. Inside a list an unknown name is an error
    // instead, as the "Unable to Dereference" case shows. The lookup ignores letter case.
    EXPECT_EQ(chain->LookupDefine("c"), "(B, B, B)");
}

TEST_F(ImageFontTest, ValuesAreStoredAsWritten) {
    auto font = Load(std::string(kBaseFont) +
                     "CreateHorzSpanRectList Spans (10, 20, 0, 16) (5, 7);\n"
                     "LayerSetKerningPairs Main ('AB', 'BA') (200, -3);\n"
                     "LayerSetColorMult Main (1, 0.5, 0, 1);\n"
                     "LayerSetColorAdd Main 0x00102030;\n"
                     "LayerSetCharOffsets Main ('A') ((1, -2));\n"
                     "SetCharMap ('a') ('A');\n");
    ASSERT_TRUE(font->mFontData->mInitialized) << font->mFontData->mError;
    // The first list is x, y, an unused width and the height, the second the widths. Each
    // rectangle starts where the one before ended: 10, then 10 + 5 = 15.
    EXPECT_EQ(font->LookupDefine("spans"), "((10, 20, 5, 16), (15, 20, 7, 16))");
    EXPECT_EQ(font->LookupDefine("none"), "");
    // Layers are keyed by their upper-cased name, so "Main" would not be found here and at() would
    // throw.
    const FontLayer& layer = *font->mFontData->mFontLayerMap.at("MAIN");
    // Kerning is kept in a signed 8-bit range, so 200 wraps to 200 - 256 = -56, while -3 fits
    // unchanged.
    EXPECT_EQ(layer.mCharData[int{'A'}].mKerningOffsets[int{'B'}], -56);
    EXPECT_EQ(layer.mCharData[int{'B'}].mKerningOffsets[int{'A'}], -3);
    // 0.5 * 255 = 127.5 is cut, not rounded, to 127.
    EXPECT_EQ(layer.mColorMult.mGreen, 127);
    EXPECT_EQ(layer.mColorMult.mRed, 255);
    EXPECT_EQ(layer.mColorAdd.mRed, 0x10);
    EXPECT_EQ(layer.mColorAdd.mBlue, 0x30);
    EXPECT_EQ(layer.mColorAdd.mAlpha, 255); // a top byte of 0 means opaque
    EXPECT_EQ(layer.mDefaultHeight, 10);    // set by the image map, before the offsets
    EXPECT_EQ(layer.mCharData['A'].mOffset.mY, -2);
    // SetCharMap sends 'a' to 'A', which has the advance 5; 'a' has no width of its own.
    EXPECT_EQ(font->CharWidth('a'), 5);
    EXPECT_EQ(font->GetAscent(), 8);
    EXPECT_EQ(font->GetHeight(), 10);
}

TEST_F(ImageFontTest, KerningAndSpacingMeasureAsTheyDraw) {
    auto font = Load(std::string(kBaseFont) + "LayerSetKerningPairs Main ('AB') (-2);\nLayerSetSpacing Main 1;\n");
    ASSERT_TRUE(font->mFontData->mInitialized);
    // The second argument is the character before. The pair 'AB' takes 2 off the advance of 'B'
    // and the spacing adds 1, giving 4; the reverse order has no pair and gives 6.
    EXPECT_EQ(font->CharWidthKerned('B', 'A'), 5 - 2 + 1);
    EXPECT_EQ(font->CharWidthKerned('A', 'B'), 5 + 1);
    MemoryImage dest;
    ASSERT_TRUE(dest.Create(100, 20));
    Graphics g(&dest);
    for (const std::string text : {"AB", "ABBA", "A B", ""}) {
        // Starts at a value no string measures, so that the empty string proves a 0 was written.
        int width = -1;
        std::vector<Rect> rects;
        font->DrawStringLayered(&g, 3, 12, text, Color::White, Rect(), &rects, &width);
        EXPECT_EQ(width, font->StringWidth(text)) << text;
        // Every character gets a rectangle, the space included although its image is 0 x 0, so
        // that indices into rects match indices into the text.
        EXPECT_EQ(rects.size(), text.size());
    }
    std::vector<Rect> rects;
    font->DrawStringLayered(&g, 3, 12, "AB", Color::White, Rect(), &rects, nullptr);
    // The y passed in is the baseline: 12 less the ascent of 8 puts the top at 4.
    EXPECT_EQ(rects[0], Rect(3, 4, 6, 10));
    EXPECT_EQ(rects[1], Rect(3 + 5 - 2 + 1, 4, 6, 10));
}

TEST_F(ImageFontTest, ShadowsLieBelowEveryFillAndOrdersClampToTheBuckets) {
    // The fill comes first in the file; the shadow, one pixel left, overlaps the previous character's fill.
    auto font = Load(std::string(kBaseFont) +
                     "LayerSetColorMult Main (0, 1, 0, 1);\n"
                     "CreateLayerFrom Shadow Main;\n"
                     "LayerSetColorMult Shadow (1, 0, 0, 1);\n"
                     "LayerSetOffset Shadow (-2, 0);\n"
                     "LayerSetBaseOrder Shadow -1;\n");
    ASSERT_TRUE(font->mFontData->mInitialized);
    MemoryImage dest;
    ASSERT_TRUE(dest.Create(40, 20));
    Graphics g(&dest);
    font->DrawString(&g, 0, 8, "AA", Color::White, Rect());
    // x = 4: A's fill (0..5) and the second A's shadow (3..8) overlap; the fill wins.
    EXPECT_TRUE(Near(PixelAt(dest, 4, 2), 0xFF00FF00u));
    EXPECT_TRUE(Near(PixelAt(dest, 7, 2), 0xFF00FF00u)); // the second fill
    EXPECT_EQ(PixelAt(dest, 11, 2) & 0xFFFF0000u, 0u); // beyond the second fill: nothing red or green leaks

    // Orders far outside the bucket range keep their side.
    auto extreme = Load(std::string(kBaseFont) +
                        "LayerSetColorMult Main (0, 0, 1, 1);\nLayerSetBaseOrder Main 500;\n"
                        "CreateLayerFrom Under Main;\nLayerSetColorMult Under (1, 0, 0, 1);\n"
                        "LayerSetBaseOrder Under -500;\n");
    ASSERT_TRUE(extreme->mFontData->mInitialized);
    extreme->DrawString(&g, 0, 8, "A", Color::White, Rect());
    // Drawn over the green of the first font. Blue with no red shows that order 500 still ends
    // above -500 once both are brought into range.
    EXPECT_TRUE(Near(PixelAt(dest, 1, 2), 0xFF0000FFu));
}

TEST_F(ImageFontTest, TagsChooseLayers) {
    // The copy is taken before Main gets its exclusion, so Bold does not carry the tag both as
    // required and as excluded. Exactly one of the two layers is then active, whether or not the
    // tag is set.
    auto font = Load(std::string(kBaseFont) +
                     "CreateLayerFrom Bold Main;\nLayerRequireTags Bold ('bold');\nLayerSetCharWidths Bold ('A') (9);\n"
                     "LayerExcludeTags Main ('Bold');\n");
    ASSERT_TRUE(font->mFontData->mInitialized);
    EXPECT_EQ(font->CharWidth('A'), 5);
    EXPECT_EQ(font->mActiveLayerList.size(), 1u);
    EXPECT_TRUE(font->AddTag("Bold"));
    EXPECT_EQ(font->CharWidth('A'), 9);
    EXPECT_EQ(font->mActiveLayerList.size(), 1u);
    EXPECT_TRUE(font->AddTag("bold")); // compared as given: a second, upper-cased entry
    EXPECT_FALSE(font->AddTag("BOLD"));
    EXPECT_EQ(font->mTagVector.size(), 2u);
    // Removal ignores case and takes out one entry a call, so the two entries made above need two
    // calls and the third finds nothing.
    EXPECT_TRUE(font->RemoveTag("bold"));
    EXPECT_TRUE(font->HasTag("BOLD"));
    EXPECT_TRUE(font->RemoveTag("Bold"));
    EXPECT_FALSE(font->RemoveTag("bold"));
    EXPECT_EQ(font->CharWidth('A'), 5);

    // Copies share the data and keep their own tags.
    std::unique_ptr<Font> copy(font->Duplicate());
    EXPECT_EQ(font->mFontData->mRefCount, 2);
    static_cast<ImageFont*>(copy.get())->AddTag("BOLD");
    EXPECT_EQ(copy->CharWidth('A'), 9);
    EXPECT_EQ(font->CharWidth('A'), 5);
}

// The factor is point size / layer point size * scale: 36 / 12 * 0.5 = 1.5. Small has no glyphs
// and serves only to show which layers a point size selects.
TEST_F(ImageFontTest, LayersScaleToThePointSizeAndMeasureAsTheyDraw) {
    auto font = Load(std::string(kBaseFont) +
                     "LayerSetPointSize Main 12;\nLayerSetOffset Main (2, 0);\nLayerSetKerningPairs Main ('AB') (-2);\n"
                     "CreateLayer Small;\nLayerPointRange Small 0 14;\n");
    ASSERT_TRUE(font->mFontData->mInitialized);
    EXPECT_EQ(font->GetDefaultPointSize(), 12);
    EXPECT_EQ(font->mActiveLayerList.size(), 2u);
    MemoryImage dest;
    ASSERT_TRUE(dest.Create(200, 60));
    Graphics g(&dest);

    struct Case {
        int mPointSize;
        double mScale;
        double mFactor;
    } cases[] = {{12, 1.0, 1.0}, {24, 1.0, 2.0}, {18, 1.0, 1.5}, {12, 2.0, 2.0}, {36, 0.5, 1.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mPointSize);
        font->SetPointSize(c.mPointSize);
        font->SetScale(c.mScale);
        EXPECT_EQ(font->GetPointSize(), c.mPointSize);
        EXPECT_EQ(font->CharWidth('A'), int(5 * c.mFactor));
        EXPECT_EQ(font->GetAscent(), int(8 * c.mFactor));
        // The range 0 to 14 is compared with the point size before scaling: 12 at scale 2 draws as
        // large as 24 but keeps both layers.
        EXPECT_EQ(font->mActiveLayerList.size(), c.mPointSize <= 14 ? 2u : 1u);
        std::vector<Rect> rects;
        int width = 0;
        font->DrawStringLayered(&g, 10, 30, "AB", Color::White, Rect(), &rects, &width);
        EXPECT_EQ(width, font->StringWidth("AB"));
        // Each distance is cut to an int by itself before adding. At 1.5 that is 7 - 3 + 7 = 11,
        // where cutting the sum would give 12; measuring and drawing have to cut in the same
        // places or they drift apart.
        EXPECT_EQ(width, int(5 * c.mFactor) + int(-2 * c.mFactor) + int(5 * c.mFactor));
        const Rect& first = rects[0];
        EXPECT_EQ(first.mX, 10 + int(2 * c.mFactor));
        EXPECT_EQ(first.mY, 30 - int(8 * c.mFactor));
        EXPECT_EQ(first.mWidth, int(6 * c.mFactor));
        EXPECT_EQ(first.mHeight, int(10 * c.mFactor));
    }
    // The scaled glyph keeps the glyph's grey: glyph 'A' is white, glyph 'B' grey 235.
    font->SetPointSize(24);
    // The last case left the scale at 0.5, so it is set back to make the factor exactly 2.
    font->SetScale(1);
    // Wipes the glyphs of the loop above, which overlap the pixel tested next.
    dest.ClearRect(Rect(0, 0, 200, 60));
    font->DrawString(&g, 0, 30, "B", Color::White, Rect());
    // The offset puts the glyph at x = 4 to 15 and the ascent its top at 30 - 16 = 14. The sample
    // at (10, 24) lies well inside, away from edges that scaling may blend.
    EXPECT_TRUE(Near(PixelAt(dest, 4 + 6, 30 - 16 + 10), 0xFFEBEBEBu));
}

TEST_F(ImageFontTest, DrawingStopsAtThePoolLimit) {
    auto font = Load(kBaseFont);
    MemoryImage dest;
    ASSERT_TRUE(dest.Create(16, 16));
    Graphics g(&dest);
    // One layer means one draw a character, so the text runs 100 past the limit. Glyphs outside
    // the 16 x 16 image count too.
    const std::string text(ImageFont::kMaxGlyphDraws + 100, 'A');
    std::vector<Rect> rects;
    int width = 0;
    font->DrawStringLayered(&g, 0, 8, text, Color::White, Rect(), &rects, &width);
    EXPECT_EQ(rects.size(), size_t(ImageFont::kMaxGlyphDraws));
    EXPECT_EQ(width, 5 * ImageFont::kMaxGlyphDraws);
    // Measuring uses no pool, so beyond the limit it gives more than the width that drawing
    // reports.
    EXPECT_EQ(font->StringWidth(text), 5 * int(text.size()));
}

// A width written past what an int holds reads as StringToInt makes of it (some 1.9e9 here), and two such advances
// put the pen past the largest int: the glyphs out there draw nothing, those before them draw as ever.
TEST_F(ImageFontTest, GlyphsPastTheLargestPenPositionDrawNothing) {
    // The later command replaces the advance of 5 that the base font gave 'A'; 'B' keeps its own.
    auto font = Load(std::string(kBaseFont) + "LayerSetCharWidths Main ('A') (67777777777777777777777777777777777777);\n");
    ASSERT_TRUE(font->mFontData->mInitialized);
    MemoryImage dest;
    ASSERT_TRUE(dest.Create(40, 12));
    Graphics g(&dest);
    std::vector<Rect> rects;
    int width = 0;
    font->DrawStringLayered(&g, 0, 8, "BAAB", Color::White, Rect(), &rects, &width);
    ASSERT_EQ(rects.size(), 4u);
    // The pen holds at INT_MAX instead of wrapping. A wrapped position would be negative, and
    // further advances could bring glyphs back into the image.
    EXPECT_EQ(rects[3].mX, INT_MAX);
    EXPECT_EQ(width, INT_MAX);
    EXPECT_TRUE(Near(PixelAt(dest, 2, 3), 0xFFEBEBEBu)); // the first 'B'
    EXPECT_TRUE(Near(PixelAt(dest, 8, 3), 0xFFFFFFFFu)); // the first 'A', one advance on
    // The first 'A' covers 5 to 10; the second 'A' and the last 'B' must leave no pixel from 11
    // on.
    for (int x = 11; x < 40; ++x) EXPECT_EQ(PixelAt(dest, x, 3), 0u) << x;
}

TEST_F(ImageFontTest, WidthsFontsMapCapitalsAndNeverReadOutsideTheStrip) {
    MemoryImage strip;
    {
        ImageLib::ImagePtr file = ImageLib::LoadImageFile(mDir.Path("strip.png"));
        ASSERT_TRUE(file);
        ASSERT_TRUE(strip.SetPixels(file->GetBits(), file->mWidth, file->mHeight, true));
    }
    // The name comes in the data's own form: another letter case and '\\' separators.
    std::filesystem::create_directories(mDir.Path("Fonts"));
    // The first two numbers are the width of the space and the ascent, then come characters with
    // their widths. The widths also place the glyphs in the strip from left to right: 'a' at 0,
    // 'b' at 8, 'c' at 16. A letter given in one case serves both.
    WriteText(mDir.Path("Fonts/Widths.txt"), "4 7\na 8 b 8\nC 8\n");
    ImageFont font(&strip, mDir.Path("FONTS\\widths.TXT"));
    ASSERT_TRUE(font.mFontData->mInitialized);
    EXPECT_EQ(font.CharWidth(' '), 4);
    EXPECT_EQ(font.GetAscent(), 7);
    EXPECT_EQ(font.CharWidth('A'), 8);
    EXPECT_EQ(font.CharWidth('c'), 8);
    EXPECT_EQ(font.CharWidth('d'), 0);
    MemoryImage dest;
    ASSERT_TRUE(dest.Create(40, 20));
    Graphics g(&dest);
    font.DrawString(&g, 0, 7, "B", Color::White, Rect());
    EXPECT_TRUE(Near(PixelAt(dest, 2, 3), 0xFFEBEBEBu)); // the 'b' glyph, second cell

    // Negative and oversized widths push rectangles off the strip; drawing only ever reads inside it.
    WriteText(mDir.Path("bad.txt"), "4 7\na -50 b 900 c 30 d -2147483647 e 2147483647\n");
    ImageFont bad(&strip, mDir.Path("bad.txt"));
    ASSERT_TRUE(bad.mFontData->mInitialized);
    for (const ActiveFontLayer& active : bad.mActiveLayerList)
        for (const Rect& r : active.mScaledCharImageRects) {
            EXPECT_GE(r.mX, 0);
            EXPECT_LE(r.mX + r.mWidth, strip.mWidth);
            EXPECT_LE(r.mY + r.mHeight, strip.mHeight);
        }
    // There is no picture to compare: these draws need only finish, here at normal size and below
    // through the scaled path.
    bad.DrawString(&g, 0, 7, "abcde", Color::White, Rect());
    bad.SetPointSize(30); // no layer size: the point size alone scales nothing
    bad.SetScale(3);
    bad.DrawString(&g, 0, 7, "abcde", Color::White, Rect());
    // A second font over the same strip has data of its own and does not raise this count.
    EXPECT_EQ(font.mFontData->mRefCount, 1);
}

TEST_F(ImageFontTest, FailedFontsMeasureAndDrawNothing) {
    auto font = Load("Frobnicate;");
    MemoryImage dest;
    ASSERT_TRUE(dest.Create(8, 8));
    Graphics g(&dest);
    // Starts at -1 to show that a failed font still writes the width; the null rectangle list is
    // allowed too.
    int width = -1;
    font->DrawStringLayered(&g, 0, 0, "AB", Color::White, Rect(), nullptr, &width);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(font->StringWidth("AB"), 0);
    EXPECT_EQ(font->GetHeight(), 0);
    // The cast picks the constructor that takes a host, as another takes an image and a bare
    // nullptr would not say which.
    auto missing = std::make_unique<ImageFont>(static_cast<FontHost*>(nullptr), mDir.Path("nothing.txt"));
    EXPECT_FALSE(missing->mFontData->mInitialized);
}

} // namespace
