// The scene authors' guide (docs/scripting.md and the mini-game pages in docs/minigames/) names every command the
// interpreter knows, so it cannot fall behind as commands are added; and a scene written from the guide alone runs
// without a single script error.
#include "engine/audio/SoundInstance.h"
#include "engine/foundation/MersenneTwister.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/ParticleSystem.h"
#include "engine/platform/Clock.h"
#include "engine/platform/MessageBox.h"
#include "game/script/Quest.h"
#include "game/scene/UCD.h"
#include "game/script/QuestCommands.h"
#include "game/script/SceneRun.h"
#include "tests/scene/FixtureGame.h"
#include "tests/ReadText.h"
#include "tests/ScriptBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string GuideText() {
    const fs::path docs(VELL_DOCS_DIR);
    std::string text = VellTest::ReadText(docs / "scripting.md");
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(docs / "minigames", ec))
        if (entry.path().extension() == ".md") text += VellTest::ReadText(entry.path());
    return text;
}

// The guide with each line break and the indent after it as one blank, for quotes that wrap.
std::string FlatGuide() {
    std::string flat;
    for (const char c : GuideText()) {
        if (c != '\n' && c != ' ') flat += c;
        else if (flat.empty() || flat.back() != ' ') flat += ' ';
    }
    return flat;
}

TEST(ScriptGuide, NamesEveryCommandOfTheTable) {
    const std::string guide = GuideText();
    ASSERT_FALSE(guide.empty()) << "no guide under " << VELL_DOCS_DIR;
    const Vell::QuestCommandTable& table = Vell::QuestCommands();
    std::vector<std::string> missing;
    for (int i = 0; i < table.Size(); ++i) {
        const std::string keyword(table.Row(i).mKeyword);
        if (guide.find("`" + keyword + "`") == std::string::npos) missing.push_back(keyword);
    }
    std::string list;
    for (const std::string& keyword : missing) list += " " + keyword;
    EXPECT_TRUE(missing.empty()) << missing.size() << " commands are not in the guide:" << list;
}

// The speeds that the mini-games' tests show to move a fixed amount each pass, whatever the frame's step, are "per
// pass" on their pages; those that count the step are "per update".
TEST(ScriptGuide, TheMiniGamePagesSayWhatEachSpeedCounts) {
    const fs::path pages = fs::path(VELL_DOCS_DIR) / "minigames";
    const struct {
        const char* page;
        const char* row;  // the start of the command's row in the page's table
        const char* counts;
    } speeds[] = {
        {"memento.md", "| `set_mg_memento_move_speed` |", "pixels per pass"},
        {"memento.md", "| `set_mg_memento_mirror_speed` |", "per pass"},
        {"memento.md", "| `set_mg_memento_select_anim` |", "per update"},
        {"match3.md", "| `set_mg_match3_ret_speed` |", "pixels per pass"},
        {"flashlight.md", "| `set_mg_flashlight_anim` |", "per pass"},
        {"gears.md", "| `set_mg_gears_speed` |", "degrees per pass"},
        {"gears.md", "| `set_mg_gears_rs` |", "pixels per pass"},
        {"scrabble.md", "| `set_mg_scrabble_RS` |", "per pass"},
        {"pong.md", "| `set_mg_pong_params` ",
         "bat speed, pixels per update (1.0), and the ball's speed, pixels per pass"},
        {"electrics.md", "| `set_mg_electrics_rot` |", "degrees per update"},
        {"puzzle.md", "| `set_mg_puzzle_anim` |", "lift speed per update"},
    };
    for (const auto& speed : speeds) {
        const std::string text = VellTest::ReadText(pages / speed.page);
        const size_t row = text.find(speed.row);
        ASSERT_NE(row, std::string::npos) << speed.page << ": " << speed.row;
        const std::string line = text.substr(row, text.find('\n', row) - row);
        EXPECT_NE(line.find(speed.counts), std::string::npos) << line;
    }
}

TEST(ScriptGuide, ASceneWrittenFromTheGuideRunsWithoutErrors) {
    const std::string folder = std::string(VELL_TEST_DATA_DIR "/script/guide/");
    std::ostringstream out, err;
    ASSERT_EQ(Vell::RunSceneTranscript({folder, "--updates", "20"}, out, err), 0) << err.str();
    const std::string transcript = out.str();
    EXPECT_EQ(transcript.find("error:"), std::string::npos) << transcript;
    for (const char* line : {"note coins_seen_4", "save tick_seen_03", "message timer_done", "note placed",
                             "note bag_checked"})
        EXPECT_NE(transcript.find(line), std::string::npos) << line;
}

// The guide's example scenes: a line "*Example `NAME`, FILE:*" and the indented block after it. FILE is init.scr or
// game.scr of the example's scene, or a file of the game folder (a comic).
std::map<std::string, std::map<std::string, std::string>> GuideExamples(const std::string& guide) {
    std::map<std::string, std::map<std::string, std::string>> examples;
    std::istringstream lines(guide);
    std::string line, *block = nullptr;
    const std::string mark = "*Example `";
    while (std::getline(lines, line)) {
        if (line.rfind(mark, 0) == 0) {
            const size_t nameEnd = line.find('`', mark.size());
            const size_t fileStart = line.find(", ", nameEnd), fileEnd = line.rfind(":*");
            if (nameEnd == std::string::npos || fileStart == std::string::npos || fileEnd == std::string::npos) {
                ADD_FAILURE() << "a malformed example line: " << line;
                continue;
            }
            block = &examples[line.substr(mark.size(), nameEnd - mark.size())]
                             [line.substr(fileStart + 2, fileEnd - fileStart - 2)];
        } else if (block && line.rfind("    ", 0) == 0) {
            *block += line.substr(4) + "\n";
        } else if (block && !line.empty() && !block->empty()) {
            block = nullptr;
        }
    }
    return examples;
}

// The guide's example scenes written into a copy of the test room's game folder: the room's pictures beside the
// scripts of every scene an example writes, with the demo's spark sprite and bird song, which examples name, and its
// hint bulb and skip pictures, which the guide tells an author to copy.
class GuideExamplesGame {
public:
    GuideExamplesGame() : mExamples(GuideExamples(GuideText())) {
        std::random_device rd;
        mGame = fs::temp_directory_path() / ("vell_guide_examples_" + std::to_string(rd()));
        fs::copy(fs::path(VELL_TEST_DATA_DIR) / "tools" / "room", mGame, fs::copy_options::recursive);
        const fs::path demo(VELL_GAME_DATA_DIR);
        fs::create_directories(mGame / "data" / "particles");
        fs::copy_file(demo / "data" / "particles" / "gfx_spot_01.png", mGame / "data" / "particles" / "gfx_spot_01.png");
        // The demo's game menu with what it opens and plays.
        for (const char* folder : {"scenes/gamemenu", "scenes/options"})
            fs::copy(demo / folder, mGame / folder, fs::copy_options::recursive);
        fs::create_directories(mGame / "sounds");
        fs::copy_file(demo / "sounds" / "click.wav", mGame / "sounds" / "click.wav");
        fs::copy_file(demo / "sounds" / "bird.wav", mGame / "sounds" / "bird.wav");
        std::error_code ec;
        for (const auto& [name, files] : mExamples) {
            const fs::path scene = mGame / "scenes" / ("guide_" + name);
            Pictures(scene);
            for (const auto& [file, text] : files) {
                const fs::path path = file.find('/') == std::string::npos ? scene / file : mGame / file;
                if (path.parent_path().parent_path().filename() == "scenes") Pictures(path.parent_path());
                fs::create_directories(path.parent_path());
                std::ofstream(path, std::ios::binary) << text;
                // An example that shows only the lines a scene adds to its game.scr (the main menu's) gets an empty
                // init.scr beside them.
                if (path.filename() == "game.scr" && !files.count(file.substr(0, file.size() - 8) + "init.scr") &&
                    !fs::exists(path.parent_path() / "init.scr", ec))
                    std::ofstream(path.parent_path() / "init.scr", std::ios::binary) << "";
                // A scene with the game menu reaches its folder through a link, as the demo's rooms do.
                if (path.filename() == "game.scr" && text.find("#include \"gamemenu/menu.scr\"") != std::string::npos &&
                    !fs::exists(path.parent_path() / "gamemenu", ec))
                    fs::create_directory_symlink("../gamemenu", path.parent_path() / "gamemenu");
            }
        }
        mOld = fs::current_path();
        fs::current_path(mGame);
    }
    ~GuideExamplesGame() {
        fs::current_path(mOld);
        std::error_code ec;
        fs::remove_all(mGame, ec);
    }

    std::map<std::string, std::map<std::string, std::string>> mExamples;

private:
    void Pictures(const fs::path& scene) {
        if (fs::exists(scene)) return;
        fs::create_directories(scene);
        for (const auto& entry : fs::directory_iterator(mGame / "scenes" / "attic"))
            if (entry.path().extension() == ".png") fs::copy_file(entry.path(), scene / entry.path().filename());
        for (const char* picture : {"hint_btn.png", "hint_off.png", "skip.png"})
            fs::copy_file(fs::path(VELL_GAME_DATA_DIR) / "scenes" / "cellar" / picture, scene / picture);
        for (const char* picture : {"panel.png", "button.png"})
            fs::copy_file(fs::path(VELL_GAME_DATA_DIR) / "scenes" / "gamemenu" / picture, scene / picture);
        if (std::error_code ec; !fs::exists(scene / "gamemenu", ec))
            fs::create_directory_symlink("../gamemenu", scene / "gamemenu");
    }

    fs::path mGame, mOld;
};

