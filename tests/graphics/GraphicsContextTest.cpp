// The Graphics drawing context against a recording image and a fixed-advance font.
#include <climits>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "engine/graphics/Font.h"
#include "engine/graphics/Graphics.h"
#include "tests/graphics/GraphicsTestHost.h"

using namespace Vell;

namespace {

// One call the context made on its image.
struct Call {
    std::string op;
    Rect rect;    // destination rectangle or position (width/height 0 when not given)
    Rect src;     // source rectangle where there is one
    Color color;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0; // lines, float positions, rotation centre
    double angle = 0;
};

class RecordingImage : public Image {
public:
    RecordingImage(int w, int h) {
        mWidth = w;
        mHeight = h;
    }
    std::vector<Call> mCalls;

    void FillRect(const Rect& r, const Color& c, int) override { mCalls.push_back({"FillRect", r, {}, c}); }
    void DrawRect(const Rect& r, const Color& c, int) override { mCalls.push_back({"DrawRect", r, {}, c}); }
    void ClearRect(const Rect& r) override { mCalls.push_back({"ClearRect", r, {}, {}}); }
    void DrawLine(double x1, double y1, double x2, double y2, const Color& c, int) override {
        mCalls.push_back({"DrawLine", {}, {}, c, x1, y1, x2, y2});
    }
    void DrawLineAA(double x1, double y1, double x2, double y2, const Color& c, int) override {
        mCalls.push_back({"DrawLineAA", {}, {}, c, x1, y1, x2, y2});
    }
    void Blt(Image*, int x, int y, const Rect& src, const Color& c, int) override {
        mCalls.push_back({"Blt", Rect(x, y, src.mWidth, src.mHeight), src, c});
    }
    void BltMirror(Image*, int x, int y, const Rect& src, const Color& c, int) override {
        mCalls.push_back({"BltMirror", Rect(x, y, src.mWidth, src.mHeight), src, c});
    }
    void BltF(Image*, float x, float y, const Rect& src, const Rect&, const Color& c, int) override {
        mCalls.push_back({"BltF", {}, src, c, x, y});
    }
    void BltRotated(Image*, float x, float y, const Rect& src, const Rect&, const Color& c, int, double angle,
                    float cx, float cy) override {
        mCalls.push_back({"BltRotated", {}, src, c, x, y, cx, cy, angle});
    }
    void StretchBlt(Image*, const Rect& dest, const Rect& src, const Rect&, const Color& c, int, bool) override {
        mCalls.push_back({"StretchBlt", dest, src, c});
    }
    void StretchBltMirror(Image*, const Rect& dest, const Rect& src, const Rect&, const Color& c, int, bool) override {
        mCalls.push_back({"StretchBltMirror", dest, src, c});
    }
    void BltMatrix(Image*, float x, float y, const Matrix3&, const Rect&, const Color& c, int, const Rect& src,
                   bool) override {
        mCalls.push_back({"BltMatrix", {}, src, c, x, y});
    }
    void DrawTexturedTriangles(Image*, const TexVertex (*)[3], int, const Rect&, const Color& c, int, float tx,
                               float ty, bool) override {
        mCalls.push_back({"Triangles", {}, {}, c, tx, ty});
    }
};

// Every character is 10 pixels wide; ascent 8, height 12, line spacing 14. Drawn strings are recorded with the
// translation applied, the way a real font places them.
class FixedFont : public Font {
public:
    struct Drawn {
        int x, y;
        std::string text;
        Color color;
    };
    std::vector<Drawn> mDrawn;

    FixedFont() {
        mAscent = 8;
        mHeight = 12;
        mLineSpacingOffset = 2;
    }
    int StringWidth(const std::string& text) override { return static_cast<int>(text.size()) * 10; }
    void DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color, const Rect&) override {
        mDrawn.push_back({static_cast<int>(x + g->mTransX), static_cast<int>(y + g->mTransY), text, color});
    }
    Font* Duplicate() override { return new FixedFont(*this); }
};

class GraphicsContextTest : public GraphicsTest {
protected:
    RecordingImage mImage{200, 100};
    RecordingImage mSource{30, 30};
    FixedFont mFont;
    Graphics mG{&mImage};

    std::vector<Call>& Calls() { return mImage.mCalls; }
    int Count(const std::string& op) {
        int n = 0;
        for (const Call& c : Calls())
            n += c.op == op;
        return n;
    }
};

