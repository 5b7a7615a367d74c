// One UI frame on the settings page: Context::Update() followed by Render(), with
// nothing changed (idle) and with the pointer moving between two option buttons
// (hover restyles them). Each reports its frame time as a share of a 1 ms frame
// budget ("ratio") beside the share it should stay within ("goal"), and the time
// of the input and Update() alone.
#include <benchmark/benchmark.h>

#include <chrono>

#include "settings_page.h"

namespace {

constexpr double kBudgetMs = 1.0;

void ReportFrame(benchmark::State& state, double seconds, double update_seconds, double goal,
                 const uicore_bench::SettingsPage& page) {
    double frame_ms = seconds / double(state.iterations()) * 1e3;
    state.counters["frame_ms"] = frame_ms;
    state.counters["update_ms"] = update_seconds / double(state.iterations()) * 1e3;  // input and Update() alone
    state.counters["ratio"] = frame_ms / kBudgetMs;
    state.counters["goal"] = goal;
    state.counters["elements"] = page.elements;
    state.counters["text"] = page.fonts ? 1 : 0;
}

void RunFrames(benchmark::State& state, bool hover) {
    Rml::NullRenderInterface renderer;
    auto [context, page] = uicore_bench::PaintSettingsPage(&renderer);
    // Two buttons side by side in the first row; the pointer starts over the first.
    Rml::Element* buttons[2] = {page.document->GetElementById("o0_1"), page.document->GetElementById("o0_2")};
    Rml::Vector2i points[2];
    for (int i = 0; i < 2; ++i) {
        Rml::Vector2f centre =
            buttons[i]->GetAbsoluteOffset(Rml::BoxArea::Border) + buttons[i]->GetBox().GetSize(Rml::BoxArea::Border) * 0.5f;
        points[i] = {int(centre.x), int(centre.y)};
    }
    context->ProcessMouseMove(points[0].x, points[0].y, 0);
    context->Update();
    context->Render();
    using Clock = std::chrono::steady_clock;
    double total = 0, updating = 0;
    int next = 1;
    for (auto _ : state) {
        auto start = Clock::now();
        if (hover) {
            context->ProcessMouseMove(points[next].x, points[next].y, 0);
            next ^= 1;
        }
        context->Update();
        auto updated = Clock::now();
        context->Render();
        total += std::chrono::duration<double>(Clock::now() - start).count();
        updating += std::chrono::duration<double>(updated - start).count();
    }
    if (hover && !buttons[next ^ 1]->IsPseudoClassSet("hover")) state.SkipWithError("the pointer did not reach the buttons");
    ReportFrame(state, total, updating, hover ? 0.3 : 0.1, page);
    Rml::Shutdown();
}

void BM_UiFrameIdle(benchmark::State& state) { RunFrames(state, false); }
BENCHMARK(BM_UiFrameIdle)->Unit(benchmark::kMicrosecond);

void BM_UiFrameHover(benchmark::State& state) { RunFrames(state, true); }
BENCHMARK(BM_UiFrameHover)->Unit(benchmark::kMicrosecond);

}  // namespace
