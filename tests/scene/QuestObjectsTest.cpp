/*
 * Drives the scene's object and image tables through a fixture whose host serves made-up pictures
 * and records message boxes. Slot 0 is the null object, so the first object made gets slot 1 and a
 * count of 2 means one real object. Every test builds its own fixture and starts with empty
 * tables, but within a test the recorded boxes add up, so later box counts include the earlier
 * ones.
 */
#include "tests/scene/QuestSceneSupport.h"

#include <gtest/gtest.h>

using namespace Vell;
using VellTest::SceneFixture;

TEST(QuestObjects, FreshObjectDefaultsAndNameReports) {
    SceneFixture f;
    f.mHost.Add("scene/pic.png", 40, 30);
    f.mQuest->mSceneFolder = "scene/";
    // An unusual count, so that the new object's mLastTransformFrame is seen to come from the
    // scene's counter and not from a default.
    f.mQuest->mUpdateCount = 17;
    const int slot = f.Make("pic.png", "door");
    ASSERT_EQ(slot, 1);
    const QuestObject& o = f.Object(slot);
    EXPECT_EQ(o.mName, "door");
    EXPECT_EQ(o.mLabel, "door");
    EXPECT_EQ(o.mIndex, 1);
    EXPECT_EQ(o.mLastTransformFrame, 17);
    EXPECT_EQ(o.mWidth, 40);
    EXPECT_EQ(o.mHeight, 30);
    EXPECT_EQ(o.mWidthTarget, 40);
    EXPECT_EQ(o.mOpacity, 1.0);
    EXPECT_EQ(o.mScaleX, 1.0);
    EXPECT_EQ(o.mScaleY, 1.0);
    EXPECT_EQ(o.mStretchX, 1.0);
    EXPECT_EQ(o.mStretchY, 1.0);
    EXPECT_EQ(o.mGrabX, 5);
    EXPECT_EQ(o.mGrabY, 5);
    EXPECT_EQ(o.mAlphaThreshold, 20);
    EXPECT_EQ(o.mParent, -1);
    EXPECT_EQ(o.mCursorLetter, 'l');
    EXPECT_EQ(o.mMemberCount, 0);
    EXPECT_TRUE(o.mVisible);
    EXPECT_EQ(f.mQuest->mObjZBuf[1], &o);
    EXPECT_EQ(f.mQuest->mObjectMap.at("door"), 1);
    EXPECT_TRUE(f.mHost.mBoxes.empty());

    // A slot made again starts from the defaults, and the name now maps to the newest slot.
    f.Object(slot).mOpacity = 0.2;
    f.Object(slot).mFadeKnotTimes = {1, 2};
    // Winding the count back to 1 makes the next object reuse slot 1, where the opacity and fade
    // knots changed above must not survive. An empty image name gives it no picture, hence the
    // width of 0.
    f.mQuest->mObjectCount = 1;
    EXPECT_EQ(f.Make("", "again"), 1);
    EXPECT_EQ(f.Object(1).mOpacity, 1.0);
    EXPECT_TRUE(f.Object(1).mFadeKnotTimes.empty());
    EXPECT_EQ(f.Object(1).mWidth, 0);
    EXPECT_EQ(f.Make("", "door"), 2);
    EXPECT_EQ(f.mQuest->mObjectMap.at("door"), 2);

    f.Make("", "_ref");
    f.Make("", "$text");
    // The texts are compared exactly, down to the space after the full stop that only the '$'
    // message has.
    EXPECT_EQ(f.mHost.mBoxes, (std::vector<std::string>{"Object name must not start with '_'.Found: _ref.",
                                                        "Object name must not start with '$'. Found: $text."}));
    EXPECT_EQ(f.mQuest->mObjectMap.count("_ref"), 1u); // reported, and made all the same
}

TEST(QuestObjects, ObjectTableStopsAtItsCapacity) {
    SceneFixture f;
    // Names o1 to o1023 fill slots 1 to 1023; with the null object that is the whole table.
    for (int i = 1; i < Quest::kMaxObjects; ++i) f.Make("", "o" + std::to_string(i));
    EXPECT_EQ(f.mQuest->mObjectCount, Quest::kMaxObjects);
    // The warning comes with the object that takes the last free slot, not only with the first one
    // refused. The refused one below adds the second box.
    EXPECT_EQ(f.mHost.mBoxes, std::vector<std::string>{"Warning: Max number of objects reached!"});
    EXPECT_EQ(f.mQuest->mItObject, Quest::kMaxObjects - 1);

    f.Make("", "one_too_many");
    EXPECT_EQ(f.mQuest->mObjectCount, Quest::kMaxObjects);
    // The current object falls back to slot 0, so that o1023 isn't left selected in place of the
    // object that was refused.
    EXPECT_EQ(f.mQuest->mItObject, 0); // the null object
    EXPECT_EQ(f.Object(Quest::kMaxObjects - 1).mName, "o1023");
    EXPECT_EQ(f.mQuest->mObjectMap.count("one_too_many"), 0u);
    EXPECT_EQ(f.mQuest->mObjectMap.at("o1023"), Quest::kMaxObjects - 1);
    EXPECT_EQ(f.mHost.mBoxes.size(), 2u);
}

