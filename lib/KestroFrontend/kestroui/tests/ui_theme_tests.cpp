// The theme tables, the base style sheet and the theme's colours in RML and RCSS.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "kestroui/ui/base_style_sheet.h"
#include "kestroui/ui/color_element.h"
#include "kestroui/ui/theme.h"
#include "ui_test_support.h"
#include "uicore/font_engine.h"
#include "uicore/style_sheet_specification.h"

namespace theme = kestroui::theme;
using theme::Color;

namespace {

std::string bytes_of(Color color) {
    const theme::ColorBytes& c = theme::get_color(color);
    char text[16];
    std::snprintf(text, sizeof text, "%02X%02X%02X/%d", c.r, c.g, c.b, c.a);
    return text;
}

// The sheet every document starts from, with the family main registers.
const char* const kBaseSheet = R"(body {
  width: 100%;
  height: 100%;
  color: Text;
  font-size: 20dp;
  letter-spacing: 0dp;
  line-height: 20dp;
  font-style: normal;
  font-weight: 400;
  font-family: "Exo 2";
}

*, *:before, *:after {
  box-sizing: border-box;
}
div, p, h1 {
  display: block;
}
em {
  font-style: italic;
}
strong {
  font-weight: bold;
}
select {
  text-align: left;
}
p {
  text-align: left;
}
input.text, input.password, select, textarea {
  height: auto;
}
input.radio {
  flex: 0;
  width: 0dp;
  nav-up: auto;
  nav-right: auto;
  nav-down: auto;
  nav-left: auto;
  tab-index: auto;
  focus: auto;
}
input.checkbox {
  width: 20dp;
  height: 20dp;
  nav-up: auto;
  nav-right: auto;
  nav-down: auto;
  nav-left: auto;
  tab-index: auto;
  focus: auto;
}
scrollbarvertical, scrollbarhorizontal {
  margin: 0;
  border: 0;
}
scrollbarvertical slidertrack, scrollbarhorizontal slidertrack {
  background: PrimaryL;
  opacity: 0.05;
}
scrollbarvertical sliderbar, scrollbarhorizontal sliderbar {
  border-radius: 5dp;
  background: PrimaryL;
  opacity: 0.1;
}
scrollbarvertical sliderbar:hover:not(:active), scrollbarhorizontal sliderbar:hover:not(:active) {
  opacity: 0.2;
}
scrollbarvertical sliderbar:active, scrollbarhorizontal sliderbar:active {
  opacity: 0.3;
}
scrollbarvertical sliderarrowdec, scrollbarvertical sliderarrowinc, scrollbarhorizontal sliderarrowdec, scrollbarhorizontal sliderarrowinc {
  width: 0;
  height: 0;
}
scrollbarvertical {
  width: 12dp;
}
scrollbarvertical slidertrack {
  width: 12dp;
}
scrollbarvertical sliderbar {
  width: 12dp;
}
scrollbarhorizontal {
  height: 12dp;
}
scrollbarhorizontal slidertrack {
  height: 12dp;
}
scrollbarhorizontal sliderbar {
  height: 12dp;
}
)";

}  // namespace

TEST(Theme, ColoursAndTypography) {
    const std::pair<Color, const char*> colours[] = {
        {Color::Background1, "020712/255"}, {Color::BGShadow2, "020712/184"}, {Color::Text, "F2F2F2/255"},
        {Color::TextA5, "F2F2F2/13"},       {Color::PrimaryA20, "1D5DE2/51"}, {Color::SecondaryA30, "F79E08/77"},
        {Color::WarningA50, "FFFE00/128"},  {Color::DangerA80, "FF351F/204"}, {Color::Transparent, "000000/0"},
        {Color::AA50, "3333FF/128"},        {Color::BW05, "0D0D0D/255"},      {Color::Player8, "FFBA76/255"},
    };
    for (const auto& [color, expected] : colours) EXPECT_EQ(bytes_of(color), expected) << theme::get_color_name(color);
    EXPECT_STREQ(theme::get_color_name(static_cast<Color>(6)), "BGShadow2");
    EXPECT_STREQ(theme::get_color_name(static_cast<Color>(92)), "Player8");
    EXPECT_EQ(theme::kColorCount, 93u);

    const theme::TypographyData& label = theme::get_typography(theme::Typography::LabelSM);
    EXPECT_EQ(label.font_size, 20.0f);
    EXPECT_FLOAT_EQ(label.letter_spacing, 2.8f);
    EXPECT_EQ(label.font_weight, 700);
    EXPECT_EQ(theme::get_typography(theme::Typography::Body).font_weight, 400);
    EXPECT_FLOAT_EQ(theme::border::width, 1.1f);
    EXPECT_EQ(theme::border::radius_lg, 16.0f);
}

