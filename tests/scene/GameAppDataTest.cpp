// The game application's configuration, profiles and options on disk.
#include "engine/foundation/Buffer.h"
#include "engine/foundation/Common.h"
#include "engine/foundation/CrashReport.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/TestFaults.h"
#include "game/scene/GameApp.h"
#include "game/scene/GameProfile.h"
#include "game/scene/Scramble.h"
#include "tests/scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <linux/capability.h>
#include <random>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Vell;
using VellTest::Bytes;

namespace {

// A game application that was never started, working in a folder of its own: the installation folder is the
// current folder and the application-data folder lies inside it.
class GameAppData : public ::testing::Test {
protected:
    void SetUp() override {
        mOldFolder = std::filesystem::current_path();
        std::filesystem::current_path(mFolder.Path());
        mApp = std::make_unique<GameApp>();
        mApp->mAppDataFolder = mFolder.Path("appdata/");
        mOldHook = SetMessageBoxHook([this](const MessageBoxRequest& r) {
            mBoxes.push_back(r.mCaption + ": " + r.mText);
            return IDOK;
        });
    }
    void TearDown() override {
        SetMessageBoxHook(mOldHook);
        mApp.reset();
        std::filesystem::current_path(mOldFolder);
    }

    void WriteConfig(const std::string& config, const std::string& local = "<Common><default_name>Guest</default_name></Common>") {
        mFolder.Write("properties/config.xml", config);
        mFolder.Write("properties/local.xml", local);
    }
    std::vector<uint8_t> Scrambled(const std::string& text) {
        std::vector<uint8_t> bytes = Bytes(text);
        ScrambleBytes(bytes);
        return bytes;
    }
    std::set<std::string> SavedSet(const std::string& folder) {
        return SavedSetIn("appdata/players/" + folder + "/save.dat");
    }
    std::set<std::string> SavedSetIn(const std::string& file) {
        Buffer b;
        const std::vector<uint8_t> bytes = mFolder.Read(file);
        b.SetData(bytes.data(), static_cast<int>(bytes.size()));
        std::set<std::string> set;
        EXPECT_TRUE(ReadSaveSet(b, set));
        return set;
    }

