#include "platform/access_guard.h"

#include <ucontext.h>
#include <csetjmp>
#include <csignal>
#include <cstring>

namespace platform {

namespace {

struct GuardedRun {
    sigjmp_buf jump;
    std::uintptr_t low;
    std::uintptr_t high;
    AccessFault fault;
    GuardedRun* outer;
};

thread_local GuardedRun* t_run = nullptr;

struct sigaction g_previous_segv;
struct sigaction g_previous_bus;

bool fault_was_write(void* uc) {
#if defined(__x86_64__)
    // Page-fault error code: bit 1 set for a write.
    const auto* context = static_cast<const ucontext_t*>(uc);
    return (context->uc_mcontext.gregs[REG_ERR] & 2) != 0;
#else
    (void)uc;
    return false;
#endif
}

void on_fault(int sig, siginfo_t* info, void* uc) {
    GuardedRun* run = t_run;
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    if (run && address >= run->low && address < run->high) {
        run->fault = {address, fault_was_write(uc)};
        siglongjmp(run->jump, 1);
    }
    // Not ours: put back what was there and let the access fault again under it.
    sigaction(sig, sig == SIGBUS ? &g_previous_bus : &g_previous_segv, nullptr);
}

void install(struct sigaction* previous_segv, struct sigaction* previous_bus) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = on_fault;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, previous_segv);
    sigaction(SIGBUS, &action, previous_bus);
}

}  // namespace

bool run_catching_access_faults(void (*fn)(void*), void* context, const void* guarded, std::size_t size,
                                AccessFault* fault) {
    GuardedRun run;
    run.low = reinterpret_cast<std::uintptr_t>(guarded);
    run.high = run.low + size;
    run.fault = {0, false};
    run.outer = t_run;

    struct sigaction saved_segv;
    struct sigaction saved_bus;
    const bool outermost = run.outer == nullptr;
    if (outermost) {
        install(&saved_segv, &saved_bus);
        g_previous_segv = saved_segv;
        g_previous_bus = saved_bus;
    }

    bool completed = true;
    if (sigsetjmp(run.jump, 1) == 0) {
        t_run = &run;
        fn(context);
    } else {
        completed = false;
        if (fault) *fault = run.fault;
    }
    t_run = run.outer;
    if (outermost) {
        sigaction(SIGSEGV, &saved_segv, nullptr);
        sigaction(SIGBUS, &saved_bus, nullptr);
    }
    return completed;
}

}  // namespace platform
