// Full layout of a settings-like tree of about 500 elements: a column of option
// rows, each a flex row with a label, a description and a group of controls.
#include <benchmark/benchmark.h>

#include "uicore/rml.h"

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
  t.document = t.context->CreateDocument();
  Rml::StreamMemory sheet(Rml::String(
      "div { display: block; } .page { display: flex; flex-direction: column; width: 100%; height: 100%; overflow-y: auto; padding: 16dp; }"
      ".row { display: flex; flex-direction: row; align-items: center; justify-content: space-between; padding: 8dp 16dp; margin-bottom: 4dp; border: 1.1dp #fff; }"
      ".label { flex: 1 1 40%; font-size: 20dp; } .controls { display: flex; flex: 0 0 auto; column-gap: 8dp; }"
      ".option { width: 60dp; height: 40dp; padding: 4dp; border-radius: 8dp; } .option:hover { opacity: 0.5; }"));
  auto container = std::make_shared<Rml::StyleSheetContainer>();
  container->LoadStyleSheetContainer(&sheet);
  t.document->SetStyleSheetContainer(container);
  Rml::String rml = "<div class='page'>";
  int count = 1;
  for (int r = 0; r < 35; ++r) {
    rml += "<div class='row'><div class='label'>Option " + std::to_string(r) +
           " with a longer description</div><div class='controls'>";
    count += 4;  // row, label, its text, controls
    for (int c = 0; c < 5; ++c) {
      rml += "<div class='option'>On</div>";
      count += 2;
    }
    rml += "</div></div>";
  }
  rml += "</div>";
  t.document->SetInnerRML(rml);
  t.document->Show();
  t.context->SetDensityIndependentPixelRatio(1.0f);
  t.context->Update();
  t.elements = count;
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