TEST(QuestObjects, ImagesAreSharedByPathAndPrivateCopiesAreNew) {
    SceneFixture f;
    f.mHost.Add("s/a.png", 10, 10);
    f.mQuest->mSceneFolder = "s/";
    const int first = f.Make("a.png", "first");
    const int second = f.Make("a.png", "second");
    EXPECT_EQ(f.Object(first).mImage, f.Object(second).mImage);
    EXPECT_EQ(f.mQuest->mImageCount, 1);
    const int own = f.Make("a.png", "own", true);
    EXPECT_NE(f.Object(own).mImage, f.Object(first).mImage);
    EXPECT_EQ(f.mQuest->mImageCount, 2);
    // Three objects cost two loads: the second one found the shared entry, and the private copy
    // read the picture again.
    EXPECT_EQ(f.mHost.mLoads["s/a.png"], 2);
    // A later shared load finds the first entry in table order.
    EXPECT_EQ(f.mQuest->LoadImage("s/a.png", false), &f.mQuest->mImages[0]);
    // The texture hint marks a newly loaded image.
    f.mHost.Add("s/b.png", 4, 4);
    EXPECT_NE(static_cast<MemoryImage*>(f.mQuest->LoadImage("s/b.png", true)->mImage.get())->mD3DFlags & 0x08, 0);
}

TEST(QuestObjects, MissingImagesFallBackTo404ThenToAPlaceholder) {
    SceneFixture f;
    f.mHost.Add("images/404", 64, 48, 0xFFFF0000);
    const int slot = f.Make("gone.png", "gone");
    EXPECT_EQ(f.mHost.mBoxes, std::vector<std::string>{"Image gone.png not found."});
    EXPECT_EQ(f.Object(slot).mWidth, 64);
    EXPECT_EQ(f.Object(slot).mHeight, 48);

    // Without a 404 picture the object still gets an image with a size. Only the picture asked for
    // is reported, not the absent fallback, so there is one box.
    SceneFixture bare;
    const int lonely = bare.Make("gone.png", "gone");
    ASSERT_NE(bare.Object(lonely).mImage, nullptr);
    EXPECT_GT(bare.Object(lonely).mWidth, 0);
    EXPECT_EQ(bare.mHost.mBoxes.size(), 1u);
}

TEST(QuestObjects, ImageTableStopsAtItsCapacity) {
    SceneFixture f;
    f.mHost.Add("p", 1, 1);
    // A private load takes a new entry even for a path already loaded, so one tiny picture is
    // enough to fill the table.
    for (int i = 0; i < Quest::kMaxImages; ++i) ASSERT_NE(f.mQuest->LoadPrivateImage("p", false), nullptr);
    EXPECT_EQ(f.mHost.mBoxes, std::vector<std::string>{"Warning: max number of bitmaps reached!"});
    // The table was already full after the last successful load, which gave the first box. This
    // refused load gives the second.
    EXPECT_EQ(f.mQuest->LoadPrivateImage("p", false), nullptr);
    EXPECT_EQ(f.mQuest->mImageCount, Quest::kMaxImages);
    EXPECT_EQ(f.mHost.mBoxes.size(), 2u);
    // An object made now has no picture rather than one written past the table.
    f.mHost.Add("q", 3, 3);
    const int slot = f.Make("q", "late");
    EXPECT_EQ(f.Object(slot).mImage, nullptr);
    EXPECT_EQ(f.Object(slot).mWidth, 0);
}

