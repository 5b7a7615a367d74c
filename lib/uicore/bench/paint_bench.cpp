// Fonts and painting:
// - glyph generation by the FreeType engine (load, render, pack into a page, build
//   the quads) against raw FreeType load+render of the same glyphs, as a ratio;
// - a full repaint of a settings-like document (about 500 elements, with text and
//   rounded boxes) through a render interface that only counts, in microseconds.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <chrono>
#include <filesystem>

#include "uicore/font_engine_freetype.h"
#include "uicore/rml.h"

namespace {

const std::string kFont = std::string(UICORE_ASSETS_DIR) + "/Exo2.ttf";
const std::string kGlyphs =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.,:;!?'\"()[]{}<>+-*/=_%&#@$";

void BM_GlyphGenerationVersusRawFreeType(benchmark::State& state) {
  if (!std::filesystem::exists(kFont)) {
    state.SkipWithError("UI fonts missing (scripts/fetch_fonts.sh fetches them)");
    return;
  }
  const int size = 24;
  FT_Library library;
  FT_Init_FreeType(&library);
  FT_Face face;
  FT_New_Face(library, kFont.c_str(), 0, &face);
  FT_Set_Pixel_Sizes(face, 0, size);
  Rml::FontEngineFreeType engine;
  engine.LoadFontFace(kFont, false, Rml::Style::FontWeight::Auto);
  Rml::FontFaceHandle handle = engine.GetFontFaceHandle("Exo 2", Rml::Style::FontStyle::Normal, Rml::Style::FontWeight::Normal, size);
  std::vector<Rml::TexturedMesh> meshes;
  using Clock = std::chrono::steady_clock;
  double raw_total = 0, engine_total = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (char c : kGlyphs) {
      FT_Load_Char(face, static_cast<unsigned char>(c), FT_LOAD_TARGET_LIGHT);
      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
      benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
    auto t1 = Clock::now();
    engine.ReleaseGlyphs();  // every glyph is generated anew
    meshes.clear();
    auto t2 = Clock::now();
    engine.GenerateString(handle, kGlyphs, {0, 30}, Rml::Colourb(), 0, meshes);
    benchmark::DoNotOptimize(meshes.data());
    auto t3 = Clock::now();
    double raw = std::chrono::duration<double>(t1 - t0).count();
    double generated = std::chrono::duration<double>(t3 - t2).count();
    raw_total += raw;
    engine_total += generated;
    state.SetIterationTime(generated);
  }
  double glyphs = double(state.iterations()) * double(kGlyphs.size());
  state.counters["raw_ns_per_glyph"] = raw_total / glyphs * 1e9;
  state.counters["engine_ns_per_glyph"] = engine_total / glyphs * 1e9;
  state.counters["ratio"] = engine_total / raw_total;
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}
BENCHMARK(BM_GlyphGenerationVersusRawFreeType)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Glyphs already generated: measuring and generating quads for a line of text.
void BM_CachedStringGeneration(benchmark::State& state) {
  if (!std::filesystem::exists(kFont)) {
    state.SkipWithError("UI fonts missing (scripts/fetch_fonts.sh fetches them)");
    return;
  }
  Rml::FontEngineFreeType engine;
  engine.LoadFontFace(kFont, false, Rml::Style::FontWeight::Auto);
  Rml::FontFaceHandle handle = engine.GetFontFaceHandle("Exo 2", Rml::Style::FontStyle::Normal, Rml::Style::FontWeight::Normal, 20);
  const std::string line = "Option 12 with a longer description";
  std::vector<Rml::TexturedMesh> meshes;
  for (auto _ : state) {
    meshes.clear();
    benchmark::DoNotOptimize(engine.GetStringWidth(handle, line, 0));
    engine.GenerateString(handle, line, {0, 30}, Rml::Colourb(), 0, meshes);
    benchmark::DoNotOptimize(meshes.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(line.size()));
}
BENCHMARK(BM_CachedStringGeneration);

void BM_FullRepaintOfSettingsDocument(benchmark::State& state) {
  Rml::NullRenderInterface renderer;
  Rml::SetRenderInterface(&renderer);
  Rml::Initialise();
  bool fonts = std::filesystem::exists(kFont) && Rml::LoadFontFace(kFont);
  Rml::Context* context = Rml::CreateContext("bench", {1920, 1080});
  Rml::ElementDocument* document = context->CreateDocument();
  Rml::StreamMemory sheet(Rml::String(
      "div { display: block; } body { font-family: 'Exo 2'; color: #f0f0f0; }"
      ".page { display: flex; flex-direction: column; width: 100%; height: 100%; overflow-y: auto; padding: 16dp; }"
      ".row { display: flex; flex-direction: row; align-items: center; justify-content: space-between;"
      " padding: 8dp 16dp; margin-bottom: 4dp; border: 1.1dp #ffffff40; border-radius: 12dp; background-color: #20202080; }"
      ".label { flex: 1 1 40%; font-size: 20dp; } .controls { display: flex; flex: 0 0 auto; column-gap: 8dp; }"
      ".option { width: 60dp; height: 40dp; padding: 4dp; border-radius: 8dp; background-color: #3060c0; font-size: 16dp; }"));
  auto container = std::make_shared<Rml::StyleSheetContainer>();
  container->LoadStyleSheetContainer(&sheet);
  document->SetStyleSheetContainer(container);
  Rml::String rml = "<div class='page'>";
  int elements = 1;
  for (int r = 0; r < 35; ++r) {
    rml += "<div class='row'><div class='label'>Option " + std::to_string(r) +
           " with a longer description</div><div class='controls'>";
    elements += 4;
    for (int c = 0; c < 5; ++c) {
      rml += "<div class='option'>On</div>";
      elements += 2;
    }
    rml += "</div></div>";
  }
  rml += "</div>";
  document->SetInnerRML(rml);
  document->Show();
  context->Update();
  context->Render();  // glyphs are generated in the first frame
  int calls_before = renderer.geometry_calls;
  for (auto _ : state) context->Render();
  state.counters["elements"] = elements;
  state.counters["draw_calls"] = double(renderer.geometry_calls - calls_before) / double(state.iterations());
  state.counters["text"] = fonts ? 1 : 0;
  Rml::Shutdown();
}
BENCHMARK(BM_FullRepaintOfSettingsDocument)->Unit(benchmark::kMicrosecond);

}  // namespace
