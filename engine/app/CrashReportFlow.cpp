// The crash report windows' behaviour.
#include "engine/app/CrashReportFlow.h"
#include "engine/app/DemoRecorder.h"
#include "engine/foundation/Common.h"
#include "engine/platform/FileSystem.h"
#include "engine/platform/MessageBox.h"

namespace Vell {

// Replays the recording's events and counts them by kind. When ParseDemoFile rejects the bytes,
// the sentence still gives their size, with every count at zero. When ReadDemoEvent stops early,
// the counts cover the events before that point. The parser's error text is not passed on.
std::string DescribeDemoAttachment(const std::string& fileName, const std::vector<std::uint8_t>& bytes, bool readOk) {
    if (!readOk) return "The demo recording " + fileName + " could not be read; an empty file would be sent.";
    DemoHeader header;
    Buffer events;
    std::string error;
    int total = 0, files = 0, blocks = 0, registry = 0;
    if (ParseDemoFile(bytes.data(), bytes.size(), std::string(), header, events, error)) {
        std::int32_t tick = 0;
        DemoEvent event;
        while (ReadDemoEvent(events, tick, event, error)) {
            ++total;
            // A short event counts towards the total only; its mId and mSuccess are not looked at.
            if (event.mShort) continue;
            if (event.mId == DEMO_FILE_READ && event.mSuccess) ++files;
            else if (event.mId == DEMO_SYNC_DATA) ++blocks;
            else if (event.mId == DEMO_REGISTRY_READ && event.mSuccess) ++registry;
        }
    }
    return "The demo recording " + fileName + " (" + std::to_string(bytes.size()) + " bytes) holds " +
           std::to_string(total) + " events of this run, among them the contents of " + std::to_string(files) +
           " files read, " + std::to_string(blocks) + " data blocks such as clipboard texts, and " +
           std::to_string(registry) + " settings values.";
}

// The attachment's summary is added to mReport here, once, so the crash window and the request
// show the same text. It ends with a line break because BuildRequest puts the player's choice
// right after it.
CrashReportFlow::CrashReportFlow(const CrashWindowState& state, HTTPTransfer& transfer, FileReader reader)
    : mState(state), mTransfer(transfer), mReader(std::move(reader)), mReport(state.mReport) {
    if (!mReader) {
        mReader = [](const std::string& path, std::vector<std::uint8_t>& bytes) {
            return FileSystem::ReadWholeFile(path, bytes);
        };
    }
    if (mState.mAttach) {
        std::vector<std::uint8_t> bytes;
        const bool ok = mReader(mState.mAttachPath, bytes);
        mAttachmentSummary = DescribeDemoAttachment(GetPathFileName(mState.mAttachPath), bytes, ok);
        mReport += "\r\n" + mAttachmentSummary + "\r\n";
    }
}

// The upload thread uses this object and calls SendRequest on the transfer, so it is joined first.
// Only then can an upload still in progress be aborted and waited for without a request starting
// afterwards.
CrashReportFlow::~CrashReportFlow() {
    JoinUploadThread();
    if (mScreen == Screen::Progress) {
        mTransfer.Abort();
        mTransfer.WaitFinished();
    }
}

void CrashReportFlow::JoinUploadThread() {
    if (mUploadThread.joinable()) mUploadThread.join();
}

std::string CrashReportFlow::GetProgressLabel() const {
    std::string label = "Please Wait";
    // The dots run from none to nine and start over: tick 9 gives nine dots, tick 10 gives none.
    for (int i = 0; i < mDotTicks % 10; ++i) label += " .";
    return label;
}

void CrashReportFlow::SetDescription(const std::string& text) {
    // The description belongs to the details window: once the upload thread is building the request from it, a late
    // copy from the field (the view syncs as it leaves that window) must not change it under the thread.
    if (mScreen != Screen::Details) return;
    // The limit counts bytes: of a text of 9000 bytes the first 8191 are kept.
    mDescription = text.substr(0, kMaxDescription);
}

void CrashReportFlow::CloseNow() {
    if (mScreen == Screen::Crash) mScreen = Screen::Done;
}

void CrashReportFlow::SendReport() {
    if (mScreen == Screen::Crash && SendOffered() && SendEnabled()) mScreen = Screen::Details;
}

void CrashReportFlow::Continue() {
    if (mScreen != Screen::Details || !SendEnabled()) return;
    // The screen changes before the upload starts, so SetDescription already ignores new text when
    // the thread begins to read mDescription.
    mScreen = Screen::Progress;
    StartUpload();
}

void CrashReportFlow::AbortDetails() {
    if (mScreen == Screen::Details) mScreen = Screen::Done;
}

// The screen stays on Progress here. PollTimer moves it to Done once the transfer reports
// RESULT_ABORTED.
void CrashReportFlow::AbortUpload() {
    if (mScreen == Screen::Progress) mTransfer.Abort();
}

void CrashReportFlow::DotsTimer() {
    if (mScreen == Screen::Progress) ++mDotTicks;
}

// Does nothing while the transfer has no final result. Done and aborted both end the flow; any
// other code counts as a failed connection and lets the player retry or give up.
void CrashReportFlow::PollTimer() {
    if (mScreen != Screen::Progress) return;
    const int code = mTransfer.GetResultCode();
    if (code == HTTPTransfer::RESULT_NOT_STARTED || code == HTTPTransfer::RESULT_NOT_COMPLETED) return;
    JoinUploadThread();
    if (code == HTTPTransfer::RESULT_DONE || code == HTTPTransfer::RESULT_ABORTED) {
        mScreen = Screen::Done;
        return;
    }
    // A retry uses the same transfer object again, so it is reset before StartUpload can run.
    mTransfer.Reset();
    const int answer = ShowMessageBox(nullptr, kCrashUploadFailed, "Connection Failed", MB_RETRYCANCEL | MB_ICONERROR);
    if (answer == IDRETRY) StartUpload();
    else mScreen = Screen::Done;
}

std::string CrashReportFlow::BuildRequest() const {
    CrashUploadForm form;
    form.mFields = mState.mFormFields;
    form.mProduct = mState.mProductName;
    form.mVersion = mState.mProductVersion;
    form.mUserText = mDescription;
    form.mErrorTitle = mState.mTitle;
    form.mErrorText = mReport;
    if (mState.mAttach) {
        form.mErrorText += mAttachAgreed ? "The player agreed to send it: it is attached.\r\n"
                                         : "The player chose not to send it.\r\n";
    }
    form.mAttach = mState.mAttach && mAttachAgreed;
    // The file is read again at this point, not kept from the constructor. When that fails, an
    // empty attachment goes out, as the summary of an unreadable file says.
    if (form.mAttach && !mReader(mState.mAttachPath, form.mAttachment)) form.mAttachment.clear();
    return BuildCrashUploadRequest(mState.mServer, form);
}

void CrashReportFlow::StartUpload() {
    // Assigning to a std::thread that is still joinable ends the program, so the thread of an
    // earlier try is joined first.
    JoinUploadThread();
    // The windows change nothing the builder reads while it runs.
    mUploadThread = StartThread([this] { mTransfer.SendRequest(mState.mServer, BuildRequest()); });
}

} // namespace Vell
