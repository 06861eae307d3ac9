#pragma once
// The application's side of the crash report and the web transfer: links both to the one application.
namespace Vell {

// Called by the application's constructor: from then on the crash handler and the web transfer reach the
// application (through gCrashReportApp and gAppBase, which are null again once it is gone).
void ConnectCrashReportToApp();

} // namespace Vell
