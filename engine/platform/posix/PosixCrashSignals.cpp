// Fatal signals for the crash report: sigaction on an alternate stack, backtrace for the stack, dladdr for module
// and symbol names, fork and exec for the report window's process.
#include "engine/platform/CrashSignals.h"
#include "engine/platform/posix/RegularFile.h"
#include <atomic>
#include <initializer_list>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

namespace Vell {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};
constexpr std::size_t kAltStackSize = 128 * 1024;

CrashCallback gCallback = nullptr;
bool gInstalled = false;
std::atomic<long> gReportingThread{0};
CrashInfo gInfo;
alignas(16) char gAltStack[kAltStackSize];
char gProgramPath[4096];
char gSystemVersion[512];

long ThreadId() { return static_cast<long>(::syscall(SYS_gettid)); }

// The lowest address of this thread's stack and the size of the guard below it, noted when the thread gets its
// alternate stack; a fault within the guard (or a little further down, where a large frame lands) is the stack
// running out.
constexpr std::uintptr_t kMinStackGuard = 64 * 1024;
thread_local std::uintptr_t tStackLow = 0;
thread_local std::uintptr_t tStackGuard = 0;

void NoteThreadStack() {
    pthread_attr_t attributes;
    if (::pthread_getattr_np(::pthread_self(), &attributes) != 0) return;
    void* low = nullptr;
    std::size_t size = 0, guard = 0;
    if (::pthread_attr_getstack(&attributes, &low, &size) == 0 &&
        ::pthread_attr_getguardsize(&attributes, &guard) == 0) {
        tStackLow = reinterpret_cast<std::uintptr_t>(low);
        tStackGuard = guard > kMinStackGuard ? guard : kMinStackGuard;
    }
    ::pthread_attr_destroy(&attributes);
}

bool IsStackOverflow(int signal, std::uintptr_t dataAddress) {
    if (signal != SIGSEGV || tStackLow == 0 || dataAddress >= tStackLow || tStackLow - dataAddress > tStackGuard)
        return false;
    // Only the alternate stack lets the handler run at all once the thread's own stack is used up.
    stack_t current{};
    return ::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_ONSTACK) != 0;
}

void Append(char* out, std::size_t size, const char* text) {
    const std::size_t used = std::strlen(out);
    if (used + 1 >= size) return;
    std::strncat(out, text, size - used - 1);
}

void AddRegister(CrashInfo& info, const char* name, std::uint64_t value, int digits, bool lineEnd) {
    if (info.mRegisterCount >= kCrashMaxRegisters) return;
    const int i = info.mRegisterCount++;
    info.mRegisterNames[i] = name;
    info.mRegisters[i] = value;
    info.mRegisterDigits[i] = digits;
    info.mRegisterLineEnd[i] = lineEnd;
}

void ReadContext(CrashInfo& info, const void* context) {
#if defined(__x86_64__)
    const auto* uc = static_cast<const ucontext_t*>(context);
    const greg_t* r = uc->uc_mcontext.gregs;
    const auto value = [r](int index) { return static_cast<std::uint64_t>(r[index]); };
    info.mAddress = static_cast<std::uintptr_t>(r[REG_RIP]);
    static const struct { const char* mName; int mIndex; bool mEnd; } kGeneral[] = {
        {"RAX", REG_RAX, false}, {"RBX", REG_RBX, false}, {"RCX", REG_RCX, false}, {"RDX", REG_RDX, false},
        {"RSI", REG_RSI, false}, {"RDI", REG_RDI, true},  {"RIP", REG_RIP, false}, {"RSP", REG_RSP, false},
        {"RBP", REG_RBP, true},  {"R8", REG_R8, false},   {"R9", REG_R9, false},   {"R10", REG_R10, false},
        {"R11", REG_R11, true},  {"R12", REG_R12, false}, {"R13", REG_R13, false}, {"R14", REG_R14, false},
        {"R15", REG_R15, true},
    };
    for (const auto& reg : kGeneral) AddRegister(info, reg.mName, value(reg.mIndex), 16, reg.mEnd);
    const std::uint64_t segments = value(REG_CSGSFS);
    AddRegister(info, "CS", segments & 0xFFFF, 4, false);
    AddRegister(info, "FS", (segments >> 32) & 0xFFFF, 4, false);
    AddRegister(info, "GS", (segments >> 16) & 0xFFFF, 4, true);
    AddRegister(info, "Flags", value(REG_EFL), 8, true);
#elif defined(__aarch64__)
    const auto* uc = static_cast<const ucontext_t*>(context);
    info.mAddress = static_cast<std::uintptr_t>(uc->uc_mcontext.pc);
    static const char* const kNames[] = {"X0", "X1", "X2", "X3", "X4", "X5", "X6", "X7"};
    for (int i = 0; i < 8; ++i) AddRegister(info, kNames[i], uc->uc_mcontext.regs[i], 16, i % 4 == 3);
    AddRegister(info, "PC", uc->uc_mcontext.pc, 16, false);
    AddRegister(info, "SP", uc->uc_mcontext.sp, 16, false);
    AddRegister(info, "FP", uc->uc_mcontext.regs[29], 16, true);
    AddRegister(info, "Flags", uc->uc_mcontext.pstate, 8, true);
#else
    (void)info;
    (void)context;
#endif
}

