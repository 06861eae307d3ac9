// The developer windows in the game application, driven with the pointer and keys while their modal loop runs: the
// text window of a long dump scrolls to its last line, resizes by its corner and closes with OK; the scene's choice
// menu of many names scrolls with its bar so that the last name can be chosen.
#include "engine/app/AppDisplay.h"
#include "engine/graphics/Font.h"
#include "engine/platform/Clock.h"
#include "engine/platform/PlatformWindow.h"
#include "engine/platform/WindowMessages.h"
#include "engine/widgets/DialogButton.h"
#include "engine/widgets/ListWidget.h"
#include "engine/widgets/ScrollbarWidget.h"
#include "engine/widgets/WidgetManager.h"
#include "game/scene/DevWindows.h"
#include "game/scene/GameApp.h"
#include "game/script/Quest.h"
#include "tests/scene/FixtureGame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Vell;

namespace {
namespace devwindows {

// The game, with a hook that runs after every update: the test's hand while a modal window holds the loop.
class HookedGame : public GameApp {
public:
    void UpdateFrame() override {
        GameApp::UpdateFrame();
        if (mOnUpdate) mOnUpdate();
    }
    std::function<void()> mOnUpdate;
};

class DevWindows : public ::testing::Test, protected VellTest::FixtureGame {
protected:
    void SetUp() override {
        SetTickSource(&mClock);
        mApp = std::make_unique<HookedGame>();
        StartGame(*mApp, CreateNullWindow(), std::make_unique<NullDisplay>(800, 600));
        EnterFirstScene(*mApp);
        ASSERT_NE(mApp->mCurrentQuest, nullptr);
    }
    void TearDown() override {
        mApp.reset();
        SetTickSource(nullptr);
    }

    WidgetManager& Manager() { return *mApp->GetWidgetManager(); }
    // A left click at a point of the screen, as the pointer makes it.
    void Click(int x, int y) {
        Manager().MouseMove(x, y);
        Manager().MouseDown(x, y, 1);
        Manager().MouseUp(x, y, 1);
    }
    // Runs `steps` one per update while the modal window is open; a step returns true when it is done.
    void RunSteps(std::vector<std::function<bool()>> steps) {
        mSteps = std::move(steps);
        mApp->mOnUpdate = [this] {
            if (mUpdates > 5000) return;
            if (mNextStep < mSteps.size() && mSteps[mNextStep]()) ++mNextStep;
            // A window that never closes must not hold the test for ever.
            if (++mUpdates > 5000) {
                ADD_FAILURE() << "the window was never closed";
                mApp->CloseDialogWithId(TextWindow::kId);
                mApp->CloseDialogWithId(4567);
            }
        };
    }