    VellTest::ScratchFolder mFolder;
    std::filesystem::path mOldFolder;
    std::unique_ptr<GameApp> mApp;
    MessageBoxHook mOldHook;
    std::vector<std::string> mBoxes;
};

// For its life, this thread runs as an ordinary user does: root's rights to read and search past a file's mode are
// out of effect (they stay permitted and come back at the end), so that a mode that forbids reading forbids it; with
// notOwner, also the right to act on other users' files as their owner (a second name for another's file is then
// refused under protected hard links). A user who is not root has no such rights to drop.
class AsAnOrdinaryUser {
public:
    explicit AsAnOrdinaryUser(bool notOwner = false) {
        if (::syscall(SYS_capget, &mHeader, mOld) != 0) return;
        __user_cap_data_struct lowered[2] = {mOld[0], mOld[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        if (notOwner) lowered[0].effective &= ~(1u << CAP_FOWNER);
        mLowered = ::syscall(SYS_capset, &mHeader, lowered) == 0;
    }
    ~AsAnOrdinaryUser() {
        if (mLowered) ::syscall(SYS_capset, &mHeader, mOld);
    }
    AsAnOrdinaryUser(const AsAnOrdinaryUser&) = delete;
    AsAnOrdinaryUser& operator=(const AsAnOrdinaryUser&) = delete;

private:
    __user_cap_header_struct mHeader{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct mOld[2]{};
    bool mLowered = false;
};

// A game application that hands each log line to the test as it is said, before anything after it happens.
class LineWatchingApp : public GameApp {
public:
    std::function<void(const std::string&)> mOnLine;
    void LogLine(const std::string& text) override {
        if (mOnLine) mOnLine(text);
        GameApp::LogLine(text);
    }
};

mode_t ModeOf(const std::string& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

} // namespace

TEST_F(GameAppData, FirstRunWritesTheDefaultPlayer) {
    WriteConfig("<Common><Entry>scenes/intro</Entry><def_pause>30</def_pause><IHDIV>0</IHDIV></Common>"
                "<Gameplay><i_slot2 x=\"3\" y=\"4\"/></Gameplay>");
    ASSERT_TRUE(mApp->LoadConfig());
    EXPECT_TRUE(mBoxes.empty());
    EXPECT_EQ(mApp->mConfig.mEntry, "scenes/intro");
    EXPECT_EQ(mApp->mConfig.mDefaultPause, 30);
    EXPECT_EQ(mApp->mInvSlots[1], std::make_pair(3, 4));
    EXPECT_EQ(mApp->mConfig.mLiftDivisor, kDefaultLiftDivisor);
    EXPECT_TRUE(mApp->mFirstLaunch);
    EXPECT_FALSE(mApp->mIsWindowed);
    EXPECT_EQ(mApp->mCurrentPlayer, "Guest");
    EXPECT_EQ(mFolder.Read("appdata/players.lst"),
              (std::vector<uint8_t>{5, 0, 'G', 'u', 'e', 's', 't', 1, 0, 0, 0, 5, 0, 'G', 'u', 'e', 's', 't'}));
    EXPECT_EQ(mFolder.Read("appdata/players/GUEST/save.dat"), (std::vector<uint8_t>{0, 0, 0, 0}));

    // The next run loads that player's save.
    mApp->mSaveSet = {"door_open", "key_taken"};
    ASSERT_TRUE(mApp->SaveProfile());
    auto next = std::make_unique<GameApp>();
    next->mAppDataFolder = mApp->mAppDataFolder;
    ASSERT_TRUE(next->LoadConfig());
    EXPECT_FALSE(next->mFirstLaunch);
    EXPECT_EQ(next->mCurrentPlayer, "Guest");
    EXPECT_EQ(next->mPlayers, std::vector<std::string>{"Guest"});
    EXPECT_EQ(next->mSaveSet, (std::set<std::string>{"door_open", "key_taken"}));
}

// A player's progress survives a start that ends before the player list was read, and a list that is lost,
// damaged or names an empty player: the first-run path reads the default player's save instead of emptying it.
TEST_F(GameAppData, ProgressSurvivesEarlyEndsAndDamagedLists) {
    WriteConfig("<Common><Entry>scenes/intro</Entry></Common>");
    ASSERT_TRUE(mApp->LoadConfig());
    mApp->mSaveSet = {"door_open"};
    ASSERT_TRUE(mApp->SaveProfile());
    const std::vector<uint8_t> save = mFolder.Read("appdata/players/GUEST/save.dat");
    const std::vector<uint8_t> list = mFolder.Read("appdata/players.lst");
    mApp.reset();

    // Stopped (a termination request, a closed window) before the list was read: nothing is written.
    std::make_unique<GameApp>()->mAppDataFolder = mFolder.Path("appdata/");
    EXPECT_EQ(mFolder.Read("appdata/players.lst"), list);

    struct Case {
        const char* mName;
        std::function<void()> mDamage;
    };
    const Case cases[] = {
        {"list lost", [&] { std::filesystem::remove(mFolder.Path("appdata/players.lst")); }},
        {"list damaged", [&] { mFolder.Write("appdata/players.lst", std::vector<uint8_t>{0xFF, 0x7F, 'x'}); }},
        {"empty player named", [&] { mFolder.Write("appdata/players.lst", std::vector<uint8_t>{0, 0, 0, 0, 0, 0}); }},
    };
    for (const Case& c : cases) {
        c.mDamage();
        auto app = std::make_unique<GameApp>();
        app->mAppDataFolder = mFolder.Path("appdata/");
        ASSERT_TRUE(app->LoadConfig()) << c.mName;
        EXPECT_EQ(app->mCurrentPlayer, "Guest") << c.mName;
        EXPECT_EQ(app->mSaveSet, std::set<std::string>{"door_open"}) << c.mName;
        app.reset();  // saves on the way out
        EXPECT_EQ(mFolder.Read("appdata/players/GUEST/save.dat"), save) << c.mName;
        EXPECT_EQ(mFolder.Read("appdata/players.lst"), list) << c.mName;
    }
}

TEST_F(GameAppData, ScrambledTwinsAreReadWithoutPlainCopies) {
    mFolder.Write("properties/config.xmx", Scrambled("<Common><Entry>twin</Entry><debug_mode>True</debug_mode></Common>"));
    mFolder.Write("properties/local.xmx", Scrambled("<Common><default_name>Twin</default_name></Common>"));
    mApp->mDebugKeysEnabled = true;
    ASSERT_TRUE(mApp->LoadConfig());
    EXPECT_EQ(mApp->mConfig.mEntry, "twin");
    EXPECT_EQ(mApp->mCurrentPlayer, "Twin");
    EXPECT_FALSE(mApp->mConfig.mDebugMode);
    EXPECT_FALSE(mApp->mDebugKeysEnabled);
    EXPECT_FALSE(mFolder.Exists("properties/config.xml"));
    EXPECT_FALSE(mFolder.Exists("appdata/properties"));

    // The plain file wins over its twin.
    mFolder.Write("properties/config.xml", "<Common><Entry>plain</Entry></Common>");
    ASSERT_TRUE(mApp->LoadConfig());
    EXPECT_EQ(mApp->mConfig.mEntry, "plain");
}

TEST_F(GameAppData, MissingOrMalformedConfigurationStopsTheGame) {
    mFolder.Write("properties/local.xml", "<Common/>");
    EXPECT_FALSE(mApp->LoadConfig());
    EXPECT_TRUE(mApp->mShutdown);
    ASSERT_EQ(mBoxes.size(), 2u);
    EXPECT_NE(mBoxes[0].find(": Can't read file \"properties/config.xmx\""), std::string::npos) << mBoxes[0];
    EXPECT_EQ(mBoxes[1], "Error: Couldn't open properties/config.xml. Error returned:\n\"Unable to open file "
                         "properties/config.xmx\"");
    EXPECT_FALSE(mFolder.Exists("appdata/players.lst")); // the player data are not touched

    mBoxes.clear();
    auto app = std::make_unique<GameApp>();
    app->mAppDataFolder = mApp->mAppDataFolder;
    mFolder.Write("properties/config.xml", "<Common><Entry>x</Entry><HDLX>3</HDLX></Broken>");
    EXPECT_FALSE(app->LoadConfig());
    EXPECT_TRUE(app->mShutdown);
    ASSERT_EQ(mBoxes.size(), 1u);
    EXPECT_EQ(mBoxes[0].rfind("Error: Couldn't open properties/config.xml.", 0), 0u) << mBoxes[0];
    EXPECT_FALSE(mFolder.Exists("appdata/players.lst"));
}

TEST_F(GameAppData, HostileProfileFilesAreNotTrusted) {
    WriteConfig("<Common><Entry>scenes/entry/</Entry></Common>");
    // A list that claims a million players, and a save that runs past its end.
    mFolder.Write("appdata/players.lst", std::vector<uint8_t>{3, 0, 'B', 'o', 'b', 0x40, 0x42, 0x0F, 0x00, 3, 0, 'B', 'o', 'b'});
    mFolder.Write("appdata/players/BOB/save.dat", std::vector<uint8_t>{2, 0, 0, 0, 1, 0, 'a', 0x7F, 0x7F, 'b'});
    ASSERT_TRUE(mApp->LoadConfig());
    EXPECT_EQ(mApp->mCurrentPlayer, "Bob");
    EXPECT_EQ(mApp->mPlayers, std::vector<std::string>{"Bob"});
    EXPECT_EQ(mApp->mSaveSet, std::set<std::string>{"a"});
    EXPECT_FALSE(mApp->mFirstLaunch);
}

// A damaged list is written back with the names it still held and the current player among them, once. Names read
// from the list are kept unless no player can have them (empty, or with a control character below 32): a name longer
// than the entry takes (added by a script) or with a DEL (typed in an earlier version) is its player's. A list that
// names no current player is damaged: the default player plays and the players come back from their folders. What
// is left out is said in the log.
TEST_F(GameAppData, DamagedPlayerListsKeepTheirPlayers) {
    WriteConfig("<Common><Entry>scenes/entry/</Entry><LongestName>16</LongestName></Common>",
                "<Common><default_name>Guest</default_name></Common>");
    mFolder.Write("log.txt", "");
    const auto list = [](const std::string& current, const std::vector<std::string>& players) {
        Buffer b;
        WritePlayerList(b, current, players);
        return std::vector<uint8_t>(b.GetData(), b.GetData() + b.GetByteSize());
    };
    // A name of 32,767 letters is shown by its beginning.
    const auto shown = [](std::vector<std::string> names) {
        for (std::string& name : names) name.resize(std::min<size_t>(name.size(), 20));
        return ::testing::PrintToString(names);
    };
    struct Case {
        const char* mWhat;
        std::vector<uint8_t> mBytes;
        std::string mCurrent;
        std::vector<std::string> mPlayers;
    };
    const Case cases[] = {
        {"largest count", {3, 0, 'A', 'n', 'n', 0xFF, 0xFF, 0xFF, 0x7F, 3, 0, 'A', 'n', 'n', 3, 0, 'B', 'o', 'b'},
         "Ann", {"Ann", "Bob"}},
        {"count -1", {3, 0, 'A', 'n', 'n', 0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 'B', 'o', 'b'}, "Ann", {"Bob", "Ann"}},
        {"cut mid-name", {3, 0, 'A', 'n', 'n', 2, 0, 0, 0, 3, 0, 'B', 'o', 'b', 5, 0, 'C', 'a'}, "Ann", {"Bob", "Ann"}},
        {"empty current name", {0, 0, 1, 0, 0, 0, 5, 0, 'G', 'u', 'e', 's', 't'}, "Guest", {"Guest", "ANN"}},
        {"names that fail", list("Ann", {"", "Ann", "B\x7F" "b", "Tab\tX", "SEVENTEENLETTERSX", "Bob"}), "Ann",
         {"Ann", "B\x7F" "b", "SEVENTEENLETTERSX", "Bob"}},
        {"a current player of 32,767 letters", list(std::string(32767, 'x'), {"Ann"}), std::string(32767, 'x'),
         {"Ann", std::string(32767, 'x')}},
        {"a current player with a DEL", list("A\x7F", {"Ann"}), "A\x7F", {"Ann", "A\x7F"}},
        // The folders of the players before are read again, the one of 32,767 letters cut too short to name one.
        {"a current player with a tab", list("A\t", {"Ann"}), "Guest", {"Ann", "Guest", "A\x7F"}},
    };
    for (const Case& c : cases) {
        mFolder.Write("appdata/players.lst", c.mBytes);
        auto app = std::make_unique<GameApp>();
        app->mAppDataFolder = mFolder.Path("appdata/");
        ASSERT_TRUE(app->LoadConfig()) << c.mWhat;
        EXPECT_TRUE(app->mCurrentPlayer == c.mCurrent) << c.mWhat << ": " << shown({app->mCurrentPlayer});
        EXPECT_TRUE(app->mPlayers == c.mPlayers) << c.mWhat << ": " << shown(app->mPlayers);
        app.reset();  // saves on the way out
        const std::vector<uint8_t> bytes = mFolder.Read("appdata/players.lst");
        Buffer written;
        written.SetData(bytes.data(), static_cast<int>(bytes.size()));
        std::string current;
        std::vector<std::string> players;
        ASSERT_TRUE(ReadPlayerList(written, current, players)) << c.mWhat;
        EXPECT_EQ(current, c.mCurrent) << c.mWhat;
        EXPECT_EQ(players, c.mPlayers) << c.mWhat;
    }
    const std::vector<uint8_t> log = mFolder.Read("log.txt");
    const std::string logText(log.begin(), log.end());
    EXPECT_NE(logText.find("players.lst: names that no player can have are left out: 2\r\n"), std::string::npos);
    EXPECT_NE(logText.find("players.lst: no current player: the players are taken from their folders\r\n"),
              std::string::npos);
}

// A list that is there but cannot be opened, or holds only zeros (a file cut short by a power loss), is damaged, not
// a first run: the default player plays without a switch to full screen, the players come back from their folders,
// the log says why, and the list is written back whole.
TEST_F(GameAppData, UnreadableOrZeroFilledListsAreDamaged) {
    WriteConfig("<Common><Entry>scenes/entry/</Entry></Common>");
    mFolder.Write("log.txt", "");
    mFolder.Write("appdata/players/ANN/save.dat", std::vector<uint8_t>{1, 0, 0, 0, 1, 0, 'a'});
    mFolder.Write("appdata/players/GRANDMOTHER ELIZABETH/save.dat", std::vector<uint8_t>{0, 0, 0, 0});
    const std::string list = mFolder.Path("appdata/players.lst");
    struct Case {
        const char* mWhat;
        std::function<void()> mPlace;
        std::string mReason;
    };
    const Case cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(list.c_str(), 0600), 0); }, "it is not a file"},
        {"a link to nowhere", [&] { std::filesystem::create_symlink("nowhere.lst", list); },
         "No such file or directory"},
        {"a link in a loop", [&] { std::filesystem::create_symlink("players.lst", list); },
         "Too many levels of symbolic links"},
        {"6 zero bytes", [&] { mFolder.Write("appdata/players.lst", std::vector<uint8_t>(6, 0)); }, "no current player"},
        {"64 KiB of zeros", [&] { mFolder.Write("appdata/players.lst", std::vector<uint8_t>(65536, 0)); },
         "65530 bytes after the last name"},
    };
    const bool windowed = GameApp().mIsWindowed;
    for (const Case& c : cases) {
        std::filesystem::remove(list);
        c.mPlace();
        auto app = std::make_unique<GameApp>();
        app->mAppDataFolder = mFolder.Path("appdata/");
        ASSERT_TRUE(app->LoadConfig()) << c.mWhat;
        EXPECT_FALSE(app->mFirstLaunch) << c.mWhat;
        EXPECT_EQ(app->mIsWindowed, windowed) << c.mWhat;
        EXPECT_EQ(app->mCurrentPlayer, "Guest") << c.mWhat;
        EXPECT_EQ(app->mPlayers, (std::vector<std::string>{"Guest", "ANN", "GRANDMOTHER ELIZABETH"})) << c.mWhat;
        app.reset();
        Buffer written;
        const std::vector<uint8_t> bytes = mFolder.Read("appdata/players.lst");
        written.SetData(bytes.data(), static_cast<int>(bytes.size()));
        std::string current;
        std::vector<std::string> players;
        ASSERT_TRUE(ReadPlayerList(written, current, players)) << c.mWhat;
        EXPECT_EQ(players, (std::vector<std::string>{"Guest", "ANN", "GRANDMOTHER ELIZABETH"})) << c.mWhat;
        const std::vector<uint8_t> log = mFolder.Read("log.txt");
        EXPECT_NE(std::string(log.begin(), log.end())
                      .find("players.lst: " + c.mReason + ": the players are taken from their folders\r\n"),
                  std::string::npos)
            << c.mWhat;
    }
    EXPECT_EQ(SavedSet("ANN"), std::set<std::string>{"a"});
    EXPECT_TRUE(mBoxes.empty());
}

