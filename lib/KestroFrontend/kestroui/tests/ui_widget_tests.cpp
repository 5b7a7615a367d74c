// The basic widgets: buttons with their sizes, colours, states and callbacks,
// labels, containers, borders and the pulse colour.
#include <gtest/gtest.h>

#include "kestroui/ui/elements/basic.h"
#include "kestroui/ui/elements/borders.h"
#include "kestroui/ui/elements/button.h"
#include "ui_element_support.h"

using kestroui::Button;
using kestroui::ButtonStyle;
using kestroui::theme::Color;
using kestroui_test::ElementTest;

namespace {

// A stored property of a style or element.
const Rml::Property* stored(const kestroui::Style& style, Rml::PropertyId id) {
    const auto it = style.get_properties().find(id);
    return it == style.get_properties().end() ? nullptr : &it->second;
}

float stored_dp(const kestroui::Style& style, Rml::PropertyId id) {
    const Rml::Property* p = stored(style, id);
    if (!p || p->unit != Rml::Unit::DP) return -1;
    return p->Get<float>();
}

// The colour as red, green, blue and alpha bytes.
Rml::Colourb stored_colour(const kestroui::Style& style, Rml::PropertyId id) {
    const Rml::Property* p = stored(style, id);
    return p ? p->Get<Rml::Colourb>() : Rml::Colourb(0, 0, 0, 0);
}

// The colour the UI-core element has locally.
Rml::Colourb local_colour(kestroui::Element* element, Rml::PropertyId id) {
    const Rml::Property* p = element->get_rml_element()->GetLocalProperty(id);
    return p ? p->Get<Rml::Colourb>() : Rml::Colourb(0, 0, 0, 0);
}

Rml::Colourb theme_colour(Color color, int alpha) {
    const auto& c = kestroui::theme::get_color(color);
    return Rml::Colourb(c.r, c.g, c.b, static_cast<Rml::byte>(alpha));
}

std::uint32_t theme_rgba8(Color color) {
    const auto& c = kestroui::theme::get_color(color);
    return c.r | c.g << 8 | c.b << 16 | static_cast<std::uint32_t>(c.a) << 24;
}

class Widgets : public ElementTest {
protected:
    Button* button(ButtonStyle style = ButtonStyle::Primary, int size = 72) {
        return ui.create_element<Button>(root, std::string("Go"), style, size);
    }
};

}  // namespace

TEST_F(Widgets, ButtonSizesGivePaddingHeightAndLabelStyle) {
    const struct {
        int size;
        float padding;
        float height;
        kestroui::theme::Typography label;
    } cases[] = {
        {72, 21.8f, 69.8f, kestroui::theme::Typography::LabelMD},
        {48, 9.8f, 45.8f, kestroui::theme::Typography::Body},
        {40, 21.8f, 37.8f, kestroui::theme::Typography::LabelMD},
        {32, 9.8f, 29.8f, kestroui::theme::Typography::LabelXSM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        Button* b = button(ButtonStyle::Primary, c.size);
        EXPECT_NEAR(stored_dp(*b, Rml::PropertyId::PaddingLeft), c.padding, 1e-4);
        EXPECT_NEAR(stored_dp(*b, Rml::PropertyId::PaddingRight), c.padding, 1e-4);
        for (const auto id : {Rml::PropertyId::Height, Rml::PropertyId::MinHeight, Rml::PropertyId::MaxHeight})
            EXPECT_NEAR(stored_dp(*b, id), c.height, 1e-4);
        EXPECT_NEAR(stored_dp(*b, Rml::PropertyId::BorderTopWidth), 1.1f, 1e-6);
        EXPECT_FLOAT_EQ(stored_dp(*b->get_label(), Rml::PropertyId::FontSize),
                        kestroui::theme::get_typography(c.label).font_size);
        EXPECT_EQ(b->get_type_name(), "Button");
        EXPECT_EQ(b->get_events_mask(), 30u);
    }
}

TEST_F(Widgets, ButtonStylesColourEachState) {
    const struct {
        ButtonStyle style;
        Color color;
        int rest_border, rest_background, hover_border, hover_background;
    } cases[] = {
        {ButtonStyle::Primary, Color::Primary, 204, 13, 255, 77},
        {ButtonStyle::Danger, Color::Danger, 204, 13, 255, 77},
        {ButtonStyle::Tertiary, Color::Elevated, 204, 13, 255, 26},
        {ButtonStyle::Basic, Color::Elevated, 0, 0, 26, 26},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.style));
        Button* b = button(c.style);
        EXPECT_EQ(stored_colour(*b, Rml::PropertyId::BorderTopColor), theme_colour(c.color, c.rest_border));
        EXPECT_EQ(stored_colour(*b, Rml::PropertyId::BackgroundColor), theme_colour(c.color, c.rest_background));
        EXPECT_EQ(stored_colour(b->get_hover_style(), Rml::PropertyId::BackgroundColor),
                  theme_colour(c.color, c.hover_background));
        EXPECT_EQ(stored_colour(b->get_disabled_style(), Rml::PropertyId::BorderTopColor),
                  theme_colour(c.color, c.rest_border / 4));
        EXPECT_EQ(stored_colour(b->get_hover_disabled_style(), Rml::PropertyId::BorderTopColor),
                  theme_colour(c.color, c.hover_border / 4));
        EXPECT_EQ(stored_colour(b->get_hover_disabled_style(), Rml::PropertyId::BackgroundColor),
                  theme_colour(c.color, c.hover_background / 4));
    }
}

