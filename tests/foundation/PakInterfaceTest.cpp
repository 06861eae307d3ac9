/*
 * Checks how archives are registered, searched and read, and how lookups fall back to the disk.
 * The fixture gives each test a fresh folder and makes it the working directory, so relative names
 * reach the files written there. BuildPakArchive supplies well-formed archives, while RawArchive
 * assembles directories field by field for the odd ones. The tests go through the fixture's own
 * PakInterface, except where several are needed or the free helpers use the shared one.
 */
#include "engine/foundation/PakBuilder.h"
#include "engine/foundation/PakInterface.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <fstream>

namespace fs = std::filesystem;
using namespace Vell;

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Builds directories by hand, for archives the builder would refuse to write.
struct RawArchive {
    std::vector<uint8_t> mBytes;
    // Starts with the two header fields, so calls can go straight on to the entries. The order to
    // keep is entries, then the end marker, then the data of the entries in the same order.
    RawArchive() { U32(kPakMagic).U32(kPakVersion); }
    RawArchive& U8(uint8_t v) { mBytes.push_back(v); return *this; }
    RawArchive& U32(uint32_t v) {
        // Writes the lowest byte first: 0x01020304 becomes 04 03 02 01.
        for (int i = 0; i < 4; ++i) mBytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    RawArchive& Entry(const std::string& name, uint32_t size, uint64_t time = 0) {
        // The name length takes one byte, so a name may have at most 255 characters. No offset is
        // written for the data: an entry's place follows from the sizes of those before it.
        U8(0).U8(static_cast<uint8_t>(name.size()));
        for (char c : name) U8(static_cast<uint8_t>(c));
        return U32(size).U32(static_cast<uint32_t>(time)).U32(static_cast<uint32_t>(time >> 32));
    }
    RawArchive& Data(const std::string& text) {
        for (char c : text) U8(static_cast<uint8_t>(c));
        return *this;
    }
    std::vector<uint8_t> Scrambled() const {
        std::vector<uint8_t> out = mBytes;
        // The scramble covers the header, directory and data alike. It works on a copy, so mBytes
        // stays plain and can be extended further.
        for (uint8_t& b : out) b ^= kPakScramble;
        return out;
    }
};

class PakInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The random number keeps runs at the same time apart, and the test name keeps the tests
        // of one run apart.
        mRoot = fs::temp_directory_path() / ("vell_pak_" + std::to_string(std::random_device()()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(mRoot);
        fs::create_directories(mRoot);
        mSavedFolder = fs::current_path();
        fs::current_path(mRoot);
    }
    void TearDown() override {
        // Leaves the folder before deleting it, so the process is not left with a working
        // directory that no longer exists.
        fs::current_path(mSavedFolder);
        fs::remove_all(mRoot);
    }

    std::string WriteArchive(const std::vector<uint8_t>& bytes, const std::string& name = "main.pak") {
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete when its path is returned.
        std::ofstream(mRoot / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                           static_cast<std::streamsize>(bytes.size()));
        return (mRoot / name).string();
    }
    void WriteDisk(const std::string& relative, const std::string& text) {
        fs::create_directories((mRoot / relative).parent_path());
        std::ofstream(mRoot / relative, std::ios::binary) << text;
    }
    bool RegisterStandard() {
        // The entries mix letter case, a nested folder, a line with a carriage return, and a block
        // of 100 equal bytes. Only the first has a file time.
        std::vector<PakBuildEntry> entries = {
            {"images\\Title.png", Bytes("TITLE"), 42},
            {"text\\lines.txt", Bytes("a\r\nb"), 0},
            {"data\\hundred.bin", std::vector<uint8_t>(100, 7), 0},
            {"images\\menu.PNG", Bytes("MENU"), 0},
            {"images\\sub\\deep.png", Bytes("DEEP"), 0},
        };
        return mPak.RegisterArchive(WriteArchive(BuildPakArchive(entries)).c_str());
    }
    std::string ReadAll(const char* name, const char* mode = "rb") {
        PakFile* file = mPak.Open(name, mode);
        if (!file) return "<null>";
        std::string text;
        // A small buffer makes longer contents take several reads: "from disk" comes as 7 bytes,
        // then 2, and the 0 after that ends the loop.
        char chunk[7];
        while (size_t n = mPak.Read(chunk, 1, sizeof chunk, file)) text.append(chunk, n);
        mPak.Close(file);
        return text;
    }

    fs::path mRoot, mSavedFolder;
    PakInterface mPak;
};

TEST_F(PakInterfaceTest, NamesInAnySpellingFindTheSameEntry) {
    ASSERT_TRUE(RegisterStandard());
    const std::string absolute = (mRoot / "IMAGES/title.png").string();
    for (const char* name : {"images/Title.PNG", "images\\title.png", "IMAGES//title.png", "images\\menu\\..\\title.png",
                             absolute.c_str()}) {
        EXPECT_EQ(ReadAll(name), "TITLE") << name;
    }
    EXPECT_EQ(ReadAll(".\\images\\title.png"), "<null>"); // the lone dot stays in the key
    EXPECT_EQ(PakInterface::NormalizePakPath("a\\..\\b"), "B");
    // A surplus ".." after a leading separator vanishes, but the separator stays.
    EXPECT_EQ(PakInterface::NormalizePakPath("\\a\\..\\..\\b"), "\\B");
    EXPECT_EQ(PakInterface::NormalizePakPath("..\\x"), "..\\X");
    // The first ".." takes "a" away and the remaining two cancel each other. A single leading one,
    // as in the line above, is kept.
    EXPECT_EQ(PakInterface::NormalizePakPath("a\\..\\..\\..\\b"), "B");
}

TEST_F(PakInterfaceTest, DiskFilesResolveWithoutRegardToCase) {
    WriteDisk("images/title.png", "from disk");
    EXPECT_EQ(ReadAll("images\\Title.PNG"), "from disk");
    ASSERT_TRUE(RegisterStandard());
    EXPECT_EQ(ReadAll("images\\Title.PNG"), "TITLE"); // the archive comes first
    // Modes other than plain reading always go to the disk.
    PakFile* file = mPak.Open("images\\title.png", "r+");
    ASSERT_NE(file, nullptr);
    // A null record marks a file opened from the disk; one from an archive points to its entry.
    EXPECT_EQ(file->mRecord, nullptr);
    mPak.Close(file);
    fs::create_directories(mRoot / "Text");
    // The folder exists only as "Text", so a file being created must also have its folder matched
    // without regard to case. Otherwise the open would fail or the file would land elsewhere.
    file = mPak.Open("text\\lines.txt", "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->mRecord, nullptr);
    mPak.Close(file);
    EXPECT_TRUE(fs::exists(mRoot / "Text/lines.txt"));
    EXPECT_EQ(mPak.Open("nowhere.txt", "rb"), nullptr);
}

TEST_F(PakInterfaceTest, CharactersLinesSeeksAndPartialReads) {
    ASSERT_TRUE(RegisterStandard());
    // The mode letters are accepted in capitals, and text mode still counts as plain reading from
    // the archive.
    PakFile* file = mPak.Open("text\\lines.txt", "RT");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(mPak.GetChar(file), 'a');
    EXPECT_EQ(mPak.GetChar(file), '\n'); // the carriage return is skipped
    EXPECT_EQ(mPak.UngetChar('Z', file), 'Z');
    EXPECT_EQ(mPak.GetChar(file), '\n'); // the archive's own byte comes back, not the one given
    EXPECT_EQ(mPak.GetChar(file), 'b');
    EXPECT_EQ(mPak.GetChar(file), EOF);
    mPak.Seek(file, 0, SEEK_SET);
    char line[16];
    ASSERT_NE(mPak.GetLine(line, sizeof line, file), nullptr);
    EXPECT_STREQ(line, "a\n");
    ASSERT_NE(mPak.GetLine(line, sizeof line, file), nullptr);
    EXPECT_STREQ(line, "b");
    EXPECT_EQ(mPak.GetLine(line, sizeof line, file), nullptr);
    mPak.Close(file);

    file = mPak.Open("data\\hundred.bin", "rb");
    ASSERT_NE(file, nullptr);
    // Positions are held within the entry: 10 past the end becomes 100, and 500 back from there
    // becomes 0.
    mPak.Seek(file, 10, SEEK_END);
    EXPECT_EQ(mPak.Tell(file), 100);
    EXPECT_TRUE(mPak.AtEnd(file));
    mPak.Seek(file, -500, SEEK_CUR);
    EXPECT_EQ(mPak.Tell(file), 0);
    mPak.Seek(file, 0, SEEK_END);
    EXPECT_EQ(mPak.Tell(file), 100);
    mPak.Seek(file, 98, SEEK_SET);
    uint8_t buffer[12] = {};
    // Asks for 4 * 3 = 12 bytes with 2 left from position 98. The return value counts whole
    // elements, 2 / 4 = 0, yet the position still moves to 100.
    EXPECT_EQ(mPak.Read(buffer, 4, 3, file), 0u); // two bytes copied, no whole element
    EXPECT_EQ(buffer[0], 7);
    EXPECT_EQ(buffer[1], 7);
    EXPECT_EQ(buffer[2], 0);
    EXPECT_EQ(mPak.Tell(file), 100);
    mPak.Seek(file, 0, SEEK_SET);
    std::vector<uint8_t> whole(100);
    // The buffer holds exactly the entry's 100 bytes, so the copy has to be bounded by what is
    // left in the entry and not by the product of the two sizes.
    EXPECT_EQ(mPak.Read(whole.data(), SIZE_MAX, 2, file), 0u); // an overflowing request reads what there is
    EXPECT_EQ(whole[99], 7);
    EXPECT_TRUE(mPak.AtEnd(file));
    mPak.Close(file);
}

TEST_F(PakInterfaceTest, LaterEntriesWinAndMissingEndMarkerKeepsEntries) {
    RawArchive twice;
    // Both names give the same key. The data is "old" followed by "nw", so the second entry starts
    // at 3, and reading "nw" shows that the replaced entry still counted towards the offset.
    twice.Entry("dup.txt", 3, 1).Entry("DUP.TXT", 2, 2).U8(kPakEndOfDirectory).Data("oldnw");
    ASSERT_TRUE(mPak.RegisterArchive(WriteArchive(twice.Scrambled()).c_str()));
    EXPECT_EQ(ReadAll("dup.txt"), "nw");
    EXPECT_EQ(mPak.FindRecord("dup.txt")->mFileTime, 2u);

    RawArchive noMarker;
    // Without a marker the directory runs to the end of the file, where the data would start. An
    // entry of size 0 fits there, while one of 5 bytes does not.
    noMarker.Entry("empty.txt", 0).Entry("big.txt", 5);
    PakInterface other;
    ASSERT_TRUE(other.RegisterArchive(WriteArchive(noMarker.Scrambled(), "b.pak").c_str()));
    EXPECT_NE(other.FindRecord("empty.txt"), nullptr);
    EXPECT_EQ(other.FindRecord("big.txt"), nullptr); // its data would lie past the end
}

TEST_F(PakInterfaceTest, EntriesMayNotReachPastTheFile) {
    RawArchive hostile;
    // Three data bytes follow the directory. The third entry starts at 2 + 4294967295 =
    // 4294967297; in 32 bits that would wrap to 1 and look valid, so the offsets need 64 bits.
    hostile.Entry("ok.txt", 2).Entry("huge.bin", 0xFFFFFFFFu).Entry("after.txt", 1).U8(kPakEndOfDirectory).Data("ok!");
    ASSERT_TRUE(mPak.RegisterArchive(WriteArchive(hostile.Scrambled()).c_str()));
    EXPECT_EQ(ReadAll("ok.txt"), "ok");
    EXPECT_EQ(mPak.FindRecord("huge.bin"), nullptr);
    EXPECT_EQ(mPak.FindRecord("after.txt"), nullptr); // starts 4 GB in
    // Registering succeeds because a usable entry was found, but the dropped ones still leave an
    // error text.
    EXPECT_FALSE(mPak.GetError().empty());
}

TEST_F(PakInterfaceTest, AnEntryNamedLikeTheArchiveDoesNotDisturbIt) {
    // The directory is never read through a record of the map, so an entry with the archive's own name neither
    // redirects the directory read nor gets shifted twice.
    std::vector<PakBuildEntry> entries = {{"main.pak", Bytes("inner"), 0}, {"next.txt", Bytes("next"), 0}};
    ASSERT_TRUE(mPak.RegisterArchive(WriteArchive(BuildPakArchive(entries)).c_str()));
    EXPECT_EQ(ReadAll("main.pak"), "inner");
    EXPECT_EQ(ReadAll("next.txt"), "next");
}

TEST_F(PakInterfaceTest, BrokenArchivesAreRefusedAtEveryLength) {
    std::vector<PakBuildEntry> entries = {{"a.txt", Bytes("alpha"), 5}, {"b\\c.txt", Bytes("charlie"), 6}};
    const std::vector<uint8_t> whole = BuildPakArchive(entries);
    EXPECT_FALSE(mPak.RegisterArchive("missing.pak"));
    for (size_t length = 0; length < whole.size(); ++length) {
        // A new interface for each length, so entries accepted from one cut cannot hide a failure
        // in the next.
        PakInterface pak;
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(length));
        bool ok = pak.RegisterArchive(WriteArchive(cut, "cut.pak").c_str());
        if (!ok) {
            EXPECT_FALSE(pak.GetError().empty());
            continue;
        }
        // Whatever was accepted reads back whole and in bounds.
        for (const char* name : {"a.txt", "b\\c.txt"}) {
            if (const PakRecord* record = pak.FindRecord(name)) {
                EXPECT_LE(record->mStart + record->mSize, static_cast<int64_t>(length));
            }
        }
    }
    std::vector<uint8_t> wrongVersion = whole;
    // Bytes 0 to 3 hold the magic and 4 to 7 the version. A bit flipped in the scrambled byte is
    // also flipped once it is unscrambled.
    wrongVersion[4] ^= 1;
    EXPECT_FALSE(mPak.RegisterArchive(WriteArchive(wrongVersion, "v.pak").c_str()));
    std::vector<uint8_t> wrongMagic = whole;
    wrongMagic[0] ^= 1;
    EXPECT_FALSE(mPak.RegisterArchive(WriteArchive(wrongMagic, "m.pak").c_str()));
    // Neither refused archive may have left any of its entries behind.
    EXPECT_EQ(mPak.FindRecord("a.txt"), nullptr);
}

TEST_F(PakInterfaceTest, SearchesArchivesInKeyOrderThenTheDisk) {
    ASSERT_TRUE(RegisterStandard());
    WriteDisk("images/ondisk.png", "d");
    PakFindInfo info;
    std::vector<std::string> names;
    PakFindData* search = mPak.FindFirst("images\\*.png", &info);
    ASSERT_NE(search, nullptr);
    // FindFirst has already filled in the first match, so the name is stored before FindNext is
    // asked for more.
    do names.push_back(info.mFileName);
    while (mPak.FindNext(search, &info));
    EXPECT_EQ(mPak.FindClose(search), 1);
    // The keys sort as MENU, SUB\DEEP, TITLE, and the disk follows. The star also matches across
    // the folder separator, and names come back without their folder in the spelling they were
    // stored with.
    EXPECT_EQ(names, (std::vector<std::string>{"menu.PNG", "deep.png", "Title.png", "ondisk.png"}));

    search = mPak.FindFirst("images\\title.png", &info); // no star: the disk only
    EXPECT_EQ(search, nullptr);
    search = mPak.FindFirst("images\\Title*", &info);
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(info.mFileName, "Title.png");
    EXPECT_EQ(info.mLastWriteTime, 42u);
    EXPECT_EQ(info.mFileSizeLow, 5u);
    EXPECT_FALSE(mPak.FindNext(search, &info));
    mPak.FindClose(search);
}

TEST_F(PakInterfaceTest, HelpersUseTheSharedInterface) {
    WriteDisk("Fonts/Plain.txt", "x\r\ny");
    PakFile* file = PakOpen("fonts\\plain.TXT", "rb");
    ASSERT_NE(file, nullptr);
    // The character is read and then put back, so the read that follows starts at the beginning
    // again and gets all four bytes.
    EXPECT_EQ(PakGetChar(file), 'x');
    EXPECT_EQ(PakUngetChar('x', file), 'x');
    char buffer[8] = {};
    EXPECT_EQ(PakRead(buffer, 1, 8, file), 4u); // the disk keeps its carriage returns
    EXPECT_TRUE(PakAtEnd(file));
    EXPECT_EQ(PakSeek(file, 1, SEEK_SET), 0);
    EXPECT_EQ(PakTell(file), 1);
    EXPECT_EQ(PakClose(file), 0);
    EXPECT_EQ(FindSharedPakInterface(), FindSharedPakInterface());

    // The shared interface is not the fixture's, so the archive is not dropped along with mPak.
    // The unusual name keeps it clear of other names in use.
    std::vector<PakBuildEntry> entries = {{"shared\\Only-In-Archive.txt", Bytes("q\r\nr"), 0}};
    ASSERT_TRUE(FindSharedPakInterface()->RegisterArchive(WriteArchive(BuildPakArchive(entries)).c_str()));
    file = PakOpen("Shared/only-in-archive.TXT", "r");
    ASSERT_NE(file, nullptr);
    EXPECT_NE(file->mRecord, nullptr);
    EXPECT_EQ(PakGetChar(file), 'q');
    EXPECT_EQ(PakGetChar(file), '\n');
    // Steps back by one byte, from 3 to 2, and not over the carriage return that was skipped. The
    // next read therefore starts at the line feed.
    EXPECT_EQ(PakUngetChar('\n', file), '\n');
    EXPECT_EQ(PakRead(buffer, 1, 8, file), 2u); // the archive's raw bytes: carriage returns stay in a plain read
    EXPECT_EQ(std::string(buffer, 2), "\nr");
    EXPECT_TRUE(PakAtEnd(file));
    PakClose(file);

    // A bounded read keeps the first bytes, of a disk file as of an archive's entry; a bound beyond the end keeps all.
    for (const std::string name : {"fonts/plain.txt", "shared/only-in-archive.txt"}) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(PakReadFileUpTo(name, bytes, 2)) << name;
        // The bound of 2 falls between the carriage return and the line feed, which shows that raw
        // bytes are counted.
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), name[0] == 'f' ? "x\r" : "q\r") << name;
        ASSERT_TRUE(PakReadFileUpTo(name, bytes, 100)) << name;
        EXPECT_EQ(bytes.size(), 4u) << name;
        // A whole read within a bound takes a file of the bound and refuses a longer one, leaving nothing.
        ASSERT_TRUE(PakReadWholeFileWithin(name, bytes, 4)) << name;
        EXPECT_EQ(bytes.size(), 4u) << name;
        EXPECT_FALSE(PakReadWholeFileWithin(name, bytes, 3)) << name;
        EXPECT_TRUE(bytes.empty()) << name;
    }
    std::vector<uint8_t> none;
    EXPECT_FALSE(PakReadFileUpTo("missing.txt", none, 10));
}

} // namespace