// A save that is there but cannot be opened is kept as it stands, at the start and when its player is chosen: the
// player is told, plays on with nothing, and no save of the session writes over it, while the other players' saves
// go on as before.
TEST_F(GameAppData, UnreadableSavesAreKeptAndTold) {
    WriteConfig("<Common><Entry>scenes/entry/</Entry></Common>");
    const std::string save = mFolder.Path("appdata/players/ANN/save.dat");
    struct Case {
        const char* mWhat;
        std::function<void()> mPlace;
        std::function<bool()> mKept;
    };
    const Case cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(save.c_str(), 0600), 0); },
         [&] { return std::filesystem::is_fifo(std::filesystem::symlink_status(save)); }},
        {"a link to nowhere", [&] { std::filesystem::create_symlink("gone.dat", save); },
         [&] { return std::filesystem::read_symlink(save) == "gone.dat"; }},
        {"a folder", [&] { std::filesystem::create_directories(save); },
         [&] { return std::filesystem::is_directory(std::filesystem::symlink_status(save)); }},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(mFolder.Path("appdata"));
        mFolder.Write("appdata/players.lst", std::vector<uint8_t>{3, 0, 'A', 'n', 'n', 2, 0, 0, 0, 3, 0, 'A', 'n', 'n',
                                                                  3, 0, 'B', 'o', 'b'});
        mFolder.Write("appdata/players/BOB/save.dat", std::vector<uint8_t>{1, 0, 0, 0, 1, 0, 'b'});
        std::filesystem::create_directories(mFolder.Path("appdata/players/ANN"));
        c.mPlace();
        mBoxes.clear();
        auto app = std::make_unique<GameApp>();
        app->mAppDataFolder = mFolder.Path("appdata/");
        ASSERT_TRUE(app->LoadConfig()) << c.mWhat;
        EXPECT_EQ(app->mCurrentPlayer, "Ann") << c.mWhat;
        EXPECT_TRUE(app->mSaveSet.empty()) << c.mWhat;
        ASSERT_EQ(mBoxes.size(), 1u) << c.mWhat;
        EXPECT_NE(mBoxes[0].find("the saved game there cannot be read"), std::string::npos) << mBoxes[0];
        app->mSaveSet = {"played"};
        EXPECT_FALSE(app->SaveProfile()) << c.mWhat;
        EXPECT_TRUE(c.mKept()) << c.mWhat;
        // Chosen again after another player, as select_player chooses: the other's names do not come along.
        for (const char* player : {"Bob", "Ann"}) {
            app->SaveProfile();
            app->mCurrentPlayer = player;
            app->LoadProfile();
        }
        EXPECT_TRUE(app->mSaveSet.empty()) << c.mWhat;
        EXPECT_EQ(mBoxes.size(), 2u) << c.mWhat;
        app.reset();  // saves on the way out
        EXPECT_TRUE(c.mKept()) << c.mWhat;
        EXPECT_EQ(SavedSet("BOB"), std::set<std::string>{"b"}) << c.mWhat;
    }
}

// A list the game may not read (its mode forbids it: restored under another owner, say) is damaged as other unread
// lists are, and more: it is kept as it stands, bytes and mode, through every save of the run, and the player is
// told once. The players come back from their folders meanwhile, their saves go on, and a start that can read the
// list again finds every player it named, the one who never saved too.
TEST_F(GameAppData, ListsTheGameMayNotReadAreKeptAndTold) {
    WriteConfig("<Common><Entry>scenes/entry/</Entry></Common>");
    mFolder.Write("log.txt", "");
    const std::vector<uint8_t> listed{3, 0, 'A', 'n', 'n', 3, 0, 0, 0, 5, 0, 'G', 'u', 'e', 's', 't',
                                      3, 0, 'A', 'n', 'n', 3, 0, 'B', 'o', 'b'};
    const std::string list = mFolder.Write("appdata/players.lst", listed);
    mFolder.Write("appdata/players/ANN/save.dat", std::vector<uint8_t>{1, 0, 0, 0, 1, 0, 'a'});
    for (const mode_t mode : {0000, 0200}) {
        ASSERT_EQ(::chmod(list.c_str(), mode), 0);
        mBoxes.clear();
        {
            AsAnOrdinaryUser user;
            auto app = std::make_unique<GameApp>();
            app->mAppDataFolder = mFolder.Path("appdata/");
            ASSERT_TRUE(app->LoadConfig()) << std::oct << mode;
            EXPECT_FALSE(app->mFirstLaunch);
            EXPECT_EQ(app->mCurrentPlayer, "Guest");
            EXPECT_EQ(app->mPlayers, (std::vector<std::string>{"Guest", "ANN"}));
            ASSERT_EQ(mBoxes.size(), 1u) << std::oct << mode;
            EXPECT_EQ(mBoxes[0].rfind("Saving failed: The list of players could not be saved", 0), 0u) << mBoxes[0];
            EXPECT_NE(mBoxes[0].find("the list of players there cannot be read: Permission denied.\n\nIt is kept"),
                      std::string::npos)
                << mBoxes[0];
            app->mSaveSet = {"played"};
            EXPECT_FALSE(app->SaveProfile());
            app.reset();  // saves on the way out
        }
        EXPECT_EQ(ModeOf(list), mode);
        EXPECT_EQ(mFolder.Read("appdata/players.lst"), listed) << std::oct << mode;
        EXPECT_EQ(SavedSet("GUEST"), std::set<std::string>{"played"});
        EXPECT_EQ(mBoxes.size(), 1u);
    }
    const std::vector<uint8_t> log = mFolder.Read("log.txt");
    EXPECT_NE(std::string(log.begin(), log.end())
                  .find("players.lst: Permission denied: the players are taken from their folders\r\n"),
              std::string::npos);

    ASSERT_EQ(::chmod(list.c_str(), 0600), 0);
    ASSERT_TRUE(mApp->LoadConfig());
    EXPECT_EQ(mApp->mCurrentPlayer, "Ann");
    EXPECT_EQ(mApp->mPlayers, (std::vector<std::string>{"Guest", "Ann", "Bob"}));
    EXPECT_EQ(mApp->mSaveSet, std::set<std::string>{"a"});
}

// An options file the game may not read keeps the player's settings: the game plays with its own, and neither the
// stop nor the end of the run writes over it. One that holds no settings of its own (a FIFO) is written anew.
TEST_F(GameAppData, OptionsTheGameMayNotReadAreKept) {
    mApp->mMusicVolume = 0.33;
    mApp->SaveSettings();
    const std::string path = mFolder.Path("appdata/options.bin");
    const std::vector<uint8_t> bytes = mFolder.Read("appdata/options.bin");
    ASSERT_EQ(bytes.size(), 32u);
    for (const mode_t mode : {0000, 0200}) {
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        {
            AsAnOrdinaryUser user;
            auto app = std::make_unique<GameApp>();
            app->mAppDataFolder = mFolder.Path("appdata/");
            const double defaultVolume = app->mMusicVolume;
            app->LoadSettings();
            EXPECT_EQ(app->mMusicVolume, defaultVolume);
            EXPECT_EQ(app->mSettingsUnread, "Permission denied");
            app->SaveSettings();
            app->SaveSettings();
        }
        EXPECT_EQ(ModeOf(path), mode);
        EXPECT_EQ(mFolder.Read("appdata/options.bin"), bytes) << std::oct << mode;
    }
    std::filesystem::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    auto app = std::make_unique<GameApp>();
    app->mAppDataFolder = mFolder.Path("appdata/");
    app->LoadSettings();
    EXPECT_EQ(app->mSettingsUnread, "");
    app->SaveSettings();
    EXPECT_EQ(mFolder.Read("appdata/options.bin").size(), 32u);
    EXPECT_TRUE(mBoxes.empty());
}

