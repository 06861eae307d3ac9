#include "engine/platform/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <fstream>
#include <set>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace Vell;

namespace {

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        mRoot = fs::temp_directory_path() / ("vell_fs_" + std::to_string(std::random_device()()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(mRoot);
        fs::create_directories(mRoot);
    }
    void TearDown() override { fs::remove_all(mRoot); }

    std::string Path(const std::string& relative) const { return (mRoot / relative).string(); }
    void Write(const std::string& relative, const std::string& text) const {
        fs::create_directories((mRoot / relative).parent_path());
        std::ofstream(mRoot / relative, std::ios::binary) << text;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path mRoot;
};

TEST_F(FileSystemTest, ResolvesEachComponentWithoutRegardToCase) {
    Write("images/title.png", "png");
    Write("Fonts/Big.TXT", "font");
    const std::string root = mRoot.string();
    struct Case { std::string name; std::string expected; } cases[] = {
        {root + "\\images\\Title.PNG", root + "/images/title.png"},
        {root + "/IMAGES/title.png", root + "/images/title.png"},
        {root + "//fonts\\\\big.txt", root + "/Fonts/Big.TXT"},
        // A missing file keeps its own spelling but its folders still resolve.
        {root + "/FONTS/New.txt", root + "/Fonts/New.txt"},
        {root + "/images/", root + "/images/"},
    };
    for (const Case& c : cases) EXPECT_EQ(FileSystem::ResolvePath(c.name), c.expected) << c.name;
}

TEST_F(FileSystemTest, ExactNameWinsOverCaseTwins) {
    Write("data/Readme", "upper");
    Write("data/readme", "lower");
    EXPECT_EQ(FileSystem::ResolvePath(Path("data/readme")), Path("data/readme"));
    EXPECT_EQ(FileSystem::ResolvePath(Path("data/Readme")), Path("data/Readme"));
    // With no exact match the choice is stable: the smallest name in byte order.
    EXPECT_EQ(FileSystem::ResolvePath(Path("data/README")), Path("data/Readme"));
}

TEST_F(FileSystemTest, FindFilesMatchesWildcardsWithoutCase) {
    Write("a/One.PNG", "1");
    Write("a/two.png", "22");
    Write("a/three.jpg", "333");
    fs::create_directories(mRoot / "a/sub");
    std::vector<FileSystem::FoundFile> found;
    ASSERT_TRUE(FileSystem::FindFiles(Path("A\\*.png"), found));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].mName, "One.PNG");
    EXPECT_EQ(found[1].mName, "two.png");
    EXPECT_EQ(found[1].mSize, 2u);
    ASSERT_TRUE(FileSystem::FindFiles(Path("a/*.*"), found));
    EXPECT_EQ(found.size(), 4u); // the folder too; never "." or ".."
    EXPECT_FALSE(FileSystem::FindFiles(Path("missing/*.*"), found));

    struct Case { const char* name; const char* pattern; bool match; } cases[] = {
        {"abc", "a?c", true}, {"abc", "a*", true}, {"abc", "*c", true}, {"abc", "*b", false},
        {"ABC.txt", "*.TXT", true}, {"noext", "*.*", true}, {"a.b.c", "*.c", true}, {"", "*", true},
    };
    for (const Case& c : cases) EXPECT_EQ(FileSystem::MatchesWildcard(c.name, c.pattern), c.match) << c.pattern;
}

TEST_F(FileSystemTest, DeleteFolderTreeRemovesLinksButNotWhatTheyPointTo) {
    Write("keep/precious.txt", "do not delete");
    Write("tree/a/b/file.txt", "x");
    fs::create_directory_symlink(mRoot / "keep", mRoot / "tree/a/link");
    fs::create_symlink(mRoot / "keep/precious.txt", mRoot / "tree/filelink");
    EXPECT_TRUE(FileSystem::DeleteFolderTree(Path("TREE")));
    EXPECT_FALSE(fs::exists(mRoot / "tree"));
    EXPECT_EQ(Read(Path("keep/precious.txt")), "do not delete");
    // A link given as the tree itself is refused rather than followed.
    fs::create_directory_symlink(mRoot / "keep", mRoot / "alias");
    EXPECT_FALSE(FileSystem::DeleteFolderTree(Path("alias")));
    EXPECT_TRUE(fs::exists(mRoot / "keep/precious.txt"));
    EXPECT_FALSE(FileSystem::DeleteFolderTree(Path("nothing-here")));
}

