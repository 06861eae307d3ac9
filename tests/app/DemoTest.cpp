// Demo streams: the bit-level event encodings, the file header and its errors, numbered-file rotation, the
// synchronised operations' checks, and whole runs recorded and replayed with the same per-update trace.
#include "AppTestSupport.h"
#include "engine/app/DemoRecorder.h"
#include "engine/foundation/MersenneTwister.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/widgets/Dialog.h"
#include "engine/widgets/DialogButton.h"
#include "engine/widgets/EditWidget.h"
#include "engine/widgets/ListWidget.h"
#include "engine/platform/Clipboard.h"
#include "engine/platform/FileSystem.h"
#include "engine/platform/MessageBox.h"

namespace VellTest {
namespace {

// Decodes a recorded stream into a list. It reads from a copy rewound to the start, so the
// caller's read position stays put and a recorder's live stream can be examined in the middle of a
// run. The loop stops at the first event that can't be read, and the reader's message goes out
// through error, which is how a damaged stream is told apart.
std::vector<DemoEvent> ReadAll(const Buffer& stream, std::string* error = nullptr) {
    Buffer copy = stream;
    copy.RewindRead();
    std::vector<DemoEvent> events;
    // The stream stores each event's distance from the one before, so the reader adds onto this
    // running tick. It must start at 0 and survive from one call to the next, or the decoded
    // mUpdate values would be distances and not update numbers.
    std::int32_t tick = 0;
    DemoEvent event;
    std::string message;
    while (ReadDemoEvent(copy, tick, event, message)) events.push_back(event);
    if (error) *error = message;
    return events;
}

// The delta field has four bits, so one event can bridge at most 15 updates. Five writes give six
// events: two fillers, one short move, two absolute moves and the button, with the repeated
// position adding nothing.
TEST(DemoStream, GapsAreFilledWithNoOpsAndMovesPickTheirForm) {
    int update = 0;
    DemoRecorder demo(&update);
    demo.StartRecording(7, "1.0");
    update = 40;  // 15 + 15 in fillers, then a delta of 10
    demo.WriteMouse(31, -31);   // relative: both under 32
    demo.WriteMouse(63, -31);   // 32 in x: absolute
    demo.WriteMouse(63, -31);   // unchanged: nothing
    demo.WriteMouse(-5, -700);  // a drag outside the window keeps its sign
    demo.WriteButton(true, -2);
    const auto events = ReadAll(demo.Events());
    // An assertion that ends the test is used for the count because the indexing below would run
    // past the end of a shorter list.
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0].mId, DEMO_NO_OP);
    EXPECT_EQ(events[0].mUpdate, 15);
    EXPECT_EQ(events[1].mId, DEMO_NO_OP);
    EXPECT_EQ(events[1].mUpdate, 30);
    EXPECT_TRUE(events[2].mShort);
    EXPECT_EQ(events[2].mUpdate, 40);
    EXPECT_EQ(std::make_pair(events[2].mX, events[2].mY), std::make_pair(31, -31));
    EXPECT_FALSE(events[3].mShort);
    EXPECT_EQ(events[3].mId, DEMO_MOUSE_ABSOLUTE);
    EXPECT_EQ(std::make_pair(events[3].mX, events[3].mY), std::make_pair(63, -31));
    EXPECT_EQ(std::make_pair(events[4].mX, events[4].mY), std::make_pair(-5, -700));
    EXPECT_TRUE(events[5].mShort && events[5].mSuccess);
    EXPECT_EQ(events[5].mValue, -2);
    // First byte: delta 15 (1111), long (0), then id 31's low three bits (111).
    EXPECT_EQ(demo.Events().GetData()[0], 0xEF);
}

