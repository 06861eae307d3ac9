// Transform and motion commands: the fields a statement leaves, the drawing order, and times that would divide by 0.
#include "ScriptCmdTestSupport.h"
#include "engine/graphics/MemoryImage.h"
#include <cmath>

namespace VellTest {
namespace {

class MotionTest : public ScriptTest {
protected:
    // Makes an object without an image and then sets its size by hand, so the geometry in a test
    // depends only on the numbers given here. Returns a reference, so a test reads fields that
    // later statements have changed.
    QuestObject& Make(const std::string& name, int width = 0, int height = 0) {
        mQuest->MakeObject("", name, false, false);
        QuestObject& o = Object(name);
        o.mWidth = width;
        o.mHeight = height;
        return o;
    }
    // Joins the names in drawing order, back to front. Slot 0 is left out and the last slot read
    // is mObjectCount - 1, so with one-letter names four objects give a string such as "abcd",
    // where d is drawn last.
    std::string Order() const {
        std::string names;
        for (int i = 1; i < mQuest->mObjectCount; ++i) names += mQuest->mObjZBuf[static_cast<size_t>(i)]->mName;
        return names;
    }
};

TEST_F(MotionTest, SpinAtAndToSetTargetAndSignedSpeed) {
    QuestObject& o = Make("o");
    Run("rotate o 90");
    // The number after "at" is relative to the present rotation: 90 + 45 = 135. The speed comes
    // from the period of a whole turn, 360 / 2 = 180, positive for counterclockwise.
    Run("spin_CCW o 2 at 45");
    EXPECT_DOUBLE_EQ(o.mRotationTarget, 135);
    EXPECT_DOUBLE_EQ(o.mRotationSpeed, 180);
    Run("rotate o 90");
    // Clockwise takes the angle off and makes the speed negative: 90 - 45 = 45 and -(360 / 2) =
    // -180.
    Run("spin_CW o 2 at 45");
    EXPECT_DOUBLE_EQ(o.mRotationTarget, 45);
    EXPECT_DOUBLE_EQ(o.mRotationSpeed, -180);
    Run("rotate o 90");
    Run("spin_CCW o 4");
    EXPECT_EQ(o.mRotation, o.mRotationTarget) << "a spin without target leaves the object still";
    Run("spin_CCW o 4 by 10");
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "Only \"at\" or \"to\" can be used with \"spin\"");
    // 810 is two whole turns of 360 plus 90.
    Run("rotate o 810");
    EXPECT_DOUBLE_EQ(o.mRotation, 90) << "whole turns are taken off";
}

TEST_F(MotionTest, ScaleRescaleStretchAndResize) {
    QuestObject& o = Make("o", 100, 100);
    Run("rescale o 2");
    EXPECT_DOUBLE_EQ(o.mScaleX, 2);
    EXPECT_DOUBLE_EQ(o.mScaleY, 2);
    auto image = std::make_unique<MemoryImage>();
    ASSERT_TRUE(image->Create(100, 300));
    // Three rows make one frame 300 / 3 = 100 high. The rescale to 200 by 100 below is measured
    // against that frame, giving 2 and 1; measured against the whole strip, y would come out as a
    // third.
    image->mNumRows = 3;
    o.mImage = mQuest->AddImageEntry(std::move(image), "strip")->mImage.get();
    Run("rescale o to 200 100");
    EXPECT_DOUBLE_EQ(o.mScaleX, 2);
    EXPECT_DOUBLE_EQ(o.mScaleY, 1);
    // Both axes get the speed worked out for x, (3 - 2) / 4 = 0.25. The y scale stands at 1, so
    // its own distance would have given 0.5.
    Run("scale o 3 4");
    EXPECT_DOUBLE_EQ(o.mScaleSpeedX, 0.25) << "from the x scale of 2 to 3 in 4";
    EXPECT_DOUBLE_EQ(o.mScaleSpeedY, 0.25);
    EXPECT_DOUBLE_EQ(o.mScaleTargetY, 3);
    // Stretch, unlike scale, has a speed per axis: from 1 to 2 in 4 is 0.25, from 1 to 3 in 4 is
    // 0.5.
    Run("stretch o 2 3 x 4");
    EXPECT_TRUE(o.mStretching);
    EXPECT_DOUBLE_EQ(o.mStretchSpeedX, 0.25);
    EXPECT_DOUBLE_EQ(o.mStretchSpeedY, 0.5);
    // Without the time word (four or five words) the stretch arrives at once and reports nothing.
    Run("stretch o 5 6");
    EXPECT_DOUBLE_EQ(o.mStretchX, 5);
    EXPECT_DOUBLE_EQ(o.mStretchY, 6);
    // With "to" the numbers are sizes, not factors: 200 over the width of 100 gives 2.
    Run("stretch o to 200 200");
    EXPECT_DOUBLE_EQ(o.mStretchX, 2);
    EXPECT_EQ(o.mStretchSpeedX, 0);
    EXPECT_TRUE(Boxes().empty());
    Run("resize o 10");
    EXPECT_EQ(o.mWidth, 10);
    EXPECT_EQ(o.mHeight, 100) << "three words set only the width";
    // The width goes from 10 to 110 in 10, a speed of 10; the height goes from 100 down to 50, a
    // speed of -5.
    Run("resize o 110 50 10");
    EXPECT_DOUBLE_EQ(o.mWidthSpeed, 10);
    EXPECT_DOUBLE_EQ(o.mHeightSpeed, -5);
    EXPECT_TRUE(Boxes().empty());
}

// A time of 0 or below takes the target at once: no speed is infinite or NaN.
TEST_F(MotionTest, TimesOfZeroOrBelowTakeTheTargetAtOnce) {
    const char* times[] = {"0", "-2"};
    for (const char* t : times) {
        // Sets the fixture up again for each time, so the pass with -2 does not begin at the
        // targets the pass with 0 has already reached.
        SetUp();
        QuestObject& o = Make("o", 10, 20);
        const std::string time = t;
        Run("move o 100 50 " + time);
        Run("spin_CCW o 0 to 30");  // a negative period turns the other way (below)
        Run("scale o 2 " + time);
        // Runs after the scale to 2 on both axes, so x ending at 3 and y at 2 shows that only x
        // was touched.
        Run("scale_x o 3 " + time);
        Run("stretch o 2 2 x " + time);
        Run("resize o 40 60 " + time);
        Run("oscillate o 5 " + time);
        EXPECT_DOUBLE_EQ(o.mX, 100) << time;
        EXPECT_DOUBLE_EQ(o.mY, 50);
        EXPECT_EQ(o.mSlideSpeedX, 0);
        EXPECT_DOUBLE_EQ(o.mRotation, 30);
        EXPECT_EQ(o.mRotationSpeed, 0);
        EXPECT_DOUBLE_EQ(o.mScaleX, 3);
        EXPECT_DOUBLE_EQ(o.mScaleY, 2);
        EXPECT_EQ(o.mScaleSpeedX, 0);
        EXPECT_DOUBLE_EQ(o.mStretchX, 2);
        EXPECT_EQ(o.mWidth, 40);
        EXPECT_EQ(o.mHeight, 60);
        EXPECT_EQ(o.mWidthSpeed, 0);
        EXPECT_EQ(o.mOscFrequency, 0);
        // A speed divided by a time of 0 would be infinite, or NaN where the distance is 0 too.
        for (double v : {o.mSlideSpeedY, o.mRotationSpeed, o.mScaleSpeedY, o.mStretchSpeedX, o.mHeightSpeed})
            EXPECT_TRUE(std::isfinite(v));
    }
}

TEST_F(MotionTest, MoveToCenterTakesANameWithBlanks) {
    QuestObject& box = Make("big box");
    QuestObject& table = Make("table", 100, 100);
    // The quotes keep the name one word; split at the blank, every later word would move one place
    // on and the 2 would no longer be read as the time.
    Run("move_to_center \"big box\" table 2");
    // The text after << is evaluated only when the check fails, so Boxes()[0] is not read from an
    // empty list.
    EXPECT_TRUE(Boxes().empty()) << Boxes()[0];
    // Centre is laid on centre: with a box 0 wide and a table 100 wide, the target is 50 to the
    // right of the table's left edge.
    EXPECT_DOUBLE_EQ(box.mSlideTargetX, table.mX + table.mWidth / 2 - box.mWidth / 2);
    EXPECT_GT(box.mSlideSpeedX, 0);
}

TEST_F(MotionTest, NegativeSpinPeriodTurnsTheOtherWay) {
    QuestObject& o = Make("o");
    // The sign of the period goes into the speed, 360 / -2 = -180, while the target stays the 30
    // that was given.
    Run("spin_CCW o -2 to 30");
    EXPECT_DOUBLE_EQ(o.mRotationSpeed, -180);
    EXPECT_DOUBLE_EQ(o.mRotationTarget, 30);
    Run("spin_CW o -4");
    EXPECT_DOUBLE_EQ(o.mRotationSpeed, -90);
    EXPECT_TRUE(Boxes().empty());
}

// Over the updates: a negative period turns the object down towards a target below, at the same pace as the
// positive period turns it up towards one above, and each stops at its target.
TEST_F(MotionTest, NegativeSpinPeriodTurnsTheObjectTheOtherWayOverUpdates) {
    QuestObject& up = Make("up");
    QuestObject& down = Make("down");
    // A period of 360 is one degree per unit of time, so ten updates of 1 bring each object 10
    // degrees on its way.
    Run("spin_CCW up 360 to 30");
    Run("spin_CCW down -360 to -30");
    for (int i = 0; i < 10; ++i) mQuest->UpdateF(1.0f);
    EXPECT_NEAR(up.mRotation, 10, 1e-9);
    EXPECT_NEAR(down.mRotation, -10, 1e-9);
    // Forty updates in all would reach 40 degrees, past the target, so ending at exactly 30 and
    // -30 shows that the rotation is held there.
    for (int i = 0; i < 30; ++i) mQuest->UpdateF(1.0f);
    EXPECT_DOUBLE_EQ(up.mRotation, 30);
    EXPECT_DOUBLE_EQ(down.mRotation, -30);
    EXPECT_EQ(down.mRotationSpeed, 0);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(MotionTest, MoveSpeedsAlongTheLineOrPerAxis) {
    QuestObject& o = Make("o");
    Run("move o 100 0 5");
    EXPECT_DOUBLE_EQ(o.mSlideSpeedX, 20);
    EXPECT_EQ(o.mSlideSpeedY, 0);
    // No update has run, so the object is still at 0, 0 and the line is 50 long; a speed of 1
    // along it is 0.6 in x and 0.8 in y.
    Run("move o 30 40");
    EXPECT_NEAR(std::hypot(o.mSlideSpeedX, o.mSlideSpeedY), 1, 1e-12) << "no time: a speed of 1 along the line";
    o.mX = o.mY = 100;
    // Two times are one for each axis: 100 / 4 = 25 and 100 / 2 = 50. Both are positive although
    // the object moves towards smaller values.
    Run("move o 0 0 4 2");
    EXPECT_DOUBLE_EQ(o.mSlideSpeedX, 25);
    EXPECT_DOUBLE_EQ(o.mSlideSpeedY, 50);
    // "by" counts from the present place: 100 + 10 and 100 - 20.
    Run("move o by 10 -20 2");
    EXPECT_DOUBLE_EQ(o.mSlideTargetX, 110);
    EXPECT_DOUBLE_EQ(o.mSlideTargetY, 80);
    // A jump also moves the slide target, so no earlier slide pulls the object away again.
    Run("tport o 7 8");
    EXPECT_DOUBLE_EQ(o.mWorldX, 7);
    EXPECT_DOUBLE_EQ(o.mSlideTargetY, 8);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(MotionTest, StringMoveWithoutTimeArrivesAtOnce) {
    mQuest->SetString("$s", "text");
    QuestString& s = mQuest->mStrings[static_cast<size_t>(mQuest->FindStringQuiet("$s"))];
    Run("move $s 100 40 4");
    EXPECT_DOUBLE_EQ(s.mSpeedX, 25);
    EXPECT_DOUBLE_EQ(s.mSpeedY, 10);
    Run("tport o 1 2 3 4 5");  // leaves words in the slots beyond the next statement's count
    // Its time would be the word in slot 4, where the statement before left a 3. Only the word
    // count shows that no time was given.
    Run("move $s 20 10");
    EXPECT_EQ(s.mX, 20);
    EXPECT_EQ(s.mY, 10);
    EXPECT_EQ(s.mSpeedX, 0);
}

TEST_F(MotionTest, AlignAgainstALineOrAnObject) {
    QuestObject& o = Make("o", 30, 40);
    QuestObject& shelf = Make("shelf", 100, 10);
    // Aligning to an object reads its world position, so that is the field set here.
    shelf.mWorldY = 200;
    // At the top the object stands on the line: 300 less its height of 40 is 260. A last number is
    // added to that, and "right" puts the left edge on the line.
    Run("align o to 300 top");
    EXPECT_DOUBLE_EQ(o.mY, 260);
    Run("align o to 300 top 5");
    EXPECT_DOUBLE_EQ(o.mY, 265);
    Run("align o to 300 right");
    EXPECT_DOUBLE_EQ(o.mX, 300);
    // The shelf's world y of 200 serves as the line: 200 - 40 = 160.
    Run("align o to shelf top");
    EXPECT_DOUBLE_EQ(o.mY, 160);
    Run("align o to shelf left");
    Run("align o at 300 top");
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Non-implemented feature!", "Right preposition for 'align' is 'to'"}));
}

TEST_F(MotionTest, PutAndToFrontReorderAndUnknownNamesChangeNothing) {
    Make("a");
    Make("b");
    Make("c");
    Make("d");
    Run("put a under b");
    EXPECT_EQ(Order(), "abcd") << "already directly under";
    // The object is taken out and put back directly after the one named, so a leaves the front of
    // "abcd" and lands between c and d.
    Run("put a over c");
    EXPECT_EQ(Order(), "bcad");
    Run("put d over b");
    EXPECT_EQ(Order(), "bdca");
    Run("put a under b");
    EXPECT_EQ(Order(), "abdc");
    Run("to_front b");
    EXPECT_EQ(Order(), "adcb");
    mHost.mBoxes.clear();
    Run("put nobody over a");
    Run("put a under nobody");
    Run("to_front nobody");
    EXPECT_EQ(Order(), "adcb");
    EXPECT_EQ(Boxes().size(), 3u);
    // Slot 0 and four objects make a count of 5, so slot 5 is the first one beyond the range.
    EXPECT_EQ(mQuest->mObjZBuf[static_cast<size_t>(mQuest->mObjectCount)], nullptr)
        << "nothing beyond the drawn range was pulled in";
}

TEST_F(MotionTest, PointerDirectionIsZeroOnTheCentreAndWrapsIntoOneTurn) {
    QuestObject& o = Make("o", 20, 20);
    struct Case {
        int mX, mY, mDegrees;
    };
    // The object's centre is at 10, 10. Up is 0 and the angle grows counterclockwise, so left is
    // near 90, down is 180 and right is near 270. On the centre itself there is no direction and
    // the answer is 0.
    const Case cases[] = {{10, 10, 0}, {10, 0, 0}, {0, 10, 89}, {20, 10, 271}, {10, 20, 180}};
    for (const Case& c : cases) {
        mQuest->mMouseX = c.mX;
        mQuest->mMouseY = c.mY;
        EXPECT_EQ(PointerDirection(*mQuest, o), c.mDegrees) << c.mX << "," << c.mY;
        mQuest->mMessages.clear();
        Run("check o mrot");
        // The message carries the angle plus 360, so 89 is posted as 449, while the expression
        // below gives the bare angle.
        EXPECT_EQ(Messages(), "o_mrot=" + std::to_string(360 + c.mDegrees));
        EXPECT_EQ(mQuest->mTeSk->Evaluate(mQuest->mTeSk->Compile("o_mrot")), c.mDegrees);
    }
}

} // namespace
} // namespace VellTest
