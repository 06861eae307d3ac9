#include "engine/platform/Clipboard.h"
#include "engine/platform/CrashSignals.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/PlatformWindow.h"
#include "engine/platform/SettingsStore.h"
#include "engine/platform/SingleInstance.h"
#include "engine/platform/TextEncoding.h"
#include "tests/ReadText.h"
#include <gtest/gtest.h>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <filesystem>
#include <fstream>
#include <functional>
#include <atomic>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Vell;
namespace fs = std::filesystem;

namespace {

fs::path FreshFolder(const std::string& name) {
    const fs::path folder = fs::temp_directory_path() / ("vell_platform_" + name + "_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

} // namespace

TEST(TextEncoding, RoundTripsEveryByteAndReplacesTheRest) {
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(Utf8To1252(Utf8From1252(all)), all);
    EXPECT_EQ(Utf8From1252("\x80"), "\xE2\x82\xAC");
    EXPECT_EQ(Utf8To1252("x\xE4\xB8\xAD" "y"), "x?y");              // a character the code page lacks
    EXPECT_EQ(Utf8To1252("a\xC3"), "a");                             // truncated sequence
    EXPECT_EQ(Utf8To1252("\xFF\xC3(b"), "(b");                       // malformed bytes are skipped
}

TEST(TextEncoding, UpperCaseFollowsTheCodePageNotTheLocale) {
    // Every small letter of the code page and its capital, by code point: a-z and the Latin-1 letters lie 0x20
    // apart; s caron, oe, z caron and y diaeresis have their capitals elsewhere.
    int changed = 0;
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        const char upper = UpperCase1252(c);
        EXPECT_EQ(UpperCase1252(upper), upper) << b;  // capitals and non-letters stay
        if (upper == c) continue;
        ++changed;
        const char32_t small = CodePointFrom1252(static_cast<unsigned char>(c));
        const char32_t capital = CodePointFrom1252(static_cast<unsigned char>(upper));
        const bool latin = small - capital == 0x20;
        const bool extended = (small == 0x161 && capital == 0x160) || (small == 0x153 && capital == 0x152) ||
                              (small == 0x17E && capital == 0x17D) || (small == 0xFF && capital == 0x178);
        EXPECT_TRUE(latin || extended) << b;
    }
    EXPECT_EQ(changed, 26 + 30 + 4);
    EXPECT_EQ(UpperCase1252('\xE9'), '\xC9');  // e acute
    for (char same : {'\xDF', '\xB5', '\xF7', '1', 'Z', '_'})  // sharp s and micro have no capital here
        EXPECT_EQ(UpperCase1252(same), same);
}

TEST(SettingsStore, TypedValuesRoundTripThroughTheFile) {
    const fs::path folder = FreshFolder("settings");
    const std::string path = SettingsStore::PathForKey(folder.string(), "Maker\\Game\\");
    EXPECT_EQ(path, (folder / "Maker" / "Game" / "settings.reg").string());
    {
        SettingsStore store;
        ASSERT_TRUE(store.Open(path));
        EXPECT_TRUE(store.WriteInteger("", "MusicVolume", 85));
        EXPECT_TRUE(store.WriteInteger("", "PreferredX", -1));
        EXPECT_TRUE(store.WriteString("", "DemoJumpTime", "12:30"));
        EXPECT_TRUE(store.Write("", "Test3D\\Is3D", REG_BINARY, {1, 2, 0, 255}));
    }
    SettingsStore store;
    ASSERT_TRUE(store.Open(path));
    std::int32_t value = 0;
    EXPECT_TRUE(store.ReadInteger("", "musicvolume", value));  // names ignore letter case
    EXPECT_EQ(value, 85);
    EXPECT_TRUE(store.ReadInteger("", "PreferredX", value));
    EXPECT_EQ(value, -1);
    std::string text;
    EXPECT_TRUE(store.ReadString("", "DemoJumpTime", text));
    EXPECT_EQ(text, "12:30");
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    EXPECT_TRUE(store.Read("Test3D", "Is3D", type, data));  // the subkey written through the value name
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(data, (std::vector<std::uint8_t>{1, 2, 0, 255}));
    EXPECT_FALSE(store.ReadInteger("", "DemoJumpTime", value));  // wrong type
    EXPECT_FALSE(store.ReadInteger("", "Missing", value));
    EXPECT_TRUE(store.Erase("", "Test3D\\Is3D"));
    EXPECT_FALSE(store.Read("Test3D", "Is3D", type, data));
    EXPECT_FALSE(store.Write("", "bad\tname", REG_DWORD, {0, 0, 0, 0}));
    fs::remove_all(folder);
}

TEST(SettingsStore, MalformedFilesAreRejected) {
    const char* bad[] = {"", "garbage\n", "VELLSETTINGS 1\nname\t4\t00000000\n", "VELLSETTINGS 1\n[k]\nname\t9\t00\n",
                         "VELLSETTINGS 1\n[k]\nname\t4\t0g\n", "VELLSETTINGS 1\n[k]\nname\t4\t000\n",
                         "VELLSETTINGS 1\n[k\n", "VELLSETTINGS 1\n[k]\nname only\n"};
    for (const char* text : bad) {
        SettingsStore store;
        EXPECT_FALSE(store.Parse(text)) << text;
        EXPECT_FALSE(store.GetError().empty());
    }
}

// A value line beginning with '[' would read back as a key line and leave the file unreadable: such names are
// refused, and whatever is accepted reads back.
TEST(SettingsStore, NamesTheFileCannotHoldAreRefused) {
    const fs::path folder = FreshFolder("settings_names");
    const std::string path = (folder / "settings.reg").string();
    {
        SettingsStore store;
        ASSERT_TRUE(store.Open(path));
        EXPECT_TRUE(store.WriteInteger("", "Volume", 5));
        for (const char* bad : {"[Hack]", "[", "", "line\nbreak", "Sub\\[x"})
            EXPECT_FALSE(store.WriteInteger("", bad, 1)) << bad;
        EXPECT_TRUE(store.WriteInteger("", "a[b]", 2));
        EXPECT_TRUE(store.WriteInteger("[odd] key", "v", 3));
    }
    SettingsStore store;
    ASSERT_TRUE(store.Open(path)) << store.GetError();
    std::int32_t value = 0;
    EXPECT_TRUE(store.ReadInteger("", "Volume", value));
    EXPECT_EQ(value, 5);
    EXPECT_TRUE(store.ReadInteger("", "a[b]", value));
    EXPECT_TRUE(store.ReadInteger("[odd] key", "v", value));
    EXPECT_EQ(value, 3);
    fs::remove_all(folder);
}

// A file that does not parse is moved aside, never overwritten by the next save.
TEST(SettingsStore, DamagedFileIsKeptAsideNotOverwritten) {
    const fs::path folder = FreshFolder("settings_damaged");
    const fs::path path = folder / "settings.reg";
    auto read = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (const char* damaged : {"VELLSETTINGS 1\n[k]\n[Hack\t4\t01000000\n", "not settings at all\n"}) {
        std::ofstream(path, std::ios::binary) << damaged;
        SettingsStore store;
        EXPECT_FALSE(store.Open(path.string()));
        EXPECT_NE(store.GetError().find("kept as"), std::string::npos) << store.GetError();
        EXPECT_TRUE(store.WriteInteger("", "Volume", 7));
    }
    EXPECT_EQ(read(folder / "settings.reg.bad"), "VELLSETTINGS 1\n[k]\n[Hack\t4\t01000000\n");
    EXPECT_EQ(read(folder / "settings.reg.bad2"), "not settings at all\n");
    SettingsStore store;
    ASSERT_TRUE(store.Open(path.string()));
    std::int32_t value = 0;
    EXPECT_TRUE(store.ReadInteger("", "Volume", value));
    EXPECT_EQ(value, 7);
    fs::remove_all(folder);
}

// Something other than a file in the place of settings.reg is never read (a FIFO would hold the start for good
// until a writer came): it is kept aside as a damaged file is, and the store starts afresh.
TEST(SettingsStore, AFolderOrFifoInPlaceOfTheFileIsKeptAsideUnread) {
    const fs::path folder = FreshFolder("settings_fifo");
    const fs::path path = folder / "settings.reg";
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "fifo" : "folder");
        fs::remove_all(folder / "settings.reg.bad");
        if (fifo) ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        else fs::create_directory(path);
        // A writer that answers a reader of the FIFO with a whole settings file: the store must not take it.
        std::atomic<bool> done{false};
        std::thread writer([&] {
            while (fifo && !done) {
                const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    const std::string text = "VELLSETTINGS 1\n[]\nVolume\t4\t05000000\n";
                    (void)!::write(fd, text.data(), text.size());
                    ::close(fd);
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        SettingsStore store;
        const bool opened = store.Open(path.string());
        done = true;
        writer.join();
        EXPECT_FALSE(opened);
        EXPECT_NE(store.GetError().find("kept as"), std::string::npos) << store.GetError();
        std::int32_t value = 0;
        EXPECT_FALSE(store.ReadInteger("", "Volume", value));
        EXPECT_EQ(fs::symlink_status(folder / "settings.reg.bad").type(),
                  fifo ? fs::file_type::fifo : fs::file_type::directory);
        EXPECT_TRUE(store.WriteInteger("", "Volume", 7));
        EXPECT_TRUE(fs::is_regular_file(path));
        fs::remove(path);
    }
    fs::remove_all(folder);
}

TEST(SingleInstance, SecondCopyAsksTheFirstToRaise) {
    const fs::path folder = FreshFolder("instance");
    auto first = CreateSingleInstance(folder.string());
    auto second = CreateSingleInstance(folder.string());
    ASSERT_TRUE(first->Acquire("My Game"));
    EXPECT_FALSE(first->PollRaiseRequest());
    EXPECT_FALSE(second->Acquire("My Game"));
    EXPECT_TRUE(second->NotifyFirst());
    EXPECT_TRUE(first->PollRaiseRequest());
    EXPECT_FALSE(first->PollRaiseRequest());
    EXPECT_EQ(fs::status(folder / "My_Game.sock").permissions() & fs::perms::others_all, fs::perms::none);
    // Once the first copy is gone, the next one starts as first.
    first.reset();
    auto third = CreateSingleInstance(folder.string());
    EXPECT_TRUE(third->Acquire("My Game"));
    third.reset();
    second.reset();
    fs::remove_all(folder);
}

// Whatever stands in the lock's place, one copy runs per user and the thing itself is left as it was; a runtime
// folder that cannot be written decides nothing, so every copy runs.
TEST(SingleInstance, AnythingInTheLocksPlaceStillLetsOneCopyRun) {
    const fs::path folder = FreshFolder("instance_planted");
    const fs::path lock = folder / "My_Game.lock";
    const fs::path elsewhere = folder / "elsewhere.txt";
    struct Case {
        const char* what;
        std::function<void()> plant;
        fs::file_type type;
    };
    std::vector<Case> cases = {
        {"a folder", [&] { fs::create_directory(lock); }, fs::file_type::directory},
        {"a link to a file", [&] { fs::create_symlink(elsewhere, lock); }, fs::file_type::symlink},
        {"a dangling link", [&] { fs::create_symlink(folder / "nowhere", lock); }, fs::file_type::symlink},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }, fs::file_type::fifo},
        {"a folder and a link on the first fallback", [&] {
             fs::create_directory(lock);
             fs::create_symlink(elsewhere, folder / "My_Game.lock-1");
         }, fs::file_type::directory},
    };
    // Only the superuser can hand a file to another user.
    if (geteuid() == 0)
        cases.push_back({"a file of another user", [&] {
                             std::ofstream(lock) << "theirs";
                             fs::permissions(lock, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
                             ASSERT_EQ(chown(lock.c_str(), getuid() + 4242, getgid()), 0);
                         }, fs::file_type::regular});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
        std::ofstream(elsewhere) << "keep";
        c.plant();
        auto first = CreateSingleInstance(folder.string());
        auto second = CreateSingleInstance(folder.string());
        EXPECT_TRUE(first->Acquire("My Game"));
        EXPECT_FALSE(second->Acquire("My Game"));
        EXPECT_TRUE(second->NotifyFirst());
        EXPECT_TRUE(first->PollRaiseRequest());
        EXPECT_EQ(fs::symlink_status(lock).type(), c.type);
        EXPECT_EQ(VellTest::ReadText(elsewhere), "keep");
    }
    for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());

    // An ordinary user whose runtime folder is closed to writing.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (chown(folder.c_str(), 4242, 4242) != 0 || setgid(4242) != 0 || setuid(4242) != 0))
                std::_Exit(2);
            fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
            auto first = CreateSingleInstance(folder.string());
            auto second = CreateSingleInstance(folder.string());
            std::_Exit(first->Acquire("My Game") && second->Acquire("My Game") ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    fs::remove_all(folder);
}

