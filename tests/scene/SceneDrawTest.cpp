// Scene drawing into an 800 x 600 memory image: pixel checks at known spots, and golden frames of small fixture
// scenes compared within a tolerance (VELL_UPDATE_GOLDEN=1 rewrites them; a difference writes the frame beside the
// build for a look).
#include "engine/graphics/Graphics.h"
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/ParticleSystem.h"
#include "tests/GoldenImage.h"
#include "tests/scene/SceneFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <algorithm>

namespace Vell::Test {
namespace {

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

class SceneDraw : public ::testing::Test, public SceneFixture {
protected:
    SceneDraw() { mScreen.Create(800, 600); }

    void Frame() {
        std::fill_n(mScreen.GetPixels(), 800 * 600, 0xFF000000u); // an opaque screen, as the display's
        mScreen.MarkPixelsChanged();
        Graphics g(&mScreen);
        mQuest->Draw(&g);
    }
    // The pixel with each channel rounded to the nearest of 0, 128 and 255: the blenders may land a step off.
    uint32_t At(int x, int y) {
        const uint32_t p = mScreen.GetPixels()[y * 800 + x];
        uint32_t out = 0xFF000000;
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t c = (p >> shift) & 0xFF;
            out |= (c < 64 ? 0u : (c < 192 ? 128u : 255u)) << shift;
        }
        return out;
    }
    int Channel(int x, int y, int shift) { return static_cast<int>((mScreen.GetPixels()[y * 800 + x] >> shift) & 0xFF); }

    // Compares the frame with tests/data/scene/NAME.png.
    void ExpectGolden(const std::string& name) {
        VellTest::ExpectGoldenImage(mScreen.GetPixels(), 800, 600,
                                    std::string(VELL_TEST_DATA_DIR "/scene/") + name + ".png", name, {8, 20, true});
    }

    // Left half red, right half green.
    MemoryImage* TwoTone(int w, int h) {
        MemoryImage* image = Picture(w, h, kRed);
        for (int y = 0; y < h; ++y)
            for (int x = w / 2; x < w; ++x)
                image->GetPixels()[y * w + x] = kGreen;
        image->MarkPixelsChanged();
        return image;
    }