TEST_F(Widgets, SetStyleRecoloursAtOnce) {
    Button* b = button(ButtonStyle::Primary);
    b->set_style(ButtonStyle::Danger);
    EXPECT_EQ(local_colour(b, Rml::PropertyId::BackgroundColor), theme_colour(Color::Danger, 13));
    EXPECT_EQ(local_colour(b, Rml::PropertyId::BorderLeftColor), theme_colour(Color::Danger, 204));
}

TEST_F(Widgets, HoverAndDisabledStatesOfAButton) {
    Button* disabled = button();
    disabled->set_enabled(false);
    hover(disabled);
    EXPECT_FALSE(disabled->is_style_enabled("hover"));
    EXPECT_TRUE(disabled->is_style_enabled("disabled"));
    EXPECT_EQ(local_colour(disabled, Rml::PropertyId::BackgroundColor), theme_colour(Color::Primary, 3));

    Button* hovered = button();
    hover(hovered);
    EXPECT_TRUE(hovered->is_style_enabled("hover"));
    EXPECT_EQ(local_colour(hovered, Rml::PropertyId::BackgroundColor), theme_colour(Color::Primary, 77));
    hovered->set_enabled(false);
    // Hover stays on until the mouse leaves: the hover-while-disabled colours show.
    EXPECT_TRUE(hovered->is_style_enabled("hover"));
    EXPECT_EQ(local_colour(hovered, Rml::PropertyId::BackgroundColor), theme_colour(Color::Primary, 19));
    EXPECT_EQ(local_colour(hovered, Rml::PropertyId::BorderTopColor), theme_colour(Color::Primary, 63));
    EXPECT_EQ(hovered->get_focus_state(), 2);
    hover(disabled);
    EXPECT_FALSE(hovered->is_style_enabled("hover"));
}

TEST_F(Widgets, PressedCallbacksRunInOrderWhileEnabled) {
    Button* b = button();
    std::vector<char> calls;
    b->add_pressed_callback([&] { calls.push_back('A'); });
    b->add_pressed_callback([&] { calls.push_back('B'); });
    click(b);
    click(b);
    EXPECT_EQ(calls, (std::vector<char>{'A', 'B', 'A', 'B'}));
    b->set_enabled(false);
    click(b);
    EXPECT_EQ(calls.size(), 4u);
}

TEST_F(Widgets, TheFocusBorderPulsesWhileItsButtonHasFocus) {
    Button* b = button();
    kestroui::Element* border = b->get_children().front();
    EXPECT_EQ(border->get_type_name(), "FocusBorder");
    EXPECT_NEAR(stored_dp(*border, Rml::PropertyId::BorderTopLeftRadius), 16.4f, 1e-5);
    EXPECT_NEAR(stored_dp(*border, Rml::PropertyId::Top), -(2.2f + 4.4f), 1e-5);
    ui.process_updates();
    EXPECT_EQ(stored_colour(*border, Rml::PropertyId::BorderTopColor).alpha, 0);
    ASSERT_TRUE(b->focus());
    ui.process_updates();
    EXPECT_EQ(stored_colour(*border, Rml::PropertyId::BorderTopColor).alpha, 255);
    b->get_rml_element()->Blur();
    ui.process_updates();  // it keeps updating itself every frame
    EXPECT_EQ(stored_colour(*border, Rml::PropertyId::BorderTopColor).alpha, 0);
}