TEST_F(GraphicsContextTest, StartsWithTheImageAsClipAndBlackColour) {
    EXPECT_EQ(mG.mClipRect, Rect(0, 0, 200, 100));
    EXPECT_EQ(mG.GetColor(), Color(0, 0, 0, 255));
    Graphics scratch;
    EXPECT_EQ(scratch.mDestImage, &gEmptyImage);
    EXPECT_TRUE(scratch.mClipRect.IsEmpty());
}

TEST_F(GraphicsContextTest, TranslationTruncatesTowardZero) {
    mG.TranslateF(-0.5f, 0);
    mG.DrawImage(&mSource, 0, 5);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].rect, Rect(0, 5, 30, 30)); // not -1
    mG.TranslateF(-1.0f, 2.7f);
    mG.FillRect(10, 10, 5, 5);
    EXPECT_EQ(Calls()[1].rect, Rect(8, 12, 5, 5)); // 10 - 1.5 = 8.5 -> 8; 10 + 2.7 -> 12
}

TEST_F(GraphicsContextTest, ClipStackNarrowsAndRestores) {
    mG.PushState();
    mG.Translate(10, 10);
    mG.ClipRect(0, 0, 50, 20);
    EXPECT_EQ(mG.mClipRect, Rect(10, 10, 50, 20));
    mG.ClipRect(300, 300, 10, 10); // outside: nothing draws until the pop
    EXPECT_TRUE(mG.mClipRect.IsEmpty());
    mG.FillRect(0, 0, 10, 10);
    mG.DrawImage(&mSource, 0, 0);
    EXPECT_TRUE(Calls().empty());
    mG.PopState();
    EXPECT_EQ(mG.mClipRect, Rect(0, 0, 200, 100));
    EXPECT_EQ(mG.mTransX, 0.0f);
    mG.PopState(); // nothing pushed: unchanged
    EXPECT_EQ(mG.mClipRect, Rect(0, 0, 200, 100));
    Graphics copy(mG);
    copy.PopState();
    EXPECT_EQ(copy.mClipRect, mG.mClipRect);
}

TEST_F(GraphicsContextTest, FillsNeedAlphaButLinesDoNot) {
    mG.SetColor(Color(255, 0, 0, 0));
    mG.FillRect(0, 0, 10, 10);
    mG.DrawRect(0, 0, 10, 10);
    EXPECT_TRUE(Calls().empty());
    mG.DrawLine(0, 0, 10, 10);
    EXPECT_EQ(Count("DrawLine"), 1);
}

TEST_F(GraphicsContextTest, DrawRectIsOneOutlineInsideAndFourFillsWhenCut) {
    mG.DrawRect(0, 0, 9, 9);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].op, "DrawRect");
    EXPECT_EQ(Calls()[0].rect, Rect(0, 0, 9, 9));
    Calls().clear();
    mG.ClipRect(0, 0, 8, 100);
    mG.DrawRect(0, 0, 9, 9);
    ASSERT_EQ(Count("FillRect"), 3); // the right edge at x = 9 is cut away entirely
    EXPECT_EQ(Calls()[0].rect, Rect(0, 0, 8, 1));
    EXPECT_EQ(Calls()[1].rect, Rect(0, 9, 8, 1));
    EXPECT_EQ(Calls()[2].rect, Rect(0, 1, 1, 8));
}