    MemoryImage mScreen;
};

TEST_F(SceneDraw, ObjectsDrawInOrderWithOpacityScaleAndRotation) {
    Object("under", Picture(40, 40, kRed), 10, 10);
    Object("over", Picture(40, 40, kBlue), 30, 30);
    QuestObject& faint = Object("faint", Picture(20, 20, kWhite), 100, 10);
    faint.mOpacity = 0.5;
    QuestObject& big = Object("big", Picture(10, 10, kGreen), 200, 20);
    big.mScaleX = big.mScaleY = 2; // about its centre: covers 195..214
    QuestObject& turned = Object("turned", TwoTone(40, 20), 300, 100);
    turned.mRotated = true;
    turned.mRotation = 90; // counter-clockwise: the red left half ends at the bottom
    QuestObject& hidden = Object("hidden", Picture(10, 10, kWhite), 400, 10);
    hidden.mOpacity = 0;
    Update();
    Frame();
    EXPECT_EQ(At(15, 15), kRed);
    EXPECT_EQ(At(35, 35), kBlue);
    EXPECT_NEAR(Channel(110, 20, 16), 128, 2);
    EXPECT_EQ(At(196, 16), kGreen);
    EXPECT_EQ(At(213, 33), kGreen);
    EXPECT_EQ(At(194, 16), 0xFF000000u);
    // The box of 40 x 20 about (320, 110) turned: x 310..329, y 90..129; red below the centre, green above.
    EXPECT_EQ(At(320, 95), kGreen);
    EXPECT_EQ(At(320, 125), kRed);
    EXPECT_EQ(At(305, 110), 0xFF000000u);
    EXPECT_EQ(At(405, 15), 0xFF000000u);
}

// Tiles turned by quarters and laid side by side cover their cells whole, rim included, with no seam between them
// (the rotated blit would leave the picture's outermost texels out); each is turned counter-clockwise, as above.
TEST_F(SceneDraw, QuarterTurnedTilesCoverTheirCellsWithoutSeams) {
    const int turns[] = {0, 90, 180, 270, 90};
    std::vector<MemoryImage*> pictures;
    for (int k = 0; k < 5; ++k) {
        MemoryImage* tile = Picture(10, 10, kRed);
        tile->GetPixels()[0] = kBlue; // the picture's top-left texel
        tile->MarkPixelsChanged();
        QuestObject& o = Object("tile" + std::to_string(k), tile, 100 + 10 * k, 100);
        o.mRotated = true;
        o.mRotation = turns[k];
        pictures.push_back(tile);
    }
    Update();
    Frame();
    for (int y = 100; y < 110; ++y)
        for (int x = 100; x < 150; ++x) ASSERT_NE(At(x, y), 0xFF000000u) << x << "," << y;
    EXPECT_EQ(At(99, 105), 0xFF000000u);
    EXPECT_EQ(At(150, 105), 0xFF000000u);
    EXPECT_EQ(At(125, 99), 0xFF000000u);
    EXPECT_EQ(At(125, 110), 0xFF000000u);
    // Where the top-left texel went: top-left, bottom-left, bottom-right, top-right.
    EXPECT_EQ(At(100, 100), kBlue);
    EXPECT_EQ(At(110, 109), kBlue);
    EXPECT_EQ(At(129, 109), kBlue);
    EXPECT_EQ(At(139, 100), kBlue);
    // A picture changed after it was drawn turned is drawn changed.
    pictures[4]->GetPixels()[0] = kGreen;
    pictures[4]->MarkPixelsChanged();
    Frame();
    EXPECT_EQ(At(140, 109), kGreen);
}

// Objects a script moves far out (a y of 1.05e18) draw nothing, scaled, turned or plain, and the rest of the scene
// draws as ever.
TEST_F(SceneDraw, ObjectsMovedFarOutDrawNothing) {
    Object("near", Picture(20, 20, kRed), 10, 10);
    QuestObject& scaled = Object("scaled", Picture(20, 20, kGreen), 100, 100);
    scaled.mScaleX = scaled.mScaleY = 2;
    QuestObject& turned = Object("turned", Picture(20, 20, kBlue), 200, 100);
    turned.mRotated = true;
    turned.mRotation = 30;
    Object("plain", Picture(20, 20, kWhite), 300, 100);
    mQuest->Execute("move scaled 100 1055555555555555550 5");
    mQuest->Execute("move turned 100 -1055555555555555550 5");
    mQuest->Execute("move plain 1055555555555555550 100 5");
    Update(2);
    Frame(); // the scene's first frame also draws every picture once at the corner
    Frame();
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            ASSERT_EQ(At(x, y), x >= 10 && x < 30 && y >= 10 && y < 30 ? kRed : 0xFF000000u) << x << "," << y;
}

TEST_F(SceneDraw, BackgroundIsTheImageItsNumberCountsFromOne) {
    // The background is the first image of the table here, as it is when a scene's script names it first.
    for (const uint32_t argb : {kBlue, kRed}) {
        auto image = std::make_unique<MemoryImage>();
        image->Create(800, 600);
        std::fill_n(image->GetPixels(), 800 * 600, argb);
        image->MarkPixelsChanged();
        mQuest->AddImageEntry(std::move(image), "picture");
    }
    mQuest->mBackground = 1;
    Frame();
    EXPECT_EQ(At(400, 300), kBlue);
    mQuest->mBackground = 2;
    Frame();
    EXPECT_EQ(At(400, 300), kRed);
}

TEST_F(SceneDraw, MaskSourcesCutTheObjectAndMarkItOnlyWhenItChanges) {
    // The source's blue channel is the alpha: blue on the left half, black on the right.
    MemoryImage* source = Picture(40, 40, 0xFF000000);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 20; ++x)
            source->GetPixels()[y * 40 + x] = 0xFF0000FF;
    source->MarkPixelsChanged();
    QuestObject& window = Object("window", source, 100, 100);
    window.mOpacity = 0; // the source itself is not drawn
    MemoryImage* picture = Picture(40, 40, kRed);
    QuestObject& o = Object("cut", picture, 100, 100);
    o.mAlphaSource = window.mIndex;
    QuestString* label = nullptr;
    mQuest->SetString("$tag", "A");
    label = &mQuest->mStrings[static_cast<size_t>(mQuest->mStringCount - 1)];
    label->mOpacity = 1;
    label->mColor = Color(255, 255, 255, 255);
    label->mParentObject = o.mIndex;
    Update();
    Frame();
    EXPECT_EQ(At(105, 120), kRed);
    EXPECT_EQ(At(130, 120), 0xFF000000u);
    const int changes = picture->mBitsChangedCount;
    Frame();
    EXPECT_EQ(picture->mBitsChangedCount, changes); // the same mask again: nothing changed

