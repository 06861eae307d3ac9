/*
 * Checks how an application stores its settings, splits and applies its command line, handles
 * whole files and passes file operations through a demo stream. The tests start from the running
 * mApp of AppFixture and keep their files below its temporary mFolder; a second TestApp on the
 * same config folder shows what reached the disk rather than what was still in memory. Options
 * that end the program run in death-test children, since the exit would otherwise take the test
 * process with it. ScriptedDemo, attached with SetDemoSync, collects events while recording and
 * supplies the answers while playing.
 */
#include "AppTestSupport.h"
#include "engine/foundation/CrashReport.h"
#include "engine/platform/TestFaults.h"
#include <algorithm>

using namespace VellTest;

namespace {

class AppSettings : public AppFixture {};

// A demo stream that answers from a script and keeps what was recorded.
class ScriptedDemo final : public DemoSync {
public:
    bool IsRecording() const override { return mRecording; }
    bool IsPlaying() const override { return mPlaying; }
    bool PlaybackEnded() const override { return mEnded; }
    void Record(DemoEventId id, bool success, const std::vector<std::uint8_t>& data) override {
        mRecorded.push_back({id, success, data});
    }
    // Answers strictly from the front of the script. An id that differs from the next entry fails
    // the test, but the entry is still used up and returned, so later answers stay in step. An
    // empty script returns false and leaves success and data as they were.
    bool Replay(DemoEventId id, bool& success, std::vector<std::uint8_t>& data) override {
        if (mScript.empty()) return false;
        EXPECT_EQ(mScript.front().mId, id);
        success = mScript.front().mSuccess;
        data = mScript.front().mData;
        mScript.erase(mScript.begin());
        return true;
    }
    struct Event {
        DemoEventId mId;
        bool mSuccess;
        std::vector<std::uint8_t> mData;
    };
    // A test sets these flags directly. Nothing here makes them exclusive, so the test clears
    // mRecording itself before it sets mPlaying.
    bool mRecording = false, mPlaying = false, mEnded = false;
    std::vector<Event> mScript, mRecorded;
};

// Binary mode keeps the bytes exact for comparison. A file that cannot be opened gives an empty
// string, so a match with non-empty text also proves that the file is there.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST_F(AppSettings, EngineSettingsRoundTrip) {
    mApp->mRegKey = "VellTest\\Game";
    // Lies between two whole percentages on purpose: 85.5 percent is stored as 85, so 0.85 comes
    // back and not 0.86.
    mApp->mMusicVolume = 0.855;
    mApp->mSfxVolume = 0.3;
    mApp->mIsWindowed = false;
    mApp->mPreferredX = 120;
    // A negative number has to survive the trip through the settings file with its sign.
    mApp->mPreferredY = -1;
    mApp->mCustomCursorsEnabled = true;
    mApp->mWaitForVSync = true;
    // Two mutes are active and one of them is automatic, so 2 - 1 = 1 is what the other
    // application must load.
    mApp->mMuteCount = 2;
    mApp->mAutoMuteCount = 1;
    // The backslash in the registry key becomes a folder level: VellTest\\Game is stored as
    // VellTest/Game/settings.reg below the config folder.
    mApp->SaveSettings();
    EXPECT_TRUE(std::filesystem::exists(mFolder / "config" / "VellTest" / "Game" / "settings.reg"));

    TestApp other;
    other.SetConfigFolder((mFolder / "config").string());
    other.mRegKey = "VellTest\\Game";
    other.LoadSettings();
    EXPECT_DOUBLE_EQ(other.mMusicVolume, 0.85);  // saved as a whole percentage
    EXPECT_DOUBLE_EQ(other.mSfxVolume, 0.3);
    EXPECT_FALSE(other.mIsWindowed);
    EXPECT_EQ(other.mPreferredX, 120);
    EXPECT_EQ(other.mPreferredY, -1);
    EXPECT_TRUE(other.mCustomCursorsEnabled);
    EXPECT_TRUE(other.mWaitForVSync);
    EXPECT_EQ(other.mMuteCount, 1);  // only the user's own mute is kept
    // Starts at the same 0 that is expected below, so it is the true result of the read that shows
    // InProgress was stored.
    int value = 0;
    EXPECT_TRUE(other.RegistryReadInteger("InProgress", value));
    EXPECT_EQ(value, 0);

