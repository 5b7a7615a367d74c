// The built-in font engine on FreeType: faces loaded from font files (every face of
// a collection), chosen by family, style and the nearest weight; kerning from the
// font's GPOS pair adjustments or its legacy kern table; glyphs rasterised on first
// use into shared glyph pages that painting hands to the render interface.
//
// Sizes are whole pixels: a font size is rounded to the nearest pixel, from 1 to 1024.
#pragma once

#include "uicore/font_engine.h"

namespace Rml {

class FontEngineFreeType : public FontEngineInterface {
public:
    FontEngineFreeType();
    ~FontEngineFreeType() override;
    FontEngineFreeType(const FontEngineFreeType&) = delete;
    FontEngineFreeType& operator=(const FontEngineFreeType&) = delete;

    FontFaceHandle GetFontFaceHandle(const String& family, Style::FontStyle style, Style::FontWeight weight,
                                     float size) override;
    FontMetrics GetMetrics(FontFaceHandle handle) override;
    float GetStringWidth(FontFaceHandle handle, std::string_view text, float letter_spacing) override;
    bool LoadFontFace(const String& file_name, bool fallback_face, Style::FontWeight weight) override;
    void GenerateString(FontFaceHandle handle, std::string_view text, Vector2f position, Colourb colour,
                        float letter_spacing, std::vector<TexturedMesh>& meshes) override;

    // The loaded faces: family (as the font names it), style, weight, fallback flag.
    struct FaceInfo {
        String family;
        Style::FontStyle style;
        int weight;
        bool fallback;
    };
    std::vector<FaceInfo> GetFaces() const;
    // Kerning between two characters in pixels (negative pulls them together).
    float GetKerning(FontFaceHandle handle, char32_t left, char32_t right);
    // The glyph pages made so far.
    int GetNumGlyphPages() const;
    // Forgets every rasterised glyph and page (the faces stay loaded).
    void ReleaseGlyphs();

private:
    struct Impl;
    UniquePtr<Impl> impl_;
};

}  // namespace Rml