    // Moved off the source: nothing of the object is drawn, not even its texts.
    o.mX = 300;
    Update();
    Frame();
    EXPECT_EQ(At(305, 120), 0xFF000000u);
    EXPECT_EQ(At(label->mX + 2, label->mY + 4), 0xFF000000u);
}

TEST_F(SceneDraw, ObjectTextsDrawAfterTheirObjectInTextOrder) {
    // Boxed texts on one spot: the last drawn shows. Texts follow their object in the objects' order, in text order
    // within an object, and texts of no object come after all objects.
    QuestObject& first = Object("first", Picture(10, 10, kWhite), 0, 0);
    QuestObject& second = Object("second", Picture(10, 10, kWhite), 0, 0);
    const int a = first.mIndex, b = second.mIndex;
    auto text = [&](const char* name, int parent, uint32_t colour) {
        mQuest->SetString(name, " ");
        QuestString& s = mQuest->mStrings[static_cast<size_t>(mQuest->mStringCount - 1)];
        s.mOpacity = 1;
        s.mParentObject = parent;
        s.mPadImage = Picture(30, 30, colour);
        s.mX = 100;
        s.mY = 100;
        s.mParentOffsetX = 100; // an object's texts follow it
        s.mParentOffsetY = 100;
        s.mWrapWidth = 20;
        s.mMargin = 4;
        return &s;
    };
    struct Case {
        const char* name;
        std::vector<std::pair<int, uint32_t>> texts; // parent (by slot: 0 first, 1 second, -1 none), box colour
        uint32_t shown;
    };
    const Case cases[] = {
        {"the later object's text", {{1, kRed}, {0, kGreen}}, kRed},
        {"text order within an object", {{1, kGreen}, {0, kWhite}, {1, kBlue}}, kBlue},
        {"a free text over all", {{-1, kGreen}, {1, kRed}, {0, kBlue}}, kGreen},
    };
    int round = 0;
    for (const Case& c : cases) {
        for (int i = 0; i < mQuest->mStringCount; ++i)
            mQuest->mStrings[static_cast<size_t>(i)].mOpacity = 0; // the last case's texts
        for (const auto& [slot, colour] : c.texts)
            text(("$t" + std::to_string(round++)).c_str(), slot < 0 ? -1 : (slot == 0 ? a : b), colour);
        Update();
        Frame();
        EXPECT_EQ(At(105, 102), c.shown) << c.name;
    }
}

TEST_F(SceneDraw, PressedButtonsWithoutAPressedPictureShiftByTheirOffset) {
    QuestObject& button = Object("btn", Picture(20, 20, kWhite), 50, 50);
    button.mHoverImage = Picture(20, 20, kGreen);
    button.mPressShiftX = 3;
    button.mPressShiftY = 3;
    Update();
    Frame();
    EXPECT_EQ(At(50, 50), kWhite);
    button.mFocused = true;
    Frame();
    EXPECT_EQ(At(50, 50), kGreen);
    button.mPressed = true;
    Frame();
    EXPECT_EQ(At(51, 51), 0xFF000000u);
    EXPECT_EQ(At(53, 53), kGreen);
    EXPECT_EQ(At(72, 72), kGreen);
}