void ReadStack(CrashInfo& info) {
    void* frames[kCrashMaxFrames + 8];
    const int count = ::backtrace(frames, kCrashMaxFrames + 8);
    // The walk starts inside this handler; the report starts at the faulting instruction when the walk passes it.
    int first = 0;
    for (int i = 0; i < count; ++i) {
        const auto pc = reinterpret_cast<std::uintptr_t>(frames[i]);
        if (info.mAddress != 0 && pc == info.mAddress) {
            first = i;
            break;
        }
    }
    info.mFrameCount = 0;
    if (info.mAddress != 0 && (first == 0 || reinterpret_cast<std::uintptr_t>(frames[first]) != info.mAddress))
        info.mFrames[info.mFrameCount++] = info.mAddress;
    for (int i = first; i < count && info.mFrameCount < kCrashMaxFrames; ++i)
        info.mFrames[info.mFrameCount++] = reinterpret_cast<std::uintptr_t>(frames[i]);
}

// The helper thread: its process, its thread id, and the pipes the handler asks and it answers through.
long gHelperProcess = 0;
std::atomic<long> gHelperThread{0};
int gHelperAsk[2] = {-1, -1};
int gHelperDone[2] = {-1, -1};
CrashHelperTask gHelperTask = nullptr;

void* HelperMain(void*) {
    ThreadCrashStack stack;
    gHelperThread = ThreadId();
    for (;;) {
        char byte = 0;
        const ssize_t got = ::read(gHelperAsk[0], &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return nullptr;
        if (gHelperTask) gHelperTask();
        while (::write(gHelperDone[1], "d", 1) < 0 && errno == EINTR) {}
    }
}

void Handler(int signal, siginfo_t* details, void* context) {
    const long self = ThreadId();
    long expected = 0;
    if (!gReportingThread.compare_exchange_strong(expected, self)) {
        // The report itself failed: end now. Another thread's fault waits for the report to end the process; the
        // helper's fault tells the waiting report to go on without it.
        if (expected == self) EndProcessAfterCrash(signal);
        if (self == gHelperThread.load()) {
            while (::write(gHelperDone[1], "f", 1) < 0 && errno == EINTR) {}
        }
        for (;;) ::pause();
    }
    gInfo = CrashInfo();
    gInfo.mSignal = signal;
    gInfo.mSignalCode = details ? details->si_code : 0;
    gInfo.mDataAddress = details ? reinterpret_cast<std::uintptr_t>(details->si_addr) : 0;
    gInfo.mThreadId = static_cast<std::uint64_t>(self);
    gInfo.mStackOverflow = IsStackOverflow(signal, gInfo.mDataAddress);
    if (context) ReadContext(gInfo, context);
    ReadStack(gInfo);
    if (gCallback) gCallback(gInfo);
    EndProcessAfterCrash(signal);
}

const char* const* gWatchdogArgv = nullptr;

void OnWatchdog(int) {
    if (gWatchdogArgv) RunCrashChild(gWatchdogArgv);
    ::_exit(70);
}

} // namespace

