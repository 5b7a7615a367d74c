// Pill buttons and text inputs through real input.
#include <gtest/gtest.h>

#include "kestroui/ui/elements/pill_button.h"
#include "kestroui/ui/elements/text_input.h"
#include "ui_element_support.h"

using kestroui::ButtonStyle;
using kestroui::PillButton;
using kestroui::theme::Color;

namespace {

float local_dp(kestroui::Element* e, Rml::PropertyId id) {
    const Rml::Property* p = e->get_rml_element()->GetLocalProperty(id);
    return p && p->unit == Rml::Unit::DP ? p->Get<float>() : -1;
}

Rml::Colourb local_colour(kestroui::Element* e, Rml::PropertyId id) {
    const Rml::Property* p = e->get_rml_element()->GetLocalProperty(id);
    return p ? p->Get<Rml::Colourb>() : Rml::Colourb(1, 2, 3, 4);
}

Rml::Colourb theme_colour(Color color, int alpha) {
    const auto& c = kestroui::theme::get_color(color);
    return Rml::Colourb(c.r, c.g, c.b, static_cast<Rml::byte>(alpha < 0 ? c.a : alpha));
}

using Forms = kestroui_test::ElementTest;

}  // namespace

TEST_F(Forms, PillSizesShapeTheButtonIconAndLabel) {
    auto* small =
        ui.create_element<PillButton>(root, std::string(), std::string("icons/Keyboard.svg"), ButtonStyle::Primary, 32);
    EXPECT_NEAR(local_dp(small, Rml::PropertyId::Height), 29.8f, 1e-4);
    EXPECT_NEAR(local_dp(small, Rml::PropertyId::BorderTopLeftRadius), 14.9f, 1e-4);
    EXPECT_EQ(local_dp(small, Rml::PropertyId::PaddingLeft), 6);
    ASSERT_NE(small->get_icon(), nullptr);
    EXPECT_EQ(local_dp(small->get_icon(), Rml::PropertyId::Height), 12);
    EXPECT_EQ(small->get_label(), nullptr);
    kestroui::Element* focus_border = small->get_children().front();
    EXPECT_NEAR(local_dp(focus_border, Rml::PropertyId::BorderTopLeftRadius), 19.3f, 1e-4);

    auto* both =
        ui.create_element<PillButton>(root, std::string("Add"), std::string("icons/Keyboard.svg"), ButtonStyle::Basic, 48);
    EXPECT_EQ(local_dp(both->get_icon(), Rml::PropertyId::Height), 32);
    ASSERT_NE(both->get_label(), nullptr);
    EXPECT_EQ(local_dp(both->get_label(), Rml::PropertyId::MarginLeft), 8);
    EXPECT_EQ(local_dp(both->get_label(), Rml::PropertyId::FontSize),
              kestroui::theme::get_typography(kestroui::theme::Typography::LabelMD).font_size);
    EXPECT_EQ(local_dp(both, Rml::PropertyId::PaddingLeft), 16);
}

TEST_F(Forms, PillColoursByStyleAndState) {
    auto* basic =
        ui.create_element<PillButton>(root, std::string("B"), std::string("icons/Keyboard.svg"), ButtonStyle::Basic, 48);
    EXPECT_EQ(local_colour(basic, Rml::PropertyId::BorderTopColor), theme_colour(Color::Text, 0));
    EXPECT_EQ(local_colour(basic, Rml::PropertyId::BackgroundColor), theme_colour(Color::Text, 0));
    hover(basic);
    EXPECT_EQ(local_colour(basic, Rml::PropertyId::BorderTopColor), theme_colour(Color::Text, 77));
    EXPECT_EQ(local_colour(basic, Rml::PropertyId::BackgroundColor), theme_colour(Color::Text, 77));
    EXPECT_EQ(local_colour(basic->get_icon(), Rml::PropertyId::ImageColor), theme_colour(Color::Text, -1));

    auto* tertiary = ui.create_element<PillButton>(root, std::string("T"), std::string(), ButtonStyle::Tertiary, 48);
    EXPECT_EQ(local_colour(tertiary, Rml::PropertyId::BorderTopColor), theme_colour(Color::Text, 204));
    EXPECT_EQ(local_colour(tertiary, Rml::PropertyId::BackgroundColor), theme_colour(Color::Text, 13));

    auto* disabled =
        ui.create_element<PillButton>(root, std::string(), std::string("icons/Keyboard.svg"), ButtonStyle::Primary, 48);
    disabled->set_enabled(false);
    hover(disabled);
    EXPECT_FALSE(disabled->is_style_enabled("hover"));
    EXPECT_EQ(local_colour(disabled->get_icon(), Rml::PropertyId::ImageColor), theme_colour(Color::TextDim, -1));
    EXPECT_EQ(disabled->get_rml_element()->GetLocalProperty(Rml::PropertyId::Opacity)->Get<float>(), 0.5f);
}

TEST_F(Forms, PillCallbacksRunInOrderWhileEnabled) {
    auto* pill = ui.create_element<PillButton>(root, std::string("Go"), std::string(), ButtonStyle::Primary, 48);
    std::string calls;
    pill->add_pressed_callback([&] { calls += 'A'; });
    pill->add_pressed_callback([&] { calls += 'B'; });
    click(pill);
    click(pill);
    pill->set_enabled(false);
    click(pill);
    EXPECT_EQ(calls, "ABAB");
}

TEST_F(Forms, TextInputsReportTypedTextButNotTextSetByCode) {
    auto* password = ui.create_element<kestroui::TextInput>(root, false);
    EXPECT_EQ(password->get_rml_element()->GetAttribute<std::string>("type", ""), "password");

    auto* input = ui.create_element<kestroui::TextInput>(root, true);
    std::vector<std::string> reported;
    input->add_text_changed_callback([&](const std::string& text) { reported.push_back(text); });
    input->set_text("abc");
    EXPECT_EQ(input->get_text(), "abc");
    EXPECT_EQ(input->get_rml_element()->GetAttribute<std::string>("value", ""), "abc");
    EXPECT_TRUE(reported.empty());

    layout();
    ASSERT_TRUE(input->focus());
    EXPECT_TRUE(input->is_style_enabled("focus"));
    context->ProcessTextInput("d");
    context->ProcessTextInput("e");
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), input->get_rml_element()->GetAttribute<std::string>("value", ""));
    EXPECT_EQ(input->get_text(), reported.back());
    EXPECT_EQ(reported.back().size(), 5u);
}