// Every example scene of the guide runs through the scene runner without an error.
TEST(ScriptGuide, EveryExampleSceneRunsWithoutErrors) {
    GuideExamplesGame game;
    for (const char* expected : {"item", "fade", "comic", "bulb", "carry", "sparks", "drip", "talk", "passes", "lists",
                                 "ask", "continue", "tryout", "menu", "ambient"})
        EXPECT_EQ(game.mExamples.count(expected), 1u) << expected;
    for (const auto& [name, files] : game.mExamples) {
        if (name == "messages") continue;  // its mistakes are planted
        // An example that writes only scenes of the game's own names runs each of them.
        std::set<std::string> scenes;
        for (const auto& [file, text] : files)
            if (file == "game.scr") scenes.insert("scenes/guide_" + name + "/");
            else if (file.size() > 9 && file.compare(file.size() - 9, 9, "/game.scr") == 0 && !files.count("game.scr"))
                scenes.insert(file.substr(0, file.size() - 8));
        EXPECT_FALSE(scenes.empty()) << name;
        for (const std::string& scene : scenes) {
            std::ostringstream out, err;
            EXPECT_EQ(Vell::RunSceneTranscript({scene, "--updates", "300"}, out, err), 0) << scene << ":\n" << err.str();
            EXPECT_EQ(err.str(), "") << scene;
        }
    }
}

// An example scene run as the game runs it, every box answered OK and counted.
class ExampleRun {
public:
    explicit ExampleRun(const std::set<std::string>& saved = {}) {
        mPrevious = Vell::SetMessageBoxHook([this](const Vell::MessageBoxRequest& request) {
            mBoxes.push_back(request);
            mErrors += request.mText + "\n";
            return Vell::IDOK;
        });
        mScene.mHost.mLogPath.clear();
        mScene.mHost.mErrorSink = [this](const std::string& line) { mErrors += line + "\n"; };
        mScene.mHost.mSaveSet = saved;
        std::string problem;
        EXPECT_TRUE(mScene.ReadConfig(problem)) << problem;
    }
    ~ExampleRun() {
        mScene.Unload();
        Vell::SetMessageBoxHook(mPrevious);
    }
    void Load(const std::string& folder) { ASSERT_TRUE(mScene.Load(folder)) << folder; }
    // Runs the updates up to `last`, with the names posted and the clicks made before the updates given.
    void RunTo(int last, const Vell::SceneRunOptions& options = {}) {
        while (mUpdate < last) Vell::RunSceneUpdate(mScene, options, ++mUpdate);
    }
    const Vell::QuestObject& Object(const std::string& name) {
        const int index = mScene.mQuest->FindObjectQuiet(name);
        EXPECT_GT(index, 0) << name;
        return mScene.mQuest->mObjects[static_cast<size_t>(std::max(index, 0))];
    }
    bool Carried(const std::string& name) {
        const Vell::QuestObject& o = Object(name);
        return o.mInInventory && o.mVisible;
    }

    Vell::HeadlessScene mScene;
    std::string mErrors;             // the boxes' texts and the standard error stream's lines
    std::vector<Vell::MessageBoxRequest> mBoxes; // the boxes the game would show
    int mUpdate = 0;

private:
    Vell::MessageBoxHook mPrevious;
};

Vell::SceneRunOptions Posts(std::vector<std::pair<int, std::string>> posts) {
    Vell::SceneRunOptions options;
    options.mPosts = std::move(posts);
    return options;
}

// The hint's ring is drawn around the key once the hint's timer has run out, and nowhere else.
TEST(ScriptGuide, TheFadeExampleDrawsTheHintRingAroundTheKey) {
    GuideExamplesGame game;
    ExampleRun run;
    run.Load("scenes/guide_fade/");
    run.RunTo(150);
    const std::unique_ptr<Vell::MemoryImage> before = run.mScene.DrawFrame();
    run.RunTo(260);
    const std::unique_ptr<Vell::MemoryImage> after = run.mScene.DrawFrame();
    ASSERT_TRUE(before && after);
    const Vell::QuestObject& key = run.Object("key");
    const int cx = static_cast<int>(key.mX) + key.mWidth / 2, cy = static_cast<int>(key.mY) + key.mHeight / 2;
    int inside = 0, outside = 0;
    for (int y = 0; y < after->GetHeight(); ++y)
        for (int x = 0; x < after->GetWidth(); ++x) {
            const size_t at = static_cast<size_t>(y) * after->GetWidth() + x;
            if (before->GetPixels()[at] == after->GetPixels()[at]) continue;
            (std::abs(x - cx) <= 32 && std::abs(y - cy) <= 32 ? inside : outside)++;
        }
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(run.mErrors, "");
}

// The bulb goes dark on a click and lights again ten seconds later; the skip wins the stage as a find does.
TEST(ScriptGuide, TheBulbRechargesAndTheSkipWinsTheStage) {
    GuideExamplesGame game;
    ExampleRun run;
    run.Load("scenes/guide_bulb/");
    const auto options = Posts({{3, "hint_btn_is_clicked"}, {20, "skip_is_clicked"}});
    run.RunTo(10, options);
    EXPECT_FALSE(run.Object("hint_btn").mVisible);
    EXPECT_TRUE(run.Object("hint_off").mVisible);
    run.RunTo(30, options);
    EXPECT_EQ(run.mScene.mHost.mSaveSet.count("attic_key"), 1u);
    run.RunTo(1010, options);
    EXPECT_TRUE(run.Object("hint_btn").mVisible);
    EXPECT_FALSE(run.Object("hint_off").mVisible);
    EXPECT_EQ(run.mErrors, "");

    // A stage won in the scene's first pass, as on a Continue into a won stage, hides the skip the scene has made.
    ExampleRun first;
    first.Load("scenes/guide_bulb/");
    first.RunTo(3, Posts({{1, "key_is_clicked"}}));
    EXPECT_EQ(first.mScene.mHost.mSaveSet.count("attic_key"), 1u);
    EXPECT_FALSE(first.Object("skip").mVisible);
    EXPECT_EQ(first.mErrors, "");
}

// The key taken in the first scene is in the hall's inventory after the scene change, and again after a quit (a
// new run from the save set alone), until it is used on the door.
TEST(ScriptGuide, TheCarriedKeyOutlivesTheSceneChangeAndAQuit) {
    GuideExamplesGame game;
    std::set<std::string> saved;
    {
        ExampleRun run;
        run.Load("scenes/guide_carry/");
        const auto options = Posts({{2, "key_is_clicked"}, {150, "door_is_clicked"}});
        run.RunTo(155, options);
        EXPECT_EQ(run.mScene.mQuest->mSceneFolder, "scenes/hall/");
        EXPECT_TRUE(run.Carried("key"));
        EXPECT_EQ(run.mErrors, "");
        saved = run.mScene.mHost.mSaveSet;
    }
    {
        ExampleRun run(saved);
        run.Load("scenes/hall/");
        run.RunTo(5, Posts({{3, "key_on_door"}}));
        EXPECT_FALSE(run.Object("key").mInInventory);
        EXPECT_EQ(run.mErrors, "");
        saved = run.mScene.mHost.mSaveSet;
    }
    ExampleRun again(saved);
    again.Load("scenes/hall/");
    again.RunTo(2);
    EXPECT_FALSE(again.Object("key").mInInventory);
}

// A click on the key fires the sparks where the pointer is.
TEST(ScriptGuide, TheSparksExampleFiresAtTheClick) {
    GuideExamplesGame game;
    ExampleRun run;
    run.Load("scenes/guide_sparks/");
    Vell::SceneRunOptions options;
    options.mClicks.push_back({5, 170, 268});
    run.RunTo(10, options);
    const Vell::QuestObject& spark = run.Object("spark");
    ASSERT_TRUE(spark.mParticles);
    EXPECT_TRUE(spark.mParticles->HasLiveParticles());
    EXPECT_NEAR(spark.mParticles->GetX(), 170 + spark.mWidth / 2, 1);
    EXPECT_NEAR(spark.mParticles->GetY(), 268 + spark.mHeight / 2, 1);
    EXPECT_EQ(run.mErrors, "");
}

// A particle file that is no XML: the add_ps line only warns, with no box, and so do the commands that set the
// effect up; each later start, stop and play of the effect is a script error with its box, in the game as in the
// tools.
TEST(ScriptGuide, AParticleFileThatIsNoXmlBoxesAtTheStartStopAndPlayOfItsEffect) {
    GuideExamplesGame game;
    std::ofstream("effects/sparks.xml", std::ios::binary) << "sparks, not XML\n";
    ExampleRun run;
    run.Load("scenes/guide_sparks/");
    Vell::SceneRunOptions options;
    options.mClicks.push_back({5, 170, 268});
    run.RunTo(10, options);
    const std::string noParticles = "Object 'spark' has no particles attached to it.";
    ASSERT_EQ(run.mBoxes.size(), 2u) << run.mErrors; // stop_ps_emit in init.scr, play_ps at the click
    for (const Vell::MessageBoxRequest& box : run.mBoxes)
        EXPECT_NE(box.mText.find(noParticles), std::string::npos) << box.mText;
    EXPECT_NE(
        run.mErrors.find("scenes/guide_sparks/init.scr, line 3: Warning: 'add_ps' did not read the particle effect "
                         "\"effects/sparks.xml\", and 'spark' has no particles: Error document empty."),
        std::string::npos)
        << run.mErrors;
    EXPECT_NE(run.mErrors.find("scenes/guide_sparks/game.scr, line 1: " + noParticles), std::string::npos)
        << run.mErrors;
}