// Watched, the first copy is woken by a request instead of looking for one: the wake comes from the watch, and the
// request is then read without accepting anything.
TEST(SingleInstance, AWatchedFirstCopyIsWokenByARequest) {
    const fs::path folder = FreshFolder("watched");
    auto first = CreateSingleInstance(folder.string());
    auto second = CreateSingleInstance(folder.string());
    ASSERT_TRUE(first->Acquire("Watched"));
    std::mutex mutex;
    std::condition_variable woken;
    int wakes = 0;
    first->WatchRequests([&] {
        std::lock_guard<std::mutex> lock(mutex);
        ++wakes;
        woken.notify_all();
    });
    EXPECT_FALSE(first->PollRaiseRequest());
    EXPECT_FALSE(second->Acquire("Watched"));
    // The watch may take a request and hang up before its byte arrives; the second copy must still count it as
    // made, every time.
    for (int round = 1; round <= 50; ++round) {
        ASSERT_TRUE(second->NotifyFirst()) << "round " << round;
        {
            std::unique_lock<std::mutex> lock(mutex);
            ASSERT_TRUE(woken.wait_for(lock, std::chrono::seconds(20), [&] { return wakes >= round; }));
        }
        EXPECT_TRUE(first->PollRaiseRequest());
        EXPECT_FALSE(first->PollRaiseRequest());
    }
    // Once the watch stops, requests are looked for again on every call.
    first->WatchRequests(nullptr);
    ASSERT_TRUE(second->NotifyFirst());
    EXPECT_TRUE(first->PollRaiseRequest());
    first.reset();
    second.reset();
    fs::remove_all(folder);
}

