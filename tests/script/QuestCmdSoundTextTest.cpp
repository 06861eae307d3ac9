// Sound, music, text and Flash commands, checked through recorders of the sound manager, music and application.
#include "ObjectCmdTestSupport.h"
#include "../scene/RecordingSound.h"
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace VellTest {
namespace {

// Script statements run against recorders here, and their effects are read from the quest's
// tables, the host's call list or the boxes. The quest points at a sound manager the fixture owns,
// which decides the order of tear-down.
class SoundTextTest : public ObjectCmdTest {
protected:
    void SetUp() override {
        ObjectCmdTest::SetUp();
        mQuest->mSoundManager = &mSound;
    }
    // The scene stops and releases its sounds when it goes: before the sound manager does.
    void TearDown() override { mQuest.reset(); }
    // Gives a reference into the quest's own table, so a test can change a sound as well as read
    // it. The name must be loaded already: the index is cast unchecked, and a negative one would
    // turn into a huge one.
    QuestSound& Sound(const std::string& name) {
        return mQuest->mSounds[static_cast<size_t>(mQuest->FindSound(name))];
    }
    // As a member of the derived class this is destroyed before the base class's mQuest, so the
    // quest has to be let go in TearDown, while the manager is still alive.
    Vell::Test::RecordingSound mSound;
};

TEST_F(SoundTextTest, LoadSoundReusesTheSlotOfAName) {
    Run("load_sound a.wav as door");
    Run("load_sound b.wav as door");
    EXPECT_EQ(mQuest->mSoundCount, 1);
    EXPECT_EQ(Sound("door").mId, 1);
    mSound.mMissing = {"gone.wav"};
    Run("load_sound gone.wav");
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Error loading sound 'gone.wav'.\nPlease check its file path."}));
    // The failed load still takes a slot: the count goes from 1 to 2.
    EXPECT_EQ(mQuest->mSoundCount, 2);
}

TEST_F(SoundTextTest, PlayStopAndVolume) {
    Run("load_sound a.wav as bell");
    Run("play_sound bell");
    EXPECT_EQ(mHost.mCalls, (std::vector<std::string>{"effect 0"}));
    EXPECT_EQ(Messages(), "bell_played");
    // The unknown word is reported, yet the sound is scheduled all the same, without a loop.
    Run("play_sound bell once");
    EXPECT_TRUE(Sound("bell").mScheduled);
    EXPECT_EQ(Sound("bell").mLoop, 0);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Unknown parameter 'once'"}));
    Vell::Test::RecordingInstance instance(&mSound, 0);
    instance.mPlaying = true;
    Sound("bell").mInstance = &instance;
    Run("play_sound bell looped");
    EXPECT_EQ(Sound("bell").mLoop, 0) << "a playing sound is left alone";
    EXPECT_EQ(Boxes().size(), 1u);
    // Out of range is both reported and clamped: 1.5 reaches the instance as 1.0.
    Run("sound_volume bell 1.5");
    EXPECT_EQ(instance.mVolume, 1.0);
    EXPECT_EQ(Boxes().back(), "Volume must be in [0.0,1.0] range.");
    // Stopping is put as a play time limit of 0 on the sound, which is what the checks read.
    Run("stop_sound bell");
    EXPECT_TRUE(Sound("bell").mLimitPlayTime);
    EXPECT_EQ(Sound("bell").mPlayTime, 0);
    // The instance lives on this function's stack, while TearDown destroys the quest after the
    // function has returned. A pointer left here would dangle when the scene releases its sounds.
    Sound("bell").mInstance = nullptr;
}

TEST_F(SoundTextTest, VolumesAndMusic) {
    mHost.mCalls.clear();
    Run("set_sfx_volume 0.5");
    Run("set_ambient_volume 0.25");
    EXPECT_EQ(mHost.mCalls, (std::vector<std::string>{"volume sfx 0.500000", "volume ambient 0.250000"}));
    // The track is emptied and loaded before anything fades; then all music fades out and the new
    // song fades in, looped.
    Run("music theme.ogg");
    EXPECT_EQ(mQuest->mMusicTrack, 4);
    EXPECT_EQ(mHost.mMusic.mCalls, (std::vector<std::string>{"unload 4", "load 4 theme.ogg",
                                                              "fade_out_all stop 0.004000",
                                                              "fade_in 4 -1 0.002000 loop"}));
    // A child scene built by hand, so it needs its own ResetScene. With the parent linked, the
    // same song is found on track 4: the calls hold the two fades but no unload or load.
    Quest child(nullptr, 1, &mHost);
    child.ResetScene();
    child.mParentQuest = mQuest.get();
    mHost.mMusic.mCalls.clear();
    child.Execute("music theme.ogg");
    EXPECT_EQ(child.mMusicTrack, 4);
    EXPECT_EQ(mHost.mMusic.mCalls, (std::vector<std::string>{"fade_out_all stop 0.004000",
                                                              "fade_in 4 -1 0.002000 loop"}));
    // The track number moves on to 5 even though the load fails. The child shares mHost, so its
    // box lands in the same list.
    child.Execute("music missing.ogg");
    EXPECT_EQ(child.mMusicTrack, 5);
    EXPECT_EQ(Boxes().back(), "Can't load music file at 'missing.ogg'");
}

// A song the libraries refuse for its size keeps the box's own words, while the standard error stream and the log say
// why; a song refused for anything else is told as before, and nothing is logged for it.
TEST_F(SoundTextTest, MusicOverTheLibrariesCapIsToldWhy) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vell_music_cap_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // The script gives bare file names, so the test works inside the folder and keeps the old
    // directory to go back to.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    std::ofstream("huge.ogg", std::ios::binary).put('\0');
    // One byte over the cap: 268435456 + 1 = 268435457, the size the message below quotes. The
    // stream above was a temporary, closed at the end of its statement, so the file is there to be
    // resized.
    std::filesystem::resize_file("huge.ogg", kMaxMusicFileBytes + 1);  // a hole: nothing written
    // One byte on disk, so neither its size nor its absence explains the refusal.
    std::ofstream("missing.ogg", std::ios::binary).put('\0');
    mHost.mCalls.clear();
    Run("music huge.ogg");
    Run("music missing.ogg");
    // Leaving the folder comes before removing it, so the process does not stand in a deleted
    // directory.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Can't load music file at 'huge.ogg'",
                                                 "Can't load music file at 'missing.ogg'"}));
    const std::string why = "Can't load music file at 'huge.ogg': it is 268435457 bytes, more than the music "
                            "libraries take (268435456 bytes, 256 MiB)";
    EXPECT_EQ(mHost.mEchoes, (std::vector<std::string>{why, "Can't load music file at 'missing.ogg'"}));
    EXPECT_EQ(mHost.mCalls, std::vector<std::string>{"log " + why});
}