// The drip's sparks fall onto the floor line and end there, none below it; the reader's rules the guide gives beside
// the example hold for it: a comment before the emitter, or an element spelt otherwise, leaves the effect without an
// emitter, and a floor without its size or in a list spelt otherwise leaves it without the line, each said by the
// tools' warning; a comment after the last emitter changes nothing.
TEST(ScriptGuide, TheDripExampleEndsItsSparksOnTheFloorLine) {
    GuideExamplesGame game;
    ExampleRun run;
    run.Load("scenes/guide_drip/");
    const Vell::QuestObject& drip = run.Object("drip");
    ASSERT_TRUE(drip.mParticles);
    ASSERT_EQ(drip.mParticles->GetEmitters().size(), 1u);
    float lowest = -1e9f;
    int seen = 0;
    for (int update = 1; update <= 400; ++update) {
        run.RunTo(update);
        const float floor = drip.mParticles->GetY() + 50;
        for (const Vell::Particle& p : drip.mParticles->GetEmitters()[0]->GetParticles()) {
            lowest = std::max(lowest, p.mY - floor);
            ++seen;
        }
    }
    EXPECT_GT(seen, 1000);
    EXPECT_LE(lowest, 0.5f) << "a spark went through the floor";
    EXPECT_GT(lowest, -5.0f) << "no spark came down to the floor";
    EXPECT_EQ(run.mErrors, "");

    const std::string& xml = game.mExamples["drip"]["effects/drip.xml"];
    // Every place of the text, closing tags too.
    const auto replaced = [&xml](const std::string& from, const std::string& to) {
        std::string text = xml;
        EXPECT_NE(text.find(from), std::string::npos) << from;
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    };
    // The file's line that holds a text, as the warnings name it.
    const auto lineOf = [](const std::string& text, const std::string& what) {
        return std::to_string(1 + std::count(text.begin(), text.begin() + static_cast<long>(text.find(what)), '\n'));
    };
    const std::string warning = "scenes/guide_drip/game.scr, line 2: Warning: 'add_ps' read ";
    const std::string none = warning + "0 emitters from the particle effect \"effects/variant.xml\", and 'drip' shows "
                                       "no particles";
    const std::string some = warning + "the particle effect \"effects/variant.xml\", but ";
    const std::string emitter = lineOf(xml, "<ParticleEmitter>"), list = lineOf(xml, "<collisionList"),
                      floor = lineOf(xml, "<line ");
    const struct {
        const char* what;
        std::string text;
        size_t emitters, lines;
        std::string said;
    } cases[] = {
        {"the example", xml, 1, 1, ""},
        {"a comment before the emitter", replaced("  <ParticleEmitter>", "  <!-- drip -->\n  <ParticleEmitter>"), 0, 0,
         none + ": the <ParticleEmitter> on line " + std::to_string(std::stoi(emitter) + 1) +
             " was not read, as the comment on line " + emitter + " ends the reading\n"},
        {"a section spelt otherwise", replaced("GravityAndPhisic", "GravityAndPhysic"), 0, 0,
         none + ": the <ParticleEmitter> on line " + emitter + " was not read, as it lacks <GravityAndPhisic>\n"},
        {"the emitter spelt otherwise", replaced("ParticleEmitter>", "ParticleEmiter>"), 0, 0, none + "\n"},
        {"the list spelt otherwise", replaced("collisionList", "collisionlist"), 1, 0,
         some + "<collisionlist> on line " + list + " was not read, as collision lines go in the first <collisionList>\n"},
        {"a floor without its size", replaced("<line size=\"2\">", "<line>"), 1, 0,
         some + "the line <line> on line " + floor + " was not read, as it has no size\n"},
        {"an attribute misspelt", replaced("gravityForce", "gravityForse"), 1, 1,
         some + "the attribute gravityForse of <GravityAndPhisic> on line " + lineOf(xml, "<GravityAndPhisic") +
             " was not read, as GravityAndPhisic has no such setting\n"},
    };
    for (const auto& c : cases) {
        run.mErrors.clear();
        std::ofstream("effects/variant.xml", std::ios::binary) << c.text;
        run.mScene.mQuest->Execute("add_ps drip effects/variant.xml center");
        ASSERT_TRUE(drip.mParticles) << c.what;
        const auto& emitters = drip.mParticles->GetEmitters();
        ASSERT_EQ(emitters.size(), c.emitters) << c.what;
        if (c.emitters) {
            const auto& lines = emitters[0]->mCollisionLines;
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const auto& line) { return line.size() >= 2; }),
                      static_cast<long>(c.lines))
                << c.what;
        }
        EXPECT_EQ(run.mErrors, c.said) << c.what;
    }
    // The guide quotes the misspelt attribute's warning for the example's file.
    EXPECT_NE(FlatGuide().find("`Warning: 'add_ps' read the particle effect \"effects/drip.xml\", but the attribute "
                               "gravityForse of <GravityAndPhisic> on line " + lineOf(xml, "<GravityAndPhisic") +
                               " was not read, as GravityAndPhisic has no such setting`"),
              std::string::npos);
}

// The talk as a player answers it, the comic driven by its state: each wait is clicked away, each question answered
// with the left button ("yes") or the right one ("no"). What the speaker says at every wait and question, the line
// breaks the comic's file typed at the end of a speech left out; and what the game menu does with Escape while the
// comic plays and after it.
struct TalkPlay {
    std::vector<std::string> mSaid;
    std::vector<bool> mInABubble; // for each of mSaid
    bool mMenuOpenedDuringTheComic = true;
    bool mPlateBack = false;
    bool mMenuOpensAfter = false;
    std::set<std::string> mNotesAfter;
    std::string mErrors;
};

TalkPlay PlayTalk(const std::vector<std::string>& answers, const std::string& scene = "scenes/guide_talk/") {
    TalkPlay play;
    ExampleRun run;
    run.Load(scene);
    const Vell::UCD& comic = *run.mScene.mHost.mComic;
    const int escape = 30;
    int ended = 0; // the update that found the comic over
    size_t answered = 0;
    for (int update = 1; update <= 3000; ++update) {
        Vell::SceneRunOptions options;
        if (update == escape || (ended && update == ended + 2)) options.mPosts.push_back({update, "#27_pressed"});
        run.RunTo(update, options);
        const Vell::Quest& scene = *run.mScene.mQuest;
        if (update == escape) play.mMenuOpenedDuringTheComic = scene.mNotes.count("gm_shown") > 0;
        if (ended) {
            if (update < ended + 2) continue;
            play.mPlateBack = run.mScene.mQuest->FindObjectQuiet("gm_open") > 0 && run.Object("gm_open").mVisible &&
                              !scene.mNotes.count("gm_off");
            play.mMenuOpensAfter = scene.mNotes.count("gm_shown") > 0;
            play.mNotesAfter = scene.mNotes;
            break;
        }
        if (!comic.Visible() && update > escape) {
            ended = update;
            continue;
        }
        const std::string& state = comic.State();
        if (state != "Waiting" && state != "WaitPause" && state != "Asking") continue;
        std::string said = comic.Characters()[static_cast<size_t>(comic.CurrentCharacter())].speech;
        while (!said.empty() && (said.back() == '\r' || said.back() == '\n')) said.pop_back();
        play.mSaid.push_back(said);
        const auto& pictures = comic.Pictures();
        play.mInABubble.push_back(std::any_of(pictures.begin(), pictures.end(),
                                              [](const Vell::UCD::Picture& p) { return p.bubbleWidth > 0; }));
        if (state != "Asking") {
            run.mScene.Click(400, 100);
        } else if (answered < answers.size()) {
            run.mScene.Click(answers[answered++] == "yes" ? 250 : 430, 480);
        } else {
            ADD_FAILURE() << "a question too many: " << said;
            break;
        }
    }
    EXPECT_NE(ended, 0) << "the comic never ended";
    EXPECT_EQ(answered, answers.size());
    play.mErrors = run.mErrors;
    return play;
}

// The talk's branches say what the guide says they do; the game menu stays shut while the comic plays and opens
// again after it; and the two traps the guide warns of do what it says: a line break after [new] starts the speech a
// line down, and an [if] inside another is ended by the first [endif].
TEST(ScriptGuide, TheTalkExampleBranchesAndKeepsTheMenuShut) {
    GuideExamplesGame game;
    const std::string hello = "Hello! I have been waiting for you.";
    const struct {
        std::vector<std::string> answers;
        std::vector<std::string> said;
    } paths[] = {
        {{"yes", "yes"}, {hello, "Shall we go?", "Now, or after tea?", "Off we go!"}},
        {{"yes", "no"}, {hello, "Shall we go?", "Now, or after tea?", "After tea, then."}},
        {{"no"}, {hello, "Shall we go?", "Then we stay."}},
    };
    for (const auto& path : paths) {
        const TalkPlay play = PlayTalk(path.answers);
        EXPECT_EQ(play.mSaid, path.said) << path.answers.size();
        EXPECT_FALSE(play.mMenuOpenedDuringTheComic);
        EXPECT_TRUE(play.mPlateBack);
        EXPECT_TRUE(play.mMenuOpensAfter);
        EXPECT_EQ(play.mErrors, "");
    }

    const std::string comic = game.mExamples["talk"]["comics/talk.ucd"];
    const auto write = [](const std::string& text) { std::ofstream("comics/talk.ucd", std::ios::binary) << text; };
    const std::string rightBreak = "you.[wait]\n[clear_all][new]", wrongBreak = "you.[wait][clear_all][new]\n";
    ASSERT_NE(comic.find(rightBreak), std::string::npos);
    std::string moved = comic;
    moved.replace(moved.find(rightBreak), rightBreak.size(), wrongBreak);
    write(moved);
    const TalkPlay broken = PlayTalk({"no"});
    EXPECT_EQ(broken.mSaid, (std::vector<std::string>{hello, "\r\nShall we go?", "Then we stay."}));
    EXPECT_EQ(broken.mErrors, "");

    write(comic);
    // Without the note, Escape opens the menu under the comic, and a line below the include never hears the end.
    std::ofstream("scenes/guide_talk/game.scr", std::ios::binary)
        << "[if scene_is_ready] [play_scene comics/talk] [endif]\n#include \"gamemenu/menu.scr\"\n"
           "[if scene_done] [note heard_the_end] [endif]\n";
    const TalkPlay unguarded = PlayTalk({"no"});
    EXPECT_TRUE(unguarded.mMenuOpenedDuringTheComic);
    EXPECT_EQ(unguarded.mNotesAfter.count("heard_the_end"), 0u);
    EXPECT_EQ(unguarded.mErrors, "");

    write("[char ann comics/meet/ann 80 250 8][in ann]Sure?[btn comics/meet/yes 240 470 yes]"
          "[btn comics/meet/no 420 470 no][ask]\n"
          "[new][if yes]Good.[if sure] Very sure.[endif] Then let us go.[endif][wait][out ann]\n");
    // No button answers "sure", which the tools say before the comic gets there.
    const TalkPlay nested = PlayTalk({"no"});
    EXPECT_EQ(nested.mSaid, (std::vector<std::string>{"Sure?", " Then let us go."}));
    EXPECT_EQ(nested.mErrors,
              "comics/talk.ucd, line 2: [if yes]: no [endif] ends it before [if sure] on line 2, so another answer "
              "skips that text too, up to the next [endif]\n"
              "comics/talk.ucd, line 2: [if sure]: no button gives the answer 'sure', so its text never plays\n");
}