    // A value name with a backslash reads from a subkey below the application's key.
    EXPECT_TRUE(other.RegistryWriteInteger("Test3D\\Is3D", 1));
    EXPECT_TRUE(other.RegistryReadInteger("Test3D\\Is3D", value));
    // The last part of the name alone finds nothing: the value belongs to the Test3D subkey and is
    // not visible from the key above it.
    EXPECT_FALSE(other.RegistryReadInteger("Is3D", value));
    other.RegistryErase("Test3D\\Is3D");
    EXPECT_FALSE(other.RegistryReadInteger("Test3D\\Is3D", value));
}

// A damaged settings file moved aside is told once, naming where it went; the reads and writes after it, and a
// whole file, say nothing.
TEST_F(AppSettings, ASettingsFileKeptAsideIsToldOnceInTheLog) {
    // Must be the folder that the key VellTest\\Told leads to, or the application would never meet
    // the damaged file.
    const std::filesystem::path folder = mFolder / "config" / "VellTest" / "Told";
    std::filesystem::create_directories(folder);
    // The stream is a temporary, so the file is written out and closed by the end of this
    // statement, before an application opens it.
    std::ofstream(folder / "settings.reg", std::ios::binary) << "not settings at all\n";
    auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
    // The order matters. The first pass meets the damaged file and has it moved aside; the second
    // finds the settings that the first application left behind and must stay silent.
    for (const bool damaged : {true, false}) {
        SCOPED_TRACE(damaged ? "damaged" : "whole");
        TestApp app;
        app.SetConfigFolder((mFolder / "config").string());
        app.mRegKey = "VellTest\\Told";
        // The capture spans the load, the read and the write, so a message repeated by either of
        // the later calls would raise the line count above one.
        testing::internal::CaptureStderr();
        app.LoadSettings();
        int value = 0;
        app.RegistryReadInteger("MusicVolume", value);
        app.RegistryWriteInteger("MusicVolume", 50);
        const std::string log = testing::internal::GetCapturedStderr();
        if (damaged) {
            EXPECT_EQ(lines(log), 1) << log;
            EXPECT_NE(log.find("settings.reg could not be used: not a settings file; kept as " +
                               (folder / "settings.reg.bad").string() + "\n"),
                      std::string::npos)
                << log;
            EXPECT_EQ(ReadFile(folder / "settings.reg.bad"), "not settings at all\n");
        } else {
            EXPECT_EQ(log, "");
        }
    }
}

TEST_F(AppSettings, RegistryReadValueFillsTheCallersBuffer) {
    mApp->mRegKey = "VellTest\\Game";
    // Four different bytes make the order visible: the lowest, 0x04, comes first in the buffer and
    // the highest, 0x01, last.
    ASSERT_TRUE(mApp->RegistryWriteInteger("Level", 0x01020304));
    // The length goes both ways: the caller passes the room in the buffer and gets back the size
    // of the value. It therefore has to be set again before each call.
    std::uint32_t type = 0, length = 8;
    std::uint8_t data[8] = {};
    ASSERT_TRUE(mApp->RegistryReadValue("Level", type, data, length));
    EXPECT_EQ(type, 4u); // a 32-bit number
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(data[0], 0x04);
    EXPECT_EQ(data[3], 0x01);
    // A short buffer gets what fits and learns the full length.
    std::uint8_t two[2] = {};
    length = 2;
    // A cut-off value still counts as a success, so a caller has to compare the returned length, 4
    // here, with its room of 2 to notice the loss.
    ASSERT_TRUE(mApp->RegistryReadValue("Level", type, two, length));
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(two[0], 0x04);
    EXPECT_EQ(two[1], 0x03);
    length = 8;
    EXPECT_FALSE(mApp->RegistryReadValue("Missing", type, data, length));
}

TEST_F(AppSettings, EmptyRegistryKeyKeepsTheDefaults) {
    // No registry key is given here. Loading still counts as done, but reads and writes of single
    // values report failure.
    TestApp other;
    other.SetConfigFolder((mFolder / "config").string());
    other.LoadSettings();
    EXPECT_TRUE(other.mSettingsLoaded);
    EXPECT_DOUBLE_EQ(other.mMusicVolume, 0.85);
    EXPECT_TRUE(other.mIsWindowed);
    int value = 0;
    EXPECT_FALSE(other.RegistryWriteInteger("MusicVolume", 5));
    EXPECT_FALSE(other.RegistryReadInteger("MusicVolume", value));
    // The fixture's own application uses this folder too and has no key either, so neither of them
    // may have created it.
    EXPECT_FALSE(std::filesystem::exists(mFolder / "config"));
    // The registry key can come from a text property the game sets.
    other.SetTextProperty("RegistryKey", L"Maker\\Product");
    // Loading a second time picks up the key from the property, although the first load has
    // already set mSettingsLoaded.
    other.LoadSettings();
    EXPECT_EQ(other.mRegKey, "Maker\\Product");
}

