// The in-game dialogs kept by id, message boxes that stay out of the way of a full-screen display and of the
// screen saver, and web addresses opened in the user's browser.
#include "engine/app/VellAppBase.h"
#include "engine/platform/Clock.h"
#include "engine/platform/FileSystem.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/TextEncoding.h"
#include "engine/platform/WebAddress.h"
#include "engine/widgets/Dialog.h"
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace Vell {

namespace {

std::string WideTo1252(const std::wstring& text) {
    std::string narrow;
    for (wchar_t c : text) {
        const int byte = CodePointTo1252(static_cast<char32_t>(c));
        narrow += byte < 0 ? '?' : static_cast<char>(byte);
    }
    return narrow;
}

} // namespace

Dialog* VellAppBase::NewDialog(int id, bool modal, const std::string& header, const std::string& lines,
                               const std::string& footer, int buttonMode) {
    Dialog* dialog = new Dialog(id, modal, header, lines, footer, buttonMode);
    dialog->mDialogListener = this;
    return dialog;
}

Dialog* VellAppBase::ShowDialog(int id, bool modal, const std::string& header, const std::string& lines,
                                const std::string& footer, int buttonMode) {
    CloseDialogWithId(id);
    Dialog* dialog = NewDialog(id, modal, header, lines, footer, buttonMode);
    AddDialogWithId(id, dialog);
    return dialog;
}

Dialog* VellAppBase::GetDialog(int id) {
    const auto found = mDialogMap.find(id);
    return found == mDialogMap.end() ? nullptr : found->second;
}

void VellAppBase::AddDialogWithId(int id, Dialog* dialog) {
    CloseDialogWithId(id);
    if (dialog->mWidth == 0) {
        const int width = mWidth / 2;
        dialog->Resize((mWidth - width) / 2, mHeight / 5, width, dialog->GetPreferredHeight(width));
    }
    mDialogMap[id] = dialog;
    mDialogList.push_back(dialog);
    mWidgetManager->AddWidget(dialog);
    if (dialog->IsModal()) {
        mWidgetManager->PushModalLayer(dialog);
        ModalDialogOpened();
    }
}

void VellAppBase::AddDialog(Dialog* dialog) { AddDialogWithId(dialog->mId, dialog); }

bool VellAppBase::CloseDialogEx(int id, bool removeWidget, bool deleteWidget) {
    const auto found = mDialogMap.find(id);
    if (found == mDialogMap.end()) return false;
    Dialog* dialog = found->second;
    // A loop waiting for the dialog must end even when the dialog stays on screen.
    if (dialog->mResult == Dialog::kNoResult) dialog->mResult = 0;
    mDialogList.remove(dialog);
    mDialogMap.erase(found);
    if ((removeWidget || deleteWidget) && dialog->mParent) dialog->mParent->RemoveWidget(dialog);
    if (dialog->IsModal()) {
        ModalDialogClosed();
        mWidgetManager->PopModalLayer(dialog);
    }
    // Freed when the loop unwinds, so that a dialog may close itself from its own button handler.
    if (deleteWidget) DeferWidgetDeletion(dialog);
    return true;
}

bool VellAppBase::CloseDialog(Dialog* dialog) { return dialog && CloseDialogWithId(dialog->mId); }

void VellAppBase::OnDialogButtonPress(int dialogId, int buttonId) {
    if (buttonId == 1000) OnButtonPress(dialogId + 2000);
    else if (buttonId == 1001) OnButtonPress(dialogId + 3000);
}

void VellAppBase::OnDialogButtonRelease(int dialogId, int buttonId) {
    if (buttonId == 1000) OnButtonRelease(dialogId + 2000);
    else if (buttonId == 1001) OnButtonRelease(dialogId + 3000);
}

int VellAppBase::MsgBoxW(const std::wstring& text, const std::wstring& caption, unsigned flags) {
    return MsgBox(WideTo1252(text), WideTo1252(caption), flags);
}

void VellAppBase::PopupErrorW(const std::wstring& text) { PopupError(WideTo1252(text)); }

void VellAppBase::LogScreenSaverError(const std::string& text) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[16];
    std::snprintf(stamp, sizeof(stamp), "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    mScreenSaverLog += text + " " + stamp + " " + std::to_string(ClockMillis()) + "\n";
    // The whole log is written again each time, so that a crash never leaves half a line behind.
    FileSystem::WriteFileAtomic("ScrError.txt", mScreenSaverLog.data(), mScreenSaverLog.size());
}

bool VellAppBase::OpenURL(const std::string& address, bool quitAfter) {
    if (mURLPending && address == mOpenURL) return true;
    mQuitAfterURL = quitAfter;
    mURLPending = true;
    mOpenURL = address;
    mURLOpenTime = ClockMillis();
    if (!OpenWebAddress(address)) {
        OnURLOpenFailed(address);
        return false;
    }
    return true;
}

void VellAppBase::OnURLOpened(const std::string& /*address*/) {
    mURLPending = false;
    if (mQuitAfterURL) StopApplication();
}

void VellAppBase::OnURLOpenFailed(const std::string& /*address*/) { mURLPending = false; }

void VellAppBase::CheckURLOpened() {
    const std::uint32_t now = ClockMillis();
    // A gap between ticks means the loop was blocked: only a run of regular ticks tells whether we stayed in front.
    if (now - mLastURLTimerTick > 500) mRegularTicksStart = now;
    mLastURLTimerTick = now;
    if (!mURLPending || now - mRegularTicksStart <= 5000) return;
    if (now - mURLOpenTime > 8000 && !mActive) OnURLOpened(mOpenURL);
    else if (now - mURLOpenTime > 12000 && mActive) OnURLOpenFailed(mOpenURL);
}

} // namespace Vell
