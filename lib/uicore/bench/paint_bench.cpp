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

#include "settings_page.h"
#include "uicore/font_engine_freetype.h"
#include "uicore/rml.h"

namespace {

using uicore_bench::kFont;
const std::string kGlyphs = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.,:;!?'\"()[]{}<>+-*/=_%&#@$";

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
    Rml::FontFaceHandle handle =
        engine.GetFontFaceHandle("Exo 2", Rml::Style::FontStyle::Normal, Rml::Style::FontWeight::Normal, size);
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
    Rml::FontFaceHandle handle =
        engine.GetFontFaceHandle("Exo 2", Rml::Style::FontStyle::Normal, Rml::Style::FontWeight::Normal, 20);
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
    auto [context, page] = uicore_bench::PaintSettingsPage(&renderer);
    int calls_before = renderer.geometry_calls;
    for (auto _ : state) context->Render();
    state.counters["elements"] = page.elements;
    state.counters["draw_calls"] = double(renderer.geometry_calls - calls_before) / double(state.iterations());
    state.counters["text"] = page.fonts ? 1 : 0;
    Rml::Shutdown();
}
BENCHMARK(BM_FullRepaintOfSettingsDocument)->Unit(benchmark::kMicrosecond);

}  // namespace
