/*
 * Builds the two playback dialogs, lets the player pick a point to fast-forward to, and hands that
 * choice to the application. Each dialog owns its widgets and gives plain pointers to its own
 * manager, so every destructor detaches them first. Keys, buttons and widget callbacks end in
 * Accept or Close. Closing only raises a flag, readable through IsClosed, so a dialog outlives its
 * own callbacks. In the marker list the index of a line looks up the update count to jump to.
 */
#include "engine/app/DemoDialogs.h"
#include "engine/app/VellAppBase.h"
#include "engine/graphics/SysFont.h"
#include "engine/widgets/Dialog.h"
#include "engine/widgets/DialogButton.h"
#include "engine/widgets/EditWidget.h"
#include "engine/widgets/ListWidget.h"
#include "engine/widgets/ScrollbarWidget.h"
#include "engine/widgets/WidgetManager.h"
#include <algorithm>
#include <cstdio>

namespace Vell {

namespace {

// Dialog units of the dialogs' 8-point font: a quarter of its average character width across, an eighth of its
// height down.
int UnitsAcross(int units) { return units * 3 / 2; }
// Multiplying first keeps the fraction until the end: 10 units give 130 / 8 = 16 pixels, where 13
// / 8 taken first would give 10.
int UnitsDown(int units) { return units * 13 / 8; }

constexpr int kInset = 8;

} // namespace

std::string DemoTimeBeforeEnd(int totalUpdates, int update, int frameTime) {
    // The frame time is in milliseconds: 18000 updates left at 10 ms are 180 seconds, shown as
    // 00:03:00. The product is taken in 64 bits, and an update past the end counts as zero.
    const long long seconds = std::max(0LL, static_cast<long long>(totalUpdates - update) * frameTime / 1000);
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

DemoDialog::DemoDialog(VellAppBase& app, const std::string& caption, int widthUnits, int heightUnits,
                       int buttonMode)
    : mApp(app), mManager(std::make_unique<WidgetManager>(nullptr)),
      // No application behind the manager: the dialog's widgets reach neither the clipboard nor the cursor, whose
      // answers a replayed run takes from the recording.
      mPanel(std::make_unique<Dialog>(0, true, caption, std::string(), std::string(), buttonMode)),
      mFont(std::make_unique<SysFont>("Tahoma", 8)) {
    mPanel->mDialogListener = this;
    mPanel->mBackgroundInsets = Insets{kInset, kInset, kInset, kInset};
    mPanel->mSpaceAfterHeader = 4;
    SysFont captionFont("Tahoma", 10, SysFont::ANSI_CHARSET);
    mPanel->SetHeaderFont(&captionFont);
    mPanel->SetButtonFont(mFont.get());
    if (mPanel->mYesButton) mPanel->mYesButton->mLabel = "Ok";
    if (mPanel->mNoButton) mPanel->mNoButton->mLabel = "Cancel";
    // The caption sits above the client area and adds to the panel's height. A 200 by 50 unit
    // dialog has a client of 300 by 81 pixels, and its panel's top edge stays at y = 16 whatever
    // the caption font's height.
    const int captionHeight = kInset + captionFont.GetHeight() + mPanel->mSpaceAfterHeader;
    mClient = Rect(UnitsAcross(10), UnitsDown(10) + captionHeight, UnitsAcross(widthUnits), UnitsDown(heightUnits));
    mPanel->Resize(mClient.mX, mClient.mY - captionHeight, mClient.mWidth, mClient.mHeight + captionHeight);
    mManager->AddWidget(mPanel.get());
}

DemoDialog::~DemoDialog() { Detach(); }

// The manager holds plain pointers to widgets that the dialog's members own, so it must let go of
// them before those members are destroyed.
void DemoDialog::Detach() {
    if (mManager) mManager->RemoveAllWidgets(false, false);
}

void DemoDialog::KeyDown(int key) {
    // Enter and Escape are taken before the manager sees them, so they work whichever widget has
    // the focus.
    if (key == VK_RETURN) Accept();
    else if (key == VK_ESCAPE) Close();
    else mManager->KeyDown(key);
}

void DemoDialog::OnDialogButtonRelease(int /*dialogId*/, int buttonId) {
    if (buttonId == Dialog::ID_OK) Accept();
    else Close();
}

// ----- jump to time

JumpToTimeDialog::JumpToTimeDialog(VellAppBase& app)
    : DemoDialog(app, "Jump To Time", 200, 50, Dialog::BUTTONS_OK_CANCEL),
      mEdit(std::make_unique<EditWidget>(kEditId, this)) {
    mEdit->SetFont(mFont.get());
    mEdit->mMaxChars = 500;
    mEdit->Resize(mClient.mX + kInset, mClient.mY + kInset, mClient.mWidth - 2 * kInset, 20);
    mManager->AddWidget(mEdit.get());
    mManager->SetFocus(mEdit.get());
    const std::string last = app.ReadDemoJumpTime();
    mEdit->SetText(last);
    // All selected, so typing replaces the last choice.
    mEdit->mHilitePos = 0;
    mEdit->mCursorPos = static_cast<int>(last.size());
}

// The edit widget is destroyed before the base destructor runs, so detaching there alone would
// leave the manager with a dangling pointer.
JumpToTimeDialog::~JumpToTimeDialog() { Detach(); }

void JumpToTimeDialog::OnEditEnter(int /*id*/, const std::string& /*text*/) { Accept(); }

void JumpToTimeDialog::Accept() {
    // Enter, the Ok button and the edit widget's own callback all lead here; once closed, a second
    // call must not start another jump.
    if (mClosed) return;
    const std::string text = mEdit->mString.substr(0, 500);
    mApp.WriteDemoJumpTime(text);
    mApp.DemoJumpToTime(text);
    Close();
}

// ----- marker list

MarkerListDialog::MarkerListDialog(VellAppBase& app)
    : DemoDialog(app, "Marker List", 200, 200, Dialog::BUTTONS_NONE),
      mList(std::make_unique<ListWidget>(mFont.get())), mScrollbar(std::make_unique<ScrollbarWidget>(mList.get())) {
    const Rect area(mClient.mX + 10, mClient.mY + 10, mClient.mWidth - 20, mClient.mHeight - 20);
    constexpr int kBarWidth = 16;
    mList->mId = kListId;
    mList->mListListener = this;
    mList->mScrollbar = mScrollbar.get();
    mList->Resize(area.mX, area.mY, area.mWidth - kBarWidth, area.mHeight);
    mScrollbar->ResizeScrollbar(area.mX + area.mWidth - kBarWidth, area.mY, kBarWidth, area.mHeight);
    mManager->AddWidget(mList.get());
    mManager->AddWidget(mScrollbar.get());
    DemoRecorder* demo = app.GetDemoRecorder();
    const int total = demo ? demo->Header().mTotalUpdates : 0;
    // Each marker adds one line and one entry to mUpdates in the same order, because OnListClick
    // uses the line index for both. Without a recorder the total is 0 and the times clamp to
    // 00:00:00.
    for (const auto& [name, update] : app.GetDemoMarkersAhead()) {
        mList->AddLine(name + " (" + DemoTimeBeforeEnd(total, update, app.mFrameTime) + ")", false);
        mUpdates.push_back(update);
    }
}

MarkerListDialog::~MarkerListDialog() { Detach(); }

void MarkerListDialog::OnListClick(int /*id*/, int index, int clickCount) {
    mList->SetSelected(index);
    // A single click only selects. The range check covers clicks that hit no line.
    if (clickCount != 2 || index < 0 || index >= static_cast<int>(mUpdates.size())) return;
    // Still ahead: the run may have passed it while the list was open in an earlier pause.
    if (mUpdates[index] <= mApp.mUpdateCount) return;
    mApp.SetDemoTarget(mUpdates[index]);
    Close();
}

// ----- opening

void ShowJumpToTimeDialog(VellAppBase& app) {
    if (app.IsPlayingDemo()) app.OpenDemoDialog(std::make_unique<JumpToTimeDialog>(app));
}

void ShowMarkerListDialog(VellAppBase& app) {
    if (app.IsPlayingDemo()) app.OpenDemoDialog(std::make_unique<MarkerListDialog>(app));
}

} // namespace Vell
