#include "paint_support.h"
#include "uicore/element_form_control_select.h"
#include "uicore/font_engine_freetype.h"

using namespace Rml;
using uicore_test::MatchesGolden;
using uicore_test::PaintTest;
using uicore_test::TestDataPath;

namespace {

constexpr const char* kSheet = "div { display: block; } body { font-size: 10px; }";

std::string Str(Colourb c) {
    return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue) + "," +
           std::to_string(c.alpha);
}

// --- the software render interface on its own ------------------------------------

TEST(SoftwareRenderInterface, SharedEdgesAreFilledOnceAndScissorClips) {
    SoftwareRenderInterface r({8, 8});
    // A square of two triangles at half opacity: the diagonal must not be drawn twice.
    Colourb half(255, 0, 0, 128);
    Vertex v[4] = {{{0, 0}, half, {}}, {{8, 0}, half, {}}, {{8, 8}, half, {}}, {{0, 8}, half, {}}};
    int idx[6] = {0, 1, 2, 0, 2, 3};
    r.RenderGeometry(v, 4, idx, 6, 0, {0, 0});
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(Str(r.GetPixel(x, y)), "128,0,0,128") << x << "," << y;

    r.Clear();
    r.EnableScissorRegion(true);
    r.SetScissorRegion(2, 3, 4, 2);
    Colourb white(255, 255, 255, 255);
    for (Vertex& vertex : v) vertex.colour = white;
    r.RenderGeometry(v, 4, idx, 6, 0, {0, 0});
    int painted = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (r.GetPixel(x, y).alpha) {
                ++painted;
                EXPECT_TRUE(x >= 2 && x < 6 && y >= 3 && y < 5) << x << "," << y;
            }
    EXPECT_EQ(painted, 8);
}

TEST(SoftwareRenderInterface, TexturesAreSampledAtTexelCentresAndTintedByVertexColour) {
    SoftwareRenderInterface r({4, 2});
    TextureHandle texture = 0;
    Vector2i dims;
    ASSERT_TRUE(r.LoadTexture(texture, dims, TestDataPath("pixels.png")));
    EXPECT_EQ(dims, Vector2i(4, 2));
    Colourb tint(255, 255, 255, 255);
    Vertex v[4] = {{{0, 0}, tint, {0, 0}}, {{4, 0}, tint, {1, 0}}, {{4, 2}, tint, {1, 1}}, {{0, 2}, tint, {0, 1}}};
    int idx[6] = {0, 1, 2, 0, 2, 3};
    r.RenderGeometry(v, 4, idx, 6, texture, {0, 0});
    EXPECT_EQ(Str(r.GetPixel(0, 0)), "255,0,0,255");
    EXPECT_EQ(Str(r.GetPixel(2, 0)), "0,0,255,255");
    EXPECT_EQ(Str(r.GetPixel(3, 0)), "128,128,128,128");  // half-transparent white over nothing
    EXPECT_EQ(Str(r.GetPixel(3, 1)), "0,0,0,0");          // fully transparent
    r.ReleaseTexture(texture);
    EXPECT_EQ(r.GetNumTextures(), 0u);
    EXPECT_FALSE(r.LoadTexture(texture, dims, TestDataPath("missing.png")));
    EXPECT_FALSE(r.LoadTexture(texture, dims, TestDataPath("ring.svg")));  // not a raster image
}

// --- painting documents -------------------------------------------------------------

TEST_F(PaintTest, RenderWithoutRenderInterfaceReportsFailure) {
    SetUpPainting({8, 8}, kSheet);
    SetRenderInterface(nullptr);
    EXPECT_FALSE(context->Render());
}

TEST_F(PaintTest, RoundedBordersWithPerSideColoursAndPerCornerRadii) {
    SetUpPainting({64, 48}, kSheet);
    document->SetInnerRML(
        "<div style='position: absolute; left: 4px; top: 4px; width: 40px; height: 24px; background-color: #3366cc;"
        " border-width: 2px 6px 4px 3px; border-top-color: #ff0000; border-right-color: #00ff00;"
        " border-bottom-color: #ffff00; border-left-color: #ff00ff;"
        " border-top-left-radius: 12px; border-top-right-radius: 4px; border-bottom-right-radius: 50%;"
        " border-bottom-left-radius: 0px'></div>");
    const Image& image = Paint();
    EXPECT_TRUE(MatchesGolden(image, "rounded_borders"));
    // Outside the rounded top-left corner nothing is drawn; the sharp corner is filled.
    EXPECT_EQ(renderer->GetPixel(5, 5).alpha, 0);
    EXPECT_EQ(Str(renderer->GetPixel(4, 30)), "255,0,255,255");
    EXPECT_EQ(Str(renderer->GetPixel(28, 15)), "51,102,204,255");
}

