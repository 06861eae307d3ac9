// The comic-scene player on a fake millisecond clock with small fixture scenes.
#include "game/scene/UCD.h"

#include <fstream>
#include <iterator>
#include <map>

#include <gtest/gtest.h>

#include "game/scene/Scramble.h"

namespace Vell {
namespace {

struct FakeHost : UCDHost {
    uint32_t now = 1000;
    std::map<std::string, std::vector<uint8_t>> files;
    std::vector<std::string> messages, posts;
    bool sceneVisible = true;
    int lineWidthChars = 1000; // measured text wraps after this many characters
    std::map<int, bool> playing;
    int nextInstance = 1;

    uint32_t Now() override { return now; }
    bool FileExists(const std::string& name) override { return files.count(name) != 0; }
    bool ReadFile(const std::string& name, std::vector<uint8_t>& bytes) override {
        auto it = files.find(name);
        if (it == files.end())
            return false;
        bytes = it->second;
        return true;
    }
    void ShowMessage(const std::string&, const std::string& text) override { messages.push_back(text); }
    bool LoadImage(const std::string& name, int& w, int& h) override {
        w = 60;
        h = 90;
        return name.rfind("images/", 0) == 0;
    }
    int MeasureWrappedHeight(const std::string& text, int) override {
        return 20 * (1 + static_cast<int>(text.size()) / lineWidthChars);
    }
    bool SceneVisible() override { return sceneVisible; }
    void PostToScene(const std::string& m) override { posts.push_back(m); }
    void LoadSound(int, const std::string&) override {}
    void PlaySoundEffect(int) override {}
    int StartSound(int) override {
        playing[nextInstance] = true;
        return nextInstance++;
    }
    bool SoundPlaying(int i) override { return playing[i]; }
    void StopSound(int i) override { playing[i] = false; }
    void RestartSound(int i) override { playing[i] = true; }
    void ReleaseSound(int) override {}
    void LoadMusic(int, const std::string&) override {}
    void PlayMusic(int) override {}
    void FadeOutAllMusic() override {}