TEST_F(SceneDraw, TextsAnchorTheirCornerAndTransparentOnesDrawNothing) {
    struct Case {
        char anchor;
        int x, y;       // where the first character's box (5 x 8 of the test font) starts
    } cases[] = {{'N', 400, 300}, {'E', 300, 300}, {'W', 400, 290}, {'S', 300, 290}, {'C', 350, 295}};
    for (const Case& c : cases) {
        Quest& q = *mQuest;
        q.mStringCount = 1;
        q.mStringMap.clear();
        q.SetString("$t", "Ab");
        QuestString& t = q.mStrings[1];
        t.mX = 400;
        t.mY = 300;
        t.mWrapWidth = 100;
        t.mOpacity = 1;
        t.mColor = Color(255, 255, 255, 255);
        t.mAnchor = c.anchor;
        Frame();
        EXPECT_EQ(At(c.x, c.y), kWhite) << c.anchor;
        EXPECT_EQ(At(c.x + 6, c.y), kWhite) << c.anchor;
        EXPECT_EQ(At(c.x - 1, c.y), 0xFF000000u) << c.anchor;
        t.mOpacity = 0;
        t.mPadImage = Picture(30, 30, kBlue);
        Frame();
        EXPECT_EQ(At(c.x, c.y), 0xFF000000u) << c.anchor;
    }
}

TEST_F(SceneDraw, InventoryNeighboursArePushedAsideAndTheHoveredItemStays) {
    Quest& q = *mQuest;
    for (int slot = 0; slot < 3; ++slot) {
        QuestObject& item = Object("item" + std::to_string(slot), Picture(20, 20, kWhite), 100 + 60 * slot, 550);
        item.mInInventory = true;
        item.mHomeX = item.mX;
        item.mHomeY = item.mY;
        q.mInventory[static_cast<size_t>(q.mInventoryCount++)] = &item;
    }
    q.mOwnSlotShift = {};
    q.mOwnSlotShift[0] = -10;
    q.mOwnSlotShift[1] = 7; // hovered: drawn where it is
    q.mOwnSlotShift[2] = 10;
    Update();
    q.mHoveredSlot = 1;
    q.mOwnSlotShift[0] = -10;
    q.mOwnSlotShift[1] = 7;
    q.mOwnSlotShift[2] = 10;
    Frame();
    EXPECT_EQ(At(90, 555), kWhite);
    EXPECT_EQ(At(115, 555), 0xFF000000u);
    EXPECT_EQ(At(160, 555), kWhite);
    EXPECT_EQ(At(179, 555), kWhite);
    EXPECT_EQ(At(230, 555), kWhite);
    EXPECT_EQ(At(225, 555), 0xFF000000u);
}

TEST_F(SceneDraw, GoldenObjectsFrame) {
    Object("backdrop", Picture(800, 600, 0xFF203040), 0, 0);
    Object("under", Picture(120, 80, kRed), 40, 40);
    QuestObject& glass = Object("glass", Picture(120, 80, kBlue), 100, 80);
    glass.mOpacity = 0.6;
    QuestObject& turned = Object("turned", TwoTone(100, 40), 320, 60);
    turned.mRotated = true;
    turned.mRotation = 30;
    QuestObject& stretched = Object("stretched", TwoTone(40, 40), 520, 60);
    stretched.mStretching = true;
    stretched.mStretchX = 2;
    stretched.mStretchTargetX = 2;
    QuestObject& scaled = Object("scaled", TwoTone(40, 40), 660, 80);
    scaled.mScaleX = scaled.mScaleY = 1.5;
    QuestObject& strip = Object("strip", TwoTone(200, 60), 40, 300);
    strip.mScrolling = true;
    strip.mScrollSpeedX = 30;
    strip.mScrollWrapWidth = 200;
    strip.mScrollWrapHeight = 60;
    QuestObject& smooth = Object("smooth", TwoTone(200, 60), 300, 300);
    smooth.mScrolling = smooth.mScroller = true;
    smooth.mScrollSpeedX = 12.5;
    smooth.mScrollSpeedY = 7.25;
    smooth.mScrollWrapWidth = 200;
    smooth.mScrollWrapHeight = 60;
    Update(3);
    Frame();
    ExpectGolden("objects");
}