TEST_F(FileSystemTest, WriteFileAtomicReplacesWholeFileAndLeavesNoTemporary) {
    Write("save/Slot.dat", "old contents that are longer");
    const std::string text = "new";
    ASSERT_TRUE(FileSystem::WriteFileAtomic(Path("SAVE/slot.dat"), text.data(), text.size()));
    EXPECT_EQ(Read(Path("save/Slot.dat")), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(mRoot / "save"), fs::directory_iterator()), 1);
    // Into a missing folder it fails and reports so.
    EXPECT_FALSE(FileSystem::WriteFileAtomic(Path("nofolder/x.dat"), text.data(), text.size()));
    std::vector<uint8_t> back;
    ASSERT_TRUE(FileSystem::ReadWholeFile(Path("save/slot.DAT"), back));
    EXPECT_EQ(std::string(back.begin(), back.end()), "new");
}

// A bounded read keeps what a file holds up to the bound, also from a file that states 0 bytes and holds far more
// (a file under /proc; read whole, the page map of a process runs to hundreds of gigabytes).
TEST_F(FileSystemTest, BoundedReadsStopAtTheirBound) {
    Write("ten.txt", "0123456789");
    const struct {
        std::string mName;
        size_t mLimit;
        size_t mKept;
    } kCases[] = {{Path("ten.txt"), 4, 4}, {Path("ten.txt"), 10, 10}, {Path("ten.txt"), 100, 10},
                  {"/proc/self/pagemap", 100001, 100001}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.mName + " up to " + std::to_string(c.mLimit));
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(FileSystem::ReadFileUpTo(c.mName, bytes, c.mLimit));
        EXPECT_EQ(bytes.size(), c.mKept);
    }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(FileSystem::ReadFileUpTo(Path("ten.txt"), bytes, 4));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0123");
}

// Data reads take regular files only: a folder once read as a file of its reported size, and a FIFO blocked the
// open until a writer came.
TEST_F(FileSystemTest, ReadsTakeRegularFilesOnlyAndNeverWait) {
    Write("folder/inside.txt", "x");
    ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
    for (const std::string& name : {Path("folder"), Path("pipe"), std::string("/dev/zero")}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(FileSystem::OpenFile(name, "rb"), nullptr);
        std::vector<uint8_t> bytes;
        EXPECT_FALSE(FileSystem::ReadWholeFile(name, bytes));
        EXPECT_TRUE(bytes.empty());
    }
    std::FILE* file = FileSystem::OpenFile(Path("FOLDER/inside.txt"), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::fgetc(file), 'x');
    std::fclose(file);
}

