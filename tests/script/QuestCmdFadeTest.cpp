// Fade, animation and particle commands: visibility and fades, fade steps, strip frames, typing, particles, delays.
#include "ObjectCmdTestSupport.h"
#include "engine/graphics/ParticleFile.h"

namespace VellTest {
namespace {

using FadeTest = ObjectCmdTest;

TEST_F(FadeTest, FadesSetRatesAndTimesOfZeroArriveAtOnce) {
    QuestObject& o = Make("o");
    o.mOpacity = 0.5;
    Run("fade_in o 2");
    EXPECT_DOUBLE_EQ(o.mOpacitySpeed, 0.25);
    o.mOpacity = 0;
    Run("fade_in o");
    EXPECT_DOUBLE_EQ(o.mOpacitySpeed, 0.01);
    Run("fade_out o");
    EXPECT_DOUBLE_EQ(o.mOpacitySpeed, -0.01);
    Run("fade_in o 0");
    EXPECT_DOUBLE_EQ(o.mOpacity, 1);
    EXPECT_EQ(o.mOpacitySpeed, 0);
    // Without a time the fade keeps its own direction, even on an object already at its level.
    Run("fade_in o");
    EXPECT_DOUBLE_EQ(o.mOpacitySpeed, 0.01);
    // A negative time counts by its size.
    Run("fade_out o -4");
    EXPECT_DOUBLE_EQ(o.mOpacitySpeed, -0.25);
    EXPECT_TRUE(o.mVisible);
    Run("fade_out o 0");
    EXPECT_EQ(o.mOpacity, 0);
    EXPECT_FALSE(o.mVisible);
    EXPECT_EQ(o.mOpacitySpeed, 0);
    Run("fade_out o");
    EXPECT_DOUBLE_EQ(o.mOpacitySpeed, -0.01);
    mQuest->SetString("$s", "hi");
    Run("fade_in $s 0");
    EXPECT_EQ(String("$s").mOpacity, 1);
    EXPECT_EQ(String("$s").mFadeSpeed, 0);
}

// What the scene shows after the fade has run its course, not only the rate the command set: a fade without time
// towards the level the object already has keeps it there.
TEST_F(FadeTest, FadesWithoutTimeSettleWhereTheyAim) {
    const struct {
        const char* statement;
        double start;
        bool visible;
        double opacity;
    } cases[] = {
        {"fade_in o", 1, true, 1},
        {"fade_in o", 0.5, true, 1},
        {"fade_out o", 1, false, 0},
    };
    for (const auto& c : cases) {
        SetUp();
        QuestObject& o = Make("o");
        o.mOpacity = o.mTotalOpacity = c.start;
        Run(c.statement);
        for (int i = 0; i < 150; ++i) mQuest->UpdateF(1.0f);
        EXPECT_EQ(o.mVisible, c.visible) << c.statement << " from " << c.start;
        EXPECT_DOUBLE_EQ(o.mOpacity, c.opacity) << c.statement << " from " << c.start;
        EXPECT_DOUBLE_EQ(o.mTotalOpacity, c.opacity) << c.statement << " from " << c.start;
    }
}

TEST_F(FadeTest, HidingOrFadingTheHeldObjectDropsIt) {
    for (const char* statement : {"hide o", "fade_out o 3"}) {
        SetUp();
        Make("o");
        Run("take o center");
        Run(statement);
        EXPECT_EQ(Messages(), "o_is_dropped") << statement;
        EXPECT_EQ(mQuest->mHeldObject, -1);
    }
    Run("hide inventory");
    EXPECT_FALSE(mQuest->mInventoryShown);
}

TEST_F(FadeTest, FadeStepsAndReadiness) {
    QuestObject& o = Make("o");
    o.mOpacity = 0.3;
    Run("add_fade_step o 0 1");
    Run("add_fade_step o 1 current");
    EXPECT_EQ(o.mFadeKnotValues, (std::vector<double>{1, 0.3}));
    EXPECT_TRUE(o.mFadeTrackActive);
    Run("pause_fading o");
    EXPECT_FALSE(o.mFadeTrackActive);
    Run("clear_fade_steps o");
    EXPECT_TRUE(o.mFadeKnotTimes.empty());
    Run("force_readiness o false");
    EXPECT_EQ(o.mForcedReadiness, 2);
    EXPECT_FALSE(mQuest->EvalCondition("o_is_ready"));
    Run("force_readiness o");
    EXPECT_EQ(o.mForcedReadiness, 1);
}

TEST_F(FadeTest, StripFramesWrapAndAnimateNeedsOneFrame) {
    QuestObject& o = MakeWithImage("o", 10, 50, 0xFFFFFFFF);
    Run("animate o 5");
    EXPECT_EQ(o.mImage->mNumRows, 5);
    EXPECT_EQ(o.mHeight, 10);
    struct Case {
        const char* mStatement;
        double mFrame;
    };
    const Case cases[] = {{"set_frame o 7", 2}, {"set_frame o -1", 4}, {"inc_frame o", 0}, {"inc_frame o 12", 2},
                          {"dec_frame o 8", 4}, {"set_frame o 2000000000", 0}};
    for (const Case& c : cases) {
        Run(c.mStatement);
        EXPECT_DOUBLE_EQ(o.mFrame, c.mFrame) << c.mStatement;
    }
    Run("play_strip o 2 looped");
    EXPECT_DOUBLE_EQ(o.mFrameSpeed, 2.5);
    EXPECT_TRUE(o.mFrameLoop);
    Run("play_strip o 0");
    EXPECT_EQ(o.mFrameSpeed, 0);
    EXPECT_TRUE(Boxes().empty());
    Run("animate o 0");
    Run("animate o -3");
    EXPECT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(o.mImage->mNumRows, 5) << "a refused count changes nothing";
    // An object whose picture has no rows set: stepping still ends.
    QuestObject& bare = Make("bare");
    Run("inc_frame bare 1000000");
    EXPECT_EQ(bare.mFrame, 0);
}

TEST_F(FadeTest, TypingWrapsBeforeTheWordThatReachesTheWidth) {
    mQuest->SetString("$s", "aa bb cc dddddddddd e");
    QuestString& s = String("$s");
    s.mWrapWidth = 61;  // "aa bb " fits, "aa bb cc " does not
    Run("play_strip $s 3");
    EXPECT_EQ(s.mText, "aa bb\r\ncc\r\ndddddddddd\r\ne ");
    EXPECT_EQ(s.mOpacity, 1);
    EXPECT_DOUBLE_EQ(s.mTypingRate, 3);
    EXPECT_EQ(s.mShownChars, 0);
    mQuest->SetString("$t", "one\ntwo");
    Run("play_strip $t 1");
    EXPECT_EQ(String("$t").mText, "one\ntwo ") << "a text with its own breaks keeps them";
}

TEST_F(FadeTest, ParticlesLoadFromSceneFilesAndReportWhenMissing) {
    QuestObject& o = Make("o");
    o.mWidth = 40;
    o.mHeight = 20;
    Run("add_ps o fire.xml center");
    ASSERT_EQ(Boxes(), (std::vector<std::string>{"No such particle effect \"fire.xml\""}));
    mHost.mFiles["fire.xml"] =
        "<ParticleSystem><Emitter><Visual/><Emission/><Motion/><Physics/></Emitter></ParticleSystem>";
    mHost.mBoxes.clear();
    Run("add_ps o fire.xml center");
    if (o.mParticles) {
        EXPECT_TRUE(o.mHasParticles);
        EXPECT_EQ(o.mParticleOffsetX, 20);
        EXPECT_EQ(o.mParticleOffsetY, 10);
        Run("play_ps o");
        EXPECT_EQ(Boxes(), (std::vector<std::string>{"Please specify ps_play_time for 'o'. Either globally or in this command."}));
        Run("set_ps_play_time o 5");
        Run("play_ps o");
        EXPECT_EQ(o.mEmissionCountdown, 5);
    }
    // A file above the size bound is refused having been read one byte past the bound, not whole.
    Make("big");
    mHost.mFiles["big.xml"] = "<Effect>" + std::string(4 * ParticleFileLimits::kMaxFileBytes, ' ') + "</Effect>";
    mHost.mLargestRead = 0;
    Run("add_ps big big.xml");
    EXPECT_FALSE(Object("big").mHasParticles);
    ASSERT_FALSE(mHost.mWarnings.empty());
    EXPECT_NE(mHost.mWarnings.back().find("file larger than the limit"), std::string::npos) << mHost.mWarnings.back();
    EXPECT_EQ(mHost.mLargestRead, ParticleFileLimits::kMaxFileBytes + 1);
    Make("plain");
    mHost.mBoxes.clear();
    Run("start_ps_emit plain");
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Object 'plain' has no particles attached to it."}));
}

// Warnings are told once for each statement and text: the statements that share a line each tell theirs, an effect
// file's notes are told every one, and a statement whose words change, run by a delay too, tells a bounded few.
TEST_F(FadeTest, EveryStatementOfALineTellsItsOwnWarnings) {
    Make("a");
    Make("b");
    Make("c");
    // One emitter whose collision lines, one a line of the file, have no size: a note for each.
    const auto effect = [](int lines) {
        std::string text = "<Effect><ParticleEmitter><GeneralSettings/><VisualParams/><MovingAandDynamic/>\n"
                           "<GravityAndPhisic><collisionList size=\"99\">\n";
        for (int i = 0; i < lines; ++i) text += "<line><point/><point/></line>\n";
        return text + "</collisionList></GravityAndPhisic></ParticleEmitter></Effect>\n";
    };
    mHost.mFiles["notes.xml"] = effect(12);
    mHost.mFiles["many.xml"] = effect(20);
    mHost.mFiles["none.xml"] = "<Effect/>";
    std::string posts;
    for (int k = 0; k < 10; ++k) posts += "[post a" + std::to_string(k) + " x] ";
    mHost.mFiles["game.scr"] = posts + "\n[add_ps a notes.xml] [add_ps b none.xml]\n[add_ps c many.xml]\n"
                                       "[let {k = k + 1}] [delay 0 post d_{k} extra]\n";
    mQuest->LoadScript("game.scr");
    for (int update = 0; update < 40; ++update) mQuest->UpdateF(1.0f);
    const auto toldAt = [this](int line) {
        const std::string place = "game.scr, line " + std::to_string(line) + ": ";
        return std::count_if(mHost.mWarnings.begin(), mHost.mWarnings.end(),
                             [&place](const std::string& told) { return told.rfind(place, 0) == 0; });
    };
    EXPECT_EQ(toldAt(1), 10);
    EXPECT_EQ(toldAt(2), 13);
    const std::string none = "game.scr, line 2: Warning: 'add_ps' read 0 emitters from the particle effect "
                             "\"none.xml\", and 'b' shows no particles";
    EXPECT_NE(std::find(mHost.mWarnings.begin(), mHost.mWarnings.end(), none), mHost.mWarnings.end());
    EXPECT_EQ(toldAt(3), static_cast<long>(ParticleFileLimits::kMaxNotes));
    EXPECT_EQ(toldAt(4), static_cast<long>(ToldOnce<int>::kTextsPerPlace));
    EXPECT_TRUE(mHost.mBoxes.empty()) << mHost.mBoxes.front();
}

TEST_F(FadeTest, DelayQueuesTheStatementWithItNamedAndSeparatorsQuoted) {
    Make("door");
    Run("show door");
    Run("delay 2 show it");
    Run("delay 1 write $s \"a b\"");
    ASSERT_EQ(mQuest->mDelayed.size(), 2u);
    EXPECT_EQ(mQuest->mDelayed[0].mText, "show|door");
    EXPECT_DOUBLE_EQ(mQuest->mDelayed[0].mTime, 2);
    EXPECT_EQ(mQuest->mDelayed[1].mText, "write|$s|\"a b\"");
}

} // namespace
} // namespace VellTest
