// The movie host driven through a fake control: what the host asks of the control (movie, play, stop, frame,
// properties), how it reports the end of a movie and the movie's commands, pausing while the application is in the
// background, mouse forwarding, and the repaint clipping.
#include "engine/platform/FlashControl.h"
#include "engine/widgets/FlashWidget.h"
#include "tests/widgets/AppWidgetFixture.h"
#include "tests/widgets/WidgetTestSupport.h"
#include <filesystem>

namespace VellTest {
namespace {

// What the fake control records and the answers it gives. It lives outside the control because the
// widget owns that one, and a test still reads the state after the widget is gone. Controls made
// one after the other share it.
struct FakeControlState {
    std::vector<std::string> mCalls;
    // Set by Play and cleared by StopPlay; a test clears it directly to act as a movie that ran
    // out by itself.
    bool mPlaying = false;
    bool mPlayFails = false;
    bool mHasCursor = false;
    SystemCursor mCursor = SystemCursor::Arrow;
    // The site last handed over by a widget, through which a test plays the control's part and
    // sends commands or invalid areas. It turns null when the widget lets go.
    FlashControlSite* mSite = nullptr;
    // One clip for each Draw, in order, so the size also tells how many times the widget rendered.
    std::vector<FlashBounds> mDrawClips;
    struct Message {
        std::uint32_t mMessage;
        std::uintptr_t mKeys;
        int mX, mY;
        bool operator==(const Message&) const = default;
    };
    std::vector<Message> mMessages;
};

// The pixel's colour with each channel rounded to a multiple of 16: blending may land a step off.
std::uint32_t Rough(const MemoryImage& image, int x, int y) {
    // The cast serves only to call GetPixels; the image is read and not changed.
    const std::uint32_t p = const_cast<MemoryImage&>(image).GetPixels()[y * image.mWidth + x];
    std::uint32_t out = 0;
    // Adding 8 before the division rounds to the nearest step: 47 becomes 55 / 16 * 16 = 48. A
    // channel of 255 would give 256 and spill into the next one, hence the cap. Stopping at shift
    // 24 leaves the alpha out.
    for (int shift = 0; shift < 24; shift += 8) out |= std::min(255u, ((p >> shift & 0xFF) + 8) / 16 * 16) << shift;
    return out;
}

// Gives the four edges, not a position and a size, so a 40 x 30 widget at 100,50 reads
// "100,50,140,80".
std::string BoundsText(const FlashBounds& b) {
    return std::to_string(b.mLeft) + "," + std::to_string(b.mTop) + "," + std::to_string(b.mRight) + "," +
           std::to_string(b.mBottom);
}

// Records every call; a movie plays until the test says it stopped. Draws opaque blue inside the clip.
class FakeControl : public FlashControl {
public:
    explicit FakeControl(FakeControlState* state) : mState(state) {}
    // Stored but not logged, so the expected call lists have no entry for it.
    void SetClientSite(FlashControlSite* site) override { mState->mSite = site; }
    bool SetWMode(const std::string& mode) override { return Log("wmode " + mode); }
    bool ActivateInPlace() override { return Log("activate"); }
    void SetObjectRects(const FlashBounds& position, const FlashBounds& clip) override {
        Log("rects " + BoundsText(position) + " " + BoundsText(clip));
    }
    void OnWindowMessage(std::uint32_t message, std::uintptr_t keys, std::intptr_t lParam) override {
        // The position is packed into lParam, x in the low word and y in the high word. Both are
        // read as signed, so positions left of or above the origin stay negative.
        mState->mMessages.push_back({message, keys, SignedLowWord(lParam), SignedHighWord(lParam)});
    }
    bool SetMovie(const std::string& path) override { return Log("movie " + path); }
    bool Play() override {
        // Logged before the failure check, so a refused play still appears among the calls.
        Log("play");
        if (mState->mPlayFails) return false;
        mState->mPlaying = true;
        return true;
    }
    bool StopPlay() override {
        mState->mPlaying = false;
        return Log("stop");
    }
    bool GotoFrame(int frame) override { return Log("frame " + std::to_string(frame)); }
    bool IsPlaying() override { return mState->mPlaying; }
    bool Draw(const FlashCanvas& canvas) override {
        mState->mDrawClips.push_back(canvas.mClip);
        // Right and bottom are exclusive, and mPitch counts elements of mPixels, not bytes.
        for (int y = canvas.mClip.mTop; y < canvas.mClip.mBottom; ++y)
            for (int x = canvas.mClip.mLeft; x < canvas.mClip.mRight; ++x)
                canvas.mPixels[y * canvas.mPitch + x] = 0xFF0000FF;
        return true;
    }
    bool GetCursor(SystemCursor& cursor) override {
        // The cursor is filled in even when the result is false; the caller has to go by the
        // result.
        cursor = mState->mCursor;
        return mState->mHasCursor;
    }

private:
    // Returns true so that a method can record its call and report success in one statement.
    bool Log(const std::string& call) {
        mState->mCalls.push_back(call);
        return true;
    }
    FakeControlState* mState;
};

// Keeps both kinds of event as text in a single list, so one comparison checks their order, the
// widget's id and the arguments.
class Listener : public FlashListener {
public:
    void OnFlashMovieEnd(int id) override { mEvents.push_back("end " + std::to_string(id)); }
    void OnFlashCommand(int id, const std::string& command, const std::string& arguments) override {
        mEvents.push_back("command " + std::to_string(id) + " " + command + " " + arguments);
    }
    std::vector<std::string> mEvents;
};

class FlashWidgetTest : public AppWidgetFixture {
protected:
    void SetUp() override {
        AppWidgetFixture::SetUp();
        // The factory has to be in place before a widget is made. It captures this fixture, so
        // TearDown must put the previous one back before the fixture goes.
        mPrevious = SetFlashControlFactory([this] { return std::make_unique<FakeControl>(&mControl); });
    }
    void TearDown() override {
        // The widget goes first, while the application objects from the base fixture still exist.
        mWidget.reset();
        SetFlashControlFactory(mPrevious);
        AppWidgetFixture::TearDown();
    }
    // A second call builds the new widget before the old one is destroyed, and both controls write
    // to mControl. Tests that call it twice therefore empty the call list before they check it.
    // References from the earlier call are dead afterwards.
    FlashWidget& Make(int x = 100, int y = 50, int w = 40, int h = 30) {
        mWidget = std::make_unique<FlashWidget>(7, &mListener);
        mWidget->Resize(x, y, w, h);
        return *mWidget;
    }
    // Empties the list as it returns it, so each check sees just the calls made since the last
    // one.
    std::vector<std::string> TakeCalls() { return std::exchange(mControl.mCalls, {}); }
    // Changes the application's active flag and has it re-evaluated, which imitates switching to
    // another program and back without real window messages.
    void SetFocus(bool focus) {
        mApp->mActive = focus;
        mApp->UpdateFocusState();
    }