// Without a runtime folder the shared temporary folder is used, where another user may have made the name first:
// only a real folder of ours with mode 0700 is trusted, anything else is passed over for a private folder.
TEST(SingleInstance, SharedTemporaryFolderIsTrustedOnlyWhenPrivate) {
    const fs::path tmp = FreshFolder("instance_tmp");
    const std::string savedTmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    const char* xdgValue = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedXdg = xdgValue ? xdgValue : "";
    setenv("TMPDIR", tmp.c_str(), 1);
    unsetenv("XDG_RUNTIME_DIR");
    const fs::path shared = tmp / ("vell-" + std::to_string(getuid()));
    const fs::path planted = tmp / "planted";
    fs::create_directory(planted);
    fs::permissions(planted, fs::perms::owner_all);

    auto leftovers = [&] {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(tmp))
            count += entry.path().filename().string().rfind(shared.filename().string() + "-", 0) == 0;
        return count;
    };
    struct Case {
        const char* what;
        std::function<void()> plant;
    };
    std::vector<Case> cases = {
        {"a link to another folder", [&] { fs::create_directory_symlink(planted, shared); }},
        {"a folder open to others", [&] {
             fs::create_directory(shared);
             fs::permissions(shared, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_exec);
         }},
        {"a plain file", [&] { std::ofstream(shared) << "x"; }},
    };
    // Only the superuser can hand a folder to another user.
    if (geteuid() == 0)
        cases.push_back({"a folder of another user", [&] {
                             fs::create_directory(shared);
                             fs::permissions(shared, fs::perms::owner_all);
                             ASSERT_EQ(chown(shared.c_str(), getuid() + 4242, getgid()), 0);
                         }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(shared);
        c.plant();
        {
            auto instance = CreateSingleInstance();
            EXPECT_TRUE(instance->Acquire("My Game"));
            EXPECT_FALSE(fs::exists(planted / "My_Game.lock"));
            EXPECT_FALSE(fs::exists(shared / "My_Game.lock"));
            EXPECT_EQ(leftovers(), 1);
        }
        EXPECT_EQ(leftovers(), 0);  // the private folder goes with its process
    }

    // Made fresh, or found as made, it is used by every copy.
    fs::remove_all(shared);
    auto first = CreateSingleInstance();
    auto second = CreateSingleInstance();
    EXPECT_TRUE(first->Acquire("My Game"));
    EXPECT_FALSE(second->Acquire("My Game"));
    EXPECT_TRUE(fs::exists(shared / "My_Game.lock"));
    EXPECT_EQ(fs::status(shared).permissions() & fs::perms::all, fs::perms::owner_all);
    first.reset();
    second.reset();

    if (savedTmp.empty()) unsetenv("TMPDIR");
    else setenv("TMPDIR", savedTmp.c_str(), 1);
    if (xdgValue) setenv("XDG_RUNTIME_DIR", savedXdg.c_str(), 1);
    fs::remove_all(tmp);
}

