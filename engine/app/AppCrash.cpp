// What the crash handler and the web transfer ask of the application.
#include "engine/app/AppCrash.h"
#include "engine/app/VellAppBase.h"
#include "engine/foundation/CrashReport.h"
#include "engine/foundation/HTTPTransfer.h"

namespace Vell {

namespace {

// Keeps no state of its own: the crash half goes through gCrashReportApp, the web half through
// gAppBase, and each call has a plain answer when there is no application.
class AppCrashLink : public CrashReportHost, public WebDemoSync {
public:
    // ----- crash report (gCrashReportApp is checked on every call: the report may come before or after the app)
    void PrepareForCrash() override {
        if (gCrashReportApp) gCrashReportApp->PrepareForCrash();
    }
    void AppendCrashDetails(ReportText& out) override {
        if (gCrashReportApp) gCrashReportApp->AppendCrashDetails(out);
    }
    // Without an application the path is left as it came, so callers must go by attach.
    // FinishDemoForCrash saves a running recording and then stops the recorder, so nothing is
    // recorded or replayed after this call.
    void FinishCrashDemo(std::string& path, bool& attach) override {
        attach = false;
        if (!gCrashReportApp) return;
        const VellAppBase::CrashDemoAttachment demo = gCrashReportApp->FinishDemoForCrash();
        path = demo.mPath;
        attach = demo.mAttach;
    }
    void GetCrashFormFields(std::map<std::string, std::string>& fields) override {
        if (gCrashReportApp) gCrashReportApp->GetCrashFormFields(fields);
    }
    // The pointer leads into the application's own string and is good only while that string lives
    // unchanged.
    const char* GetProductName() override { return gCrashReportApp ? gCrashReportApp->mProductName.c_str() : ""; }
    const char* GetProductVersion() override {
        return gCrashReportApp ? gCrashReportApp->mProductVersion.c_str() : "";
    }

    // ----- web transfer
    bool IsRecordingWeb() override {
        const DemoRecorder* demo = gAppBase ? gAppBase->GetDemoRecorder() : nullptr;
        return demo && demo->IsRecording();
    }
    bool IsPlayingWeb() override {
        const DemoRecorder* demo = gAppBase ? gAppBase->GetDemoRecorder() : nullptr;
        return demo && demo->IsPlaying();
    }
    void RecordWebResult(int transferId, int code, const std::string& body) override {
        if (gAppBase) gAppBase->RecordWebResult(transferId, code, body);
    }
    // A stored result is handed out once, since the application erases it on success; on false,
    // code and body are untouched.
    bool ReplayWebResult(int transferId, int& code, std::string& body) override {
        return gAppBase && gAppBase->ReplayWebResult(transferId, code, body);
    }
};

// Static storage, because ConnectCrashReportToApp hands out its address and the application may be
// gone when it is used.
AppCrashLink gLink;

} // namespace

void ConnectCrashReportToApp() {
    SetCrashReportHost(&gLink);
    SetWebDemoSync(&gLink);
}

} // namespace Vell