TEST_F(PaintTest, OverflowHiddenClipsDescendantsToThePaddingBox) {
    SetUpPainting({48, 48}, kSheet);
    document->SetInnerRML(
        "<div id='clip' style='position: absolute; left: 8px; top: 8px; width: 24px; height: 24px; border: 2px #ffffff;"
        " overflow: hidden; background-color: #202020'>"
        "<div style='width: 40px; height: 40px; margin-left: 10px; background-color: #ff8000'></div>"
        "<div style='position: absolute; left: -20px; top: 4px; width: 30px; height: 6px; background-color: #00c0ff'></div>"
        "</div>");
    const Image& image = Paint();
    EXPECT_TRUE(MatchesGolden(image, "clipping"));
    EXPECT_EQ(Str(renderer->GetPixel(33, 20)), "255,128,0,255");
    EXPECT_EQ(Str(renderer->GetPixel(35, 20)), "255,255,255,255");  // the border is not clipped
    EXPECT_EQ(renderer->GetPixel(37, 20).alpha, 0);                 // the child's overflow is
    EXPECT_FALSE(renderer->IsScissorEnabled());                     // and the scissor is off after the frame
    // Scrolling moves the content inside the same clip.
    ById("clip")->SetScrollTop(10);
    Paint();
    EXPECT_EQ(Str(renderer->GetPixel(25, 11)), "255,128,0,255");
}

TEST_F(PaintTest, OpacityMultipliesDownTheTree) {
    SetUpPainting({48, 32}, kSheet);
    document->SetInnerRML(
        "<div style='position: absolute; left: 0px; top: 0px; width: 48px; height: 32px; background-color: #ffffff'></div>"
        "<div style='position: absolute; left: 4px; top: 4px; width: 24px; height: 24px; opacity: 0.5;"
        " background-color: #0000ff'>"
        "<div style='margin: 6px; width: 24px; height: 12px; opacity: 0.5; background-color: #ff0000'></div></div>");
    const Image& image = Paint();
    EXPECT_TRUE(MatchesGolden(image, "opacity"));
    EXPECT_EQ(Str(renderer->GetPixel(6, 6)), "127,127,255,255");
    // Red at a quarter over the half-blue box.
    EXPECT_EQ(Str(renderer->GetPixel(12, 12)), "159,95,191,255");
    EXPECT_EQ(Str(renderer->GetPixel(31, 12)), "255,191,191,255");
}

TEST_F(PaintTest, TransformedBoxGoesThroughTheRenderInterfaceMatrix) {
    SetUpPainting({48, 48}, kSheet);
    document->SetInnerRML(
        "<div style='position: absolute; left: 14px; top: 14px; width: 20px; height: 20px; background-color: #40c040;"
        " border: 2px #000000; transform: rotate(45deg) scale(0.8)'></div>");
    const Image& image = Paint();
    EXPECT_TRUE(MatchesGolden(image, "transform"));
    EXPECT_EQ(renderer->GetPixel(15, 15).alpha, 0);           // a corner of the untransformed box is empty
    EXPECT_EQ(Str(renderer->GetPixel(26, 14)), "0,0,0,255");  // the rotated top corner
    EXPECT_EQ(Str(renderer->GetPixel(26, 26)), "64,192,64,255");
}