namespace {

// What goes wrong for two copies and starts one after another under the umask, in a runtime folder given, made for
// them, or the shared temporary one, also where an earlier start left a lock or that folder without its owner's
// rights, and for a copy in a folder made for it alone; "" when nothing does.
std::string OneCopyUnderUmask(const fs::path& folder, mode_t mask) {
    ::umask(mask);
    std::string failed;
    const auto check = [&](bool ok, const std::string& what) {
        if (!ok) failed += what + "; ";
    };
    const auto twoCopies = [&](const std::string& runtime, const std::string& where) {
        auto first = CreateSingleInstance(runtime);
        auto second = CreateSingleInstance(runtime);
        check(first->Acquire("My Game"), where + ": the first copy does not run");
        check(!second->Acquire("My Game"), where + ": the second copy runs too");
        check(second->NotifyFirst() && first->PollRaiseRequest(), where + ": the first copy is not reached");
    };
    const auto names = [](const fs::path& at) {
        std::set<std::string> found;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(at, error)) found.insert(entry.path().filename().string());
        std::string all;
        for (const std::string& name : found) all += name + " ";
        return error ? "(unreadable)" : all;
    };
    const auto ownerOnly = [](const fs::path& at) {
        return (fs::status(at).permissions() & fs::perms::all) == fs::perms::owner_all;
    };

