// Files that scripts name: every name stays inside the game's data (through links too), only regular files are read,
// and includes are bounded (cycles whatever their spelling, depth, expanded size and the number of files read).
#include "ScriptTestSupport.h"
#include "tests/scene/RecordingSound.h"
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace VellTest {

namespace {

class ScriptFilesTest : public ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        mScene = mFolder + "scene/";
        mQuest->mSceneFolder = mScene;
        Write("secret.scr", "[post secret_read]");
        Write("secret.png", "not a picture");
        Write("scene/sub/inner.scr", "[post inner]");
    }

    // Loads a game script of the scene folder and runs one pass over it.
    void RunScene(const std::string& text) {
        Write("scene/game.scr", text);
        mQuest->LoadScript(mScene + "game.scr");
        mQuest->Process();
    }

    bool Posted(const std::string& name) const { return mQuest->mMessages.count(name) != 0; }

    std::string mScene;
};

// The game's folder is the current one: the test runs in it for a while.
struct InFolder {
    std::filesystem::path mPrevious = std::filesystem::current_path();
    explicit InFolder(const std::string& folder) { std::filesystem::current_path(folder); }
    ~InFolder() { std::filesystem::current_path(mPrevious); }
};

} // namespace

TEST_F(ScriptFilesTest, NamesThatLeaveTheGameFolderAreRefusedByEveryCommand) {
    const std::string outside = mFolder + "secret.scr";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"#include \"../secret.scr\"", "../secret.scr"},
        {"#include \"" + outside + "\"", outside},
        {"[run ../secret.scr]", "../secret.scr"},
        {"[run sub/../../secret.scr]", "sub/../../secret.scr"},
        {"[load ../secret.png as a]", "../secret.png"},
        {"[reload ..\\secret.png as a]", "..\\secret.png"},
        {"[make a][add_ps a " + outside + "]", outside},
        {"[make a][add_mask a ../secret.png]", "../secret.png"},
        {"[back /etc/passwd]", "/etc/passwd"},
        {"[load_sound ../../x.wav]", "../../x.wav"},
        {"[check_file ../secret.scr]", "../secret.scr"},
        {"[make a][add_flash a C:\\x.swf]", "C:\\x.swf"},
        {"[switch_to ..]", ".."},
        {"[play_scene /tmp/comic]", "/tmp/comic"},
    };
    for (const auto& [script, name] : cases) {
        SCOPED_TRACE(script);
        mBoxes.clear();
        mQuest->mMessages.clear();
        RunScene(script);
        EXPECT_FALSE(Posted("secret_read"));
        EXPECT_FALSE(Posted("file_exists"));
        ASSERT_FALSE(mBoxes.empty());
        EXPECT_EQ(mBoxes[0].mText, "File name '" + name + "' must stay inside the game's folder");
    }
}

// A link's own name stays inside; where it leads is what counts. The game's folder here is the scene's own, as the
// scene lies outside the current folder.
TEST_F(ScriptFilesTest, LinksThatLeadOutOfTheGameFolderAreRefused) {
    std::filesystem::create_symlink("../secret.scr", mScene + "lnk.scr");
    std::filesystem::create_symlink(mFolder, mScene + "up");
    std::filesystem::create_symlink("sub/inner.scr", mScene + "inside.scr");
    for (const std::string name : {"lnk.scr", "up/secret.scr", "./up//secret.scr"}) {
        for (const std::string& script : {"#include \"" + name + "\"", "[run " + name + "]"}) {
            SCOPED_TRACE(script);
            mBoxes.clear();
            mQuest->mMessages.clear();
            RunScene(script);
            EXPECT_FALSE(Posted("secret_read"));
            ASSERT_EQ(mBoxes.size(), 1u);
            EXPECT_EQ(mBoxes[0].mText, "File name '" + name + "' must stay inside the game's folder");
        }
    }
    // A link that stays inside is followed.
    mBoxes.clear();
    RunScene("#include \"inside.scr\"");
    EXPECT_TRUE(mBoxes.empty());
    EXPECT_TRUE(Posted("inner"));
    // The scene's dialogs.info is held so too: only a link can take its fixed name out.
    Write("secret.info", "[dialog secret]\nwords\n");
    Write("scene/sub/in.info", "[dialog d]\nwords\n");
    std::filesystem::create_symlink("../secret.info", mScene + "dialogs.info");
    mBoxes.clear();
    mQuest->LoadDialogsInfo(mScene + "dialogs.info");
    EXPECT_TRUE(mQuest->mDialogs.empty());
    EXPECT_EQ(Texts(), std::vector<std::string>{"File name '" + mScene + "dialogs.info' must stay inside the game's folder"});
    std::filesystem::remove(mScene + "dialogs.info");
    std::filesystem::create_symlink("sub/in.info", mScene + "dialogs.info");
    mBoxes.clear();
    mQuest->LoadDialogsInfo(mScene + "dialogs.info");
    EXPECT_TRUE(mBoxes.empty());
    EXPECT_EQ(mQuest->mDialogs.size(), 1u);
}

