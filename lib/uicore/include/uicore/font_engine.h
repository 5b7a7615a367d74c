// Fonts for layout and painting. Text is measured and drawn through a
// FontEngineInterface. Until the first font face is loaded (LoadFontFace) or an
// application engine is set, the FixedMetricFontEngine is used: every character
// advances half the font size, with ascent 0.8 and descent 0.2 of the size, and
// nothing is drawn. Loading a face switches to the built-in FreeType engine.
#pragma once

#include <string_view>

#include "uicore/computed_values.h"
#include "uicore/texture.h"

namespace Rml {

using FontFaceHandle = uintptr_t;

struct FontMetrics {
    float size = 0;
    float ascent = 0;       // above the baseline
    float descent = 0;      // below the baseline, positive
    float line_height = 0;  // natural line height of the face
    float x_height = 0;
};

class FontEngineInterface {
public:
    virtual ~FontEngineInterface() = default;
    // A handle for the face that best matches; 0 when there is none.
    virtual FontFaceHandle GetFontFaceHandle(const String& family, Style::FontStyle style, Style::FontWeight weight,
                                             float size) = 0;
    virtual FontMetrics GetMetrics(FontFaceHandle handle) = 0;
    // Advance width of UTF-8 text, with `letter_spacing` after every character.
    virtual float GetStringWidth(FontFaceHandle handle, std::string_view text, float letter_spacing) = 0;
    // Adds the faces of a font file. With weight Auto each face keeps the weight it
    // declares; a fallback face supplies characters that the chosen face lacks.
    virtual bool LoadFontFace(const String& file_name, bool fallback_face, Style::FontWeight weight);
    // Appends the glyphs of UTF-8 text whose baseline starts at `position`, one mesh
    // per glyph texture used. Meshes already in `meshes` with the same texture are extended.
    virtual void GenerateString(FontFaceHandle handle, std::string_view text, Vector2f position, Colourb colour,
                                float letter_spacing, std::vector<TexturedMesh>& meshes);
};

class FixedMetricFontEngine : public FontEngineInterface {
public:
    FontFaceHandle GetFontFaceHandle(const String&, Style::FontStyle, Style::FontWeight, float size) override;
    FontMetrics GetMetrics(FontFaceHandle handle) override;
    float GetStringWidth(FontFaceHandle handle, std::string_view text, float letter_spacing) override;
};

// An application engine (not owned); null goes back to the built-in engines.
void SetFontEngineInterface(FontEngineInterface* engine);
FontEngineInterface* GetFontEngineInterface();

// Loads a font file into the current engine (the built-in FreeType engine unless the
// application set one) and marks the layout of every document out of date. False
// when the file cannot be read as a font; the error is logged.
bool LoadFontFace(const String& file_path, bool fallback_face = false, Style::FontWeight weight = Style::FontWeight::Auto);

}  // namespace Rml
