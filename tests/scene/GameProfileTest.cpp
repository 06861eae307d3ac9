#include "game/scene/GameProfile.h"

#include "engine/foundation/Buffer.h"

#include <gtest/gtest.h>

using namespace Vell;

namespace {

std::vector<uint8_t> BytesOf(const Buffer& b) { return std::vector<uint8_t>(b.GetData(), b.GetData() + b.GetByteSize()); }

Buffer BufferOf(const std::vector<uint8_t>& bytes) {
    Buffer b;
    b.SetData(bytes.data(), static_cast<int>(bytes.size()));
    return b;
}

} // namespace

TEST(GameProfile, PlayerListAndSaveSetRoundTrip) {
    Buffer list;
    WritePlayerList(list, "Bob", {"Ann", "Bob", ""});
    EXPECT_EQ(BytesOf(list), (std::vector<uint8_t>{3, 0, 'B', 'o', 'b', 3, 0, 0, 0, 3, 0, 'A', 'n', 'n', 3, 0, 'B', 'o',
                                                   'b', 0, 0}));
    std::string current;
    std::vector<std::string> players;
    ASSERT_TRUE(ReadPlayerList(list, current, players));
    EXPECT_EQ(current, "Bob");
    EXPECT_EQ(players, (std::vector<std::string>{"Ann", "Bob", ""}));

    Buffer empty;
    WriteSaveSet(empty, {});
    EXPECT_EQ(BytesOf(empty), (std::vector<uint8_t>{0, 0, 0, 0}));

    Buffer save;
    const std::set<std::string> names = {"door_open", "\xE9t\xE9", "Apple", "apple"};
    WriteSaveSet(save, names);
    const std::vector<uint8_t> bytes = BytesOf(save);
    // Ascending byte order: upper case before lower case, bytes above 127 last.
    EXPECT_EQ(bytes[6], 'A');
    EXPECT_EQ(bytes.back(), 0xE9);
    std::set<std::string> back = {"stale"};
    ASSERT_TRUE(ReadSaveSet(save, back));
    EXPECT_EQ(back, names);
}