// A parent step is taken where it stays inside the game's folder (the current one): a scene may use its neighbour's
// files. Where it leads out, by its spelling or through a link, it is refused as before.
TEST_F(ScriptFilesTest, ParentStepsThatStayInsideTheGameFolderAreTaken) {
    Write("game/scenes/study/part.scr", "[post part_read]");
    Write("game/scenes/study/bk.png", "picture");
    Write("game/scenes/t6/inner/deep.scr", "[post deep_read]");
    std::filesystem::create_symlink(mFolder, mFolder + "game/scenes/out");
    InFolder inGame(mFolder + "game");
    mScene = "scenes/t6/";
    mQuest->mSceneFolder = mScene;
    struct Case {
        std::string mScript;
        std::string mPosted;  // empty: refused
    };
    const std::vector<Case> cases = {
        {"#include \"../study/part.scr\"", "part_read"},
        {"#include \"..\\study\\part.scr\"", "part_read"},
        {"#include \"inner/../../t6/inner/deep.scr\"", "deep_read"},
        {"[run ../study/part.scr]", "part_read"},
        {"[check_file ../study/bk.png]", "file_exists"},
        {"[run ../../../secret.scr]", ""},
        {"#include \"../../../secret.scr\"", ""},
        {"[run ../out/secret.scr]", ""},
        {"[check_file ../../../secret.png]", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mScript);
        mBoxes.clear();
        mQuest->mMessages.clear();
        Write("game/scenes/t6/game.scr", c.mScript);
        mQuest->LoadScript(mScene + "game.scr");
        mQuest->Process();
        mQuest->Process();  // a "run" reads its file in one pass and runs it in the next
        EXPECT_FALSE(Posted("secret_read"));
        if (c.mPosted.empty()) {
            ASSERT_FALSE(mBoxes.empty());
            EXPECT_NE(mBoxes[0].mText.find("must stay inside the game's folder"), std::string::npos);
        } else {
            EXPECT_TRUE(mBoxes.empty());
            EXPECT_TRUE(Posted(c.mPosted));
        }
    }
}