    FakeControlState mControl;
    Listener mListener;
    std::unique_ptr<FlashWidget> mWidget;
    FlashControlFactory mPrevious;
};

TEST_F(FlashWidgetTest, SetsUpTheControlAndPlaysAMovieFromItsAbsolutePath) {
    FlashWidget& flash = Make();
    // The order matters here: the window mode is set before activation, and the rectangles follow
    // from Resize. Position and clip are equal because nothing covers the widget.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"wmode Transparent", "activate", "rects 100,50,140,80 100,50,140,80"}));
    EXPECT_TRUE(flash.LoadMovie("movies/intro.swf"));
    // The relative path is resolved against the current directory before the control sees it.
    const std::string absolute = (std::filesystem::current_path() / "movies/intro.swf").string();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"movie " + absolute, "play"}));
    EXPECT_EQ(flash.mPlayState, FlashWidget::STATE_PLAYING);

    flash.RestartMovie();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"frame 0", "play"}));

    // The failure comes from Play, not SetMovie, and LoadMovie still has to pass it on.
    mControl.mPlayFails = true;
    EXPECT_FALSE(flash.LoadMovie("other.swf"));
}

TEST_F(FlashWidgetTest, ReportsTheEndOnceAndOnlyWhenNotPaused) {
    FlashWidget& flash = Make();
    flash.LoadMovie("a.swf");
    flash.Update();
    EXPECT_TRUE(mListener.mEvents.empty());

    mControl.mPlaying = false;  // the movie ran out
    // The first update notices the stop and reports it; the second finds STATE_ENDED and stays
    // quiet.
    flash.Update();
    flash.Update();
    EXPECT_EQ(mListener.mEvents, std::vector<std::string>{"end 7"});
    EXPECT_EQ(flash.mPlayState, FlashWidget::STATE_ENDED);

    // Ended while paused: not reported, and a resume does not start it again.
    FlashWidget& second = Make();
    second.LoadMovie("b.swf");
    second.PauseMovie();
    mControl.mPlaying = false;
    TakeCalls();
    second.ResumeMovie();
    // The resume that ends the pause asks the control to play, although the control was not
    // playing at that point.
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"play"});
}