TEST(QuestObjects, SlicingCutsThePictureIntoNamedPieces) {
    SceneFixture f;
    // Each pixel encodes its own place, x in the second byte and y in the lowest, so a piece's
    // first pixel tells where it was cut. The piece at (66,33) must begin with 0xFF004221.
    f.mHost.mPictures["pic"] = [] {
        auto image = VellTest::SolidImage(100, 50, 0);
        uint32_t* bits = image->GetPixels();
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 100; ++x) bits[y * 100 + x] = 0xFF000000u | (x << 8) | y;
        return image;
    };
    const int whole = f.Make("pic", "pic");
    f.Object(whole).mAlphaSource = 7;
    f.mQuest->SliceObject(whole, 3, 3);
    // The null object, the whole and nine pieces. The whole gives up its picture but stays as the
    // parent of the pieces.
    EXPECT_EQ(f.mQuest->mObjectCount, 2 + 9);
    EXPECT_EQ(f.Object(whole).mImage, nullptr);
    // Cuts fall at i * size / 3 rounded down: 0, 33, 66, 100 across and 0, 16, 33, 50 down. The
    // pieces thus cover the picture without gaps, and the remainder goes to later ones.
    const int widths[] = {33, 33, 34}, heights[] = {16, 17, 17}, xs[] = {0, 33, 66}, ys[] = {0, 16, 33};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const std::string name = "pic_0" + std::to_string(r) + "_0" + std::to_string(c);
            ASSERT_EQ(f.mQuest->mObjectMap.count(name), 1u) << name;
            const QuestObject& piece = f.Object(f.mQuest->mObjectMap.at(name));
            EXPECT_EQ(piece.mWidth, widths[c]) << name;
            EXPECT_EQ(piece.mHeight, heights[r]) << name;
            EXPECT_EQ(piece.mX, xs[c]);
            EXPECT_EQ(piece.mY, ys[r]);
            EXPECT_EQ(piece.mParent, whole);
            EXPECT_EQ(piece.mAlphaSource, 7);
            // The piece holds its part of the picture.
            auto* image = dynamic_cast<MemoryImage*>(piece.mImage);
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->GetPixels()[0], 0xFF000000u | (xs[c] << 8) | ys[r]) << name;
        }
    }

    SceneFixture wide;
    wide.mHost.Add("strip", 120, 10);
    const int strip = wide.Make("strip", "s");
    // Rows come first, then columns. Numbers in the names are padded to two digits, so column 9 is
    // "09" and column 10 gets no further zero.
    wide.mQuest->SliceObject(strip, 1, 12);
    EXPECT_EQ(wide.mQuest->mObjectMap.count("s_00_09"), 1u);
    EXPECT_EQ(wide.mQuest->mObjectMap.count("s_00_10"), 1u);
    EXPECT_EQ(wide.mQuest->mObjectMap.count("s_00_11"), 1u);
    EXPECT_EQ(wide.mQuest->mObjectCount, 2 + 12);

    // Nothing to cut, or no way to cut it.
    const int empty = wide.Make("", "empty");
    const int before = wide.mQuest->mObjectCount;
    // An object without a picture, zero rows, a slot beyond the table and the null object must
    // each leave the table as it was.
    wide.mQuest->SliceObject(empty, 2, 2);
    wide.mQuest->SliceObject(strip, 0, 2);
    wide.mQuest->SliceObject(5000, 2, 2);
    wide.mQuest->SliceObject(0, 2, 2);
    EXPECT_EQ(wide.mQuest->mObjectCount, before);
}

TEST(QuestObjects, SlicingStopsWhenTheObjectTableIsFull) {
    SceneFixture f;
    f.mHost.Add("pic", 40, 40);
    const int whole = f.Make("pic", "pic");
    f.mQuest->SliceObject(whole, 40, 40); // 1600 pieces for 1022 free slots
    EXPECT_EQ(f.mQuest->mObjectCount, Quest::kMaxObjects);
    // 578 pieces find no slot, yet they must not raise a box each.
    EXPECT_LE(f.mHost.mBoxes.size(), 2u);
}

TEST(QuestObjects, PropertyReports) {
    SceneFixture f;
    // With a reference the message compares: 10 against 50.126 posts "<" and the reference to two
    // decimals, 50.13. Without one it shows the value with no decimals: 2.5 gives 2, and -0.4
    // keeps its sign as "-0", which a conversion to int would lose.
    const struct { double value; bool hasReference; double reference; const char* posted; } cases[] = {
        {100, true, 50, "box_x>50.00"},  {10, true, 50.126, "box_x<50.13"}, {50, true, 50, "box_x=50.00"},
        {100, false, 0, "box_x=100"},    {2.5, false, 0, "box_x=2"},        {-0.4, false, 0, "box_x=-0"},
    };
    for (const auto& c : cases) {
        // Messages collect in a set, so the previous case's entry has to go before the comparison.
        f.mQuest->mMessages.clear();
        f.mQuest->PostStateMessage("box", "x", c.value, c.hasReference, c.reference);
        EXPECT_EQ(f.mQuest->mMessages, std::set<std::string>{c.posted}) << c.posted;
    }
}