// A save with bytes after its last name is damaged, as one cut short is (a crash that zeroed a save's first 4 KiB
// leaves a count of none and every name after the zeros). Its bytes are kept aside, beside it, and the save itself
// holds what could be read from then on, before any save: a load after the box plays with it. The player is told
// once, and the saves go on. A save that is exactly an empty one is no damage. A save.dat.bad of earlier damage is
// kept, unless it is this save's own second name (a start killed before the save was replaced). The damage is told
// before the save is replaced, so that a kill between the two does not leave it told nowhere. When nothing can be
// kept aside in its folder, the save is kept in place as an unreadable one is.
TEST_F(GameAppData, DamagedSavesAreKeptAsideAndTold) {
    WriteConfig("<Common><Entry>scenes/entry/</Entry></Common>");
    mFolder.Write("appdata/players.lst", std::vector<uint8_t>{3, 0, 'A', 'n', 'n', 1, 0, 0, 0, 3, 0, 'A', 'n', 'n'});
    std::set<std::string> flags;
    for (int i = 0; i < 600; ++i) flags.insert(StrFormat("flag_number_%03d", i));
    Buffer whole;
    WriteSaveSet(whole, flags);
    std::vector<uint8_t> zeroed(whole.GetData(), whole.GetData() + whole.GetByteSize());
    std::fill(zeroed.begin(), zeroed.begin() + 4096, 0);
    struct Case {
        const char* mWhat;
        std::vector<uint8_t> mBytes;
        std::set<std::string> mRead;
        const char* mDamage;  // null: no damage
        const char* mAside;
        const char* mBadBefore = nullptr;  // what stands at save.dat.bad before: "earlier" bytes, or "link" to the save
    };
    const Case cases[] = {
        {"first 4 KiB zeroed", zeroed, {}, "10200 bytes after the last name", "save.dat.bad"},
        {"a byte after the last name", {1, 0, 0, 0, 1, 0, 'a', 0}, {"a"}, "1 bytes after the last name",
         "save.dat.bad"},
        {"a zero count and a byte", {0, 0, 0, 0, 0}, {}, "1 bytes after the last name", "save.dat.bad"},
        {"cut short, the first name taken", {2, 0, 0, 0, 1, 0, 'a', 5, 0, 'b'}, {"a"},
         "string of 5 bytes past the end of the file", "save.dat.bad"},
        {"save.dat.bad taken", {1, 0, 0, 0, 1, 0, 'a', 0}, {"a"}, "1 bytes after the last name", "save.dat.bad2",
         "earlier"},
        {"save.dat.bad the save's own", {1, 0, 0, 0, 1, 0, 'a', 0}, {"a"}, "1 bytes after the last name",
         "save.dat.bad", "link"},
        {"an empty save", {0, 0, 0, 0}, {}, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(mFolder.Path("appdata/players"));
        const std::string save = mFolder.Write("appdata/players/ANN/save.dat", c.mBytes);
        const std::string before = c.mBadBefore ? c.mBadBefore : "";
        if (before == "earlier") mFolder.Write("appdata/players/ANN/save.dat.bad", "earlier");
        if (before == "link") std::filesystem::create_hard_link(save, save + ".bad");
        mBoxes.clear();
        ::testing::internal::CaptureStderr();
        auto app = std::make_unique<LineWatchingApp>();
        app->mAppDataFolder = mFolder.Path("appdata/");
        std::vector<uint8_t> saveWhenTold;
        app->mOnLine = [&](const std::string& line) {
            if (line.find("the saved game is damaged") != std::string::npos) saveWhenTold = mFolder.Read(
                "appdata/players/ANN/save.dat");
        };
        ASSERT_TRUE(app->LoadConfig()) << c.mWhat;
        app->mOnLine = nullptr;
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(app->mSaveSet, c.mRead) << c.mWhat;
        if (c.mDamage) {
            EXPECT_EQ(saveWhenTold, c.mBytes) << c.mWhat << ": told after the save was replaced";
        }
        if (!c.mDamage) {
            EXPECT_TRUE(mBoxes.empty()) << c.mWhat;
            EXPECT_FALSE(mFolder.Exists("appdata/players/ANN/save.dat.bad")) << c.mWhat;
            continue;
        }
        EXPECT_EQ(mFolder.Read(std::string("appdata/players/ANN/") + c.mAside), c.mBytes) << c.mWhat;
        if (before == "earlier") {
            EXPECT_EQ(mFolder.Read("appdata/players/ANN/save.dat.bad"), Bytes("earlier"));
        } else if (before == "link") {
            EXPECT_FALSE(mFolder.Exists("appdata/players/ANN/save.dat.bad2"));
        }
        // What was read is the save from now on: a load after the box (the menu's Continue) plays with it.
        EXPECT_EQ(SavedSet("ANN"), c.mRead) << c.mWhat;
        app->mSaveSet.insert("unsaved");
        app->LoadProfile();
        EXPECT_EQ(app->mSaveSet, c.mRead) << c.mWhat;
        ASSERT_EQ(mBoxes.size(), 1u) << c.mWhat;
        EXPECT_EQ(mBoxes[0].rfind("Saved game damaged: Your saved game in the folder\n" +
                                      mFolder.Path("appdata/players/ANN/") + "\n\nis damaged: " + c.mDamage +
                                      ".\n\nIts bytes are kept there as " + c.mAside + ".",
                                  0),
                  0u)
            << mBoxes[0];
        EXPECT_NE(err.find(mFolder.Path("appdata/players/ANN/save.dat") + ": the saved game is damaged: " + c.mDamage +
                           ": its bytes are kept as " + mFolder.Path("appdata/players/ANN/") + c.mAside + "\n"),
                  std::string::npos)
            << err;
        app->mSaveSet.insert("new");
        EXPECT_TRUE(app->SaveProfile()) << c.mWhat;
        app.reset();
        std::set<std::string> saved = c.mRead;
        saved.insert("new");
        EXPECT_EQ(SavedSet("ANN"), saved) << c.mWhat;
        EXPECT_EQ(mBoxes.size(), 1u) << c.mWhat;
    }

    // Nowhere to move it: kept as it stands, the names it held played on with, nothing saved over it.
    const std::vector<uint8_t> damaged{1, 0, 0, 0, 1, 0, 'a', 0};
    mFolder.Write("appdata/players/ANN/save.dat", damaged);
    std::filesystem::remove(mFolder.Path("appdata/players/ANN/save.dat.bad"));
    std::filesystem::remove(mFolder.Path("appdata/players/ANN/save.dat.bad2"));
    ASSERT_EQ(::chmod(mFolder.Path("appdata/players/ANN").c_str(), 0555), 0);
    mBoxes.clear();
    {
        AsAnOrdinaryUser user;
        ::testing::internal::CaptureStderr();
        auto app = std::make_unique<GameApp>();
        app->mAppDataFolder = mFolder.Path("appdata/");
        ASSERT_TRUE(app->LoadConfig());
        EXPECT_EQ(app->mSaveSet, std::set<std::string>{"a"});
        app->mSaveSet.insert("new");
        EXPECT_FALSE(app->SaveProfile());
        app.reset();
        ::testing::internal::GetCapturedStderr();
    }
    ASSERT_EQ(::chmod(mFolder.Path("appdata/players/ANN").c_str(), 0755), 0);
    EXPECT_EQ(mFolder.Read("appdata/players/ANN/save.dat"), damaged);
    EXPECT_FALSE(mFolder.Exists("appdata/players/ANN/save.dat.bad"));
    ASSERT_EQ(mBoxes.size(), 1u);
    EXPECT_NE(mBoxes[0].find("the saved game there is damaged (1 bytes after the last name) and cannot be moved aside"),
              std::string::npos)
        << mBoxes[0];
}

// The damaged save kept aside where no second name can be had for it (another owner's file under protected hard
// links): a copy is kept, and the save holds what was read. And where what was read cannot be written (a full disk):
// the save stays as it was, its bytes kept aside, the player is told that the progress is not saved, plays on with
// what was read, and the next start keeps the same file aside once.
TEST_F(GameAppData, DamagedSavesKeptAsideByACopyOrNotReplacedAreWhole) {
    WriteConfig("<Common><Entry>scenes/entry/</Entry></Common>");
    mFolder.Write("appdata/players.lst", std::vector<uint8_t>{3, 0, 'A', 'n', 'n', 1, 0, 0, 0, 3, 0, 'A', 'n', 'n'});
    const std::vector<uint8_t> damaged{1, 0, 0, 0, 5, 0, 'a', 'b', 'c', 'd', 'e', 0};
    const std::string save = mFolder.Write("appdata/players/ANN/save.dat", damaged);
    const auto start = [&](bool notOwner) {
        AsAnOrdinaryUser user(notOwner);
        auto app = std::make_unique<GameApp>();
        app->mAppDataFolder = mFolder.Path("appdata/");
        ::testing::internal::CaptureStderr();
        const bool loaded = app->LoadConfig();
        ::testing::internal::GetCapturedStderr();
        return loaded ? app->mSaveSet : std::set<std::string>{"not loaded"};
    };
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(save.c_str(), 65534, 65534), 0);
        EXPECT_EQ(start(true), std::set<std::string>{"abcde"});
        EXPECT_EQ(mFolder.Read("appdata/players/ANN/save.dat.bad"), damaged);
        EXPECT_EQ(SavedSet("ANN"), std::set<std::string>{"abcde"});
        std::ifstream rule("/proc/sys/fs/protected_hardlinks");
        int protectedLinks = 0;
        if (rule >> protectedLinks && protectedLinks == 1) {
            struct stat st{};
            ASSERT_EQ(::lstat((save + ".bad").c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, 0u) << "kept by a second name, not a copy";
        }
        ASSERT_EQ(mBoxes.size(), 1u);
        EXPECT_EQ(mBoxes[0].rfind("Saved game damaged", 0), 0u) << mBoxes[0];
        // Starts killed between the copy and the replacing (the damaged save put back as such a kill leaves it, the
        // other owner's still): the copy of the same bytes is its keeping, and no more copies pile up, however many
        // such starts there are.
        for (int kill = 1; kill <= 10; ++kill) {
            mFolder.Write("appdata/players/ANN/save.dat", damaged);
            ASSERT_EQ(::chown(save.c_str(), 65534, 65534), 0);
            EXPECT_EQ(start(true), std::set<std::string>{"abcde"}) << kill;
        }
        EXPECT_EQ(mFolder.Read("appdata/players/ANN/save.dat.bad"), damaged);
        EXPECT_FALSE(mFolder.Exists("appdata/players/ANN/save.dat.bad2"));
        EXPECT_EQ(SavedSet("ANN"), std::set<std::string>{"abcde"});
        std::filesystem::remove(save + ".bad");
        mFolder.Write("appdata/players/ANN/save.dat", damaged);
    }

    mBoxes.clear();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        InstallCrashHandler();  // as the program's main does
        LimitFileSizeForTest(8);
        const bool played = start(false) == std::set<std::string>{"abcde"};
        const std::string box = "Saving failed: Your progress could not be saved in the folder\n" +
                                mFolder.Path("appdata/players/ANN/") +
                                "\n\nthe saved game there is damaged (1 bytes after the last name); its bytes are kept "
                                "as save.dat.bad, but what could be read from it cannot be written there: File too "
                                "large.\n\nYou play on with what could be read";
        const bool told = mBoxes.size() == 1 && mBoxes[0].rfind(box, 0) == 0;
        _exit((played ? 0 : 1) | (told ? 0 : 2));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not played with what was read, 2: not told";
    EXPECT_EQ(mFolder.Read("appdata/players/ANN/save.dat"), damaged);
    EXPECT_EQ(mFolder.Read("appdata/players/ANN/save.dat.bad"), damaged);
    EXPECT_EQ(start(false), std::set<std::string>{"abcde"});
    EXPECT_EQ(SavedSet("ANN"), std::set<std::string>{"abcde"});
    EXPECT_EQ(mFolder.Read("appdata/players/ANN/save.dat.bad"), damaged);
    EXPECT_FALSE(mFolder.Exists("appdata/players/ANN/save.dat.bad2"));
}

