// The crash report windows: their state machine under a scripted driver (buttons, timers and the message box),
// the upload with and without the player's consent to the demo, a run started with "-crash" while a demo is
// recorded, and pictures of the three windows drawn by the engine's widgets.
#include "engine/app/CrashWindow.h"
#include "engine/app/DemoRecorder.h"
#include "engine/app/VellAppBase.h"
#include "engine/audio/SoundManager.h"
#include "engine/graphics/ImageHost.h"
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/platform/MessageBox.h"
#include "engine/widgets/ButtonWidget.h"
#include "engine/widgets/WidgetManager.h"
#include "tests/foundation/CrashTestSupport.h"
#include "tests/foundation/LocalHttpServer.h"
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace Vell;
using VellTest::ReadText;
using VellTest::LocalHttpServer;

namespace {

// The two parameters decide the buttons of the first window: an empty server leaves Send out, and
// without an application Send is there but disabled.
CrashWindowState MakeState(bool hasApp, const std::string& server) {
    CrashWindowState state;
    state.mHasApp = hasApp;
    state.mServer = server;
    state.mTitle = "Exception at 0001:00001234";
    state.mReport = "Exception: Access Violation (code 0xc0000005) at address 00401234 in thread 1A\r\n"
                    "Module: vellgame\r\nLogical Address: 0001:00001234\r\n\r\n00401234 Quest::Execute+1C\r\n";
    state.mProductName = "Vell Game";
    state.mProductVersion = "1.0";
    return state;
}

// A demo of three answers from the outside world: a file read, a clipboard text and a settings value.
std::vector<std::uint8_t> SmallDemo() {
    // The recorder keeps the address of this counter and reads it for the time of an event, so the
    // file read is stamped 0 and the two later events 20.
    int update = 0;
    DemoRecorder demo(&update);
    demo.StartRecording(7, "1.0");
    demo.Record(DEMO_FILE_READ, true, {'s', 'a', 'v', 'e'});
    update = 20;
    demo.Record(DEMO_SYNC_DATA, true, {4, 0, 0, 0, 'c', 'l', 'i', 'p'});
    demo.Record(DEMO_REGISTRY_READ, true, {4, 0, 0, 0, 1, 0, 0, 0});
    // Repeats the seed and version given to StartRecording, because the file is put together from
    // a separate header and the recorded events.
    DemoHeader header;
    header.mSeed = 7;
    header.mProductVersion = "1.0";
    return BuildDemoFile(header, demo.Events());
}

// Drives the windows as a player would: presses the view's buttons and runs the timers.
class Driver {
public:
    // The view is built from the flow and the manager, so both have to exist first; the order of
    // the members below ensures it. The manager gets no application, as the windows have to work
    // without one.
    Driver(const CrashWindowState& state, HTTPTransfer& transfer, CrashReportFlow::FileReader reader = {})
        : mFlow(state, transfer, std::move(reader)), mManager(nullptr), mView(mFlow, mManager) {
        // The positions expected in the tests follow from this width of 400.
        mManager.Resize(Rect(0, 0, 400, 300), Rect(0, 0, 400, 300));
        mView.Sync();
    }
    bool Has(int id) { return mView.GetButton(id) != nullptr; }
    // Acts like a click: a disabled button swallows it, and a toggle changes its state before the
    // view hears of the release, so the handler sees the new state. The assertion for a missing
    // button leaves only this method, and the calling test goes on.
    void Press(int id) {
        ButtonWidget* button = mView.GetButton(id);
        ASSERT_NE(button, nullptr) << id;
        if (button->mDisabled) return;
        if (button->mToggleMode) button->mToggled = !button->mToggled;
        mView.OnButtonRelease(id);
    }
    // Runs the 20 ms poll until the flow leaves the progress window (or the time is up).
    void PollUntilSettled(int limitMs = 3000) {
        // Running out of time ends the loop without a failure, so a test has to check Done
        // afterwards to tell a finished flow from a stuck one.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (mFlow.GetScreen() == CrashReportFlow::Screen::Progress && std::chrono::steady_clock::now() < end) {
            // The poll moves the flow on and the Sync after it brings the view to the flow's new
            // screen; without the second step the buttons would belong to the old one.
            mFlow.PollTimer();
            mView.Sync();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Keep this order: members are built from top to bottom and destroyed in reverse, so the view
    // goes before the two objects it was built from.
    CrashReportFlow mFlow;
    WidgetManager mManager;
    CrashWindowView mView;
};

// Supplies what the windows need around them: an image host, a transfer and a replacement for the
// message box. Each test creates its own Driver as a local object, so the driver is gone before
// the transfer it refers to.
class CrashWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ImageHost::SetCurrent(&mHost);
        mTransfer.SetWaitSliceMs(10);
        // Takes the place of the real box, which would wait for a person. It notes caption and
        // text and returns the next prepared answer.
        SetMessageBoxHook([this](const MessageBoxRequest& box) {
            mBoxes.push_back(box.mCaption + ": " + box.mText);
            // With no answer left it cancels, so an unexpected box cannot make the flow retry for
            // ever.
            if (mAnswers.empty()) return IDCANCEL;
            const int answer = mAnswers.front();
            mAnswers.erase(mAnswers.begin());
            return answer;
        });
    }
    void TearDown() override {
        // The hook holds a pointer to this fixture and must not outlive it.
        SetMessageBoxHook({});
        ImageHost::SetCurrent(nullptr);
    }

