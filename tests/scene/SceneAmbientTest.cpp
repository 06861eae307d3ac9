/*
 * Loads small ambient sound scripts into a scene, steps its scheduler and checks what reaches a
 * recording sound manager instead of an audio device. Load writes a script, has the scene read it
 * and hands back the table entry; Schedule then advances time, and the instance the scheduler
 * created shows plays, volume, pan and release. One update is a hundredth of the script's time
 * unit. An entry has no instance before the update that starts it, so tests schedule first and
 * read mInstance afterwards.
 */
#include "engine/foundation/MersenneTwister.h"
#include "tests/foundation/TextFixtures.h"
#include "tests/scene/RecordingSound.h"
#include "tests/scene/SceneFixture.h"

#include <gtest/gtest.h>

namespace Vell::Test {
namespace {

class SceneAmbient : public ::testing::Test, public SceneFixture {
protected:
    SceneAmbient() {
        mQuest->mSoundManager = &mSound;
        // Ranges in a script are drawn at random, so a fixed seed makes each run draw the same
        // values.
        SeedRandom(1234);
    }
    // The scene stops and releases its sounds when it goes: before the sound manager does.
    ~SceneAmbient() override { mQuest.reset(); }
    // Writes NAME.ini and loads it; returns the first record it added.
    QuestSound& Load(const std::string& text) {
        // The count before loading is the index the first new entry will take. Tests keep the
        // returned reference across later loads, so the table must not move its entries.
        const int first = mQuest->mSoundCount;
        mFiles.Write("amb.ini", text);
        mQuest->LoadAmbients(mFiles.Path("amb"));
        return mQuest->mSounds[static_cast<size_t>(first)];
    }
    void Schedule(int updates) {
        for (int i = 0; i < updates; ++i)
            mQuest->UpdateAmbients(1.0);
    }
    bool Reported(const std::string& part) const {
        for (const std::string& box : mHost.mBoxes)
            if (box.find(part) != std::string::npos)
                return true;
        return false;
    }