TEST_F(SceneDraw, GoldenTextsHintAndLabelFrame) {
    Quest& q = *mQuest;
    Object("backdrop", Picture(800, 600, 0xFF303030), 0, 0);
    MemoryImage* pad = Picture(30, 30, 0xFF806040);
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 20; ++x)
            pad->GetPixels()[y * 30 + x] = 0xFFC0A080;
    pad->MarkPixelsChanged();
    const char anchors[] = {'N', 'C', 'S', 'A'};
    for (int i = 0; i < 4; ++i) {
        q.SetString("$t" + std::to_string(i), "Anchored text that wraps");
        QuestString& t = q.mStrings[static_cast<size_t>(q.mStringCount - 1)];
        t.mX = i == 3 ? 760 : 150 + 180 * i;
        t.mY = i == 3 ? 560 : 200;
        t.mWrapWidth = 90;
        t.mOpacity = i == 1 ? 0.5 : 1;
        t.mColor = Color(255, 240, 200, 255);
        t.mAnchor = anchors[i];
        t.mMargin = 6;
        t.mPadImage = pad;
    }
    QuestObject& member = Object("member", Picture(60, 60, kGreen), 500, 400);
    QuestObject& hint = Object("hint", Picture(20, 20, 0xC0FFFF00), 0, 0);
    hint.mKind = 2;
    hint.mMembers[0] = &member;
    hint.mMemberCount = 1;
    QuestObject& lamp = Object("lamp", Picture(40, 40, kBlue), 100, 400);
    lamp.mCursorMode = 1;
    lamp.mLabel = "Lamp";
    q.mLabelFont = &mHost.mFont;
    q.MouseMove(110, 410);
    q.mMouseX = 110;
    q.mMouseY = 410;
    Update();
    q.mHint = hint.mIndex;
    q.mHintMode = 1;
    q.mHintTimer = 50;
    q.mLabelDelay = 0.01; // typed in completely
    q.mHoverObject = lamp.mIndex;
    q.mLabelText = "Lamp";
    Frame();
    ExpectGolden("texts");
}

} // namespace
} // namespace Vell::Test

namespace Vell::Test {
namespace {

// A scene asks to be drawn again only when its update changed what the drawing shows; a still one stays clean, so
// the loop presents nothing new. Each row starts from a still, drawn scene and changes one thing.
TEST_F(SceneDraw, OnlyAnUpdateThatChangesTheFrameAsksForADraw) {
    struct Row {
        const char* mWhat;
        std::function<void(QuestObject&, MemoryImage&)> mChange;
    };
    const Row rows[] = {
        {"nothing", [](QuestObject&, MemoryImage&) {}},
        {"moved by the script", [](QuestObject& o, MemoryImage&) { o.mX += 3; }},
        {"sliding", [](QuestObject& o, MemoryImage&) { o.mSlideSpeedX = 2, o.mSlideTargetX = o.mX + 50; }},
        {"fading", [](QuestObject& o, MemoryImage&) { o.mOpacitySpeed = -0.05; }},
        {"turning", [](QuestObject& o, MemoryImage&) { o.mRotated = true, o.mRotationSpeed = 1, o.mRotationTarget = 90; }},
        {"drawn into", [](QuestObject&, MemoryImage& picture) { picture.MarkPixelsChanged(); }},
        {"a text typing", [this](QuestObject&, MemoryImage&) {
             mQuest->SetString("$typed", "Hello there");
             QuestString& s = mQuest->mStrings[static_cast<size_t>(mQuest->mStringCount - 1)];
             s.mOpacity = 1;
             s.mTypingRate = 0.5;
         }},
    };
    for (const Row& row : rows) {
        mQuest->ResetScene();
        MemoryImage* picture = Picture(20, 20, kWhite);
        QuestObject& o = Object("thing", picture, 100, 100);
        Update();
        Frame();
        mQuest->mDirty = false; // the manager clears the mark once the scene is drawn
        Update(3);
        EXPECT_FALSE(mQuest->mDirty) << row.mWhat << ": a still scene asks for no draw";
        row.mChange(o, *picture);
        Update(2);
        EXPECT_EQ(mQuest->mDirty, std::string(row.mWhat) != "nothing") << row.mWhat;
    }
}

} // namespace
} // namespace Vell::Test