TEST_F(GraphicsContextTest, LinesAreClippedToTheClip) {
    mG.ClipRect(0, 0, 10, 10);
    struct Case {
        int x1, y1, x2, y2;
        bool drawn;
        double ex1, ey1, ex2, ey2;
    } cases[] = {
        {-10, 5, 20, 5, true, 0, 5, 9, 5},
        {20, 5, -10, 5, true, 0, 5, 9, 5},        // ends reordered along x
        {-10, -10, 20, 20, true, 0, 0, 9, 9},
        {5, -20, 5, 40, true, 5, 0, 5, 9},
        {-10, 0, -1, 9, false, 0, 0, 0, 0},
        {10, 0, 20, 5, false, 0, 0, 0, 0},        // right edge is exclusive
        {0, 20, 9, 30, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Calls().clear();
        mG.DrawLine(c.x1, c.y1, c.x2, c.y2);
        ASSERT_EQ(Count("DrawLine"), c.drawn ? 1 : 0) << c.x1 << "," << c.y1;
        if (!c.drawn)
            continue;
        const Call& call = Calls()[0];
        EXPECT_DOUBLE_EQ(call.x1, c.ex1);
        EXPECT_DOUBLE_EQ(call.y1, c.ey1);
        EXPECT_DOUBLE_EQ(call.x2, c.ex2);
        EXPECT_DOUBLE_EQ(call.y2, c.ey2);
    }
}

TEST_F(GraphicsContextTest, ColouriseDecidesTheImageColour) {
    mG.SetColor(Color(255, 0, 0));
    mG.DrawImage(&mSource, 0, 0);
    EXPECT_EQ(Calls().back().color, Color::White);
    mG.SetColorizeImages(true);
    mG.DrawImage(&mSource, 0, 0);
    EXPECT_EQ(Calls().back().color, Color(255, 0, 0));
    mG.FillRect(0, 0, 1, 1);
    EXPECT_EQ(Calls().back().color, Color(255, 0, 0));
}

TEST_F(GraphicsContextTest, ImagesAreClippedAndTheSourceCut) {
    mG.ClipRect(10, 10, 100, 100);
    mG.DrawImage(&mSource, 0, 5);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].rect, Rect(10, 10, 20, 25));
    EXPECT_EQ(Calls()[0].src, Rect(10, 5, 20, 25));
    mG.DrawImageSrc(&mSource, 0, 5, Rect(5, 5, 20, 20));
    EXPECT_EQ(Calls()[1].rect, Rect(10, 10, 10, 15));
    EXPECT_EQ(Calls()[1].src, Rect(15, 10, 10, 15));
    mG.DrawImageSrc(&mSource, 50, 50, Rect(20, 0, 11, 5)); // reaches past the image: nothing
    EXPECT_EQ(Calls().size(), 2u);
    mG.DrawImageMirrorSrc(&mSource, 0, 20, Rect(0, 0, 30, 10));
    EXPECT_EQ(Calls()[2].op, "BltMirror");
    EXPECT_EQ(Calls()[2].src, Rect(0, 0, 20, 10)); // the left 10 cut away show the source's right 10
}

TEST_F(GraphicsContextTest, ScaledStateStretchesSourceDraws) {
    mG.mScaleX = 2;
    mG.mScaleY = 1.5f;
    mG.mScaleOrigX = 10;
    mG.DrawImageSrc(&mSource, 20, 4, Rect(0, 0, 10, 9));
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].op, "StretchBlt");
    EXPECT_EQ(Calls()[0].rect, Rect(30, 6, 20, 14)); // x: (20 - 10) * 2 + 10; height ceil(13.5)
}

TEST_F(GraphicsContextTest, TransformsPickTheCheapestOperation) {
    Transform2D mirror;
    mirror.Scale(-1, 1);
    Transform2D plain;
    mG.DrawImageTransform(&mSource, mirror, 50, 40);
    mG.DrawImageTransform(&mSource, plain, 50, 40);
    ASSERT_EQ(Calls().size(), 2u);
    EXPECT_EQ(Calls()[0].op, "BltMirror");
    EXPECT_EQ(Calls()[1].op, "Blt");
    EXPECT_EQ(Calls()[0].rect, Calls()[1].rect); // where the unscaled transform draws
    EXPECT_EQ(Calls()[1].rect, Rect(35, 25, 30, 30));

    Calls().clear();
    Transform2D rotated;
    rotated.RotateDeg(90);
    rotated.Translate(5, 0);
    mG.DrawImageTransformF(&mSource, rotated, 50, 40);
    ASSERT_EQ(Calls()[0].op, "BltRotated");
    EXPECT_DOUBLE_EQ(Calls()[0].x2, 15.0); // centre of the source
    EXPECT_DOUBLE_EQ(Calls()[0].x1, 50 + 5 - 15 + 0.5);
    EXPECT_NEAR(Calls()[0].angle, std::numbers::pi / 2, 1e-6);

    Transform2D stretched;
    stretched.Scale(2, 0.5f);
    mG.DrawImageTransform(&mSource, stretched, 50, 40);
    EXPECT_EQ(Calls()[1].op, "StretchBlt");
    EXPECT_EQ(Calls()[1].rect, Rect(20, 32, 60, 15)); // 40 - 7.5 truncated

    Transform2D complex;
    complex.RotateDeg(30);
    complex.Scale(2, 2);
    mG.DrawImageTransform(&mSource, complex, 50, 40);
    EXPECT_EQ(Calls()[2].op, "BltMatrix");

    mG.mIs3D = true; // the float path on a 3-D target always goes through the matrix
    mG.DrawImageTransformF(&mSource, rotated, 50, 40);
    EXPECT_EQ(Calls()[3].op, "BltMatrix");
    mG.Translate(3, 4);
    mG.DrawTriangleTex(&mSource, TexVertex{}, TexVertex{}, TexVertex{});
    EXPECT_EQ(Calls()[4].op, "Triangles");
    EXPECT_DOUBLE_EQ(Calls()[4].x1, 3.0); // the translation travels as the triangle offset
    EXPECT_DOUBLE_EQ(Calls()[4].y1, 4.0);
}

