#pragma once
// Catching the process's fatal faults for the crash report. The handlers run on an alternate stack (so a stack
// overflow can still be reported) and call back once; a second fault while the callback runs ends the process at
// once. Everything here that the callback may call is safe inside a signal handler: no allocation, no locks held by
// the rest of the program, only plain system calls on buffers the caller owns.
#include <cstddef>
#include <cstdint>
#include <thread>
#include <utility>

namespace Vell {

constexpr int kCrashMaxFrames = 64;
constexpr int kCrashMaxRegisters = 32;

struct CrashInfo {
    int mSignal = 0;
    int mSignalCode = 0;            // the kind of fault within the signal (si_code)
    std::uintptr_t mAddress = 0;    // the faulting instruction
    std::uintptr_t mDataAddress = 0;  // the memory address for access faults
    std::uint64_t mThreadId = 0;
    // The access fell into the guard below the faulting thread's stack: the stack ran out.
    bool mStackOverflow = false;
    // The registers at the fault, in report order: each with its name, its width in hex digits and whether its
    // line of the report ends after it.
    int mRegisterCount = 0;
    const char* mRegisterNames[kCrashMaxRegisters] = {};
    std::uint64_t mRegisters[kCrashMaxRegisters] = {};
    int mRegisterDigits[kCrashMaxRegisters] = {};
    bool mRegisterLineEnd[kCrashMaxRegisters] = {};
    int mFrameCount = 0;
    std::uintptr_t mFrames[kCrashMaxFrames] = {};
};

// Signal numbers the report names, as the platform numbers them.
int CrashSignalNumber(const char* name);  // "SEGV", "BUS", "FPE", "ILL", "ABRT", "TRAP"
// The fault kinds within SIGFPE, SIGILL and SIGBUS the report tells apart.
enum class CrashFaultKind {
    Other, IntegerDivide, IntegerOverflow, FloatDivide, FloatOverflow, FloatUnderflow, FloatInexact, FloatInvalid,
    FloatSubscript, PrivilegedInstruction, Misaligned, Breakpoint,
};
CrashFaultKind ClassifyCrash(const CrashInfo& info);

using CrashCallback = void (*)(const CrashInfo& info);

// Installs the handlers for SEGV, BUS, FPE, ILL, ABRT and TRAP. Loads what the stack walk needs beforehand, so the
// walk does not load anything while the process is failing. Also ignores SIGXFSZ from then on (RemoveCrashSignals
// leaves it so), so that a write past the file-size limit fails like one on a full disk rather than ending the process.
bool InstallCrashSignals(CrashCallback callback);
void RemoveCrashSignals();
bool CrashSignalsInstalled();
// Stops at once as a fault would: the report starts on this thread (used to test the report).
void RaiseCrashNow();
// Ends the process as the fault would have without a handler.
[[noreturn]] void EndProcessAfterCrash(int signal);

// ----- safe inside the handler
// The module (file name without folder, its load address) and the nearest exported symbol of an address; false
// when no module holds it. The symbol may be null.
bool DescribeCrashAddress(std::uintptr_t address, const char*& modulePath, std::uintptr_t& moduleBase,
                          const char*& symbol, std::uintptr_t& symbolAddress);
// Replaces the file (created 0600) with the bytes; false on any failure. With onlyNew the file must be made by this
// call: anything already at the path, whoever made it, fails.
bool WriteCrashFile(const char* path, const char* data, std::size_t size, bool onlyNew = false);
// Writes the text to the standard error stream.
void WriteCrashNotice(const char* text, std::size_t size);
// Puts the file in the other's place in one step (a reader sees the old or the new one, never half of it).
bool MoveCrashFile(const char* from, const char* to);
// Starts the program with the arguments (argv[0] is the program's path) and waits for it; its exit status, or -1.
int RunCrashChild(const char* const* argv);
// The running program's own path (read at installation), empty when unknown.
const char* CrashProgramPath();
long CrashProcessId();
// "Linux 6.1.0-13-amd64 #1 SMP ... x86_64", read at installation.
const char* CrashSystemVersion();
// The display's and the sound's library with its version, and the driver each uses when it is running
// ("SDL 2.26.5, video driver x11"): what the report gives in place of the system's display and sound libraries.
void DescribeCrashDrivers(char* display, std::size_t displaySize, char* sound, std::size_t soundSize);
// Ends the process after this many seconds unless called again with 0 (guards steps that could hang). With a
// program, that program is run first and waited for, as RunCrashChild does: the report window still comes up when a
// guarded step hangs.
void CrashWatchdog(unsigned seconds, const char* const* argvOnExpiry = nullptr);
// The program a running watchdog starts when it expires, set once there is something to show; the deadline stays.
void CrashWatchdogRuns(const char* const* argvOnExpiry);

// Work that is not safe inside the handler (it allocates, or writes files through the library) runs on a helper
// thread started beforehand, never on the handler's own stack. Started once per process (again in a forked child).
using CrashHelperTask = void (*)();
bool StartCrashHelper(CrashHelperTask task);
// From the handler: hands the task to the helper and waits until it is done (true), or false at once when there is
// no helper or the helper itself faulted. Put a watchdog around it: the task may wait for ever on a lock the fault
// left held.
bool RunCrashHelper();

// ----- threads
// An alternate signal stack for the calling thread while this lives, so that a fault there (a stack overflow above
// all) still reaches the handler. InstallCrashSignals gives the installing thread one; every other thread the engine
// starts takes its own through StartThread.
class ThreadCrashStack {
public:
    ThreadCrashStack();
    ~ThreadCrashStack();
    ThreadCrashStack(const ThreadCrashStack&) = delete;
    ThreadCrashStack& operator=(const ThreadCrashStack&) = delete;

private:
    void* mStack = nullptr;
    std::size_t mSize = 0;
    // What the thread had before (a sanitizer's own stack, say), put back when the thread is done.
    void* mPreviousStack = nullptr;
    std::size_t mPreviousSize = 0;
    int mPreviousFlags = 0;
};

// A thread of the engine's: the body runs with its own ThreadCrashStack.
template <class Body> std::thread StartThread(Body&& body) {
    return std::thread([body = std::forward<Body>(body)]() mutable {
        ThreadCrashStack stack;
        body();
    });
}

} // namespace Vell
