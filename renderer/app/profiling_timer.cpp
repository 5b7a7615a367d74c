#include "profiling_timer.h"

#include <cmath>

#include "platform/clock.h"
#include "thread_utilities.h"

namespace Vexa {

ProfilingTimer::ProfilingTimer(uint32_t size) : size_(size == 0 ? 1 : size), ring_(new std::atomic<double>[size_]) {
    for (uint32_t i = 0; i < size_; ++i) ring_[i].store(0.0, std::memory_order_relaxed);
}

void ProfilingTimer::start() { startTime_ = timestampNow(); }

uint64_t ProfilingTimer::end() {
    const uint64_t elapsed = (timestampNow() - startTime_) / 1000;
    accumulated_ += static_cast<double>(elapsed) / 1000.0;
    startTime_ = 0;
    return elapsed;
}

void ProfilingTimer::clear() { accumulated_ = 0.0; }

void ProfilingTimer::write(double value) {
    const uint32_t i = index_.load(std::memory_order_relaxed);
    ring_[i].store(value, std::memory_order_relaxed);
    index_.store((i + 1) % size_, std::memory_order_relaxed);
}

void ProfilingTimer::log() { write(accumulated_); }

void ProfilingTimer::addValue(double milliseconds) { write(milliseconds); }

void ProfilingTimer::logInterval() {
    const uint64_t now = timestampNow();
    if (startTime_ == 0) {
        accumulated_ = 0.0;
        startTime_ = now;
    }
    write(static_cast<double>((now - startTime_) / 1000) / 1000.0 + accumulated_);
    accumulated_ = 0.0;
    startTime_ = now;
}

uint32_t ProfilingTimer::index() const { return index_.load(std::memory_order_relaxed); }

std::vector<double> ProfilingTimer::data() const {
    std::vector<double> values(size_);
    for (uint32_t i = 0; i < size_; ++i) values[i] = ring_[i].load(std::memory_order_relaxed);
    return values;
}

double ProfilingTimer::average() const {
    double sum = 0.0;
    for (uint32_t i = 0; i < size_; ++i) sum += ring_[i].load(std::memory_order_relaxed);
    return sum / size_;
}

namespace {

struct SleepStatistics {
    double estimate = 0.0001;
    double mean = 0.0001;
    double m2 = 0.0;
    uint64_t count = 1;
};

thread_local SleepStatistics t_sleep;

}  // namespace

void preciseSleepUntil(uint64_t target) {
    const uint64_t begin = timestampNow();
    if (target <= begin) return;
    double seconds = static_cast<double>(target - begin) / 1e9;
    SleepStatistics& s = t_sleep;
    while (seconds > s.estimate) {
        const uint64_t before = timestampNow();
        platform::sleep_us(100);
        const double observed = static_cast<double>(timestampNow() - before) / 1e9;
        seconds -= observed;
        if (observed < 0.002) {
            s.count += 1;
            const double delta = observed - s.mean;
            s.mean += delta / static_cast<double>(s.count);
            s.m2 += delta * (observed - s.mean);
            s.estimate = s.mean + 2.0 * std::sqrt(s.m2 / static_cast<double>(s.count - 1));
        }
    }
    while (timestampNow() < target) {
    }
}

}  // namespace Vexa
