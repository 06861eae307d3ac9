#include "AppTestSupport.h"

using namespace VellTest;

namespace {

class ScreenSaver : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        mApp->mIsScreenSaver = true;
        mApp->mInputQueue.clear();
    }
    static std::intptr_t At(int x, int y) { return static_cast<std::intptr_t>((y & 0xFFFF) << 16 | (x & 0xFFFF)); }
    // How many WM_CLOSE the filter posted to the window since the last look.
    int PostedCloses() {
        int closes = 0;
        mApp->GetMainWindow()->PumpMessages([&](const WindowMessage& m) { closes += m.mMessage == WM_CLOSE; });
        return closes;
    }
    // Starts the filter afresh, as a new saver run would.
    void Restart() {
        mApp->mSaverClosing = false;
        mApp->mSaverMoveCount = 0;
        mApp->mInputQueue.clear();
        PostedCloses();
    }
};

} // namespace

TEST_F(ScreenSaver, ThreeSmallMovesKeepItRunningAndTheFourthCloses) {
    Send(WM_TIMER, 100);  // the first message fixes the starting point (0, 0)
    Send(WM_MOUSEMOVE, 0, At(0, 0));  // no move at all
    for (int i = 1; i <= 3; ++i) Send(WM_MOUSEMOVE, 0, At(i, 0));
    Send(WM_MOUSEMOVE, 0, At(3, 0));  // the same place again does not count
    EXPECT_EQ(PostedCloses(), 0);
    EXPECT_EQ(mApp->mInputQueue.size(), 1u);  // only the timer: moves never reach the game
    Send(WM_MOUSEMOVE, 0, At(3, 1));
    EXPECT_EQ(PostedCloses(), 1);
    // Once closing, everything goes through, the close included.
    Send(WM_CLOSE);
    EXPECT_EQ(mApp->mInputQueue.back().mMessage, WM_CLOSE);
}

TEST_F(ScreenSaver, WhatClosesWhatIsSwallowedAndWhatPasses) {
    struct Case {
        std::uint32_t mMessage;
        std::uintptr_t mWParam;
        int mCloses;
        bool mQueued;
    } const cases[] = {
        {WM_LBUTTONDOWN, 0, 1, false},   {WM_RBUTTONDOWN, 0, 1, false},       {WM_MBUTTONDOWN, 0, 1, false},
        {WM_KEYDOWN, 'A', 1, false},     {WM_SYSKEYDOWN, VK_MENU, 1, false},  {WM_CLOSE, 0, 1, false},
        {WM_ACTIVATE, 0, 1, false},      {WM_ACTIVATEAPP, 0, 1, false},       {WM_NCACTIVATE, 0, 1, false},
        {WM_ACTIVATEAPP, 1, 0, true},    {WM_KEYUP, 'A', 0, true},            {WM_TIMER, 100, 0, true},
        {WM_SYSCOMMAND, SC_SCREENSAVE, 0, false}, {WM_SYSCOMMAND, SC_CLOSE, 0, false},
        {WM_SYSCOMMAND, SC_NEXTWINDOW, 0, false}, {WM_SYSCOMMAND, SC_PREVWINDOW, 0, false},
    };
    for (const Case& c : cases) {
        Restart();
        Send(c.mMessage, c.mWParam);
        EXPECT_EQ(PostedCloses(), c.mCloses) << std::hex << c.mMessage << " " << c.mWParam;
        EXPECT_EQ(!mApp->mInputQueue.empty(), c.mQueued) << std::hex << c.mMessage << " " << c.mWParam;
    }
}

TEST_F(ScreenSaver, MonitorPowerNoiseDoesNotCloseForASecond) {
    Send(WM_SYSCOMMAND, SC_MONITORPOWER, 2);
    Send(WM_ACTIVATEAPP, 0);
    Send(WM_CLOSE);
    for (int i = 1; i <= 5; ++i) Send(WM_MOUSEMOVE, 0, At(i * 10, 0));
    EXPECT_EQ(PostedCloses(), 0);
    Send(WM_KEYDOWN, 'A');  // a key is never monitor noise
    EXPECT_EQ(PostedCloses(), 1);

    Restart();
    Advance(1000);
    Send(WM_ACTIVATEAPP, 0);
    EXPECT_EQ(PostedCloses(), 1);
}