// A new file is the user's alone whatever the umask; a replaced one keeps the mode it had, except that its owner can
// always read and write it: a file left unreadable would lose what it holds at every later start.
TEST_F(FileSystemTest, WriteFileAtomicModes) {
    std::filesystem::create_directories(mRoot / "modes");
    const mode_t oldMask = ::umask(077);
    const std::string text = "x";
    const bool written = FileSystem::WriteFileAtomic(Path("modes/new.ini"), text.data(), text.size());
    ::umask(022);
    const bool writtenWide = FileSystem::WriteFileAtomic(Path("modes/wide.ini"), text.data(), text.size());
    ::umask(0277);
    const bool writtenNarrow = FileSystem::WriteFileAtomic(Path("modes/narrow.ini"), text.data(), text.size());
    ::umask(oldMask);
    ASSERT_TRUE(written && writtenWide && writtenNarrow);
    for (const char* name : {"modes/new.ini", "modes/wide.ini", "modes/narrow.ini"})
        EXPECT_EQ(fs::status(mRoot / name).permissions(), fs::perms::owner_read | fs::perms::owner_write) << name;
    const struct {
        mode_t mOld, mNew;
    } replaced[] = {{0640, 0640}, {0000, 0600}, {0444, 0644}, {0200, 0600}, {0404, 0604}, {0755, 0755}};
    for (const auto& c : replaced) {
        ASSERT_EQ(::chmod((mRoot / "modes/new.ini").c_str(), c.mOld), 0);
        ASSERT_TRUE(FileSystem::WriteFileAtomic(Path("modes/new.ini"), text.data(), text.size())) << std::oct << c.mOld;
        struct stat st{};
        ASSERT_EQ(::stat((mRoot / "modes/new.ini").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mNew) << std::oct << c.mOld;
    }
}

// Writers killed between making their temporary file and renaming it leave it behind; the next write to the same
// target removes those, and only those: other names and the temporary of a writer still at work stay.
TEST_F(FileSystemTest, WriteFileAtomicRemovesTemporariesOfInterruptedWrites) {
    Write("save/.slot.dat.Ab12Cd", "left by a killed writer");
    Write("save/.slot.dat.zzzzzz", "left by another");
    Write("save/.other.dat.Ab12Cd", "another target's");
    Write("save/.slot.dat.notours", "not our naming");
    Write("save/.slot.dat.Busy00", "a writer still at work");
    const int busy = ::open(Path("save/.slot.dat.Busy00").c_str(), O_RDONLY);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);
    const std::string text = "saved";
    ASSERT_TRUE(FileSystem::WriteFileAtomic(Path("save/slot.dat"), text.data(), text.size()));
    ::close(busy);
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(mRoot / "save")) names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"slot.dat", ".other.dat.Ab12Cd", ".slot.dat.notours", ".slot.dat.Busy00"}));
    EXPECT_EQ(Read(Path("save/slot.dat")), "saved");
}

// Names from outside data are written below a folder without following any link already in it.
TEST_F(FileSystemTest, WriteFileBelowNeverFollowsALinkInTheTree) {
    Write("outside/victim.txt", "untouched");
    fs::create_directories(mRoot / "dest/Images");
    fs::create_directory_symlink(mRoot / "outside", mRoot / "dest/linked");
    fs::create_symlink(mRoot / "outside/victim.txt", mRoot / "dest/Images/file.txt");
    const std::string text = "data";
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {
        {"linked\\victim.txt", false},     // a folder link on the way
        {"linked/new.txt", false},
        {"images\\file.txt", true},        // a link as the file itself is replaced, not written through
        {"new/deeper/made.txt", true},
        {"../escape.txt", false},
        {"images/./x.txt", false},
        {"/abs.txt", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileSystem::WriteFileBelow(Path("dest"), c.name, text.data(), text.size()), c.ok) << c.name;
    EXPECT_EQ(Read(Path("outside/victim.txt")), "untouched");
    EXPECT_FALSE(fs::exists(mRoot / "outside/new.txt"));
    EXPECT_FALSE(fs::is_symlink(mRoot / "dest/Images/file.txt"));
    EXPECT_EQ(Read(Path("dest/Images/file.txt")), "data");
    EXPECT_EQ(Read(Path("dest/new/deeper/made.txt")), "data");
    EXPECT_FALSE(fs::exists(mRoot / "escape.txt"));
}

TEST_F(FileSystemTest, MapsFilesReadOnly) {
    Write("blob.bin", "hello");
    Write("empty.bin", "");
    FileSystem::MappedFile file;
    ASSERT_TRUE(file.Open(Path("BLOB.bin")));
    ASSERT_EQ(file.Size(), 5u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.Data()), 5), "hello");
    FileSystem::MappedFile moved = std::move(file);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(moved.IsOpen());
    FileSystem::MappedFile empty;
    EXPECT_TRUE(empty.Open(Path("empty.bin")));
    EXPECT_EQ(empty.Size(), 0u);
    EXPECT_FALSE(empty.Open(Path("missing.bin")));
    EXPECT_FALSE(empty.Open(mRoot.string())); // a folder is not a file
}

TEST_F(FileSystemTest, MakeFolderPathAndTimes) {
    EXPECT_TRUE(FileSystem::MakeFolderPath(Path("x/y/z")));
    EXPECT_TRUE(FileSystem::IsFolder(Path("X/Y/Z")));
    EXPECT_EQ(FileSystem::GetModifiedTime(Path("x/none")), 0);
    Write("x/file", "1");
    EXPECT_GT(FileSystem::GetModifiedTime(Path("X/FILE")), 0);
}