namespace Vell::Test {
namespace {

// What cannot show asks for no draw: a hidden object turning or sliding, a hint's fade while no hint is up, a
// particle system that has stopped with no particle left. A system that emits, or still has particles, is drawn every update.
TEST_F(SceneDraw, HiddenObjectsAndSpentParticlesAskForNoDraw) {
    struct Row {
        const char* mWhat;
        bool mDraws;
        std::function<void(QuestObject&)> mChange;
    };
    const Row rows[] = {
        {"hidden and turning", false,
         [](QuestObject& o) { o.mOpacity = 0, o.mRotated = true, o.mRotationSpeed = 1, o.mRotationTarget = 90; }},
        {"hidden and sliding", false,
         [](QuestObject& o) { o.mOpacity = 0, o.mSlideSpeedX = 2, o.mSlideTargetX = o.mX + 50; }},
        {"a hint not shown, fading", false, [](QuestObject& o) { o.mKind = 2, o.mOpacitySpeed = -0.05; }},
        {"stopped particles", false, [](QuestObject& o) { o.mParticles = std::make_unique<ParticleSystem>(); }},
        {"emitting particles", true,
         [](QuestObject& o) {
             o.mParticles = std::make_unique<ParticleSystem>();
             o.mParticles->AddEmitter(std::make_unique<ParticleEmitter>(o.mParticles.get(), nullptr));
         }},
    };
    for (const Row& row : rows) {
        mQuest->ResetScene();
        QuestObject& o = Object("thing", Picture(20, 20, kWhite), 100, 100);
        row.mChange(o);
        Update();
        Frame();
        mQuest->mDirty = false;
        Update(3);
        EXPECT_EQ(mQuest->mDirty, row.mDraws) << row.mWhat;
    }
}

// A still scene tells the loop how many updates will change nothing: none while anything moves, until the next
// timer or delayed statement otherwise, and every one when nothing is due.
TEST_F(SceneDraw, AStillSceneTellsWhenItsNextChangeIsDue) {
    QuestObject& o = Object("thing", Picture(20, 20, kWhite), 100, 100);
    Update(3);
    EXPECT_EQ(mQuest->QuietUpdates(), Widget::kQuietForever);
    mQuest->mTimers[1] = QuestTimer{"later", 50};
    mQuest->mTimerCount = 2;
    Update();
    EXPECT_EQ(mQuest->QuietUpdates(), 48) << "due on the 49th update from here";
    mQuest->mDelayed.push_back(DelayedStatement{10, "[hide thing]", "game.scr", "1"});
    EXPECT_EQ(mQuest->QuietUpdates(), 9);
    o.mSlideSpeedX = 2, o.mSlideTargetX = o.mX + 50;
    Update();
    EXPECT_EQ(mQuest->QuietUpdates(), 0) << "a slide under way";
    o.mOpacity = 0;
    o.mOpacitySpeed = -0.01;
    mQuest->mDelayed.clear();
    mQuest->mTimerCount = 1;
    Update(2);
    EXPECT_EQ(mQuest->QuietUpdates(), Widget::kQuietForever) << "what moves is hidden";
    mQuest->mVisible = false;
    EXPECT_EQ(mQuest->QuietUpdates(), Widget::kQuietForever);
}

} // namespace
} // namespace Vell::Test
