// The typed style setters, on a plain Style and through the set_property
// override that applies each value to a UI-core element.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "kestroui/ui/style.h"
#include "ui_test_support.h"
#include "uicore/element.h"

using kestroui::Style;
using Rml::PropertyId;
using Rml::Unit;
namespace k = kestroui;

namespace {

// The property's value and unit written as text, or "-" when absent.
std::string stored(const Style& style, PropertyId id) {
    const auto it = style.get_properties().find(id);
    if (it == style.get_properties().end()) return "-";
    const Rml::Property& p = it->second;
    std::string text;
    if (p.unit == Unit::KEYWORD) return "kw " + std::to_string(p.Get<int>());
    if (p.unit == Unit::COLOUR) {
        const auto c = p.Get<Rml::Colourb>();
        return "rgba " + std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue) + "," +
               std::to_string(c.alpha);
    }
    if (p.unit == Unit::STRING) return "str " + p.Get<std::string>();
    const char* unit = p.unit == Unit::PX        ? "px"
                       : p.unit == Unit::DP      ? "dp"
                       : p.unit == Unit::PERCENT ? "%"
                       : p.unit == Unit::NUMBER  ? ""
                       : p.unit == Unit::UNKNOWN ? "?"
                                                 : "other";
    char number[32];
    std::snprintf(number, sizeof number, "%g", p.Get<float>());
    return number + std::string(unit);
}

}  // namespace

TEST(Style, SettersStoreOneValueOfTheRightUnit) {
    const struct {
        const char* what;
        std::function<void(Style&)> set;
        PropertyId id;
        const char* expected;  // "-": nothing stored
    } cases[] = {
        {"width in an unknown unit", [](Style& s) { s.set_width(50, static_cast<k::Unit>(7)); }, PropertyId::Width, "50?"},
        {"width in percent", [](Style& s) { s.set_width(50, k::Unit::Percent); }, PropertyId::Width, "50%"},
        {"height auto", [](Style& s) { s.set_height_auto(); }, PropertyId::Height, "kw 0"},
        {"inset", [](Style& s) { s.set_inset(3, k::Unit::Dp); }, PropertyId::Bottom, "3dp"},
        {"justify out of range", [](Style& s) { s.set_justify_content(static_cast<k::JustifyContent>(9)); },
         PropertyId::JustifyContent, "kw 0"},
        {"justify space-evenly", [](Style& s) { s.set_justify_content(k::JustifyContent::SpaceEvenly); },
         PropertyId::JustifyContent, "kw 5"},
        {"flex direction out of range", [](Style& s) { s.set_flex_direction(static_cast<k::FlexDirection>(9)); },
         PropertyId::FlexDirection, "-"},
        {"flex direction column", [](Style& s) { s.set_flex_direction(k::FlexDirection::Column); },
         PropertyId::FlexDirection, "kw 2"},
        {"position out of range", [](Style& s) { s.set_position(static_cast<k::Position>(2)); }, PropertyId::Position, "-"},
        {"position absolute", [](Style& s) { s.set_position(k::Position::Absolute); }, PropertyId::Position, "kw 2"},
        {"font weight", [](Style& s) { s.set_font_weight(700); }, PropertyId::FontWeight, "kw 700"},
        {"font style out of range", [](Style& s) { s.set_font_style(static_cast<k::FontStyle>(3)); }, PropertyId::FontStyle,
         "-"},
        {"white space pre-line", [](Style& s) { s.set_white_space(k::WhiteSpace::PreLine); }, PropertyId::WhiteSpace,
         "kw 4"},
        {"tab index other", [](Style& s) { s.set_tab_index(static_cast<k::TabIndex>(5)); }, PropertyId::TabIndex, "kw 0"},
        {"not focusable", [](Style& s) { s.set_focusable(false); }, PropertyId::Focus, "kw 0"},
        {"pointer events other", [](Style& s) { s.set_pointer_events(static_cast<k::PointerEvents>(4)); },
         PropertyId::PointerEvents, "-"},
        {"cursor pointer", [](Style& s) { s.set_cursor(k::Cursor::Pointer); }, PropertyId::Cursor, "str pointer"},
        {"cursor none", [](Style& s) { s.set_cursor(k::Cursor::None); }, PropertyId::Cursor, "str "},
        {"cursor other", [](Style& s) { s.set_cursor(static_cast<k::Cursor>(2)); }, PropertyId::Cursor, "-"},
        {"theme colour, theme alpha", [](Style& s) { s.set_color(k::theme::Color::Primary, -1); }, PropertyId::Color,
         "rgba 29,93,226,255"},
        {"theme colour, alpha 0", [](Style& s) { s.set_color(k::theme::Color::Primary, 0); }, PropertyId::Color,
         "rgba 29,93,226,0"},
        {"RGBA8 border", [](Style& s) { s.set_border_color_rgba(0x80FF0001); }, PropertyId::BorderRightColor,
         "rgba 1,0,255,128"},
        {"opacity", [](Style& s) { s.set_opacity(0.5f); }, PropertyId::Opacity, "0.5"},
        {"flex basis auto", [](Style& s) { s.set_flex(1, 0); }, PropertyId::FlexBasis, "kw 0"},
        {"flex with basis", [](Style& s) { s.set_flex_with_basis(1, 0, 30, k::Unit::Px); }, PropertyId::FlexBasis, "30px"},
        {"typography letter spacing", [](Style& s) { s.set_typography(k::theme::Typography::LabelMD); },
         PropertyId::LetterSpacing, "3.08dp"},
        {"typography weight", [](Style& s) { s.set_typography(k::theme::Typography::LabelXSM); }, PropertyId::FontWeight,
         "kw 400"},
        {"nav none", [](Style& s) { s.set_nav_none(k::NavDirection::Left); }, PropertyId::NavLeft, "kw 0"},
        {"nav auto", [](Style& s) { s.set_nav_auto(k::NavDirection::Down); }, PropertyId::NavDown, "kw 1"},
        {"nav manual", [](Style& s) { s.set_nav_manual(k::NavDirection::Right, "#next"); }, PropertyId::NavRight,
         "str #next"},
    };
    for (const auto& c : cases) {
        Style style(k::ResourceId{});
        c.set(style);
        EXPECT_EQ(stored(style, c.id), c.expected) << c.what;
    }
}

