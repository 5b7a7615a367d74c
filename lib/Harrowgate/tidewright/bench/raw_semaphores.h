#pragma once
// The floor the game-thread benchmarks compare with: two native threads
// handing a turn back and forth through bare semaphores.
#include <semaphore.h>

#include <cstdint>
#include <ctime>
#include <thread>

#include "platform/clock.h"

namespace raw_semaphores {

// CPU time of every thread of the process, in nanoseconds.
inline double process_cpu_ns() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

struct Cost {
    double wall_ns = 0;
    double cpu_ns = 0;
};

// `rounds` round trips (two wakes each).
inline Cost raw_ping_pong(int rounds) {
    sem_t a, b;
    sem_init(&a, 0, 0);
    sem_init(&b, 0, 0);
    std::thread partner([&] {
        for (int i = 0; i < rounds; ++i) {
            sem_wait(&b);
            sem_post(&a);
        }
    });
    const double cpu0 = process_cpu_ns();
    const std::uint64_t t0 = platform::monotonic_ns();
    for (int i = 0; i < rounds; ++i) {
        sem_post(&b);
        sem_wait(&a);
    }
    const std::uint64_t t1 = platform::monotonic_ns();
    partner.join();
    const Cost cost{static_cast<double>(t1 - t0), process_cpu_ns() - cpu0};
    sem_destroy(&a);
    sem_destroy(&b);
    return cost;
}

}  // namespace raw_semaphores
