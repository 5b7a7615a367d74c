// The real VI Thread on the system clock for 10 s: the mean retrace period
// (goal: within 0.1% of 1/60 s) and its jitter (goal: at most 1 ms), measured
// at the per-retrace callback. Retraces land 0 to 1 ms after their 60 Hz slot
// by design (whole-millisecond sleeps); anything beyond is scheduling delay, so
// on a busy machine run it also at a real-time priority (chrt -f 50) to see the
// thread's own timing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "platform/clock.h"
#include "tidewright/console_time.h"
#include "tidewright/events.h"
#include "tidewright/graphics_actions.h"
#include "tidewright/video.h"

namespace {

constexpr std::uint32_t kSeconds = 10;
constexpr double kNominalNs = 1e9 / 60.0;
constexpr std::size_t kCapacity = 60 * kSeconds + 120;

std::vector<std::uint64_t> g_ticks(kCapacity);
std::atomic<std::size_t> g_count{0};

void record_retrace() {
    const std::size_t i = g_count.load(std::memory_order_relaxed);
    if (i < kCapacity) g_ticks[i] = tidewright::elapsed_since_start();
    g_count.store(i + 1, std::memory_order_release);
}

void BM_ViThreadPeriod(benchmark::State& state) {
    for (auto _ : state) {
        g_count.store(0);
        tidewright::reset_video_state();
        tidewright::set_events_callbacks({record_retrace, nullptr});
        tidewright::start_vi_thread();
        platform::sleep_ms(kSeconds * 1000);
        tidewright::stop_vi_thread();
        tidewright::set_events_callbacks({nullptr, nullptr});
        tidewright::GraphicsAction a;
        while (tidewright::wait_graphics_action(a, std::chrono::microseconds(0))) {
        }
    }
    const std::size_t n = std::min(g_count.load(std::memory_order_acquire), kCapacity);
    if (n < 3) {
        state.SkipWithError("too few retraces");
        return;
    }
    // The first retrace comes at once, off the 60 Hz grid: leave it out.
    std::vector<double> periods;
    for (std::size_t i = 2; i < n; ++i) periods.push_back(static_cast<double>(g_ticks[i] - g_ticks[i - 1]));
    double mean = 0;
    for (double p : periods) mean += p;
    mean /= static_cast<double>(periods.size());
    double var = 0, worst = 0;
    for (double p : periods) {
        var += (p - mean) * (p - mean);
        worst = std::max(worst, std::fabs(p - kNominalNs));
    }
    // How far each retrace lands after its 60 Hz slot of the time base.
    double late_min = 1e18, late_max = 0;
    for (std::size_t i = 1; i < n; ++i) {
        const double slot = std::floor(static_cast<double>(g_ticks[i]) / kNominalNs) * kNominalNs;
        const double late = static_cast<double>(g_ticks[i]) - slot;
        late_min = std::min(late_min, late);
        late_max = std::max(late_max, late);
    }
    state.counters["retraces"] = static_cast<double>(n);
    state.counters["mean_period_ms"] = mean / 1e6;
    state.counters["mean_error_pct"] = (mean - kNominalNs) / kNominalNs * 100.0;
    state.counters["period_stddev_ms"] = std::sqrt(var / static_cast<double>(periods.size())) / 1e6;
    state.counters["worst_period_error_ms"] = worst / 1e6;
    state.counters["slot_lateness_spread_ms"] = (late_max - late_min) / 1e6;
}
BENCHMARK(BM_ViThreadPeriod)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