TEST(Style, DisplayHideAndShowRememberTheLastShownValue) {
    const struct {
        const char* what;
        std::function<void(Style&)> steps;
        k::Display display;
    } cases[] = {
        {"nothing set", [](Style&) {}, k::Display::Block},
        {"20 displays as block", [](Style& s) { s.set_display(static_cast<k::Display>(20)); }, k::Display::Block},
        {"20, hide, show",
         [](Style& s) {
             s.set_display(static_cast<k::Display>(20));
             s.hide();
             s.show();
         },
         k::Display::Block},
        {"flex, hide twice, show",
         [](Style& s) {
             s.set_display(k::Display::Flex);
             s.hide();
             s.hide();
             s.show();
         },
         k::Display::Flex},
        {"hidden",
         [](Style& s) {
             s.set_display(k::Display::Flex);
             s.hide();
         },
         k::Display::None},
        {"none is not remembered",
         [](Style& s) {
             s.set_display(k::Display::InlineBlock);
             s.set_display(k::Display::None);
             s.show();
         },
         k::Display::InlineBlock},
        {"a display that is no keyword reads as none",
         [](Style& s) { s.set_property(PropertyId::Display, Rml::Property(std::string("flex"), Unit::STRING)); },
         k::Display::None},
    };
    for (const auto& c : cases) {
        Style style(k::ResourceId{});
        c.steps(style);
        EXPECT_EQ(style.get_display(), c.display) << c.what;
    }
}

