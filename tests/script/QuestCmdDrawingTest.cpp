// Drawing into object images: the pixels each command leaves, and pictures shared by "load" that must not change.
#include "ObjectCmdTestSupport.h"

namespace VellTest {
namespace {

using DrawingTest = ObjectCmdTest;

// Colours are packed with alpha in the top byte, so clearing the alpha of kRed leaves 0x00FF0000.
constexpr uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;

TEST_F(DrawingTest, DrawOnPlacesTheSourceAtTheGivenPointOrItsOwn) {
    QuestObject& board = MakeWithImage("board", 8, 8, kBlue);
    QuestObject& piece = MakeWithImage("piece", 2, 2, kRed);
    // Marked as an own picture, so this test is about placement alone; copying a shared picture is
    // covered by the next test.
    board.mPrivateImage = true;
    Run("draw_on board with piece 3 4");
    // A 2 by 2 piece at 3, 4 covers x 3 to 4 and y 4 to 5. The red checks are its opposite
    // corners, the blue ones its neighbours just left and right.
    EXPECT_TRUE(Near(Pixel(board.mImage, 3, 4), kRed));
    EXPECT_TRUE(Near(Pixel(board.mImage, 4, 5), kRed));
    EXPECT_TRUE(Near(Pixel(board.mImage, 2, 4), kBlue));
    EXPECT_TRUE(Near(Pixel(board.mImage, 5, 4), kBlue));
    // The coordinates are rounded, not cut off: 5.6 becomes 6 and 0.4 becomes 0, so column 5 has
    // to stay blue.
    piece.mX = 5.6;
    piece.mY = 0.4;
    Run("draw_on board with piece use_obj_coords");
    EXPECT_TRUE(Near(Pixel(board.mImage, 6, 0), kRed));
    EXPECT_TRUE(Near(Pixel(board.mImage, 5, 0), kBlue));
    Make("bare");
    // An object without a picture is left as it is, and that is not reported as an error.
    Run("draw_on bare with piece 0 0");
    EXPECT_EQ(Object("bare").mImage, nullptr);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(DrawingTest, DrawingIntoASharedPictureGivesTheObjectItsOwnCopy) {
    QuestObject& a = MakeWithImage("a", 4, 4, kBlue);
    QuestObject& b = Make("b");
    b.SetImage(a.mImage);  // two objects of one loaded file
    Image* shared = a.mImage;
    MakeWithImage("dot", 1, 1, kRed);
    // Counted after the dot has its picture, so a later increase can come only from the copy.
    const int images = mQuest->mImageCount;
    Run("draw_on b with dot 0 0");
    EXPECT_NE(b.mImage, shared);
    EXPECT_TRUE(b.mPrivateImage);
    EXPECT_EQ(mQuest->mImageCount, images + 1) << "the copy is held by the image table";
    EXPECT_TRUE(Near(Pixel(b.mImage, 0, 0), kRed));
    EXPECT_TRUE(Near(Pixel(shared, 0, 0), kBlue)) << "the other object's picture is unchanged";
    Run("draw_on b with dot 1 1");
    EXPECT_EQ(mQuest->mImageCount, images + 1) << "an own picture is drawn into directly";
    QuestObject& c = Make("c");
    c.SetImage(shared);
    // c shows the same picture as a, so shading it in place would darken a as well.
    Run("shade c");
    EXPECT_EQ(Pixel(c.mImage, 0, 0), 0xFF000000u);
    EXPECT_EQ(Pixel(shared, 0, 0), kBlue) << "a shade darkens only the object's own copy";
}

TEST_F(DrawingTest, ClearFromClearsAlphaInsideTheBitmapOnly) {
    QuestObject& o = MakeWithImage("o", 4, 3, kRed);
    o.mPrivateImage = true;
    // The numbers are x, y, width and height: 1 1 2 1 covers x 1 to 2 in row 1. Only alpha goes to
    // zero there, the red value stays.
    Run("clear_from o 1 1 2 1");
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(Pixel(o.mImage, x, y), (y == 1 && (x == 1 || x == 2)) ? 0x00FF0000u : kRed) << x << "," << y;
    EXPECT_TRUE(Boxes().empty());
    // This rectangle reaches outside the 4 by 3 picture. It is reported once, yet the part inside,
    // x 2 to 3 in rows 0 to 2, is still cleared.
    Run("clear_from o 2 -5 100 100");
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Pixel(o.mImage, 3, 2), 0x00FF0000u);
    EXPECT_TRUE(Near(Pixel(o.mImage, 1, 2), kRed));
    // Without a rectangle the whole picture is cleared; column 0 was untouched by both earlier
    // calls.
    Run("clear_from o");
    EXPECT_EQ(Pixel(o.mImage, 0, 0), 0x00FF0000u);
    Make("bare");
    Run("clear_from bare");
    EXPECT_EQ(Boxes().back(), "'clear_from' needs a bitmap to clear");
}

TEST_F(DrawingTest, DrawLabelOnMakesARegisteredPictureOfTheLabelSize) {
    mQuest->SetString("$t", "abc");
    MakeWithImage("pad", 9, 9, kBlue);
    QuestObject& label = Make("label");
    const int images = mQuest->mImageCount;
    Run("draw_label_on label $t pad 4 3 6 5");
    // The checks below read through this pointer, so a missing picture has to end the test here.
    ASSERT_NE(label.mImage, nullptr);
    EXPECT_EQ(mQuest->mImageCount, images + 1);
    // The first and third numbers add to the width around the text, which measures 30 here: 4 + 6
    // + 30 = 40.
    EXPECT_EQ(label.mWidth, 4 + 6 + 30);
    EXPECT_EQ(label.mImage->GetWidth(), label.mWidth);
    EXPECT_EQ(label.mHeight, label.mImage->GetHeight());
    EXPECT_TRUE(Near(Pixel(label.mImage, 0, 0), kBlue)) << "the background fills the label";
    // The pad is 9 by 9 and the label 40 wide, so a blue far corner shows that the background
    // reaches beyond a single copy at its own size.
    EXPECT_TRUE(Near(Pixel(label.mImage, label.mWidth - 1, label.mHeight - 1), kBlue));
}

TEST_F(DrawingTest, RepeatedLabelsAndButtonsReuseTheirOwnTableEntry) {
    mQuest->SetString("$t", "abc");
    MakeWithImage("pad", 9, 9, kBlue);
    QuestObject& label = Make("label");
    const int images = mQuest->mImageCount;
    // More rounds than the image table has entries, so taking a new entry each time would run past
    // its limit.
    for (int i = 0; i < Quest::kMaxImages + 10; ++i) Run("draw_label_on label $t pad 4 3 6 5");
    EXPECT_EQ(mQuest->mImageCount, images + 1);
    // The label as its own background: the old picture is still read, so it keeps its entry this once.
    Run("draw_label_on label $t label 1 1 1 1");
    EXPECT_EQ(mQuest->mImageCount, images + 2);
    EXPECT_EQ(label.mWidth, 1 + 1 + 30);
    // A picture another object shows is never taken over.
    Object("pad").mHoverImage = label.mImage;
    // The label's picture is now also the pad's hover image. Redrawing in that entry would change
    // the pad, so a third entry is taken.
    Run("draw_label_on label $t pad 4 3 6 5");
    EXPECT_EQ(mQuest->mImageCount, images + 3);

    QuestObject& button = MakeWithImage("button", 30, 30, kRed);
    const int before = mQuest->mImageCount;
    // The same rule for buttonize: one new entry for the first round, reused by the rest.
    for (int i = 0; i < Quest::kMaxImages + 10; ++i) Run("buttonize button 40 40");
    EXPECT_EQ(mQuest->mImageCount, before + 1);
    EXPECT_EQ(button.mWidth, 40);
    // The streamed text is evaluated only when the check fails, so Boxes()[0] is not read from an
    // empty list.
    EXPECT_TRUE(Boxes().empty()) << Boxes()[0];
}

TEST_F(DrawingTest, ReloadedPictureIsSharedWithNoLaterLoad) {
    // The reload comes first on purpose: the two loads after it must not pick up its picture,
    // though they share one with each other.
    Run("reload a.png as a");
    Run("load a.png as b");
    Run("load a.png as c");
    QuestObject& a = Object("a");
    QuestObject& b = Object("b");
    ASSERT_NE(a.mImage, nullptr);
    EXPECT_NE(a.mImage, b.mImage);
    EXPECT_EQ(b.mImage, Object("c").mImage);
    // The file's own colours don't matter here; the pixel is remembered only to show that clearing
    // a leaves b alone.
    const uint32_t before = Pixel(b.mImage, 0, 0);
    Run("clear_from a");
    EXPECT_EQ(Pixel(a.mImage, 0, 0) >> 24, 0u);
    EXPECT_EQ(Pixel(b.mImage, 0, 0), before);
}

TEST_F(DrawingTest, EngraveOnWritesIntoAnOwnCopy) {
    QuestObject& plate = MakeWithImage("plate", 50, 20, kBlue);
    // The picture is not marked as the plate's own, so engraving has to switch the plate to a
    // copy, seen as a changed pointer.
    Image* before = plate.mImage;
    mQuest->SetString("$title", "x");
    Run("engrave_on plate $title 5 5");
    EXPECT_NE(plate.mImage, before);
    EXPECT_TRUE(Boxes().empty());
}

} // namespace
} // namespace VellTest
