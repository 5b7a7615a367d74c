#pragma once
// An owning handle to a lightweight semaphore, for headers that hold one but
// must not include platform/semaphore.h: the semaphore is made on the heap in
// semaphore.cpp, so only the code that waits or signals needs its full type,
// and editing platform/semaphore.h rebuilds only that code.
#include <cstddef>

namespace platform {

class LightweightSemaphore;

class SemaphoreHandle {
public:
    // A semaphore holding `initial_count`, spinning as the runtime's all do.
    explicit SemaphoreHandle(std::ptrdiff_t initial_count = 0);
    ~SemaphoreHandle();
    SemaphoreHandle(const SemaphoreHandle&) = delete;
    SemaphoreHandle& operator=(const SemaphoreHandle&) = delete;

    LightweightSemaphore& operator*() const { return *semaphore_; }
    LightweightSemaphore* operator->() const { return semaphore_; }

private:
    LightweightSemaphore* const semaphore_;
};

}  // namespace platform
