// The road from SDL's event queue to window messages, under SDL's dummy video driver.
#include "engine/platform/PlatformWindow.h"
#include "engine/platform/sdl/SdlTestEvents.h"
#include <gtest/gtest.h>
#include <vector>

using namespace Vell;

namespace {

// The tests push synthetic SDL events at a real window, pump it, and compare the messages that
// come out by kind, wParam and order. GoogleTest builds a new fixture, and so a new window, for
// each test, and what creating it queued is thrown away before the test body runs. Within one
// test, held buttons carry over from one event to the next, so the order of pushes shapes the
// expected values.
class EventTranslation : public ::testing::Test {
protected:
    void SetUp() override {
        mWindow = CreateSdlWindow();
        WindowDesc desc;
        // The lone byte E9 is e-acute in Windows-1252 and not valid UTF-8, so every test also
        // creates its window with a non-ASCII title.
        desc.mTitle = "Test \xE9";
        ASSERT_TRUE(mWindow->Create(desc));
        // Messages left from creation would show up in the first Pump and upset its exact count.
        Drain();
    }

    void Drain() { mWindow->PumpMessages([](const WindowMessage&) {}); }

    // Messages of the kinds a test looks at; window housekeeping (paint, move) is left out.
    std::vector<WindowMessage> Pump() {
        std::vector<WindowMessage> out;
        mWindow->PumpMessages([&](const WindowMessage& m) {
            // WM_TIMER is dropped here as well, so a test that wants timers has to call
            // PumpMessages itself.
            if (m.mMessage != WM_PAINT && m.mMessage != WM_MOVE && m.mMessage != WM_TIMER) out.push_back(m);
        });
        return out;
    }

    WindowHandle Handle() const { return mWindow->GetHandle(); }

    std::unique_ptr<PlatformWindow> mWindow;
};

struct Expected {
    std::uint32_t mMessage;
    std::uintptr_t mWParam;
};

// The size check comes first because ASSERT_EQ returns on a mismatch, which keeps the loop from
// indexing past the shorter list. It returns from this helper only; the calling test carries on.
// lParam is not compared.
void ExpectMessages(const std::vector<WindowMessage>& got, const std::vector<Expected>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].mMessage, want[i].mMessage) << "message " << i;
        EXPECT_EQ(got[i].mWParam, want[i].mWParam) << "message " << i;
    }
}

} // namespace

TEST_F(EventTranslation, KeysKeepVirtualKeyNumbers) {
    struct Row {
        const char* mName;
        int mVirtualKey;
    };
    // Left Shift and Right Ctrl are expected as the codes that name no side. Keypad 7 is 0x60 + 7
    // = 0x67, distinct from the '7' of the top row.
    const Row rows[] = {{"A", 'A'},         {"Z", 'Z'},       {"5", '5'},        {"F1", VK_F1},
                        {"F11", VK_F11},    {"Escape", VK_ESCAPE}, {"Left", VK_LEFT}, {"Delete", VK_DELETE},
                        {"Left Shift", VK_SHIFT}, {"Right Ctrl", VK_CONTROL}, {"Keypad 7", VK_NUMPAD0 + 7},
                        {"[", VK_OEM_4}};
    for (const Row& row : rows) {
        ASSERT_TRUE(PushTestKey(Handle(), row.mName, true)) << row.mName;
        ASSERT_TRUE(PushTestKey(Handle(), row.mName, false)) << row.mName;
        const auto got = Pump();
        // Some keys put a WM_CHAR between press and release, Escape for one, so only the first and
        // last messages are checked.
        ASSERT_GE(got.size(), 2u) << row.mName;
        EXPECT_EQ(got.front().mMessage, WM_KEYDOWN) << row.mName;
        EXPECT_EQ(got.front().mWParam, static_cast<std::uintptr_t>(row.mVirtualKey)) << row.mName;
        EXPECT_EQ(got.back().mMessage, WM_KEYUP) << row.mName;
        // Bit 31 of lParam is the Win32 transition flag, set when a key is released.
        EXPECT_NE(got.back().mLParam & (1u << 31), 0) << row.mName;
    }
}

TEST_F(EventTranslation, CharactersFromTextAndControlKeys) {
    // Text arrives as UTF-8 and is handed on as Windows-1252 bytes, one message each.
    PushTestText(Handle(), "a\xC3\xA9\xE2\x82\xAC");  // a, e-acute, euro sign
    // Six bytes make three messages: 61 stays 'a', C3 A9 is U+00E9 and becomes E9, E2 82 AC is
    // U+20AC and becomes 80.
    ExpectMessages(Pump(), {{WM_CHAR, 'a'}, {WM_CHAR, 0xE9}, {WM_CHAR, 0x80}});

    // No text event is pushed for these keys, so each WM_CHAR has to come from the key press
    // itself, right after its WM_KEYDOWN.
    PushTestKey(Handle(), "Backspace", true);
    PushTestKey(Handle(), "Return", true);
    PushTestKey(Handle(), "Tab", true);
    PushTestKey(Handle(), "Escape", true);
    ExpectMessages(Pump(), {{WM_KEYDOWN, VK_BACK}, {WM_CHAR, 8}, {WM_KEYDOWN, VK_RETURN}, {WM_CHAR, 13},
                            {WM_KEYDOWN, VK_TAB}, {WM_CHAR, 9}, {WM_KEYDOWN, VK_ESCAPE}, {WM_CHAR, 27}});

    // Ctrl+C makes the control character 3; the text event that may follow is not doubled.
    PushTestKey(Handle(), "C", true, {false, true, false});
    PushTestText(Handle(), "c");
    // C is the third letter, hence 3. A 'c' let through from the text event would be a third
    // message and fail the count.
    ExpectMessages(Pump(), {{WM_KEYDOWN, 'C'}, {WM_CHAR, 3}});
}

