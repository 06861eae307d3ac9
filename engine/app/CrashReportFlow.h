#pragma once
// What the crash report's windows do, apart from drawing them: the crash window, the details window and the
// progress window of the upload, driven by their buttons and timers. The view (CrashWindow) and tests drive it.
#include "engine/foundation/CrashReport.h"
#include "engine/foundation/CrashUpload.h"
#include "engine/foundation/HTTPTransfer.h"
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace Vell {

// The texts the windows show; "occured" is spelled as the program has always spelled it.
inline constexpr const char* kCrashHeadline = "An unexpected error has occured!";
inline constexpr const char* kCrashDetailsRequest =
    "Please help out by providing as much information as you can about this crash.";
inline constexpr const char* kCrashUploadFailed = "Failed to connect to server.";

class CrashReportFlow {
public:
    enum class Screen { Crash, Details, Progress, Done };
    static constexpr std::size_t kMaxDescription = 8191;

    // Reads the attachment (false when it cannot be read); replaced in tests.
    using FileReader = std::function<bool(const std::string& path, std::vector<std::uint8_t>& bytes)>;

    CrashReportFlow(const CrashWindowState& state, HTTPTransfer& transfer, FileReader reader = FileReader());
    ~CrashReportFlow();

    // ----- what the windows show
    Screen GetScreen() const { return mScreen; }
    bool Done() const { return mScreen == Screen::Done; }
    bool SendOffered() const { return !mState.mServer.empty(); }
    bool SendEnabled() const { return mState.mHasApp; }
    // The report as shown and sent: with a line on the demo recording when there is one to offer.
    const std::string& GetReport() const { return mReport; }
    const std::string& GetTitle() const { return mState.mTitle; }
    bool HasAttachment() const { return mState.mAttach; }
    // What the demo recording holds, for the player to decide on (empty without one).
    const std::string& GetAttachmentSummary() const { return mAttachmentSummary; }
    std::string GetProgressLabel() const;

    // ----- the player's input
    // Taken while the details window is up; kept as it was once the upload starts.
    void SetDescription(const std::string& text);
    const std::string& GetDescription() const { return mDescription; }
    // The demo recording is sent only when the player says so; off until then.
    void SetAttachAgreed(bool agreed) { mAttachAgreed = agreed; }
    bool AttachAgreed() const { return mAttachAgreed; }

    // ----- buttons and timers
    void CloseNow();          // crash window: "Close Now" or closing it
    void SendReport();        // crash window: "Send Report"
    void Continue();          // details window: "Continue"
    void AbortDetails();      // details window: "Abort" or closing it
    void AbortUpload();       // progress window: "Abort" or closing it
    void PollTimer();         // progress window: every 20 ms
    void DotsTimer();         // progress window: every second

    // The request the upload sends (the upload thread builds it).
    std::string BuildRequest() const;
    // Waits for the upload thread (it only builds and hands over the request).
    void JoinUploadThread();

private:
    void StartUpload();

    CrashWindowState mState;
    HTTPTransfer& mTransfer;
    FileReader mReader;
    Screen mScreen = Screen::Crash;
    std::string mReport;
    std::string mAttachmentSummary;
    std::string mDescription;
    bool mAttachAgreed = false;
    int mDotTicks = 0;
    std::thread mUploadThread;
};

// A sentence on what a demo file holds: its size, its events and the outside data among them (contents of files
// read, data blocks such as clipboard texts, registry values); says so when the file cannot be read.
std::string DescribeDemoAttachment(const std::string& fileName, const std::vector<std::uint8_t>& bytes, bool readOk);

} // namespace Vell