// While the script forbids saving, a damaged save chosen (select_player after forbid_saving) is kept aside by a
// second name, but neither the save nor the list is written, also not on the way out: a later load reads the same
// names. The player is told once that the save waits, and the first save allowed writes what was read over it.
TEST_F(GameAppData, ADamagedSaveWaitsForASaveThatIsAllowed) {
    WriteConfig("<Common><Entry>scenes/entry/</Entry></Common>");
    const std::vector<uint8_t> list{3, 0, 'A', 'n', 'n', 2, 0, 0, 0, 3, 0, 'A', 'n', 'n', 3, 0, 'B', 'o', 'b'};
    mFolder.Write("appdata/players.lst", list);
    mFolder.Write("appdata/players/ANN/save.dat", std::vector<uint8_t>{1, 0, 0, 0, 1, 0, 'a'});
    const std::vector<uint8_t> damaged{2, 0, 0, 0, 3, 0, 'c', 'u', 'p', 3, 0, 'k', 'e', 'y', 0};
    const std::string save = mFolder.Write("appdata/players/BOB/save.dat", damaged);
    const std::set<std::string> read{"cup", "key"};
    struct stat before{};
    ASSERT_EQ(::stat(save.c_str(), &before), 0);
    const auto untouched = [&](const char* when) {
        struct stat now{};
        ASSERT_EQ(::stat(save.c_str(), &now), 0);
        EXPECT_EQ(now.st_ino, before.st_ino) << when;
        EXPECT_EQ(now.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << when;
        EXPECT_EQ(mFolder.Read("appdata/players/BOB/save.dat"), damaged) << when;
        EXPECT_EQ(mFolder.Read("appdata/players.lst"), list) << when;
        EXPECT_EQ(mFolder.Read("appdata/players/BOB/save.dat.bad"), damaged) << when;
        EXPECT_FALSE(mFolder.Exists("appdata/players/BOB/save.dat.bad2")) << when;
    };
    const auto startAndChooseBob = [&] {
        auto app = std::make_unique<GameApp>();
        app->mAppDataFolder = mFolder.Path("appdata/");
        EXPECT_TRUE(app->LoadConfig());
        // [forbid_saving] [select_player 2]
        app->mSavingForbidden = true;
        app->SaveProfile();
        app->mCurrentPlayer = "Bob";
        app->LoadProfile();
        EXPECT_EQ(app->mSaveSet, read);
        return app;
    };
    ::testing::internal::CaptureStderr();
    // Ended while saving is forbidden.
    auto app = startAndChooseBob();
    app->mSaveSet.insert("unsaved");
    app.reset();
    untouched("after the end");
    // The same player loaded again (load_game) and saved while saving is forbidden, then a save that is allowed.
    app = startAndChooseBob();
    app->mSaveSet.insert("unsaved");
    app->LoadProfile();
    EXPECT_EQ(app->mSaveSet, read);
    EXPECT_TRUE(app->SaveProfile());
    const std::string err = ::testing::internal::GetCapturedStderr();
    untouched("after a load and a save");
    ASSERT_EQ(mBoxes.size(), 2u);
    for (const std::string& box : mBoxes) {
        EXPECT_EQ(box.rfind("Saved game damaged: Your saved game in the folder\n" +
                                mFolder.Path("appdata/players/BOB/") +
                                "\n\nis damaged: 1 bytes after the last name.\n\nIts bytes are kept there as "
                                "save.dat.bad. You play on with what could be read from it. The game does not save at "
                                "this point: your saved game stays as it is until the game saves again, and your "
                                "progress is saved from then on.",
                            0),
                  0u)
            << box;
    }
    EXPECT_NE(err.find(save + ": the saved game is damaged: 1 bytes after the last name: its bytes are kept as " +
                       save + ".bad; saving is forbidden, so it is replaced at the next save\n"),
              std::string::npos)
        << err;
    app->mSavingForbidden = false;  // [allow_saving] [save_game]
    app->mSaveSet.insert("new");
    EXPECT_TRUE(app->SaveProfile());
    EXPECT_EQ(SavedSet("BOB"), (std::set<std::string>{"cup", "key", "new"}));
    EXPECT_EQ(mFolder.Read("appdata/players/BOB/save.dat.bad"), damaged);
    EXPECT_FALSE(mFolder.Exists("appdata/players/BOB/save.dat.bad2"));
    EXPECT_EQ(mBoxes.size(), 2u);
}

// Every file the game keeps unwritten and every save that fails is told in a box of its own, whichever came first:
// one box does not use up another's. A file that fails again at the next save is not told again.
TEST_F(GameAppData, EachFileKeptOrFailingIsToldInItsOwnBox) {
    WriteConfig("<Common><Entry>scenes/entry/</Entry></Common>");
    // The player is the default one, whom the start takes while the list cannot be read.
    const std::vector<uint8_t> guest{5, 0, 'G', 'u', 'e', 's', 't', 1, 0, 0, 0, 5, 0, 'G', 'u', 'e', 's', 't'};
    const std::string list = mFolder.Write("appdata/players.lst", guest);
    const std::string save =
        mFolder.Write("appdata/players/GUEST/save.dat", std::vector<uint8_t>{1, 0, 0, 0, 1, 0, 'a'});
    const std::string folder = mFolder.Path("appdata/players/GUEST");
    mApp->SaveSettings();
    const std::string options = mFolder.Path("appdata/options.bin");
    const char* const kList = "Saving failed: The list of players could not be saved";
    const char* const kSettings = "Saving failed: Your settings could not be saved";
    const char* const kSave = "Saving failed: Your progress could not be saved";
    struct Case {
        const char* mWhat;
        std::vector<std::string> mUnreadable;
        bool mFolderReadOnly;
        std::vector<const char*> mBoxes;  // in order
        const char* mReason;              // of the save's box
    };
    const Case cases[] = {
        {"list and save", {list, save}, false, {kList, kSave}, "the saved game there cannot be read"},
        {"options and save", {options, save}, false, {kSettings, kSave}, "the saved game there cannot be read"},
        {"list, player folder read-only", {list}, true, {kList, kSave}, "Permission denied"},
        {"list, options and save", {list, options, save}, false, {kSettings, kList, kSave},
         "the saved game there cannot be read"},
    };
    for (const Case& c : cases) {
        for (const std::string& file : c.mUnreadable) {
            ASSERT_EQ(::chmod(file.c_str(), 0000), 0);
        }
        ASSERT_EQ(::chmod(folder.c_str(), c.mFolderReadOnly ? 0555 : 0755), 0);
        mBoxes.clear();
        {
            AsAnOrdinaryUser user;
            ::testing::internal::CaptureStderr();
            auto app = std::make_unique<GameApp>();
            app->mAppDataFolder = mFolder.Path("appdata/");
            app->LoadSettings();
            app->TellSettingsRead();
            ASSERT_TRUE(app->LoadConfig()) << c.mWhat;
            app->mSaveSet.insert("found");
            for (int i = 0; i < 3; ++i) EXPECT_FALSE(app->SaveProfile()) << c.mWhat;
            app.reset();
            ::testing::internal::GetCapturedStderr();
        }
        for (const std::string& file : c.mUnreadable) {
            ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
        }
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
        ASSERT_EQ(mBoxes.size(), c.mBoxes.size()) << c.mWhat;
        for (size_t i = 0; i < mBoxes.size(); ++i) {
            EXPECT_EQ(mBoxes[i].rfind(c.mBoxes[i], 0), 0u) << mBoxes[i];
        }
        EXPECT_NE(mBoxes.back().find(c.mReason), std::string::npos) << mBoxes.back();
        EXPECT_EQ(SavedSet("GUEST"), std::set<std::string>{"a"}) << c.mWhat;
    }
}

// Every player whose folder and name can still be read is listed: the current player when the list leaves it out,
// and, after a damaged list, the players of the folders that hold a save. A whole list is taken as it stands, so a
// player deleted from it (whose folder is kept) stays deleted.
TEST_F(GameAppData, PlayersLeftOutOfTheListAreListedAgain) {
    WriteConfig("<Common><Entry>scenes/entry/</Entry><LongestName>16</LongestName></Common>");
    const std::vector<uint8_t> emptySave{0, 0, 0, 0};
    // "lower" and "_e" are folders no name leads to; "NOSAVE" holds no save; "_00" and "A_09B" decode to names no
    // player can have (a NUL, a tab). A DEL, 17 letters and 250 letters are names the name entry would not take
    // today, but players had them.
    const std::vector<std::string> folders{"ANN", "BOB", "CARL", "D__E_f", "lower", "_e", "_00", "A_09B",
                                           "_7F", "SEVENTEENLETTERSX", std::string(250, 'Y')};
    for (const std::string& folder : folders) mFolder.Write("appdata/players/" + folder + "/save.dat", emptySave);
    mFolder.Write("appdata/players/SIXTEENLETTERSOK/save.dat", emptySave);
    mFolder.Write("appdata/players/NOSAVE/other", "x");
    struct Case {
        const char* mWhat;
        std::vector<uint8_t> mBytes;
        std::vector<std::string> mPlayers;
    };
    const Case cases[] = {
        {"current player not listed", {4, 0, 'C', 'a', 'r', 'l', 1, 0, 0, 0, 3, 0, 'A', 'n', 'n'}, {"Ann", "Carl"}},
        {"whole list", {3, 0, 'A', 'n', 'n', 1, 0, 0, 0, 3, 0, 'A', 'n', 'n'}, {"Ann"}},
        {"cut inside the second name", {3, 0, 'A', 'n', 'n', 3, 0, 0, 0, 3, 0, 'A', 'n', 'n', 3, 0, 'B', 'o'},
         {"Ann", "BOB", "CARL", "D_E.", "SEVENTEENLETTERSX", "SIXTEENLETTERSOK", std::string(250, 'Y'), "\x7F"}},
    };
    for (const Case& c : cases) {
        mFolder.Write("appdata/players.lst", c.mBytes);
        auto app = std::make_unique<GameApp>();
        app->mAppDataFolder = mFolder.Path("appdata/");
        ASSERT_TRUE(app->LoadConfig()) << c.mWhat;
        EXPECT_EQ(app->mPlayers, c.mPlayers) << c.mWhat;
        EXPECT_TRUE(mBoxes.empty()) << c.mWhat;
    }
}

// Lists of random bytes, each read as far as it goes: every name offered is one a player can have, so that no blank
// plate or name of stray bytes is offered.
TEST_F(GameAppData, RandomPlayerListsOfferOnlyNamesAPlayerCanHave) {
    WriteConfig("<Common><Entry>scenes/entry/</Entry><LongestName>16</LongestName></Common>");
    std::mt19937 random(74);
    for (int round = 0; round < 16; ++round) {
        std::vector<uint8_t> bytes(4096);
        for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
        mFolder.Write("appdata/players.lst", bytes);
        auto app = std::make_unique<GameApp>();
        app->mAppDataFolder = mFolder.Path("appdata/");
        ASSERT_TRUE(app->LoadConfig());
        for (const std::string& name : app->mPlayers)
            EXPECT_TRUE(CanBePlayerName(name)) << "round " << round << ": " << ::testing::PrintToString(name);
        EXPECT_TRUE(CanBePlayerName(app->mCurrentPlayer)) << "round " << round;
    }
    EXPECT_TRUE(mBoxes.empty());
}

// A player whose save cannot be made (a player without a name: an empty default name, or one chosen otherwise) is
// told as every failed save is; a stop before any player was read says nothing and writes nothing.
TEST_F(GameAppData, APlayerWhoseSaveCannotBeMadeIsTold) {
    ::testing::internal::CaptureStderr();
    mApp.reset();  // stopped before the list was read
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(mBoxes.empty());
    EXPECT_FALSE(mFolder.Exists("appdata"));

    WriteConfig("<Common><Entry>scenes/entry/</Entry></Common>", "<Common><default_name></default_name></Common>");
    mApp = std::make_unique<GameApp>();
    mApp->mAppDataFolder = mFolder.Path("appdata/");
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(mApp->LoadConfig());
    EXPECT_FALSE(mApp->SaveProfile());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(mApp->mCurrentPlayer, "");
    EXPECT_NE(err.find("Saving the game failed: " + mFolder.Path("appdata/players/_e/save.dat") +
                       ": the player has no name\n"),
              std::string::npos)
        << err;
    ASSERT_EQ(mBoxes.size(), 1u);
    EXPECT_EQ(mBoxes[0].rfind("Saving failed: Your progress could not be saved", 0), 0u) << mBoxes[0];
    EXPECT_NE(mBoxes[0].find("the player has no name"), std::string::npos) << mBoxes[0];
    EXPECT_FALSE(mFolder.Exists("appdata/players/_e"));
}

// A damaged list among many player folders: each folder's player is listed once, after the players the list still
// held, whichever letter case the list gave them.
TEST_F(GameAppData, ManyPlayerFoldersAfterADamagedListAreEachListedOnce) {
    WriteConfig("<Common><Entry>scenes/entry/</Entry><LongestName>16</LongestName></Common>");
    constexpr int kFolders = 300;
    const std::vector<uint8_t> emptySave{0, 0, 0, 0};
    for (int i = 0; i < kFolders; ++i) mFolder.Write(StrFormat("appdata/players/P%04d/save.dat", i), emptySave);
    // The current player and one more, in lower case, then a cut name.
    Buffer list;
    list.WriteString("p0007");
    list.WriteInt32(3);
    list.WriteString("p0299");
    std::vector<uint8_t> bytes(list.GetData(), list.GetData() + list.GetByteSize());
    bytes.insert(bytes.end(), {4, 0, 'P', '0'});
    mFolder.Write("appdata/players.lst", bytes);
    ASSERT_TRUE(mApp->LoadConfig());
    EXPECT_EQ(mApp->mCurrentPlayer, "p0007");
    std::vector<std::string> expected{"p0299", "p0007"};
    for (int i = 0; i < kFolders; ++i)
        if (i != 7 && i != 299) expected.push_back(StrFormat("P%04d", i));
    EXPECT_EQ(mApp->mPlayers, expected);
}

// The log is appended to only as a file of its own: a link in its place is left alone, and so is its target.
TEST_F(GameAppData, LogThroughALinkWritesNothing) {
    mFolder.Write("target.txt", "keep");
    std::filesystem::create_symlink("target.txt", mFolder.Path("log.txt"));
    mApp->LogLine("Init");
    EXPECT_EQ(mFolder.Read("target.txt"), Bytes("keep"));
    std::filesystem::remove(mFolder.Path("log.txt"));
    mFolder.Write("log.txt", "New game\r\n");
    mApp->LogLine("Init");
    EXPECT_EQ(mFolder.Read("log.txt"), Bytes("New game\r\nInit\r\n"));
}

TEST_F(GameAppData, PlayersWhoseNamesDifferInCaseShareNoSaveWithOthers) {
    mApp->mCurrentPlayer = "a.b";
    mApp->mPlayers = {"a.b", "A_B"};
    mApp->mSaveSet = {"one"};
    ASSERT_TRUE(mApp->SaveProfile());
    mApp->mCurrentPlayer = "A_B";
    mApp->mSaveSet = {"two"};
    ASSERT_TRUE(mApp->SaveProfile());
    EXPECT_EQ(SavedSet("A_fB"), std::set<std::string>{"one"});
    EXPECT_EQ(SavedSet("A__B"), std::set<std::string>{"two"});

    mApp->mSavingForbidden = true;
    mApp->mSaveSet = {"three"};
    EXPECT_TRUE(mApp->SaveProfile());
    EXPECT_EQ(SavedSet("A__B"), std::set<std::string>{"two"});
}

// A name with a letter outside ASCII ("Zo\xEB Ann" in the code page) gets a folder named in UTF-8. A save kept by an
// earlier version in the folder named with the code page's bytes is still read, and written to the new folder.
TEST_F(GameAppData, PlayerFoldersAreNamedInUtf8AndOldFoldersStillLoad) {
    WriteConfig("<Common><Entry>scenes/entry/</Entry></Common>");
    mFolder.Write("appdata/players.lst", std::vector<uint8_t>{7, 0, 'Z', 'o', 0xEB, ' ', 'A', 'n', 'n', 1, 0, 0, 0,
                                                              7, 0, 'Z', 'o', 0xEB, ' ', 'A', 'n', 'n'});
    mFolder.Write("appdata/players/ZO\xEB ANN/save.dat", std::vector<uint8_t>{1, 0, 0, 0, 4, 0, 'k', 'e', 'p', 't'});
    ASSERT_TRUE(mApp->LoadConfig());
    EXPECT_EQ(mApp->mSaveSet, std::set<std::string>{"kept"});
    mApp->mSaveSet.insert("more");
    ASSERT_TRUE(mApp->SaveProfile());
    EXPECT_EQ(SavedSet("ZO\xC3\xAB ANN"), (std::set<std::string>{"kept", "more"}));
    EXPECT_EQ(SavedSet("ZO\xEB ANN"), std::set<std::string>{"kept"}) << "the old folder is left as it was";
    // From now on the new folder is the one read.
    mApp->mSaveSet.clear();
    mApp->LoadProfile();
    EXPECT_EQ(mApp->mSaveSet, (std::set<std::string>{"kept", "more"}));
}

TEST_F(GameAppData, OptionsFileRoundTrip) {
    mApp->mMusicVolume = 0.755;
    mApp->mSfxVolume = 0.2;
    mApp->mAmbientVolume = 0.5;
    mApp->mMuteCount = 1;
    mApp->mAutoMuteCount = 1; // muted only because the focus went
    mApp->mIsWindowed = false;
    mApp->mPreferredX = 40;
    mApp->mPreferredY = 50;
    mApp->mCustomCursorsEnabled = true;
    mApp->SaveSettings();
    const std::vector<uint8_t> bytes = mFolder.Read("appdata/options.bin");
    ASSERT_EQ(bytes.size(), 32u);
    EXPECT_EQ(bytes[0], 76);
    EXPECT_EQ(bytes[13], 0);

    auto next = std::make_unique<GameApp>();
    next->mAppDataFolder = mApp->mAppDataFolder;
    next->LoadSettings();
    EXPECT_DOUBLE_EQ(next->mMusicVolume, 0.76);
    EXPECT_DOUBLE_EQ(next->mSfxVolume, 0.2);
    EXPECT_DOUBLE_EQ(next->mAmbientVolume, 0.5);
    EXPECT_EQ(next->mMuteCount, 0);
    EXPECT_FALSE(next->mIsWindowed);
    EXPECT_EQ(next->mPreferredX, 40);
    EXPECT_TRUE(next->mCustomCursorsEnabled);
    // Written again unchanged.
    next->SaveSettings();
    EXPECT_EQ(mFolder.Read("appdata/options.bin"), bytes);

    // A truncated file leaves the defaults.
    mFolder.Write("appdata/options.bin", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 20));
    auto third = std::make_unique<GameApp>();
    third->mAppDataFolder = mApp->mAppDataFolder;
    const double defaultVolume = third->mMusicVolume;
    third->LoadSettings();
    EXPECT_EQ(third->mMusicVolume, defaultVolume);
}