    ManualTickSource mClock;
    std::unique_ptr<HookedGame> mApp;
    int mUpdates = 0;
    std::vector<std::function<bool()>> mSteps;
    std::size_t mNextStep = 0;
};

TEST_F(DevWindows, LongDumpScrollsToItsLastLineResizesAndClosesWithOk) {
    std::string dump;
    for (int i = 0; i < 500; ++i) dump += "  - line " + std::to_string(i) + "\r\n";
    TextWindow* window = nullptr;
    int firstPage = 0, shrunkHeight = 0;
    RunSteps({
        [&] {
            window = dynamic_cast<TextWindow*>(mApp->GetDialog(TextWindow::kId));
            if (!window) return false;
            EXPECT_EQ(window->mList->GetLineCount(), 500);
            EXPECT_EQ(window->mList->GetLine(499), "  - line 499");
            EXPECT_EQ(window->mList->mFont, mApp->DeveloperFont());
            EXPECT_EQ(window->FirstVisibleLine(), 0);
            firstPage = window->LastVisibleLine();
            EXPECT_GT(firstPage, 10);
            EXPECT_LT(firstPage, 100);
            EXPECT_TRUE(window->mScrollbar->mVisible) << "the text overflows";
            return true;
        },
        [&] {
            // Page Down, then the wheel, take the view down to the end and no further.
            Manager().KeyDown(VK_NEXT);
            EXPECT_GT(window->LastVisibleLine(), firstPage);
            for (int i = 0; i < 200 && window->LastVisibleLine() < 499; ++i) Manager().MouseWheel(-1);
            EXPECT_EQ(window->LastVisibleLine(), 499);
            Manager().MouseWheel(-1);
            EXPECT_EQ(window->LastVisibleLine(), 499);
            Manager().KeyDown(VK_HOME);
            EXPECT_EQ(window->FirstVisibleLine(), 0);
            Manager().KeyDown(VK_END);
            EXPECT_EQ(window->LastVisibleLine(), 499);
            return true;
        },
        [&] {
            // Dragging the bar's thumb from the top to the bottom shows the last line too.
            Manager().KeyDown(VK_HOME);
            ScrollbarWidget& bar = *window->mScrollbar;
            const int x = window->mX + bar.mX + bar.mWidth / 2;
            const int top = window->mY + bar.mY;
            Manager().MouseMove(x, top + bar.GetThumbPosition() + bar.GetThumbSize() / 2);
            Manager().MouseDown(x, top + bar.GetThumbPosition() + bar.GetThumbSize() / 2, 1);
            Manager().MouseDrag(x, top + bar.mHeight + 40);
            Manager().MouseUp(x, top + bar.mHeight + 40, 1);
            EXPECT_EQ(window->LastVisibleLine(), 499);
            return true;
        },
        [&] {
            // The corner resizes the window; the text follows it and the button stays centred at the bottom.
            const int cornerX = window->mX + window->mWidth - 4, cornerY = window->mY + window->mHeight - 4;
            const int listHeight = window->mList->mHeight;
            Manager().MouseMove(cornerX, cornerY);
            Manager().MouseDown(cornerX, cornerY, 1);
            Manager().MouseDrag(cornerX - 200, cornerY - 150);
            Manager().MouseUp(cornerX - 200, cornerY - 150, 1);
            shrunkHeight = window->mHeight;
            EXPECT_EQ(window->mList->mHeight, listHeight - 150);
            EXPECT_EQ(window->mScrollbar->mX + window->mScrollbar->mWidth, window->mWidth - 8);
            EXPECT_EQ(window->mYesButton->mX + 50, window->mX + window->mWidth / 2);
            EXPECT_EQ(window->mYesButton->mY, window->mY + window->mHeight - 48);
            return true;
        },
        [&] {
            Click(window->mYesButton->mX + 50, window->mYesButton->mY + 20);
            return true;
        },
    });
    mApp->ShowTextWindow(dump, "Objects:");
    EXPECT_EQ(mApp->GetDialog(TextWindow::kId), nullptr);
    EXPECT_EQ(mApp->GetDialogCount(), 0);
    EXPECT_GT(shrunkHeight, 0);
}

// F5 held in the debug mode opens the objects window from the scene's update; while it is open the main loop runs
// on inside it, and the scene waits: it neither moves nor opens another window for the key still held. Released,
// the key opens nothing more.
TEST_F(DevWindows, HeldF5OpensOneObjectsWindowAndTheSceneWaitsWhileItIsOpen) {
    mApp->mConfig.mDebugMode = true;
    Quest* scene = mApp->mCurrentQuest;
    int sceneUpdates = 0, openedAt = 0;
    std::vector<int> dialogCounts;
    RunSteps({
        [&] {
            if (!mApp->GetDialog(TextWindow::kId)) return false;
            sceneUpdates = scene->mUpdateCount;
            openedAt = mUpdates;
            return true;
        },
        [&] {
            dialogCounts.push_back(mApp->GetDialogCount());
            return mUpdates > openedAt + 20;
        },
        [&] {
            Manager().mKeyDown[VK_F5] = false;
            mApp->GetDialog(TextWindow::kId)->KeyDown(VK_RETURN);
            return true;
        },
    });
    Manager().mKeyDown[VK_F5] = true;
    mApp->UpdateFrameF(1.0f);  // the scene's step of an update
    EXPECT_EQ(scene->mUpdateCount, sceneUpdates) << "the scene went on while its window was open";
    EXPECT_EQ(dialogCounts, std::vector<int>(dialogCounts.size(), 1)) << "the held key opened another window";
    EXPECT_GT(dialogCounts.size(), 10u);
    EXPECT_EQ(mApp->GetDialogCount(), 0);
    mApp->UpdateFrameF(1.0f);
    EXPECT_EQ(scene->mUpdateCount, sceneUpdates + 1);
    EXPECT_EQ(mApp->GetDialogCount(), 0);
}

TEST_F(DevWindows, ChoiceMenuOfSixtyNamesReachesItsLastName) {
    std::vector<std::string> names;
    for (int i = 0; i < 60; ++i) names.push_back("object_" + std::to_string(i));
    RunSteps({
        [&] {
            Dialog* dialog = mApp->GetDialog(4567);
            if (!dialog) return false;
            ListWidget* list = nullptr;
            ScrollbarWidget* bar = nullptr;
            for (Widget* child : dialog->mWidgets) {
                if (auto* l = dynamic_cast<ListWidget*>(child)) list = l;
                if (auto* b = dynamic_cast<ScrollbarWidget*>(child)) bar = b;
            }
            if (!list || !bar) {
                ADD_FAILURE() << "the menu has no list with a scroll bar";
                dialog->mResult = Dialog::ID_OK;
                return true;
            }
            EXPECT_EQ(list->mFont, mApp->DeveloperFont());
            EXPECT_LE(list->mHeight, 500);
            EXPECT_TRUE(bar->mVisible) << "sixty names do not fit";
            // Drag the thumb to the end, then pick the last name and press OK.
            const int x = dialog->mX + bar->mX + bar->mWidth / 2;
            const int thumb = dialog->mY + bar->mY + bar->GetThumbPosition() + bar->GetThumbSize() / 2;
            Manager().MouseMove(x, thumb);
            Manager().MouseDown(x, thumb, 1);
            Manager().MouseDrag(x, dialog->mY + bar->mY + bar->mHeight + 40);
            Manager().MouseUp(x, dialog->mY + bar->mY + bar->mHeight + 40, 1);
            const int itemHeight = list->mFont->GetHeight();
            const int lastY = dialog->mY + list->mY + 4 + static_cast<int>((59 - list->mPosition) * itemHeight) +
                              itemHeight / 2;
            EXPECT_LT(lastY, dialog->mY + list->mY + list->mHeight) << "the last name is in view";
            Click(dialog->mX + list->mX + 20, lastY);
            Click(dialog->mYesButton->mX + dialog->mYesButton->mWidth / 2,
                  dialog->mYesButton->mY + dialog->mYesButton->mHeight / 2);
            return true;
        },
    });
    EXPECT_EQ(mApp->mCurrentQuest->ShowChoiceMenu(100, 100, names), 59);
    EXPECT_EQ(mApp->GetDialogCount(), 0);
}

} // namespace devwindows
} // namespace