int CrashSignalNumber(const char* name) {
    static const struct { const char* mName; int mSignal; } kNames[] = {
        {"SEGV", SIGSEGV}, {"BUS", SIGBUS}, {"FPE", SIGFPE}, {"ILL", SIGILL}, {"ABRT", SIGABRT}, {"TRAP", SIGTRAP}};
    for (const auto& entry : kNames)
        if (std::strcmp(entry.mName, name) == 0) return entry.mSignal;
    return 0;
}

CrashFaultKind ClassifyCrash(const CrashInfo& info) {
    switch (info.mSignal) {
    case SIGFPE:
        switch (info.mSignalCode) {
        case FPE_INTDIV: return CrashFaultKind::IntegerDivide;
        case FPE_INTOVF: return CrashFaultKind::IntegerOverflow;
        case FPE_FLTDIV: return CrashFaultKind::FloatDivide;
        case FPE_FLTOVF: return CrashFaultKind::FloatOverflow;
        case FPE_FLTUND: return CrashFaultKind::FloatUnderflow;
        case FPE_FLTRES: return CrashFaultKind::FloatInexact;
        case FPE_FLTINV: return CrashFaultKind::FloatInvalid;
        case FPE_FLTSUB: return CrashFaultKind::FloatSubscript;
        default: return CrashFaultKind::Other;
        }
    case SIGILL: return info.mSignalCode == ILL_PRVOPC ? CrashFaultKind::PrivilegedInstruction : CrashFaultKind::Other;
    case SIGBUS: return info.mSignalCode == BUS_ADRALN ? CrashFaultKind::Misaligned : CrashFaultKind::Other;
    case SIGTRAP: return CrashFaultKind::Breakpoint;
    default: return CrashFaultKind::Other;
    }
}

bool InstallCrashSignals(CrashCallback callback) {
    gCallback = callback;
    if (gInstalled) return true;
    // backtrace loads its unwinder on first use; do that now rather than inside a failing process.
    void* warm[4];
    ::backtrace(warm, 4);
    const ssize_t length = ::readlink("/proc/self/exe", gProgramPath, sizeof gProgramPath - 1);
    gProgramPath[length > 0 ? length : 0] = '\0';
    utsname names{};
    gSystemVersion[0] = '\0';
    if (::uname(&names) == 0) {
        for (const char* part : std::initializer_list<const char*>{names.sysname, " ", names.release, " ", names.version, " ", names.machine})
            Append(gSystemVersion, sizeof gSystemVersion, part);
    }
    stack_t stack{};
    stack.ss_sp = gAltStack;
    stack.ss_size = sizeof gAltStack;
    if (::sigaltstack(&stack, nullptr) != 0) return false;
    NoteThreadStack();
    struct sigaction action{};
    action.sa_sigaction = Handler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals)
        if (::sigaction(signal, &action, nullptr) != 0) return false;
    // A write past the file-size limit then fails (EFBIG), and the writer tells it as it tells a full disk, instead of
    // the program ending at once without a word.
    ::signal(SIGXFSZ, SIG_IGN);
    gInstalled = true;
    return true;
}

void RemoveCrashSignals() {
    if (!gInstalled) return;
    for (int signal : kSignals) ::signal(signal, SIG_DFL);
    gInstalled = false;
}

bool CrashSignalsInstalled() { return gInstalled; }

void RaiseCrashNow() {
#if defined(__x86_64__) || defined(__i386__)
    // A breakpoint instruction of our own rather than the library's raise: the report's fault then lies in this
    // program, where its map file can name it.
    __asm__ volatile("int3");
#else
    ::raise(SIGTRAP);
#endif
}