// A file whose mute byte is set (a mute of the player's own, or a changed byte) keeps its volumes but not the mute:
// nothing in the game lifts it, and every scene would stand under its pause for good.
TEST_F(GameAppData, AMutedOptionsFileRestoresTheVolumesButNotTheMute) {
    mApp->mMusicVolume = 0.4;
    mApp->mAmbientVolume = 0.2;
    mApp->mMuteCount = 1;  // not for a lost focus
    mApp->SaveSettings();
    ASSERT_EQ(mFolder.Read("appdata/options.bin").at(13), 1);  // the file's format stays

    auto next = std::make_unique<GameApp>();
    next->mAppDataFolder = mApp->mAppDataFolder;
    next->LoadSettings();
    EXPECT_EQ(next->mMuteCount, 0);
    EXPECT_FALSE(next->IsMuted());
    EXPECT_DOUBLE_EQ(next->mMusicVolume, 0.4);
    EXPECT_DOUBLE_EQ(next->mAmbientVolume, 0.2);
    EXPECT_TRUE(next->mMuteNotRestored);  // for the log, once it is started
    next->SaveSettings();
    EXPECT_EQ(mFolder.Read("appdata/options.bin").at(13), 0);
}

// An options file that cannot be written is told as a failed save is: on stderr and in the log each time, in a box
// once, naming the folder, the reason and what was lost; the box waits for a save that works before it comes again.
TEST_F(GameAppData, AFailedOptionsWriteIsToldAsAFailedSave) {
    mFolder.Write("log.txt", "");
    mFolder.Write("appdata/options.bin/x", "a folder in place of the file");
    ::testing::internal::CaptureStderr();
    mApp->SaveSettings();
    mApp->SaveSettings();
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string line = "Saving the game failed: " + mFolder.Path("appdata/options.bin") + ": Is a directory";
    EXPECT_EQ(err, line + "\n" + line + "\n");
    EXPECT_EQ(mFolder.Read("log.txt"), Bytes(line + "\r\n" + line + "\r\n"));
    ASSERT_EQ(mBoxes.size(), 1u);
    EXPECT_EQ(mBoxes[0].rfind("Saving failed: Your settings could not be saved in the folder\n" +
                                  mFolder.Path("appdata/") + "\n\nIs a directory.", 0),
              0u)
        << mBoxes[0];
    // Another file that fails is another loss, told in a box of its own.
    mApp->mCurrentPlayer = "Ann";
    mApp->mPlayers = {"Ann"};
    std::filesystem::create_directories(mFolder.Path("appdata/players.lst"));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(mApp->SaveProfile());
    EXPECT_FALSE(mApp->SaveProfile());
    mApp->SaveSettings();
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(mBoxes.size(), 2u);
    EXPECT_EQ(mBoxes[1].rfind("Saving failed: The list of players could not be saved", 0), 0u) << mBoxes[1];
}