    const fs::path given = folder / "made";
    twoCopies(given.string(), "a folder made for them");
    for (int start = 0; start < 3; ++start)
        check(CreateSingleInstance(given.string())->Acquire("My Game"), "a later start does not run");
    check(names(given) == "My_Game.lock ", "names left: " + names(given));
    check(ownerOnly(given), "the folder made is not its owner's alone");
    ::chmod((given / "My_Game.lock").c_str(), 0);  // as an earlier start under 0777 left it
    twoCopies(given.string(), "a lock left without its owner's rights");
    check(names(given) == "My_Game.lock ", "names left: " + names(given));

    const fs::path tmp = folder / "tmp";
    fs::create_directory(tmp);
    fs::permissions(tmp, fs::perms::owner_all);
    setenv("TMPDIR", tmp.c_str(), 1);
    unsetenv("XDG_RUNTIME_DIR");
    const fs::path shared = tmp / ("vell-" + std::to_string(getuid()));
    twoCopies("", "the shared temporary folder");
    check(ownerOnly(shared), "the shared temporary folder is not its owner's alone");
    ::chmod(shared.c_str(), 0700 & ~mask);  // as an earlier start under this umask left it
    twoCopies("", "the shared temporary folder left without its owner's rights");
    check(ownerOnly(shared), "the shared temporary folder is not its owner's alone");
    check(names(tmp) == shared.filename().string() + " ", "folders left: " + names(tmp));

    // Where the shared one cannot be trusted, the folder made for this process alone holds the lock.
    std::error_code ignored;
    fs::remove_all(shared, ignored);
    std::ofstream(shared) << "x";
    {
        auto alone = CreateSingleInstance();
        check(alone->Acquire("My Game"), "a copy in a folder of its own does not run");
        for (const auto& entry : fs::directory_iterator(tmp))
            if (entry.path() != shared)
                check(ownerOnly(entry.path()) && names(entry.path()) == "My_Game.lock My_Game.sock ",
                      "a folder of its own holds: " + names(entry.path()));
    }
    check(names(tmp) == shared.filename().string() + " ", "folders left: " + names(tmp));
    return failed;
}

} // namespace