TEST_F(PaintTest, SvgIconUsesTextColourAndIsTintedByImageColor) {
    SetUpPainting({40, 20}, kSheet);
    DocumentHeader header;
    header.source = TestDataPath("document.rml");
    document->ProcessHeader(&header);
    document->SetInnerRML(
        "<svg id='plain' src='ring.svg' style='position: absolute; left: 2px; top: 2px; width: 16px; color: #00ff00'/>"
        "<svg id='tinted' src='ring.svg' style='position: absolute; left: 22px; top: 2px; width: 16px; height: 16px;"
        " color: #ffffff; image-color: #ff8000'/>");
    const Image& image = Paint();
    EXPECT_TRUE(MatchesGolden(image, "svg_tint"));
    // The width alone sizes the icon: its height follows the picture's aspect ratio.
    EXPECT_FLOAT_EQ(ById("plain")->GetOffsetHeight(), 16.0f);
    EXPECT_EQ(Str(renderer->GetPixel(9, 4)), "0,255,0,255");     // ring in the text colour
    EXPECT_EQ(Str(renderer->GetPixel(10, 10)), "255,0,0,255");   // fixed colours stay
    EXPECT_EQ(Str(renderer->GetPixel(29, 4)), "255,128,0,255");  // white ring tinted
    EXPECT_EQ(Str(renderer->GetPixel(30, 10)), "255,0,0,255");   // red times orange
    // A new text colour rasterises the icon again; the old texture goes at the next frame.
    size_t textures = renderer->GetNumTextures();
    ById("plain")->SetProperty("color", "#0000ff");
    Paint();
    EXPECT_EQ(Str(renderer->GetPixel(9, 4)), "0,0,255,255");
    Paint();
    EXPECT_EQ(renderer->GetNumTextures(), textures);
}

TEST_F(PaintTest, ImagesTakeTheirSizeFromThePictureAndShareOneTexture) {
    SetUpPainting({16, 16}, kSheet);
    std::string path = TestDataPath("pixels.png");
    document->SetInnerRML("<img id='a' src='" + path +
                          "' style='position: absolute; left: 0px; top: 0px'/>"
                          "<img id='b' src='" +
                          path +
                          "' style='position: absolute; left: 0px; top: 4px; height: 4px;"
                          " image-color: #ffffff80'/>"
                          "<img id='missing' src='" +
                          TestDataPath("nothing-here.png") + "'/>");
    Paint();
    EXPECT_FLOAT_EQ(ById("a")->GetOffsetWidth(), 4.0f);
    EXPECT_FLOAT_EQ(ById("a")->GetOffsetHeight(), 2.0f);
    EXPECT_FLOAT_EQ(ById("b")->GetOffsetWidth(), 8.0f);
    EXPECT_EQ(Str(renderer->GetPixel(1, 0)), "0,255,0,255");
    EXPECT_EQ(Str(renderer->GetPixel(0, 4)), "128,0,0,128");  // tinted to half alpha, scaled 2x
    EXPECT_EQ(renderer->GetNumTextures(), 1u);
    EXPECT_TRUE(system.Logged("nothing-here.png"));
    system.messages.clear();
    Paint();
    EXPECT_TRUE(system.messages.empty()) << "a missing picture is reported once";

    EXPECT_TRUE(ReleaseTexture(path));
    EXPECT_FALSE(ReleaseTexture(path));
    EXPECT_FALSE(ReleaseTexture("never-loaded.png"));
    EXPECT_EQ(renderer->GetNumTextures(), 0u);
    Paint();
    EXPECT_EQ(renderer->GetNumTextures(), 1u);
    EXPECT_EQ(Str(renderer->GetPixel(1, 0)), "0,255,0,255");
}

// A source that names something unreadable (here a folder) takes the missing-picture
// path like a file that does not exist: nothing escapes from the core.
TEST_F(PaintTest, PicturesThatCannotBeReadAreMissingPictures) {
    SetUpPainting({16, 16}, kSheet);
    const std::string folder = std::filesystem::path(TestDataPath("pixels.png")).parent_path().string();
    document->SetInnerRML("<img id='raster' src='" + folder + "'/><svg id='vector' src='" + folder +
                          "' style='width: 8px; height: 8px'/>");
    EXPECT_NO_THROW(Paint());
    EXPECT_EQ(renderer->GetNumTextures(), 0u);
    EXPECT_TRUE(system.Logged(folder));
    Image image;
    String error;
    EXPECT_FALSE(LoadImageFile(folder, image, &error));
    EXPECT_EQ(error, "not a file");
}