    StandaloneImageHost mHost;
    HTTPTransfer mTransfer;
    std::vector<std::string> mBoxes;
    std::vector<int> mAnswers;
};

// A recording application (in the death test's child) that is started with "-crash" or faults once running.
void RunRecordingApp(const std::filesystem::path& folder, bool crashOption) {
    // The order counts: the data folder, the destination of the report, the server and the handler
    // are all in place before an application exists that could fail.
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    VellTest::SendCrashReportTo(folder);
    SetCrashReportServer("reports:8080");
    InstallCrashHandler();  // as the program's main does
    // Never deleted, because the process ends by a signal inside this function and the application
    // has to be alive when the report is written.
    auto* app = new VellAppBase();
    app->SetMainWindow(CreateNullWindow());
    app->SetDisplay(std::make_unique<NullDisplay>(800, 600));
    app->SetSoundManager(std::make_unique<NullSoundManager>());
    app->SetConfigFolder((folder / "config").string());
    app->mProductName = "CrashProbe";
    app->mOnlyAllowOneCopy = false;
    app->mAutoStartLoadingThread = false;
    const char* args[] = {"probe", "-record", "-crash"};
    // The count alone chooses the case: 3 includes -crash, while 2 stops after -record.
    app->SetCommandLine(crashOption ? 3 : 2, args);
    // With -crash the process ends in this call with a breakpoint signal. Without it the call
    // returns and the store below causes the fault.
    app->InitializeApplication();
    // A store to the first page (not null, which the sanitizers would catch before the processor does).
    *reinterpret_cast<volatile int*>(static_cast<std::uintptr_t>(16)) = 1;
}

} // namespace

TEST_F(CrashWindowTest, WithoutAServerOnlyCloseIsOfferedAcrossTheWidth) {
    Driver driver(MakeState(true, ""), mTransfer);
    EXPECT_FALSE(driver.Has(CrashWindowView::ID_SEND));
    ButtonWidget* close = driver.mView.GetButton(CrashWindowView::ID_CLOSE);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->mX, 8);
    // Alone in its row, the button takes the full width less a margin of 8 on both sides: 400 - 16
    // = 384.
    EXPECT_EQ(close->mWidth, 384);
    EXPECT_EQ(driver.mView.GetTitle(), "Fatal Error!");
    driver.Press(CrashWindowView::ID_CLOSE);
    EXPECT_TRUE(driver.mFlow.Done());
}