// A folder made is its owner's to read, write and search whatever the umask; its other bits are the umask's to
// take, and a folder that was there keeps the mode it has.
TEST_F(FileSystemTest, FoldersMadeAreTheOwnersWhateverTheUmask) {
    const char* saved = std::getenv("XDG_CACHE_HOME");
    const std::string savedValue = saved ? saved : "";
    const struct {
        mode_t mMask;
        unsigned mPath, mBelow, mUser;  // MakeFolderPath, WriteFileBelow's folders, GetUserFolder
    } cases[] = {
        {022, 0755, 0755, 0700}, {027, 0750, 0750, 0700}, {0277, 0700, 0700, 0700},
        {0377, 0700, 0700, 0700}, {0777, 0700, 0700, 0700}, {0733, 0744, 0744, 0700},
    };
    const auto mode = [](const std::string& path) {
        struct stat st{};
        return ::stat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 07777u;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mMask));
        const std::string top = Path("umask" + std::to_string(c.mMask));
        ::setenv("XDG_CACHE_HOME", (top + "/cache").c_str(), 1);
        const mode_t oldMask = ::umask(c.mMask);
        const bool made = FileSystem::MakeFolderPath(top + "/a/b");
        const bool below = FileSystem::WriteFileBelow(top, "c/d/file", "x", 1);
        const std::string user = FileSystem::GetUserFolder(FileSystem::UserFolder::Cache, "Maker", "Game");
        ::umask(oldMask);
        ASSERT_TRUE(made && below);
        EXPECT_EQ(mode(top), c.mPath);
        EXPECT_EQ(mode(top + "/a/b"), c.mPath);
        EXPECT_EQ(mode(top + "/c/d"), c.mBelow);
        EXPECT_EQ(user, top + "/cache/Maker/Game/");
        EXPECT_EQ(mode(top + "/cache/Maker"), c.mUser);
        EXPECT_EQ(mode(top + "/cache/Maker/Game"), c.mUser);
    }
    if (saved) ::setenv("XDG_CACHE_HOME", savedValue.c_str(), 1);
    else ::unsetenv("XDG_CACHE_HOME");
    // Folders that were there are not the maker's to change.
    std::filesystem::create_directories(Path("kept/inner"));
    ASSERT_EQ(::chmod(Path("kept/inner").c_str(), 0500), 0);
    ASSERT_EQ(::chmod(Path("kept").c_str(), 0511), 0);
    const mode_t oldMask = ::umask(0277);
    EXPECT_TRUE(FileSystem::MakeFolderPath(Path("kept/inner")));
    EXPECT_TRUE(FileSystem::MakeFolder(Path("kept")));
    ::umask(oldMask);
    EXPECT_EQ(mode(Path("kept")), 0511u);
    EXPECT_EQ(mode(Path("kept/inner")), 0500u);
    ASSERT_EQ(::chmod(Path("kept").c_str(), 0755), 0);
    ASSERT_EQ(::chmod(Path("kept/inner").c_str(), 0755), 0);
}

TEST_F(FileSystemTest, UserFoldersFollowXdgAndArePrivate) {
    const char* saved = std::getenv("XDG_DATA_HOME");
    std::string savedValue = saved ? saved : "";
    std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("XDG_DATA_HOME", Path("xdg").c_str(), 1);
    std::string folder = FileSystem::GetUserFolder(FileSystem::UserFolder::Data, "Maker", "Game");
    EXPECT_EQ(folder, Path("xdg/Maker/Game/"));
    ASSERT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(Path("xdg/Maker")).permissions(), fs::perms::owner_all);
    // A relative value is not a base directory; the default under the home folder is used instead.
    ::setenv("XDG_DATA_HOME", "relative", 1);
    ::setenv("HOME", Path("home").c_str(), 1);
    EXPECT_EQ(FileSystem::GetUserFolder(FileSystem::UserFolder::Data, "M", "G"), Path("home/.local/share/M/G/"));
    if (saved) ::setenv("XDG_DATA_HOME", savedValue.c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", savedHome.c_str(), 1);
}

} // namespace