// The events lie back to back in one bit stream, so a payload read with the wrong length would
// shift all that follow it. Checking twelve different kinds in sequence therefore tests their
// sizes as well as their values.
TEST(DemoStream, EveryPayloadKindRoundTrips) {
    int update = 3;
    DemoRecorder demo(&update);
    // The update count is already 3 when recording starts, yet the decoded events are expected at
    // 3. Deltas are thus counted from zero and not from the moment of starting: the first event
    // carries 3 and the eleven after it carry 0.
    demo.StartRecording(1, "v");
    const std::string body(70000, 'b');  // longer than a 16-bit length holds
    demo.WriteLongValue(DEMO_KEY_DOWN, 0x41);
    demo.WriteLongValue(DEMO_CHARACTER, 'z');
    demo.WriteLongValue(DEMO_WHEEL, -3);
    demo.WriteLongValue(DEMO_ACTIVE, 1);
    demo.WriteLongValue(DEMO_MINIMISED, 1);
    demo.Record(DEMO_REGISTRY_READ, true, {4, 0, 0, 0, 9, 8, 7});
    demo.Record(DEMO_FILE_READ, true, {1, 2, 3});
    // A failed read is recorded too, with its success flag clear and no content, so that a replay
    // can give the same refusal.
    demo.Record(DEMO_FILE_READ, false, {});
    demo.Record(DEMO_FILE_EXISTS, true, {});
    demo.Record(DEMO_DISPLAY_MODE, true, {1, 60});
    demo.WriteWebResult(12, 1, body);
    demo.WriteLong(DEMO_CLOSE);
    const auto e = ReadAll(demo.Events());
    ASSERT_EQ(e.size(), 12u);
    EXPECT_EQ(e[0].mValue, 0x41);
    EXPECT_EQ(e[1].mValue, 'z');
    EXPECT_EQ(e[2].mValue, -3);
    EXPECT_TRUE(e[3].mSuccess);
    EXPECT_EQ(e[4].mValue, 1);
    EXPECT_EQ(e[5].mData, (std::vector<std::uint8_t>{4, 0, 0, 0, 9, 8, 7}));
    EXPECT_EQ(e[6].mData, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_FALSE(e[7].mSuccess);
    EXPECT_TRUE(e[8].mSuccess);
    EXPECT_EQ(e[9].mData, (std::vector<std::uint8_t>{1, 60}));
    EXPECT_EQ(e[10].mValue, 12);
    EXPECT_EQ(e[10].mCode, 1);
    EXPECT_EQ(e[10].mData.size(), body.size());
    EXPECT_EQ(e[11].mId, DEMO_CLOSE);
    for (const auto& event : e) EXPECT_EQ(event.mUpdate, 3);
}

// Builds a small complete file in memory. Its one event sits at update 5 but the count stands at 9
// when the bytes are saved, so the total of 9 must come from the time of saving and not from the
// last event.
std::vector<std::uint8_t> SmallDemoFile(std::vector<DemoMarker> markers = {}) {
    int update = 0;
    DemoRecorder demo(&update);
    demo.StartRecording(0xABCD, "1.2");
    demo.Header().mMarkers = std::move(markers);
    update = 5;
    demo.WriteLongValue(DEMO_KEY_DOWN, 65);
    update = 9;
    return demo.SaveBytes();
}

// Takes one good file and then spoils it in three ways: a wrong product version, overwritten
// header fields, and truncation at each length that leaves the header incomplete.
TEST(DemoFile, HeaderRoundTripsAndErrorsAreRefused) {
    const auto bytes = SmallDemoFile({{"boss", 7}, {"end", 9}});
    DemoHeader header;
    Buffer events;
    std::string error;
    ASSERT_TRUE(ParseDemoFile(bytes.data(), bytes.size(), "1.2", header, events, error)) << error;
    EXPECT_EQ(header.mSeed, 0xABCDu);
    EXPECT_EQ(header.mTotalUpdates, 9);
    ASSERT_EQ(header.mMarkers.size(), 2u);
    EXPECT_EQ(header.mMarkers[1].mName, "end");
    EXPECT_EQ(header.mMarkers[1].mUpdate, 9);
    EXPECT_EQ(ReadAll(events).size(), 1u);

    EXPECT_FALSE(ParseDemoFile(bytes.data(), bytes.size(), "1.3", header, events, error));
    EXPECT_EQ(error, "This demo file appears to be for '1.2'");

    // Offsets are for a file whose version text is three characters long: 4 bytes of magic, 4 of
    // format version, 4 of seed, 2 of text length and 3 of text put the marker block's size at 17
    // and its marker count at 21. Another version text in SmallDemoFile would move both.
    struct Damage {
        const char* mName;
        std::size_t mOffset;
        std::vector<std::uint8_t> mBytes;
    };
    const Damage damages[] = {
        {"magic", 0, {0, 0, 0, 0}},
        {"negative marker block", 17, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"marker block past the end", 17, {0xFF, 0xFF, 0, 0}},
        {"marker count beyond the block", 21, {50, 0, 0, 0}},
    };
    for (const Damage& damage : damages) {
        // Each case damages a fresh copy, so that a refusal is due to that one change and not to
        // an earlier one.
        auto broken = bytes;
        std::copy(damage.mBytes.begin(), damage.mBytes.end(), broken.begin() + damage.mOffset);
        EXPECT_FALSE(ParseDemoFile(broken.data(), broken.size(), "", header, events, error)) << damage.mName;
        EXPECT_EQ(error, "Invalid demo file.") << damage.mName;
    }
    // A cut exactly at the end of the header is left out of the loop, since what remains there is
    // a whole header with an empty event stream. The events take 3 bytes because the key event has
    // 4 bits of delta, 1 of form, 5 of id and 8 of value: 18 bits, rounded up.
    for (std::size_t cut = 0; cut < bytes.size() - 3; ++cut)  // the last 3 bytes are the events
        EXPECT_FALSE(ParseDemoFile(bytes.data(), cut, "", header, events, error)) << cut;

    EXPECT_FALSE(LoadDemoFile("/nonexistent/x.dmo", "", header, events, error));
    EXPECT_EQ(error, "Demo file not found: /nonexistent/x.dmo");
}

TEST(DemoFile, VersionOneHasNoMarkerBlock) {
    // In order: magic, format version 1, seed 5, text length 1, the text 'v', total updates 3, and
    // one byte of events. The total follows the version text directly, where the newer format has
    // its marker block, so the parser has to choose the layout by the format version.
    std::vector<std::uint8_t> bytes = {0x78, 0xEF, 0xBE, 0x42, 1, 0, 0, 0, 5, 0, 0, 0, 1, 0, 'v', 3, 0, 0, 0, 0x30};
    DemoHeader header;
    Buffer events;
    std::string error;
    ASSERT_TRUE(ParseDemoFile(bytes.data(), bytes.size(), "v", header, events, error)) << error;
    EXPECT_EQ(header.mSeed, 5u);
    EXPECT_EQ(header.mTotalUpdates, 3);
    EXPECT_EQ(events.GetByteSize(), 1);
}

// The key event before the damage must still be delivered, and the message must name the event
// that failed and where it starts. The key event fills 4 + 1 + 5 + 8 = 18 bits, numbered 0 to 17,
// so the file read begins at bit 18.
TEST(DemoStream, DamagedPayloadsAreReportedWithTheirOffset) {
    int update = 0;
    DemoRecorder demo(&update);
    demo.StartRecording(1, "v");
    demo.WriteLongValue(DEMO_KEY_DOWN, 1);
    demo.Record(DEMO_FILE_READ, true, std::vector<std::uint8_t>(10, 1));
    std::vector<std::uint8_t> bytes(demo.Events().GetData(), demo.Events().GetData() + demo.Events().GetByteSize());
    bytes.resize(bytes.size() - 4);  // the read's content cut short
    Buffer cut;
    cut.SetData(bytes.data(), static_cast<int>(bytes.size()));
    std::string error;
    EXPECT_EQ(ReadAll(cut, &error).size(), 1u);
    EXPECT_NE(error.find("file-read event at bit 18"), std::string::npos) << error;
}

// Replay's return value says whether the next recorded event matches the question, while ok
// carries the recorded operation's own result. The write recorded as failed shows the difference:
// Replay returns true and ok becomes false.
TEST(DemoStream, SynchronisedOperationsCheckIdAndUpdate) {
    int update = 0;
    DemoRecorder recorder(&update);
    recorder.StartRecording(1, "v");
    update = 2;
    recorder.Record(DEMO_FILE_EXISTS, true, {});
    recorder.Record(DEMO_FILE_WRITE, false, {});

    struct Case {
        const char* mName;
        int mUpdate;
        DemoEventId mAsk;
        bool mReplays;
    };
    const Case cases[] = {
        {"right id and update", 2, DEMO_FILE_EXISTS, true},
        {"wrong id", 2, DEMO_FILE_READ, false},
        {"too early", 1, DEMO_FILE_EXISTS, false},
    };
    for (const Case& c : cases) {
        // Playback ends for good at a mismatch, so each case needs its own player. Recorder and
        // players share the update variable, which lets a case place its question at a chosen
        // update.
        DemoRecorder player(&update);
        DemoHeader header;
        player.StartPlayback(header, recorder.Events());
        update = c.mUpdate;
        bool ok = false;
        std::vector<std::uint8_t> data;
        EXPECT_EQ(player.Replay(c.mAsk, ok, data), c.mReplays) << c.mName;
        EXPECT_EQ(player.PlaybackEnded(), !c.mReplays) << c.mName;
        EXPECT_EQ(player.Failure().empty(), c.mReplays) << c.mName;
        if (c.mReplays) {
            EXPECT_TRUE(ok);
            EXPECT_TRUE(player.Replay(DEMO_FILE_WRITE, ok, data));
            EXPECT_FALSE(ok);
            // Used up: the end is clean, not a failure.
            EXPECT_FALSE(player.Replay(DEMO_FILE_WRITE, ok, data));
            EXPECT_TRUE(player.PlaybackEnded());
            EXPECT_TRUE(player.Failure().empty());
        }
    }
}

// The highest number found is 4, and it is returned whether or not files are deleted. With the
// limit at 3, run1 goes while run2 and run4 stay, which leaves room for a new run5 as the third. A
// folder without numbered files gives 0.
TEST(DemoFile, RotationKeepsToItsFolderAndLimit) {
    const auto folder = TempFolder("rotate");
    const auto outside = TempFolder("rotate_outside");
    for (const char* name : {"run1.dmo", "run2.dmo", "run4.dmo", "run04.dmo", "runx.dmo", "other3.dmo"})
        std::ofstream(folder / name) << "x";
    std::ofstream(outside / "run1.dmo") << "x";
    const std::string prefix = folder.string() + "/";
    // With the last argument false the call only reports the highest number, so run1 must still be
    // there afterwards.
    EXPECT_EQ(RotateDemoFiles(prefix, "run", 3, false), 4);
    EXPECT_TRUE(std::filesystem::exists(folder / "run1.dmo"));
    EXPECT_EQ(RotateDemoFiles(prefix, "run", 3, true), 4);
    EXPECT_FALSE(std::filesystem::exists(folder / "run1.dmo"));
    EXPECT_TRUE(std::filesystem::exists(folder / "run2.dmo"));
    EXPECT_TRUE(std::filesystem::exists(folder / "run04.dmo"));
    EXPECT_TRUE(std::filesystem::exists(outside / "run1.dmo"));
    EXPECT_EQ(RotateDemoFiles(outside.string() + "/", "none", 3, true), 0);
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(outside);
}

// ----- whole runs

// A widget's worth of game logic: every update draws from both generators, asks the file layer and the settings,
// reads the clipboard, answers a message box now and then, and folds it all into the trace.
class DemoRunApp : public TestApp {
public:
    // Runs once per update as the host's callback. The order of the calls matters: a replay hands
    // out recorded results in the order they were recorded, so moving, adding or dropping a
    // synchronised call on one side only puts the replay out of step.
    void Step(RecordingHost* host) {
        const int update = mUpdateCount;
        AddToDemoTrace(RandomInt(1000));
        // This generator is shared by the whole process, so a draw made elsewhere between two
        // updates would show up in the trace as well.
        AddToDemoTrace(std::rand());
        // Folds two counts into one number: after the scripted key press and character it is 1 *
        // 1000 + 1 = 1001. An input that arrives an update early or late thus changes the trace at
        // that update.
        AddToDemoTrace(static_cast<std::int64_t>(host->mKeys.size()) * 1000 + static_cast<std::int64_t>(host->mChars.size()));
        AddToDemoTrace(static_cast<std::int64_t>(host->mMouse.size()));
        // Smooth update mode: the fractional updates between the whole ones are part of the path too.
        AddToDemoTrace(host->mFractionalUpdates);
        AddToDemoTrace(static_cast<std::int64_t>(host->mFractionSum * 1000));
        // The periods 7, 11 and 13 have no common factor, so the file operations occur alone at
        // some updates and together at others. At update 77, for example, an existence check comes
        // right before a read, and a replay has to keep that order.
        if (update % 7 == 0) AddToDemoTrace(FileExists(mDataFile) ? 1 : 0);
        if (update % 11 == 0) {
            Buffer content;
            if (ReadBufferFromFile(mDataFile, content)) AddToDemoTrace(content.GetData(), content.GetByteSize());
        }
        if (update % 13 == 0) {
            const std::string text = "save " + std::to_string(update);
            AddToDemoTrace(WriteBytesToFile(mSaveFile, text.data(), text.size()) ? 1 : 0);
        }
        // The clipboard is read at update 50 and the question asked at 60, so a recording must run
        // beyond these updates to contain them. Record changes both live answers afterwards, and a
        // replay that asked the real world would then get a different trace.
        if (update == 50) {
            const std::string clip = GetClipboardText();
            AddToDemoTrace(clip.data(), clip.size());
        }
        if (update == 60) AddToDemoTrace(MsgBox("Continue?", "Question", MB_YESNO));
    }
    std::string mDataFile, mSaveFile;
};

// Holds one application at a time together with the folder, clock and demo file that outlive it,
// so a run can be recorded, destroyed and replayed within a test. Destroying the application is
// what saves a recording, so tests reset mApp before they start a playback.
class DemoRun : public ::testing::Test {
protected:
    void SetUp() override {
        mFolder = TempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        setenv("XDG_DATA_HOME", (mFolder / "data").c_str(), 1);
        SetTickSource(&mClock);
        mDemoFile = (mFolder / "run.dmo").string();
        std::ofstream(mFolder / "level.txt") << "level one";
    }
    void TearDown() override {
        // The application goes first because its destructor may still save a demo into the folder
        // and use the clock and the hook. The tick source is then cleared, as mClock dies with the
        // fixture, and the folder is removed last.
        mApp.reset();
        SetMessageBoxHook({});
        SetTickSource(nullptr);
        std::filesystem::remove_all(mFolder);
    }

    // Builds an application from nothing and starts it in recording or playback mode. The window,
    // host, display, sound manager, file names and mode are all in place before
    // InitializeApplication runs. The assignment to mApp creates the new application before it
    // would destroy an old one, so an earlier run should be reset first.
    void Start(bool record) {
        mClock.AdvanceMillis(record ? 1000 : 7777);  // a different clock: only the recorded seed can match
        mApp = std::make_unique<DemoRunApp>();
        mApp->SetMainWindow(CreateNullWindow());
        auto host = std::make_unique<RecordingHost>(mApp.get());
        // The application takes ownership of the host below, so this plain pointer is kept for the
        // tests to look into. It is valid only while mApp lives and is set anew by each Start.
        mHost = host.get();
        mHost->mOnUpdate = [this] { mApp->Step(mHost); };
        mApp->SetWidgetManager(std::move(host));
        mApp->SetDisplay(std::make_unique<NullDisplay>(800, 600));
        mApp->SetSoundManager(std::make_unique<NullSoundManager>());
        mApp->SetConfigFolder((mFolder / "config").string());
        mApp->mProductName = "VellDemoTest";
        mApp->mProductVersion = "1.0";
        mApp->mOnlyAllowOneCopy = false;
        mApp->mAutoStartLoadingThread = false;
        mApp->mDataFile = (mFolder / "level.txt").string();
        mApp->mSaveFile = (mFolder / "save.txt").string();
        mApp->mDemoFileName = mDemoFile;
        (record ? mApp->mRecordingDemo : mApp->mPlayingDemo) = true;
        mApp->EnableDemoTrace(true);
        // Called after the defaults are set and before initialisation, so a test can override what
        // Start has chosen. It stays set for later Starts until it is replaced, which gives a
        // recording and its replays the same settings.
        if (mBeforeStart) mBeforeStart();
        mApp->InitializeApplication();
    }

    // Calls the window procedure directly, so the message is handled at once, at the current
    // update, without waiting in a queue.
    void Send(std::uint32_t message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) {
        mApp->AppWindowProc(WindowMessage{1, message, wParam, lParam});
    }

    // Runs until the update count reaches the end, sending the scripted input at fixed updates.
    void RunTo(int end, bool scripted) {
        // Reaching the next update can take several pump calls, so the last update served is
        // remembered and input goes out once for each. Starting at -1 lets update 0 have its turn.
        // A second RunTo starts afresh and may send again at the update where the first one
        // stopped.
        int sent = -1;
        // The guard ends the loop when the update count can't advance, as in a replay waiting for
        // its loading thread. RunTo then returns without an error, so the caller has to check how
        // far the run got.
        for (int guard = 0; mApp->mUpdateCount < end && !mApp->mShutdown && guard < 2000000; ++guard) {
            const int update = mApp->mUpdateCount;
            if (update != sent) {
                sent = update;
                if (scripted) Script(update);
                else if (update % 5 == 0) Send(WM_KEYDOWN, 'Q');  // live input during playback is ignored
            }
            mApp->PumpOrStep(nullptr);
        }
    }
    // The input covers a small move, a click whose release is slightly displaced, a drag to a
    // point left of and below the 800 by 600 window, a key with its character, and the wheel. The
    // wheel comes last, and the replay test relies on that when it looks at the final mouse event.
    void Script(int update) {
        switch (update) {
        case 5: Send(WM_MOUSEMOVE, 0, MakeLParam(100, 120)); break;
        case 6: Send(WM_MOUSEMOVE, 0, MakeLParam(110, 118)); break;
        case 8: Send(WM_LBUTTONDOWN, 0, MakeLParam(110, 118)); break;
        case 9: Send(WM_LBUTTONUP, 0, MakeLParam(112, 118)); break;
        case 30: Send(WM_MOUSEMOVE, 0, MakeLParam(-40, 700)); break;
        case 40:
            Send(WM_KEYDOWN, 'A');
            Send(WM_CHAR, 'a');
            Send(WM_KEYUP, 'A');
            break;
        // The wheel message carries its distance in the high word of wParam, so MakeLParam is used
        // here only to pack -2 * WHEEL_DELTA there.
        case 70: Send(WM_MOUSEWHEEL, static_cast<std::uintptr_t>(MakeLParam(0, -2 * WHEEL_DELTA))); break;
        default: break;
        }
    }

    // Makes a scripted recording and returns its trace, which has to be fetched before the
    // application is destroyed. The clipboard, the answer and level.txt are then changed, so a
    // later replay matches only if it takes them from the demo file.
    std::vector<std::uint64_t> Record(int updates) {
        SetClipboardText("recorded clipboard");
        SetMessageBoxHook([](const MessageBoxRequest&) { return IDNO; });
        Start(true);
        RunTo(updates, true);
        auto trace = mApp->GetDemoTrace();
        mApp.reset();  // saves the demo
        // Playback must not see the world any more: other files, other clipboard, other answers.
        std::ofstream(mFolder / "level.txt") << "changed";
        SetClipboardText("live clipboard");
        SetMessageBoxHook([](const MessageBoxRequest&) { return IDYES; });
        return trace;
    }

    std::filesystem::path mFolder;
    std::string mDemoFile;
    ManualTickSource mClock;
    std::unique_ptr<DemoRunApp> mApp;
    RecordingHost* mHost = nullptr;
    std::function<void()> mBeforeStart;  // command-line choices made before the application starts
};

// Compares the trace entry by entry, one for each update, so a difference points to the update
// where it began. Each mode needs its own recording because the fractional updates are folded into
// the trace; all speeds within a mode must then reproduce that one recording.
TEST_F(DemoRun, ReplayGivesTheSameTraceAtEverySpeed) {
    // Smooth update mode at 60 Hz makes 1 2/3 updates per refresh: catch-up and fractional updates between them.
    for (const bool smooth : {false, true}) {
    SCOPED_TRACE(smooth ? "smooth update mode" : "fixed steps");
    mBeforeStart = [&] { mApp->mSmoothUpdateMode = smooth; };
    const auto recorded = Record(200);
    ASSERT_EQ(recorded.size(), 200u);
    struct Speed {
        const char* mName;
        std::function<void(VellAppBase&)> mSet;
    };
    const Speed speeds[] = {
        {"normal", [](VellAppBase&) {}},
        {"fast-forward", [](VellAppBase& app) { app.DemoPlaybackKey('0'); }},
        {"unlimited", [](VellAppBase& app) { app.DemoPlaybackKey('m'); }},
        {"faster", [](VellAppBase& app) { app.DemoPlaybackKey('+'); app.DemoPlaybackKey('+'); }},
    };
    for (const Speed& speed : speeds) {
        Start(false);
        ASSERT_TRUE(mApp->mPlayingDemo) << speed.mName;
        // The speed is chosen after Start because the keys act on a running playback. A speed may
        // change how quickly updates pass, but not what happens in them.
        speed.mSet(*mApp);
        RunTo(200, false);
        EXPECT_TRUE(mApp->GetDemoFailure().empty()) << speed.mName << ": " << mApp->GetDemoFailure();
        EXPECT_EQ(mApp->GetDemoTrace(), recorded) << speed.mName;
        // RunTo sends a live 'Q' at every fifth update of the replay, so a list holding just the
        // recorded 'A' shows that none of them reached the host.
        EXPECT_EQ(mHost->mKeys, (std::vector<int>{'A'})) << speed.mName;
        EXPECT_EQ(mHost->mChars, "a") << speed.mName;
        ASSERT_FALSE(mHost->mMouse.empty());
        EXPECT_EQ(mHost->mMouse.back().mKind, 'w') << speed.mName;
        mApp.reset();
    }
    }
}

// A warp moves the system pointer in a live run (the recording keeps the move it brings); a replay leaves the real
// pointer alone.
TEST_F(DemoRun, OnlyALiveRunMovesTheSystemPointer) {
    const auto pointer = [this] {
        // Starting from -1 makes a call that writes nothing visible, since the replay check
        // further down expects (0, 0).
        int x = -1, y = -1;
        mApp->GetMainWindow()->GetCursorPos(x, y);
        return std::make_pair(x, y);
    };
    Start(true);
    mApp->WarpCursor(30, 40);
    // The window's point maps back onto the game's, through the bars round the smaller game screen.
    auto [x, y] = pointer();
    EXPECT_NE(std::make_pair(x, y), std::make_pair(30, 40));
    mApp->GetWidgetManager()->RemapMouse(x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(30, 40));
    RunTo(40, true);
    mApp.reset();  // saves the demo
    Start(false);
    RunTo(10, false);
    ASSERT_TRUE(mApp->IsPlayingDemo());
    mApp->WarpCursor(50, 60);
    EXPECT_EQ(pointer(), std::make_pair(0, 0));
}

// Provokes a mismatch and checks that the failure names its update and that the application shuts
// down before the recording's end.
TEST_F(DemoRun, ARunThatLeavesTheRecordedPathStopsLoudly) {
    Record(100);
    std::string shown;
    SetMessageBoxHook([&](const MessageBoxRequest& request) {
        if (request.mText.rfind("Demo", 0) == 0) shown = request.mText;
        return IDOK;
    });
    Start(false);
    mApp->mDataFile += ".other";  // harmless for existence checks, but reads now come in another order
    // Replaces the callback set by Start. At update 11 the recorded run makes a single file call,
    // a read, so an existence check put in front of it meets an event with the wrong id. The
    // changed path alone causes no failure at update 7, because events are matched by id and
    // update and not by file name.
    mHost->mOnUpdate = [this] {
        if (mApp->mUpdateCount == 11) mApp->FileExists("x");  // asked where the recording read a file
        mApp->Step(mHost);
    };
    RunTo(100, false);
    EXPECT_NE(mApp->GetDemoFailure().find("out of step at update 11"), std::string::npos) << mApp->GetDemoFailure();
    EXPECT_TRUE(mApp->GetDemoRecorder()->PlaybackEnded());
    // The run ends there: what is left of it follows no recording and takes no input.
    EXPECT_TRUE(mApp->mShutdown);
    EXPECT_LT(mApp->mUpdateCount, 100);
}

// Running past the recording's 30 updates is an ordinary end, so no failure text is set. The data
// file does exist on disk, so the two refusals show that a used-up playback answers false and does
// not fall back to the live file system.
TEST_F(DemoRun, UsedUpPlaybackEndsCleanlyAndAnswersConsistently) {
    Record(30);
    Start(false);
    RunTo(60, false);
    EXPECT_TRUE(mApp->GetDemoRecorder()->PlaybackEnded());
    EXPECT_TRUE(mApp->GetDemoFailure().empty());
    Buffer content;
    EXPECT_FALSE(mApp->FileExists(mApp->mDataFile));
    EXPECT_FALSE(mApp->ReadBufferFromFile(mApp->mDataFile, content));
}

TEST_F(DemoRun, LoadingCompletedIsWrittenBeforeTheHookAndReplaysIt) {
    class LoadingApp : public DemoRunApp {};
    Start(true);
    // The hook reads a file: its event must come after the loading-completed event.
    mApp->mLoadingThreadStarted = true;
    mApp->mLoadingThreadCompleted = true;
    // With no script, RunTo sends 'Q' at every fifth update. This run is recording, so those keys
    // become part of the demo and of its trace, unlike the ones sent during the replay below.
    RunTo(3, false);
    ASSERT_TRUE(mApp->mLoadingCompletedHookRan);
    const auto events = ReadAll(mApp->GetDemoRecorder()->Events());
    // Short events are skipped because only the long form is identified by an id.
    const auto loading = std::find_if(events.begin(), events.end(),
                                      [](const DemoEvent& e) { return !e.mShort && e.mId == DEMO_LOADING_COMPLETED; });
    ASSERT_NE(loading, events.end());
    EXPECT_EQ(loading->mUpdate, 0);
    EXPECT_EQ(mApp->mFinishCalls, 1);
    RunTo(20, false);
    const auto recorded = mApp->GetDemoTrace();
    mApp.reset();

    Start(false);
    // The replay is held at update 0 here, so this call comes back through RunTo's guard and not
    // by reaching update 10.
    RunTo(10, false);
    // The hook waits for the loading thread and then runs where the recording ran it.
    EXPECT_EQ(mApp->mFinishCalls, 0);
    EXPECT_EQ(mApp->mUpdateCount, 0);
    mApp->mLoadingThreadStarted = true;
    mApp->mLoadingThreadCompleted = true;
    RunTo(20, false);
    EXPECT_EQ(mApp->mFinishCalls, 1);
    EXPECT_TRUE(mApp->mDemoLoadingReplayed);
    EXPECT_EQ(mApp->GetDemoTrace(), recorded);
}

// The mute count belongs to other callers, such as the loss of focus, so fast-forward must leave
// it alone: IsMuted is checked after every step, while silence need only be seen once on the way
// to the target.
TEST_F(DemoRun, FastForwardSilencesThroughVolumesNotTheMuteCount) {
    Record(300);
    Start(false);
    auto* sound = static_cast<NullSoundManager*>(mApp->GetSoundManager());
    mApp->DemoPlaybackKey('8');  // 10 s before the end of a 3 s recording: from the start
    EXPECT_EQ(mApp->mDemoTarget, 300 - 1000);
    // Replaces the negative target, which calls for no skipping, with one that lies ahead, so the
    // run really does fast-forward from here to update 150.
    mApp->SetDemoTarget(150);
    bool sawSilence = false;
    for (int guard = 0; mApp->mUpdateCount < 150 && guard < 100000; ++guard) {
        mApp->PumpOrStep(nullptr);
        EXPECT_FALSE(mApp->IsMuted());
        if (mApp->mUpdateCount > 0 && mApp->mUpdateCount < 150) sawSilence |= sound->mMasterVolume == 0.0;
    }
    EXPECT_TRUE(sawSilence);
    // Goes ten updates past the target, so that the run is back at normal speed when the volume is
    // checked.
    RunTo(160, false);
    EXPECT_GT(sound->mMasterVolume, 0.0);
    EXPECT_GE(sound->mStopAllCount, 1);
}

TEST_F(DemoRun, JumpTimesAndPlaybackKeys) {
    Record(50);
    Start(false);
    const int total = 50;
    struct Jump {
        const char* mText;
        int mTarget;
    };
    // Times count back from the end at 100 updates a second, with one more second as a lead. So
    // "1:30" is 90 s, or 9000 + 100 updates, "5" is 500 + 100, and "0:1:0" is 6000 + 100. Targets
    // before the start stay negative and are not raised to zero.
    const Jump jumps[] = {{"1:30", total - 9100}, {"5", total - 600}, {"0:1:0", total - 6100}};
    for (const Jump& jump : jumps) {
        ASSERT_TRUE(mApp->DemoJumpToTime(jump.mText));
        EXPECT_EQ(mApp->mDemoTarget, jump.mTarget) << jump.mText;
    }
    mApp->DemoPlaybackKey('0');
    EXPECT_EQ(mApp->mDemoTarget, total);
    mApp->DemoPlaybackKey('p');
    const int before = mApp->mUpdateCount;
    // Takes back the target that '0' has just set, so that no fast-forward is pending while the
    // pause is tested. The fifty steps must then leave the update count where it was.
    mApp->SetDemoTarget(0);
    for (int i = 0; i < 50; ++i) mApp->PumpOrStep(nullptr);
    EXPECT_EQ(mApp->mUpdateCount, before);
    mApp->DemoPlaybackKey('p');
    mApp->DemoPlaybackKey('n');
    EXPECT_EQ(mApp->mDemoTarget, before + 1);
    mApp->DemoPlaybackKey('s');
    EXPECT_EQ(mApp->GetSfxVolume(), 0.0);
    mApp->DemoPlaybackKey('s');
    EXPECT_GT(mApp->GetSfxVolume(), 0.0);
}

} // namespace
} // namespace VellTest

