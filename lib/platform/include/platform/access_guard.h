#pragma once
// Running code that may touch memory it must not, and getting control back when
// it does. Tests use it to turn a stray guest-memory access into a test failure
// instead of a crash of the whole test program.
#include <cstddef>
#include <cstdint>

namespace platform {

struct AccessFault {
    std::uintptr_t address;  // the host address that could not be accessed
    bool write;              // true for a store, false for a load (or unknown)
};

// Runs fn(context) on the calling thread. When it faults on an address inside
// [guarded, guarded + size), the run is abandoned at once, *fault is filled in
// and false is returned; the stack frames between here and the fault are left
// without running their destructors, so use it only around code whose locals own
// nothing. A fault anywhere else is left to the handler that was installed
// before. Returns true when fn returns normally. Runs may nest.
bool run_catching_access_faults(void (*fn)(void*), void* context, const void* guarded, std::size_t size, AccessFault* fault);

}  // namespace platform
