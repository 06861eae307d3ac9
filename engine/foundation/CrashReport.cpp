// The crash report's text and the fault handler that writes it. Nothing between the fault and the first write of
// "crash.txt" allocates or takes a lock: the buffers below are reserved when the program starts.
#include "engine/foundation/CrashReport.h"
#include "engine/foundation/CrashMap.h"
#include "engine/platform/FileSystem.h"
#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace Vell {

namespace {

constexpr std::size_t kReportBytes = 256 * 1024;
constexpr std::size_t kStateBytes = 640 * 1024;
constexpr std::size_t kPathBytes = 4096;
constexpr int kMaxWindowArgs = 8;
constexpr unsigned kWatchdogSeconds = 20;

char gReport[kReportBytes];
char gTitle[128];
char gState[kStateBytes];
char gServer[1024];
char gCrashPath[kPathBytes] = "crash.txt";
char gFallbackPath[kPathBytes];  // beside crash.txt, for when that cannot be written
char gNotice[kPathBytes + 128];
const char* gWrittenPath = nullptr;  // where the report went last (null: nowhere)
bool gWriteTried = false;  // a report was written, or tried
char gStatePath[kPathBytes];
char gStateNextPath[kPathBytes];  // the full state is written here first, then put in place in one step
// The state files lie in the shared temporary folder, where anyone may have made their names first: only files this
// process makes are written, so a planted one is neither changed nor handed to the window.
bool gStateShared = false;
// The report window's command line: the program and its arguments, then the state-file option.
char gWindowArgText[kMaxWindowArgs][kPathBytes];
const char* gWindowArgv[kMaxWindowArgs + 2];
int gWindowArgCount = -1;  // -1: this program; 0: no window
std::atomic<CrashReportHost*> gHost{nullptr};

struct ExceptionName {
    std::uint32_t mCode;
    const char* mName;
};

constexpr ExceptionName kExceptionNames[] = {
    {0x40000005, "Segment Notification"},    {0x80000003, "Breakpoint"},
    {0x80000004, "Single step"},             {0x00000000, "Wait 0"},
    {0x00000080, "Abandoned Wait 0"},        {0x000000C0, "User APC"},
    {0x00000102, "Timeout"},                 {0x00000103, "Pending"},
    {0x80000001, "Guard Page Violation"},    {0x80000002, "Data Type Misalignment"},
    {0xC0000005, "Access Violation"},        {0xC0000006, "In Page Error"},
    {0xC0000017, "No Memory"},               {0xC000001D, "Illegal Instruction"},
    {0xC0000025, "Noncontinuable Exception"}, {0xC0000026, "Invalid Disposition"},
    {0xC000008C, "Array Bounds Exceeded"},   {0xC000008D, "Float Denormal Operand"},
    {0xC000008E, "Divide by Zero"},          {0xC000008F, "Float Inexact Result"},
    {0xC0000090, "Float Invalid Operation"}, {0xC0000091, "Float Overflow"},
    {0xC0000092, "Float Stack Check"},       {0xC0000093, "Float Underflow"},
    {0xC0000094, "Integer Divide by Zero"},  {0xC0000095, "Integer Overflow"},
    {0xC0000096, "Privileged Instruction"},  {0xC00000FD, "Stack Overflow"},
    {0xC000013A, "Ctrl+C Exit"},
};

void CopyText(char* out, std::size_t size, const char* text) {
    std::size_t i = 0;
    for (; text && text[i] && i + 1 < size; ++i) out[i] = text[i];
    out[i] = '\0';
}

const char* FileNameOf(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    return name;
}

struct LogicalAddress {
    const char* mModule = "";
    unsigned mSection = 0;
    std::uint64_t mOffset = 0;
    const char* mSymbol = nullptr;
    std::uint64_t mDisplacement = 0;
};

LogicalAddress FindLogicalAddress(std::uintptr_t address) {
    LogicalAddress found;
    found.mOffset = address;
    const char* path = nullptr;
    const char* symbol = nullptr;
    std::uintptr_t base = 0, symbolAddress = 0;
    if (!DescribeCrashAddress(address, path, base, symbol, symbolAddress)) return found;
    found.mModule = FileNameOf(path);
    found.mSection = kCrashModuleSection;
    found.mOffset = address - base;
    if (symbol && symbolAddress <= address) {
        found.mSymbol = symbol;
        found.mDisplacement = address - symbolAddress;
    }
    return found;
}

void AddStateField(ReportText& out, const char* data, std::size_t length) {
    out.Dec(static_cast<std::int64_t>(length));
    out.Add("\n");
    out.Add(data, length);
    out.Add("\n");
}

void AddStateField(ReportText& out, const std::string& text) { AddStateField(out, text.data(), text.size()); }

bool TakeStateField(const std::string& bytes, std::size_t& pos, std::string& field) {
    const std::size_t newline = bytes.find('\n', pos);
    if (newline == std::string::npos || newline == pos || newline - pos > 9) return false;
    std::size_t length = 0;
    for (std::size_t i = pos; i < newline; ++i) {
        if (bytes[i] < '0' || bytes[i] > '9') return false;
        length = length * 10 + static_cast<std::size_t>(bytes[i] - '0');
    }
    if (length > bytes.size() - newline - 1 || bytes.size() - newline - 1 - length < 1) return false;
    field.assign(bytes, newline + 1, length);
    pos = newline + 1 + length;
    if (bytes[pos] != '\n') return false;
    ++pos;
    return true;
}

// A crash.txt that cannot be written (a symbolic link planted there is never followed) leaves the report beside it
// under a name of this process's own; the standard error stream tells where, once for each place.
void WriteReportFile(ReportText& report) {
    const std::size_t size = report.Size();
    report.Add("\n");
    const char* written = nullptr;
    if (gWrittenPath != gFallbackPath && WriteCrashFile(gCrashPath, report.Data(), report.Size())) {
        written = gCrashPath;
    } else {
        ReportText fallback(gFallbackPath, sizeof gFallbackPath);
        fallback.Add(gCrashPath, static_cast<std::size_t>(FileNameOf(gCrashPath) - gCrashPath));
        fallback.Add("crash-");
        fallback.Dec(static_cast<std::int64_t>(CrashProcessId()));
        fallback.Add(".txt");
        if (WriteCrashFile(gFallbackPath, report.Data(), report.Size())) written = gFallbackPath;
    }
    if (written != gCrashPath && (written != gWrittenPath || !gWriteTried)) {
        ReportText notice(gNotice, sizeof gNotice);
        notice.Add("The crash report could not be written to ");
        notice.Add(gCrashPath);
        if (written) {
            notice.Add("; it is in ");
            notice.Add(written);
        }
        notice.Add("\n");
        WriteCrashNotice(notice.Data(), notice.Size());
    }
    gWrittenPath = written;
    gWriteTried = true;
    report.Truncate(size);
}

struct StateExtras {
    const char* mAttachPath = "";
    std::size_t mAttachPathLength = 0;
    bool mAttach = false;
    const std::map<std::string, std::string>* mFields = nullptr;
};

void BuildWindowState(ReportText& state, CrashReportHost* host, const ReportText& title, const ReportText& report,
                      const StateExtras& extras) {
    state.Clear();
    state.Add(kCrashWindowStateMagic);
    AddStateField(state, host ? "1" : "0", 1);
    AddStateField(state, gServer, std::strlen(gServer));
    AddStateField(state, title.Data(), title.Size());
    AddStateField(state, report.Data(), report.Size());
    AddStateField(state, extras.mAttachPath, extras.mAttachPathLength);
    AddStateField(state, extras.mAttach ? "1" : "0", 1);
    const char* product = host ? host->GetProductName() : "";
    const char* version = host ? host->GetProductVersion() : "";
    AddStateField(state, product, std::strlen(product));
    AddStateField(state, version, std::strlen(version));
    if (!extras.mFields) {
        AddStateField(state, "0", 1);
        return;
    }
    AddStateField(state, std::to_string(extras.mFields->size()));
    for (const auto& [name, value] : *extras.mFields) {
        AddStateField(state, name);
        AddStateField(state, value);
    }
}

// What the handler hands the helper thread: the report and title as written, and whether there is a window.
struct PendingCrash {
    ReportText* mReport = nullptr;
    ReportText* mTitle = nullptr;
    CrashReportHost* mHost = nullptr;
    bool mWindow = false;
};
PendingCrash gPending;

// The folder crash.txt is written to, where a map file is looked for too.
std::string CrashFolder() {
    const char* slash = std::strrchr(gCrashPath, '/');
    return slash ? std::string(gCrashPath, static_cast<std::size_t>(slash - gCrashPath + 1)) : std::string();
}

// On the helper thread, outside the handler: the map file, the demo and the form fields need the library's allocator
// and files. The window's full state replaces the one already written in one step.
void FinishOutsideHandler() {
    ReportText& report = *gPending.mReport;
    const std::string bare(report.Data(), report.Size());
    const std::string annotated = AnnotateCrashReportFromFolder(bare, CrashFolder());
    if (annotated != bare) {
        report.Clear();
        report.Add(annotated.data(), annotated.size());
        WriteReportFile(report);
    }
    std::string attachPath;
    bool attach = false;
    std::map<std::string, std::string> fields;
    if (gPending.mHost) {
        gPending.mHost->FinishCrashDemo(attachPath, attach);
        gPending.mHost->GetCrashFormFields(fields);
    }
    StateExtras extras;
    extras.mAttachPath = attachPath.c_str();
    extras.mAttachPathLength = attachPath.size();
    extras.mAttach = attach;
    extras.mFields = &fields;
    ReportText state(gState, sizeof gState);
    BuildWindowState(state, gPending.mHost, *gPending.mTitle, *gPending.mReport, extras);
    if (gPending.mWindow && WriteCrashFile(gStateNextPath, state.Data(), state.Size(), gStateShared))
        MoveCrashFile(gStateNextPath, gStatePath + std::strlen(kCrashWindowOption));
}

// The versions of the display's and the sound's libraries, told only when the application is there to use them.
void AddDriverLines(ReportText& report) {
    char display[160], sound[160];
    DescribeCrashDrivers(display, sizeof display, sound, sizeof sound);
    report.Add("DDraw Ver: ");
    report.Add(display);
    report.Add("\r\nDSound Ver: ");
    report.Add(sound);
    report.Add("\r\n");
}

void OnCrash(const CrashInfo& info) {
    // Armed before anything is opened or asked of the application: a step that blocks (a FIFO in the place of a file
    // the report writes or reads, an application part waiting on a lock the fault left held) ends the process here
    // instead of keeping it, and the one-copy lock it holds, for good.
    CrashWatchdog(kWatchdogSeconds);
    ReportText report(gReport, sizeof gReport);
    ReportText title(gTitle, sizeof gTitle);
    FormatCrashReport(info, report, title);
    // The bare report reaches the disk before anything that could hang or fault again.
    WriteReportFile(report);

    CrashReportHost* host = gHost.load();
    if (host) {
        host->PrepareForCrash();
        AddDriverLines(report);
        const std::size_t versions = report.Size();
        report.Add("\r\n");
        host->AppendCrashDetails(report);
        if (report.Size() == versions + 2) report.Truncate(versions);
        WriteReportFile(report);
    }
    bool window = gWindowArgCount != 0 && gStatePath[0] != '\0';
    ReportText state(gState, sizeof gState);
    BuildWindowState(state, host, title, report, StateExtras());
    // A state file that cannot be written (or, in the shared folder, made new) means no window; the report is
    // still finished.
    if (window) window = WriteCrashFile(gStatePath + std::strlen(kCrashWindowOption), state.Data(), state.Size(),
                                        gStateShared);
    // Should the helper hang on a lock the fault left held, the watchdog shows the window with the state above.
    gPending = PendingCrash{&report, &title, host, window};
    if (window) CrashWatchdogRuns(gWindowArgv);
    RunCrashHelper();
    CrashWatchdog(0);
    if (window) RunCrashChild(gWindowArgv);
}

} // namespace

