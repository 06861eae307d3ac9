#pragma once
// The crash report: the text written to "crash.txt" when the program faults, and the handler that writes it and
// starts the report window. The report's own blocks are built in buffers reserved beforehand, with nothing but
// plain copies and system calls, since the process may be in any state; the application's part (its details, the
// demo recording) and the names from a map file come after the bare report is already on disk, under a watchdog.
#include "engine/platform/CrashSignals.h"
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Vell {

// Text built in a caller's fixed buffer: appends what fits and drops the rest, never allocates.
class ReportText {
public:
    ReportText(char* buffer, std::size_t capacity) : mBuffer(buffer), mCapacity(capacity) { Clear(); }
    void Clear();
    void Add(const char* text);
    void Add(const char* text, std::size_t length);
    // Upper-case hexadecimal, at least minDigits digits (as "%0*X" prints).
    void Hex(std::uint64_t value, int minDigits);
    void HexLower(std::uint64_t value);
    void Dec(std::int64_t value);
    const char* Data() const { return mBuffer; }
    std::size_t Size() const { return mLength; }
    void Truncate(std::size_t length);

private:
    char* mBuffer;
    std::size_t mCapacity;
    std::size_t mLength = 0;
};

// The exception code the report gives a fault, and the name of a code (null when the table has none).
std::uint32_t CrashExceptionCode(const CrashInfo& info);
const char* CrashExceptionName(std::uint32_t code);

// The report's blocks from the exception line to the system version; the title gets "Exception at %04X:%08X".
void FormatCrashReport(const CrashInfo& info, ReportText& report, ReportText& title);

// What the handler asks of the application once the bare report is written. The first group runs inside the fault
// handler and must stay safe there: plain flags and copies into the report's reserved buffer, no allocation, no
// locks, no window-system calls (the window is left to the report window's process). The second group is not safe
// in a failing process: it runs after the report window's state was written without it, under a watchdog that still
// starts the report window if it hangs.
class CrashReportHost {
public:
    virtual ~CrashReportHost() = default;
    virtual void PrepareForCrash() = 0;
    virtual void AppendCrashDetails(ReportText& out) = 0;
    virtual const char* GetProductName() = 0;
    virtual const char* GetProductVersion() = 0;
    // Closes and saves a demo being recorded; the file to attach (if any) and whether to attach it.
    virtual void FinishCrashDemo(std::string& path, bool& attach) = 0;
    virtual void GetCrashFormFields(std::map<std::string, std::string>& fields) = 0;
};
void SetCrashReportHost(CrashReportHost* host);

// The report server's address; empty (the default) offers no upload.
void SetCrashReportServer(const std::string& address);
std::string GetCrashReportServer();

// What the report window is given: written by the handler, read by the window's process.
struct CrashWindowState {
    bool mHasApp = false;
    std::string mServer;
    std::string mTitle;
    std::string mReport;
    std::string mAttachPath;
    bool mAttach = false;
    std::string mProductName;
    std::string mProductVersion;
    std::map<std::string, std::string> mFormFields;
};
std::string EncodeCrashWindowState(const CrashWindowState& state);
bool DecodeCrashWindowState(const std::string& bytes, CrashWindowState& state);

// The option that makes a program its own report window: "-crashwindow=" followed by the state file.
inline constexpr const char* kCrashWindowOption = "-crashwindow=";
// The first line of a report window's state file.
inline constexpr const char* kCrashWindowStateMagic = "VCW1\n";

// Installs the fault handlers. The report window is this program started again with kCrashWindowOption (the
// program's main hands that to the window first); a test may give another program (empty: no window).
bool InstallCrashHandler();
void SetCrashWindowProgram(const std::vector<std::string>& argv);
// Where crash.txt goes (default: the current folder).
void SetCrashReportFolder(const std::string& folder);
// Starts the report at once, as a fault would (installing the handler first when needed).
void StartCrashReportNow();

} // namespace Vell