TEST(GameProfile, HostileFilesAreBoundedByWhatTheyHold) {
    struct Case { const char* mWhat; std::vector<uint8_t> mBytes; size_t mPlayersRead; };
    const Case cases[] = {
        {"empty", {}, 0},
        {"current name runs past the end", {0x10, 0x00, 'a'}, 0},
        {"huge count", {0, 0, 0xFF, 0xFF, 0xFF, 0x7F}, 0},
        {"negative count", {0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, 0},
        {"count above the strings present", {0, 0, 3, 0, 0, 0, 1, 0, 'x', 1, 0, 'y', 0}, 2},
        {"name length past the end", {0, 0, 1, 0, 0, 0, 0xFF, 0x7F, 'x'}, 0},
        // A file cut short by a power loss holds zeros: they read as a list of no one, with bytes left over.
        {"zeros", std::vector<uint8_t>(4096, 0), 0},
        {"a byte after the last name", {3, 0, 'A', 'n', 'n', 1, 0, 0, 0, 3, 0, 'A', 'n', 'n', 0}, 1},
    };
    for (const Case& c : cases) {
        Buffer in = BufferOf(c.mBytes);
        std::string current, error;
        std::vector<std::string> players;
        EXPECT_FALSE(ReadPlayerList(in, current, players, &error)) << c.mWhat;
        EXPECT_FALSE(error.empty()) << c.mWhat;
        EXPECT_EQ(players.size(), c.mPlayersRead) << c.mWhat;
    }
    // A negative string length reads as empty and takes only its two bytes.
    Buffer negative = BufferOf({0xFE, 0xFF, 1, 0, 0, 0, 0xFF, 0xFF});
    std::string current = "x";
    std::vector<std::string> players;
    ASSERT_TRUE(ReadPlayerList(negative, current, players));
    EXPECT_EQ(current, "");
    EXPECT_EQ(players, std::vector<std::string>{""});

    std::set<std::string> saveSet;
    Buffer save = BufferOf({0x40, 0x42, 0x0F, 0x00, 1, 0, 'a'});
    EXPECT_FALSE(ReadSaveSet(save, saveSet));
    Buffer shortCount = BufferOf({1, 0});
    EXPECT_FALSE(ReadSaveSet(shortCount, saveSet));

    // A save ends with its last name, as the list does: zeros a crash left at its beginning read as a count of none
    // with the names after them left over. Only a zero count with nothing after it is an empty save.
    const struct {
        std::vector<uint8_t> mBytes;
        std::set<std::string> mRead;
        const char* mError;
    } saves[] = {
        {{0, 0, 0, 0}, {}, ""},
        {{1, 0, 0, 0, 1, 0, 'a'}, {"a"}, ""},
        {{0, 0, 0, 0, 0}, {}, "1 bytes after the last name"},
        {{1, 0, 0, 0, 1, 0, 'a', 1, 0, 'b'}, {"a"}, "3 bytes after the last name"},
        {{0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 'b', 'c', 'd'}, {}, "9 bytes after the last name"},
    };
    for (const auto& c : saves) {
        Buffer in = BufferOf(c.mBytes);
        std::string error;
        EXPECT_EQ(ReadSaveSet(in, saveSet, &error), *c.mError == 0) << ::testing::PrintToString(c.mBytes);
        EXPECT_EQ(error, c.mError);
        EXPECT_EQ(saveSet, c.mRead);
    }
}

// Every name that some typing, script or earlier version gave is one a player can have, whatever its length; what
// only damage leaves is not.
TEST(GameProfile, NamesAPlayerCanHave) {
    for (const char* name : {"Ann", "Grandmother Elizabeth", "B\x7F" "b", "\xE9t\xE9", " ", "_~"})
        EXPECT_TRUE(CanBePlayerName(name)) << name;
    EXPECT_TRUE(CanBePlayerName(std::string(32767, 'x')));
    for (const std::string& name : {std::string(), std::string(1, '\0'), std::string("Tab\tX"), std::string("A\x1F")})
        EXPECT_FALSE(CanBePlayerName(name)) << ::testing::PrintToString(name);
}

TEST(GameProfile, OptionsBytes) {
    GameOptions options;
    options.mMusicVolume = 0.755;
    options.mSfxVolume = 0.3;
    options.mAmbientVolume = 1.7;
    options.mCustomCursors = true;
    options.mMuted = false;
    options.mFullScreen = true;
    options.mWindowX = 0x01020304;
    options.mWindowY = -2;
    options.mWaitForVSync = true;
    Buffer out;
    WriteOptions(out, options);
    const std::vector<uint8_t> expected = {76, 0, 0, 0, 30, 0, 0, 0, 100, 0, 0, 0, 1, 0, 1, 4, 3, 2, 1,
                                           0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(BytesOf(out), expected);

    GameOptions back;
    ASSERT_TRUE(ReadOptions(out, back));
    EXPECT_DOUBLE_EQ(back.mMusicVolume, 0.76);
    EXPECT_DOUBLE_EQ(back.mSfxVolume, 0.3);
    EXPECT_DOUBLE_EQ(back.mAmbientVolume, 1.0);
    EXPECT_TRUE(back.mCustomCursors && back.mFullScreen && back.mWaitForVSync && !back.mMuted);
    EXPECT_EQ(back.mWindowX, 0x01020304);
    EXPECT_EQ(back.mWindowY, -2);

    // Every volume in hundredths survives a save and a load unchanged.
    for (int h = 0; h <= 100; ++h) {
        GameOptions a;
        a.mMusicVolume = a.mSfxVolume = a.mAmbientVolume = h / 100.0;
        Buffer b;
        WriteOptions(b, a);
        GameOptions r;
        ASSERT_TRUE(ReadOptions(b, r));
        EXPECT_EQ(r.mMusicVolume, a.mMusicVolume) << h;
        EXPECT_EQ(r.mAmbientVolume, a.mAmbientVolume) << h;
    }

    // Out-of-range volumes are clamped; any non-zero byte is true; a file of another size gives nothing.
    std::vector<uint8_t> hostile = expected;
    hostile[0] = 0xFF, hostile[1] = 0xFF, hostile[2] = 0xFF, hostile[3] = 0xFF; // -1
    hostile[4] = 0x10, hostile[5] = 0x27;                                     // 10000
    hostile[13] = 7;
    Buffer in = BufferOf(hostile);
    ASSERT_TRUE(ReadOptions(in, back));
    EXPECT_EQ(back.mMusicVolume, 0.0);
    EXPECT_EQ(back.mSfxVolume, 1.0);
    EXPECT_TRUE(back.mMuted);
    for (size_t size : {0u, 31u, 33u}) {
        std::vector<uint8_t> bytes(size, 0x11);
        Buffer b = BufferOf(bytes);
        GameOptions untouched;
        untouched.mWindowX = 42;
        EXPECT_FALSE(ReadOptions(b, untouched)) << size;
        EXPECT_EQ(untouched.mWindowX, 42);
    }
}

TEST(GameProfile, FolderNames) {
    const std::pair<std::string, std::string> cases[] = {
        {"bob_the.great:1", "BOB__THE_fGREAT_c1"},
        {"\\/:*?\"<>|@!#$%^~&()+;'.,", "_s_b_c_m_q_w_l_g_i_a_o_r_u_p_h_t_n_j_k_x_z_v_f_y"},
        {"..", "_f_f"},
        {"", "_e"},
        {std::string("a\0b\n", 4), "A_00B_0A"},
        {"\xE9t\xE9 Z", "\xC3\xA9T\xC3\xA9 Z"}, // accented letters are left alone whatever the locale, in UTF-8
    };
    for (const auto& [name, folder] : cases) EXPECT_EQ(ProfileFolderName(name), folder) << name;
    // The folder as earlier versions named it keeps the code page's bytes.
    EXPECT_EQ(CodePageProfileFolderName("\xE9t\xE9 Z"), "\xE9T\xE9 Z");
    EXPECT_EQ(CodePageProfileFolderName("bob_the.great:1"), "BOB__THE_fGREAT_c1");
    EXPECT_EQ(ProfileFolderName("Anna"), ProfileFolderName("aNNA"));
    EXPECT_NE(ProfileFolderName("A_B"), ProfileFolderName("A__B"));

    // Long names stay within the name limit and apart from each other.
    const std::string longA = std::string(300, 'x').append("a"), longB = std::string(300, 'x').append("b");
    const std::string dots(200, '.');
    for (const std::string& n : {longA, longB, dots}) {
        const std::string f = ProfileFolderName(n);
        EXPECT_LE(f.size(), kMaxFolderNameLength);
        EXPECT_EQ(f.find('/'), std::string::npos);
        EXPECT_EQ(f.find('.'), std::string::npos);
    }
    EXPECT_NE(ProfileFolderName(longA), ProfileFolderName(longB));
    EXPECT_EQ(ProfileFolderName(std::string(255, 'q')).size(), 255u);

    // The name read back from a folder is the folder's own player, letters as the folder holds them; a cut name, an
    // empty one, an older code-page folder or a name of some other making reads as none.
    for (const auto& [name, folder] : cases) {
        std::string back;
        EXPECT_EQ(PlayerNameFromFolder(folder, back), !name.empty()) << folder;
        if (!name.empty()) {
            EXPECT_EQ(ProfileFolderName(back), folder) << folder;
        }
    }
    std::string back;
    EXPECT_TRUE(PlayerNameFromFolder("BOB__THE_fGREAT_c1", back));
    EXPECT_EQ(back, "BOB_THE.GREAT:1");
    EXPECT_TRUE(PlayerNameFromFolder("\xC3\xA9T\xC3\xA9 Z", back));
    EXPECT_EQ(back, "\xE9T\xE9 Z");
    for (const std::string& other : {ProfileFolderName(longA), std::string("\xE9T\xE9 Z"), std::string("bob"),
                                     std::string("A_"), std::string("A_Q"), std::string("A_0"), std::string("A_0G")})
        EXPECT_FALSE(PlayerNameFromFolder(other, back)) << other;
}
