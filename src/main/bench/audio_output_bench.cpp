#include <benchmark/benchmark.h>

#include <vector>

#include "audio_output.h"

namespace {

// A device that swallows everything and never has anything queued.
class NullQueue final : public velmoran::AudioQueue {
public:
    std::uint32_t open(std::uint32_t) override { return 1; }
    const char* last_error() override { return ""; }
    void close(std::uint32_t) override {}
    void resume(std::uint32_t) override {}
    std::uint32_t queued_bytes(std::uint32_t) override { return 0; }
    void clear(std::uint32_t) override {}
    void queue(std::uint32_t, const void* data, std::uint32_t) override { benchmark::DoNotOptimize(data); }
};

double half_volume() { return 50.0; }

// One game audio buffer per iteration: a retrace's worth of stereo frames.
void BM_QueueSamples(benchmark::State& state) {
    NullQueue queue;
    velmoran::set_audio_queue(&queue);
    velmoran::set_main_volume_source(half_volume);
    velmoran::sdl_audio_open(48000);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(i * 37);
    for (auto _ : state) velmoran::queue_samples(samples.data(), samples.size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
    velmoran::set_audio_queue(nullptr);
}
BENCHMARK(BM_QueueSamples)->Arg(1600)->Arg(8192);

}  // namespace