void EndProcessAfterCrash(int signal) {
    ::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

bool DescribeCrashAddress(std::uintptr_t address, const char*& modulePath, std::uintptr_t& moduleBase,
                          const char*& symbol, std::uintptr_t& symbolAddress) {
    Dl_info found{};
    if (::dladdr(reinterpret_cast<void*>(address), &found) == 0 || !found.dli_fname) return false;
    modulePath = found.dli_fname;
    moduleBase = reinterpret_cast<std::uintptr_t>(found.dli_fbase);
    symbol = found.dli_sname;
    symbolAddress = reinterpret_cast<std::uintptr_t>(found.dli_saddr);
    return true;
}

namespace {

bool WriteAllBytes(int fd, const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t wrote = ::write(fd, data + done, size - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

} // namespace

bool WriteCrashFile(const char* path, const char* data, std::size_t size, bool onlyNew) {
    // A link planted in the game's folder must not send the report, or its truncation, anywhere else; a FIFO there
    // must not hold the failing process (and the one-copy lock it has) until a reader comes.
    const int fd = OpenRegularFile(path, O_WRONLY | O_CREAT | O_NOFOLLOW | (onlyNew ? O_EXCL : O_TRUNC), 0600);
    if (fd < 0) return false;
    const bool written = WriteAllBytes(fd, data, size);
    return ::close(fd) == 0 && written;
}

void WriteCrashNotice(const char* text, std::size_t size) { WriteAllBytes(STDERR_FILENO, text, size); }

bool StartCrashHelper(CrashHelperTask task) {
    gHelperTask = task;
    if (gHelperProcess == ::getpid()) return true;
    // A forked child has the handlers but not the parent's threads.
    for (int* pipe : {gHelperAsk, gHelperDone}) {
        if (pipe[0] >= 0) ::close(pipe[0]);
        if (pipe[1] >= 0) ::close(pipe[1]);
        pipe[0] = pipe[1] = -1;
    }
    gHelperThread = 0;
    if (::pipe2(gHelperAsk, O_CLOEXEC) != 0 || ::pipe2(gHelperDone, O_CLOEXEC) != 0) return false;
    pthread_attr_t attributes;
    ::pthread_attr_init(&attributes);
    ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const bool started = ::pthread_create(&thread, &attributes, HelperMain, nullptr) == 0;
    ::pthread_attr_destroy(&attributes);
    if (started) gHelperProcess = ::getpid();
    return started;
}

bool RunCrashHelper() {
    if (gHelperProcess != ::getpid() || gHelperAsk[1] < 0) return false;
    ssize_t wrote;
    while ((wrote = ::write(gHelperAsk[1], "r", 1)) < 0 && errno == EINTR) {}
    if (wrote != 1) return false;
    char answer = 0;
    ssize_t got;
    while ((got = ::read(gHelperDone[0], &answer, 1)) < 0 && errno == EINTR) {}
    return got == 1 && answer == 'd';
}

bool MoveCrashFile(const char* from, const char* to) { return ::rename(from, to) == 0; }

int RunCrashChild(const char* const* argv) {
    // The bare system call rather than fork: the library's fork runs its fork handlers, which take the allocator's
    // locks, and the failing thread may hold one. The child has its own copy of memory and only execs; exec itself
    // puts the handled signals back to default.
    const pid_t child = static_cast<pid_t>(::syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0));
    if (child < 0) return -1;
    if (child == 0) {
        // The handler's blocked signal would stay blocked across exec.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execv(argv[0], const_cast<char* const*>(argv));
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const char* CrashProgramPath() { return gProgramPath; }
long CrashProcessId() { return static_cast<long>(::getpid()); }
const char* CrashSystemVersion() { return gSystemVersion; }

void CrashWatchdog(unsigned seconds, const char* const* argvOnExpiry) {
    gWatchdogArgv = argvOnExpiry;
    if (seconds > 0) ::signal(SIGALRM, OnWatchdog);
    ::alarm(seconds);
}

void CrashWatchdogRuns(const char* const* argvOnExpiry) { gWatchdogArgv = argvOnExpiry; }

ThreadCrashStack::ThreadCrashStack() {
    void* memory = ::mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (memory == MAP_FAILED) return;
    stack_t previous{};
    ::sigaltstack(nullptr, &previous);
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = kAltStackSize;
    if (::sigaltstack(&stack, nullptr) != 0) {
        ::munmap(memory, kAltStackSize);
        return;
    }
    mStack = memory;
    mSize = kAltStackSize;
    NoteThreadStack();
    mPreviousStack = previous.ss_sp;
    mPreviousSize = previous.ss_size;
    mPreviousFlags = previous.ss_flags & SS_DISABLE;
}

ThreadCrashStack::~ThreadCrashStack() {
    if (!mStack) return;
    stack_t previous{};
    previous.ss_sp = mPreviousStack;
    previous.ss_size = mPreviousSize;
    previous.ss_flags = mPreviousFlags;
    ::sigaltstack(&previous, nullptr);
    ::munmap(mStack, mSize);
}

} // namespace Vell