namespace VellTest {
namespace {

// A replay silenced with its sound key and then stopped leaves the volumes as they were before the key, so that
// the settings written at the stop keep them.
TEST_F(DemoRun, TheStopPutsBackTheVolumesTheSoundKeySaved) {
    Record(50);
    Start(false);
    mApp->SetMusicVolume(0.6);
    mApp->SetSfxVolume(0.3);
    RunTo(20, false);
    mApp->DemoPlaybackKey('s');
    ASSERT_EQ(mApp->GetMusicVolume(), 0.0);
    ASSERT_EQ(mApp->GetSfxVolume(), 0.0);
    mApp->StopApplication();
    // Exact comparison is right here: the values saved by the key are put back without any
    // arithmetic on them.
    EXPECT_EQ(mApp->GetMusicVolume(), 0.6);
    EXPECT_EQ(mApp->GetSfxVolume(), 0.3);
}

// Minimises a live run and compares its mute count with that of a replay, which receives no window
// message and learns of the change from the demo alone. The focus setting is not taken from the
// demo, so it is set the same way on both sides.
TEST_F(DemoRun, ReplayedMinimiseMutesOnlyWhenTheLiveRunWould) {
    for (const bool muteOnFocusLoss : {false, true}) {
        Start(true);
        mApp->mMuteOnLostFocus = muteOnFocusLoss;
        RunTo(3, false);
        Send(WM_SIZE, SIZE_MINIMIZED);
        RunTo(6, false);
        // Read before the reset, since the count goes away with the application.
        const int liveMutes = mApp->mMuteCount;
        mApp.reset();
        Start(false);
        mApp->mMuteOnLostFocus = muteOnFocusLoss;
        RunTo(6, false);
        EXPECT_TRUE(mApp->mMinimized);
        EXPECT_EQ(mApp->mMuteCount, liveMutes) << muteOnFocusLoss;
        EXPECT_EQ(liveMutes, muteOnFocusLoss ? 1 : 0);
        mApp.reset();
    }
}

} // namespace
} // namespace VellTest