TEST(Style, TransformsReplaceTheirKindInPlace) {
    Style style(k::ResourceId{});
    EXPECT_EQ(style.get_transform(), nullptr);
    style.set_rotation(10);
    style.set_rotation(20);
    ASSERT_NE(style.get_transform(), nullptr);
    ASSERT_EQ(style.get_transform()->GetNumPrimitives(), 1u);
    EXPECT_EQ(style.get_transform()->GetPrimitive(0), Rml::Transforms::Rotate2D(20, Unit::DEG));

    style.set_translate_2d(5, 6, k::Unit::Dp);
    style.set_scale_2d(2, 2);
    style.set_translate_2d(7, 8, k::Unit::Dp);
    const auto& primitives = style.get_transform()->GetPrimitives();
    ASSERT_EQ(primitives.size(), 3u);
    EXPECT_EQ(primitives[0], Rml::Transforms::Rotate2D(20, Unit::DEG));
    EXPECT_EQ(primitives[1], Rml::Transforms::Translate2D(7, 8, Unit::DP));
    EXPECT_EQ(primitives[2], Rml::Transforms::Scale2D(2, 2));
}

TEST(Style, NavigationToAnElementNamesItsId) {
    Rml::Element target("div");
    target.SetId("next-button");
    Style style(k::ResourceId{});
    style.set_nav(k::NavDirection::Up, target);
    EXPECT_EQ(stored(style, PropertyId::NavUp), "str #next-button");
    style.set_nav_none(k::NavDirection::Up);
    EXPECT_EQ(stored(style, PropertyId::NavUp), "kw 0");
    style.set_nav_none(static_cast<k::NavDirection>(4));  // no such direction
    EXPECT_EQ(style.get_properties().size(), 1u);
    style.clear_property(PropertyId::NavUp);
    EXPECT_TRUE(style.get_properties().empty());
}

namespace {

// What the element class does: every value also styles its UI-core element.
class ElementStyle : public Style {
public:
    explicit ElementStyle(Rml::Element* element) : Style(k::ResourceId{}), element_(element) {}
    void set_property(PropertyId id, const Rml::Property& property) override {
        Style::set_property(id, property);
        element_->SetProperty(id, property);
    }
    void clear_property(PropertyId id) override {
        Style::clear_property(id);
        element_->RemoveProperty(id);
    }

private:
    Rml::Element* element_;
};

}  // namespace

class StyleOnAnElement : public kestroui_test::UiCoreTest {};

TEST_F(StyleOnAnElement, SettersShowUpInTheComputedValues) {
    start("div { display: block; }");
    document->SetInnerRML("<div id='box'>text</div>");
    Rml::Element* box = document->GetElementById("box");
    ASSERT_NE(box, nullptr);
    ElementStyle style(box);
    style.set_display(k::Display::Flex);
    style.set_width(50, k::Unit::Percent);
    style.set_padding(4, k::Unit::Px);
    style.set_flex_direction(k::FlexDirection::Column);
    style.set_background_color(k::theme::Color::Warning, 128);
    style.set_typography(k::theme::Typography::Header3);
    style.set_text_transform(k::TextTransform::Uppercase);
    style.set_rotation(15);
    context->Update();

    const auto& computed = box->GetComputedValues();
    EXPECT_EQ(computed.display(), Rml::Style::Display::Flex);
    EXPECT_EQ(computed.width(), Rml::Style::LengthPercentageAuto(Rml::Style::LengthPercentageAuto::Percentage, 50));
    EXPECT_EQ(computed.padding_left(), Rml::Style::LengthPercentage(Rml::Style::LengthPercentage::Length, 4));
    EXPECT_EQ(computed.flex_direction(), Rml::Style::FlexDirection::Column);
    EXPECT_EQ(computed.background_color(), Rml::Colourb(0xFF, 0xFE, 0x00, 128));
    EXPECT_FLOAT_EQ(computed.font_size(), 36.0f);
    EXPECT_EQ(computed.font_weight(), Rml::Style::FontWeight::Bold);
    EXPECT_EQ(computed.text_transform(), Rml::Style::TextTransform::Uppercase);
    ASSERT_NE(computed.transform(), nullptr);
    EXPECT_EQ(computed.transform()->GetNumPrimitives(), 1u);

    style.hide();
    context->Update();
    EXPECT_EQ(box->GetComputedValues().display(), Rml::Style::Display::None);
    style.clear_property(PropertyId::Display);
    context->Update();
    EXPECT_EQ(box->GetComputedValues().display(), Rml::Style::Display::Block);  // the document's sheet again
    EXPECT_TRUE(system.messages.empty());
}