    void AddFixture(const std::string& name, const std::string& as) {
        std::ifstream in(std::string(VELL_TEST_DATA_DIR) + "/ucd/" + name, std::ios::binary);
        files[as] = std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
};

struct UCDTest : ::testing::Test {
    FakeHost host;
    UCD ucd{host};
    // One update tick: 10 ms of the application's clock.
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            host.now += 10;
            ucd.UpdateF(1);
        }
    }
    void RunUntil(const std::string& state, int limit = 2000) {
        for (int i = 0; i < limit && ucd.State() != state; ++i)
            Tick();
        ASSERT_EQ(ucd.State(), state);
    }
    const UCD::Character& Ch(int i) { return ucd.Characters().at(i); }
};

TEST_F(UCDTest, DISABLED_ConversationTypesWaitsAsksAndBranches) {
    host.AddFixture("talk.ucd", "talk.ucd");
    ucd.PlayScene("talk");
    EXPECT_EQ(ucd.ScriptText().substr(ucd.ScriptText().size() - 5), "Bye\r\n");
    RunUntil("Char_in");
    RunUntil("Waiting");
    EXPECT_EQ(Ch(0).x, 100);
    EXPECT_EQ(Ch(0).speech, "Hello there.");
    Tick(10);
    EXPECT_EQ(ucd.State(), "Waiting");
    ucd.MouseDown(0, 0);
    ucd.MouseUp(0, 0);
    RunUntil("WaitPause");
    EXPECT_EQ(Ch(0).speech, "");
    EXPECT_EQ(Ch(1).speech, "Hi!");
    RunUntil("Asking", 60); // 500 ms run out
    ucd.MouseDown(5, 5); // beside every button: nothing
    ucd.MouseUp(5, 5);
    EXPECT_EQ(ucd.State(), "Asking");
    ucd.MouseDown(120, 20);
    ucd.MouseUp(120, 20);
    EXPECT_EQ(ucd.Condition(), "no");
    EXPECT_TRUE(ucd.Buttons().empty());
    RunUntil("Char_out");
    EXPECT_EQ(Ch(1).speech, "\r\nBad.");
    RunUntil("");
    EXPECT_FALSE(ucd.Visible());
    EXPECT_EQ(host.posts, (std::vector<std::string>{"scene_talk_done", "scene_done"}));
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(UCDTest, ScrambledTwinPlaysLikeThePlainFileAndPlainWins) {
    host.AddFixture("talk.ucd", "talk.scx");
    ScrambleBytes(host.files["talk.scx"]);
    ucd.PlayScene("talk");
    const std::string twin = ucd.ScriptText();
    host.AddFixture("talk.ucd", "talk.ucd");
    host.files["talk.scx"] = {'x'};
    ucd.PlayScene("talk");
    EXPECT_EQ(ucd.ScriptText(), twin);
    ucd.PlayScene("missing");
    EXPECT_EQ(host.messages.back(), "There's no such dialog: missing");
    Tick();
    EXPECT_EQ(host.posts.back(), "scene_done");
}

TEST_F(UCDTest, DISABLED_TypingSpeedClickHurryAndIgnoreClicks) {
    ucd.Start("[char A images/a 0 0 5]\r\n0123456789012345678901234[wait]");
    Tick(); // the command and the blank line start cost nothing
    const uint32_t start = host.now;
    RunUntil("Waiting");
    EXPECT_NEAR(static_cast<int>(host.now - start), 1000, 40);
    ucd.Start("[char B images/a 0 0 5]abcdefghij[wait]");
    Tick(3);
    ucd.MouseUp(0, 0);
    EXPECT_EQ(ucd.TypingDelay(), 0);
    Tick();
    EXPECT_EQ(ucd.State(), "Waiting");
    ucd.Start("[ignore_clicks]abcdefghij[wait]");
    Tick(3);
    ucd.MouseUp(0, 0);
    EXPECT_EQ(ucd.TypingDelay(), 40);
}

TEST_F(UCDTest, DISABLED_GotoLoopAndLongInstantSpeechNeverHangAnUpdate) {
    host.AddFixture("loop.ucd", "loop.ucd");
    ucd.PlayScene("loop");
    ucd.ExecuteCommand("typing 0]");
    Tick(3);
    EXPECT_EQ(ucd.State(), "Reading");
    std::string text = "[char A images/a 0 0 5][typing 0]" + std::string(100000, 'x') + "[wait]";
    ucd.Start(text);
    Tick();
    EXPECT_EQ(ucd.State(), "Reading"); // capped: the rest comes next update
    RunUntil("Waiting", 20);
}

TEST_F(UCDTest, DISABLED_CharacterWithoutDirectionAndClicksEndEntrances) {
    host.AddFixture("still.ucd", "still.ucd");
    ucd.PlayScene("still");
    RunUntil("", 50);
    ucd.Start("[in A][out A]");
    Tick(4);
    EXPECT_EQ(ucd.State(), "");
    ucd.Start("[char S images/a 300 0 1][in S][wait]");
    RunUntil("Char_in");
    ucd.MouseUp(0, 0);
    EXPECT_EQ(ucd.State(), "Reading");
    EXPECT_EQ(ucd.Characters().back().x, 300);
}

TEST_F(UCDTest, DISABLED_HostileFileIsBoundedAndReported) {
    host.AddFixture("hostile.ucd", "hostile.ucd");
    ucd.PlayScene("hostile");
    ucd.ExecuteCommand("typing 0]");
    RunUntil("", 50);
    EXPECT_EQ(ucd.Characters().size(), 32u);
    EXPECT_EQ(host.messages.back(), "Script ended within '[]'");
    auto has = [&](const std::string& m) {
        return std::find(host.messages.begin(), host.messages.end(), m) != host.messages.end();
    };
    EXPECT_TRUE(has("Image pic not found."));
    EXPECT_TRUE(has("Script called for a unidentified character, while loading an animation."));
    EXPECT_TRUE(has("Parameter should be integer."));
    EXPECT_TRUE(has("An 'if' does not have a coresponding 'endif'."));
    UCD::Picture p;
    p.wobbleX = p.wobbleY = 5;
    for (int period : {0, -3}) {
        p.wobblePeriod = period;
        double dx = 1, dy = 1;
        UCD::WobbleOffset(p, 12345, dx, dy);
        EXPECT_EQ(dx, 0);
        EXPECT_EQ(dy, 0);
    }
}

TEST_F(UCDTest, DISABLED_CommandNormalisationAndRecognition) {
    ucd.Start("");
    ucd.ExecuteCommand("char\tA,images/a  0 0 5]");
    ucd.ExecuteCommand("FFB 1000]");
    EXPECT_EQ(ucd.ScreenFadeMode(), "from_black");
    EXPECT_EQ(Ch(0).animation, "FFB 1000");
    ucd.ExecuteCommand("color 0 0 0]");
    EXPECT_EQ(Ch(0).color, (std::array<int, 4>{0, 0, 0, 255}));
    ucd.ExecuteCommand("color 0 0 0 128]");
    EXPECT_EQ(Ch(0).color[3], 128);
    ucd.ExecuteCommand("wait]");
    EXPECT_EQ(ucd.State(), "Waiting");
    ucd.ExecuteCommand("wait 500]");
    EXPECT_EQ(ucd.State(), "WaitPause");
    ucd.ExecuteCommand("img images/bubble 0 0]");
    ucd.ExecuteCommand("img images/other 0 0]");
    ucd.ExecuteCommand("slide bubble 100 1000]");
    ucd.ExecuteCommand("fade other 0 0.1]");
    ucd.Start("");
    EXPECT_EQ(ucd.Pictures()[0].speedX, 1);
    Tick(100);
    EXPECT_EQ(ucd.Pictures()[0].x, 100);
    EXPECT_EQ(ucd.Pictures()[1].x, 0);
    EXPECT_EQ(ucd.Pictures()[1].opacity, 0);
}

TEST_F(UCDTest, DISABLED_TurnLastsThirtyUpdatesAndFlips) {
    ucd.Start("[char A images/a 100 0 5][swap A 300][wait]");
    Tick();
    const bool mirrored = Ch(0).mirrored;
    Tick(28);
    EXPECT_GT(Ch(0).turnLength, 0);
    Tick();
    EXPECT_EQ(Ch(0).turnLength, 0);
    EXPECT_NE(Ch(0).mirrored, mirrored);
    EXPECT_EQ(Ch(0).direction, -5);
}

TEST_F(UCDTest, DISABLED_WordThatDoesNotFitStartsANewLineOnceDrawn) {
    host.lineWidthChars = 10;
    ucd.Start("[char A images/a 0 0 5][typing 0]aaaa bbbb cccc[wait]");
    ucd.SetDrawn(true);
    Tick();
    EXPECT_EQ(Ch(0).speech, "aaaa bbbb\rcccc");
}

TEST_F(UCDTest, EndMessagesOnlyToAVisibleScene) {
    host.sceneVisible = false;
    ucd.Start("x");
    RunUntil("");
    EXPECT_TRUE(host.posts.empty());
}

} // namespace
} // namespace Vell