namespace VellTest {
namespace {

TEST_F(DemoRun, CrashClosesTheRecordingWithANoOpAndStopsIt) {
    Start(true);
    RunTo(40, true);
    // The file is loaded below while the application still exists, so this call must write the
    // demo itself and can't leave that to the destructor.
    const auto attachment = mApp->FinishDemoForCrash();
    EXPECT_TRUE(attachment.mAttach);
    EXPECT_EQ(attachment.mPath, mDemoFile);
    DemoHeader header;
    Buffer events;
    std::string error;
    ASSERT_TRUE(LoadDemoFile(mDemoFile, "1.0", header, events, error)) << error;
    EXPECT_EQ(header.mTotalUpdates, 40);
    const auto written = ReadAll(events);
    ASSERT_FALSE(written.empty());
    EXPECT_FALSE(written.back().mShort);
    // The closing no-op marks update 40, the moment of the crash. Without it the stream would end
    // at the last input, and the quiet updates up to the crash would have no event to show for
    // them.
    EXPECT_EQ(written.back().mId, DEMO_NO_OP);
    EXPECT_EQ(written.back().mUpdate, 40);
    // Input after the crash is neither recorded nor saved over the closed file at shutdown.
    const auto size = std::filesystem::file_size(mDemoFile);
    Send(WM_KEYDOWN, 'B');
    RunTo(60, false);
    mApp.reset();
    EXPECT_EQ(std::filesystem::file_size(mDemoFile), size);
}

// The application is never started, so there is no recording to attach. The result then depends
// only on the path returned by the overridden method: nothing is attached until one is set.
TEST_F(DemoRun, CrashAttachesTheGamesOwnDemoAndNothingWithoutOne) {
    class OwnDemoApp : public DemoRunApp {
    public:
        std::string GetCrashDemoFilePath() override { return mOwn; }
        std::string mOwn;
    };
    OwnDemoApp app;
    EXPECT_FALSE(app.FinishDemoForCrash().mAttach);
    app.mOwn = "/tmp/own.dmo";
    const auto attachment = app.FinishDemoForCrash();
    EXPECT_TRUE(attachment.mAttach);
    EXPECT_EQ(attachment.mPath, "/tmp/own.dmo");
}

} // namespace
} // namespace VellTest

