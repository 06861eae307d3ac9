// The crash report: a process that faults (and one that asks for the report at once) writes "crash.txt" with its
// blocks in order and hands the report window its state; the report text helpers; the upload request against the
// golden file, sent through the transfer to a local server.
#include "engine/foundation/CrashReport.h"
#include "engine/foundation/CrashUpload.h"
#include "engine/foundation/HTTPTransfer.h"
#include "tests/foundation/CrashTestSupport.h"
#include "tests/foundation/LocalHttpServer.h"
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

using namespace Vell;
using VellTest::ReadText;

namespace {

std::filesystem::path CrashFolder(const std::string& name) {
    const auto folder = std::filesystem::temp_directory_path() / ("vell_crash_" + name + "_" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// In the child: the report goes to the folder, and the "window" is a shell that keeps a copy of its state file.
void PrepareChild(const std::filesystem::path& folder) {
    VellTest::SendCrashReportTo(folder);
    InstallCrashHandler();
}

// A store to the first page: a real access fault (an address other than null, which the sanitizers would catch
// before the processor does).
__attribute__((noinline)) void WriteThroughNull(std::uintptr_t address) { *reinterpret_cast<volatile int*>(address) = 42; }

// The application's part of a report: nothing unless a test says otherwise.
struct QuietHost : CrashReportHost {
    void PrepareForCrash() override {}
    void AppendCrashDetails(ReportText&) override {}
    const char* GetProductName() override { return ""; }
    const char* GetProductVersion() override { return ""; }
    void FinishCrashDemo(std::string&, bool&) override {}
    void GetCrashFormFields(std::map<std::string, std::string>&) override {}
};

// In the child: an access fault with the application's part in place.
void FaultWithHost(const std::filesystem::path& folder, CrashReportHost& host) {
    PrepareChild(folder);
    SetCrashReportHost(&host);
    WriteThroughNull(16);
}

// A step of the report that never returns; the watchdog's own timer, cut short, ends the wait.
[[noreturn]] void HangUntilTheWatchdog() {
    alarm(1);
    for (;;) pause();
}

std::size_t Find(const std::string& text, const std::string& what, std::size_t from = 0) {
    const std::size_t at = text.find(what, from);
    EXPECT_NE(at, std::string::npos) << "missing: " << what;
    return at;
}

} // namespace

TEST(CrashReportDeathTest, FaultWritesTheReportAndStartsTheWindow) {
    const auto folder = CrashFolder("fault");
    EXPECT_EXIT(
        {
            PrepareChild(folder);
            WriteThroughNull(16);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    const std::string report = ReadText(folder / "crash.txt");
    ASSERT_FALSE(report.empty());
    // The exception line first, then module, logical address, stack, registers and versions in that order.
    EXPECT_EQ(report.rfind("Exception: Access Violation (code 0xc0000005) at address ", 0), 0u) << report;
    const std::size_t module = Find(report, "\r\nModule: test_foundation\r\n");
    const std::size_t logical = Find(report, "\r\nLogical Address: 0001:", module);
    const std::size_t stack = Find(report, "\r\n\r\n", logical);
    const std::size_t registers = Find(report, "RAX:", stack);
    Find(report, "RIP:", registers);
    const std::size_t system = Find(report, "System Ver: Linux ", registers);
    EXPECT_LT(stack, registers);
    EXPECT_LT(registers, system);
    // The stack names the function that faulted where the symbol is exported, else its module and offset.
    const std::string trace = report.substr(stack, registers - stack);
    EXPECT_TRUE(trace.find("WriteThroughNull") != std::string::npos || trace.find("test_foundation") != std::string::npos)
        << trace;
    EXPECT_EQ(report.back(), '\n');
    EXPECT_EQ(report.find("Product: "), std::string::npos);  // no application, no details

    CrashWindowState state;
    ASSERT_TRUE(DecodeCrashWindowState(ReadText(folder / "window.txt"), state));
    EXPECT_FALSE(state.mHasApp);
    EXPECT_TRUE(state.mServer.empty());
    EXPECT_EQ(state.mTitle.rfind("Exception at 0001:", 0), 0u);
    EXPECT_EQ(state.mReport + "\n", report);
    EXPECT_FALSE(state.mAttach);
    std::filesystem::remove_all(folder);
}

// A link or a FIFO planted as crash.txt is never written through or waited on; the report goes beside it and the
// error stream says where. (A FIFO without a reader blocked the report for good: the child's own timer, which the
// report's watchdog replaces, ends such a wait with SIGALRM.)
TEST(CrashReportDeathTest, ALinkedCrashFileOrAFifoIsLeftAloneAndTheReportGoesBeside) {
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "fifo" : "link");
        const auto folder = CrashFolder("link");
        std::ofstream(folder / "target.txt") << "keep";
        if (fifo) ASSERT_EQ(::mkfifo((folder / "crash.txt").c_str(), 0600), 0);
        else std::filesystem::create_symlink(folder / "target.txt", folder / "crash.txt");
        EXPECT_EXIT(
            {
                PrepareChild(folder);
                alarm(5);
                WriteThroughNull(16);
            },
            ::testing::KilledBySignal(SIGSEGV), "could not be written to .*crash.txt; it is in .*/crash-[0-9]+\\.txt");
        EXPECT_EQ(ReadText(folder / "target.txt"), "keep");
        EXPECT_EQ(std::filesystem::symlink_status(folder / "crash.txt").type(),
                  fifo ? std::filesystem::file_type::fifo : std::filesystem::file_type::symlink);
        std::vector<std::filesystem::path> beside;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().rfind("crash-", 0) == 0) beside.push_back(entry.path());
        ASSERT_EQ(beside.size(), 1u);
        EXPECT_EQ(ReadText(beside[0]).rfind("Exception: Access Violation", 0), 0u);
        EXPECT_TRUE(std::filesystem::exists(folder / "window.txt"));
        std::filesystem::remove_all(folder);
    }
}

// Without a cache folder of the user's own, the window's state goes to the shared temporary folder, where anyone may
// have made its names first. A file found there is neither written nor handed to the window: one in the state's
// place means no window, one in the place of the state's next version leaves the window the first state. The report
// itself is written as ever.
TEST(CrashReportDeathTest, StateFilesPlantedInTheSharedFolderAreLeftUntouched) {
    for (const bool next : {false, true}) {
        SCOPED_TRACE(next ? "the next state" : "the state");
        const auto folder = CrashFolder("planted");
        EXPECT_EXIT(
            {
                std::ofstream(folder / "file") << "";
                setenv("XDG_CACHE_HOME", (folder / "file" / "cache").c_str(), 1);  // a cache folder that cannot be made
                const std::string planted = "/tmp/window-" + std::to_string(getpid()) + ".txt" + (next ? ".new" : "");
                std::ofstream(planted) << "planted";
                std::ofstream(folder / "planted") << planted;
                PrepareChild(folder);
                WriteThroughNull(16);
            },
            ::testing::KilledBySignal(SIGSEGV), "");
        const std::string planted = ReadText(folder / "planted");
        ASSERT_FALSE(planted.empty());
        EXPECT_EQ(ReadText(planted), "planted");
        EXPECT_EQ(ReadText(folder / "crash.txt").rfind("Exception: Access Violation", 0), 0u);
        CrashWindowState state;
        if (next) EXPECT_TRUE(DecodeCrashWindowState(ReadText(folder / "window.txt"), state));
        else EXPECT_FALSE(std::filesystem::exists(folder / "window.txt"));
        std::filesystem::remove(planted);
        if (next) std::filesystem::remove(planted.substr(0, planted.size() - 4));
        std::filesystem::remove_all(folder);
    }
}

TEST(CrashReportDeathTest, AbortIsAnUnknownException) {
    const auto folder = CrashFolder("abort");
    EXPECT_EXIT(
        {
            PrepareChild(folder);
            std::abort();
        },
        ::testing::KilledBySignal(SIGABRT), "");
    const std::string report = ReadText(folder / "crash.txt");
    EXPECT_EQ(report.rfind("Unknown exception: (code 0x40000015) at address ", 0), 0u) << report;
    std::filesystem::remove_all(folder);
}

TEST(CrashReportDeathTest, FaultWhileReportingEndsTheProcess) {
    const auto folder = CrashFolder("twice");
    // The application's part of the report faults itself: the process ends instead of reporting again or hanging.
    struct FaultingHost : QuietHost {
        void PrepareForCrash() override { WriteThroughNull(16); }
    };
    EXPECT_EXIT(
        {
            static FaultingHost host;
            PrepareChild(folder);
            SetCrashReportHost(&host);
            std::raise(SIGFPE);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    // The bare report was on disk before the second fault.
    EXPECT_EQ(ReadText(folder / "crash.txt").rfind("Unknown exception: (code 0xe0000008)", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(folder / "window.txt"));
    std::filesystem::remove_all(folder);
}

// Deep enough to run off any thread's stack; the volatile frame keeps the compiler from turning it into a loop.
volatile int gNeverDeeper = -1;
__attribute__((noinline)) int RunOffTheStack(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (depth == gNeverDeeper) return frame[0];
    return RunOffTheStack(depth + 1) + frame[0];
}

TEST(CrashReportDeathTest, StackOverflowOnTheMainAndAnEngineThreadIsReported) {
    // The handler needs a stack of its own on the thread that ran out: the main thread's does not serve the others.
    for (const bool engineThread : {false, true}) {
        const auto folder = CrashFolder("overflow");
        EXPECT_EXIT(
            {
                PrepareChild(folder);
                if (engineThread) StartThread([] { RunOffTheStack(0); }).join();
                else RunOffTheStack(0);
            },
            ::testing::KilledBySignal(SIGSEGV), "");
        const std::string report = ReadText(folder / "crash.txt");
        EXPECT_EQ(report.rfind("Exception: Stack Overflow (code 0xc00000fd)", 0), 0u) << engineThread << report;
        EXPECT_TRUE(std::filesystem::exists(folder / "window.txt"));
        std::filesystem::remove_all(folder);
    }
}

TEST(CrashReportDeathTest, AMapFileBesideTheReportNamesTheFaultingFunction) {
    const auto folder = CrashFolder("map");
    const char* module = nullptr;
    const char* symbol = nullptr;
    std::uintptr_t base = 0, symbolAddress = 0;
    const auto function = reinterpret_cast<std::uintptr_t>(&WriteThroughNull);
    ASSERT_TRUE(DescribeCrashAddress(function, module, base, symbol, symbolAddress));
    char line[64];
    std::snprintf(line, sizeof line, " 0001:%08X       write_through_null\r\n", static_cast<unsigned>(function - base));
    std::ofstream(folder / "test_foundation.map", std::ios::binary)
        << " test_foundation\r\n\r\n" << line << " 0001:FFFFFFF0       end_of_probe\r\n";
    EXPECT_EXIT(
        {
            PrepareChild(folder);
            WriteThroughNull(16);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    const std::string report = ReadText(folder / "crash.txt");
    EXPECT_NE(report.find("\r\nLogical Address: write_through_null"), std::string::npos) << report;
    // No application: no display and sound lines.
    EXPECT_EQ(report.find("DDraw Ver: "), std::string::npos) << report;
    CrashWindowState state;
    ASSERT_TRUE(DecodeCrashWindowState(ReadText(folder / "window.txt"), state));
    EXPECT_EQ(state.mReport + "\n", report);
    std::filesystem::remove_all(folder);
}

// The watchdog runs from the fault on, not only around the helper: an application part that hangs before the window
// has its state (stopping the music on a lock the fault left held) still ends the process, and the bare report is on
// disk.
TEST(CrashReportDeathTest, AnApplicationPartHangingBeforeTheHelperIsEndedByTheWatchdog) {
    const auto folder = CrashFolder("hang_early");
    struct HangingHost : QuietHost {
        void PrepareForCrash() override { HangUntilTheWatchdog(); }
    } host;
    EXPECT_EXIT(FaultWithHost(folder, host), ::testing::ExitedWithCode(70), "");
    EXPECT_EQ(ReadText(folder / "crash.txt").rfind("Exception: Access Violation", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(folder / "window.txt"));
    std::filesystem::remove_all(folder);
}

TEST(CrashReportDeathTest, AHangingApplicationPartStillShowsTheWindowWithTheDetails) {
    // The demo is saved with the library's allocator and files, which the fault may have left locked: here it never
    // returns. The watchdog (made short by the host itself) still starts the report window, whose state already
    // holds the application's details, and the process ends.
    const auto folder = CrashFolder("hang");
    struct HangingHost : QuietHost {
        void AppendCrashDetails(ReportText& out) override { out.Add("Product: Probe\r\n"); }
        const char* GetProductName() override { return "Probe"; }
        const char* GetProductVersion() override { return "2.5"; }
        void FinishCrashDemo(std::string&, bool&) override { HangUntilTheWatchdog(); }
    } host;
    EXPECT_EXIT(FaultWithHost(folder, host), ::testing::ExitedWithCode(70), "");
    const std::string report = ReadText(folder / "crash.txt");
    EXPECT_NE(report.find("\r\n\r\nProduct: Probe\r\n"), std::string::npos) << report;
    // With an application, the display's and the sound's library close the versions.
    const std::size_t display = report.find("\r\nDDraw Ver: SDL 2.");
    EXPECT_LT(report.find("\r\nSystem Ver: "), display) << report;
    EXPECT_LT(display, report.find("\r\nDSound Ver: SDL 2.")) << report;
    CrashWindowState state;
    ASSERT_TRUE(DecodeCrashWindowState(ReadText(folder / "window.txt"), state));
    EXPECT_TRUE(state.mHasApp);
    EXPECT_EQ(state.mProductName, "Probe");
    EXPECT_EQ(state.mProductVersion, "2.5");
    EXPECT_EQ(state.mReport + "\n", report);
    EXPECT_FALSE(state.mAttach);
    std::filesystem::remove_all(folder);
}

TEST(CrashReportTest, ReportTextNeverOverflowsItsBuffer) {
    char buffer[16];
    ReportText text(buffer, sizeof buffer);
    text.Add("Exception ");
    text.Hex(0xABC, 8);
    EXPECT_STREQ(buffer, "Exception 00000");
    EXPECT_EQ(text.Size(), 15u);
    text.Clear();
    text.Dec(-1234);
    text.Add(" ");
    text.HexLower(0xC0000005);
    EXPECT_STREQ(buffer, "-1234 c0000005");
    EXPECT_STREQ(CrashExceptionName(0xC0000094), "Integer Divide by Zero");
    EXPECT_EQ(CrashExceptionName(0x40000015), nullptr);
}

TEST(CrashReportTest, WindowStateRoundTripsAndRefusesDamage) {
    CrashWindowState state;
    state.mHasApp = true;
    state.mServer = "reports:8080";
    state.mTitle = "Exception at 0001:00001234";
    state.mReport = "line one\r\nline\ntwo\r\n";
    state.mAttachPath = "/tmp/x.dmo";
    state.mAttach = true;
    state.mProductName = "Game";
    state.mProductVersion = "1.0";
    state.mFormFields = {{"a", "1"}, {"b", "two\nlines"}};
    const std::string bytes = EncodeCrashWindowState(state);
    CrashWindowState back;
    ASSERT_TRUE(DecodeCrashWindowState(bytes, back));
    EXPECT_EQ(back.mReport, state.mReport);
    EXPECT_EQ(back.mFormFields, state.mFormFields);
    EXPECT_TRUE(back.mAttach);
    for (std::size_t cut = 0; cut < bytes.size(); cut += 7)
        EXPECT_FALSE(DecodeCrashWindowState(bytes.substr(0, cut), back)) << cut;
    EXPECT_FALSE(DecodeCrashWindowState("VCW1\n99999999\nshort\n", back));
}

TEST(CrashUploadTest, BodyHasOneBoundaryLinePerField) {
    CrashUploadForm form;
    form.mErrorText = "report";
    const std::string body = BuildCrashUploadBody(form);
    int boundaries = 0;
    for (std::size_t at = body.find("--" + std::string(kCrashUploadBoundary)); at != std::string::npos;
         at = body.find("--" + std::string(kCrashUploadBoundary), at + 1))
        ++boundaries;
    EXPECT_EQ(boundaries, 6);  // five fields and the closing delimiter
    EXPECT_EQ(body.find("demofile"), std::string::npos);
}

TEST(CrashUploadTest, RequestMatchesTheGoldenFileOnTheWire) {
    VellTest::LocalHttpServer server;
    server.Serve("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", VellTest::LocalHttpServer::After::Close);
    const std::string address = "reports.test:" + std::to_string(server.Port());
    CrashUploadForm form;
    form.mFields = {{"build", "nightly"}, {"arch", "x86-64"}};
    form.mProduct = "Vell Game";
    form.mVersion = "1.2.3";
    form.mUserText = "It crashed when I opened the door.";
    form.mErrorTitle = "Exception at 0001:00001234";
    form.mErrorText = "Exception: Access Violation (code 0xc0000005)\r\nModule: vellgame\r\n";
    form.mAttach = true;
    form.mAttachment = {'x', 0xBE, 0xEF, 0x42, 0x00, '\r', '\n'};
    HTTPTransfer transfer;
    transfer.SetWaitSliceMs(10);
    transfer.SetResolver([](const std::string&, std::uint32_t& ip) {
        ip = 0x7F000001;
        return true;
    });
    transfer.SendRequest(address, BuildCrashUploadRequest(address, form));
    transfer.WaitFinished();
    EXPECT_EQ(transfer.GetResultCode(), HTTPTransfer::RESULT_DONE);
    std::string golden = ReadText(std::string(VELL_TEST_DATA_DIR "/crash/upload_request.bin"));
    ASSERT_FALSE(golden.empty());
    const std::size_t port = golden.find("@PORT@");
    ASSERT_NE(port, std::string::npos);
    golden.replace(port, 6, std::to_string(server.Port()));
    EXPECT_EQ(server.Request(), golden);
}
