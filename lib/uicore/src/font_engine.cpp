// Choice of the font engine, and font loading through it.
#include "uicore/font_engine_freetype.h"

#include "internal.h"

namespace Rml {

namespace {
FixedMetricFontEngine fixed_metric_engine;
FontEngineInterface* application_engine = nullptr;
UniquePtr<FontEngineFreeType> freetype_engine;
uint64_t glyph_generation = 1;
}  // namespace

bool FontEngineInterface::LoadFontFace(const String& file_name, bool, Style::FontWeight) {
    Log::Message(Log::LT_ERROR, "The font engine cannot load font files ('%s')", file_name.c_str());
    return false;
}

void FontEngineInterface::GenerateString(FontFaceHandle, std::string_view, Vector2f, Colourb, float,
                                         std::vector<TexturedMesh>&) {}

void SetFontEngineInterface(FontEngineInterface* engine) {
    application_engine = engine;
    detail::BumpGlyphGeneration();
}

FontEngineInterface* GetFontEngineInterface() {
    if (application_engine) return application_engine;
    if (freetype_engine) return freetype_engine.get();
    return &fixed_metric_engine;
}

bool LoadFontFace(const String& file_path, bool fallback_face, Style::FontWeight weight) {
    if (!application_engine && !freetype_engine) freetype_engine = std::make_unique<FontEngineFreeType>();
    bool loaded = GetFontEngineInterface()->LoadFontFace(file_path, fallback_face, weight);
    detail::BumpGlyphGeneration();
    // Text may now measure differently everywhere.
    for (int c = 0; c < GetNumContexts(); ++c) {
        Context* context = GetContext(c);
        for (int d = 0; d < context->GetNumDocuments(); ++d) context->GetDocument(d)->DirtyLayout();
    }
    return loaded;
}

FontFaceHandle FixedMetricFontEngine::GetFontFaceHandle(const String&, Style::FontStyle, Style::FontWeight, float size) {
    // The handle carries the size in hundredths of a pixel.
    return static_cast<FontFaceHandle>(std::max(0.0f, size) * 100.0f + 0.5f) + 1;
}

FontMetrics FixedMetricFontEngine::GetMetrics(FontFaceHandle handle) {
    float size = static_cast<float>(handle - 1) / 100.0f;
    return {size, size * 0.8f, size * 0.2f, size, size * 0.5f};
}

float FixedMetricFontEngine::GetStringWidth(FontFaceHandle handle, std::string_view text, float letter_spacing) {
    float size = static_cast<float>(handle - 1) / 100.0f;
    int characters = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
    return static_cast<float>(characters) * (size * 0.5f + letter_spacing);
}

namespace detail {
void ShutdownFonts() {
    freetype_engine.reset();
    application_engine = nullptr;
    BumpGlyphGeneration();
}

uint64_t GlyphGeneration() { return application_engine ? 0 : glyph_generation; }
void BumpGlyphGeneration() { ++glyph_generation; }
}  // namespace detail

}  // namespace Rml
