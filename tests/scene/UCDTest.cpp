// The comic-scene player on a fake millisecond clock with small fixture scenes.
#include "game/scene/UCD.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include <gtest/gtest.h>

#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/SysFont.h"
#include "game/scene/Scramble.h"
#include "game/script/ScriptFiles.h"
#include "tests/GoldenImage.h"

namespace Vell {
namespace {

struct FakeHost : UCDHost {
    uint32_t now = 1000;
    std::map<std::string, std::vector<uint8_t>> files;
    std::vector<std::string> messages, posts;
    bool sceneVisible = true;
    bool muted = false;
    std::vector<std::string> moves;
    int lineWidthChars = 1000; // measured text wraps after this many characters
    std::map<int, bool> playing;
    int nextInstance = 1;

    uint32_t Now() override { return now; }
    bool IsMuted() override { return muted; }
    void SceneMouseMove(int x, int y, bool drag) override {
        moves.push_back((drag ? "drag " : "move ") + std::to_string(x) + "," + std::to_string(y));
    }
    bool FileExists(const std::string& name) override { return files.count(name) != 0; }
    bool ReadFileUpTo(const std::string& name, std::vector<uint8_t>& bytes, size_t limit) override {
        auto it = files.find(name);
        if (it == files.end())
            return false;
        const size_t size = std::min(limit, it->second.size());
        bytes.assign(it->second.begin(), it->second.begin() + static_cast<std::ptrdiff_t>(size));
        largestAsked = std::max(largestAsked, limit);
        return true;
    }
    size_t largestAsked = 0;
    void ShowMessage(const std::string&, const std::string& text) override { messages.push_back(text); }
    void EchoError(const std::string& line) override { echoes.push_back(line); }
    void Warn(const std::string& line) override { warnings.push_back(line); }
    std::vector<std::string> echoes, warnings;
    std::vector<std::string> loads, pictures; // sounds and music loaded; pictures asked for
    std::unique_ptr<MemoryImage> LoadImage(const std::string& name) override {
        pictures.push_back(name);
        if (name.find('/') == std::string::npos)
            return nullptr;
        auto image = std::make_unique<MemoryImage>();
        image->Create(60, 90);
        return image;
    }
    int MeasureWrappedHeight(const std::string& text, int) override {
        return 20 * (1 + static_cast<int>(text.size()) / lineWidthChars);
    }
    bool SceneVisible() override { return sceneVisible; }
    void PostToScene(const std::string& m) override { posts.push_back(m); }
    void LoadSound(int id, const std::string& file) override { loads.push_back("sound " + std::to_string(id) + " " + file); }
    void PlaySoundEffect(int) override {}
    int StartSound(int) override {
        playing[nextInstance] = true;
        return nextInstance++;
    }
    bool SoundPlaying(int i) override { return playing[i]; }
    void StopSound(int i) override { playing[i] = false; }
    void RestartSound(int i) override { playing[i] = true; }
    void ReleaseSound(int) override {}
    void LoadMusic(int id, const std::string& file) override { loads.push_back("music " + std::to_string(id) + " " + file); }
    void PlayMusic(int) override {}
    void FadeOutAllMusic() override {}