TEST_F(CrashWindowTest, WithoutAnApplicationSendIsDisabled) {
    Driver driver(MakeState(false, "reports:8080"), mTransfer);
    ASSERT_TRUE(driver.Has(CrashWindowView::ID_SEND));
    EXPECT_TRUE(driver.mView.GetButton(CrashWindowView::ID_SEND)->mDisabled);
    // Two buttons share the row with gaps of 8: each is (400 - 24) / 2 = 188 wide, so the second
    // starts at 8 + 188 + 8 = 204.
    EXPECT_EQ(driver.mView.GetButton(CrashWindowView::ID_CLOSE)->mX, 204);
    driver.Press(CrashWindowView::ID_SEND);
    EXPECT_EQ(driver.mFlow.GetScreen(), CrashReportFlow::Screen::Crash);
}

TEST_F(CrashWindowTest, ProgressLabelCyclesOnceASecond) {
    LocalHttpServer server;
    // A server that never answers keeps the upload pending, so the progress window stays open
    // while the labels are collected.
    server.Stall();
    Driver driver(MakeState(true, server.Url()), mTransfer);
    driver.Press(CrashWindowView::ID_SEND);
    EXPECT_EQ(driver.mView.GetTitle(), "Error Details");
    driver.Press(CrashWindowView::ID_CONTINUE);
    EXPECT_EQ(driver.mView.GetTitle(), "Submitting Report");
    std::vector<std::string> labels;
    // Each label is read before its tick, so entry n shows n ticks. Eleven rounds cover the plain
    // text, one to nine dots and the return to the plain text on the tenth tick.
    for (int second = 0; second < 11; ++second) {
        labels.push_back(driver.mFlow.GetProgressLabel());
        driver.mFlow.DotsTimer();
    }
    EXPECT_EQ(labels[0], "Please Wait");
    EXPECT_EQ(labels[1], "Please Wait .");
    EXPECT_EQ(labels[9], "Please Wait . . . . . . . . .");
    EXPECT_EQ(labels[10], "Please Wait");
    // Aborting ends the windows while the server still stalls.
    driver.Press(CrashWindowView::ID_ABORT_UPLOAD);
    driver.PollUntilSettled();
    EXPECT_TRUE(driver.mFlow.Done());
    // An abort by the player is not a failed connection, so no box may ask about a retry.
    EXPECT_TRUE(mBoxes.empty());
}

TEST_F(CrashWindowTest, TheDescriptionSentIsTheOneThePlayerContinuedWith) {
    // The view copies its field into the flow again as it leaves the details window, while the upload thread is
    // already reading the description: that late copy must not reach the request (nor race with its building).
    LocalHttpServer server;
    server.Serve("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", LocalHttpServer::After::Close);
    Driver driver(MakeState(true, server.Url()), mTransfer);
    driver.Press(CrashWindowView::ID_SEND);
    // The characters go to the manager and not to a widget, so this also shows that the
    // description field has the focus as soon as the details window opens.
    for (const char c : std::string("it froze in the cellar")) driver.mManager.KeyChar(c);
    driver.Press(CrashWindowView::ID_CONTINUE);
    // Stands for the late copy: it comes after Continue, when the text is already settled, and has
    // to be ignored.
    driver.mFlow.SetDescription("typed after Continue");
    driver.PollUntilSettled();
    EXPECT_TRUE(driver.mFlow.Done());
    EXPECT_EQ(driver.mFlow.GetDescription(), "it froze in the cellar");
    EXPECT_NE(server.Request().find("it froze in the cellar"), std::string::npos);
}

