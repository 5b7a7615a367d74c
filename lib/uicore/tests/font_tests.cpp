#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <fstream>
#include <random>

#include "paint_support.h"

using namespace Rml;
using uicore_test::AssetPath;

namespace {

class FreeTypeFonts : public ::testing::Test {
protected:
    void SetUp() override {
        if (!uicore_test::HaveFonts()) GTEST_SKIP() << "UI fonts missing (scripts/fetch_fonts.sh fetches them)";
        SetSystemInterface(&system);
    }
    void TearDown() override { SetSystemInterface(nullptr); }
    uicore_test::RecordingSystemInterface system;
    FontEngineFreeType engine;
};

TEST_F(FreeTypeFonts, OneFileOffersBothWeightsAndTheNearestIsChosen) {
    ASSERT_TRUE(engine.LoadFontFace(AssetPath("Exo2.ttf"), false, Style::FontWeight::Auto));
    auto faces = engine.GetFaces();
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_EQ(faces[0].family, "Exo 2");
    EXPECT_EQ(faces[0].weight, 400);
    EXPECT_EQ(faces[1].weight, 700);

    auto weight_of = [&](int requested, const char* family = "Exo 2", Style::FontStyle style = Style::FontStyle::Normal) {
        FontFaceHandle regular = engine.GetFontFaceHandle("Exo 2", Style::FontStyle::Normal, Style::FontWeight(400), 20);
        FontFaceHandle bold = engine.GetFontFaceHandle("Exo 2", Style::FontStyle::Normal, Style::FontWeight(700), 20);
        FontFaceHandle h = engine.GetFontFaceHandle(family, style, Style::FontWeight(requested), 20);
        return h == regular ? 400 : h == bold ? 700 : -1;
    };
    struct Case {
        int requested;
        int chosen;
    } cases[] = {{0 /* auto */, 400}, {100, 400}, {400, 400}, {500, 400}, {550, 700}, {600, 700}, {700, 700}, {900, 700}};
    for (const Case& c : cases) EXPECT_EQ(weight_of(c.requested), c.chosen) << c.requested;
    // Family names match without regard to case or quotes; an unknown family takes the
    // primary one; an italic request takes the upright face there is.
    EXPECT_EQ(weight_of(700, "\"exo 2\""), 700);
    EXPECT_EQ(weight_of(700, "No Such Family"), 700);
    EXPECT_EQ(weight_of(400, "Exo 2", Style::FontStyle::Italic), 400);
    // Sizes are whole pixels, and absurd sizes are capped rather than rasterised.
    EXPECT_EQ(engine.GetFontFaceHandle("Exo 2", Style::FontStyle::Normal, Style::FontWeight::Normal, 20.4f),
              engine.GetFontFaceHandle("Exo 2", Style::FontStyle::Normal, Style::FontWeight::Normal, 19.6f));
    FontFaceHandle huge = engine.GetFontFaceHandle("Exo 2", Style::FontStyle::Normal, Style::FontWeight::Normal, 1e9f);
    EXPECT_EQ(engine.GetMetrics(huge).size, 1024.0f);
    EXPECT_EQ(
        engine.GetMetrics(engine.GetFontFaceHandle("Exo 2", Style::FontStyle::Normal, Style::FontWeight::Normal, NAN)).size,
        1.0f);
}

TEST_F(FreeTypeFonts, MetricsKerningAndLetterSpacing) {
    ASSERT_TRUE(engine.LoadFontFace(AssetPath("Exo2.ttf"), false, Style::FontWeight::Auto));
    FontFaceHandle h = engine.GetFontFaceHandle("Exo 2", Style::FontStyle::Normal, Style::FontWeight::Normal, 32);
    FontMetrics m = engine.GetMetrics(h);
    EXPECT_EQ(m.size, 32.0f);
    EXPECT_GT(m.ascent, 20.0f);
    EXPECT_LT(m.ascent, 40.0f);
    EXPECT_GT(m.descent, 3.0f);
    EXPECT_GE(m.line_height, m.ascent + m.descent - 1);
    EXPECT_GT(m.x_height, 10.0f);
    // Exo 2 kerns through its GPOS table.
    float kern = engine.GetKerning(h, U'A', U'V');
    EXPECT_LT(kern, 0.0f);
    EXPECT_FLOAT_EQ(engine.GetStringWidth(h, "AV", 0),
                    engine.GetStringWidth(h, "A", 0) + engine.GetStringWidth(h, "V", 0) + kern);
    EXPECT_FLOAT_EQ(engine.GetStringWidth(h, "abc", 2.5f), engine.GetStringWidth(h, "abc", 0) + 7.5f);
    EXPECT_EQ(engine.GetStringWidth(0, "abc", 0), 0.0f);
}

TEST_F(FreeTypeFonts, FallbackFaceSuppliesMissingCharacters) {
    ASSERT_TRUE(engine.LoadFontFace(AssetPath("Exo2.ttf"), false, Style::FontWeight::Auto));
    FontFaceHandle h = engine.GetFontFaceHandle("Exo 2", Style::FontStyle::Normal, Style::FontWeight::Normal, 24);
    const char* emoji = "\xF0\x9F\x98\x80";  // U+1F600
    float missing = engine.GetStringWidth(h, emoji, 0);
    std::vector<TexturedMesh> before;
    engine.GenerateString(h, emoji, {0, 24}, Colourb(), 0, before);

    FontEngineFreeType with_fallback;
    ASSERT_TRUE(with_fallback.LoadFontFace(AssetPath("Exo2.ttf"), false, Style::FontWeight::Auto));
    ASSERT_TRUE(with_fallback.LoadFontFace(AssetPath("NotoEmoji-Regular.ttf"), true, Style::FontWeight::Auto));
    FontFaceHandle f = with_fallback.GetFontFaceHandle("Exo 2", Style::FontStyle::Normal, Style::FontWeight::Normal, 24);
    float found = with_fallback.GetStringWidth(f, emoji, 0);
    EXPECT_GT(found, missing);  // the emoji is wider than the missing-glyph box
    // It advances by the fallback face's own (unhinted) advance at 24 px.
    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face emoji_face;
    ASSERT_EQ(FT_New_Face(library, AssetPath("NotoEmoji-Regular.ttf").c_str(), 0, &emoji_face), 0);
    FT_Fixed advance = 0;
    FT_Get_Advance(emoji_face, FT_Get_Char_Index(emoji_face, 0x1F600), FT_LOAD_NO_SCALE, &advance);
    float expected = float(advance) * 24.0f / float(emoji_face->units_per_EM);
    FT_Done_Face(emoji_face);
    FT_Done_FreeType(library);
    EXPECT_NEAR(found, expected, 0.01f);
    std::vector<TexturedMesh> meshes;
    with_fallback.GenerateString(f, std::string("a") + emoji, {0, 24}, Colourb(), 0, meshes);
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(meshes[0].vertices.size(), 8u);
    EXPECT_EQ(meshes[0].indices.size(), 12u);
    // Malformed UTF-8 measures as replacement characters, not as nothing.
    EXPECT_GT(with_fallback.GetStringWidth(f, "\xC3", 0), 0.0f);
}

TEST_F(FreeTypeFonts, GlyphQuadsSitOnTheBaselineAtWholePixels) {
    ASSERT_TRUE(engine.LoadFontFace(AssetPath("Exo2.ttf"), false, Style::FontWeight::Auto));
    FontFaceHandle h = engine.GetFontFaceHandle("Exo 2", Style::FontStyle::Normal, Style::FontWeight::Normal, 20);
    std::vector<TexturedMesh> meshes;
    engine.GenerateString(h, "x x", {10.3f, 30.6f}, Colourb(1, 2, 3, 4), 0, meshes);
    ASSERT_EQ(meshes.size(), 1u);
    ASSERT_EQ(meshes[0].vertices.size(), 8u);  // the space has no ink
    for (const Vertex& v : meshes[0].vertices) {
        EXPECT_EQ(v.position.x, std::round(v.position.x));
        EXPECT_EQ(v.position.y, std::round(v.position.y));
        EXPECT_EQ(v.colour.alpha, 4);
    }
    // An x sits on the baseline: its bottom is at the rounded baseline.
    EXPECT_EQ(meshes[0].vertices[2].position.y, 31.0f);
    EXPECT_EQ(engine.GetNumGlyphPages(), 1);
}

TEST_F(FreeTypeFonts, FilesThatAreNotFontsFailCleanly) {
    EXPECT_FALSE(engine.LoadFontFace(uicore_test::TestDataPath("ring.svg"), false, Style::FontWeight::Auto));
    EXPECT_FALSE(engine.LoadFontFace("/nonexistent/font.ttf", false, Style::FontWeight::Auto));
    EXPECT_TRUE(system.Logged("Failed to load font face from '/nonexistent/font.ttf'"));
    EXPECT_EQ(engine.GetFontFaceHandle("Exo 2", Style::FontStyle::Normal, Style::FontWeight::Normal, 12), 0u);
    EXPECT_EQ(engine.GetStringWidth(0, "x", 0), 0.0f);
}

TEST_F(FreeTypeFonts, DamagedFontFilesDoNotCrash) {
    std::ifstream in(AssetPath("Exo2.ttf"), std::ios::binary);
    std::vector<char> original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(original.size(), 1000u);
    std::string path = (std::filesystem::temp_directory_path() / "uicore-damaged-font.ttf").string();
    std::mt19937 random(1234);
    for (int round = 0; round < 24; ++round) {
        std::vector<char> bytes = original;
        if (round % 3 == 0) bytes.resize(random() % bytes.size());
        for (int k = 0; k < 64; ++k) bytes[random() % bytes.size()] = static_cast<char>(random());
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        FontEngineFreeType damaged;
        if (!damaged.LoadFontFace(path, false, Style::FontWeight::Auto)) continue;
        FontFaceHandle h = damaged.GetFontFaceHandle("", Style::FontStyle::Normal, Style::FontWeight::Bold, 18);
        std::vector<TexturedMesh> meshes;
        damaged.GenerateString(h, "AVATAR To Wa", {0, 20}, Colourb(), 1, meshes);
        (void)damaged.GetStringWidth(h, "AVATAR To Wa", 0);
    }
    std::filesystem::remove(path);
}

TEST(FontEngineChoice, LoadingAFaceSwitchesLayoutToRealMetrics) {
    if (!uicore_test::HaveFonts()) GTEST_SKIP() << "UI fonts missing (scripts/fetch_fonts.sh fetches them)";
    uicore_test::RecordingSystemInterface system;
    SetSystemInterface(&system);
    Initialise();
    EXPECT_NE(dynamic_cast<FixedMetricFontEngine*>(GetFontEngineInterface()), nullptr);
    Context* context = CreateContext("fonts", {400, 100});
    ElementDocument* doc = context->CreateDocument();
    doc->SetInnerRML("<div style='display: block; font-family: Exo 2; font-size: 20px'>Wave</div>");
    doc->Show();
    context->Update();
    Element* text = doc->GetChild(0)->GetChild(0);
    EXPECT_FLOAT_EQ(text->GetOffsetWidth(), 40.0f);  // four characters of half the size

    ASSERT_TRUE(LoadFontFace(AssetPath("Exo2.ttf")));
    EXPECT_NE(dynamic_cast<FontEngineFreeType*>(GetFontEngineInterface()), nullptr);
    EXPECT_TRUE(doc->IsLayoutDirty());
    context->Update();
    FontEngineInterface* engine = GetFontEngineInterface();
    FontFaceHandle h = engine->GetFontFaceHandle("Exo 2", Style::FontStyle::Normal, Style::FontWeight::Normal, 20);
    EXPECT_FLOAT_EQ(text->GetOffsetWidth(), engine->GetStringWidth(h, "Wave", 0));
    EXPECT_NE(text->GetOffsetWidth(), 40.0f);
    Shutdown();
    EXPECT_NE(dynamic_cast<FixedMetricFontEngine*>(GetFontEngineInterface()), nullptr);
    SetSystemInterface(nullptr);
}

}  // namespace

