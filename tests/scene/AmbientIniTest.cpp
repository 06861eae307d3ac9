/*
 * Checks the path from ambient sound settings to playable numbers: reading sections, keys and
 * values from an ini file, splitting NUL-separated name lists, parsing a value into ranges,
 * picking a number from them and turning a pan into device units.
 */
#include "game/scene/AmbientIni.h"

#include "engine/foundation/MersenneTwister.h"
#include "tests/foundation/TextFixtures.h"

#include <gtest/gtest.h>

namespace Vell {
namespace {

TEST(AmbientIni, SectionsKeysAndValuesKeepFileOrderAndMatchWithoutCase) {
    Vell::Test::TextFixtures files;
    std::string path = files.Write("birds.ini",
                                   "; comment\r\n"
                                   "stray=1\r\n"
                                   "[wind.ogg]\r\n"
                                   "volume = 0.2/0.4, 0.8 \r\n"
                                   "Loop=1\r\n"
                                   "[Birds\\tweet.ogg]\n"
                                   "pan=\"-1\"\n"
                                   "[WIND.ogg]\n"
                                   "delay=3\n");
    // The second [WIND.ogg] joins the first section under the first spelling, so delay is listed
    // there too. The stray key before any section belongs to none.
    EXPECT_EQ(IniListSections(path), (std::vector<std::string>{"wind.ogg", "Birds\\tweet.ogg"}));
    EXPECT_EQ(IniListKeys(path, "wind.ogg"), (std::vector<std::string>{"volume", "Loop", "delay"}));
    EXPECT_EQ(IniReadValue(path, "WIND.OGG", "VOLUME"), "0.2/0.4, 0.8");
    EXPECT_EQ(IniReadValue(path, "birds\\tweet.ogg", "pan"), "-1");
    EXPECT_EQ(IniReadValue(path, "wind.ogg", "missing"), "");
    EXPECT_TRUE(IniListSections(files.Path("none.ini")).empty());
    // A value of 400 characters is cut to 254.
    EXPECT_EQ(IniReadValue(files.Write("long.ini", "[a]\nk=" + std::string(400, 'x') + "\n"), "a", "k").size(), 254u);
}

TEST(AmbientIni, SplitNulListStopsAtTheDoubleNulOrTheReadLimit) {
    const char list[] = "one\0two\0\0three\0";
    EXPECT_EQ(SplitNulList(list, sizeof list), (std::vector<std::string>{"one", "two"}));
    std::string longList;
    for (int i = 0; i < 300; ++i)
        longList += "abc" + std::string(1, '\0');
    longList += '\0';
    // The 300 names take 4 characters each, 1200 in all, so the limit cuts the list before its
    // double NUL.
    EXPECT_EQ(SplitNulList(longList.data(), longList.size()).size(), 256u); // 1024 characters hold 256 names
}

TEST(AmbientIni, RangeListsParseItemsAndFlagMalformedNumbers) {
    struct Case {
        const char* text;
        bool clean;
        RangeList items;
    } cases[] = {
        {"", true, {}},
        {"1", true, {{1, 1}}},
        {"2/5", true, {{2, 5}}},
        {"0.2/0.4, 0.8", true, {{0.2f, 0.4f}, {0.8f, 0.8f}}},
        {"-1", true, {{-1, -1}}},
        {"x", false, {{0, 0}}},
        {"1/abc,3", false, {{1, 0}, {3, 3}}},
        {"1e3", false, {{0, 0}}},
    };
    for (const Case& c : cases) {
        RangeList out;
        EXPECT_EQ(ParseRangeList(c.text, out), c.clean) << c.text;
        ASSERT_EQ(out.size(), c.items.size()) << c.text;
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_FLOAT_EQ(out[i].mMin, c.items[i].mMin) << c.text;
            EXPECT_FLOAT_EQ(out[i].mMax, c.items[i].mMax) << c.text;
        }
    }
}

TEST(AmbientIni, PicksStayInTheirItemAndChooseItemsEvenly) {
    SeedRandom(7);
    EXPECT_EQ(PickFromRangeList({}), 0);
    EXPECT_EQ(PickFromRangeList({{3, 3}}), 3);
    int firstItem = 0;
    for (int i = 0; i < 2000; ++i) {
        // The second item has no width, so a choice weighted by width would hardly ever give 0.8.
        float v = PickFromRangeList({{0.2f, 0.4f}, {0.8f, 0.8f}});
        bool inFirst = v >= 0.2f && v <= 0.4f;
        EXPECT_TRUE(inFirst || v == 0.8f) << v;
        firstItem += inFirst;
    }
    // An even choice strays by about 22 from 1000, so 120 leaves ample room.
    EXPECT_NEAR(firstItem, 1000, 120);
}

TEST(AmbientIni, PanFollowsTheLogarithmicScaleAndClampsItsEnds) {
    struct Case {
        float pan;
        int expected;
    } cases[] = {{0, 0}, {1, 10000}, {-1, -10000}, {0.5f, 693}, {-0.5f, -693}, {0.99f, 4605},
                 {3, 10000}, {-7, -10000}, {0.9999999f, 10000}};
    for (const Case& c : cases)
        EXPECT_EQ(PanToSoundPan(c.pan), c.expected) << c.pan;
}

} // namespace
} // namespace Vell