// A full disk part-way through a save: the write fails and the old files stay whole.
TEST_F(GameAppData, FailedSaveLeavesTheOldFiles) {
    mApp->mCurrentPlayer = "Ann";
    mApp->mPlayers = {"Ann"};
    mApp->mSaveSet = {"old"};
    ASSERT_TRUE(mApp->SaveProfile());
    const std::vector<uint8_t> oldSave = mFolder.Read("appdata/players/ANN/save.dat");
    const std::vector<uint8_t> oldList = mFolder.Read("appdata/players.lst");

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        InstallCrashHandler();  // as the program's main does
        LimitFileSizeForTest(64);
        mApp->mPlayers = {"Ann", "Bea"};
        for (int i = 0; i < 100; ++i) mApp->mSaveSet.insert("new_" + std::to_string(i));
        _exit(mApp->SaveProfile() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write was reported as success";
    EXPECT_EQ(mFolder.Read("appdata/players/ANN/save.dat"), oldSave);
    EXPECT_EQ(mFolder.Read("appdata/players.lst"), oldList); // not written after the save failed
}

// A save that cannot be written is said on stderr each time and told to the player in a box once, naming the folder
// and the reason; the box comes again only after a save has worked since. The game goes on and the next save tries.
TEST_F(GameAppData, FailedSavesAreToldOnceUntilASaveWorks) {
    mApp->mCurrentPlayer = "Ann";
    mApp->mPlayers = {"Ann"};
    ASSERT_TRUE(mApp->SaveProfile());
    struct Case {
        const char* mWhat;
        std::string mFolder;  // the folder the box names
        const char* mReason;
        std::function<void()> mBreak, mMend;
    };
    const Case cases[] = {
        {"a file in place of the player's folder", mFolder.Path("appdata/players/ANN/"), "Not a directory",
         [&] {
             std::filesystem::remove_all(mFolder.Path("appdata/players/ANN"));
             mFolder.Write("appdata/players/ANN", "x");
         },
         [&] { std::filesystem::remove(mFolder.Path("appdata/players/ANN")); }},
        {"a folder in place of the player list", mFolder.Path("appdata/"), "Is a directory",
         [&] {
             std::filesystem::remove(mFolder.Path("appdata/players.lst"));
             mFolder.Write("appdata/players.lst/x", "x");
         },
         [&] { std::filesystem::remove_all(mFolder.Path("appdata/players.lst")); }},
    };
    for (const Case& c : cases) {
        mBoxes.clear();
        c.mBreak();
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(mApp->SaveProfile()) << c.mWhat;
        EXPECT_FALSE(mApp->SaveProfile()) << c.mWhat;
        const std::string err = ::testing::internal::GetCapturedStderr();
        ASSERT_EQ(mBoxes.size(), 1u) << c.mWhat;
        EXPECT_NE(mBoxes[0].find("\n" + c.mFolder + "\n"), std::string::npos) << mBoxes[0];
        EXPECT_NE(mBoxes[0].find(c.mReason), std::string::npos) << mBoxes[0];
        size_t lines = 0;
        for (size_t at = err.find(c.mReason); at != std::string::npos; at = err.find(c.mReason, at + 1)) ++lines;
        EXPECT_EQ(lines, 2u) << c.mWhat << ": " << err;

        c.mMend();
        EXPECT_TRUE(mApp->SaveProfile()) << c.mWhat;
        EXPECT_EQ(mBoxes.size(), 1u) << c.mWhat;
        c.mBreak();
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(mApp->SaveProfile()) << c.mWhat;
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(mBoxes.size(), 2u) << c.mWhat << ": told again after a save that worked";
        c.mMend();
        EXPECT_TRUE(mApp->SaveProfile()) << c.mWhat;
    }
}

// A profile folder that cannot be made (a file stands in its place) leaves the game's folder alone: the first run
// finds no profile, its save fails and is told, naming the folder; once the folder can be made, the saves go there.
TEST_F(GameAppData, ProfileFolderThatCannotBeMadeIsToldAndNothingIsWrittenElsewhere) {
    struct Restore {
        std::string mOldData = GetAppDataFolder();
        std::string mOldHome = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
        bool mHadHome = std::getenv("XDG_DATA_HOME") != nullptr;
        ~Restore() {
            SetAppDataFolder(mOldData);
            if (mHadHome) setenv("XDG_DATA_HOME", mOldHome.c_str(), 1);
            else unsetenv("XDG_DATA_HOME");
        }
    } restore;
    setenv("XDG_DATA_HOME", mFolder.Path("home").c_str(), 1);
    mFolder.Write("home/Vell", "not a folder");
    SetAppDataFolder("");
    mApp->mAppDataFolder.clear();
    WriteConfig("<Common><Entry>scenes/intro</Entry></Common>");

    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(mApp->LoadConfig());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(mApp->mFirstLaunch);
    ASSERT_EQ(mBoxes.size(), 1u);
    EXPECT_NE(mBoxes[0].find(mFolder.Path("home/Vell/Vell Demo/players/GUEST/")), std::string::npos) << mBoxes[0];
    EXPECT_NE(mBoxes[0].find("Not a directory"), std::string::npos) << mBoxes[0];
    EXPECT_NE(err.find("Not a directory"), std::string::npos) << err;
    EXPECT_FALSE(mFolder.Exists("players.lst"));
    EXPECT_FALSE(mFolder.Exists("players"));

    std::filesystem::remove(mFolder.Path("home/Vell"));
    mApp->mSaveSet = {"door_open"};
    ASSERT_TRUE(mApp->SaveProfile());
    EXPECT_EQ(mApp->mAppDataFolder, mFolder.Path("home/Vell/Vell Demo/"));
    EXPECT_TRUE(mFolder.Exists("home/Vell/Vell Demo/players.lst"));
    EXPECT_EQ(SavedSetIn("home/Vell/Vell Demo/players/GUEST/save.dat"), std::set<std::string>{"door_open"});
    EXPECT_EQ(std::filesystem::status(mFolder.Path("home/Vell/Vell Demo")).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    EXPECT_FALSE(mFolder.Exists("players.lst"));
}

// Every folder of the profile is made private, at the start and whenever a save makes it again: the player's folder,
// "players/", and the application-data folder itself when it was removed while the game ran.
TEST_F(GameAppData, ProfileFoldersMadeDuringPlayArePrivate) {
    WriteConfig("<Common><Entry>scenes/intro</Entry></Common>");
    ASSERT_TRUE(mApp->LoadConfig());
    const auto mode = [&](const std::string& folder) {
        return std::filesystem::status(mFolder.Path(folder)).permissions() & std::filesystem::perms::all;
    };
    const auto owner = std::filesystem::perms::owner_all;
    const char* const folders[] = {"appdata", "appdata/players", "appdata/players/GUEST"};
    for (const char* folder : folders) EXPECT_EQ(mode(folder), owner) << folder;
    std::filesystem::remove_all(mFolder.Path("appdata"));
    mApp->mSaveSet = {"door_open"};
    ASSERT_TRUE(mApp->SaveProfile());
    for (const char* folder : folders) EXPECT_EQ(mode(folder), owner) << folder;
    std::filesystem::remove_all(mFolder.Path("appdata"));
    mApp->SaveSettings();
    EXPECT_EQ(mode("appdata"), owner);
    EXPECT_TRUE(mFolder.Exists("appdata/options.bin"));
}

// Killing the game at random points while it saves leaves, every time, either the old profile or the new one.
TEST_F(GameAppData, KilledWhileSavingLeavesAWholeProfile) {
    std::set<std::string> setA, setB;
    for (int i = 0; i < 300; ++i) setA.insert("a_" + std::to_string(i));
    for (int i = 0; i < 500; ++i) setB.insert("b_" + std::to_string(i));
    mApp->mCurrentPlayer = "Kim";
    mApp->mPlayers = {"Kim"};
    mApp->mSaveSet = setA;
    ASSERT_TRUE(mApp->SaveProfile());

    std::mt19937 random(20261214);
    for (int round = 0; round < 20; ++round) {
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeFds[0]);
            for (int i = 0;; ++i) {
                mApp->mSaveSet = i % 2 ? setB : setA;
                mApp->mPlayers = i % 2 ? std::vector<std::string>{"Kim", "Lee"} : std::vector<std::string>{"Kim"};
                const char tick = 1;
                if (write(pipeFds[1], &tick, 1) != 1) _exit(2);
                mApp->SaveProfile();
            }
        }
        close(pipeFds[1]);
        // Let the child start a random number of saves, then kill it wherever it is.
        const int saves = std::uniform_int_distribution<int>(1, 6)(random);
        char tick;
        for (int i = 0; i < saves; ++i) ASSERT_EQ(read(pipeFds[0], &tick, 1), 1);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(pipeFds[0]);

        const std::set<std::string> saved = SavedSet("KIM");
        EXPECT_TRUE(saved == setA || saved == setB) << "round " << round << ": " << saved.size() << " names";
        Buffer list;
        const std::vector<uint8_t> bytes = mFolder.Read("appdata/players.lst");
        list.SetData(bytes.data(), static_cast<int>(bytes.size()));
        std::string current;
        std::vector<std::string> players;
        EXPECT_TRUE(ReadPlayerList(list, current, players)) << "round " << round;
        EXPECT_EQ(current, "Kim");
    }
}
