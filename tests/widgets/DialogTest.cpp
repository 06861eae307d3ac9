// Dialogs and the application's dialog, message-box and web-address services.
#include "engine/platform/MessageBox.h"
#include "engine/platform/WebAddress.h"
#include "engine/widgets/Dialog.h"
#include "engine/widgets/DialogButton.h"
#include "tests/widgets/AppWidgetFixture.h"
#include "tests/widgets/WidgetTestSupport.h"
#include <cctype>
#include <fstream>
#include <sstream>

namespace VellTest {
namespace {

// The line is TEXT, then the time of day (hh:mm:ss) and the tick count.
bool IsStampedLine(const std::string& line, const std::string& text) {
    // In the shape a 'd' stands for one digit and other characters for themselves. With the text
    // "first problem", the line "first problem 12:34:56 1000" matches.
    const std::string prefix = text + " ", shape = "dd:dd:dd ";
    // The <= demands at least one character after the time, so a line without a tick count fails.
    if (line.size() <= prefix.size() + shape.size() || line.compare(0, prefix.size(), prefix) != 0) return false;
    for (size_t i = prefix.size(); i < line.size(); ++i) {
        const size_t at = i - prefix.size();
        // Past the nine characters of the shape comes the tick count, where digits alone are
        // accepted.
        const char want = at < shape.size() ? shape[at] : 'd';
        // The cast matters because isdigit is undefined for negative char values other than EOF.
        if (want == 'd' ? !std::isdigit(static_cast<unsigned char>(line[i])) : line[i] != want) return false;
    }
    return true;
}

class DialogTest : public AppWidgetFixture {
protected:
    // Passes an empty header and text, so the tests vary just the id, modality, button mode and
    // footer.
    Dialog* Show(int id, bool modal, int mode, const std::string& footer = "") {
        Dialog* dialog = mApp->ShowDialog(id, modal, "", "", footer, mode);
        return dialog;
    }
    // Clicks the widget's centre, moving there first so the manager has the pointer over it before
    // the press. The widget's own position serves as the manager's coordinates, which fits
    // top-level widgets such as the dialog buttons.
    void Click(Widget* widget, int code = 1) {
        const int x = widget->mX + widget->mWidth / 2;
        const int y = widget->mY + widget->mHeight / 2;
        mManager->MouseMoveOrDrag(x, y);
        mManager->MouseDown(x, y, code);
        mManager->MouseUp(x, y, code);
    }
};

TEST_F(DialogTest, ButtonModesGiveTheirLabelsAndIds) {
    struct Case {
        int mMode;
        const char* mYes;
        const char* mNo;
    };
    // A null label means the button must not exist. In mode 3 the footer text becomes the label of
    // the single button.
    const Case cases[] = {{1, "YES", "NO"}, {2, "OK", "CANCEL"}, {3, "Go on", nullptr}, {0, nullptr, nullptr}};
    for (const Case& c : cases) {
        Dialog dialog(1, false, "H", "L", "Go on", c.mMode);
        // These two are ASSERTs because the label checks below dereference the buttons.
        ASSERT_EQ(dialog.mYesButton != nullptr, c.mYes != nullptr) << c.mMode;
        ASSERT_EQ(dialog.mNoButton != nullptr, c.mNo != nullptr) << c.mMode;
        if (c.mYes) {
            EXPECT_EQ(dialog.mYesButton->mLabel, c.mYes);
            EXPECT_EQ(dialog.mYesButton->mId, 1000);
        }
        if (c.mNo) {
            EXPECT_EQ(dialog.mNoButton->mLabel, c.mNo);
            EXPECT_EQ(dialog.mNoButton->mId, 1001);
        }
    }
    Dialog empty(1, false, "", "", "", 0);
    EXPECT_EQ(empty.GetPreferredHeight(400), 48);  // the four insets only
}

TEST_F(DialogTest, AnUnsizedDialogIsPlacedAndItsButtonsLaidOut) {
    Dialog* dialog = Show(7, false, 2);
    // The fixture's display is 800 by 600, so a width of 400 is centred at (800 - 400) / 2 = 200.
    EXPECT_EQ(dialog->mX, 200);
    EXPECT_EQ(dialog->mY, 120);
    EXPECT_EQ(dialog->mWidth, 400);
    EXPECT_EQ(dialog->mHeight, dialog->GetPreferredHeight(400));
    // The buttons sit at the bottom, above an inset of 24 and with a height of 24. Across, 24 +
    // 172 + 8 + 172 + 24 = 400, which puts the second one at 200 + 24 + 172 + 8 = 404.
    const int buttonY = 120 + dialog->mHeight - 24 - 24;
    EXPECT_EQ(dialog->mYesButton->GetRect(), Rect(224, buttonY, 172, 24));
    EXPECT_EQ(dialog->mNoButton->GetRect(), Rect(404, buttonY, 172, 24));
    // The buttons are top-level widgets directly in front of the dialog.
    auto it = std::find(mManager->mWidgets.begin(), mManager->mWidgets.end(), dialog);
    ASSERT_NE(it, mManager->mWidgets.end());
    // Either button may come first; the test does not fix their order.
    EXPECT_TRUE(*std::next(it) == dialog->mYesButton || *std::next(it) == dialog->mNoButton);
    // Moving the dialog to the back must neither lose nor duplicate a widget: the dialog and its
    // two buttons still make three.
    mManager->BringToBack(dialog);
    it = std::find(mManager->mWidgets.begin(), mManager->mWidgets.end(), dialog);
    EXPECT_EQ(std::distance(mManager->mWidgets.begin(), it), 0);
    EXPECT_EQ(mManager->mWidgets.size(), 3u);

    Dialog* single = Show(8, false, 3, "Continue");
    EXPECT_EQ(single->mYesButton->GetRect().mWidth, 400 - 48);
}

TEST_F(DialogTest, ButtonsReachTheApplicationAsDialogIdPlusOffsets) {
    Dialog* dialog = Show(7, false, 2);
    Click(dialog->mYesButton);
    // The application sees 2000 plus the dialog id for the yes button and 3000 plus it for the no
    // button, while the dialog's own result stays the plain button id, 1000 or 1001.
    EXPECT_EQ(mApp->mButtonCalls, (std::vector<std::string>{"press 2007", "release 2007"}));
    EXPECT_EQ(dialog->mResult, 1000);
    // The result is already set, so the wait just returns it. Passing false leaves the dialog open
    // for the second click; passing true below also closes it, so the pointer is not used after
    // that.
    EXPECT_EQ(dialog->WaitForResult(false), 1000);
    mApp->mButtonCalls.clear();
    Click(dialog->mNoButton, -1);
    EXPECT_EQ(mApp->mButtonCalls, (std::vector<std::string>{"press 3007", "release 3007"}));
    EXPECT_EQ(dialog->WaitForResult(true), 1001);
    EXPECT_EQ(mApp->GetDialog(7), nullptr);
}

TEST_F(DialogTest, ShowingAnOpenIdClosesTheOldDialogFirst) {
    Dialog* old = Show(5, false, 1);
    Dialog* replacement = Show(5, false, 1);
    EXPECT_NE(old, replacement);
    EXPECT_EQ(mApp->GetDialogCount(), 1);
    EXPECT_EQ(mApp->GetDialog(5), replacement);
    EXPECT_FALSE(mManager->HasWidget(old));
    // The old dialog can still be read here because its deletion is deferred, as the next check
    // confirms.
    EXPECT_EQ(old->mResult, 0);  // a wait on it ends
    EXPECT_EQ(mApp->mDeferredDeletes.size(), 1u);
    EXPECT_FALSE(mApp->CloseDialogWithId(99));
}

TEST_F(DialogTest, ClosingAModalDialogRestoresTheLayerAndTheFocus) {
    RecordingWidget field(nullptr, "field");
    field.Resize(0, 0, 100, 100);
    mManager->AddWidget(&field);
    // Focus is given before the dialog opens so that there is something to restore when it closes.
    mManager->SetFocus(&field);
    Dialog* dialog = Show(3, true, 2);
    EXPECT_EQ(mManager->mBaseModalWidget, dialog);
    EXPECT_EQ(mManager->mFocusWidget, nullptr);
    // The field covers (10,10), but it lies below the modal dialog and so cannot be hit until that
    // closes.
    EXPECT_EQ(mManager->GetWidgetAt(10, 10), nullptr);
    EXPECT_EQ(mApp->mModalOpened, 1);
    mApp->CloseDialogWithId(3);
    EXPECT_EQ(mApp->mModalClosed, 1);
    EXPECT_EQ(mManager->mBaseModalWidget, nullptr);
    EXPECT_EQ(mManager->mFocusWidget, &field);
    EXPECT_EQ(mManager->GetWidgetAt(10, 10), &field);
    // The field lives on the stack and the manager outlasts this function, so it must be taken out
    // first.
    mManager->RemoveWidget(&field);
}

TEST_F(DialogTest, DraggingStopsPastTheEdgeAndTheGrabPointMovesWithIt) {
    // Mode 0 has no buttons, so the press lands on the dialog itself.
    Dialog* dialog = Show(4, false, 0);
    mManager->MouseMoveOrDrag(300, 130);
    mManager->MouseDown(300, 130, 1);
    mManager->MouseMoveOrDrag(800, 130);
    // The grab point is 100 from the left edge, so the pointer at 800 asks for x = 700. The dialog
    // stops with 8 pixels past the screen edge, at 408.
    EXPECT_EQ(dialog->mX, 800 - 400 + 8);
    EXPECT_EQ(dialog->mY, 120);
    mManager->MouseMoveOrDrag(790, 130);  // back by 10: the dialog follows at once
    // A grab point still at 100 would ask for 690 and leave the dialog stuck at 408. Here it has
    // moved to 790 - 399 = 391, so there is no overshoot to retrace.
    EXPECT_EQ(dialog->mX, 399);
    mManager->MouseMoveOrDrag(0, 0);
    // The same 8 pixels are allowed past the left and top edges.
    EXPECT_EQ(dialog->mX, -8);
    EXPECT_EQ(dialog->mY, -8);
    mManager->MouseUp(0, 0, 1);
    mManager->MouseMoveOrDrag(100, 100);
    EXPECT_EQ(dialog->mX, -8);

    mManager->MouseDown(100, 20, 2);  // a double click starts no drag
    mManager->MouseMoveOrDrag(200, 200);
    // A drag from (100,20) to (200,200) would have moved x to 92.
    EXPECT_EQ(dialog->mX, -8);
    mManager->MouseUp(200, 200, 2);
}

TEST_F(DialogTest, WaitingEndsWhenTheDialogGoesWithoutAButton) {
    Dialog* removed = Show(1, false, 2);
    // Taken out of the manager without a button or a close, so the wait reports kNoResult rather
    // than a button id.
    mManager->RemoveWidget(removed);
    EXPECT_EQ(removed->WaitForResult(false), Dialog::kNoResult);

    // Closed without being removed: the dialog stays on screen, but the wait must still end.
    Dialog* kept = Show(2, false, 2);
    RecordingWidget closer(nullptr, "closer");
    // The wait runs updates itself, so this hook is called from inside it and closes the dialog on
    // the third one.
    closer.mOnUpdate = [&] {
        if (closer.mUpdates == 3) mApp->CloseDialogEx(2, false, false);
    };
    mManager->AddWidget(&closer);
    // Closing sets the result to 0, which ends the wait even though the dialog is still in the
    // manager.
    EXPECT_EQ(kept->WaitForResult(false), 0);
    EXPECT_TRUE(mManager->HasWidget(kept));
    mManager->RemoveWidget(&closer);
    mManager->RemoveWidget(kept);
    // This kind of close neither removes nor deletes the dialog, so the test does both.
    delete kept;
}

TEST_F(DialogTest, WaitingSurvivesTheDialogBeingDeletedUnderIt) {
    // A game update closes the dialog by id (which deletes it when the loop unwinds) while a script waits on it.
    Dialog* dialog = Show(6, true, 2);
    Dialog* other = nullptr;
    RecordingWidget closer(nullptr, "closer");
    closer.mOnUpdate = [&] {
        // Acts on a single update, so the close and reopen happen once however many updates the
        // wait runs.
        if (closer.mUpdates != 2) return;
        mApp->CloseDialogWithId(6);
        other = Show(6, false, 2);  // the id is taken again: the finished wait must not close the new dialog
    };
    mManager->AddWidget(&closer);
    // The dialog may be gone when this returns, so just the returned value is used.
    EXPECT_EQ(dialog->WaitForResult(true), 0);
    EXPECT_EQ(mApp->GetDialog(6), other);
    mManager->RemoveWidget(&closer);
}

TEST_F(DialogTest, ScreenSaverModeLogsMessagesInsteadOfShowingThem) {
    const auto previous = std::filesystem::current_path();
    // The log is opened below by a relative name, so the test works in its own folder. The
    // previous directory is restored before the checks and before TearDown deletes the folder.
    std::filesystem::current_path(mFolder);
    // Leftover content from an earlier run. The first message must replace it, while the second
    // must be added after the first.
    std::ofstream("ScrError.txt") << "old run\n";
    int boxes = 0;
    // The hook answers IDCANCEL, so the IDOK expected below cannot have come from a box.
    SetMessageBoxHook([&](const MessageBoxRequest&) { return ++boxes, IDCANCEL; });
    mApp->mIsScreenSaver = true;
    EXPECT_EQ(mApp->MsgBox("first problem", "Caption", MB_OKCANCEL), IDOK);
    mApp->PopupErrorW(L"second problem");
    SetMessageBoxHook({});
    std::stringstream content;
    content << std::ifstream("ScrError.txt").rdbuf();
    std::filesystem::current_path(previous);
    EXPECT_EQ(boxes, 0);
    std::string first, second, rest;
    std::getline(content, first);
    std::getline(content, second);
    std::getline(content, rest);
    // The text, the time of day and the tick count.
    EXPECT_TRUE(IsStampedLine(first, "first problem")) << first;
    EXPECT_TRUE(IsStampedLine(second, "second problem")) << second;
    EXPECT_TRUE(rest.empty());
}

TEST_F(DialogTest, MessageBoxesGoThroughThePlatformBox) {
    std::vector<std::string> seen;
    // Records what reaches the platform box, so the wide and narrow calls can be compared as the
    // same kind of request.
    SetMessageBoxHook([&](const MessageBoxRequest& request) {
        seen.push_back(request.mCaption + ": " + request.mText);
        return IDNO;
    });
    EXPECT_EQ(mApp->MsgBoxW(L"Sure?", L"Question", MB_YESNO), IDNO);
    // A press with no matching release, as when a box opens in between and the manager does not
    // see the button go up.
    mManager->MouseDown(5, 5, 1);
    mApp->PopupError("Broken");
    EXPECT_EQ(mManager->mHeldButtons, 0);  // no button stays held after a box
    // Once shutdown is set, a popup must not reach the box, which is why just two entries are
    // expected.
    mApp->mShutdown = true;
    mApp->PopupError("After shutdown");
    mApp->mShutdown = false;
    SetMessageBoxHook({});
    EXPECT_EQ(seen, (std::vector<std::string>{"Question: Sure?", "FATAL ERROR: Broken"}));
}

TEST_F(DialogTest, InputTypedWhileABoxWasUpIsDropped) {
    PlatformWindow* window = mApp->GetMainWindow();
    ASSERT_NE(window, nullptr);
    // Posting from inside the hook puts the messages in the window's queue while the box counts as
    // open. The character and the mouse press must be discarded, but the timer message has to
    // survive.
    SetMessageBoxHook([&](const MessageBoxRequest&) {
        window->PostMessage(WindowMessage{1, WM_CHAR, 'y', 0});
        window->PostMessage(WindowMessage{1, WM_TIMER, 7, 0});
        window->PostMessage(WindowMessage{1, WM_LBUTTONDOWN, 1, 0});
        return IDYES;
    });
    EXPECT_EQ(mApp->MsgBox("Quit?", "Question", MB_YESNO), IDYES);
    SetMessageBoxHook({});
    std::vector<std::uint32_t> left;
    // Empties the queue to see what the box left behind.
    window->PumpMessages([&left](const WindowMessage& message) { left.push_back(message.mMessage); });
    EXPECT_EQ(left, std::vector<std::uint32_t>{WM_TIMER});
}

class WebAddressTest : public AppWidgetFixture {
protected:
    void SetUp() override {
        AppWidgetFixture::SetUp();
        // Replaces the real opener, so no browser starts. Returning true reports that the address
        // was opened.
        SetWebAddressOpener([this](const std::string& address) {
            mOpened.push_back(address);
            return true;
        });
    }
    void TearDown() override {
        // The opener captures this fixture, so it is cleared before the fixture goes away.
        SetWebAddressOpener({});
        AppWidgetFixture::TearDown();
    }
    // Timer messages every 10 ms through the main loop's input handling.
    void Ticks(int count) {
        // One tick is 10 ms, so 100 ticks make a second. The clock moves before the message is
        // sent, and the queue is drained before the next step, so each timer message is handled at
        // its own time.
        for (int i = 0; i < count; ++i) {
            mClock.AdvanceMillis(10);
            mApp->AppWindowProc(WindowMessage{1, WM_TIMER, 0, 0});
            while (mApp->HandleQueuedInput()) {
            }
        }
    }
    std::vector<std::string> mOpened;
};

TEST_F(WebAddressTest, OnlyHttpAddressesAreOpened) {
    // The scheme is matched without regard to case, something must follow it, and a space or line
    // break makes the address unacceptable.
    const std::pair<const char*, bool> cases[] = {
        {"http://example.com/a?b=c", true}, {"HTTPS://example.com", true}, {"https://", false},
        {"ftp://example.com", false},       {"file:///etc/passwd", false}, {"-h", false},
        {"http://a b", false},              {"http://a\nb", false},        {"", false},
    };
    for (const auto& [address, ok] : cases) EXPECT_EQ(IsOpenableWebAddress(address), ok) << address;
    // A refused address must leave nothing pending and not reach the opener.
    EXPECT_FALSE(mApp->OpenURL("ftp://example.com"));
    EXPECT_FALSE(mApp->mURLPending);
    EXPECT_TRUE(mOpened.empty());
}

TEST_F(WebAddressTest, ASecondRequestForThePendingAddressStartsNothing) {
    EXPECT_TRUE(mApp->OpenURL("http://example.com"));
    // The repeat still returns true, although the opener ran just once.
    EXPECT_TRUE(mApp->OpenURL("http://example.com"));
    EXPECT_EQ(mOpened.size(), 1u);
    // Switching to the browser counts as opened at once.
    mApp->AppWindowProc(WindowMessage{1, WM_ACTIVATEAPP, 0, 0});
    EXPECT_FALSE(mApp->mURLPending);
}

TEST_F(WebAddressTest, StayingInFrontForTwelveSecondsCountsAsFailed) {
    Ticks(1);
    mApp->OpenURL("https://example.com", true);
    // 1190 ticks are 11.9 seconds, just short of the limit; the next 20 carry it to 12.1.
    Ticks(1190);
    EXPECT_TRUE(mApp->mURLPending);
    Ticks(20);
    EXPECT_FALSE(mApp->mURLPending);
    EXPECT_FALSE(mApp->mShutdown);  // quitting was asked only for success
}

TEST_F(WebAddressTest, LosingTheFrontAfterEightSecondsCountsAsOpened) {
    Ticks(1);
    mApp->OpenURL("https://example.com", true);
    mApp->mActive = false;  // as a browser in front would leave it, without the activation message
    // 7.9 seconds is still too early even with the application inactive; at 8.1 the request counts
    // as opened.
    Ticks(790);
    EXPECT_TRUE(mApp->mURLPending);
    Ticks(20);
    EXPECT_FALSE(mApp->mURLPending);
    // The second argument to OpenURL asked to quit on success, so shutdown follows here, unlike in
    // the failed case.
    EXPECT_TRUE(mApp->mShutdown);
}

} // namespace
} // namespace VellTest