namespace VellTest {
namespace {

// The playback dialogs over a recorded run: they take the live input while the run stands still, and the run goes on
// afterwards exactly as recorded.
class DemoDialogs : public DemoRun {
protected:
    // A recording of 300 updates, with markers added to its file as a developer's tool would.
    void RecordWithMarkers() {
        // Record has to finish first, because the file only exists once the application has been
        // destroyed. The header is then loaded, given its markers and written back with the events
        // unchanged, so the trace returned here still holds for the edited file.
        mRecorded = Record(300);
        DemoHeader header;
        Buffer events;
        std::string error;
        // A failed assertion leaves only this helper and not the test that called it, so the test
        // would carry on with a file that has no markers.
        ASSERT_TRUE(LoadDemoFile(mDemoFile, "1.0", header, events, error)) << error;
        header.mMarkers = {{"early", 5}, {"door", 150}, {"late", 250}};
        const auto bytes = BuildDemoFile(header, events);
        std::ofstream(mDemoFile, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                         static_cast<std::streamsize>(bytes.size()));
    }
    void StartPlayback(int update) {
        Start(false);
        mApp->mRegKey = "Vell\\DemoDialogTest";
        // Must be as large as the display, 800 by 600: PixelAt steps from row to row with a width
        // of 800.
        mScreen.Create(800, 600);
        mHost->SetScreenImage(&mScreen);
        RunTo(update, false);
    }
    void Steps(int count) {
        for (int i = 0; i < count; ++i) mApp->PumpOrStep(nullptr);
    }
    // A point in game coordinates as the window sees it (the game area may sit anywhere in the window).
    std::intptr_t WindowPoint(int x, int y) {
        const WidgetManager& m = mApp->GetDemoDialog()->Manager();
        // Moves the point to the game area's origin, scales it to the window area and adds that
        // area's origin. Multiplying before dividing matters in whole numbers: with 640 game units
        // shown on 800 pixels and both origins at 0, x = 320 gives 320 * 800 / 640 = 400, while
        // dividing first would leave it at 320. A dialog has to be open, since its manager
        // supplies the rectangles.
        return MakeLParam((x - m.mGameRect.mX) * m.mWindowRect.mWidth / m.mGameRect.mWidth + m.mWindowRect.mX,
                          (y - m.mGameRect.mY) * m.mWindowRect.mHeight / m.mGameRect.mHeight + m.mWindowRect.mY);
    }
    void Click(const Widget& widget, std::uint32_t down = WM_LBUTTONDOWN) {
        // The point is worked out once, before anything is sent, because the click may close the
        // dialog and take the widget with it. After the closing steps the widget reference must
        // not be used again.
        const std::intptr_t at = WindowPoint(widget.mX + widget.mWidth / 2, widget.mY + widget.mHeight / 2);
        Send(WM_MOUSEMOVE, 0, at);
        Send(down, 0, at);
        Send(WM_LBUTTONUP, 0, at);
        Steps(8);
    }
    // The screen pixel under a point in game coordinates.
    std::uint32_t PixelAt(int x, int y) {
        const WidgetManager& m = mApp->GetDemoDialog()->Manager();
        return mScreen.GetPixels()[(y - m.mGameRect.mY) * 800 + x - m.mGameRect.mX];
    }