// Positions from scripts and files may hold any float: past the farthest pixel they stop there, on every path, and
// draw nothing they would not have drawn; ordinary positions are untouched.
TEST_F(GraphicsContextTest, FarPositionsStopAtTheFarthestPixel) {
    const float far = 1.0555555e18f, nan = std::numeric_limits<float>::quiet_NaN();
    Transform2D plain, scaled, mirror, rotated;
    scaled.Scale(2, 2);
    mirror.Scale(-1, 1);
    rotated.RotateDeg(90);
    const struct {
        const char* what;
        std::function<void(Graphics&)> draw;
    } placed[] = {
        // A pen that a font held at the largest int: the sum with the translation no longer fits one.
        {"int position at the top of the range", [&](Graphics& g) { g.DrawImageSrc(&mSource, INT_MAX, 5, Rect(0, 0, 3, 3)); }},
        {"translated int position", [&](Graphics& g) { g.DrawImage(&mSource, INT_MAX, INT_MIN); }},
        {"mirrored", [&](Graphics& g) { g.DrawImageMirror(&mSource, INT_MAX, 0); }},
        {"far transform", [&](Graphics& g) { g.DrawImageTransform(&mSource, plain, 0, far); }},
        {"far mirrored transform", [&](Graphics& g) { g.DrawImageTransform(&mSource, mirror, -far, 0); }},
        {"NaN transform", [&](Graphics& g) { g.DrawImageTransform(&mSource, plain, nan, 0); }},
    };
    for (const auto& c : placed) {
        Calls().clear();
        c.draw(mG);
        EXPECT_TRUE(Calls().empty()) << c.what;
    }
    const struct {
        const char* what;
        std::function<void(Graphics&)> draw;
        std::string op;
        Rect rect;
    } passed[] = {
        // The move of a scaled object to y = 1.05e18 in a scene script.
        {"far scaled transform", [&](Graphics& g) { g.DrawImageTransformF(&mSource, scaled, 100, far); },
         "StretchBlt", Rect(70, kFarthestPixel, 60, 60)},
        {"far scaled transform, huge scale", [&](Graphics& g) {
             Transform2D huge;
             huge.Scale(far, far);
             g.DrawImageTransform(&mSource, huge, 0, 0);
         }, "StretchBlt", Rect(-kFarthestPixel, -kFarthestPixel, kFarthestPixel, kFarthestPixel)},
        // A mirrored scale is the matrix's to draw, which takes any float.
        {"far scaled transform, huge mirrored scale", [&](Graphics& g) {
             Transform2D huge;
             huge.Scale(far, -far);
             g.DrawImageTransform(&mSource, huge, 0, 0);
         }, "BltMatrix", Rect()},
        {"rotated about a far centre", [&](Graphics& g) { g.DrawImageTransform(&mSource, rotated, far, 0); },
         "BltRotated", Rect()},
        {"ordinary scaled transform", [&](Graphics& g) { g.DrawImageTransform(&mSource, scaled, 50, 40); },
         "StretchBlt", Rect(20, 10, 60, 60)},
    };
    for (const auto& c : passed) {
        Calls().clear();
        c.draw(mG);
        ASSERT_EQ(Calls().size(), 1u) << c.what;
        EXPECT_EQ(Calls()[0].op, c.op) << c.what;
        if (c.op == "BltRotated") {
            EXPECT_EQ(Calls()[0].x1, static_cast<double>(kFarthestPixel)) << c.what;
        } else if (c.op != "BltMatrix") {
            EXPECT_EQ(Calls()[0].rect, c.rect) << c.what;
        }
    }
}

