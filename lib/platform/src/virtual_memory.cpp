#include "platform/virtual_memory.h"

#include <sys/mman.h>
#include <unistd.h>

namespace platform {

void* reserve_address_space(std::size_t size) {
    void* p = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

bool commit_read_write(void* addr, std::size_t size) { return mprotect(addr, size, PROT_READ | PROT_WRITE) == 0; }

bool protect(void* addr, std::size_t size, bool writable, bool executable) {
    int prot = PROT_READ;
    if (writable) prot |= PROT_WRITE;
    if (executable) prot |= PROT_EXEC;
    return mprotect(addr, size, prot) == 0;
}

bool protect_no_access(void* addr, std::size_t size) { return mprotect(addr, size, PROT_NONE) == 0; }

bool discard_contents(void* addr, std::size_t size) { return madvise(addr, size, MADV_DONTNEED) == 0; }

bool release_address_space(void* addr, std::size_t size) {
    if (!addr) return true;
    return munmap(addr, size) == 0;
}

std::size_t page_size() {
    static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

}  // namespace platform
