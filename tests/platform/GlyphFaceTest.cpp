#include "engine/platform/GlyphFace.h"
#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <gtest/gtest.h>
#include <vector>

using Vell::Platform::GlyphFace;
using Vell::Platform::GlyphFaceRequest;

namespace {

std::unique_ptr<GlyphFace> Open(const char* name, int pixels, bool bold = false, bool italic = false,
                                bool underline = false) {
    return GlyphFace::Open(GlyphFaceRequest{name, pixels, bold, italic, underline});
}

struct Coverage {
    int w, h;
    std::vector<uint8_t> data;
    uint8_t At(int x, int y) const { return data[size_t(y * w + x)]; }
    int Sum() const {
        int s = 0;
        for (uint8_t v : data) s += v;
        return s;
    }
};

Coverage Render(const GlyphFace& face, std::string_view text, int x = 0) {
    Coverage c{face.TextWidth(text) + 8, face.GetHeight(), {}};
    c.data.assign(size_t(c.w * c.h), 0);
    face.RenderCoverage(text, x, face.GetAscent(), c.data.data(), c.w, c.h, c.w);
    return c;
}

} // namespace

TEST(GlyphFace, MetricsAndWidths) {
    auto face = Open("DejaVu Sans", 16);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->GetFamilyName(), "DejaVu Sans");
    EXPECT_GE(face->GetAscent(), 13);
    EXPECT_LE(face->GetAscent(), 16);
    EXPECT_GT(face->GetHeight(), face->GetAscent());
    EXPECT_LE(face->GetHeight(), 21);
    EXPECT_EQ(face->TextWidth(""), 0);
    EXPECT_GT(face->TextWidth("i"), 0);
    EXPECT_GT(face->TextWidth("W"), face->TextWidth("i"));
    // No kerning: a string is as wide as its characters.
    EXPECT_EQ(face->TextWidth("AVAV Wa"), 2 * face->TextWidth("A") + 2 * face->TextWidth("V") +
                                              face->TextWidth(" ") + face->TextWidth("W") + face->TextWidth("a"));
    auto big = Open("DejaVu Sans", 32);
    ASSERT_TRUE(big);
    EXPECT_GT(big->TextWidth("Hello"), face->TextWidth("Hello") * 3 / 2);
}

TEST(GlyphFace, UnknownNamesAndBadSizes) {
    auto face = Open("No Such Face Anywhere", 12);
    ASSERT_TRUE(face);  // fontconfig's substitute, or the fallback
    EXPECT_FALSE(face->GetFamilyName().empty());
    EXPECT_GT(face->TextWidth("abc"), 0);
    EXPECT_FALSE(Open("DejaVu Sans", 0));
    EXPECT_FALSE(Open("DejaVu Sans", -5));
}

TEST(GlyphFace, CoverageIsFullInsideStemsAndPartialAtEdges) {
    auto face = Open("DejaVu Sans", 24);
    ASSERT_TRUE(face);
    const Coverage c = Render(*face, "l");
    int full = 0, partial = 0;
    for (uint8_t v : c.data) {
        full += v == 255;
        partial += v > 0 && v < 255;
    }
    EXPECT_GT(full, 10);
    EXPECT_GT(partial, 0);
    // The stem sits on the baseline: nothing below the descent area of an "l".
    for (int x = 0; x < c.w; ++x) EXPECT_EQ(c.At(x, c.h - 1), 0) << x;
}

TEST(GlyphFace, Windows1252HighCharactersHaveGlyphs) {
    auto face = Open("DejaVu Sans", 16);
    ASSERT_TRUE(face);
    // 0x80 is the euro sign and 0xE9 e-acute in Windows-1252.
    for (const char* text : {"\x80", "\xE9", "\x99"}) {
        EXPECT_GT(face->TextWidth(text), 0) << int(uint8_t(text[0]));
        EXPECT_GT(Render(*face, text).Sum(), 0) << int(uint8_t(text[0]));
    }
}

TEST(GlyphFace, StylesChangeTheGlyphs) {
    auto regular = Open("DejaVu Sans", 20);
    auto bold = Open("DejaVu Sans", 20, true);
    auto italic = Open("DejaVu Sans", 20, false, true);
    auto underline = Open("DejaVu Sans", 20, false, false, true);
    ASSERT_TRUE(regular && bold && italic && underline);
    EXPECT_GT(bold->TextWidth("Hello"), regular->TextWidth("Hello"));
    EXPECT_GT(Render(*bold, "Hello").Sum(), Render(*regular, "Hello").Sum());
    EXPECT_NE(Render(*italic, "l").data, Render(*regular, "l").data);
    // An underline covers the row under the baseline across the whole text, gaps between letters included.
    const Coverage u = Render(*underline, "i i");
    int coveredRows = 0;
    for (int y = underline->GetAscent(); y < u.h; ++y) coveredRows += u.At(1, y) == 255 && u.At(u.w - 10, y) == 255;
    EXPECT_GE(coveredRows, 1);
}

TEST(GlyphFace, RenderingClipsToTheBuffer) {
    auto face = Open("DejaVu Sans", 16);
    ASSERT_TRUE(face);
    std::vector<uint8_t> small(6 * 5 + 16, 0xEE);  // sentinel bytes after the 6 x 5 buffer
    std::fill(small.begin(), small.begin() + 30, 0);
    face->RenderCoverage("WWWW", -7, 12, small.data(), 6, 5, 6);
    face->RenderCoverage("gjpq", 2, 40, small.data(), 6, 5, 6);
    face->RenderCoverage("ABC", 3, -3, small.data(), 6, 5, 6);
    for (size_t i = 30; i < small.size(); ++i) EXPECT_EQ(small[i], 0xEE);
}

namespace {
namespace sharedface {

int MappingsOf(const std::string& fileName) {
    std::ifstream maps("/proc/self/maps");
    int count = 0;
    for (std::string line; std::getline(maps, line);)
        if (line.size() > fileName.size() && line.compare(line.size() - fileName.size(), fileName.size(), fileName) == 0 &&
            line[line.size() - fileName.size() - 1] == '/')
            ++count;
    return count;
}

} // namespace sharedface
} // namespace

// Faces of one file share it, whatever their sizes: the file is mapped once, and each face draws at its own size
// however the others were used in between.
TEST(GlyphFace, SizesOfOneFileShareItAndKeepTheirOwnSize) {
    auto reference = Open("DejaVu Sans", 12);
    auto small = Open("DejaVu Sans", 12);
    ASSERT_TRUE(reference && small);
    const Coverage expected = Render(*reference, "Hag");
    std::vector<std::unique_ptr<GlyphFace>> others;
    for (int pixels : {14, 20, 33, 48}) others.push_back(Open("DejaVu Sans", pixels));
    for (const auto& other : others) {
        ASSERT_TRUE(other);
        Render(*other, "Hag");
    }
    // Its glyphs are loaded only now, after the other sizes had the face.
    EXPECT_EQ(Render(*small, "Hag").data, expected.data);
    EXPECT_GT(others.back()->TextWidth("Hag"), others.front()->TextWidth("Hag"));
    EXPECT_EQ(sharedface::MappingsOf("DejaVuSans.ttf"), 1);
}