#ifdef VELL_PAKTOOL
// A link already inside the destination folder must not carry extracted entries out of it.
TEST_F(PakInterfaceTest, ExtractNeverWritesThroughALinkInTheDestination) {
    const std::string pak = WriteArchive(BuildPakArchive({{"images\\a.png", Bytes("NEW"), 0}, {"b.txt", Bytes("B"), 0}}));
    fs::create_directories(mRoot / "outside");
    fs::create_directories(mRoot / "dest");
    // If the link were followed, the entry images\a.png would end up as outside/a.png, which is
    // what the check further down looks for.
    fs::create_directory_symlink(mRoot / "outside", mRoot / "dest" / "images");
    const std::string command =
        "\"" VELL_PAKTOOL "\" extract \"" + pak + "\" \"" + (mRoot / "dest").string() + "\" 2>/dev/null";
    EXPECT_NE(std::system(command.c_str()), 0);  // the entry it could not write safely is reported
    EXPECT_FALSE(fs::exists(mRoot / "outside" / "a.png"));
    // The link must be left in place too, not replaced by a real folder to make room for the
    // entry.
    EXPECT_TRUE(fs::is_symlink(mRoot / "dest" / "images"));
    EXPECT_TRUE(fs::exists(mRoot / "dest" / "b.txt"));  // the others are still extracted
}
#endif