    std::vector<std::uint64_t> mRecorded;
    MemoryImage mScreen;
};

// Opens the dialog three times, to accept by button, to cancel and to accept by Enter, and then
// plays to the end to show that the interruptions left no mark on the trace.
TEST_F(DemoDialogs, JumpToTimeTakesTypedTextWhileTheRunStandsStill) {
    RecordWithMarkers();
    StartPlayback(20);
    mApp->WriteDemoJumpTime("0:5");
    Send(WM_CHAR, 'j');
    Steps(3);
    auto* dialog = dynamic_cast<JumpToTimeDialog*>(mApp->GetDemoDialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Edit().mString, "0:5");
    EXPECT_EQ(dialog->Panel().mDialogHeader, "Jump To Time");
    EXPECT_EQ(dialog->Panel().mYesButton->mLabel, "Ok");
    EXPECT_EQ(dialog->Panel().mNoButton->mLabel, "Cancel");
    EXPECT_NE(PixelAt(dialog->Panel().mX + 4, dialog->Panel().mY + 4), 0u) << "the dialog is drawn over the frame";
    // Typed characters are the dialog's, not playback keys ('m' would run at unlimited speed); the old text was
    // selected, so typing replaces it.
    for (const char c : std::string("m")) Send(WM_CHAR, c);
    Send(WM_KEYDOWN, VK_BACK);
    for (const char c : std::string("1")) Send(WM_CHAR, c);
    Steps(20);
    EXPECT_EQ(mApp->mUpdateCount, 20);
    EXPECT_EQ(dialog->Edit().mString, "1");
    Click(*dialog->Panel().mYesButton);
    EXPECT_EQ(mApp->GetDemoDialog(), nullptr);
    EXPECT_FALSE(mApp->mDemoUnlimited);
    // One second is 100 updates and the jump adds a second of lead, so the target is 300 - 200 =
    // 100. Below, "2" gives 300 - 300 = 0, which already lies behind the run and so skips nothing.
    EXPECT_EQ(mApp->mDemoTarget, 300 - 200);
    EXPECT_EQ(mApp->ReadDemoJumpTime(), "1");

    // Enter takes the text too; Escape leaves target and text alone.
    Send(WM_CHAR, 'J');
    Steps(4);
    Send(WM_KEYDOWN, VK_ESCAPE);
    Steps(4);
    EXPECT_EQ(mApp->GetDemoDialog(), nullptr);
    EXPECT_EQ(mApp->mDemoTarget, 100);
    Send(WM_CHAR, 'j');
    Steps(4);
    Send(WM_CHAR, '2');
    Send(WM_KEYDOWN, VK_RETURN);
    Steps(4);
    EXPECT_EQ(mApp->mDemoTarget, 300 - 300);
    EXPECT_EQ(mApp->ReadDemoJumpTime(), "2");
    RunTo(300, false);
    EXPECT_TRUE(mApp->GetDemoFailure().empty()) << mApp->GetDemoFailure();
    EXPECT_EQ(mApp->GetDemoTrace(), mRecorded);
}

// The run stands at update 20, so the marker at 5 is behind it and missing from the list. Unlike a
// typed time, a marker is jumped to without a lead: the target is exactly 250.
TEST_F(DemoDialogs, MarkerListShowsMarkersAheadAndJumpsOnDoubleClick) {
    RecordWithMarkers();
    StartPlayback(20);
    Send(WM_CHAR, 'l');
    Steps(3);
    auto* dialog = dynamic_cast<MarkerListDialog*>(mApp->GetDemoDialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Panel().mDialogHeader, "Marker List");
    // (300 - 150) updates of 10 ms are 1.5 s before the end.
    EXPECT_EQ(dialog->List().mLines, (std::vector<std::string>{"door (00:00:01)", "late (00:00:00)"}));
    ListWidget& list = dialog->List();
    const int lineHeight = list.mFont->GetHeight();
    // The middle of the second row, one whole line plus half a line below the list's top, where
    // "late" stands.
    const std::intptr_t second = WindowPoint(list.mX + 10, list.mY + lineHeight + lineHeight / 2);
    Send(WM_MOUSEMOVE, 0, second);
    Send(WM_LBUTTONDOWN, 0, second);
    Send(WM_LBUTTONUP, 0, second);
    Steps(4);
    EXPECT_NE(mApp->GetDemoDialog(), nullptr) << "a single click only selects";
    EXPECT_EQ(mApp->mUpdateCount, 20);
    Send(WM_LBUTTONDBLCLK, 0, second);
    Send(WM_LBUTTONUP, 0, second);
    Steps(4);
    EXPECT_EQ(mApp->GetDemoDialog(), nullptr);
    EXPECT_EQ(mApp->mDemoTarget, 250);
    RunTo(300, false);
    EXPECT_EQ(mApp->GetDemoTrace(), mRecorded);
}

// The first case is 360000 updates of 10 ms, or 3600 s, which is exactly one hour. Fractions are
// cut off, so 1.5 s shows as one second, and a position beyond the end gives zero and not a
// negative time.
TEST(DemoDialogTimes, CountBackFromTheEnd) {
    EXPECT_EQ(DemoTimeBeforeEnd(400000, 40000, 10), "01:00:00");
    EXPECT_EQ(DemoTimeBeforeEnd(300, 150, 10), "00:00:01");
    EXPECT_EQ(DemoTimeBeforeEnd(100, 6100, 10), "00:00:00");
}

} // namespace
} // namespace VellTest

