// The runtime's cost per RSP task: loading an audio task into DMEM around a
// microcode that does nothing, and handing a graphics task from the SP task
// bridge to the renderer on the Gfx Thread (a renderer that only signals).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "kestro/guest_memory.h"
#include "kestro/runtime_state.h"
#include "platform/semaphore.h"
#include "tidewright/events.h"
#include "tidewright/renderer.h"
#include "tidewright/rsp.h"

namespace {

constexpr std::uint32_t kTask = 0x80310000;

std::uint32_t empty_ucode(std::uint8_t*, std::uint32_t) { return tidewright::kRspExitBroke; }
tidewright::RspUcodeFunc* lookup(const tidewright::OSTask*) { return empty_ucode; }

std::uint8_t* task_in_memory(std::uint32_t type) {
    std::uint8_t* rdram = kestro::reserve_guest_memory();
    for (std::uint32_t i = 0; i < 16; ++i) kestro::write_u32(rdram, kTask + 4 * i, 0);
    kestro::write_u32(rdram, kTask, type);
    kestro::write_u32(rdram, kTask + 0x18, 0x80200000);
    return rdram;
}

void BM_RunAudioTask(benchmark::State& state) {
    std::uint8_t* rdram = task_in_memory(tidewright::kAudioTask);
    tidewright::set_rsp_microcode_lookup(lookup);
    for (auto _ : state) benchmark::DoNotOptimize(tidewright::run_rsp_task(rdram, kTask));
}
BENCHMARK(BM_RunAudioTask);

platform::LightweightSemaphore g_listed{0, platform::kSemaphoreSpins};

// Takes each display list by signalling, and does nothing else.
class SignallingRenderer final : public tidewright::renderer::BlankRendererContext {
public:
    void send_dl(const tidewright::OSTask*) override { g_listed.signal(); }
};

std::unique_ptr<tidewright::renderer::RendererContext> make_renderer(std::uint8_t*, tidewright::renderer::WindowHandle,
                                                                     bool) {
    return std::make_unique<SignallingRenderer>();
}

void stop_threads() {
    kestro::request_quit();
    kestro::runtime_state().exit_semaphore->signal();
    tidewright::stop_event_threads();
}

// Submission of a graphics task until the renderer's send_dl runs.
void BM_GraphicsTaskToRenderer(benchmark::State& state) {
    static std::uint8_t* rdram = [] {
        std::uint8_t* memory = task_in_memory(tidewright::kGraphicsTask);
        tidewright::renderer::set_renderer_callbacks({make_renderer, nullptr});
        tidewright::set_vi_thread_control({nullptr, nullptr});  // no screen updates in between
        tidewright::start_event_threads(memory, {});
        std::atexit(stop_threads);
        return memory;
    }();
    for (auto _ : state) {
        tidewright::submit_sp_task(rdram, kTask);
        g_listed.wait();
    }
}
BENCHMARK(BM_GraphicsTaskToRenderer)->UseRealTime();

}  // namespace
