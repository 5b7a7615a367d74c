// Full layout of a settings-like tree of about 500 elements: a column of option
// rows, each a flex row with a label, a description and a group of controls.
#include <benchmark/benchmark.h>

#include "settings_page.h"

namespace {

struct Tree {
    Rml::Context* context;
    Rml::ElementDocument* document;
    int elements = 0;
};

Tree BuildTree() {
    Rml::Initialise();
    Tree t;
    t.context = Rml::CreateContext("bench", {1920, 1080});
    uicore_bench::SettingsPage page = uicore_bench::ShowSettingsPage(t.context, false);
    t.document = page.document;
    t.context->SetDensityIndependentPixelRatio(1.0f);
    t.context->Update();
    t.elements = page.elements;
    return t;
}

void BM_FullLayout(benchmark::State& state) {
    Tree t = BuildTree();
    for (auto _ : state) {
        t.document->DirtyLayout();
        t.document->UpdateLayout();
    }
    state.counters["elements"] = t.elements;
    Rml::Shutdown();
}
BENCHMARK(BM_FullLayout)->Unit(benchmark::kMicrosecond);

void BM_RestyleAndLayout(benchmark::State& state) {
    Tree t = BuildTree();
    for (auto _ : state) {
        t.document->DirtyStyle();
        t.context->Update();
    }
    state.counters["elements"] = t.elements;
    Rml::Shutdown();
}
BENCHMARK(BM_RestyleAndLayout)->Unit(benchmark::kMicrosecond);

}  // namespace