namespace VellTest {
namespace {

TEST_F(DemoRun, NumberedDemosRotateInTheDataFolderOnly) {
    // The current folder holds files of the same names: they are never counted, played or deleted.
    const auto current = mFolder / "current";
    std::filesystem::create_directories(current);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(current);
    for (const char* name : {"vellapp1.dmo", "vellapp2.dmo", "vellapp9.dmo"}) std::ofstream(current / name) << "x";
    std::filesystem::path data;
    // The folder depends on the application's company and product names, so it can only be worked
    // out inside the hook, when Start has set them and initialisation has not yet looked for
    // numbered files.
    mBeforeStart = [&] {
        data = FileSystem::GetUserFolder(FileSystem::UserFolder::Data, mApp->mCompanyName, mApp->mProductName);
        std::filesystem::create_directories(data);
        for (const char* name : {"vellapp1.dmo", "vellapp2.dmo", "vellapp4.dmo"}) std::ofstream(data / name) << "x";
        mApp->mDemoRecordLimit = 3;
    };
    Start(true);
    RunTo(10, false);
    mApp.reset();
    // The highest number in the data folder is 4, so the new recording becomes 5. With a limit of
    // 3 the oldest file goes, leaving 2, 4 and 5.
    EXPECT_FALSE(std::filesystem::exists(data / "vellapp1.dmo"));
    EXPECT_TRUE(std::filesystem::exists(data / "vellapp5.dmo"));
    for (const char* name : {"vellapp1.dmo", "vellapp2.dmo", "vellapp9.dmo"})
        EXPECT_TRUE(std::filesystem::exists(current / name)) << name;
    // Counting the current folder's vellapp9 would have made the new recording number 10.
    EXPECT_FALSE(std::filesystem::exists(current / "vellapp10.dmo"));

    // The newest numbered demo plays: the one just recorded.
    mBeforeStart = [&] { mApp->mDemoPlayIndex = 0; };
    Start(false);
    EXPECT_EQ(mApp->mDemoFileName, (data / "vellapp5.dmo").string());
    EXPECT_TRUE(mApp->IsPlayingDemo());
    mApp.reset();
    // Leaves the temporary folder before TearDown removes it, and gives later tests the working
    // folder they expect.
    std::filesystem::current_path(previous);
}

} // namespace
} // namespace VellTest