// Lengths far beyond any screen (and beyond int) are painted clamped: the
// boxes still cover what they cover, and no conversion overflows.
// Painting keeps geometry from frame to frame; every change still shows in the
// next frame, and a frame with no change looks the same.
TEST_F(PaintTest, EveryChangeShowsInTheNextFrame) {
    SetUpPainting({32, 16}, kSheet);
    document->SetInnerRML(
        "<div id='box' style='position: absolute; left: 2px; top: 2px; width: 8px; height: 8px; background-color: #ff0000'>"
        "</div>");
    Paint();
    EXPECT_EQ(Str(renderer->GetPixel(4, 4)), "255,0,0,255");
    Paint();
    EXPECT_EQ(Str(renderer->GetPixel(4, 4)), "255,0,0,255");

    Element* box = ById("box");
    box->SetProperty("background-color", "#00ff00");
    Paint();
    EXPECT_EQ(Str(renderer->GetPixel(4, 4)), "0,255,0,255");

    box->SetProperty("left", "20px");
    Paint();
    EXPECT_EQ(renderer->GetPixel(4, 4).alpha, 0);
    EXPECT_EQ(Str(renderer->GetPixel(22, 4)), "0,255,0,255");

    box->SetProperty("border-left-width", "2px");
    box->SetProperty("border-left-color", "#0000ff");
    Paint();
    EXPECT_EQ(Str(renderer->GetPixel(20, 4)), "0,0,255,255");

    // A removed element leaves nothing behind, and one added in its place paints.
    box->GetParentNode()->RemoveChild(box);
    Paint();
    EXPECT_EQ(renderer->GetPixel(22, 4).alpha, 0);
    document->SetInnerRML(
        "<div style='position: absolute; left: 20px; top: 2px; width: 8px; height: 8px; background-color: #ffffff'></div>");
    Paint();
    EXPECT_EQ(Str(renderer->GetPixel(22, 4)), "255,255,255,255");
}

TEST_F(PaintTest, HugeLengthsArePaintedClamped) {
    SetUpPainting({16, 16}, kSheet);
    document->SetInnerRML(
        "<div id='huge' style='position: absolute; left: -3e9px; top: -3e9px; width: 6e9px; height: 6e9px;"
        " background-color: #00ff00; border: 3e9px #ff0000; border-radius: 3e9px'></div>"
        "<svg src='" +
        TestDataPath("ring.svg") +
        "' style='position: absolute; left: 0px; top: 0px;"
        " width: 3e9px; height: 3e9px'/>");
    EXPECT_NO_THROW(Paint());
    EXPECT_NE(renderer->GetPixel(8, 8).alpha, 0) << "the huge box still covers the view";
}

// Pictures held in memory under a name: the name reaches LoadTexture as it is,
// without the document's folder, and releasing it by that name works.
class NamedPictureRenderer : public SoftwareRenderInterface {
public:
    using SoftwareRenderInterface::SoftwareRenderInterface;
    bool LoadTexture(TextureHandle& handle, Vector2i& dimensions, const String& source) override {
        sources.push_back(source);
        if (source.empty() || source[0] != '?') return SoftwareRenderInterface::LoadTexture(handle, dimensions, source);
        const byte pixels[4 * 4] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
        dimensions = {2, 2};
        return GenerateTexture(handle, pixels, dimensions);
    }
    std::vector<String> sources;
};

TEST_F(PaintTest, NamedPicturesKeepTheirNames) {
    SetUpPainting({8, 8}, kSheet);
    auto* named = new NamedPictureRenderer({8, 8});
    SetRenderInterface(named);
    renderer.reset(named);
    DocumentHeader header;
    header.source = "assets/menu.rml";
    document->ProcessHeader(&header);
    document->SetInnerRML("<img id='thumb' src='?/mods/example/thumb'/><img src='icons/none.png'/>");
    Paint();
    ASSERT_EQ(named->sources.size(), 2u);
    EXPECT_EQ(named->sources[0], "?/mods/example/thumb");
    EXPECT_EQ(named->sources[1], "assets/icons/none.png");
    EXPECT_FLOAT_EQ(ById("thumb")->GetOffsetWidth(), 2.0f);
    EXPECT_TRUE(ReleaseTexture("?/mods/example/thumb"));
    EXPECT_FALSE(ReleaseTexture("?/mods/example/thumb"));
}