TEST_F(GraphicsContextTest, NinePatchTilesEdgesAndCentre) {
    // 30 x 30 source into 100 x 45: corners 10 x 10, eight 10-pixel tiles along the top and bottom, and three rows
    // of tiles down the sides and the centre, the last cut by 5 pixels.
    mG.DrawNinePatch(&mSource, Rect(0, 0, 100, 45));
    EXPECT_EQ(Count("Blt"), 4 + 2 * 8 + 2 * 3 + 8 * 3);
    long area = 0;
    std::vector<int> covered(100 * 45, 0);
    for (const Call& c : Calls()) {
        area += long(c.rect.mWidth) * c.rect.mHeight;
        for (int y = c.rect.mY; y < c.rect.mY + c.rect.mHeight; ++y)
            for (int x = c.rect.mX; x < c.rect.mX + c.rect.mWidth; ++x)
                covered[y * 100 + x]++;
    }
    EXPECT_EQ(area, 100 * 45);
    for (int v : covered)
        ASSERT_EQ(v, 1);
    EXPECT_EQ(mG.mClipRect, Rect(0, 0, 200, 100)); // the narrowed copies did not leak

    Calls().clear();
    RecordingImage tiny(2, 2);
    mG.DrawNinePatch(&tiny, Rect(0, 0, 5, 3));
    for (const Call& c : Calls())
        EXPECT_EQ(c.src.mWidth, c.rect.mWidth); // only the 2 x 2 centre, tiled
    EXPECT_EQ(Count("Blt"), 3 * 2);
}

TEST_F(GraphicsContextTest, CelsOutsideTheGridDrawNothing) {
    mSource.mNumCols = 3;
    mSource.mNumRows = 2;
    mG.DrawImageCel(&mSource, 0, 0, 4);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].src, Rect(10, 15, 10, 15));
    mG.DrawImageCelRC(&mSource, 0, 0, 2, 0);
    mG.DrawImageCelRC(&mSource, 0, 0, 0, 3);
    mG.DrawImageCelRC(&mSource, 0, 0, -1, 0);
    mG.DrawImageCel(&mSource, 0, 0, 6);
    EXPECT_EQ(Calls().size(), 1u);
    mG.DrawImageCelStretchedRC(&mSource, Rect(0, 0, 50, 50), 1, 2);
    EXPECT_EQ(Calls().back().op, "StretchBlt");
    EXPECT_EQ(Calls().back().src, Rect(20, 15, 10, 15));
}

class TextTest : public GraphicsContextTest {
protected:
    void SetUp() override {
        GraphicsContextTest::SetUp();
        mG.SetFont(&mFont);
        mG.SetColor(Color(1, 2, 3));
    }
    std::vector<FixedFont::Drawn>& Drawn() { return mFont.mDrawn; }
};

TEST_F(TextTest, ColourEscapesSwitchColours) {
    const int w = mG.DrawColouredText("abc^FF0000^def^oldclr^ghi", 5, 20, 0, JUSTIFY_LEFT, true, 0, -1, 0x00FF00);
    EXPECT_EQ(w, 90);
    ASSERT_EQ(Drawn().size(), 3u);
    EXPECT_EQ(Drawn()[0].text, "abc");
    EXPECT_EQ(Drawn()[0].color, Color(1, 2, 3));
    EXPECT_EQ(Drawn()[1].text, "def");
    EXPECT_EQ(Drawn()[1].x, 35);
    EXPECT_EQ(Drawn()[1].color, Color(255, 0, 0));
    EXPECT_EQ(Drawn()[2].color, Color(0, 255, 0));
    EXPECT_EQ(mG.GetColor(), Color(0, 255, 0)); // the last escape's colour stays
}

TEST_F(TextTest, CaretCases) {
    struct Case {
        std::string text;
        bool codes;
        std::string drawn;
        int width;
    } cases[] = {
        {"a^^b", true, "a^b", 30},
        {"abc^12", true, "abc", 30},     // a cut-off escape ends the text
        {"ab^zz0000^c", true, "abc", 30}, // non-hex digits count as 0
        {"a^^b", false, "a^^b", 40},
        {"x^ofabcd^y", true, "xy", 20},
    };
    for (const Case& c : cases) {
        Drawn().clear();
        mG.mColourCodes = c.codes;
        EXPECT_EQ(mG.DrawColouredText(c.text, 0, 0, 0, JUSTIFY_LEFT), c.width) << c.text;
        std::string all;
        for (const auto& d : Drawn())
            all += d.text;
        EXPECT_EQ(all, c.drawn) << c.text;
    }
    EXPECT_EQ(mG.GetColor(), Color(0, 0, 0)); // "^o" that is not "^oldclr" sets black
}