TEST_F(Widgets, PulseColourAtThePointsOfItsPeriod) {
    EXPECT_EQ(kestroui::get_pulse_color(750, 0), theme_rgba8(Color::SecondaryL));
    EXPECT_EQ(kestroui::get_pulse_color(750, 375), theme_rgba8(Color::Secondary));
    EXPECT_EQ(kestroui::get_pulse_color(750, 750), theme_rgba8(Color::SecondaryL));
    EXPECT_EQ(kestroui::lerp_color(0x00000000, 0xFF804020, 0.5f), 0x7F402010u);
    EXPECT_EQ(kestroui::lerp_color(0x10203040, 0xFF804020, 1.0f), 0xFF804020u);
}

TEST_F(Widgets, PseudoBordersTakeTheThemeWidthAndSitOutsideByTheGap) {
    auto* plain = ui.create_element<kestroui::PseudoBorder>(root, false, 0.0f, 3.0f);
    EXPECT_NEAR(stored_dp(*plain, Rml::PropertyId::BorderTopWidth), 1.1f, 1e-6);
    for (const auto id : {Rml::PropertyId::Top, Rml::PropertyId::Right, Rml::PropertyId::Bottom, Rml::PropertyId::Left})
        EXPECT_NEAR(stored_dp(*plain, id), -4.1f, 1e-5);
    auto* inset = ui.create_element<kestroui::PseudoBorder>(root, true, 2.0f, 3.0f);
    EXPECT_NEAR(stored_dp(*inset, Rml::PropertyId::Top), 2.0f, 1e-6);
    EXPECT_EQ(stored(*inset, Rml::PropertyId::PointerEvents)->Get<int>(), static_cast<int>(Rml::Style::PointerEvents::None));
}

TEST_F(Widgets, ScrollContainersScrollOnlyAlongTheirDirection) {
    const struct {
        int direction;
        bool overflow_x, overflow_y;
    } cases[] = {{0, true, false}, {1, false, true}, {2, false, false}};
    for (const auto& c : cases) {
        auto* s = ui.create_element<kestroui::ScrollContainer>(root, static_cast<kestroui::ScrollDirection>(c.direction));
        EXPECT_EQ(stored(*s, Rml::PropertyId::OverflowX) != nullptr, c.overflow_x) << c.direction;
        EXPECT_EQ(stored(*s, Rml::PropertyId::OverflowY) != nullptr, c.overflow_y) << c.direction;
        EXPECT_EQ(stored(*s, Rml::PropertyId::Width)->Get<float>(), 100.0f);
        EXPECT_EQ(stored(*s, Rml::PropertyId::FlexGrow)->Get<float>(), 1.0f);
    }
}

TEST_F(Widgets, LabelsTakeTheirTypographyAndText) {
    auto* header = ui.create_element<kestroui::Label>(root, std::string("Title"), kestroui::LabelStyle::Header);
    auto* typed = ui.create_element<kestroui::Label>(root, std::string("x<y"), kestroui::theme::Typography::LabelSM);
    auto* empty = ui.create_element<kestroui::Label>(root, kestroui::LabelStyle::Small);
    ui.process_updates();
    EXPECT_FLOAT_EQ(stored_dp(*header, Rml::PropertyId::FontSize),
                    kestroui::theme::get_typography(kestroui::theme::Typography::Header3).font_size);
    EXPECT_FLOAT_EQ(stored_dp(*typed, Rml::PropertyId::FontSize),
                    kestroui::theme::get_typography(kestroui::theme::Typography::LabelSM).font_size);
    EXPECT_FLOAT_EQ(stored_dp(*empty, Rml::PropertyId::FontSize),
                    kestroui::theme::get_typography(kestroui::theme::Typography::LabelXSM).font_size);
    EXPECT_EQ(typed->get_rml_element()->GetChild(0)->AsText()->GetText(), "x<y");
    EXPECT_EQ(empty->get_rml_element()->GetNumChildren(), 0);
    auto* svg = ui.create_element<kestroui::Svg>(root, "icons/x.svg");
    EXPECT_EQ(svg->get_rml_element()->GetAttribute<std::string>("src", ""), "icons/x.svg");
    auto* image = ui.create_element<kestroui::Image>(root, "pic.png");
    EXPECT_EQ(image->get_rml_element()->GetTagName(), "img");
    EXPECT_EQ(image->get_type_name(), "ImageView");
}