// Sounds, ambient sounds and music are held as every other name: where the file their loader opens (for a sound, the
// name with any ending the sound manager tries) leads out through a link, the name is refused with the same message
// and nothing is loaded. A link that stays inside is followed.
TEST_F(ScriptFilesTest, SoundsAndMusicThroughALinkOutOfTheGameFolderAreRefused) {
    namespace fs = std::filesystem;
    Write("secret.ogg", "not for the game");
    Write("game/sounds/real.ogg", "sound");
    Write("game/environmental/outdoor.ini", "[out]\n");
    for (const char* folder : {"game/music", "game/ambients"}) fs::create_directories(mFolder + folder);
    for (const char* link : {"game/sounds/out.ogg", "game/music/out.ogg", "game/ambients/out.ogg"})
        fs::create_symlink(mFolder + "secret.ogg", mFolder + link);
    fs::create_symlink("real.ogg", mFolder + "game/sounds/in.ogg");
    Vell::Test::RecordingSound sound;
    mQuest->mSoundManager = &sound;
    struct Unhook {  // the scene outlives this test's sound manager
        Quest& mQuest;
        ~Unhook() { mQuest.mSoundManager = nullptr; }
    } unhook{*mQuest};
    InFolder inGame(mFolder + "game");
    struct Case {
        std::string mScript;
        std::string mRefused;  // empty: loaded
        std::vector<std::string> mLoaded;
        std::string mMusic;
    };
    const std::vector<Case> cases = {
        {"[load_sound sounds/out as s]", "sounds/out", {}, ""},
        {"[load_sound sounds\\out]", "sounds\\out", {}, ""},
        {"[play_ambient_ini outdoor]", "ambients\\out", {}, ""},
        {"[music music/out.ogg]", "music/out.ogg", {}, ""},
        {"[load_sound sounds/in as s]", "", {"sounds/in"}, ""},
        {"[music sounds/in.ogg]", "", {}, "sounds/in.ogg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mScript);
        mBoxes.clear();
        sound.mLoaded.clear();
        mQuest->mMusicFile.clear();
        RunScene(c.mScript);
        EXPECT_EQ(sound.mLoaded, c.mLoaded);
        EXPECT_EQ(mQuest->mMusicFile, c.mMusic);
        if (c.mRefused.empty()) {
            EXPECT_TRUE(mBoxes.empty());
        } else {
            EXPECT_EQ(Texts(),
                      std::vector<std::string>{"File name '" + c.mRefused + "' must stay inside the game's folder"});
        }
    }
}

// A scene name that comes back to the game's folder names that folder, never the root of the disk.
TEST_F(ScriptFilesTest, SceneNamesOfTheGameFolderItselfStayInIt) {
    struct SceneHost : StandaloneQuestHost {
        std::vector<std::string> mFolders;
        bool NoteSceneChange(const std::string&, const std::string& folder) override {
            mFolders.push_back(folder);
            return true;
        }
    } host;
    Quest quest(nullptr, 0, &host);
    quest.ResetScene();
    for (const std::string name : {".", "./", "scenes/..", "scenes/t6/../.."}) {
        SCOPED_TRACE(name);
        host.mFolders.clear();
        quest.Execute("switch_to " + name);
        quest.Execute("switch " + name);
        EXPECT_EQ(host.mFolders, (std::vector<std::string>{"", ""}));
    }
}

TEST_F(ScriptFilesTest, FoldersAndPipesAreNotReadAsScripts) {
    ASSERT_EQ(::mkfifo((mScene + "pipe").c_str(), 0600), 0);
    const std::vector<std::string> cases = {
        "#include \".\"", "#include \"\"", "#include \"sub\"", "#include \"pipe\"", "[run .]", "[run sub]", "[run pipe]",
    };
    for (const std::string& script : cases) {
        SCOPED_TRACE(script);
        mBoxes.clear();
        RunScene("[post before]\n" + script);
        EXPECT_EQ(mBoxes.size(), 1u);  // "not found" or "Error loading", never a crash or a wait
    }
    mBoxes.clear();
    RunScene("#include \"./sub/inner.scr\"");
    EXPECT_TRUE(mBoxes.empty());
    EXPECT_TRUE(Posted("inner"));
}

TEST_F(ScriptFilesTest, IncludeCyclesAreFoundWhateverTheSpelling) {
    for (const std::string spelling : {"game.scr", "./game.scr", ".//game.scr", "GAME.scr"}) {
        SCOPED_TRACE(spelling);
        mBoxes.clear();
        RunScene("[post a]\n#include \"" + spelling + "\"\n");
        ASSERT_EQ(mBoxes.size(), 1u);
        EXPECT_NE(mBoxes[0].mText.find("includes itself"), std::string::npos);
        EXPECT_EQ(mQuest->mScript.find("[post a]"), mQuest->mScript.rfind("[post a]"));
    }
    // The same refusal one file further down.
    Write("scene/Other.scr", "[post b]\n#include \"./GAME.SCR\"\n");
    mBoxes.clear();
    RunScene("[post a]\n#include \"other.scr\"\n");
    ASSERT_EQ(mBoxes.size(), 1u);
    EXPECT_NE(mBoxes[0].mText.find("includes itself"), std::string::npos);
}

TEST_F(ScriptFilesTest, IncludeDepthAndExpandedSizeHaveCeilings) {
    const int chain = static_cast<int>(Quest::kMaxIncludeDepth) + 8;
    for (int i = 0; i < chain; ++i)
        Write("scene/c" + std::to_string(i) + ".scr", "[post c" + std::to_string(i) + "]\n#include \"c" + std::to_string(i + 1) + ".scr\"\n");
    RunScene("#include \"c0.scr\"");
    ASSERT_EQ(mBoxes.size(), 1u);
    EXPECT_NE(mBoxes[0].mText.find("Includes nest more than"), std::string::npos);
    EXPECT_TRUE(Posted("c0"));
    EXPECT_FALSE(Posted("c" + std::to_string(chain - 1)));

    // A file included many times over, each copy legal on its own (under a lower ceiling, to stay quick).
    mQuest->mScriptByteLimit = 1 << 20;
    const std::string line = "[post " + std::string(2000, 'w') + "]\n";
    std::string leaf;
    for (int i = 0; i < 64; ++i) leaf += line;
    Write("scene/leaf.scr", leaf);
    std::string middle;
    for (int i = 0; i < 16; ++i) middle += "#include \"leaf.scr\"\n";
    Write("scene/middle.scr", middle);
    mBoxes.clear();
    RunScene("#include \"middle.scr\"\n#include \"middle.scr\"\n");
    ASSERT_EQ(mBoxes.size(), 1u);
    EXPECT_NE(mBoxes[0].mText.find("The script grows beyond 1048576 bytes"), std::string::npos);
    EXPECT_LT(mQuest->mScript.size(), mQuest->mScriptByteLimit + 64 * 1024);

    // Files that each include the next twice: the text stays small while the reads double with each file, so the
    // number of files read has its own ceiling.
    const int levels = 14;
    for (int i = 0; i < levels; ++i)
        Write("scene/f" + std::to_string(i) + ".scr",
              "#include \"f" + std::to_string(i + 1) + ".scr\"\n#include \"f" + std::to_string(i + 1) + ".scr\"\n");
    Write("scene/f" + std::to_string(levels) + ".scr", "[post leaf]");
    mBoxes.clear();
    RunScene("[post first]\n#include \"f0.scr\"\n[post last]");
    ASSERT_EQ(mBoxes.size(), 1u);
    EXPECT_EQ(mBoxes[0].mText, "More than " + std::to_string(Quest::kMaxIncludeExpansions) +
                                   " files are included; the rest is left out");
    size_t leaves = 0;
    for (size_t at = 0; (at = mQuest->mScript.find("[post leaf]", at)) != std::string::npos; ++at) ++leaves;
    EXPECT_GT(leaves, 0u);
    EXPECT_LE(leaves, Quest::kMaxIncludeExpansions);
    EXPECT_TRUE(Posted("first"));
}

} // namespace VellTest
