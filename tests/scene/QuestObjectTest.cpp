#include "engine/graphics/ParticleSystem.h"
#include "engine/widgets/FlashWidget.h"
#include "tests/scene/QuestSceneSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

using namespace Vell;

using VellTest::Place;

TEST(QuestObject, ContainsPoint) {
    QuestObject o;
    Place(o, 10, 20, 30, 40);
    const struct { double x, y; bool inside; } axis[] = {
        {10, 20, true}, {39.9, 59.9, true}, {40, 30, false}, {20, 60, false}, {9.9, 30, false},
    };
    for (const auto& c : axis) EXPECT_EQ(o.ContainsPoint(c.x, c.y), c.inside) << c.x << "," << c.y;

    Place(o, 0, 0, 10, 10, 90); // corners (0,0) (0,10) (-10,10) (-10,0)
    const struct { double x, y; bool inside; } turned[] = {
        {-5, 5, true}, {-10, 10, true}, {0, 10, true}, {1, 5, false}, {-5, 11, false},
    };
    for (const auto& c : turned) EXPECT_EQ(o.ContainsPoint(c.x, c.y), c.inside) << c.x << "," << c.y;

    // A turned box without area (an object that shows no picture) holds no point, as an unturned one holds none.
    const struct { int w, h; } flat[] = {{0, 0}, {0, 10}, {10, 0}};
    for (const auto& f : flat) {
        Place(o, 100, 100, f.w, f.h, 90);
        for (const auto& [x, y] : {std::pair{100.0, 100.0}, {-300.0, 7.0}, {95.0, 105.0}, {100.0, 500.0}})
            EXPECT_FALSE(o.ContainsPoint(x, y)) << f.w << "x" << f.h << " at " << x << "," << y;
    }
}

TEST(QuestObject, DetachKeepsThePlaceOnScreen) {
    QuestObject parent, child;
    parent.mScaleX = 2;
    parent.mScaleY = 3;
    child.mParent = 4;
    child.mX = 1, child.mY = 2;
    child.mWorldX = 50, child.mWorldY = 60;
    child.mBoxRotated = true;
    child.mTotalRotation = 45;
    child.mTotalOpacity = 0.25;
    child.DetachFromParent(&parent);
    EXPECT_EQ(child.mX, 50);
    EXPECT_EQ(child.mY, 60);
    EXPECT_TRUE(child.mRotated);
    EXPECT_EQ(child.mRotation, 45);
    EXPECT_EQ(child.mOpacity, 0.25);
    EXPECT_EQ(child.mScaleX, 2);
    EXPECT_EQ(child.mScaleY, 3);
    EXPECT_EQ(child.mParent, -1);
}

TEST(QuestObject, ReadinessAndMembers) {
    QuestObject o;
    o.mTotalOpacity = 1;
    EXPECT_TRUE(o.IsReady());
    o.mTotalScaleX = 0.5;
    EXPECT_FALSE(o.IsReady());
    o.mForcedReadiness = 1;
    EXPECT_TRUE(o.IsReady());
    o.mForcedReadiness = 2;
    o.mTotalScaleX = 1;
    EXPECT_FALSE(o.IsReady());

    QuestObject a, b, c, group;
    for (QuestObject* m : {&a, &b, &c}) group.mMembers[group.mMemberCount++] = m;
    group.RemoveMember(&b);
    EXPECT_EQ(group.mMemberCount, 2);
    EXPECT_EQ(group.mMembers[0], &a);
    EXPECT_EQ(group.mMembers[1], &c);
    EXPECT_EQ(group.mMembers[2], nullptr);
    group.RemoveMember(&b); // absent: nothing
    EXPECT_EQ(group.mMemberCount, 2);
}

TEST(QuestObject, GroupWalksFindCyclesButNotWideOrSharedTrees) {
    // Self-containing group, and a two-group cycle.
    QuestObject self;
    self.mKind = 1;
    self.mMembers[self.mMemberCount++] = &self;
    EXPECT_FALSE(self.SetHighlightMode(1));
    QuestObject g1, g2, leaf;
    g1.mMembers[g1.mMemberCount++] = &leaf;
    g1.mMembers[g1.mMemberCount++] = &g2;
    g2.mMembers[g2.mMemberCount++] = &g1;
    EXPECT_FALSE(g1.SetCursorKind('f'));
    EXPECT_EQ(leaf.mCursorLetter, 'f'); // what was set before the cycle stays

    // A wide acyclic tree: 200 groups of 200 members, 40201 visits in all.
    auto leaves = std::make_unique<std::vector<QuestObject>>(200);
    auto groups = std::make_unique<std::vector<QuestObject>>(200);
    QuestObject top;
    for (QuestObject& g : *groups) {
        for (QuestObject& l : *leaves) g.mMembers[g.mMemberCount++] = &l;
        top.mMembers[top.mMemberCount++] = &g;
    }
    EXPECT_TRUE(top.SetHighlightMode(12));
    EXPECT_EQ((*leaves)[199].mCursorMode, 12);
    EXPECT_TRUE(top.SetCursorKind('f'));
    EXPECT_EQ((*groups)[5].mCursorLetter, 'f');

    // A deep chain of shared groups: every level lists the next one 200 times.
    std::vector<QuestObject> chain(30);
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        for (int k = 0; k < QuestObject::kMaxMembers; ++k) chain[i].mMembers[chain[i].mMemberCount++] = &chain[i + 1];
    EXPECT_TRUE(chain[0].SetHighlightMode(1));
    EXPECT_EQ(chain.back().mCursorMode, 1);

    // A member count beyond the table is not followed past it.
    QuestObject odd;
    odd.mMemberCount = 5000;
    EXPECT_TRUE(odd.SetHighlightMode(1));
}

namespace {

// A movie that counts its deletions, so that a test sees which record freed it.
struct CountedMovie : FlashWidget {
    explicit CountedMovie(int& freed) : FlashWidget(0, nullptr), mFreed(freed) {}
    ~CountedMovie() override { ++mFreed; }
    int& mFreed;
};

} // namespace

// A record owns its particle system and movie: a copy takes the values and none of them, a record assigned over
// or reset frees its own, a move hands them over.
TEST(QuestObject, OwnsItsParticlesAndMovie) {
    int freed = 0;
    QuestObject a;
    a.mName = "fire";
    a.mParticles = std::make_unique<ParticleSystem>();
    a.mHasParticles = true;
    a.mFlash = std::make_unique<CountedMovie>(freed);
    a.mFlashShown = true;
    ParticleSystem* system = a.mParticles.get();

    QuestObject copy(a);
    QuestObject assigned;
    assigned.Assign(a);
    for (const QuestObject* o : {&copy, &assigned}) {
        EXPECT_EQ(o->mName, "fire");
        EXPECT_EQ(o->mParticles, nullptr);
        EXPECT_FALSE(o->mHasParticles);
        EXPECT_EQ(o->mFlash, nullptr);
        EXPECT_FALSE(o->mFlashShown);
    }
    EXPECT_EQ(a.mParticles.get(), system);
    EXPECT_EQ(freed, 0);

    QuestObject moved(std::move(a));
    EXPECT_EQ(moved.mParticles.get(), system);
    EXPECT_EQ(freed, 0);
    moved.Assign(copy);
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(moved.mParticles, nullptr);

    moved.mFlash = std::make_unique<CountedMovie>(freed);
    moved.Reset(7);
    EXPECT_EQ(freed, 2);
    EXPECT_EQ(moved.mFlash, nullptr);
    EXPECT_EQ(moved.mIndex, 7);
}