// The comic example's answers are typed into a bubble of their own, as its question is; and [new] keeps the bubble
// it empties the speech of, so the next speech is typed into it.
TEST(ScriptGuide, TheComicExampleTypesEachAnswerInABubble) {
    GuideExamplesGame game;
    for (const auto& [answer, said] : {std::pair<std::string, std::string>{"yes", "Then let us go."},
                                       std::pair<std::string, std::string>{"no", "Then we stay."}}) {
        const TalkPlay play = PlayTalk({answer}, "scenes/guide_comic/");
        EXPECT_EQ(play.mSaid, (std::vector<std::string>{"Shall we go?", said})) << answer;
        EXPECT_EQ(play.mInABubble, (std::vector<bool>{true, true})) << answer;
    }
    std::ofstream("comics/meet.ucd", std::ios::binary)
        << "[char ann comics/meet/ann 80 250 8][in ann][bkg comics/meet/bubble 40 214 330 18 auto left top]Hello.[wait]"
           "[new]Bye.[wait][out ann]";
    const TalkPlay kept = PlayTalk({}, "scenes/guide_comic/");
    EXPECT_EQ(kept.mSaid, (std::vector<std::string>{"Hello.", "Bye."}));
    EXPECT_EQ(kept.mInABubble, (std::vector<bool>{true, true}));
}

// The guide's planted mistakes: a name no one posts and an unknown name in braces pass without a word, the others
// give the messages the guide explains, each once, at its line.
TEST(ScriptGuide, TheMessagesExampleSaysWhatTheGuideQuotes) {
    GuideExamplesGame game;
    std::ostringstream out, err;
    EXPECT_EQ(Vell::RunSceneTranscript({"scenes/guide_messages/", "--updates", "1"}, out, err), 1);
    const std::string at = "scenes/guide_messages/game.scr, line ";
    EXPECT_EQ(err.str(), at + "3: No such object or reference\"kye\"\n" + at + "4: No such operator\"frobnicate\"\n" + at +
                             "5: There's no such dialog: comics/nothere\n" + at +
                             "6: Quest was not loaded. Check paths: scenes/nowhere/\n");
    // The switch_to that opens nothing has left the scene all the same, as in the game, which goes on in its first
    // scene: the run opens it (its init.scr saves its place).
    EXPECT_EQ(out.str(), "update 1\nsave place_18\ncounter entered 0\n");
}