    Vell::Test::TextFixtures mFiles;
    RecordingSound mSound;
};

TEST_F(SceneAmbient, LoadingReadsEverySectionAndReportsWhatItCannotUse) {
    mSound.mMissing = {"ambients\\gone.ogg"};
    QuestSound& wind = Load("[wind.ogg]\nvolume=0.2/0.4,0.8\nloop=1\nfade=2\npan=left\n"
                            "[gone.ogg]\nvolume=1\n[sfx\\owl.ogg]\ndelay=3\nVolume=1\n");
    ASSERT_EQ(mQuest->mSoundCount, 3);
    // A bare file name is looked up under ambients, while a name that brings its own folder is
    // used as it stands.
    EXPECT_EQ(mSound.mLoaded, (std::vector<std::string>{"ambients\\wind.ogg", "ambients\\gone.ogg", "sfx\\owl.ogg"}));
    EXPECT_TRUE(wind.mScheduled);
    EXPECT_EQ(wind.mGroup, 1);
    EXPECT_EQ(wind.mLoop, 1.0f);
    EXPECT_EQ(wind.mFade, 2.0f);
    // The slash makes a range and the comma separates choices: 0.2/0.4 is one entry and 0.8 the
    // second.
    ASSERT_EQ(wind.mVolumeList.size(), 2u);
    // The sound that failed to load still takes a slot, which keeps later entries at their
    // section's index, but it is not scheduled.
    EXPECT_FALSE(mQuest->mSounds[1].mScheduled);
    EXPECT_EQ(mQuest->mSounds[2].mStartDelay, 300.0f);
    // Keys are case-sensitive: volume is accepted above, Volume is not.
    EXPECT_TRUE(Reported("Warning. Unknown key 'Volume' in [sfx\\owl.ogg]"));
    EXPECT_TRUE(Reported("Error. Bad characters found in value 'left' of key 'pan' in [wind.ogg]"));
    EXPECT_TRUE(Reported("Error loading sound 'ambients\\gone.ogg'"));

    mHost.mBoxes.clear();
    mQuest->LoadAmbients(mFiles.Path("missing"));
    EXPECT_TRUE(Reported("Ambient loading problem - no such file:"));
    EXPECT_EQ(mQuest->mSoundCount, 3);
}

// The file's faults keep their load error's box, which names the script loaded last; the line on the standard error
// stream names the statement that read the file instead.
TEST_F(SceneAmbient, TheLineOfAFaultNamesTheStatementThatReadTheFile) {
    mFiles.Write("amb.ini", "[wind.ogg]\nvolum=1\n");
    mQuest->mLoadingFile = "scenes/garden/game.scr";
    mQuest->mCurrentFile = "scenes/garden/init.scr";
    mQuest->mCurrentLine = "4";
    mQuest->Execute("play_ambient_ini " + mFiles.Path("amb"));
    mQuest->Execute("play_ambient_ini " + mFiles.Path("none"));
    const std::string file = mFiles.Path("amb") + ".ini", none = mFiles.Path("none") + ".ini";
    const std::string place = "scenes/garden/init.scr, line 4: ";
    EXPECT_EQ(mHost.mEchoes,
              (std::vector<std::string>{place + "Warning. Unknown key 'volum' in [wind.ogg] in '" + file + "'.",
                                        place + "Ambient loading problem - no such file: " + none}));
    EXPECT_EQ(mHost.mBoxes,
              (std::vector<std::string>{"Warning. Unknown key 'volum' in [wind.ogg] in '" + file +
                                            "'.\n\nscenes/garden/game.scr\n\nContinue?",
                                        "Ambient loading problem - no such file: " + none +
                                            "\n\nscenes/garden/game.scr\n\nContinue?"}));
    EXPECT_EQ(mHost.mCaptions.back().rfind("Error in scenes/garden/game.scr (t: ", 0), 0u);
}

TEST_F(SceneAmbient, LoadingStopsAtTheTableCapacity) {
    // Only the count is raised, the entries before it stay unfilled: a.ogg takes the last place
    // and b.ogg finds none.
    mQuest->mSoundCount = Quest::kMaxSounds - 1;
    Load("[a.ogg]\n[b.ogg]\n");
    EXPECT_EQ(mQuest->mSoundCount, Quest::kMaxSounds);
    EXPECT_TRUE(Reported("sound table full at [b.ogg]"));
}

TEST_F(SceneAmbient, DelaysStartInTheirRangeAndPausesReplayOrEnd) {
    QuestSound& later = Load("[later.ogg]\ndelay=2/5\n");
    EXPECT_GE(later.mStartDelay, 200.0f);
    EXPECT_LE(later.mStartDelay, 500.0f);

    QuestSound& once = Load("[once.ogg]\nvolume=0.5\n");
    QuestSound& again = Load("[again.ogg]\npause=3\n");
    Schedule(1);
    ASSERT_NE(once.mInstance, nullptr);
    ASSERT_NE(again.mInstance, nullptr);
    // Fetched now because the entry drops its pointer on release, while the recording object can
    // still be asked.
    auto* onceSound = static_cast<RecordingInstance*>(once.mInstance);
    auto* againSound = static_cast<RecordingInstance*>(again.mInstance);
    EXPECT_EQ(onceSound->mVolume, 0.5);
    EXPECT_FALSE(onceSound->mLooping);
    onceSound->Finish();
    againSound->Finish();
    Schedule(1);
    EXPECT_TRUE(onceSound->mReleased); // the default pause of -1: played once
    EXPECT_EQ(once.mInstance, nullptr);
    // The update above noticed the end and began the pause of 3, or 300 updates: after 299 more
    // the sound is still silent, and the next one replays it.
    Schedule(299);
    EXPECT_EQ(againSound->mPlays, 1);
    Schedule(1);
    EXPECT_EQ(againSound->mPlays, 2); // 300 steps after its end
}

TEST_F(SceneAmbient, ValuesAreClampedAndAnyNegativePlayTimePlaysToTheEnd) {
    QuestSound& loud = Load("[loud.ogg]\nvolume=3\npan=5\nplaytime=-2\n");
    QuestSound& brief = Load("[brief.ogg]\nplaytime=0.5\npan=-0.5\n");
    Schedule(1);
    auto* loudSound = static_cast<RecordingInstance*>(loud.mInstance);
    auto* briefSound = static_cast<RecordingInstance*>(brief.mInstance);
    EXPECT_EQ(loudSound->mVolume, 1.0);
    EXPECT_EQ(loudSound->mPan, 10000);
    // Pan is not linear: -693 is 1000 times ln 0.5 without its fraction, while the value of 5
    // above is clamped to the full 10000.
    EXPECT_EQ(briefSound->mPan, -693);
    EXPECT_FALSE(loud.mLimitPlayTime);
    Schedule(50);
    EXPECT_TRUE(briefSound->mReleased);
    EXPECT_FALSE(loudSound->mReleased);
}

TEST_F(SceneAmbient, FadesRiseToTheirTargetAndStoppingFadesOutInFortySteps) {
    QuestSound& swell = Load("[swell.ogg]\nvolume=0.5\nfade=1\n");
    Schedule(1);
    auto* sound = static_cast<RecordingInstance*>(swell.mInstance);
    EXPECT_EQ(sound->mVolumes.front(), 0.0); // the fade's first step is taken in the starting update
    // A fade of 1 spreads the rise to 0.5 over 100 steps of 0.005. With the starting update this
    // makes 99 steps, so 0.495; the next one reaches the target and clears the step.
    Schedule(98);
    EXPECT_NEAR(sound->mVolume, 0.495, 1e-4);
    EXPECT_NE(swell.mFadeStep, 0);
    Schedule(1);
    EXPECT_EQ(sound->mVolume, 0.5);
    EXPECT_EQ(swell.mFadeStep, 0);

    mQuest->StopAllSounds(true);
    // The fade out divides the current volume by 40: 0.5 / 40 = 0.0125 for each update, negative
    // because it falls.
    EXPECT_FLOAT_EQ(swell.mFadeStep, -0.0125f);
    Schedule(39);
    EXPECT_FALSE(sound->mReleased);
    Schedule(1);
    EXPECT_TRUE(sound->mReleased);
}

TEST_F(SceneAmbient, DeletingTheSceneStopsItsSoundsAndUnloadsIt) {
    QuestSound& loop = Load("[loop.ogg]\nloop=1\n");
    mQuest->UpdateF(1.0f);
    auto* sound = static_cast<RecordingInstance*>(loop.mInstance);
    ASSERT_NE(sound, nullptr);
    EXPECT_FALSE(sound->mReleased);
    mQuest.reset();
    EXPECT_TRUE(sound->mReleased);
}

TEST_F(SceneAmbient, PausingStopsAndResumingPlaysTheKeptInstancesAgain) {
    QuestSound& loop = Load("[loop.ogg]\nloop=1\n");
    mQuest->UpdateF(1.0f); // the scene update drives the scheduler
    auto* sound = static_cast<RecordingInstance*>(loop.mInstance);
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->mLooping);
    mQuest->PauseAllSounds();
    mQuest->ResumeAllSounds();
    // One play from the start and one from resuming, on the same instance.
    EXPECT_EQ(sound->mPlays, 2);
    EXPECT_TRUE(sound->mLooping);

    mQuest->ClearAmbients();
    EXPECT_EQ(mQuest->mSoundCount, 0);
    EXPECT_TRUE(sound->mReleased);
    EXPECT_EQ(mSound.mReleasedIds.size(), 1u);
}

} // namespace
} // namespace Vell::Test
