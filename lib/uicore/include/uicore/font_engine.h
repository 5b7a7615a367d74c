// Font metrics for layout. Text is measured through a FontEngineInterface; until a
// FreeType engine is installed the FixedMetricFontEngine is used: every character
// advances half the font size, with ascent 0.8 and descent 0.2 of the size.
#pragma once

#include <string_view>

#include "uicore/computed_values.h"

namespace Rml {

using FontFaceHandle = uintptr_t;

struct FontMetrics {
  float size = 0;
  float ascent = 0;   // above the baseline
  float descent = 0;  // below the baseline, positive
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
};

class FixedMetricFontEngine : public FontEngineInterface {
 public:
  FontFaceHandle GetFontFaceHandle(const String&, Style::FontStyle, Style::FontWeight, float size) override;
  FontMetrics GetMetrics(FontFaceHandle handle) override;
  float GetStringWidth(FontFaceHandle handle, std::string_view text, float letter_spacing) override;
};

// Null restores the fixed-metric engine.
void SetFontEngineInterface(FontEngineInterface* engine);
FontEngineInterface* GetFontEngineInterface();

}  // namespace Rml