class BaseStyleSheet : public kestroui_test::UiCoreTest {};

// One process-wide text: built on the first call, so the family registered
// before it is the one it names.
TEST_F(BaseStyleSheet, IsBuiltOnceFromTheBodyTypographyAndThePrimaryFont) {
    kestroui::register_primary_font("Exo2.ttf", "Exo 2");
    const std::string& text = kestroui::get_base_style_sheet();
    EXPECT_EQ(text, kBaseSheet);
    kestroui::register_primary_font("Other.ttf", "Other");
    EXPECT_EQ(&kestroui::get_base_style_sheet(), &text);
    EXPECT_EQ(kestroui::get_base_style_sheet(), kBaseSheet);
    EXPECT_EQ(kestroui::get_primary_font_family(), "Other");
    EXPECT_EQ(kestroui::get_primary_font_file(), "Other.ttf");
    kestroui::register_primary_font("Exo2.ttf", "Exo 2");

    // It parses cleanly (with the theme's colour names) and styles the body.
    ASSERT_TRUE(Rml::Initialise());
    kestroui::install_color_parser();
    start(text);
    document->SetInnerRML("<div id='box'>text</div><p>para</p>");
    context->Update();
    EXPECT_TRUE(system.messages.empty()) << system.messages.front();
    const auto& body = document->GetComputedValues();
    EXPECT_FLOAT_EQ(body.font_size(), 20.0f);
    EXPECT_FALSE(body.line_height().is_number);
    EXPECT_FLOAT_EQ(body.line_height().value, 20.0f);
    EXPECT_EQ(body.font_family(), "Exo 2");
    EXPECT_EQ(body.color(), Rml::Colourb(0xF2, 0xF2, 0xF2, 255));
    EXPECT_EQ(document->GetElementById("box")->GetComputedValues().box_sizing(), Rml::Style::BoxSizing::BorderBox);
}

class ColourParser : public kestroui_test::UiCoreTest {};