TEST_F(FlashWidgetTest, PausesNestAndAMovieLoadedWhilePausedWaitsForTheLastResume) {
    FlashWidget& flash = Make();
    TakeCalls();
    flash.PauseMovie();
    flash.PauseMovie();
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"stop"});  // only the first pause stops
    EXPECT_TRUE(flash.LoadMovie("a.swf"));
    EXPECT_EQ(TakeCalls().size(), 1u);  // the movie is set, not played
    EXPECT_EQ(flash.mPlayState, FlashWidget::STATE_STOPPED);
    flash.Update();
    EXPECT_TRUE(mListener.mEvents.empty());  // a waiting movie has not ended
    // Two pauses need two resumes: this one lowers the count from 2 to 1 and must not reach the
    // control.
    flash.ResumeMovie();
    EXPECT_TRUE(TakeCalls().empty());
    flash.ResumeMovie();
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"play"});
    EXPECT_EQ(flash.mPlayState, FlashWidget::STATE_PLAYING);
    // A resume with nothing paused changes nothing; the next pause still stops the movie.
    flash.ResumeMovie();
    // Had the extra resume taken the count to -1, this pause would bring it back to 0 and no stop
    // would be sent.
    flash.PauseMovie();
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"stop"});
}

TEST_F(FlashWidgetTest, LosingTheFocusPausesOnceAndRegainingItResumesOnce) {
    FlashWidget& flash = Make();
    flash.LoadMovie("a.swf");
    TakeCalls();
    SetFocus(false);
    // Updating twice shows that the pause is taken when the focus changes, not again on each
    // update.
    flash.Update();
    flash.Update();
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"stop"});
    EXPECT_TRUE(mListener.mEvents.empty());  // the stop made by the pause is no end
    SetFocus(true);
    flash.Update();
    flash.Update();
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"play"});
    EXPECT_TRUE(mListener.mEvents.empty());

    // Made in the background: the movie waits for the focus, and the counts stay balanced afterwards.
    SetFocus(false);
    FlashWidget& late = Make();
    late.LoadMovie("b.swf");
    TakeCalls();
    late.Update();
    EXPECT_TRUE(TakeCalls().empty());
    SetFocus(true);
    late.Update();
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"play"});
    // A count of 0 shows that the pause for the missing focus was matched by exactly one resume. A
    // leftover 1 would keep the movie stopped after later pauses and resumes.
    EXPECT_EQ(late.mPauseCount, 0);
}

TEST_F(FlashWidgetTest, ForwardsTheMovieCommands) {
    FlashWidget& flash = Make();
    ASSERT_NE(mControl.mSite, nullptr);
    mControl.mSite->OnFSCommand("quit", "now");
    EXPECT_EQ(mListener.mEvents, std::vector<std::string>{"command 7 quit now"});
    flash.mFlashListener = nullptr;
    mControl.mSite->OnFSCommand("quit", "");  // nobody listens: nothing happens
    mWidget.reset();
    EXPECT_EQ(mControl.mSite, nullptr);  // the control lets go of the site when the widget goes
}

TEST_F(FlashWidgetTest, ForwardsTheLeftButtonAndMovesAtAbsolutePositions) {
    FlashWidget& flash = Make(100, 50);
    mManager->AddWidget(&flash);
    using M = FakeControlState::Message;
    mManager->MouseMoveOrDrag(110, 60);
    mManager->MouseDown(110, 60, 1);
    mManager->MouseMoveOrDrag(112, 62);  // a drag with the left button
    mManager->MouseUp(112, 62, 1);
    mManager->MouseDown(112, 62, -1);  // the right button never reaches the control
    mManager->MouseUp(112, 62, -1);
    // The control is told of a move to 99,49, one pixel outside the widget's top left corner at
    // 100,50, and not of the real pointer position.
    mManager->MouseMoveOrDrag(500, 500);  // leaving
    EXPECT_EQ(mControl.mMessages, (std::vector<M>{{WM_MOUSEMOVE, 0, 110, 60},
                                                  {WM_LBUTTONDOWN, MK_LBUTTON, 110, 60},
                                                  {WM_MOUSEMOVE, MK_LBUTTON, 112, 62},
                                                  {WM_LBUTTONUP, 0, 112, 62},
                                                  {WM_MOUSEMOVE, 0, 99, 49}}));
    // The manager holds a plain pointer to the widget, so it is removed before TearDown destroys
    // it.
    mManager->RemoveWidget(&flash);
}

TEST_F(FlashWidgetTest, ShowsTheControlsCursorWhileOverTheMovie) {
    FlashWidget& flash = Make(100, 50);
    mManager->AddWidget(&flash);
    mControl.mHasCursor = true;
    mControl.mCursor = SystemCursor::Hand;
    mManager->MouseMoveOrDrag(110, 60);
    EXPECT_TRUE(flash.mControlCursorShown);
    EXPECT_EQ(mApp->GetCursorKind(), CURSOR_HAND);
    EXPECT_EQ(mApp->mOverrideCursor, mApp->GetMainWindow()->GetSystemCursor(SystemCursor::Hand));
    // The control still returns true, but an arrow counts as no special cursor, so the override is
    // dropped to 0.
    mControl.mCursor = SystemCursor::Arrow;
    mManager->MouseMoveOrDrag(111, 60);
    EXPECT_FALSE(flash.mControlCursorShown);
    EXPECT_EQ(mApp->mOverrideCursor, 0u);
    // The hand is shown once more so that leaving the widget has an override to clear.
    mControl.mCursor = SystemCursor::Hand;
    mManager->MouseMoveOrDrag(112, 60);
    mManager->MouseMoveOrDrag(500, 500);
    EXPECT_EQ(mApp->mOverrideCursor, 0u);
    EXPECT_EQ(mApp->GetCursorKind(), CURSOR_POINTER);
    mManager->RemoveWidget(&flash);
}