    void AddFixture(const std::string& name, const std::string& as) {
        AddFile(std::string(VELL_TEST_DATA_DIR "/ucd/") + name, as);
    }
    void AddFile(const std::string& path, const std::string& as) {
        std::ifstream in(path, std::ios::binary);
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
    void Click(int x = 0, int y = 0) {
        ucd.MouseDown(x, y, 0, 1);
        ucd.MouseUp(x, y, 0, 1);
    }
};

TEST_F(UCDTest, ConversationTypesWaitsAsksAndBranches) {
    host.AddFixture("talk.ucd", "talk.ucd");
    ucd.PlayScene("talk");
    EXPECT_EQ(ucd.ScriptText().substr(ucd.ScriptText().size() - 5), "Bye\r\n");
    RunUntil("Char_in");
    RunUntil("Waiting");
    EXPECT_EQ(Ch(0).x, 100);
    EXPECT_EQ(Ch(0).speech, "Hello there.");
    Tick(10);
    EXPECT_EQ(ucd.State(), "Waiting");
    Click(0, 0);
    RunUntil("WaitPause");
    EXPECT_EQ(Ch(0).speech, "");
    EXPECT_EQ(Ch(1).speech, "Hi!");
    // 500 ms run out on the 51st update; the line end is typed 40 ms later and 40 ms after that ("\r" and "\n"
    // each take a typing delay), the first command 40 ms after the "\n", and the other two at the next updates.
    RunUntil("Asking", 65);
    Click(5, 5); // beside every button: nothing
    EXPECT_EQ(ucd.State(), "Asking");
    Click(120, 20);
    EXPECT_EQ(ucd.Condition(), "no");
    EXPECT_TRUE(ucd.Buttons().empty());
    bool sawBad = false, sawGood = false;
    for (int i = 0; i < 200 && ucd.State() != "Char_out"; ++i) {
        Tick();
        sawBad = sawBad || Ch(1).speech == "Hi!\r\nBad.";
        sawGood = sawGood || Ch(1).speech.find("Good") != std::string::npos;
    }
    EXPECT_TRUE(sawBad);
    EXPECT_FALSE(sawGood);
    EXPECT_EQ(ucd.State(), "Char_out");
    EXPECT_EQ(Ch(1).speech, ""); // "out" empties the speaker's speech
    RunUntil("");
    EXPECT_FALSE(ucd.Visible());
    EXPECT_EQ(host.posts, (std::vector<std::string>{"scene_talk_done", "scene_done"}));
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(UCDTest, DemoGameComicPlaysToItsEnd) {
    host.AddFile(std::string(VELL_TEST_DATA_DIR "/../../data/comics/meeting.ucd"), "comics/meeting.ucd");
    ucd.PlayScene("comics/meeting");
    RunUntil("Waiting");
    EXPECT_EQ(Ch(0).speech, "Hello! You found your way into the garden, and the shell and the coin too.");
    Click();
    RunUntil("Asking");
    // The menu plate, then the two answers.
    ASSERT_EQ(ucd.Buttons().size(), 3u);
    EXPECT_EQ(ucd.Buttons()[0].label, "skip");
    EXPECT_EQ(Ch(1).speech, "Did you look in the shed? Then you know about the lamp. Shall we light it again tonight?");
    Click(ucd.Buttons()[1].x + 5, ucd.Buttons()[1].y + 5);
    EXPECT_EQ(ucd.Condition(), "yes");
    RunUntil("Waiting");
    EXPECT_EQ(Ch(1).speech, "") << "the question stays after its answer";
    EXPECT_EQ(Ch(0).speech, "Then the evening is saved. See you tonight!");
    Click();
    RunUntil("");
    EXPECT_EQ(host.posts, (std::vector<std::string>{"scene_comics/meeting_done", "scene_done"}));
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

TEST_F(UCDTest, TypingSpeedClickHurryAndIgnoreClicks) {
    // The first thing of a scene comes one typing delay after its start; then the command and the blank line start
    // take an update each and no time, and 25 characters at 40 ms take one second up to the wait after them.
    ucd.Start("[char A images/a 0 0 5]\r\n0123456789012345678901234[wait]");
    Tick(6);
    EXPECT_EQ(Ch(0).speech, "");
    Tick();
    EXPECT_EQ(Ch(0).speech, "0");
    const uint32_t start = host.now;
    RunUntil("Waiting");
    EXPECT_EQ(host.now - start, 1000u);
    EXPECT_EQ(Ch(0).speech, "0123456789012345678901234");

    // A click while typing makes the rest up to the next wait appear at the next update, and the delay stays 0.
    host.AddFixture("typing.ucd", "typing.ucd");
    ucd.PlayScene("typing");
    Tick(12);
    const size_t typed = ucd.Characters().back().speech.size();
    EXPECT_GT(typed, 0u);
    EXPECT_LT(typed, 5u);
    Click();
    EXPECT_EQ(ucd.TypingDelay(), 0);
    Tick();
    EXPECT_EQ(ucd.State(), "Waiting");
    EXPECT_EQ(ucd.Characters().back().speech, "One two three four five six seven\r\nrest of it at once");
    EXPECT_EQ(ucd.TypingDelay(), 0);

    ucd.PlayScene("typing");
    ucd.ExecuteCommand("ignore_clicks]");
    Tick(12);
    Click();
    Tick(2);
    EXPECT_EQ(ucd.TypingDelay(), 40);
    EXPECT_EQ(ucd.Characters().back().speech.size(), typed + 1);
}

TEST_F(UCDTest, GotoLoopAndLongInstantSpeechNeverHangAnUpdate) {
    host.AddFixture("loop.ucd", "loop.ucd");
    ucd.PlayScene("loop");
    ucd.ExecuteCommand("typing 0]");
    Tick(3);
    EXPECT_EQ(ucd.State(), "Reading");
    ucd.Start("[char A images/a 0 0 5]");
    Tick(4);
    ucd.Start(std::string(100000, 'x') + "[wait]");
    ucd.ExecuteCommand("typing 0]");
    Tick();
    EXPECT_EQ(ucd.State(), "Reading"); // capped: the rest comes in the next updates
    EXPECT_GT(Ch(0).speech.size(), 10000u);
    EXPECT_LT(Ch(0).speech.size(), 100000u);
    RunUntil("Waiting", 5);
    EXPECT_EQ(Ch(0).speech.size(), 100000u);
}

TEST_F(UCDTest, NegativeTypingDelayTypesAtOnce) {
    const std::string text = "[char Ann images/ann 100 200 20][choose Ann][typing -5]hello[wait]";
    host.files["neg.ucd"] = std::vector<uint8_t>(text.begin(), text.end());
    ucd.PlayScene("neg");
    RunUntil("Waiting", 20);
    EXPECT_EQ(ucd.TypingDelay(), 0);
    EXPECT_EQ(ucd.Characters().back().speech, "hello");
}

TEST_F(UCDTest, CharacterWithoutDirectionAndClicksEndEntrances) {
    host.AddFixture("still.ucd", "still.ucd");
    ucd.PlayScene("still");
    RunUntil("", 50);
    EXPECT_EQ(host.messages, std::vector<std::string>{"Image img not found."});
    // In at once, out at once: the commands come at updates 4 and 6, each state ends at the next update, and the
    // end of the text is found at update 8.
    ucd.Start("[in A][out A]");
    Tick(5);
    EXPECT_EQ(Ch(0).x, 1);
    Tick(3);
    EXPECT_EQ(ucd.State(), "Done");
    EXPECT_EQ(Ch(0).x, 800);
    Tick();
    EXPECT_EQ(ucd.State(), "");
    ucd.Start("[char S images/a 300 0 1][in S][wait]");
    RunUntil("Char_in");
    Click();
    EXPECT_EQ(ucd.State(), "Reading");
    EXPECT_EQ(ucd.Characters().back().x, 300);
}

// A question whose buttons all jump ends at the jump, its buttons gone, and the reading goes on from the label; a
// plain answer still answers, and an @ button at a [wait] jumps and stays.
TEST_F(UCDTest, JumpButtonsEndAQuestionAndAnswersAndWaitsStayAsTheyWere) {
    ucd.Start("[char A images/a 0 0 5][choose A][btn images/b 100 100 @Yes][btn images/b 200 100 @No][ask]Never."
              "[@No]No.[btn images/b 300 100 @Yes][btn images/b 400 100 maybe][ask][if maybe]Maybe.[endif]"
              "[btn images/b 500 100 @Yes][wait]Not this.[@Yes]Yes.[wait]");
    RunUntil("Asking");
    Click(205, 150);
    EXPECT_EQ(ucd.State(), "Reading");
    EXPECT_TRUE(ucd.Buttons().empty());
    EXPECT_EQ(ucd.Condition(), "") << "a jump answers nothing";
    RunUntil("Asking");
    EXPECT_EQ(Ch(0).speech, "No.");
    Click(405, 150);
    EXPECT_EQ(ucd.Condition(), "maybe");
    EXPECT_TRUE(ucd.Buttons().empty());
    RunUntil("Waiting");
    EXPECT_EQ(Ch(0).speech, "No.Maybe.");
    Click(505, 150);
    EXPECT_EQ(ucd.State(), "Reading");
    EXPECT_EQ(ucd.Buttons().size(), 1u);
    RunUntil("Waiting");
    EXPECT_EQ(Ch(0).speech, "No.Maybe.Yes.");
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(UCDTest, HostileFileIsBoundedAndReported) {
    host.AddFixture("hostile.ucd", "hostile.ucd");
    ucd.PlayScene("hostile");
    ucd.ExecuteCommand("typing 0]");
    RunUntil("Done", 50);
    EXPECT_EQ(ucd.Characters().size(), 32u);
    EXPECT_EQ(ucd.Pictures().size(), 32u);
    EXPECT_EQ(ucd.Buttons().size(), 32u);
    EXPECT_EQ(ucd.Images().size(), 5u); // pic (with the stand-in picture), c, p, b, f
    // The out-of-range variables print 0 and "0."; the empty jump lands on the last bracket, the unclosed "if".
    EXPECT_EQ(Ch(0).speech, "00.");
    EXPECT_EQ(Ch(0).x, 50);
    Tick();
    EXPECT_EQ(ucd.State(), "");
    EXPECT_EQ(host.messages.back(), "An 'if' does not have a coresponding 'endif'.");
    auto has = [&](const std::string& m) {
        return std::find(host.messages.begin(), host.messages.end(), m) != host.messages.end();
    };
    EXPECT_TRUE(has("Image pic not found."));
    EXPECT_TRUE(has("Script called for a unidentified character, while loading an animation."));
    EXPECT_TRUE(has("Parameter should be integer."));
    ucd.Start("ab[cd");
    ucd.ExecuteCommand("typing 0]");
    Tick();
    EXPECT_EQ(host.messages.back(), "Script ended within '[]'");
    // A jump that loops over a sound without a wait fills the sound table and no more.
    ucd.Start("Loop:[L][p_sound 1][goto L]");
    ucd.ExecuteCommand("typing 0]");
    Tick(UCD::kMaxSounds + 10); // one round an update
    EXPECT_EQ(ucd.Sounds().size(), static_cast<size_t>(UCD::kMaxSounds));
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

TEST_F(UCDTest, CommandNormalisationAndRecognition) {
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
    ucd.Start("[wait]");
    ASSERT_EQ(ucd.Pictures().size(), 2u);
    EXPECT_EQ(ucd.Pictures()[0].speedX, 1);
    Tick(100);
    EXPECT_EQ(ucd.Pictures()[0].x, 100);
    EXPECT_EQ(ucd.Pictures()[1].x, 0);
    EXPECT_EQ(ucd.Pictures()[1].opacity, 0);
}

// A command that matches nothing does nothing: no box and no error, only a warning with the comic's file and line
// for the author's tools; labels that a goto names and faces ([:-)], [@start]) are no commands, and the comic goes
// on past the mistake.
TEST_F(UCDTest, UnknownCommandDoesNothingAndOnlyWarns) {
    const std::string text = "[start]Hello.\n[wiat 300]\n[:-)][@end][goto start]";
    host.files["comics/typo.ucd"].assign(text.begin(), text.end());
    ucd.PlayScene("comics/typo");
    Tick(200);
    EXPECT_EQ(host.warnings, std::vector<std::string>{"comics/typo.ucd, line 2: Unknown command [wiat 300]"});
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(host.echoes.empty());
}

// The branches no play can take, warned of before any is reached: an [if] on an answer that no button gives (a
// button that skips or jumps answers nothing; check_file answers yes and no), and a jump, by [goto] or by an @
// button, to a label the text lacks (the comic's first character is never a jump's target).
TEST_F(UCDTest, DeadBranchesAreWarnedAtTheirLine) {
    const struct {
        const char* text;
        std::vector<std::string> warnings;
    } cases[] = {
        {"[btn images/b 0 0 yes][btn images/b 0 0][ask]\n[if yes]A[endif][if ok]B[endif]", {}},
        {"[btn images/b 0 0 yes][ask]\n[if yse]A[endif]",
         {"comics/c.ucd, line 2: [if yse]: no button gives the answer 'yse', so its text never plays"}},
        {"[btn images/b 0 0 skip][btn images/b 0 0 @Out][ask][if skip]A[endif][if @Out]B[endif]\n[@Out]",
         {"comics/c.ucd, line 1: [if skip]: the button labelled 'skip' ends the comic instead of answering, so its "
          "text never plays",
          "comics/c.ucd, line 1: [if @Out]: no button gives the answer '@Out', so its text never plays"}},
        {"[check_file x.png][if no]A[endif][if yes]B[endif]", {}},
        {"[goto Bye][goto\tEnd]\n[Bye][End]", {}},
        {"[goto Bye]\n[btn images/b 0 0 @Bye][ask]\n[bye]",
         {"comics/c.ucd, line 1: [goto Bye]: the text holds no [Bye to jump to",
          "comics/c.ucd, line 2: [btn images/b 0 0 @Bye]: the text holds no [@Bye to jump to"}},
        {"[Start]Hello.[goto Start]", {"comics/c.ucd, line 1: [goto Start]: the text holds no [Start to jump to"}},
        // Another answer skips to the first [endif]: one of a later [if], or none at all.
        {"[btn images/b 0 0 yes][btn images/b 0 0 no][ask]\n[if yes]A[if no]B[endif]",
         {"comics/c.ucd, line 2: [if yes]: no [endif] ends it before [if no] on line 2, so another answer skips that "
          "text too, up to the next [endif]"}},
        {"[btn images/b 0 0 yes][ask][if yes]A", {"comics/c.ucd, line 1: [if yes]: no [endif] follows it, so another "
                                                  "answer skips all the text after it"}},
    };
    for (const auto& c : cases) {
        host.warnings.clear();
        host.files["comics/c.ucd"].assign(c.text, c.text + std::char_traits<char>::length(c.text));
        ucd.PlayScene("comics/c");
        ucd.WarnDeadBranches();
        EXPECT_EQ(host.warnings, c.warnings) << c.text;
        EXPECT_TRUE(host.echoes.empty()) << c.text;
    }
}

// A loop that types at once goes one round an update, and a mistake inside it is reported once, however many
// rounds run.
TEST_F(UCDTest, LoopWithAFaultyCommandYieldsEachUpdateAndReportsOnce) {
    const std::string text = "[char A images/a 0 0 5][choose A][typing 0]\n[again]Hello [fade nothing 1 1][goto again]";
    host.files["comics/loop.ucd"].assign(text.begin(), text.end());
    ucd.PlayScene("comics/loop");
    const int updates = 40;
    Tick(updates);
    EXPECT_EQ(ucd.State(), "Reading");
    EXPECT_EQ(host.echoes, std::vector<std::string>{
                               "comics/loop.ucd, line 2: Script called for a unidentified image, while seting a fade."});
    EXPECT_EQ(host.messages.size(), 1u);
    const size_t rounds = Ch(0).speech.size() / std::string("Hello ").size();
    EXPECT_GE(rounds, static_cast<size_t>(updates) / 2); // the first updates type the set-up at its delay
    EXPECT_LE(rounds, static_cast<size_t>(updates) + 1);
}

// The game's folder is the current one: the test runs in a folder of its own for a while.
struct InGameFolder {
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("ucd-files-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                    "-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    InGameFolder() {
        std::filesystem::create_directories(folder / "game");
        std::filesystem::current_path(folder / "game");
    }
    ~InGameFolder() {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }
    void Write(const std::string& name, const std::string& text) {
        std::filesystem::create_directories((folder / name).parent_path());
        std::ofstream(folder / name, std::ios::binary) << text;
    }
};

// Pictures, sounds and music a comic names are held to the rule every name of the game's data keeps: a name that
// leaves the game's folder, by its spelling or through a link to any file its loader would open (a picture's with
// each image ending and its alpha image, a sound's with each sound ending), is told at the comic's line and not
// loaded; a refused picture stands as the placeholder. Names inside, links that stay inside included, load.
TEST_F(UCDTest, FileNamesThatLeaveTheGameFolderAreRefusedAtTheComicsLine) {
    InGameFolder game;
    game.Write("secret.png", "outside");
    game.Write("secret.ogg", "outside");
    game.Write("game/comics/in.png", "picture");
    game.Write("game/sounds/in.ogg", "sound");
    namespace fs = std::filesystem;
    for (const char* link : {"comics/out.png", "comics/_alpha.png", "comics/tail_.gif", "sounds/out.au", "music/out.ogg"}) {
        fs::create_directories(fs::path(link).parent_path());
        fs::create_symlink(game.folder / "secret.png", link);
    }
    fs::create_symlink("in.png", "comics/linked.png");
    fs::create_symlink("../../secret.ogg", "sounds/up.ogg");
    struct Case {
        std::string command;
        std::string refused;  // empty: loaded
        std::vector<std::string> loads;
        std::vector<std::string> pictures;
    };
    const std::vector<Case> cases = {
        {"[img ../secret 0 0]", "../secret", {}, {"images/404"}},
        {"[char a /etc/passwd 0 0 1]", "/etc/passwd", {}, {"images/404"}},
        {"[btn comics/out 1 1 ok]", "comics/out", {}, {"images/404"}},
        {"[bkg comics/alpha 0 0 90 90]", "comics/alpha", {}, {"images/404"}},
        {"[load comics/tail]", "comics/tail", {}, {"images/404"}},
        {"[snd sounds/out]", "sounds/out", {}, {}},
        {"[snd sounds/up]", "sounds/up", {}, {}},
        {"[l_sound 3 ..\\secret]", "..\\secret", {}, {}},
        {"[l_music 2 music/out.ogg]", "music/out.ogg", {}, {}},
        {"[check_file ../secret.png]", "../secret.png", {}, {}},
        {"[img comics/in 0 0]", "", {}, {"comics/in"}},
        {"[load comics/./x/../linked]", "", {}, {"comics/linked"}},
        {"[snd sounds/in]", "", {"sound 200 sounds/in"}, {}},
        {"[l_music 2 comics/../sounds/in.ogg]", "", {"music 2 sounds/in.ogg"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        host.echoes.clear();
        host.messages.clear();
        host.loads.clear();
        host.pictures.clear();
        const std::string text = "Line one.\n" + c.command + "[typing 0]\n";
        host.files["comics/f.ucd"].assign(text.begin(), text.end());
        ucd.PlayScene("comics/f");
        RunUntil("");
        EXPECT_EQ(host.loads, c.loads);
        EXPECT_EQ(host.pictures, c.pictures);
        if (c.refused.empty()) {
            EXPECT_TRUE(host.echoes.empty());
        } else {
            const std::string message = "File name '" + c.refused + "' must stay inside the game's folder";
            EXPECT_EQ(host.echoes, std::vector<std::string>{"comics/f.ucd, line 2: " + message});
            EXPECT_EQ(host.messages, std::vector<std::string>{message});
        }
    }
    // A file outside is no file of the game's: the answer is "no", though it is there.
    host.files["../secret.png"] = {};
    ucd.ExecuteCommand("check_file ../secret.png]");
    EXPECT_EQ(ucd.Condition(), "no");
}

// A comic is read as a scene script is, up to the same ceiling and one byte past it, never whole: the text keeps the
// whole lines within the ceiling, and the cut is told at the first line left out.
TEST_F(UCDTest, LongComicIsReadOnlyUpToTheCeiling) {
    const std::string line = std::string(999, 'a') + "\n";
    std::string text = "First.\n";
    while (text.size() <= kMaxScriptBytes) text += line;
    text += "Last.\n";
    host.files["comics/long.ucd"].assign(text.begin(), text.end());
    ucd.PlayScene("comics/long");
    EXPECT_LE(host.largestAsked, kMaxScriptBytes + 1);
    const size_t kept = text.rfind('\n', kMaxScriptBytes - 1) + 1;
    const long lines = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(kept), '\n');
    EXPECT_EQ(std::count(ucd.ScriptText().begin(), ucd.ScriptText().end(), '\n'), lines);
    EXPECT_EQ(ucd.ScriptText().find("Last."), std::string::npos);
    const std::string message = "The comic grows beyond 16777216 bytes; the rest is left out";
    EXPECT_EQ(host.echoes, std::vector<std::string>{"comics/long.ucd, line " + std::to_string(lines + 1) + ": " + message});
    EXPECT_EQ(host.messages, std::vector<std::string>{message});
    EXPECT_EQ(ucd.State(), "Reading");
}

// A fault is placed on the line of the command at fault, also where reading has gone on to the end of the text.
TEST_F(UCDTest, IfWithoutEndifIsPlacedOnItsOwnLine) {
    const std::string text = "One.\nTwo.\n[if yes]never[endif\n";
    host.files["comics/if.ucd"].assign(text.begin(), text.end());
    ucd.PlayScene("comics/if");
    ucd.ExecuteCommand("typing 0]");
    Tick(3);
    EXPECT_EQ(host.echoes, std::vector<std::string>{"comics/if.ucd, line 3: An 'if' does not have a coresponding 'endif'."});
    EXPECT_EQ(host.messages, std::vector<std::string>{"An 'if' does not have a coresponding 'endif'."});
}

TEST_F(UCDTest, TurnLastsThirtyUpdatesAndFlips) {
    ucd.Start("[char A images/a 100 0 5][swap A 300][wait]");
    Tick(5); // the turn begins at update 5 and counts from the next one
    const bool mirrored = Ch(0).mirrored;
    EXPECT_EQ(Ch(0).turnLength, 300);
    Tick(29);
    EXPECT_GT(Ch(0).turnLength, 0);
    Tick();
    EXPECT_EQ(Ch(0).turnLength, 0);
    EXPECT_NE(Ch(0).mirrored, mirrored);
    EXPECT_EQ(Ch(0).direction, -5);
    // Now it leaves on the other side.
    ucd.ExecuteCommand("out A]");
    Tick();
    EXPECT_EQ(Ch(0).x, -55);
}

TEST_F(UCDTest, HugeNumbersAreReadWithinAnIntsReach) {
    // Far outside any screen, and past what an int holds: read as the largest number the player keeps.
    ucd.Start("[img images/p 1" + std::string(40, '0') + " -" + std::string(30, '9') + "][fade p 1" +
              std::string(30, '0') + " 2][wait]");
    ucd.ExecuteCommand("typing 0]");
    Tick(2);
    ASSERT_EQ(ucd.Pictures().size(), 1u);
    const UCD::Picture& p = ucd.Pictures()[0];
    EXPECT_EQ(p.x, UCD::kLargestNumber);
    EXPECT_EQ(p.y, -UCD::kLargestNumber);
    EXPECT_EQ(p.targetX, 1000000000);
    EXPECT_EQ(p.targetY, -1000000000);
    EXPECT_EQ(p.targetOpacity, UCD::kLargestNumber);
}

TEST_F(UCDTest, WordThatDoesNotFitStartsANewLineOnceDrawn) {
    host.lineWidthChars = 10;
    // The space before the word that does not fit becomes a line break.
    ucd.Start("[char A images/a 0 0 5][typing 0]aaaa bbbb cccc[wait]");
    ucd.SetDrawn(true);
    Tick(5);
    EXPECT_EQ(Ch(0).speech, "aaaa bbbb\r\ncccc");
    ucd.Start("[typing 0]aaaa bbbb cccc[wait]");
    Tick(4);
    EXPECT_EQ(Ch(0).speech, "aaaa bbbb cccc");
}

TEST_F(UCDTest, MutedSceneStandsStillAndItsSoundsStartAgain) {
    ucd.Start("[p_sound 3][pause 100]x");
    Tick(5);
    ASSERT_EQ(ucd.State(), "Pause");
    ASSERT_EQ(ucd.Sounds().size(), 1u);
    const int instance = ucd.Sounds()[0].instance;
    host.muted = true;
    Tick(50);
    EXPECT_EQ(ucd.State(), "Pause"); // the pause does not run out in the background
    EXPECT_FALSE(host.playing[instance]);
    host.muted = false;
    Tick();
    EXPECT_TRUE(host.playing[instance]); // from its beginning
    Tick(10);
    EXPECT_EQ(ucd.State(), "Reading");
    // A sound that has ended is let go of.
    host.playing[instance] = false;
    Tick();
    EXPECT_TRUE(ucd.Sounds().empty());
}

TEST_F(UCDTest, PointerMovesReachTheSceneUnlessKeptStillOutsideTheWindow) {
    ucd.Start("[window 100 100 200 200][wait]");
    Tick(5);
    ucd.MouseMove(150, 150);
    ucd.MouseDrag(50, 50);
    ucd.ExecuteCommand("pause_quest]");
    ucd.MouseMove(150, 150);
    ucd.MouseMove(100, 150); // the window's edge is outside it
    ucd.MouseDrag(50, 50);
    EXPECT_EQ(host.moves, (std::vector<std::string>{"move 150,150", "move 150,150", "drag 50,50", "move 150,150"}));
}

TEST_F(UCDTest, EndMessagesOnlyToAVisibleScene) {
    host.sceneVisible = false;
    ucd.Start("x");
    RunUntil("");
    EXPECT_TRUE(host.posts.empty());
}


// Pictures made in code, a real system font and its real word-wrap measure.
struct DrawingHost : FakeHost {
    SysFont font{"DejaVu Sans", 12};

    static std::unique_ptr<MemoryImage> Solid(int w, int h, uint32_t colour) {
        auto image = std::make_unique<MemoryImage>();
        image->Create(w, h);
        std::fill_n(image->GetPixels(), w * h, colour);
        image->MarkPixelsChanged();
        return image;
    }
    // A white box with a dark two-pixel border and cut corners, in 3 x 3 cels of 10 pixels.
    static std::unique_ptr<MemoryImage> Bubble() {
        auto image = Solid(30, 30, 0xFFFFFFFF);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) {
                const int dx = std::min(x, 29 - x), dy = std::min(y, 29 - y);
                uint32_t& p = image->GetPixels()[y * 30 + x];
                if (dx + dy < 3)
                    p = 0;
                else if (dx < 2 || dy < 2 || dx + dy < 5)
                    p = 0xFF303040;
            }
        image->MarkPixelsChanged();
        return image;
    }
    std::unique_ptr<MemoryImage> LoadImage(const std::string& name) override {
        if (name == "images/bubble")
            return Bubble();
        if (name == "images/ann") {
            auto body = Solid(80, 160, 0xFFC06030);
            for (int y = 10; y < 60; ++y)
                for (int x = 15; x < 65; ++x)
                    body->GetPixels()[y * 80 + x] = 0xFFF0C8A0;
            body->MarkPixelsChanged();
            return body;
        }
        if (name == "images/mouth")
            return Solid(20, 6, 0xFF802020);
        if (name == "images/ok")
            return Solid(60, 24, 0xFF30A050);
        if (name == "images/sun")
            return Solid(50, 50, 0xFFFFD040);
        return nullptr;
    }
    int MeasureWrappedHeight(const std::string& text, int width) override {
        Graphics g;
        g.SetFont(&font);
        return g.MeasureWrappedHeight(width, text, -1);
    }
    Font* DefaultFont() override { return &font; }
};

struct UCDDrawTest : ::testing::Test {
    DrawingHost host;
    UCD ucd{host};
    MemoryImage screen;
    UCDDrawTest() {
        screen.Create(800, 600);
        ucd.Resize(0, 0, 800, 600);
    }

    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            host.now += 10;
            ucd.UpdateF(1);
        }
    }
    // The game scene's frame (a plain backdrop and the characters at their placeholder), then the player above it.
    void Frame() {
        std::fill_n(screen.GetPixels(), 800 * 600, 0xFF405060u);
        screen.MarkPixelsChanged();
        Graphics g(&screen);
        ucd.DrawCharacters(&g);
        ucd.Draw(&g);
    }
    // The pixel's red, green and blue, each within a step of the expected: the blenders may land a step off.
    void ExpectPixel(int x, int y, uint32_t expected, int tolerance = 3) {
        const uint32_t p = screen.GetPixels()[y * 800 + x];
        for (int shift = 0; shift < 24; shift += 8)
            EXPECT_NEAR(static_cast<int>((p >> shift) & 0xFF), static_cast<int>((expected >> shift) & 0xFF), tolerance)
                << x << "," << y << " channel " << shift;
    }
};

TEST_F(UCDDrawTest, GoldenBubbleWithTypedSpeech) {
    ucd.Start("[char Ann images/ann 60 380 400][anim Ann :-| images/mouth 1 1 30 45][in Ann]"
              "[img images/sun 680 40 0 0 1000][btn images/ok 600 500 ok][color 20 20 60][typing 0]"
              "[bkg images/bubble 180 200 320 14 auto - top]"
              "Hello there! This bubble grows to fit the words typed into it, one letter at a time.[wait]");
    Tick(12);
    ASSERT_EQ(ucd.State(), "Waiting");
    Frame(); // the first draw turns on the word-wrap look-ahead for what comes next
    Frame();
    const UCD::Picture& bubble = ucd.Pictures().at(1);
    // Auto-sized around the measured speech and lifted above y 200 by its own height.
    EXPECT_EQ(bubble.bubbleWidth, 320);
    EXPECT_EQ(bubble.y + bubble.bubbleHeight, 200);
    EXPECT_GT(bubble.bubbleHeight, 20 + host.font.GetLineSpacing());
    VellTest::ExpectGoldenImage(screen.GetPixels(), 800, 600, std::string(VELL_TEST_DATA_DIR "/ucd/bubble.png"),
                                "ucd_bubble", {8, 20, true});
}

TEST_F(UCDDrawTest, FadesPressedButtonsAndHalfTurnedCharacters) {
    ucd.Start("[char Ann images/ann 100 100 400][in Ann][btn images/ok 300 300 ok 3 4][img images/sun 500 100]"
              "[FFB 1000][wait][wait]");
    Tick(10);
    ASSERT_EQ(ucd.State(), "Waiting");
    // Half-way through a fade from black the picture shows at sin(pi/4) of its colour over black.
    ASSERT_EQ(ucd.ScreenFadeTime(), 10);
    Tick(49);
    Frame();
    ExpectPixel(10, 10, 0xFF000000u);
    const double f = std::sin(0.25 * 3.14159265);
    ExpectPixel(520, 120, static_cast<uint32_t>(0xFF * f) << 16 | static_cast<uint32_t>(0xD0 * f) << 8 |
                              static_cast<uint32_t>(0x40 * f));
    // A pressed button is drawn at its pressed offset while the button is held.
    Tick(60);
    EXPECT_EQ(ucd.ScreenFadeLength(), 0);
    ucd.MouseDown(310, 310, 0, 1);
    Frame();
    ExpectPixel(302, 303, 0xFF405060u);
    ExpectPixel(303, 304, 0xFF30A050u);
    // Half-way through a turn both facings are drawn at full strength: the body stays solid.
    ucd.MouseUp(310, 310, 0, 1);
    ucd.ExecuteCommand("swap Ann 200]");
    Tick(10);
    Frame();
    ExpectPixel(140, 220, 0xFFC06030u);
}

} // namespace
} // namespace Vell