void ReportText::Clear() {
    mLength = 0;
    if (mCapacity > 0) mBuffer[0] = '\0';
}

void ReportText::Add(const char* text, std::size_t length) {
    if (mCapacity == 0) return;
    const std::size_t room = mCapacity - 1 - mLength;
    if (length > room) length = room;
    std::memcpy(mBuffer + mLength, text, length);
    mLength += length;
    mBuffer[mLength] = '\0';
}

void ReportText::Add(const char* text) { Add(text, text ? std::strlen(text) : 0); }

void ReportText::Truncate(std::size_t length) {
    if (length >= mLength) return;
    mLength = length;
    mBuffer[mLength] = '\0';
}

void ReportText::Hex(std::uint64_t value, int minDigits) {
    char digits[17];
    int count = 0;
    do {
        digits[count++] = "0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    } while (value != 0 && count < 16);
    while (count < minDigits && count < 16) digits[count++] = '0';
    char text[17];
    for (int i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
    Add(text, static_cast<std::size_t>(count));
}

void ReportText::HexLower(std::uint64_t value) {
    const std::size_t start = mLength;
    Hex(value, 1);
    for (std::size_t i = start; i < mLength; ++i)
        if (mBuffer[i] >= 'A' && mBuffer[i] <= 'F') mBuffer[i] = static_cast<char>(mBuffer[i] - 'A' + 'a');
}

void ReportText::Dec(std::int64_t value) {
    char text[21];
    int count = 0;
    const bool negative = value < 0;
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    do {
        text[20 - count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) Add("-");
    Add(text + 21 - count, static_cast<std::size_t>(count));
}

std::uint32_t CrashExceptionCode(const CrashInfo& info) {
    static const struct { CrashFaultKind mKind; std::uint32_t mCode; } kKinds[] = {
        {CrashFaultKind::IntegerDivide, 0xC0000094},  {CrashFaultKind::IntegerOverflow, 0xC0000095},
        {CrashFaultKind::FloatDivide, 0xC000008E},    {CrashFaultKind::FloatOverflow, 0xC0000091},
        {CrashFaultKind::FloatUnderflow, 0xC0000093}, {CrashFaultKind::FloatInexact, 0xC000008F},
        {CrashFaultKind::FloatInvalid, 0xC0000090},   {CrashFaultKind::FloatSubscript, 0xC000008C},
        {CrashFaultKind::PrivilegedInstruction, 0xC0000096}, {CrashFaultKind::Misaligned, 0x80000002},
        {CrashFaultKind::Breakpoint, 0x80000003},
    };
    if (info.mStackOverflow) return 0xC00000FD;
    const CrashFaultKind kind = ClassifyCrash(info);
    for (const auto& entry : kKinds)
        if (entry.mKind == kind) return entry.mCode;
    if (info.mSignal == CrashSignalNumber("SEGV")) return 0xC0000005;
    if (info.mSignal == CrashSignalNumber("BUS")) return 0xC0000006;
    if (info.mSignal == CrashSignalNumber("ILL")) return 0xC000001D;
    // An abort is the fatal application exit, which the name table does not list.
    if (info.mSignal == CrashSignalNumber("ABRT")) return 0x40000015;
    return 0xE0000000u | static_cast<std::uint32_t>(info.mSignal & 0xFF);
}

const char* CrashExceptionName(std::uint32_t code) {
    for (const ExceptionName& entry : kExceptionNames)
        if (entry.mCode == code) return entry.mName;
    return nullptr;
}

void FormatCrashReport(const CrashInfo& info, ReportText& report, ReportText& title) {
    const std::uint32_t code = CrashExceptionCode(info);
    const char* name = CrashExceptionName(code);
    if (name) {
        report.Add("Exception: ");
        report.Add(name);
        report.Add(" (code 0x");
    } else {
        report.Add("Unknown exception: (code 0x");
    }
    report.HexLower(code);
    report.Add(") at address ");
    report.Hex(info.mAddress, 8);
    report.Add(" in thread ");
    report.Hex(info.mThreadId, 1);
    report.Add("\r\n");

    const LogicalAddress where = FindLogicalAddress(info.mAddress);
    report.Add("Module: ");
    report.Add(where.mModule);
    report.Add("\r\nLogical Address: ");
    report.Hex(where.mSection, 4);
    report.Add(":");
    report.Hex(where.mOffset, 8);
    report.Add("\r\n\r\n");
    title.Add("Exception at ");
    title.Hex(where.mSection, 4);
    title.Add(":");
    title.Hex(where.mOffset, 8);

    for (int i = 0; i < info.mFrameCount; ++i) {
        const LogicalAddress frame = FindLogicalAddress(info.mFrames[i]);
        report.Hex(info.mFrames[i], 8);
        report.Add(" ");
        if (frame.mSymbol) {
            report.Add(frame.mSymbol);
            report.Add("+");
            report.Hex(frame.mDisplacement, 1);
        } else {
            report.Hex(frame.mSection, 4);
            report.Add(":");
            report.Hex(frame.mOffset, 8);
            report.Add(" ");
            report.Add(frame.mModule);
        }
        report.Add("\r\n");
    }
    report.Add("\r\n");

    for (int i = 0; i < info.mRegisterCount; ++i) {
        report.Add(info.mRegisterNames[i]);
        report.Add(":");
        report.Hex(info.mRegisters[i], info.mRegisterDigits[i]);
        report.Add(info.mRegisterLineEnd[i] ? "\r\n" : " ");
    }
    report.Add("\r\n");

    report.Add("System Ver: ");
    report.Add(CrashSystemVersion());
    report.Add("\r\n");
}

void SetCrashReportHost(CrashReportHost* host) { gHost = host; }

void SetCrashReportServer(const std::string& address) { CopyText(gServer, sizeof gServer, address.c_str()); }
std::string GetCrashReportServer() { return gServer; }

std::string EncodeCrashWindowState(const CrashWindowState& state) {
    std::vector<char> buffer(64 + state.mReport.size() * 2 + state.mServer.size() + state.mTitle.size() +
                             state.mAttachPath.size() + state.mProductName.size() + state.mProductVersion.size() +
                             state.mFormFields.size() * 32 + 4096);
    for (const auto& [name, value] : state.mFormFields) buffer.resize(buffer.size() + name.size() + value.size());
    ReportText out(buffer.data(), buffer.size());
    out.Add(kCrashWindowStateMagic);
    AddStateField(out, state.mHasApp ? "1" : "0", 1);
    AddStateField(out, state.mServer);
    AddStateField(out, state.mTitle);
    AddStateField(out, state.mReport);
    AddStateField(out, state.mAttachPath);
    AddStateField(out, state.mAttach ? "1" : "0", 1);
    AddStateField(out, state.mProductName);
    AddStateField(out, state.mProductVersion);
    AddStateField(out, std::to_string(state.mFormFields.size()));
    for (const auto& [name, value] : state.mFormFields) {
        AddStateField(out, name);
        AddStateField(out, value);
    }
    return std::string(out.Data(), out.Size());
}

bool DecodeCrashWindowState(const std::string& bytes, CrashWindowState& state) {
    if (!bytes.starts_with(kCrashWindowStateMagic)) return false;
    std::size_t pos = std::strlen(kCrashWindowStateMagic);
    std::string hasApp, attach, count;
    if (!TakeStateField(bytes, pos, hasApp) || !TakeStateField(bytes, pos, state.mServer) ||
        !TakeStateField(bytes, pos, state.mTitle) || !TakeStateField(bytes, pos, state.mReport) ||
        !TakeStateField(bytes, pos, state.mAttachPath) || !TakeStateField(bytes, pos, attach) ||
        !TakeStateField(bytes, pos, state.mProductName) || !TakeStateField(bytes, pos, state.mProductVersion) ||
        !TakeStateField(bytes, pos, count))
        return false;
    state.mHasApp = hasApp == "1";
    state.mAttach = attach == "1";
    state.mFormFields.clear();
    if (count.empty() || count.size() > 6 || count.find_first_not_of("0123456789") != std::string::npos) return false;
    for (long i = std::stol(count); i > 0; --i) {
        std::string name, value;
        if (!TakeStateField(bytes, pos, name) || !TakeStateField(bytes, pos, value)) return false;
        state.mFormFields[name] = value;
    }
    return pos == bytes.size();
}

bool InstallCrashHandler() {
    if (!InstallCrashSignals(OnCrash)) return false;
    StartCrashHelper(FinishOutsideHandler);
    if (gWindowArgCount < 0) {
        CopyText(gWindowArgText[0], kPathBytes, CrashProgramPath());
        gWindowArgv[0] = gWindowArgText[0];
        gWindowArgv[1] = gStatePath;
        gWindowArgv[2] = nullptr;
    }
    ReportText path(gStatePath, sizeof gStatePath);
    // Built now, since the handler may not format text with the library; the file holds the report, so it lives in
    // the user's own cache folder.
    std::string folder = FileSystem::GetUserFolder(FileSystem::UserFolder::Cache, "Vell", "CrashReports");
    gStateShared = folder.empty();
    if (gStateShared) folder = "/tmp/";
    path.Add(kCrashWindowOption);
    path.Add(folder.c_str());
    path.Add("window-");
    path.Dec(static_cast<std::int64_t>(CrashProcessId()));
    path.Add(".txt");
    ReportText next(gStateNextPath, sizeof gStateNextPath);
    next.Add(gStatePath + std::strlen(kCrashWindowOption));
    next.Add(".new");
    return true;
}

void SetCrashWindowProgram(const std::vector<std::string>& argv) {
    gWindowArgCount = static_cast<int>(std::min<std::size_t>(argv.size(), kMaxWindowArgs));
    for (int i = 0; i < gWindowArgCount; ++i) {
        CopyText(gWindowArgText[i], kPathBytes, argv[static_cast<std::size_t>(i)].c_str());
        gWindowArgv[i] = gWindowArgText[i];
    }
    gWindowArgv[gWindowArgCount] = gStatePath;
    gWindowArgv[gWindowArgCount + 1] = nullptr;
}

void SetCrashReportFolder(const std::string& folder) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    CopyText(gCrashPath, sizeof gCrashPath, (path + "crash.txt").c_str());
}

void StartCrashReportNow() {
    if (!CrashSignalsInstalled()) InstallCrashHandler();
    RaiseCrashNow();
}

} // namespace Vell
