// Button, image, path, counter and list commands.
#include "ScriptCmdTestSupport.h"
#include "engine/foundation/MersenneTwister.h"
#include "engine/graphics/MemoryImage.h"

namespace VellTest {
namespace {

using ButtonsTest = ScriptTest;

// Joins the items in list order, so comparing the text checks order as well as content.
std::string Items(const QuestList& list) {
    std::string all;
    for (const std::string& item : list.mItems) all += (all.empty() ? "" : " ") + item;
    return all;
}

TEST_F(ButtonsTest, ListsAreMadeAndEdited) {
    struct Case {
        const char* mStatements;
        const char* mItems;
    };
    // One number counts from 1, two give the first and last item, and a range that runs backwards
    // gives an empty list without a box. Positions differ between commands: change_in_list l 1
    // replaces the first item, drop_from_list l 1 removes the second. The sum in braces, 3 4 +, is
    // worked out to 7 before it is stored.
    const Case cases[] = {
        {"make_list l 5", "1 2 3 4 5"},
        {"make_list l 3 1", ""},
        {"make_list l -1 2", "-1 0 1 2"},
        {"make_list l 5|change_in_list l 1 9", "9 2 3 4 5"},
        {"make_list l 5|drop_from_list l 1", "1 3 4 5"},
        {"make_list l|put_in_list l 7|put_in_list l {3 4 +}", "7 7"},
    };
    for (const Case& c : cases) {
        SetUp();
        std::string all = c.mStatements;
        // Runs the statements between the bars one by one. When no bar is left, find gives npos,
        // min turns that into the length, and the last piece is taken whole; start then passes the
        // length and the loop ends. For "make_list l 5|drop_from_list l 1" the pieces start at 0
        // and 14.
        for (size_t start = 0; start <= all.size();) {
            const size_t end = std::min(all.find('|', start), all.size());
            Run(all.substr(start, end - start));
            start = end + 1;
        }
        const int index = mQuest->FindListQuiet("l");
        // An assertion, not an expectation, because the index is used on the next line and -1
        // would become a huge one.
        ASSERT_GT(index, 0) << c.mStatements;
        EXPECT_EQ(Items(mQuest->mLists[static_cast<size_t>(index)]), c.mItems) << c.mStatements;
        EXPECT_TRUE(Boxes().empty()) << c.mStatements;
    }
}

TEST_F(ButtonsTest, ListIndicesOutsideTheListAreReportedAndChangeNothing) {
    Run("make_list l 3");
    // These are the positions just outside each command's range for three items: change_in_list
    // takes 1 to 3, drop_from_list takes 0 to 2.
    for (const char* s : {"change_in_list l 0 9", "change_in_list l 4 9", "drop_from_list l 3", "drop_from_list l -1"})
        Run(s);
    EXPECT_EQ(Items(mQuest->mLists[static_cast<size_t>(mQuest->FindListQuiet("l"))]), "1 2 3");
    EXPECT_EQ(Boxes().size(), 4u);
    // The refusal comes before the name is bound, so no list called huge is found afterwards.
    Run("make_list huge 0 2000000000");
    EXPECT_EQ(Boxes().size(), 5u) << "a range too large to hold is refused";
    EXPECT_EQ(mQuest->FindListQuiet("huge"), -1);
}

TEST_F(ButtonsTest, CheckInListPostsOncePerEqualElement) {
    Run("make_list bag 2");
    Run("put_in_list bag 7");
    Run("put_in_list bag 7");
    Run("check_in_list bag 7");
    Run("check_in_list bag 3");
    // The bag holds 1 2 7 7, yet its two matches leave a single message in the text; 3 is not in
    // the list and leaves none.
    EXPECT_EQ(Messages(), "7_in_bag");
}

TEST_F(ButtonsTest, RandomizeListKeepsTheItemsAndReplaysFromTheSeed) {
    Run("make_list l 6");
    // Seeded directly before the shuffle, here and below, so both shuffles draw the same numbers
    // from the same starting order.
    SeedRandom(99);
    Run("randomize_list l");
    const QuestList& list = mQuest->mLists[static_cast<size_t>(mQuest->FindListQuiet("l"))];
    // Kept as text because the name is made again below, after which it may belong to another
    // record; that is also why the list is looked up anew.
    const std::string first = Items(list);
    // Sorting a copy shows that no item was lost or doubled, whatever order the shuffle gave.
    std::vector<std::string> sorted = list.mItems;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
    Run("make_list l 6");
    SeedRandom(99);
    Run("randomize_list l");
    EXPECT_EQ(Items(mQuest->mLists[static_cast<size_t>(mQuest->FindListQuiet("l"))]), first);
}

TEST_F(ButtonsTest, CounterAndListTablesRefuseWhenFull) {
    // Starts at the present count, since some slots may be in use already. The warning belongs to
    // the counter that takes the last slot; one more is refused with a box of its own.
    for (int k = mQuest->mCounterCount; k < Quest::kMaxCounters; ++k) Run("make_counter c" + std::to_string(k));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "Warning: max number of counters reached!");
    Run("make_counter extra 5");
    EXPECT_EQ(mQuest->mCounterCount, Quest::kMaxCounters);
    EXPECT_EQ(Boxes().size(), 2u);
    for (int k = mQuest->mListCount; k < Quest::kMaxLists; ++k) Run("make_list l" + std::to_string(k));
    EXPECT_EQ(Boxes().back(), "Warning: max number of lists reached!");
    Run("make_list extra 3");
    EXPECT_EQ(mQuest->mListCount, Quest::kMaxLists);
    // Two boxes from the counters and two from the lists, each pair being the warning at the last
    // slot and the refusal after it.
    EXPECT_EQ(Boxes().size(), 4u);
}

TEST_F(ButtonsTest, MakeCounterRoundsAndRebindsItsName) {
    Run("make_counter c 2.5");
    // Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    EXPECT_EQ(Counter("c").mValue, 2);
    Run("make_counter c 3.5");
    EXPECT_EQ(Counter("c").mValue, 4) << "a second counter of the name takes the name over";
    // The second counter takes a slot of its own instead of reusing the first one's, so both
    // records count, along with one slot in use before.
    EXPECT_EQ(mQuest->mCounterCount, 3);
}

TEST_F(ButtonsTest, PathCommandsPrepareAndSteerThePath) {
    mQuest->MakeObject("", "o", false, false);
    QuestObject& o = Object("o");
    o.mX = 3;
    o.mY = 4;
    // No dots have been added yet, so the start is refused and the path stays inactive.
    Run("start_path o");
    EXPECT_EQ(Boxes().back(), "Not enough path points");
    EXPECT_FALSE(o.mPathActive);
    // The first number is the time, and "current" stands for the object's own coordinate. The dots
    // are therefore (3, 4) at 0, (13, 4) at 10 and (23, 14) at 20.
    Run("add_path_dot o 0 current current");
    Run("add_path_dot o 10 13 current");
    Run("add_path_dot o 20 23 14");
    Run("start_path o looped on_rails");
    EXPECT_TRUE(o.mPathActive && o.mPathLoop && o.mPathOrient);
    ASSERT_EQ(o.mPathSegments.size(), 3u);
    // The expected numbers match a parabola through the three dots: bx is half the way between the
    // outer ones, (23 - 3) / 2 = 10, and ay is half the second difference, (4 - 8 + 14) / 2 = 5.
    EXPECT_DOUBLE_EQ(o.mPathSegments[1][1], 10);  // smooth inner record: bx
    EXPECT_DOUBLE_EQ(o.mPathSegments[1][3], 5);  // ay
    // A new start does not inherit the modes of the one before: loop and orientation are off
    // again, and the segments are rebuilt without the smooth terms.
    Run("start_path o sharp");
    EXPECT_FALSE(o.mPathLoop || o.mPathOrient);
    EXPECT_DOUBLE_EQ(o.mPathSegments[1][1], 0);
    const size_t before = Boxes().size();
    Run("start_path o fast");
    EXPECT_EQ(Boxes().size(), before + 1);
    EXPECT_TRUE(o.mPathActive) << "an unknown mode is reported and the path still starts";
    // The time set here survives the pause, which only clears the active flag.
    Run("set_path_time o 7.5");
    Run("pause_path o");
    EXPECT_DOUBLE_EQ(o.mPathTime, 7.5);
    EXPECT_FALSE(o.mPathActive);
    Run("resume_path o");
    EXPECT_TRUE(o.mPathActive);
    Run("clear_path o");
    EXPECT_FALSE(o.mPathActive);
    EXPECT_TRUE(o.mPathKnotX.empty() && o.mPathSegments.empty());
}

TEST_F(ButtonsTest, ButtonFieldsAndScrollers) {
    mQuest->MakeObject("", "b", false, false);
    QuestObject& b = Object("b");
    // The object has no picture to take a size from, so the scroll limits below are checked
    // against this 20 x 20.
    b.mWidth = 20;
    b.mHeight = 20;
    Run("set_btn_shift b 2 -3");
    Run("make_btn_checkbox b");
    EXPECT_EQ(b.mPressShiftX, 2);
    EXPECT_EQ(b.mPressShiftY, -3);
    EXPECT_TRUE(b.mToggleMode);
    Run("make_btn_usual b");
    EXPECT_FALSE(b.mToggleMode);
    // The asked 10 x 10 is smaller than the object, so each side is reported and raised to 20, and
    // scrolling starts all the same.
    Run("scroll b 1 0 10 10");
    const std::vector<std::string> expected = {"Scroll width can not be below actual width",
                                               "Scroll height can not be below actual height"};
    EXPECT_EQ(Boxes(), expected);
    EXPECT_EQ(b.mScrollWrapWidth, 20);
    EXPECT_EQ(b.mScrollWrapHeight, 20);
    EXPECT_TRUE(b.mScrolling);
    EXPECT_FALSE(b.mScroller);
    // Planted so that the reset to 0 by scroll_smooth can be seen.
    b.mScrollOffsetX = 5;
    Run("scroll_smooth b 0.5 0.25 40 30");
    EXPECT_TRUE(b.mScroller);
    EXPECT_EQ(b.mScrollWrapWidth, 40);
    EXPECT_EQ(b.mScrollOffsetX, 0);
    EXPECT_DOUBLE_EQ(b.mScrollSpeedY, 0.25);
}

// An image whose nine 10 x 10 cells each hold one colour: red value 10 * (row * 3 + column + 1).
std::unique_ptr<MemoryImage> NineCells() {
    auto image = std::make_unique<MemoryImage>();
    image->Create(30, 30);
    uint32_t* bits = image->GetPixels();
    // For x = 25, y = 12 the row is 1 and the column 2, so red is 10 * (3 + 2 + 1) = 60. The
    // largest, 90, still fits the byte.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) bits[y * 30 + x] = 0xFF000000u | static_cast<uint32_t>(10 * ((y / 10) * 3 + x / 10 + 1)) << 16;
    image->MarkPixelsChanged();
    return image;
}

TEST_F(ButtonsTest, ButtonizeKeepsCornersAndStretchesEdgesAndCentre) {
    // The test owns this picture and the object only points to it, so it has to outlive the
    // object's use of it.
    std::unique_ptr<MemoryImage> source = NineCells();
    mQuest->MakeObject("", "b", false, false);
    QuestObject& b = Object("b");
    b.SetImage(source.get());
    Run("buttonize b 100 40");
    // The text after << is evaluated only when the assertion fails, so Boxes()[0] is not read
    // while the list is empty.
    ASSERT_TRUE(Boxes().empty()) << Boxes()[0];
    ASSERT_NE(b.mImage, source.get());
    EXPECT_EQ(b.mWidth, 100);
    EXPECT_EQ(b.mHeight, 40);
    auto* made = dynamic_cast<MemoryImage*>(b.mImage);
    ASSERT_NE(made, nullptr);
    const uint32_t* bits = made->GetPixels();
    // Which cell each point shows; the blits may round a channel down by one.
    auto cell = [&](int x, int y) { return (static_cast<int>((bits[y * 100 + x] >> 16) & 0xFF) + 1) / 10; };
    // The 10-pixel borders keep their size, leaving a middle of 80 x 20 to stretch. Adding 1
    // before dividing absorbs the rounding: red 20 and red 19 both give cell 2.
    EXPECT_EQ(cell(0, 0), 1);    // top-left corner at its own size
    EXPECT_EQ(cell(9, 9), 1);
    EXPECT_EQ(cell(10, 0), 2);   // the top edge starts right after it
    EXPECT_EQ(cell(50, 5), 2);   // top edge, stretched
    EXPECT_EQ(cell(89, 9), 2);
    EXPECT_EQ(cell(90, 0), 3);   // top-right corner
    EXPECT_EQ(cell(5, 20), 4);   // left edge
    EXPECT_EQ(cell(50, 20), 5);  // centre
    EXPECT_EQ(cell(95, 20), 6);  // right edge
    EXPECT_EQ(cell(50, 35), 8);  // bottom edge
    EXPECT_EQ(cell(95, 35), 9);  // bottom-right corner
    EXPECT_EQ(mQuest->mImages[static_cast<size_t>(mQuest->mImageCount - 1)].mImage.get(), b.mImage)
        << "the scene owns the new image";
    // A width of zero is refused with one box, and the object keeps the size made before.
    Run("buttonize b 0 40");
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(b.mWidth, 100);
}

TEST_F(ButtonsTest, ShadeKeepsAlphaAndBlackensColour) {
    auto image = std::make_unique<MemoryImage>();
    image->Create(2, 1);
    // One half-transparent and one opaque pixel, so both kinds of alpha are seen to survive:
    // 0x80FF8040 becomes 0x80000000.
    image->GetPixels()[0] = 0x80FF8040u;
    image->GetPixels()[1] = 0xFF123456u;
    mQuest->MakeObject("", "s", false, false);
    QuestObject& s = Object("s");
    s.SetImage(image.get());
    Run("shade s");
    // The object darkens its own copy of the picture; the picture it shared stays as it was.
    auto* own = dynamic_cast<MemoryImage*>(s.mImage);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetPixels()[0], 0x80000000u);
    EXPECT_EQ(own->GetPixels()[1], 0xFF000000u);
    EXPECT_EQ(image->GetPixels()[1], 0xFF123456u);
}

TEST_F(ButtonsTest, ButtonImagesComeFromObjectsOrFiles) {
    std::unique_ptr<MemoryImage> hover = NineCells();
    mQuest->MakeObject("", "b", false, false);
    mQuest->MakeObject("", "h", false, false);
    Object("h").SetImage(hover.get());
    Run("add_over_bmp b h");
    // The same pointer, so the button shares the other object's picture instead of copying it.
    EXPECT_EQ(Object("b").mHoverImage, hover.get());
    // The scene folder is put in front of the file name, giving the table entry the name checked
    // below.
    mQuest->mSceneFolder = "scene/";
    Run("add_down_bmp b down.png 32bit");
    EXPECT_EQ(mQuest->mImages[static_cast<size_t>(mQuest->mImageCount - 1)].mName, "scene/down.png");
    Run("add_over_bmp b");
    EXPECT_EQ(Boxes().back(), "Not enough parameters for 'add_over_bmp'");
}

} // namespace
} // namespace VellTest