TEST_F(SoundTextTest, WriteFillsNumbersTextsNamesAndCounters) {
    Run("write $s \"# of #\" 3 5");
    EXPECT_EQ(String("$s").mText, "3 of 5");
    mQuest->SetString("$who", "Ann");
    Run("make_counter coins 7");
    Make("lamp");
    Run("name lamp old lamp");
    EXPECT_EQ(Object("lamp").mLabel, "old lamp");
    // Marks take values of their own kind from left to right: '$' takes $who, '#' takes the
    // counter's 7, the second '$' takes the label. The last '#' finds none, which leaves the blank
    // at the end of the text.
    Run("write $s \"$ has # and $ #\" $who coins lamp_name");
    EXPECT_EQ(String("$s").mText, "Ann has 7 and old lamp ");
    // Every value is taken; the last '#' has none, which writes nothing (warned of below).
    EXPECT_EQ(mHost.mWarnings, std::vector<std::string>{"Warning: 'write' has 1 value for 2 '#', and a '#' without its "
                                                         "value writes nothing: [write $s $ has # and $ # $who coins "
                                                         "lamp_name]"});
    mHost.mWarnings.clear();
    // A value that no mark of its kind takes is a word the command does not use: the first such is named, whatever
    // comes after it, and the text is written all the same.
    Run("write $s a 1 2");
    // Kinds are matched, not positions: '#' passes over $who to take 1, '$' takes $who, and 2 is
    // left.
    Run("write $s \"# $\" $who 1 2");
    Run("write $s \"# #\" 1 $who 2");
    EXPECT_EQ(String("$s").mText, "1 2");
    EXPECT_EQ(mHost.mWarnings, (std::vector<std::string>{"Warning: 'write' ignores the word '1': [write $s a 1 2]",
                                                         "Warning: 'write' ignores the word '2': [write $s # $ $who 1 2]",
                                                         "Warning: 'write' ignores the word '$who': [write $s # # 1 $who 2]"}));
    // A mark no value of its kind is left for writes nothing: the value left out is warned of, for each kind.
    mHost.mWarnings.clear();
    Run("write $s \"Found # of 3\"");  // the closing quote leaves an empty value word
    EXPECT_EQ(String("$s").mText, "Found  of 3");
    Run("write $s \"Found # of #\" 3");
    EXPECT_EQ(String("$s").mText, "Found 3 of ");
    // 3 is a number, so '$' stays empty and '#' takes it, which leaves 4 over. One statement gives
    // two warnings, the empty mark before the unused word.
    Run("write $s \"$: #\" 3 4");
    EXPECT_EQ(String("$s").mText, ": 3");
    EXPECT_EQ(mHost.mWarnings,
              (std::vector<std::string>{"Warning: 'write' has 0 values for 1 '#', and a '#' without its value writes "
                                        "nothing: [write $s Found # of 3]",
                                        "Warning: 'write' has 1 value for 2 '#', and a '#' without its value writes "
                                        "nothing: [write $s Found # of # 3]",
                                        "Warning: 'write' has 0 values for 1 '$', and a '$' without its value writes "
                                        "nothing: [write $s $: # 3 4]",
                                        "Warning: 'write' ignores the word '4': [write $s $: # 3 4]"}));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(SoundTextTest, TextLooksAndCompare) {
    mQuest->SetString("$s", "a");
    Run("set_corner $s rd");
    EXPECT_EQ(String("$s").mAnchor, 'S');
    Run("set_corner $s Rd");
    EXPECT_EQ(String("$s").mAnchor, 'S');
    Run("color $s 1 2 3");
    EXPECT_EQ(String("$s").mColor.mAlpha, 255);
    Run("font_number $s 3");
    Run("font_number $s 99");
    EXPECT_EQ(String("$s").mFontNumber, 3);
    Run("time_to_live $s 9");
    EXPECT_EQ(String("$s").mTimeToLive, 9);
    EXPECT_EQ(Boxes().size(), 2u);
    Run("compare $s a");
    EXPECT_EQ(Messages(), "$s=a strings_equal");
}

TEST_F(SoundTextTest, FlashMoviesGoToTheApplication) {
    QuestObject& o = Make("tv");
    o.mX = 10.7;
    o.mY = 20;
    o.mWidth = 64;
    o.mHeight = 48;
    mHost.mCalls.clear();
    Run("add_flash tv intro.swf");
    // The file is looked up among the host's files first: the application gets no call for this
    // statement, as the list below shows.
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"No such file: intro.swf for 'add_flash'"}));
    mHost.mFiles["intro.swf"] = "movie";
    Run("add_flash tv intro.swf transparent");
    Run("restart_flash tv");
    // The movie is known to the application by the object's index, and its position is truncated,
    // 10.7 to 10.
    EXPECT_EQ(mHost.mCalls, (std::vector<std::string>{"flash " + std::to_string(o.mIndex) + " intro.swf 10 20 64x48 transparent",
                                                       "restart_flash " + std::to_string(o.mIndex)}));
    EXPECT_TRUE(o.mFlashShown);
    Run("hide_flash tv");
    EXPECT_FALSE(o.mFlashShown);
}

} // namespace
} // namespace VellTest