TEST_F(PaintTest, HiddenThingsAreNotPaintedAndDocumentsStackInOrder) {
    SetUpPainting({16, 16}, kSheet);
    document->SetInnerRML(
        "<div style='visibility: hidden; width: 16px; height: 4px; background-color: #ff0000'>"
        "<div style='visibility: visible; width: 8px; height: 4px; background-color: #00ff00'></div></div>"
        "<div style='display: none; height: 4px; background-color: #ff0000'></div>"
        "<div style='opacity: 0; height: 4px; background-color: #ff0000'></div>");
    ElementDocument* top = context->CreateDocument();
    top->SetInnerRML(
        "<div style='position: absolute; top: 8px; left: 0px; width: 4px; height: 4px;"
        " background-color: #0000ff'></div>");
    top->Show();
    document->SetInnerRML(document->GetInnerRML() +
                          "<div style='position: absolute; top: 8px; left: 0px; width: 8px; height: 8px;"
                          " background-color: #ffffff'></div>");
    Paint();
    EXPECT_EQ(Str(renderer->GetPixel(2, 2)), "0,255,0,255");
    EXPECT_EQ(renderer->GetPixel(12, 2).alpha, 0);
    EXPECT_EQ(renderer->GetPixel(2, 5).alpha, 0);
    EXPECT_EQ(Str(renderer->GetPixel(2, 9)), "0,0,255,255");
    EXPECT_EQ(Str(renderer->GetPixel(6, 9)), "255,255,255,255");
    top->Hide();
    Paint();
    EXPECT_EQ(Str(renderer->GetPixel(2, 9)), "255,255,255,255");
}

TEST_F(PaintTest, ShutdownReleasesEveryTexture) {
    SetUpPainting({16, 16}, kSheet);
    document->SetInnerRML("<img src='" + TestDataPath("pixels.png") + "'/><svg src='" + TestDataPath("ring.svg") + "'/>");
    Paint();
    EXPECT_EQ(renderer->GetNumTextures(), 2u);
    Shutdown();
    EXPECT_EQ(renderer->GetNumTextures(), 0u);
}

// --- text ---------------------------------------------------------------------------

class TextPaintTest : public PaintTest {
protected:
    void SetUp() override {
        if (!uicore_test::HaveFonts()) GTEST_SKIP() << "UI fonts missing (scripts/fetch_fonts.sh fetches them)";
    }
};

TEST_F(TextPaintTest, TextInTwoWeights) {
    SetUpPainting({120, 44}, "div { display: block; } body { font-family: 'Exo 2'; font-size: 16px; color: #ffffff; }");
    ASSERT_TRUE(LoadFontFace(uicore_test::AssetPath("Exo2.ttf")));
    document->SetInnerRML(
        "<div style='padding: 2px 4px'>Regular 400</div>"
        "<div style='padding: 2px 4px; font-weight: bold; color: #ffcc00'>Bold 700</div>");
    const Image& image = Paint(Colourb(16, 16, 48, 255));
    // Glyph edges may move by a shade between FreeType builds.
    EXPECT_TRUE(MatchesGolden(image, "text_weights", 8, 12));
    // The bold line is wider for fewer letters' worth of ink: measure the ink.
    auto ink = [&](int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < 120; ++x) n += renderer->GetPixel(x, y).red > 128;
        return n;
    };
    EXPECT_GT(ink(0, 22), 50);
    EXPECT_GT(ink(22, 44), 50);
}

// Text drawn again after its words change, and with an engine of the
// application's whose glyph pages are released between frames.
TEST_F(TextPaintTest, ChangedTextAndReleasedGlyphsDrawAgain) {
    SetUpPainting({120, 24}, "div { display: block; } body { font-family: 'Exo 2'; font-size: 16px; color: #ffffff; }");
    ASSERT_TRUE(LoadFontFace(uicore_test::AssetPath("Exo2.ttf")));
    document->SetInnerRML("<div id='t'>I</div>");
    auto ink = [&] {
        int n = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 120; ++x) n += renderer->GetPixel(x, y).red > 128;
        return n;
    };
    Paint();
    const int one_letter = ink();
    EXPECT_GT(one_letter, 0);
    ById("t")->SetInnerRML("WWWW");
    Paint();
    const int four_letters = ink();
    EXPECT_GT(four_letters, 4 * one_letter);

    FontEngineFreeType engine;
    ASSERT_TRUE(engine.LoadFontFace(uicore_test::AssetPath("Exo2.ttf"), false, Style::FontWeight::Auto));
    SetFontEngineInterface(&engine);
    Paint();
    EXPECT_EQ(ink(), four_letters);
    engine.ReleaseGlyphs();
    Paint();
    EXPECT_EQ(ink(), four_letters);
    SetFontEngineInterface(nullptr);
    Paint();
    EXPECT_EQ(ink(), four_letters);
}

}  // namespace

