#pragma once
// CPU and GPU time measurements that the frame threads keep in small rings for
// the game editor to plot, and the precise sleep that paces presents.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Vexa {

// Written by one thread. The ring entries and the write index are relaxed
// atomics, so another thread may read them for plotting at any time.
class ProfilingTimer {
public:
    explicit ProfilingTimer(uint32_t size);

    void start();
    // Adds the time since start() to the accumulated time; returns it in microseconds.
    uint64_t end();
    void clear();
    // Writes the accumulated time into the ring.
    void log();
    // Writes a value (milliseconds) into the ring.
    void addValue(double milliseconds);
    // Writes the time since the previous call (0 on the first) plus what was
    // accumulated into the ring, and starts measuring the next interval.
    void logInterval();

    uint32_t index() const;
    uint32_t size() const { return size_; }
    // A copy of the ring, oldest slot first in storage order.
    std::vector<double> data() const;
    double average() const;

private:
    void write(double value);

    uint32_t size_;
    std::unique_ptr<std::atomic<double>[]> ring_;
    std::atomic<uint32_t> index_{0};
    double accumulated_ = 0.0;
    uint64_t startTime_ = 0;
};

// Returns once the steady clock (nanoseconds, as timestampNow) reaches `target`:
// short sleeps while they cannot overshoot, a spin for the rest. How long a
// short sleep really takes is learnt per thread.
void preciseSleepUntil(uint64_t target);

}  // namespace Vexa
