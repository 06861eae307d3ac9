// The idle test on a real X server: the server's screen-saver timeout (one minute, as the test's server is started)
// sets the limit, and the windowed game goes idle once no input came for that long.
#include "engine/app/DevDiagnostics.h"
#include "engine/platform/PlatformWindow.h"
#include "tests/app/AppTestSupport.h"

namespace VellTest {
namespace {

using IdleOnX11 = AppFixture;

TEST_F(IdleOnX11, TheServersScreenSaverTimeoutSetsTheIdleLimit) {
    // The game's window on the X server, as SDL's x11 driver makes it.
    auto window = CreateSdlWindow();
    ASSERT_TRUE(window->Create(WindowDesc{}));
    ASSERT_TRUE(mApp->mIsWindowed);
    mApp->mLastInputTime = Now();
    mApp->CheckIdle(Now());
    EXPECT_EQ(mApp->Diagnostics().mIdleLimitMs, 58000);
    EXPECT_FALSE(mApp->IsIdle());
    Advance(58001);
    mApp->CheckIdle(Now());
    EXPECT_TRUE(mApp->IsIdle());
    // Input ends it.
    mApp->mLastInputTime = Now();
    Advance(1000);
    mApp->CheckIdle(Now());
    EXPECT_FALSE(mApp->IsIdle());
}

} // namespace
} // namespace VellTest