TEST_F(FlashWidgetTest, RendersOnlyTheUnionOfTheAreasTheControlInvalidated) {
    FlashWidget& flash = Make(100, 50, 40, 30);
    flash.mBackgroundColor = Color(255, 0, 0);
    MemoryImage screen;
    screen.Create(200, 100);
    Graphics g(&screen);
    // The widget draws in its own coordinates, so the origin is moved to its place on the screen.
    // The site's invalid areas below are absolute.
    g.Translate(100, 50);
    flash.Draw(&g);  // the first frame renders the whole widget
    ASSERT_EQ(mControl.mDrawClips.size(), 1u);
    EXPECT_EQ(BoundsText(mControl.mDrawClips[0]), "0,0,40,30");

    flash.Draw(&g);  // nothing invalid: no render
    EXPECT_EQ(mControl.mDrawClips.size(), 1u);

    // The union is 105,55 to 125,75; less the widget's origin at 100,50 that makes the expected
    // clip 5,5,25,25.
    const FlashBounds a{105, 55, 110, 60}, b{120, 70, 125, 75};
    mControl.mSite->InvalidateRect(&a);
    mControl.mSite->InvalidateRect(&b);
    // The first frame was blue all over, so a new background colour shows which pixels come from
    // the second frame.
    flash.mBackgroundColor = Color(0, 255, 0);
    flash.Draw(&g);
    ASSERT_EQ(mControl.mDrawClips.size(), 2u);
    EXPECT_EQ(BoundsText(mControl.mDrawClips[1]), "5,5,25,25");
    // The control painted only inside the clip; the background shows elsewhere.
    EXPECT_EQ(Rough(screen, 110, 60), 0x0000FFu);
    EXPECT_EQ(Rough(screen, 102, 52), 0x00FF00u);

    // A null rectangle invalidates the whole widget.
    mControl.mSite->InvalidateRect(nullptr);
    flash.Draw(&g);
    EXPECT_EQ(BoundsText(mControl.mDrawClips.back()), "0,0,40,30");
}

TEST_F(FlashWidgetTest, ATransparentBackgroundClearsTheOffscreenImage) {
    FlashWidget& flash = Make(0, 0, 8, 8);
    flash.mBackgroundColor = Color(254, 0, 0, 0);
    mControl.mDrawClips.clear();
    MemoryImage screen;
    screen.Create(8, 8);
    Graphics g(&screen);
    flash.Draw(&g);
    // The fake control covers the whole clip with opaque blue, yet the image must still be marked
    // as having transparency.
    EXPECT_TRUE(flash.GetOffscreen()->mHasTrans);
}

// Without a player the host still works: it shows its background, and a movie counts as one that ended at once.
TEST(FlashWidgetWithoutControl, ShowsTheBackgroundAndReportsTheMovieEndedAtOnce) {
    // Relies on FlashWidgetTest restoring the earlier factory; with the fake one left in place
    // this would not be null.
    ASSERT_EQ(CreateFlashControl(), nullptr);
    StandaloneImageHost host;
    ImageHost::SetCurrent(&host);
    Listener listener;
    {
        FlashWidget flash(3, &listener);
        EXPECT_FALSE(flash.HasControl());
        flash.Resize(0, 0, 4, 4);
        flash.mBackgroundColor = Color(16, 32, 48);
        EXPECT_TRUE(flash.LoadMovie("missing.swf"));
        flash.Update();
        EXPECT_EQ(listener.mEvents, std::vector<std::string>{"end 3"});
        MemoryImage screen;
        screen.Create(4, 4);
        Graphics g(&screen);
        flash.Draw(&g);
        // The channels 16, 32 and 48 are multiples of 16 already, so Rough keeps them as 0x10,
        // 0x20 and 0x30.
        EXPECT_EQ(Rough(screen, 1, 1), 0x102030u);
        // The remaining calls have no result to check; they only have to get through without a
        // control.
        flash.MouseDown(1, 1, 0, 1);
        flash.RestartMovie();
        flash.PauseMovie();
        flash.ResumeMovie();
    }
    // The inner block has destroyed the widget and the images by now, so the host was current for
    // their whole life.
    ImageHost::SetCurrent(nullptr);
}

} // namespace
} // namespace VellTest