TEST_F(CrashWindowTest, UnreachableServerOffersRetryThenCancel) {
    int asked = 0;
    // Fails every lookup, so the test needs no network, and counts the attempts on the way.
    mTransfer.SetResolver([&asked](const std::string&, std::uint32_t&) {
        ++asked;
        return false;
    });
    // One answer for each failed attempt: the first sends again, the second ends the windows. That
    // gives two lookups and two boxes.
    mAnswers = {IDRETRY, IDCANCEL};
    Driver driver(MakeState(true, "http://nowhere.invalid/"), mTransfer);
    driver.Press(CrashWindowView::ID_SEND);
    driver.Press(CrashWindowView::ID_CONTINUE);
    driver.PollUntilSettled();
    EXPECT_TRUE(driver.mFlow.Done());
    EXPECT_EQ(asked, 2);  // sent again after Retry
    ASSERT_EQ(mBoxes.size(), 2u);
    EXPECT_EQ(mBoxes[0], "Connection Failed: Failed to connect to server.");
}

TEST_F(CrashWindowTest, AnAbortWhileTheRequestIsBuiltIsNotLost) {
    LocalHttpServer server;
    server.Serve("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", LocalHttpServer::After::Close);
    // The reader stands for the slow part of building the request (reading the attachment): the player's abort
    // arrives while it runs.
    CrashWindowState state = MakeState(true, server.Url());
    state.mAttach = true;
    state.mAttachPath = "run.dmo";
    std::atomic<bool> building{false};
    std::atomic<bool> aborted{false};
    int reads = 0;
    // The first read happens while the driver is being built, for the summary of the attachment,
    // and must return at once: the test could not reach the abort if it waited there. The second
    // read belongs to the upload and waits until the abort has been pressed.
    Driver driver(state, mTransfer, [&](const std::string&, std::vector<std::uint8_t>& bytes) {
        if (++reads > 1) {
            building = true;
            while (!aborted) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        bytes = SmallDemo();
        return true;
    });
    driver.Press(CrashWindowView::ID_SEND);
    // Agrees to the demo, so that the request has an attachment to read and the reader is called a
    // second time.
    driver.Press(CrashWindowView::ID_ATTACH);
    driver.Press(CrashWindowView::ID_CONTINUE);
    while (!building) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    driver.Press(CrashWindowView::ID_ABORT_UPLOAD);
    // Set only after the button was pressed, which guarantees that the request is still being
    // built when the abort arrives.
    aborted = true;
    driver.PollUntilSettled();
    EXPECT_TRUE(driver.mFlow.Done());
    EXPECT_EQ(mTransfer.GetResultCode(), HTTPTransfer::RESULT_ABORTED);
    // The abort has to take effect before the connection is made, not merely cut it off.
    EXPECT_FALSE(server.Connected());
}

TEST_F(CrashWindowTest, DemoIsDescribedAndSentOnlyWithConsent) {
    CrashWindowState state = MakeState(true, "reports:8080");
    state.mAttach = true;
    state.mAttachPath = "/data/run.dmo";
    const auto reader = [](const std::string&, std::vector<std::uint8_t>& bytes) {
        bytes = SmallDemo();
        return true;
    };
    for (const bool agree : {false, true}) {
        // A new driver for each pass, so that consent given in one cannot carry over into the
        // next.
        Driver driver(state, mTransfer, reader);
        // The report says what the recording holds before anything is sent.
        const std::string& summary = driver.mFlow.GetAttachmentSummary();
        EXPECT_NE(summary.find("run.dmo"), std::string::npos) << summary;
        // The three counts match the three events in SmallDemo, one of each kind.
        EXPECT_NE(summary.find("the contents of 1 files read, 1 data blocks such as clipboard texts, and 1 settings"),
                  std::string::npos)
            << summary;
        EXPECT_NE(driver.mFlow.GetReport().find(summary), std::string::npos);
        driver.Press(CrashWindowView::ID_SEND);
        ASSERT_TRUE(driver.Has(CrashWindowView::ID_ATTACH));
        EXPECT_FALSE(driver.mFlow.AttachAgreed());  // off until the player says so
        if (agree) driver.Press(CrashWindowView::ID_ATTACH);
        EXPECT_EQ(driver.mFlow.AttachAgreed(), agree);
        // Builds the text of the request directly, so its contents can be checked for both choices
        // without sending anything.
        const std::string request = driver.mFlow.BuildRequest();
        EXPECT_EQ(request.find("name=\"demofile\"") != std::string::npos, agree);
        // The request also says in words that a recording exists, even when the player keeps it
        // back.
        EXPECT_NE(request.find(agree ? "it is attached" : "chose not to send it"), std::string::npos);
        EXPECT_NE(request.find("Host: reports:8080\r\n"), std::string::npos);
        driver.Press(CrashWindowView::ID_ABORT_DETAILS);
        EXPECT_TRUE(driver.mFlow.Done());
    }
}

TEST_F(CrashWindowTest, WindowsAreDrawnWithTheEngineWidgets) {
    CrashWindowState state = MakeState(true, "reports:8080");
    state.mAttach = true;
    state.mAttachPath = "/data/run.dmo";
    Driver driver(state, mTransfer, [](const std::string&, std::vector<std::uint8_t>& bytes) {
        bytes = SmallDemo();
        return true;
    });
    MemoryImage screen;
    // The same size as the driver's window; the pixel loops below rely on 400 x 300 for both
    // images.
    screen.Create(400, 300);
    driver.mManager.SetScreenImage(&screen);
    const auto snap = [&](const std::string& name) {
        // Each picture has to show the complete window, not just the widgets that changed since
        // the last one.
        driver.mManager.MarkAllDirty();
        driver.mManager.DrawScreen();
        const std::string path = std::filesystem::current_path().string() + "/crash_window_" + name + ".png";
        ImageLib::Image copy;
        copy.Allocate(400, 300);
        // The alpha byte is forced to opaque in the copy only, so the saved picture does not
        // depend on what the screen image holds there.
        for (int i = 0; i < 400 * 300; ++i) copy.GetBits()[i] = screen.GetPixels()[i] | 0xFF000000u;
        EXPECT_TRUE(ImageLib::WritePNGImage(path, copy)) << path;
        // Something besides the grey face was drawn: text and buttons.
        int other = 0;
        // Compares colour without alpha. More than 800 of the 120000 pixels have to differ, so a
        // window that shows only its background fails.
        for (int i = 0; i < 400 * 300; ++i) other += (screen.GetPixels()[i] & 0xFFFFFF) != 0xD4D0C8;
        EXPECT_GT(other, 800) << name;
    };
    snap("crash");
    driver.Press(CrashWindowView::ID_SEND);
    driver.Press(CrashWindowView::ID_ATTACH);
    snap("details");
    // Makes the upload fail without a network. It has to be set before Continue starts the
    // transfer.
    mTransfer.SetResolver([](const std::string&, std::uint32_t&) { return false; });
    driver.mFlow.DotsTimer();
    driver.Press(CrashWindowView::ID_CONTINUE);
    driver.mFlow.DotsTimer();
    driver.mFlow.DotsTimer();
    driver.mView.Sync();
    // No poll has run since Continue, so the progress window is still up even if the transfer has
    // failed already.
    snap("progress");
    // Lets the upload end before the driver goes away. The box for the failed connection finds no
    // prepared answer and is cancelled.
    driver.PollUntilSettled();
}

TEST(CrashWindowDeathTest, CrashOptionReportsAtOnceWithTheApplicationsDetails) {
    const auto folder = std::filesystem::temp_directory_path() / ("vell_crashopt_" + std::to_string(getpid()));
    // Clears what an earlier run with the same process id may have left, so that the files read
    // below come from this child.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // The child dies by the signal, and the parent then reads the files it wrote to the folder.
    // The breakpoint signal shows that -crash took effect and not the store after it.
    EXPECT_EXIT(RunRecordingApp(folder, true), ::testing::KilledBySignal(SIGTRAP), "");
    const std::string report = ReadText(folder / "crash.txt");
    // A search that may match only at position 0 tests how the text begins.
    EXPECT_EQ(report.rfind("Exception: Breakpoint (code 0x80000003) at address ", 0), 0u) << report;
    // The application's details close the report.
    EXPECT_NE(report.find("\r\n\r\nProduct: CrashProbe\r\nVersion: "), std::string::npos) << report;
    EXPECT_NE(report.find("Primary ThreadId: "), std::string::npos);
    CrashWindowState state;
    ASSERT_TRUE(DecodeCrashWindowState(ReadText(folder / "window.txt"), state));
    EXPECT_TRUE(state.mHasApp);
    EXPECT_EQ(state.mServer, "reports:8080");
    EXPECT_EQ(state.mProductName, "CrashProbe");
    // The window's copy of the report lacks just the line end that closes the file.
    EXPECT_EQ(state.mReport + "\n", report);
    std::filesystem::remove_all(folder);
}

TEST(CrashWindowDeathTest, FaultWhileRecordingOffersTheClosedDemo) {
    const auto folder = std::filesystem::temp_directory_path() / ("vell_crashdemo_" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // The same function without -crash: here the signal comes from the bad store, after the
    // application has started and is recording.
    EXPECT_EXIT(RunRecordingApp(folder, false), ::testing::KilledBySignal(SIGSEGV), "");
    CrashWindowState state;
    ASSERT_TRUE(DecodeCrashWindowState(ReadText(folder / "window.txt"), state));
    EXPECT_TRUE(state.mHasApp);
    // The recording was closed with a no-op and saved, and is offered with the report.
    EXPECT_TRUE(state.mAttach);
    DemoHeader header;
    Buffer events;
    std::string error;
    // The path comes from the window's state, so this checks that the file offered to the player
    // exists and can be loaded.
    ASSERT_TRUE(LoadDemoFile(state.mAttachPath, "", header, events, error)) << error << " " << state.mAttachPath;
    std::int32_t tick = 0;
    // The loop overwrites last with each event it reads, so afterwards it holds the final event of
    // the recording.
    DemoEvent event, last;
    while (ReadDemoEvent(events, tick, event, error)) last = event;
    EXPECT_FALSE(last.mShort);
    EXPECT_EQ(last.mId, DEMO_NO_OP);
    std::filesystem::remove_all(folder);
}

TEST(CrashWindowDeathTest, OnAHeadlessDisplayTheWindowTakesCancelAndEnds) {
    // On the dummy driver nobody can see the window or press its buttons; the faulting process waits for this one.
    const auto folder = std::filesystem::temp_directory_path() / ("vell_crashheadless_" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path statePath = folder / "window-1.txt";
    std::ofstream(statePath, std::ios::binary) << EncodeCrashWindowState(MakeState(true, "reports:8080"));
    const std::string option = std::string(kCrashWindowOption) + statePath.string();
    // Runs in the child, so the changed environment and the watchdog do not reach the test
    // process.
    const auto runWindow = [&] {
        setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        CrashWatchdog(10);  // a window waiting for ever ends here with status 70
        const char* argv[] = {"vellgame", option.c_str()};
        // Starts at a value that is no success, so the child cannot pass unless the call itself
        // sets the code to 0.
        int exitCode = -1;
        const bool shown = RunCrashWindowIfAsked(2, argv, exitCode);
        std::_Exit(shown && exitCode == 0 ? 0 : 1);
    };
    EXPECT_EXIT(runWindow(), ::testing::ExitedWithCode(0), "");
    // The window removes its state file once it has been used.
    EXPECT_FALSE(std::filesystem::exists(statePath));
    std::filesystem::remove_all(folder);
}

TEST(WebTransferDemoTest, RecordingApplicationWritesTheWebResultForItsTransfer) {
    const auto folder = std::filesystem::temp_directory_path() / ("vell_webdemo_" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    StandaloneImageHost host;
    ImageHost::SetCurrent(&host);
    {
        // The inner block ends the application before the image host is taken away and its folder
        // is deleted.
        VellAppBase app;
        app.SetMainWindow(CreateNullWindow());
        app.SetDisplay(std::make_unique<NullDisplay>(800, 600));
        app.SetSoundManager(std::make_unique<NullSoundManager>());
        app.SetConfigFolder((folder / "config").string());
        app.mProductName = "WebProbe";
        app.mOnlyAllowOneCopy = false;
        app.mAutoStartLoadingThread = false;
        const char* args[] = {"probe", "-record"};
        app.SetCommandLine(2, args);
        app.InitializeApplication();
        ASSERT_TRUE(app.GetDemoRecorder() && app.GetDemoRecorder()->IsRecording());

        // The server answers only after the game has seen the transfer pending: a worker that finished before the
        // first look would leave no pending result to record.
        LocalHttpServer server;
        HTTPTransfer transfer;
        transfer.SetWaitSliceMs(10);
        transfer.SendRequest(server.Url(), "GET / HTTP/1.1\r\n\r\n");
        // This look is part of the recording: asking for the result while it is pending writes the
        // first of the two events.
        EXPECT_EQ(transfer.GetResultCode(), HTTPTransfer::RESULT_NOT_COMPLETED);
        // Only now can the transfer finish, which fixes the order of pending and done however the
        // threads are scheduled.
        server.Serve("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nbody", LocalHttpServer::After::Close);
        transfer.WaitFinished();
        // The second look finds the finished result and records it together with the body.
        EXPECT_EQ(transfer.GetResultCode(), HTTPTransfer::RESULT_DONE);

        Buffer events = app.GetDemoRecorder()->Events();
        // Starts at the first event, wherever reading stood before.
        events.RewindRead();
        std::int32_t tick = 0;
        DemoEvent event, web;
        std::string error;
        int webEvents = 0;
        while (ReadDemoEvent(events, tick, event, error))
            if (!event.mShort && event.mId == DEMO_WEB_RESULT) {
                // Keeps the latest match, so the checks after the loop see the finished result and
                // not the pending one.
                web = event;
                ++webEvents;
            }
        EXPECT_EQ(webEvents, 2);  // pending, then finished
        // The event is tied to its transfer by this id.
        EXPECT_EQ(web.mValue, transfer.GetTransferId());
        EXPECT_EQ(web.mCode, 0);
        EXPECT_EQ(std::string(web.mData.begin(), web.mData.end()), "body");
    }
    ImageHost::SetCurrent(nullptr);
    std::filesystem::remove_all(folder);
}

TEST(CrashWindowOptionTest, DeletesOnlyItsOwnStateFile) {
    // The state file's name comes from the command line: a file that is no report window's state is left alone.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vell_crashwindow_option";
    std::filesystem::create_directories(folder);
    const std::filesystem::path other = folder / "notes.txt", ours = folder / "window-1.txt";
    std::ofstream(other) << "the player's own file\n";
    // Only the beginning is right and the rest cannot be decoded. The mark alone has to be enough
    // for the file to count as the window's own and be deleted.
    std::ofstream(ours) << kCrashWindowStateMagic << "damaged";
    for (const auto& [path, kept] : {std::pair{other, true}, std::pair{ours, false}}) {
        const std::string option = std::string(kCrashWindowOption) + path.string();
        const char* argv[] = {"vellgame", option.c_str()};
        // Starts at 0, so the 1 expected below must have been set by the call.
        int exitCode = 0;
        // True means that the option was recognised, not that a window was shown: both files give
        // true together with exit code 1.
        EXPECT_TRUE(RunCrashWindowIfAsked(2, argv, exitCode)) << path;
        EXPECT_EQ(exitCode, 1) << path;
        EXPECT_EQ(std::filesystem::exists(path), kept) << path;
    }
    std::filesystem::remove_all(folder);
}