TEST_F(EventTranslation, AltMakesSystemKeys) {
    PushTestKey(Handle(), "Left Alt", true, {false, false, true});
    PushTestKey(Handle(), "R", true, {false, false, true});
    PushTestKey(Handle(), "R", false, {false, false, true});
    PushTestKey(Handle(), "Return", true, {false, false, true});
    // Pushed without the Alt modifier, yet the release of Alt itself still counts as a system key.
    PushTestKey(Handle(), "Left Alt", false);
    ExpectMessages(Pump(), {{WM_SYSKEYDOWN, VK_MENU},
                            {WM_SYSKEYDOWN, 'R'},
                            {WM_SYSCHAR, 'r'},
                            {WM_SYSKEYUP, 'R'},
                            {WM_SYSKEYDOWN, VK_RETURN},
                            {WM_SYSCHAR, 13},
                            {WM_SYSKEYUP, VK_MENU}});
    // F10 alone is a system key too.
    PushTestKey(Handle(), "F10", true);
    // No WM_SYSCHAR follows, since F10 has no character.
    ExpectMessages(Pump(), {{WM_SYSKEYDOWN, VK_F10}});
}

TEST_F(EventTranslation, MouseButtonsDoubleClicksAndWheel) {
    PushTestMouseMove(Handle(), 120, 340);
    PushTestMouseButton(Handle(), 1, true, 1, 120, 340);
    PushTestMouseButton(Handle(), 1, false, 1, 120, 340);
    // The click count of 2 turns this press into a double click. The left button is not released
    // again, so MK_LBUTTON stays in every later wParam, even that of the right button's release.
    PushTestMouseButton(Handle(), 1, true, 2, 120, 340);
    PushTestMouseButton(Handle(), 3, true, 2, 10, 20);
    PushTestMouseButton(Handle(), 3, false, 2, 10, 20);
    // A count of 3 is an ordinary press again, not a double click.
    PushTestMouseButton(Handle(), 2, true, 3, 10, 20);
    const auto got = Pump();
    ExpectMessages(got, {{WM_MOUSEMOVE, 0},
                         {WM_LBUTTONDOWN, MK_LBUTTON},
                         {WM_LBUTTONUP, 0},
                         {WM_LBUTTONDBLCLK, MK_LBUTTON},
                         {WM_RBUTTONDBLCLK, MK_LBUTTON | MK_RBUTTON},
                         {WM_RBUTTONUP, MK_LBUTTON},
                         {WM_MBUTTONDOWN, MK_LBUTTON | MK_MBUTTON}});
    // lParam packs x in the low word and y in the high word.
    EXPECT_EQ(SignedLowWord(got[1].mLParam), 120);
    EXPECT_EQ(SignedHighWord(got[1].mLParam), 340);

    PushTestWheel(Handle(), 1);
    PushTestWheel(Handle(), -2);
    const auto wheel = Pump();
    ASSERT_EQ(wheel.size(), 2u);
    EXPECT_EQ(wheel[0].mMessage, WM_MOUSEWHEEL);
    // One notch is 120 in the high word of wParam, so -2 gives -240 and the word must be read as
    // signed.
    EXPECT_EQ(SignedHighWord(static_cast<std::intptr_t>(wheel[0].mWParam)), 120);
    EXPECT_EQ(SignedHighWord(static_cast<std::intptr_t>(wheel[1].mWParam)), -240);
}

TEST_F(EventTranslation, WindowStateMessages) {
    PushTestWindowEvent(Handle(), TestWindowEvent::FocusLost);
    PushTestWindowEvent(Handle(), TestWindowEvent::FocusGained);
    PushTestWindowEvent(Handle(), TestWindowEvent::Minimised);
    PushTestWindowEvent(Handle(), TestWindowEvent::Restored);
    PushTestWindowEvent(Handle(), TestWindowEvent::Maximised);
    PushTestWindowEvent(Handle(), TestWindowEvent::Close);
    // For WM_ACTIVATEAPP wParam is 1 on gaining focus and 0 on losing it; for WM_SIZE it is the
    // kind of change.
    ExpectMessages(Pump(), {{WM_ACTIVATEAPP, 0},
                            {WM_ACTIVATEAPP, 1},
                            {WM_SIZE, SIZE_MINIMIZED},
                            {WM_SIZE, SIZE_RESTORED},
                            {WM_SIZE, SIZE_MAXIMIZED},
                            {WM_CLOSE, 0}});
}

TEST_F(EventTranslation, PostedMessagesAndTimerComeAfterWaitingInput) {
    mWindow->SetTimer(100, 0);  // interval 0: off
    // Posted before the key is pushed but expected after it, because waiting input is delivered
    // ahead of posted messages.
    mWindow->PostMessage(WindowMessage{Handle(), WM_REGISTERED_FIRST + 1, 0, 0});
    PushTestKey(Handle(), "A", true);
    ExpectMessages(Pump(), {{WM_KEYDOWN, 'A'}, {WM_REGISTERED_FIRST + 1, 0}});

    mWindow->SetTimer(100, 1);
    std::vector<WindowMessage> timers;
    // A timer is due once its interval has passed; one pump makes at most one.
    while (timers.empty())
        mWindow->PumpMessages([&](const WindowMessage& m) {
            if (m.mMessage == WM_TIMER) timers.push_back(m);
        });
    // The loop stops after the first pump that delivers a timer, so this counts the timers of that
    // single pump.
    ASSERT_EQ(timers.size(), 1u);
    // The id given to SetTimer comes back as wParam.
    EXPECT_EQ(timers[0].mWParam, 100u);
}