TEST_F(AppSettings, CommandLineSplitting) {
    // Collects the options instead of applying them, so the rows can use names such as -a that a
    // real application would refuse by ending the program.
    struct RecordingApp : TestApp {
        void ApplyCommandLineOption(const std::string& name, const std::string& value) override {
            mOptions.emplace_back(name, value);
        }
        std::vector<std::pair<std::string, std::string>> mOptions;
    };
    using Options = std::vector<std::pair<std::string, std::string>>;
    struct Row {
        const char* mText;
        Options mWant;
    };
    // The rows fix the splitting rules. Runs of blanks separate options, quotes are dropped but
    // keep the blanks inside them, and an option without an equals sign has an empty value. Only
    // the first equals sign divides name from value and further ones vanish, so -a==b=c gives -a
    // with bc.
    const Row rows[] = {
        {"-recnum=3", {{"-recnum", "3"}}},
        {"-play  -screensaver", {{"-play", ""}, {"-screensaver", ""}}},
        {"\"-demofile=C:\\demos\\a b.dmo\" -record", {{"-demofile", "C:\\demos\\a b.dmo"}, {"-record", ""}}},
        {"-a==b=c", {{"-a", "bc"}}},
        {"", {}},
        {"   ", {}},
    };
    for (const Row& row : rows) {
        // A new application for each row, because mOptions only grows.
        RecordingApp app;
        app.SplitCommandLine(row.mText);
        EXPECT_EQ(app.mOptions, row.mWant) << row.mText;
    }
    // Program arguments are joined back into one line, quoted where they hold a blank.
    RecordingApp app;
    // The first argument is the program's name and must not turn up among the options, so three
    // arguments give two of them.
    const char* argv[] = {"game", "-demofile=/tmp/a b.dmo", "-play"};
    app.SetCommandLine(3, argv);
    app.ParseCommandLine();
    EXPECT_EQ(app.mOptions, (Options{{"-demofile", "/tmp/a b.dmo"}, {"-play", ""}}));
    EXPECT_TRUE(app.mCommandLineParsed);
}

TEST_F(AppSettings, CommandLineOptions) {
    mApp->SplitCommandLine("-demofile=run.dmo -screensaver -changedir=/opt/game -recnum=0");
    EXPECT_EQ(mApp->mDemoFileName, mApp->mAppDataFolder + "run.dmo");
    EXPECT_TRUE(mApp->mIsScreenSaver);
    EXPECT_EQ(mApp->mStartFolder, "/opt/game");
    // A count of 0 does not mean none: it gives the limit 5. The option also switches recording on
    // by itself, as no -record was passed.
    EXPECT_EQ(mApp->mDemoRecordLimit, 5);
    EXPECT_TRUE(mApp->mRecordingDemo);
    // Continues with the same application, so playing has to switch off the recording started
    // above. A path with a drive letter is taken without the data folder in front, and -playnum
    // counts from 1, which makes 3 the index 2.
    mApp->SplitCommandLine("-demofile=C:\\run.dmo -playnum=3");
    EXPECT_EQ(mApp->mDemoFileName, "C:\\run.dmo");
    EXPECT_EQ(mApp->mDemoPlayIndex, 2);
    EXPECT_TRUE(mApp->mPlayingDemo);
    EXPECT_FALSE(mApp->mRecordingDemo);
}

TEST_F(AppSettings, DemoFileNamesCannotClimbOutOfTheDataFolder) {
    // In this style the child starts the test program afresh and runs this test up to the exit
    // statement, rather than continuing from a plain fork, which is unreliable once other threads
    // exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The last name climbs nowhere but is refused as well: a backslash in a relative name is
    // enough.
    for (const char* name : {"../run.dmo", "demos/../../run.dmo", "..\\run.dmo", "a\\b.dmo"}) {
        EXPECT_EXIT(mApp->SplitCommandLine(std::string("-demofile=") + name), ::testing::ExitedWithCode(0),
                    "Invalid command line parameter: -demofile")
            << name;
    }
    mApp->SplitCommandLine("-demofile=demos/run.dmo");
    EXPECT_EQ(mApp->mDemoFileName, mApp->mAppDataFolder + "demos/run.dmo");
}

