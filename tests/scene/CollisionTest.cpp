#include "tests/scene/QuestSceneSupport.h"

#include <gtest/gtest.h>


using namespace Vell;
using VellTest::SceneFixture;

using VellTest::Place;

TEST(Collision, ByBoxes) {
    SceneFixture f;
    Quest& q = *f.mQuest;
    QuestObject a, b;
    struct Case {
        const char* what;
        double ax, ay; int aw, ah; double adeg;
        double bx, by; int bw, bh; double bdeg;
        bool hit;
    };
    const Case cases[] = {
        {"overlap", 0, 0, 10, 10, 0, 5, 5, 10, 10, 0, true},
        {"shared edge", 0, 0, 10, 10, 0, 10, 0, 10, 10, 0, false},
        {"apart", 0, 0, 10, 10, 0, 30, 30, 5, 5, 0, false},
        {"inside", 0, 0, 100, 100, 0, 40, 40, 5, 5, 0, true},
        {"zero width", 0, 0, 0, 10, 0, 0, 0, 10, 10, 0, false},
        // A square turned by 90 degrees about (10, 0) covers x 0..10: it touches b's left edge at x = 10.
        {"rotated, touching", 10, 0, 10, 10, 90, 10, 0, 10, 10, 0, true},
        {"rotated, apart", 10, 0, 10, 10, 90, 10.5, 0, 10, 10, 0, false},
        // A diamond whose bounding boxes overlap while the shapes do not.
        {"rotated, corner gap", 0, 0, 10, 10, 45, 5, 12, 10, 10, 0, false},
        {"rotated, crossing", 0, 0, 20, 4, 45, 6, 6, 4, 4, 0, true},
    };
    for (const Case& c : cases) {
        Place(a, c.ax, c.ay, c.aw, c.ah, c.adeg);
        Place(b, c.bx, c.by, c.bw, c.bh, c.bdeg);
        EXPECT_EQ(q.CollideBound(a, b), c.hit) << c.what;
        EXPECT_EQ(q.CollideBound(b, a), c.hit) << c.what << " (swapped)";
        EXPECT_EQ(q.CollidePrimitive(a, b), c.hit) << c.what;
    }
    // A rotated box scaled up collides at the size it is drawn.
    Place(a, 0, 0, 10, 10, 30, 3);
    Place(b, 20, 20, 2, 2);
    EXPECT_TRUE(q.CollideBound(a, b));
}

TEST(Collision, ByPixels) {
    SceneFixture f;
    Quest& q = *f.mQuest;
    // a: opaque left half, clear right half (alpha 20 does not count); b: opaque everywhere.
    auto left = VellTest::SolidImage(10, 10, 0x14FFFFFF);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 5; ++x) left->GetPixels()[y * 10 + x] = 0xFF000000;
    auto solid = VellTest::SolidImage(10, 10, 0xFF00FF00);
    QuestObject a, b;
    a.mImage = left.get();
    b.mImage = solid.get();
    Place(a, 0, 0, 10, 10);
    Place(b, 6, 0, 10, 10);
    EXPECT_TRUE(q.CollideBound(a, b));
    EXPECT_FALSE(q.CollidePixel(a, b)); // only a's clear half is under b
    Place(b, 4.6, 0, 10, 10);           // world x rounds to 5: still clear
    EXPECT_FALSE(q.CollidePixel(a, b));
    Place(b, 4.4, 0, 10, 10);           // rounds to 4: column 4 of a is opaque
    EXPECT_TRUE(q.CollidePixel(a, b));
    EXPECT_TRUE(q.CollidePixel(b, a));
    Place(b, 20, 0, 10, 10);
    EXPECT_FALSE(q.CollidePixel(a, b));

    // An object drawn larger than its picture reads its picture scaled, never past its end.
    Place(a, 0, 0, 100, 100);
    Place(b, 90, 90, 10, 10);
    EXPECT_FALSE(q.CollidePixel(a, b)); // maps onto a's clear right half
    Place(b, 0, 90, 10, 10);
    EXPECT_TRUE(q.CollidePixel(a, b));
    // No picture: nothing opaque.
    a.mImage = nullptr;
    EXPECT_FALSE(q.CollidePixel(a, b));
    EXPECT_TRUE(f.mHost.mBoxes.empty());
}

TEST(Collision, OverlapShare) {
    SceneFixture f;
    Quest& q = *f.mQuest;
    QuestObject big, small;
    Place(big, 0, 0, 100, 100);
    Place(small, 95, 0, 10, 10); // half of small lies on big
    EXPECT_TRUE(q.IsOverBy(big, small, 50));
    EXPECT_TRUE(q.IsOverBy(small, big, 50));
    EXPECT_FALSE(q.IsOverBy(big, small, 51));
    Place(small, 100, 0, 10, 10);
    EXPECT_FALSE(q.IsOverBy(big, small, 0));
    Place(small, 20, 20, 10, 10);
    EXPECT_TRUE(q.IsOverBy(big, small, 100));

    EXPECT_EQ(ClampFloat(-1.f, 0.f, 1.f), 0.f);
    EXPECT_EQ(ClampFloat(2.f, 0.f, 1.f), 1.f);
    EXPECT_EQ(ClampFloat(0.5f, 0.f, 1.f), 0.5f);
}