TEST_F(TextTest, JustificationAndRanges) {
    mG.DrawColouredText("abcd", 0, 0, 100, JUSTIFY_CENTER);
    mG.DrawColouredText("abcd", 0, 0, 100, JUSTIFY_RIGHT);
    mG.DrawColouredText("abcdef", 0, 0, 100, JUSTIFY_LEFT, true, 2, 3);
    EXPECT_EQ(Drawn()[0].x, 30);
    EXPECT_EQ(Drawn()[1].x, 60);
    EXPECT_EQ(Drawn()[2].text, "cde");
    EXPECT_EQ(mG.DrawColouredTextRange(5, 6, 4, "abcdef", 0, 0, 0, JUSTIFY_LEFT, -1), 20);
    EXPECT_EQ(mG.DrawColouredTextRange(3, 6, 6, "abcdef", 0, 0, 0, JUSTIFY_LEFT, -1), -1);
    Graphics noFont(&mImage);
    EXPECT_EQ(noFont.DrawColouredText("abc", 0, 0, 0, JUSTIFY_LEFT), 0);
}

TEST_F(TextTest, WrappingBreaksAtSpacesAndInsideLongWords) {
    struct Case {
        std::string text;
        int width;
        std::vector<std::string> lines;
    } cases[] = {
        {"aaa bbb", 50, {"aaa", "bbb"}},
        {"aaa   bbb", 50, {"aaa  ", "bbb"}},    // the line ends at the last break; the spaces after it are skipped
        {"abcdefgh", 30, {"abc", "def", "gh"}}, // broken at the character that overflows
        {"abc", 5, {"a", "b", "c"}},            // every line holds at least one character
        {"ab\n\ncd", 100, {"ab", "", "cd"}},
        {"a^FF0000^bc d", 30, {"abc", "d"}},     // escapes have no width
    };
    for (const Case& c : cases) {
        Drawn().clear();
        mG.DrawWrappedText(c.text, Rect(0, 0, c.width, 0), -1, JUSTIFY_LEFT);
        std::vector<std::string> lines;
        int lastY = -1;
        for (const auto& d : Drawn()) {
            if (d.y != lastY) {
                while (lastY >= 0 && d.y > lastY + 14) { // an empty line draws nothing
                    lines.push_back("");
                    lastY += 14;
                }
                lines.push_back("");
                lastY = d.y;
            }
            lines.back() += d.text;
        }
        EXPECT_EQ(lines, c.lines) << c.text;
        EXPECT_EQ(mG.GetColor(), Color(1, 2, 3)) << c.text; // restored after the call
    }
    EXPECT_EQ(Drawn()[0].y, 8); // the first baseline sits one ascent down
}

TEST_F(TextTest, WrappedHeightsAndMeasuring) {
    const struct {
        std::string text;
        int width;
        int height;
        int widest;
    } cases[] = {
        {"abc", 100, 12, 30},
        // A trailing newline adds one line spacing; a line ended at a break counts the width the walk reached,
        // which for a newline is the box width + 1 and otherwise includes the character that did not fit.
        {"abc\n", 100, 12 + 14, 101},
        {"aaa bbb cc", 50, 12 + 2 * 14, 60},
        {"abcdefgh", 30, 12 + 2 * 14, 30}, // a word broken without a break keeps its drawn width
    };
    for (const auto& c : cases) {
        int widestDrawn = -1, widestMeasured = -1;
        const int drawn = mG.DrawWrappedText(c.text, Rect(0, 0, c.width, 0), -1, JUSTIFY_LEFT, &widestDrawn);
        EXPECT_EQ(drawn, c.height) << c.text;
        EXPECT_EQ(widestDrawn, c.widest) << c.text;
        EXPECT_EQ(mG.MeasureWrappedHeight(c.width, c.text, -1, &widestMeasured), drawn) << c.text;
        EXPECT_EQ(widestMeasured, widestDrawn) << c.text;
    }
    Drawn().clear();
    mG.DrawWrappedTextAt(10, 50, "ab", 100, -1, JUSTIFY_LEFT);
    EXPECT_EQ(Drawn()[0].y, 50);
}

TEST_F(TextTest, WrappedLinesOutsideTheClipAreCountedButNotDrawn) {
    mG.ClipRect(0, 0, 200, 20);
    const int height = mG.DrawWrappedText("aa bb cc dd ee", Rect(0, 0, 20, 0), -1, JUSTIFY_LEFT);
    EXPECT_EQ(height, 12 + 4 * 14);
    // Baselines 8 and 22 are within [0, 20 + 14); 36 and 50 are not; the last line is always drawn.
    ASSERT_EQ(Drawn().size(), 3u);
    EXPECT_EQ(Drawn().back().text, "ee");
}

} // namespace