TEST_F(ColourParser, ReadsHashFunctionsAndNames) {
    ASSERT_TRUE(Rml::Initialise());
    kestroui::install_color_parser();
    const Rml::PropertyParser* parser = Rml::StyleSheetSpecification::GetParser("color");
    ASSERT_NE(parser, nullptr);
    const struct {
        const char* text;
        const char* expected;  // nullptr: rejected
    } cases[] = {
        {"#0f0", "00FF00/255"},
        {"#0f08", "00FF00/136"},
        {"#0f0f0", nullptr},
        {"#12345g", nullptr},
        {"#1D5de2", "1D5DE2/255"},
        {"#1d5de280", "1D5DE2/128"},
        {"rgb(255, 128, 0)", "FF8000/255"},
        {"rgb(120%, 50%, 0)", "FF7F00/255"},
        {"rgb(300, -4, 7)", "FF0007/255"},
        {"rgb(1, 2)", nullptr},
        {"rgba(1, 2, 3)", nullptr},
        {"rgba(255, 0, 0, 1)", "FF0000/255"},
        {"rgba(255, 0, 0, 50%)", "FF0000/127"},
        {"rgba(255, 0, 0, 128)", "FF0000/255"},
        {"rgba(0, 0, 0, 0.5)", "000000/127"},
        {"rgb 1, 2, 3", nullptr},
        {"RGB(255, 0, 0)", nullptr},
        {"Text", "F2F2F2/255"},
        {"BGShadow", "000000/89"},
        {"primaryl", "A7BFF1/255"},
        {"PRIMARYL", "A7BFF1/255"},
        {"pRiMaRyL", "A7BFF1/255"},
        {"whitesmoke", "F5F5F5/255"},
        {"White", "FFFFFF/255"},
        {"transparent", "000000/0"},
        {"chartreuse", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        Rml::Property property;
        const bool parsed = parser->ParseValue(property, c.text, {});
        EXPECT_EQ(parsed, c.expected != nullptr) << c.text;
        if (!parsed || !c.expected) continue;
        EXPECT_EQ(property.unit, Rml::Unit::COLOUR) << c.text;
        const auto colour = property.Get<Rml::Colourb>();
        char text[16];
        std::snprintf(text, sizeof text, "%02X%02X%02X/%d", colour.red, colour.green, colour.blue, colour.alpha);
        EXPECT_STREQ(text, c.expected) << c.text;
    }
}

class ColorElement : public kestroui_test::UiCoreTest {};

TEST_F(ColorElement, WarningTextIsPaintedInTheWarningColour) {
    const std::filesystem::path font = std::filesystem::path(VELMORAN_ASSETS_DIR) / "Exo2.ttf";
    if (!std::filesystem::exists(font)) GTEST_SKIP() << "UI fonts missing (scripts/fetch_fonts.sh fetches them)";
    ASSERT_TRUE(Rml::Initialise());
    kestroui::register_color_element();
    kestroui::install_color_parser();
    ASSERT_TRUE(Rml::LoadFontFace(font.string()));
    start("body { font-family: \"Exo 2\"; font-size: 40px; color: #00FFFF; } div { display: block; }");
    document->SetInnerRML(
        "<div id='a'><kestro-color warning>WWW</kestro-color></div>"
        "<div id='b'><kestro-color other='1'>WWW</kestro-color></div>");
    context->Update();
    const Rml::Element* warning = document->GetElementById("a")->GetChild(0);
    const Rml::Element* plain = document->GetElementById("b")->GetChild(0);
    EXPECT_EQ(const_cast<Rml::Element*>(warning)->GetComputedValues().color(), Rml::Colourb(0xFF, 0xFE, 0x00, 255));
    EXPECT_EQ(const_cast<Rml::Element*>(plain)->GetComputedValues().color(), Rml::Colourb(0x00, 0xFF, 0xFF, 255));
    EXPECT_EQ(const_cast<Rml::Element*>(warning)->GetComputedValues().display(), Rml::Style::Display::Inline);

    renderer->Clear(Rml::Colourb(0, 0, 0, 255));
    context->Render();
    // Some glyph pixel of each line is mostly its colour: red and green high
    // and blue low for Warning, blue and green high and red low for the other.
    int warning_pixels = 0, plain_pixels = 0;
    const int height = renderer->GetImage().dimensions.y, width = renderer->GetImage().dimensions.x;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rml::Colourb p = renderer->GetPixel(x, y);
            if (p.red > 200 && p.green > 200 && p.blue < 40) ++warning_pixels;
            if (p.blue > 200 && p.green > 200 && p.red < 40) ++plain_pixels;
        }
    }
    EXPECT_GT(warning_pixels, 20);
    EXPECT_GT(plain_pixels, 20);
}

namespace {

double relative_luminance(const Rml::Colourb& c) {
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red) + 0.7152 * channel(c.green) + 0.0722 * channel(c.blue);
}

double contrast(const Rml::Colourb& a, const Rml::Colourb& b) {
    const double la = relative_luminance(a), lb = relative_luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

// Every colour that small text takes in descriptions reads at 4.5:1 or more
// against each of the UI's grounds.
TEST_F(ColorElement, ColouredDescriptionTextMeetsFourAndAHalfToOneOnEveryGround) {
    ASSERT_TRUE(Rml::Initialise());
    kestroui::register_color_element();
    start("div { display: block; }");
    for (const char* name : {"primary", "secondary", "warning", "danger", "success"}) {
        document->SetInnerRML(std::string("<div id='d'><kestro-color ") + name + ">x</kestro-color></div>");
        context->Update();
        const Rml::Colourb text = document->GetElementById("d")->GetChild(0)->GetComputedValues().color();
        for (const kestroui::theme::Color ground : {kestroui::theme::Color::Background1, kestroui::theme::Color::Background2,
                                                    kestroui::theme::Color::Background3}) {
            const kestroui::theme::ColorBytes& g = kestroui::theme::get_color(ground);
            EXPECT_GE(contrast(text, Rml::Colourb(g.r, g.g, g.b, 255)), 4.5)
                << name << " on " << kestroui::theme::get_color_name(ground);
        }
    }
}