namespace {

// The prompt font draws every glyph that binding texts use: controller buttons and
// axis directions, key caps for letters, digits, function and named keys, arrows and
// shift, and the plain characters of texts such as "F13" and "L" + shift.
TEST(PromptFont, HasEveryBindingGlyph) {
    std::string path = AssetPath("promptfont/promptfont.ttf");
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "prompt font missing (scripts/fetch_fonts.sh makes it)";
    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(library, path.c_str(), 0, &face), 0);
    EXPECT_STREQ(face->family_name, "promptfont");
    std::vector<char32_t> codes = {0x21A7, 0x21A6, 0x21A4, 0x21A5, 0x21FA, 0x21F9, 0x21FB, 0x21BA, 0x21BB, 0x2198,
                                   0x2199, 0x219F, 0x21A1, 0x219E, 0x21A0, 0x21E5, 0x2276, 0x2277, 0x2278, 0x2279,
                                   0x21E7, 0x21C0, 0x21BC, 0x21C2, 0x21BE, 0x21C1, 0x21BD, 0x21C3, 0x21BF, 0x2196,
                                   0x21DC, 0x2197, 0x21DD, 0x242E, 0x242F, 0x242D, 0x242B, 0x243A, 0x242C, 0x2430,
                                   0x2431, 0x2432, 0x2434, 0x2435, 0x2436, 0x2437, 0x2438, 0x2439, 0x2433, 0x23F5,
                                   0x23F4, 0x23F7, 0x23F6, 0x2429, U'F',   U'L',   U'R',   U'0',   U'9'};
    for (char32_t c = 0xFF21; c <= 0xFF3A; ++c) codes.push_back(c);
    for (char32_t c = 0xFF10; c <= 0xFF19; ++c) codes.push_back(c);
    for (char32_t c = 0x2460; c <= 0x246B; ++c) codes.push_back(c);
    for (char32_t c : codes) EXPECT_NE(FT_Get_Char_Index(face, c), 0u) << std::hex << uint32_t(c);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

}  // namespace
