#include "platform/crash.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace platform {

namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

// Room for the report writer: formatted output, symbol lookup and file I/O.
constexpr std::size_t kAltStackSize = 256 * 1024;

// A fault this close below the bottom of the thread's stack is the stack
// running into its guard.
constexpr std::uintptr_t kStackGuardReach = 64 * 1024;

std::atomic<FaultHandler> g_handler{nullptr};

// Read inside the signal handler: plain words, no construction on first use.
thread_local std::uintptr_t t_stack_low = 0;
thread_local std::uintptr_t t_stack_high = 0;

// Owns the calling thread's signal stack and releases it when the thread ends.
struct AltStack {
    void* memory = nullptr;
    ~AltStack() {
        if (!memory) return;
        stack_t disable{};
        disable.ss_flags = SS_DISABLE;
        sigaltstack(&disable, nullptr);
        munmap(memory, kAltStackSize);
    }
};
thread_local AltStack t_alt_stack;

void query_stack_limits(std::uintptr_t* low, std::uintptr_t* high) {
    *low = *high = 0;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
    void* addr = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attr, &addr, &size) == 0 && addr) {
        *low = reinterpret_cast<std::uintptr_t>(addr);
        *high = *low + size;
    }
    pthread_attr_destroy(&attr);
}

bool ensure_alt_stack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return true;
    void* mem = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED) return false;
    stack_t ss{};
    ss.ss_sp = mem;
    ss.ss_size = kAltStackSize;
    if (sigaltstack(&ss, nullptr) != 0) {
        munmap(mem, kAltStackSize);
        return false;
    }
    t_alt_stack.memory = mem;
    return true;
}

void on_fault(int sig, siginfo_t* si, void* context) {
    const auto* uc = static_cast<const ucontext_t*>(context);
    // Positive codes come from the kernel: a real fault with a meaningful address.
    const bool from_kernel = si->si_code > 0;

    FaultInfo info{};
    info.signal = sig;
    info.instruction = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
    info.stack_pointer = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);

    std::uintptr_t low = t_stack_low, high = t_stack_high;
    if (high == 0) query_stack_limits(&low, &high);
    info.stack_high = high;

    const auto addr = reinterpret_cast<std::uintptr_t>(si->si_addr);
    switch (sig) {
    case SIGSEGV:
        info.kind = FaultKind::AccessViolation;
        if (from_kernel && low != 0 && addr + kStackGuardReach >= low &&
            addr < low + 2 * static_cast<std::uintptr_t>(getpagesize())) {
            info.kind = FaultKind::StackOverflow;
        } else if (from_kernel) {
            info.data_address_known = true;
            info.data_address = addr;
            // Bit 1 of the page-fault error code marks a write.
            info.data_write = (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0;
        }
        break;
    case SIGBUS:
        info.kind = FaultKind::BusError;
        if (from_kernel) {
            info.data_address_known = true;
            info.data_address = addr;
            info.data_write = (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0;
        }
        break;
    case SIGILL: info.kind = FaultKind::IllegalInstruction; break;
    case SIGFPE: info.kind = si->si_code == FPE_INTDIV ? FaultKind::IntegerDivideByZero : FaultKind::Other; break;
    default: info.kind = FaultKind::Other; break;
    }

    if (FaultHandler handler = g_handler.load()) handler(info);

    // Let the system's default action end the process: the signal is blocked
    // while this handler runs, so it is delivered as soon as we return.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    raise(sig);
}

}  // namespace

void prepare_thread_for_faults() {
    ensure_alt_stack();
    if (t_stack_high == 0) query_stack_limits(&t_stack_low, &t_stack_high);
}

bool install_fault_handler(FaultHandler handler) {
    g_handler.store(handler);
    prepare_thread_for_faults();
    stack_t current{};
    const bool have_alt_stack = sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE);

    struct sigaction sa {};
    sa.sa_sigaction = on_fault;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    bool ok = have_alt_stack;
    for (int sig : kFaultSignals) ok = sigaction(sig, &sa, nullptr) == 0 && ok;
    return ok;
}

namespace {

bool write_all(int fd, const char* text, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, text, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool write_fault_report(const char* text, std::size_t size, const char* path) {
    write_all(STDERR_FILENO, text, size);
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool ok = write_all(fd, text, size);
    return close(fd) == 0 && ok;
}

bool find_module(std::uintptr_t address, ModuleInfo* out) {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(address), &info) == 0 || !info.dli_fbase) return false;
    out->base = reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    out->path = info.dli_fname ? info.dli_fname : "";
    return true;
}

}  // namespace platform
