#pragma once
// Catching the process's own fatal faults (bad memory access, bus error,
// illegal instruction, arithmetic trap) so that a report can be written before
// the process dies. The handler runs on the faulting thread, on a stack of its
// own, so a thread that overflowed its stack can still be reported.
#include <cstddef>
#include <cstdint>

namespace platform {

enum class FaultKind {
    AccessViolation,      // SIGSEGV
    BusError,             // SIGBUS
    IllegalInstruction,   // SIGILL
    IntegerDivideByZero,  // SIGFPE from an integer division
    StackOverflow,        // SIGSEGV on the guard below the thread's stack
    Other,                // any other arithmetic trap, or a fault signal sent by hand
};

struct FaultInfo {
    FaultKind kind;
    int signal;
    std::uintptr_t instruction;  // where the fault happened (program counter)
    bool data_address_known;     // the fault came from a data access
    bool data_write;             // ... and that access was a write
    std::uintptr_t data_address;
    std::uintptr_t stack_pointer;  // at the fault
    std::uintptr_t stack_high;     // the top of the faulting thread's stack; 0 when unknown
};

// Called once per fault, on the faulting thread. When it returns, the signal's
// default action ends the process (the fault is re-raised).
using FaultHandler = void (*)(const FaultInfo& info);

// Installs `handler` for SIGSEGV, SIGBUS, SIGILL and SIGFPE and gives the
// calling thread an alternate signal stack. Returns false when the system
// refused either.
bool install_fault_handler(FaultHandler handler);

// Gives the calling thread a signal stack of its own (kept until the thread
// ends) unless it already has one, and remembers its stack limits for fault
// reports. Threads call this once when they start; naming a thread through
// set_current_thread_name does it too.
void prepare_thread_for_faults();

// Writes a fault report to standard error and to the file at `path`
// (created or emptied), allocating nothing, so it is usable inside the fault
// handler. Returns false when the file could not be written.
bool write_fault_report(const char* text, std::size_t size, const char* path);

struct ModuleInfo {
    std::uintptr_t base;  // load address
    const char* path;     // as loaded; may be empty
};

// The loaded module (executable or shared library) that holds `address`.
bool find_module(std::uintptr_t address, ModuleInfo* out);

}  // namespace platform