TEST_F(AppSettings, UnknownOptionEndsTheProgramWithExitCodeZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The valid -play comes first, so the message must name the option that was refused and not
    // just the first on the line.
    EXPECT_EXIT(mApp->SplitCommandLine("-play -bogus=1"), ::testing::ExitedWithCode(0),
                "Invalid command line parameter: -bogus");
}

TEST_F(AppSettings, WholeFileWritesAreAtomicAndChecked) {
    // Neither saves nor profile exists yet, so the write has to create the folders on the way.
    const std::string path = (mFolder / "saves" / "profile" / "save.dat").string();
    ASSERT_TRUE(mApp->WriteBytesToFile(path, "first", 5));
    Buffer buffer;
    ASSERT_TRUE(mApp->ReadBufferFromFile(path, buffer));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetByteSize()), "first");

    // The disk fills up part-way through the new contents: the write reports failure and the old file survives.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string big(64 * 1024, 's');
    // The size limit holds for a whole process, so it is set in a child. The exit code is turned
    // round: the child ends with 0 when the write of 65536 bytes against a limit of 1000 reports
    // failure.
    EXPECT_EXIT(
        {
            InstallCrashHandler();  // as the program's main does
            LimitFileSizeForTest(1000);
            std::_Exit(mApp->WriteBytesToFile(path, big.data(), big.size()) ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFile(path), "first");
    const auto files = std::distance(std::filesystem::directory_iterator(mFolder / "saves" / "profile"),
                                     std::filesystem::directory_iterator());
    EXPECT_EQ(files, 1);  // no temporary file left behind

    Buffer out;
    out.WriteInt32(0x01020304);
    EXPECT_TRUE(mApp->WriteBufferToFile(path, out));
    // The buffer stores the lowest byte first, so 0x01020304 reads 04 03 02 01 on disk.
    EXPECT_EQ(ReadFile(path), std::string("\x04\x03\x02\x01", 4));
    EXPECT_TRUE(mApp->FileExists(path));
    EXPECT_TRUE(mApp->EraseFile(path));
    EXPECT_FALSE(mApp->FileExists(path));
    EXPECT_FALSE(mApp->ReadBufferFromFile(path, buffer));
}

TEST_F(AppSettings, SynchronisedOperationsRecordAndReplay) {
    const std::string path = (mFolder / "here.txt").string();
    std::ofstream(path) << "abc";
    ScriptedDemo demo;
    mApp->SetDemoSync(&demo);

    demo.mRecording = true;
    EXPECT_TRUE(mApp->FileExists(path));
    Buffer data;
    EXPECT_TRUE(mApp->ReadBufferFromFile(path, data));
    EXPECT_TRUE(mApp->ReadBufferFromFile(path, data, true));  // bypassing the demo records nothing
    ASSERT_EQ(demo.mRecorded.size(), 2u);
    EXPECT_EQ(demo.mRecorded[0].mId, DEMO_FILE_EXISTS);
    EXPECT_EQ(demo.mRecorded[1].mId, DEMO_FILE_READ);
    EXPECT_EQ(demo.mRecorded[1].mData, (std::vector<std::uint8_t>{'a', 'b', 'c'}));

    demo.mRecording = false;
    demo.mPlaying = true;
    // The entries follow the order of the calls below. There are three for four calls, because
    // EraseFile succeeds during playback without an answer of its own.
    demo.mScript = {{DEMO_FILE_EXISTS, false, {}}, {DEMO_FILE_READ, true, {'x', 'y'}}, {DEMO_FILE_WRITE, true, {}}};
    EXPECT_FALSE(mApp->FileExists(path));  // what the recording saw, not what is on disk
    EXPECT_TRUE(mApp->ReadBufferFromFile((mFolder / "absent").string(), data));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.GetData()), data.GetByteSize()), "xy");
    // Uses up the last entry and must leave the disk alone; the file still holds abc two checks
    // further down.
    EXPECT_TRUE(mApp->WriteBytesToFile(path, "zz", 2));
    EXPECT_TRUE(mApp->EraseFile(path));  // reports success and deletes nothing
    EXPECT_EQ(ReadFile(path), "abc");
    demo.mEnded = true;
    EXPECT_FALSE(mApp->FileExists((mFolder / "absent").string()));  // like the reads, once playback ended
    // The application was given the address of a local object, so it is detached before demo goes
    // out of scope; mApp lives on until TearDown.
    mApp->SetDemoSync(nullptr);
}