namespace {

// Every icon the UI names exists, parses and is drawn in the colour it is given.
TEST(UiIcons, EveryIconDrawsInTheCurrentColour) {
    const char* icons[] = {"Cont",          "Keyboard",     "Trash", "Reset", "Question", "RecordBorder",
                           "RecordSpinner", "PlusKeyboard", "Caret", "Quit",  "X"};
    for (const char* name : icons) {
        std::string path = uicore_test::AssetPath(std::string("icons/") + name + ".svg");
        std::string error;
        auto svg = SvgDocument::Load(path, &error);
        ASSERT_NE(svg, nullptr) << path << ": " << error;
        EXPECT_EQ(svg->GetIntrinsicSize(), Vector2f(24, 24)) << name;
        Image image;
        ASSERT_TRUE(svg->Render({48, 48}, Colourb(0, 200, 100, 255), image)) << name;
        int ink = 0, off_colour = 0;
        for (size_t i = 0; i < image.pixels.size(); i += 4) {
            if (image.pixels[i + 3] < 255) continue;
            ++ink;
            off_colour += image.pixels[i] != 0 || image.pixels[i + 1] != 200 || image.pixels[i + 2] != 100;
        }
        EXPECT_GT(ink, 40) << name;
        EXPECT_EQ(off_colour, 0) << name;
    }
}

TEST(UiIcons, BrokenSvgIsAnErrorNotACrash) {
    std::string error;
    EXPECT_EQ(SvgDocument::Parse("<svg><path d='M0 0 L", &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(SvgDocument::Load("/nonexistent/icon.svg", &error), nullptr);
    auto empty = SvgDocument::Parse("<svg xmlns='http://www.w3.org/2000/svg'/>", &error);
    ASSERT_NE(empty, nullptr);
    Image image;
    EXPECT_FALSE(empty->Render({0, 10}, Colourb(), image));
}

}  // namespace

// Internal parts paint like children: a scrolled list's bar and thumb show, and an
// open select box is painted on top even outside its clipped ancestor.
TEST_F(PaintTest, ScrollBarsAndOpenSelectBoxesArePainted) {
    SetUpPainting({64, 64},
                  "div { display: block; } body { font-size: 10px; }"
                  "scrollbarvertical { width: 8px; background-color: #0000ff; }"
                  "scrollbarvertical sliderarrowdec, scrollbarvertical sliderarrowinc { height: 0; }"
                  "scrollbarvertical sliderbar { background-color: #ff0000; }"
                  "selectbox { background-color: #00ff00; }"
                  "option { display: block; height: 10px; }");
    document->SetInnerRML(
        "<div style='position: absolute; left: 0; top: 0; width: 32px; height: 32px; overflow: scroll'>"
        "<div style='height: 128px'></div></div>"
        "<div style='position: absolute; left: 36px; top: 0; width: 24px; height: 12px; overflow: hidden'>"
        "<select id='s' style='display: block; width: 24px; height: 12px'>"
        "<option value='a'>a</option><option value='b'>b</option></select></div>");
    Paint();
    EXPECT_EQ(Str(renderer->GetPixel(28, 2)), "255,0,0,255");   // thumb at the top of the track
    EXPECT_EQ(Str(renderer->GetPixel(28, 15)), "0,0,255,255");  // the bar below the thumb
    auto* select = dynamic_cast<ElementFormControlSelect*>(ById("s"));
    ASSERT_NE(select, nullptr);
    select->ShowSelectBox();
    Paint();
    EXPECT_EQ(Str(renderer->GetPixel(40, 16)), "0,255,0,255");  // below the clipping parent
}