// The text of "Reading the messages", up to the next section.
std::string MessagesSection(const std::string& guide) {
    const size_t start = guide.find("## Reading the messages");
    if (start == std::string::npos) return std::string();
    const size_t end = guide.find("\n## ", start + 1);
    return guide.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Each message the table of "Reading the messages" quotes comes, word for word, from a small scene with the slip the
// table names, at the file and line of the slip; and the statement does what the table says it does after it.
TEST(ScriptGuide, TheMessagesTableQuotesWhatTheProgramSays) {
    GuideExamplesGame game;
    const std::string section = MessagesSection(GuideText());
    ASSERT_FALSE(section.empty());
    fs::create_directories("scenes/planted");
    for (const char* picture : {"bk.png", "key.png", "cup.png"})
        fs::copy_file(fs::path("scenes/guide_messages") / picture, fs::path("scenes/planted") / picture);
    std::ofstream("scenes/planted/init.scr", std::ios::binary)
        << "[back bk.png]\n[load key.png as key] [load key.png as button]\n"
           "[load cup.png as cup] [tport cup 100 100] [hide cup]\n[make_counter tries 2]\n";
    const auto counter = [](ExampleRun& run, const char* name) {
        Vell::Quest& scene = *run.mScene.mQuest;
        const int at = scene.FindCounterQuiet(name);
        return at > 0 ? scene.mCounters[static_cast<size_t>(at)].mDouble : -1.0;
    };
    const struct {
        const char* script;  // scenes/planted/game.scr
        const char* place;   // where the message says it is
        const char* quote;   // what the table quotes, found in the message
        std::function<void(ExampleRun&)> after;
        int updates = 3;
    } cases[] = {
        {"\n\n[hide key [show cup]\n", "scenes/planted/game.scr, line 3",
         "Error in '[] [' like expression in line 3: '[hide key [show cup]'",
         [](ExampleRun& run) {
             EXPECT_TRUE(run.Object("key").mVisible);
             EXPECT_TRUE(run.Object("cup").mVisible);
         }},
        {"[hide key\n", "scenes/planted/game.scr, line 1", "Error in '[] ]' like expression",
         [](ExampleRun& run) { EXPECT_TRUE(run.Object("key").mVisible); }},
        {"[goto @nowhere]\n[note after]\n", "scenes/planted/game.scr, line 1", "No such label: '@nowhere'",
         [](ExampleRun& run) { EXPECT_EQ(run.mScene.mQuest->mNotes.count("after"), 1u); }},
        {"[goto here]\n[note after]\n[@here]\n", "scenes/planted/game.scr, line 1", "No such label: 'here'",
         [](ExampleRun& run) { EXPECT_EQ(run.mScene.mQuest->mNotes.count("after"), 1u); }},
        {"[gosub @nosub]\n[note after]\n", "scenes/planted/game.scr, line 1", "No such subroutine: '@nosub'",
         [](ExampleRun& run) { EXPECT_EQ(run.mScene.mQuest->mNotes.count("after"), 1u); }},
        {"[tport cup key_x 300]\n", "scenes/planted/game.scr, line 1", "Parameter 'key_x' should be double",
         [](ExampleRun& run) {
             EXPECT_EQ(run.Object("cup").mX, 0);
             EXPECT_EQ(run.Object("cup").mY, 300);
         }},
        {"[set_frame cup one]\n", "scenes/planted/game.scr, line 1", "Parameter 'one' should be integer", nullptr},
        {"[set_counter tries 1,5]\n", "scenes/planted/game.scr, line 1", "Syntax error: expecting 3 params. Found 4",
         [&counter](ExampleRun& run) { EXPECT_EQ(counter(run, "tries"), 2); }},
        {"[while {1}]\n[endw]\n[note after]\n", "scenes/planted/game.scr, line 2",
         "More than 100000 loop turns in one pass: a block end is missing or a loop never ends",
         [](ExampleRun& run) { EXPECT_EQ(run.mScene.mQuest->mNotes.count("after"), 0u); }},
        {"[move button 10 20 30 40 50 60 70]\n", "scenes/planted/game.scr, line 1",
         "Warning: 'move' ignores the words from '50' on", nullptr},
        {"[if scene_is_ready] [play_scene comics/meet] [endif]\n", "comics/meet.ucd, line 2",
         "Unknown command [wiat 300]", nullptr, 300},
    };
    std::ofstream("comics/meet.ucd", std::ios::binary)
        << "[char ann comics/meet/ann 80 250 8][in ann]Hello.\n[wiat 300]Bye.[wait 100][out ann]\n";
    for (const auto& c : cases) {
        EXPECT_NE(section.find(c.quote), std::string::npos) << "the table does not quote: " << c.quote;
        std::ofstream("scenes/planted/game.scr", std::ios::binary) << c.script;
        ExampleRun run;
        run.Load("scenes/planted/");
        run.RunTo(c.updates);
        EXPECT_NE(run.mErrors.find(std::string(c.place) + ": " + c.quote), std::string::npos)
            << c.script << "\n" << run.mErrors;
        if (c.after) c.after(run);
    }
    // The box of a line that cannot be read has its Cancel end the game.
    {
        std::ofstream("scenes/planted/game.scr", std::ios::binary) << cases[0].script;
        ExampleRun run;
        Vell::SetMessageBoxHook([](const Vell::MessageBoxRequest&) { return Vell::IDCANCEL; });
        run.Load("scenes/planted/");
        EXPECT_TRUE(run.mScene.mHost.mStopRequested);
    }
    // The top of the guide quotes the words to spare as the table does, for the statement the case runs.
    std::string flat = GuideText();
    std::replace(flat.begin(), flat.end(), '\n', ' ');
    EXPECT_NE(
        flat.find("`[move button 10 20 30 40 50 60 70]` reports \"Warning: 'move' ignores the words from '50' on\""),
        std::string::npos);

    // A scene folder without init.scr: the box and its line, and game.scr runs.
    const std::string missing = "scenes/attic/init.scr";
    EXPECT_NE(section.find("\"Error loading\" that names `" + missing + "`"), std::string::npos);
    EXPECT_NE(section.find("\"" + missing + ": cannot be read\""), std::string::npos);
    fs::remove_all("scenes/attic");
    fs::create_directories("scenes/attic");
    std::ofstream("scenes/attic/game.scr", std::ios::binary) << "[note ran]\n";
    ExampleRun run;
    run.Load("scenes/attic/");
    run.RunTo(1);
    ASSERT_EQ(run.mBoxes.size(), 1u) << run.mErrors;
    EXPECT_EQ(run.mBoxes[0].mCaption, "Error loading");
    EXPECT_EQ(run.mBoxes[0].mText, missing);
    EXPECT_NE(run.mErrors.find(missing + ": cannot be read\n"), std::string::npos) << run.mErrors;
    EXPECT_EQ(run.mScene.mQuest->mNotes.count("ran"), 1u);
}

// A statement whose last word ends in a digit and "x" opens a repeat block, whatever its command: each of the
// guide's examples wants an "endx", in the game's box and in the tools' line.
TEST(ScriptGuide, AStatementEndingInADigitAndXOpensARepeatBlock) {
    GuideExamplesGame game;
    const std::string flat = FlatGuide();
    const std::string mismatch = "'?x ... endx' mismatch. Need more 'endx's";
    EXPECT_NE(MessagesSection(GuideText()).find("\"" + mismatch + "\" at a statement that is no repeat block, "
                                                "`[note seen_2x]`"),
              std::string::npos);
    fs::create_directories("scenes/planted");
    fs::copy_file("scenes/guide_messages/bk.png", "scenes/planted/bk.png");
    fs::copy_file("scenes/guide_messages/key.png", "scenes/planted/key.png");
    std::ofstream("scenes/planted/init.scr", std::ios::binary) << "[back bk.png]\n";
    for (const char* statement : {"[note seen_2x]", "[make_counter a3x]", "[load key.png as k2x]", "[post s1x]"}) {
        SCOPED_TRACE(statement);
        EXPECT_NE(flat.find(std::string("`") + statement + "`"), std::string::npos);
        std::ofstream("scenes/planted/game.scr", std::ios::binary) << "[note before]\n" << statement << "\n";
        ExampleRun run;
        run.Load("scenes/planted/");
        run.RunTo(1);
        ASSERT_EQ(run.mBoxes.size(), 1u) << run.mErrors;
        EXPECT_NE(run.mBoxes[0].mText.find(mismatch), std::string::npos) << run.mBoxes[0].mText;
        EXPECT_NE(run.mErrors.find("scenes/planted/game.scr, line 2: " + mismatch + "\n"), std::string::npos)
            << run.mErrors;
    }
}

// The guide's way to see a value in the transcript makes its counter once: made on every pass instead, the counters
// run out after 1023 passes and every pass boxes, as the guide says.
TEST(ScriptGuide, TheCounterTipMakesItsCounterOnce) {
    GuideExamplesGame game;
    const std::string flat = FlatGuide();
    const std::string tip = "[once] [make_counter seen] [endo] [set_counter seen {x}]";
    const std::string noRoom = "No room for the counter 'seen': max number of counters reached";
    const std::string full = "Warning: max number of counters reached!";
    for (const std::string& quote : {"`" + tip + "`", "\"" + noRoom + "\"", "\"" + full + "\""})
        EXPECT_NE(flat.find(quote), std::string::npos) << quote;
    fs::create_directories("scenes/planted");
    fs::copy_file("scenes/guide_messages/bk.png", "scenes/planted/bk.png");
    std::ofstream("scenes/planted/init.scr", std::ios::binary) << "[back bk.png]\n";
    for (const std::string& line : {tip, std::string("[make_counter seen {x}]")}) {
        SCOPED_TRACE(line);
        std::ofstream("scenes/planted/game.scr", std::ios::binary) << "[let {x = x + 1}]\n" << line << "\n";
        ExampleRun run;
        run.Load("scenes/planted/");
        run.RunTo(1030);
        Vell::Quest& scene = *run.mScene.mQuest;
        const int seen = scene.FindCounterQuiet("seen");
        ASSERT_GT(seen, 0);
        if (line == tip) {
            EXPECT_EQ(scene.mCounters[static_cast<size_t>(seen)].mDouble, 1030);
            EXPECT_EQ(run.mErrors, "");
            continue;
        }
        std::vector<std::string> messages;
        for (const Vell::MessageBoxRequest& box : run.mBoxes) messages.push_back(VellTest::ScriptBoxMessage(box.mText));
        ASSERT_EQ(messages.size(), 8u);
        EXPECT_EQ(messages[0], full);
        for (size_t k = 1; k < messages.size(); ++k) EXPECT_EQ(messages[k], noRoom) << k;
        EXPECT_EQ(scene.mCounters[static_cast<size_t>(seen)].mDouble, 1023);
    }
    // A second make_counter of a name adds a counter, and the name stands for the newest.
    ExampleRun run;
    run.Load("scenes/planted/");
    Vell::Quest& scene = *run.mScene.mQuest;
    const int before = scene.mCounterCount;
    scene.Execute("make_counter twice 1");
    scene.Execute("make_counter twice 2");
    EXPECT_EQ(scene.mCounterCount, before + 2);
    EXPECT_EQ(scene.mCounters[static_cast<size_t>(scene.FindCounterQuiet("twice"))].mDouble, 2);
}

// A comic button labelled "skip" ends the comic instead of answering, and the tools say so of an [if skip]; an [if]
// whose [endif] is left out takes the next answer's text with it, which the tools say as the comic starts.
TEST(ScriptGuide, TheComicsSkipButtonAndAnIfWithoutItsEndif) {
    GuideExamplesGame game;
    const std::string flat = FlatGuide();
    const std::string comic = game.mExamples["comic"]["comics/meet.ucd"];
    const auto variant = [&comic](const std::string& from, const std::string& to) {
        std::string text = comic;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        std::ofstream("comics/meet.ucd", std::ios::binary) << text;
    };
    EXPECT_NE(flat.find("A button labelled `skip` answers nothing: a click on it ends the comic at once"),
              std::string::npos);
    const std::string skipWarning =
        "[if skip]: the button labelled 'skip' ends the comic instead of answering, so its text never plays";
    EXPECT_NE(flat.find("`" + skipWarning + "`"), std::string::npos);
    variant("[btn comics/meet/no 420 470 no]", "[btn comics/meet/no 420 470 skip]");
    {
        std::string text = VellTest::ReadText("comics/meet.ucd");
        text.replace(text.find("[if no]"), 7, "[if skip]");
        std::ofstream("comics/meet.ucd", std::ios::binary) << text;
    }
    const TalkPlay skipped = PlayTalk({"no"}, "scenes/guide_comic/");
    EXPECT_EQ(skipped.mSaid, std::vector<std::string>{"Shall we go?"});
    EXPECT_EQ(skipped.mErrors, "comics/meet.ucd, line 5: " + skipWarning + "\n");

    const std::string endifWarning = "comics/meet.ucd, line 4: [if yes]: no [endif] ends it before [if no] on line 5, "
                                     "so another answer skips that text too, up to the next [endif]";
    EXPECT_NE(flat.find("`" + endifWarning + "`"), std::string::npos);
    variant("Then let us go.[wait 500][endif]", "Then let us go.[wait 500]");
    const TalkPlay no = PlayTalk({"no"}, "scenes/guide_comic/");
    EXPECT_EQ(no.mSaid, std::vector<std::string>{"Shall we go?"});
    EXPECT_EQ(no.mErrors, endifWarning + "\n");
    const TalkPlay yes = PlayTalk({"yes"}, "scenes/guide_comic/");
    EXPECT_EQ(yes.mSaid, (std::vector<std::string>{"Shall we go?", "Then let us go."}));
}

// A timer runs out after the same ten seconds whether a pass stands for one update (the tools, a 100 Hz display)
// or for 1.667 (a 60 Hz display); what the script counts itself counts passes.
TEST(ScriptGuide, ThePassesExampleCountsPassesWhileTheTimerCountsUpdates) {
    GuideExamplesGame game;
    struct Row {
        float mStep;
        int mPasses;
        double mTime;
    };
    for (const Row row : {Row{1.0f, 1000, 1000.0}, Row{1000.0f / 600.0f, 601, 1001.67}}) {
        ExampleRun run;
        run.Load("scenes/guide_passes/");
        Vell::Quest& scene = *run.mScene.mQuest;
        int pass = 0;
        while (!scene.mNotes.count("rang") && pass < 2000) {
            scene.UpdateF(row.mStep);
            ++pass;
        }
        EXPECT_EQ(pass, row.mPasses) << row.mStep;
        const int passes = scene.FindCounterQuiet("passes"), rangAt = scene.FindCounterQuiet("rang_at");
        ASSERT_GT(passes, 0);
        ASSERT_GT(rangAt, 0);
        EXPECT_EQ(scene.mCounters[static_cast<size_t>(passes)].mDouble, row.mPasses) << row.mStep;
        EXPECT_NEAR(scene.mCounters[static_cast<size_t>(rangAt)].mDouble, row.mTime, 0.01) << row.mStep;
        EXPECT_EQ(run.Object("key").mX, 600) << row.mStep;
        EXPECT_EQ(run.mErrors, "");
    }
}

// A loop's list is cut short at a false word before "and", as the list of "if" is; "let ... if" reads it through.
TEST(ScriptGuide, TheListsExampleCutsTheLoopListShortAndReadsTheLetListThrough) {
    GuideExamplesGame game;
    ExampleRun run;
    run.Load("scenes/guide_lists/");
    run.RunTo(2);
    const std::set<std::string>& notes = run.mScene.mQuest->mNotes;
    EXPECT_EQ(notes.count("looped"), 0u);
    EXPECT_EQ(notes.count("if_held"), 0u);
    EXPECT_EQ(notes.count("let_held"), 1u);
    EXPECT_EQ(run.mErrors, "");
}

// The question shows on a click of the door; Cancel puts it away and leaves the door shut, OK opens it.
TEST(ScriptGuide, TheAskExampleAsksAndEachAnswerDoesItsPart) {
    GuideExamplesGame game;
    ExampleRun run;
    run.Load("scenes/guide_ask/");
    Vell::SceneRunOptions options;
    options.mClicks = {{3, 670, 290}, {6, 400, 338}, {9, 670, 290}, {12, 400, 282}};
    run.RunTo(4, options);
    EXPECT_TRUE(run.Object("ask_panel").mVisible);
    EXPECT_TRUE(run.Object("ask_ok").mVisible);
    Vell::Quest& scene = *run.mScene.mQuest;
    const int ask = scene.FindStringQuiet("$ask");
    ASSERT_GE(ask, 0);
    EXPECT_EQ(scene.mStrings[static_cast<size_t>(ask)].mText, "Open the door?");
    EXPECT_EQ(scene.mStrings[static_cast<size_t>(ask)].mOpacity, 1.0);
    run.RunTo(7, options);
    EXPECT_FALSE(run.Object("ask_panel").mVisible);
    EXPECT_FALSE(run.Object("ask_cancel").mVisible);
    EXPECT_TRUE(run.Object("door").mVisible);
    EXPECT_EQ(run.mScene.mHost.mSaveSet.count("attic_door_open"), 0u);
    run.RunTo(13, options);
    EXPECT_FALSE(run.Object("ask_panel").mVisible);
    EXPECT_FALSE(run.Object("door").mVisible);
    EXPECT_EQ(run.mScene.mHost.mSaveSet.count("attic_door_open"), 1u);
    EXPECT_EQ(run.mErrors, "");
}

// While the question shows, the pointer over the cup under its panel names nothing, and Escape leaves the game menu
// shut; after the answer both come back. The example's lines that do it taken out, the cup's name shows over the
// question and Escape opens the menu under the question's words.
struct AskGuards {
    bool mCupHoveredWhileAsking = true;
    bool mMenuOpenedWhileAsking = true;
    bool mPlateShownWhileAsking = true;
    bool mCupHoveredAfter = false;
    bool mMenuOpensAfter = false;
};

AskGuards PlayAskGuards() {
    AskGuards seen;
    ExampleRun run;
    run.Load("scenes/guide_ask/");
    const int cup = run.mScene.mQuest->FindObjectQuiet("cup");
    const auto hovered = [&] {
        run.mScene.mQuest->WarpCursor(352, 408);
        run.mScene.mQuest->UpdateHover();
        return run.mScene.mQuest->mHoverObject == cup;
    };
    Vell::SceneRunOptions options;
    options.mClicks = {{3, 670, 290}, {8, 400, 338}};
    options.mPosts = {{5, "#27_pressed"}, {12, "#27_pressed"}};
    run.RunTo(4, options);
    seen.mCupHoveredWhileAsking = hovered();
    run.RunTo(6, options);
    seen.mMenuOpenedWhileAsking = run.mScene.mQuest->mNotes.count("gm_shown") > 0;
    seen.mPlateShownWhileAsking = run.Object("gm_open").mVisible;
    run.RunTo(10, options);
    seen.mCupHoveredAfter = hovered();
    run.RunTo(13, options);
    seen.mMenuOpensAfter = run.mScene.mQuest->mNotes.count("gm_shown") > 0;
    EXPECT_EQ(run.mErrors, "");
    return seen;
}

TEST(ScriptGuide, TheAskExampleKeepsHoverNamesAndTheGameMenuOffItsQuestion) {
    GuideExamplesGame game;
    const AskGuards guarded = PlayAskGuards();
    EXPECT_FALSE(guarded.mCupHoveredWhileAsking);
    EXPECT_FALSE(guarded.mMenuOpenedWhileAsking);
    EXPECT_FALSE(guarded.mPlateShownWhileAsking);
    EXPECT_TRUE(guarded.mCupHoveredAfter);
    EXPECT_TRUE(guarded.mMenuOpensAfter);

    std::string script = game.mExamples["ask"]["game.scr"];
    for (const std::string guard : {" [note gm_off]", " [no_highlight_through ask_panel]",
                                    " [forget gm_off] [show gm_open]", " [highlight_through ask_panel]"}) {
        const size_t at = script.find(guard);
        ASSERT_NE(at, std::string::npos) << guard;
        script.erase(at, guard.size());
    }
    std::ofstream("scenes/guide_ask/game.scr", std::ios::binary) << script;
    const AskGuards unguarded = PlayAskGuards();
    EXPECT_TRUE(unguarded.mCupHoveredWhileAsking);
    EXPECT_TRUE(unguarded.mMenuOpenedWhileAsking);
}

// Continue in the main menu opens the room its place names, and the room goes on at the part the player reached.
TEST(ScriptGuide, TheContinueExampleComesBackIntoTheRoomAtItsPart) {
    GuideExamplesGame game;
    std::set<std::string> saved;
    {
        ExampleRun run;
        run.Load("scenes/attic/");
        run.RunTo(2, Posts({{2, "key_is_clicked"}}));
        EXPECT_EQ(run.mScene.mQuest->mSceneFolder, "scenes/attic_2/");
        EXPECT_EQ(run.mErrors, "");
        saved = run.mScene.mHost.mSaveSet;
    }
    EXPECT_EQ(saved.count("place_18"), 1u);
    ExampleRun run(saved);
    run.Load("scenes/menu/");
    run.RunTo(2, Posts({{2, "b_continue_is_clicked"}}));
    EXPECT_EQ(run.mScene.mQuest->mSceneFolder, "scenes/attic/");
    run.RunTo(3);
    EXPECT_EQ(run.mScene.mQuest->mSceneFolder, "scenes/attic_2/");
    EXPECT_EQ(run.mErrors, "");
    // The same trip in the tools, the saved names posted.
    std::ostringstream out, err;
    EXPECT_EQ(Vell::RunSceneTranscript({"scenes/menu/", "--updates", "3", "--post", "2:b_continue_is_clicked", "--post",
                                        "2:place_18", "--post", "3:attic_key_found"},
                                       out, err),
              0)
        << err.str();
    EXPECT_NE(out.str().find("update 2\n"), std::string::npos);
    EXPECT_NE(out.str().find("switch_to scenes/attic/\nupdate 3\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("switch_to scenes/attic_2/\n"), std::string::npos) << out.str();
}

// A posted name reaches game.scr but not init.scr, which runs before it; a scene that saves the name and goes on to
// the room brings the room's init.scr to its later part.
TEST(ScriptGuide, TheTryoutSceneBringsTheSavedNameToTheRoomsInitScript) {
    GuideExamplesGame game;
    const struct {
        std::vector<std::string> args;
        const char* last;
    } runs[] = {
        {{"scenes/shelf/", "--updates", "2", "--post", "1:shelf_key_found"}, "counter part 1\n"},
        {{"scenes/try_shelf/", "--updates", "2"}, "counter part 2\n"},
    };
    for (const auto& r : runs) {
        std::ostringstream out, err;
        EXPECT_EQ(Vell::RunSceneTranscript(r.args, out, err), 0) << err.str();
        const std::string transcript = out.str();
        ASSERT_GE(transcript.size(), std::string(r.last).size());
        EXPECT_EQ(transcript.substr(transcript.size() - std::string(r.last).size()), r.last) << transcript;
    }
}

// Back from the options screen, a scene that names itself in $gm_here opens afresh and starts its board again.
TEST(ScriptGuide, TheMenuExampleOpensTheSceneAfreshAfterTheOptions) {
    GuideExamplesGame game;
    ExampleRun run;
    run.Load("scenes/attic_2/");
    const auto options = Posts({{5, "gm_options_is_clicked"}, {8, "switched_back"}});
    // The board starts at random, in the scene's second update: this seed leaves it unsolved, so that it runs on.
    const uint32_t unsolved = 5;
    run.RunTo(1, options);
    Vell::SeedRandom(unsolved);
    run.RunTo(4, options);
    const Vell::MiniGame* board = run.mScene.mGames.Game(Vell::MiniGameKind::Electrics);
    ASSERT_TRUE(board);
    EXPECT_TRUE(board->IsRunning());
    // The options screen opened above the scene stops the board; the scene opened afresh starts it again.
    run.RunTo(7, options);
    EXPECT_FALSE(board->IsRunning());
    EXPECT_EQ(run.mScene.mQuest->mNotes.count("gm_at_options"), 1u);
    run.RunTo(9, options);
    EXPECT_EQ(run.mScene.mQuest->mSceneFolder, "scenes/attic_2/");
    EXPECT_EQ(run.mScene.mQuest->mNotes.count("gm_at_options"), 0u);
    const std::vector<std::string> events = run.mScene.mHost.mEvents;
    EXPECT_NE(std::find(events.begin(), events.end(), "switch scenes/options/"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "switch_to scenes/attic_2/"), events.end());
    Vell::SeedRandom(unsolved);
    run.RunTo(10);
    EXPECT_TRUE(board->IsRunning());
    EXPECT_EQ(run.mErrors, "");

    // A folder misspelt in $gm_here: the tools warn as the scene loads, with the guide's words.
    std::string script = game.mExamples["menu"]["scenes/attic_2/game.scr"];
    const std::string here = "[$gm_here scenes/attic_2/]";
    ASSERT_NE(script.find(here), std::string::npos);
    script.replace(script.find(here), here.size(), "[$gm_here scenes/atic_2/]");
    std::ofstream("scenes/attic_2/game.scr", std::ios::binary) << script;
    std::ostringstream out, err;
    EXPECT_EQ(Vell::RunSceneTranscript({"scenes/attic_2/", "--updates", "10"}, out, err), 1);
    std::string said = err.str();
    ASSERT_FALSE(said.empty());
    said.pop_back();
    EXPECT_NE(FlatGuide().find("`" + said + "`"), std::string::npos) << said;
    EXPECT_EQ(said.rfind("scenes/attic_2/game.scr, line 2: Warning: $gm_here names scenes/atic_2/, which holds no "
                         "scene",
                         0),
              0u)
        << said;

    // The folder written in init.scr instead: the menu's first pass empties it while the board runs.
    script.replace(script.find("[$gm_here scenes/atic_2/]"), here.size() - 1, "");
    std::ofstream("scenes/attic_2/game.scr", std::ios::binary) << script;
    std::ofstream("scenes/attic_2/init.scr", std::ios::binary | std::ios::app) << here << "\n";
    std::ostringstream out2, err2;
    EXPECT_EQ(Vell::RunSceneTranscript({"scenes/attic_2/", "--updates", "12", "--seed", "5"}, out2, err2), 1)
        << out2.str();
    said = err2.str();
    ASSERT_FALSE(said.empty());
    said.pop_back();
    EXPECT_NE(FlatGuide().find("`" + said + "`"), std::string::npos) << said;
}

// The clock held still for a test's life, so that a sound plays until the test ends it.
struct HeldClock {
    Vell::ManualTickSource mClock;
    HeldClock() { Vell::SetTickSource(&mClock); }
    ~HeldClock() { Vell::SetTickSource(nullptr); }
};

// The first record of the ambient scheduler in the scene's sound table, or null.
Vell::QuestSound* AmbientSound(ExampleRun& run) {
    Vell::Quest& scene = *run.mScene.mQuest;
    for (int i = 0; i < scene.mSoundCount; ++i)
        if (scene.mSounds[static_cast<size_t>(i)].mScheduled) return &scene.mSounds[static_cast<size_t>(i)];
    return nullptr;
}

// The ambient example reads environmental/garden.ini and plays its bird from the game's sounds folder, first after one
// to two seconds, then three to nine seconds after each song; the names the guide warns of box with its words.
TEST(ScriptGuide, TheAmbientExamplePlaysItsBirdFromTheGamesSoundsFolder) {
    GuideExamplesGame game;
    {
        HeldClock held;
        ExampleRun run;
        run.Load("scenes/guide_ambient/");
        Vell::QuestSound* bird = AmbientSound(run);
        ASSERT_TRUE(bird);
        EXPECT_EQ(bird->mName, "sounds\\bird");
        EXPECT_NE(bird->mId, -1);
        run.RunTo(99);
        EXPECT_EQ(bird->mInstance, nullptr);
        run.RunTo(200);
        ASSERT_NE(bird->mInstance, nullptr);
        EXPECT_TRUE(bird->mInstance->IsPlaying());
        bird->mInstance->Stop();  // the song ends
        run.RunTo(201);
        EXPECT_TRUE(bird->mPauseRunning);
        EXPECT_GE(bird->mPauseCountdown, 300);
        EXPECT_LT(bird->mPauseCountdown, 900);
        EXPECT_EQ(run.mErrors, "");
    }
    const std::string flat = FlatGuide();
    const std::string init = game.mExamples["ambient"]["init.scr"], ini = game.mExamples["ambient"]["environmental/garden.ini"];
    fs::create_directories("ambients");
    fs::copy_file("sounds/bird.wav", "ambients/bird.wav");
    const struct {
        const char* file;  // the example's file changed
        const char* from;
        const char* to;
        const char* said;  // the start of what the game says; none: the bird loads
    } forms[] = {
        {"init.scr", "[play_ambient_ini garden]", "[play_ambient_ini environmental/garden]", nullptr},
        {"init.scr", "[play_ambient_ini garden]", "[play_ambient_ini environmental/garden.ini]",
         "Ambient loading problem - no such file: environmental/garden.ini.ini"},
        {"ini", "[sounds\\bird]", "[sounds/bird]",
         "Error loading sound 'ambients\\sounds/bird' found in 'environmental\\garden.ini'. Please check file path."},
        {"ini", "[sounds\\bird]", "[bird]", nullptr},
        {"ini", "volume=0.4/0.8", "volume=0.4/0.8     how loud", "Error. Bad characters found in value"},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.to);
        const bool initForm = std::string(form.file) == "init.scr";
        std::string text = initForm ? init : ini;
        ASSERT_NE(text.find(form.from), std::string::npos);
        text.replace(text.find(form.from), std::string(form.from).size(), form.to);
        std::ofstream(initForm ? "scenes/guide_ambient/init.scr" : "environmental/garden.ini", std::ios::binary) << text;
        std::ofstream(initForm ? "environmental/garden.ini" : "scenes/guide_ambient/init.scr", std::ios::binary)
            << (initForm ? ini : init);
        ExampleRun run;
        run.Load("scenes/guide_ambient/");
        if (!form.said) {
            ASSERT_TRUE(AmbientSound(run));
            EXPECT_NE(AmbientSound(run)->mId, -1);
            EXPECT_EQ(run.mErrors, "");
            continue;
        }
        EXPECT_NE(flat.find(std::string("\"") + form.said), std::string::npos);
        EXPECT_EQ(run.mErrors.rfind("scenes/guide_ambient/init.scr", 0), 0u) << run.mErrors;
        EXPECT_NE(run.mErrors.find(form.said), std::string::npos) << run.mErrors;
    }
}

// A name made twice as a scene opens brings one box in the game, in the Part's words, and a line for each name that
// names where it was made the last time; the scene loads on with the name standing for the newest, so that a count
// made anew starts from 0 whatever the save holds. A name made twice in game.scr is not checked.
TEST(ScriptGuide, ANameMadeTwiceBoxesAndStandsForTheNewest) {
    GuideExamplesGame game;
    const std::string flat = FlatGuide();
    for (const char* quote : {"`scenes/loft/init.scr, line 13: Duplicate names found: nfound`",
                              "a second `[make_counter nfound 0]` below those lines makes `nfound` a new counter at 0"})
        EXPECT_NE(flat.find(quote), std::string::npos) << quote;
    EXPECT_NE(MessagesSection(GuideText()).find("| \"Duplicate names found:\" |"), std::string::npos);
    fs::create_directories("scenes/loft");
    for (const char* picture : {"bk.png", "key.png", "cup.png"})
        fs::copy_file(fs::path("scenes/guide_messages") / picture, fs::path("scenes/loft") / picture);
    std::ofstream("scenes/loft/init.scr", std::ios::binary)
        << "The loft: three finds, counted as the room opens.\n[back bk.png]\n[make_counter nfound 0]\n"
           "[if got_lamp] [inc_counter nfound] [endif]\n[if got_map] [inc_counter nfound] [endif]\n"
           "[if got_spoon] [inc_counter nfound] [endif]\n\n"
           "[load key.png as lamp] [tport lamp 100 100]\n[load key.png as map]\n[load cup.png as spoon]\n"
           "[load cup.png as lamp]\n\n[make_counter nfound 0]\n";
    std::ofstream("scenes/loft/game.scr", std::ios::binary) << "[once] [make_counter twice] [make_counter twice] [endo]\n";
    ExampleRun run({"got_lamp", "got_map", "got_spoon"});
    run.Load("scenes/loft/");
    run.RunTo(2);
    ASSERT_EQ(run.mBoxes.size(), 1u) << run.mErrors;
    EXPECT_EQ(run.mBoxes[0].mCaption, "Duplicate names found:");
    EXPECT_EQ(run.mBoxes[0].mText, "lamp\nnfound\n");
    EXPECT_NE(run.mErrors.find("scenes/loft/init.scr, line 11: Duplicate names found: lamp\n"), std::string::npos)
        << run.mErrors;
    EXPECT_NE(run.mErrors.find("scenes/loft/init.scr, line 13: Duplicate names found: nfound\n"), std::string::npos)
        << run.mErrors;
    Vell::Quest& scene = *run.mScene.mQuest;
    EXPECT_EQ(scene.mCounters[static_cast<size_t>(scene.FindCounterQuiet("nfound"))].mDouble, 0);
    EXPECT_EQ(run.Object("lamp").mX, 0);  // the newest lamp, not the one placed at 100
    EXPECT_EQ(scene.mCounters[static_cast<size_t>(scene.FindCounterQuiet("twice"))].mDouble, 0);
}

// The game itself, for what the tools only list: a switch_back.
class GuideGame : public ::testing::Test, protected VellTest::FixtureGame {
protected:
    void TearDown() override { mApp.reset(); }
    void WriteGameFile(const std::string& name, const std::string& text) { std::ofstream(GamePath(name)) << text; }
    // One update of the current scene with a name posted, and the deletions the main loop makes after it.
    Vell::Quest* Go() {
        Vell::Quest* scene = mApp->mCurrentQuest;
        scene->Post("go");
        scene->UpdateF(1.0f);
        mApp->ProcessDeferredDeletes();
        return mApp->mCurrentQuest;
    }
    std::unique_ptr<Vell::GameApp> mApp;
};

// switch_back in a scene reached by switch_to, from a scene that switch_to reached too, goes back to the game's first
// scene as it was left (its counter as it set it, its notes emptied by the switch_to it ran), which sees
// switched_back; in the first scene itself it is the error the guide names.
TEST_F(GuideGame, SwitchBackInASceneReachedBySwitchToGoesBackToTheFirstScene) {
    const std::string flat = FlatGuide();
    for (const char* quote :
         {"| `switch_back` | | back to the scene below, as it was left; it sees `switched_back`. Below a scene reached by "
          "`switch_to` lies what lay below the scene that ran it: the first scene (`Common/Entry`, the demo's main "
          "menu) when the scenes follow one another by `switch_to` |",
          "The scene left is gone, and the new one takes its place above the scene below it; only the game's first "
          "scene stays, below the new one, as it was left",
          "\"Page quest can't call 'switch_back'\": the scene is the game's first (`Common/Entry`), the one scene with "
          "none below it. A scene reached by `switch_to` has one: in the demo, `switch_back` there goes back to the "
          "main menu, as it was left"})
        EXPECT_NE(flat.find(quote), std::string::npos) << quote;
    EXPECT_NE(VellTest::ReadText(fs::path(VELL_GAME_DATA_DIR) / "properties" / "config.xml")
                  .find("<Entry>scenes/menu/</Entry>"),
              std::string::npos);

    WriteGameFile("scenes/entry/init.scr", "[make_counter visits 0]\n");
    WriteGameFile("scenes/entry/game.scr",
                  "[if go and not_left] [set_counter visits 7] [note left] [switch_to scenes/a/] [endif]\n"
                  "[if go and left] [switch_back] [endif]\n");
    for (const char* scene : {"scenes/a/", "scenes/b/"}) {
        std::filesystem::create_directories(GamePath(scene));
        WriteGameFile(std::string(scene) + "init.scr", "\n");
    }
    WriteGameFile("scenes/a/game.scr", "[if go] [switch_to scenes/b/] [endif]\n");
    WriteGameFile("scenes/b/game.scr", "[if go] [switch_back] [save went_on] [endif]\n");
    mApp = std::make_unique<Vell::GameApp>();
    StartGame(*mApp, Vell::CreateNullWindow(), std::make_unique<Vell::NullDisplay>(800, 600));
    EnterFirstScene(*mApp);
    Vell::Quest* first = mApp->mQuests[0];
    ASSERT_EQ(mApp->mCurrentQuest, first);
    EXPECT_EQ(Go()->mSceneName, "scenes/a/");
    EXPECT_EQ(Go()->mSceneName, "scenes/b/");
    EXPECT_EQ(mApp->mCurrentQuest->mParentQuest, first);  // a is gone, b in its place
    EXPECT_EQ(std::count_if(mApp->mQuests.begin(), mApp->mQuests.end(), [](const Vell::Quest* q) { return q; }), 2);
    EXPECT_EQ(Go(), first);
    EXPECT_EQ(mApp->mSaveSet.count("went_on"), 0u);  // the pass ended at the switch_back
    EXPECT_EQ(first->mMessages.count("switched_back"), 1u);
    EXPECT_EQ(first->mCounters[static_cast<size_t>(first->FindCounterQuiet("visits"))].mDouble, 7);
    EXPECT_TRUE(first->mNotes.empty());
    EXPECT_TRUE(mBoxes.empty()) << mBoxes.front();
    // In the first scene there is none below.
    first->Post("go");
    first->mNotes.insert("left");
    first->UpdateF(1.0f);
    ASSERT_EQ(mBoxes.size(), 1u);
    EXPECT_NE(mBoxes[0].find("Page quest can't call 'switch_back'"), std::string::npos) << mBoxes[0];
    EXPECT_EQ(mApp->mCurrentQuest, first);
}

// Which statements open a repeat block: the word right before the ']'. A blank or quotes open none; an [endx] after a
// statement that opens one by its name repeats it without end, on every pass.
TEST(ScriptGuide, OnlyAWordRightBeforeTheBracketOpensARepeatBlockAndAnEndxLoopsIt) {
    GuideExamplesGame game;
    const std::string flat = FlatGuide();
    const std::string loop = "More than 100000 loop turns in one pass";
    for (const std::string& quote :
         {std::string("`[note seen_2x ]` and `[note \"seen_2x\"]` note `seen_2x` without a word, and `[3x ]` repeats "
                      "nothing (its `[endx]` gives \"Need more '?x's\")"),
          "The cure is a name with another last letter (`tile_2x_big`, `tile_x2`), not an `[endx]`: the block would "
          "run its statement again and again, \"" + loop + "\" on every pass",
          "An `[endx]` after it is no cure: the statement then repeats without end, \"" + loop + "\" on every pass"})
        EXPECT_NE(flat.find(quote), std::string::npos) << quote;
    fs::create_directories("scenes/planted");
    fs::copy_file("scenes/guide_messages/bk.png", "scenes/planted/bk.png");
    std::ofstream("scenes/planted/init.scr", std::ios::binary) << "[back bk.png]\n";
    const struct {
        const char* line;
        const char* said;  // each pass's box, or the load's; none: no box
        int boxes;
        bool after;        // the line after it runs
        const char* note;
    } cases[] = {
        {"[note seen_2x ]", nullptr, 0, true, "seen_2x"},
        {"[note \"seen_2x\"]", nullptr, 0, true, "seen_2x"},
        {"[3x ] [note a] [endx]", "'?x ... endx' mismatch. Need more '?x's", 1, true, "a"},
        {"[note seen_2x] [endx]", "More than 100000 loop turns in one pass", 2, false, "seen_2x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::ofstream("scenes/planted/game.scr", std::ios::binary) << c.line << "\n[note after]\n";
        ExampleRun run;
        run.Load("scenes/planted/");
        run.RunTo(2);
        ASSERT_EQ(run.mBoxes.size(), static_cast<size_t>(c.boxes)) << run.mErrors;
        for (const Vell::MessageBoxRequest& box : run.mBoxes)
            EXPECT_EQ(VellTest::ScriptBoxMessage(box.mText).rfind(c.said, 0), 0u) << box.mText;
        EXPECT_EQ(run.mScene.mQuest->mNotes.count("after"), c.after ? 1u : 0u);
        EXPECT_EQ(run.mScene.mQuest->mNotes.count(c.note), 1u);
    }
}

// Pictures of the flashlight left shown are drawn over the game: each of the four changes the frame, and the two
// backgrounds as the page says.
TEST(ScriptGuide, TheFlashlightsFourPicturesLeftShownAreDrawnOverTheGame) {
    GuideExamplesGame game;
    EXPECT_NE(FlatGuide().find("Hide the four pictures too (`[load light.png as MG_BG_light] [hide MG_BG_light]`): the "
                               "game takes their pictures but leaves the objects as they are, and one left shown is "
                               "drawn as any scene object is, over the game (a shown `MG_BG_dark` covers the light, a "
                               "shown `MG_BG_light` lights the whole screen)"),
              std::string::npos);
    fs::create_directories("scenes/lit");
    const fs::path cellar = fs::path(VELL_GAME_DATA_DIR) / "scenes" / "cellar";
    for (const char* picture : {"dark.png", "light.png", "beam.png", "beam_edge.png", "key.png"})
        fs::copy_file(cellar / picture, fs::path("scenes/lit") / picture);
    std::ofstream("scenes/lit/game.scr", std::ios::binary) << "[if scene_is_ready] [start_mg_flashlight] [endif]\n";
    const char* pictures[] = {"MG_BG_dark", "MG_BG_light", "MG_flashlight", "MG_flashlightover"};
    // The frame's pixels with the picture named shown (none: all four hidden). The pointer has not moved: the light,
    // as wide as the 180-pixel beam, stands in the top left corner, its middle at 90, 90.
    const auto frame = [&pictures](const std::string& shown) {
        std::string init = "[back dark.png]\n";
        const char* files[] = {"dark.png", "light.png", "beam.png", "beam_edge.png"};
        for (size_t k = 0; k < 4; ++k)
            init += std::string("[load ") + files[k] + " as " + pictures[k] + "]" +
                    (shown == pictures[k] ? "" : std::string(" [hide ") + pictures[k] + "]") + "\n";
        init += "[load key.png as MG_obj_1] [tport MG_obj_1 560 462] [hide MG_obj_1]\n";
        std::ofstream("scenes/lit/init.scr", std::ios::binary) << init;
        ExampleRun run;
        run.Load("scenes/lit/");
        run.RunTo(5);
        EXPECT_EQ(run.mErrors, "") << shown;
        const std::unique_ptr<Vell::MemoryImage> drawn = run.mScene.DrawFrame();
        std::vector<uint32_t> pixels;
        if (drawn && drawn->GetWidth() == 800 && drawn->GetHeight() == 600)
            pixels.assign(drawn->GetPixels(), drawn->GetPixels() + 800 * 600);
        return pixels;
    };
    const auto at = [](const std::vector<uint32_t>& pixels, int x, int y) { return pixels[y * 800 + x]; };
    const std::vector<uint32_t> hidden = frame("");
    ASSERT_FALSE(hidden.empty());
    const uint32_t lit = at(hidden, 90, 90), dark = at(hidden, 700, 300);
    EXPECT_NE(lit, dark);
    for (const char* name : pictures) {
        const std::string picture = name;
        const std::vector<uint32_t> shown = frame(picture);
        ASSERT_FALSE(shown.empty());
        EXPECT_NE(shown, hidden) << picture;
        if (picture == "MG_BG_dark") {
            EXPECT_NE(at(shown, 90, 90), lit);
        } else if (picture == "MG_BG_light") {
            EXPECT_NE(at(shown, 700, 300), dark);
        }
    }
}

// Without its cell, remove_from_hint_matrix takes the object out of a new empty cell at the row's end: the object
// stays hinted, and the former last cell, done, notes nothing. put_in_hint_matrix without a cell gives each object a
// cell of its own.
TEST(ScriptGuide, RemoveFromHintMatrixWithoutItsCellRemovesNothing) {
    GuideExamplesGame game;
    const std::string flat = FlatGuide();
    for (const char* quote :
         {"| `put_in_hint_matrix` | obj row [*cell*] | puts the object into a cell of the row; without a cell, into a "
          "new cell of its own at the row's end |",
          "Without a cell it removes nothing: as `put_in_hint_matrix` does, it makes a new, empty cell at the row's end "
          "and takes the object out of that one, so the object stays where it was; and the cell that was the row's "
          "last no longer notes `<row>_complete` when it is done. Name the cell |"})
        EXPECT_NE(flat.find(quote), std::string::npos) << quote;
    fs::create_directories("scenes/planted");
    for (const char* picture : {"bk.png", "key.png", "cup.png"})
        fs::copy_file(fs::path("scenes/guide_messages") / picture, fs::path("scenes/planted") / picture);
    std::ofstream("scenes/planted/game.scr", std::ios::binary)
        << "[once] [do_hint_matrix room 0] [do_hint_matrix room 1] [endo]\n";
    const struct {
        const char* remove;
        size_t cells;
        size_t keyCellSize;  // what cell 0, the key's, holds after it
        bool complete;
    } rows[] = {{"", 2, 1, true}, {"[remove_from_hint_matrix key room]", 3, 1, false},
                {"[remove_from_hint_matrix key room 0]", 2, 0, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.remove);
        std::ofstream("scenes/planted/init.scr", std::ios::binary)
            << "[back bk.png]\n[load key.png as key] [load cup.png as cup]\n"
               "[make_hint_matrix_row room] [put_in_hint_matrix key room] [put_in_hint_matrix cup room]\n"
            << row.remove << "\n";
        ExampleRun run;
        run.Load("scenes/planted/");
        Vell::Quest& scene = *run.mScene.mQuest;
        ASSERT_EQ(scene.mHintMatrix.size(), 1u);
        const Vell::HintMatrixRow& matrix = scene.mHintMatrix[0];
        ASSERT_EQ(matrix.mCells.size(), row.cells);
        EXPECT_EQ(matrix.mCells[0].size(), row.keyCellSize);
        EXPECT_EQ(matrix.mCells[1], std::vector<int>{scene.FindObjectQuiet("cup")});
        run.RunTo(1);
        EXPECT_EQ(scene.mNotes.count("room_complete"), row.complete ? 1u : 0u);
        EXPECT_EQ(run.mErrors, "");
    }
}

} // namespace