// An ordinary user under a umask that takes the owner's rights from what the lock makes (0277: the writing, 0777:
// everything) still runs one copy: the second is refused and reaches the first, and no lock names pile up.
TEST(SingleInstance, OneCopyRunsWhateverTheUmask) {
    for (const mode_t mask : {mode_t(0277), mode_t(0777)}) {
        const fs::path folder = FreshFolder("instance_umask");
        SCOPED_TRACE(mask == 0277 ? "umask 0277" : "umask 0777");
        EXPECT_EXIT(
            {
                if (geteuid() == 0 &&
                    (chown(folder.c_str(), 4242, 4242) != 0 || setgid(4242) != 0 || setuid(4242) != 0))
                    std::_Exit(2);
                const std::string failed = OneCopyUnderUmask(folder, mask);
                std::fputs(failed.c_str(), stderr);
                std::_Exit(failed.empty() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
        fs::remove_all(folder);
    }
}

TEST(MessageBox, HookAnswersAndHeadlessBoxesLogAndTakeTheFirstButton) {
    std::vector<MessageBoxRequest> seen;
    SetMessageBoxHook([&](const MessageBoxRequest& r) {
        seen.push_back(r);
        return IDNO;
    });
    EXPECT_EQ(ShowMessageBox(nullptr, "Keep it?", "Question", MB_YESNO | MB_ICONQUESTION), IDNO);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].mCaption, "Question");
    SetMessageBoxHook({});

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ShowMessageBox(nullptr, "Disk full", "Error", MB_OK | MB_ICONERROR), IDOK);
    EXPECT_EQ(ShowMessageBox(nullptr, "Sure?", "Question", MB_YESNO), IDYES);
    // A caption with its own colon, and words that end in a line feed: one line, with one colon.
    EXPECT_EQ(ShowMessageBox(nullptr, "nfound\n", "Duplicate names found:", MB_OK), IDOK);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Error: Disk full"), std::string::npos);
    EXPECT_TRUE(log.ends_with("\n[message box] Duplicate names found: nfound\n")) << log;
}

// A box's lines broken to a width: at the last blank that fits (dropped), else after a path's last separator, else
// where the width ends; the lines the text has, blank ones too, stay.
TEST(MessageBox, LongLinesAreBrokenToTheWidth) {
    const struct {
        const char* mText;
        const char* mWrapped;
    } cases[] = {
        {"short\n\nlines stay", "short\n\nlines stay"},
        {"one two three four", "one two\nthree four"},
        {"0123456789 x", "0123456789\nx"},
        {"/home/user/games/save", "/home/\nuser/\ngames/save"},
        {"C:\\Games\\Saved", "C:\\Games\\\nSaved"},
        {"abcdefghijklmnopqrstuvw", "abcdefghij\nklmnopqrst\nuvw"},
        {" abcdefghijkl", " abcdefghi\njkl"},
    };
    const auto one = [](char) { return size_t{1}; };
    for (const auto& c : cases) EXPECT_EQ(WrapBoxText(c.mText, 10, one), c.mWrapped) << c.mText;
    // Each character as wide as it is: wide ones fill a line sooner.
    const auto wideCapitals = [](char c) { return size_t{c >= 'A' && c <= 'Z' ? 2u : 1u}; };
    EXPECT_EQ(WrapBoxText("WWWWWW wwwwww", 10, wideCapitals), "WWWWW\nW wwwwww");
}

TEST(Clipboard, TextRoundTripsAsWindows1252) {
    auto window = CreateSdlWindow();
    ASSERT_TRUE(window->Create(WindowDesc{}));
    ASSERT_TRUE(SetClipboardText("caf\xE9 \x80"));
    EXPECT_EQ(GetClipboardText(), "caf\xE9 \x80");
}

// The crash report is written where it was asked for, never through a link planted in its place, nor into a FIFO
// (whose reader, here the test itself, gets nothing).
TEST(CrashFile, WrittenInPlaceAndNeverThroughALinkOrIntoAFifo) {
    const auto folder = std::filesystem::temp_directory_path() / ("vell_crashfile_" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string report = "crash details";
    const std::string path = (folder / "crash.txt").string();
    ASSERT_TRUE(Vell::WriteCrashFile(path.c_str(), report.data(), report.size()));
    std::ofstream(folder / "precious.txt") << "keep me";
    std::filesystem::remove(path);
    std::filesystem::create_symlink(folder / "precious.txt", path);
    EXPECT_FALSE(Vell::WriteCrashFile(path.c_str(), report.data(), report.size()));
    std::ifstream in(folder / "precious.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");

    std::filesystem::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_FALSE(Vell::WriteCrashFile(path.c_str(), report.data(), report.size()));
    char byte = 0;
    EXPECT_LE(::read(reader, &byte, 1), 0);
    ::close(reader);
    EXPECT_TRUE(std::filesystem::is_fifo(path));
    std::filesystem::remove_all(folder);
}
