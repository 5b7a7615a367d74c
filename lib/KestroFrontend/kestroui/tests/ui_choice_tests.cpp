// Radio choices and sliders through real mouse and key input.
#include <gtest/gtest.h>

#include "kestroui/ui/elements/radio.h"
#include "kestroui/ui/elements/slider.h"
#include "ui_element_support.h"

using kestroui::Radio;
using kestroui::Slider;
using kestroui::SliderType;

namespace {

class Choices : public kestroui_test::ElementTest {
protected:
    Radio* radio(int count) {
        auto* r = ui.create_element<Radio>(root);
        for (int i = 0; i < count; ++i) r->add_option("choice " + std::to_string(i));
        r->add_index_changed_callback([this](std::uint32_t index) { picked.push_back(index); });
        ui.process_updates();  // the labels' texts
        return r;
    }
    std::vector<std::uint32_t> checked(Radio* r) {
        std::vector<std::uint32_t> on;
        for (std::uint32_t i = 0; i < r->get_options().size(); ++i)
            if (r->get_options()[i]->is_style_enabled("checked")) on.push_back(i);
        return on;
    }
    std::string nav(kestroui::Element* e, Rml::PropertyId id) {
        const Rml::Property* p = e->get_rml_element()->GetLocalProperty(id);
        return p && p->unit == Rml::Unit::STRING ? p->Get<std::string>() : "-";
    }
    Slider* slider(SliderType type) {
        auto* s = ui.create_element<Slider>(root, type);
        s->set_width(300, kestroui::Unit::Px);
        s->add_value_changed_callback([this](double v) { values.push_back(v); });
        return s;
    }
    // Presses the left button at a fraction of the slider's track area.
    void press_track(Slider* s, float fraction) {
        layout();
        Rml::Element* area = s->get_track_area()->get_rml_element();
        const float x = area->GetAbsoluteLeft() + fraction * area->GetClientWidth();
        const float y = area->GetAbsoluteTop() + area->GetOffsetHeight() - 2;
        context->ProcessMouseMove(static_cast<int>(std::lround(x)), static_cast<int>(y), 0);
        context->ProcessMouseButtonDown(0, 0);
        context->ProcessMouseButtonUp(0, 0);
    }
    std::vector<std::uint32_t> picked;
    std::vector<double> values;
};

}  // namespace

TEST_F(Choices, TheFirstChoiceStartsCheckedAndClicksPickOthersOnce) {
    Radio* r = radio(3);
    EXPECT_EQ(checked(r), (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(std::get<std::uint32_t>(r->get_input_value()), 0u);
    EXPECT_TRUE(r->get_options()[0]->is_primary_focus());
    EXPECT_EQ(r->get_options()[0]->get_type_name(), "LabelRadioOption");

    click(r->get_options()[0]);
    EXPECT_TRUE(picked.empty());
    click(r->get_options()[2]);
    EXPECT_EQ(picked, (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(checked(r), (std::vector<std::uint32_t>{2}));
    EXPECT_FALSE(r->get_options()[0]->is_primary_focus());
    EXPECT_EQ(ui.get_focused_element(), r->get_options()[2]);
}

TEST_F(Choices, SetIndexMovesTheCheckSilentlyAndThePastTheEndIndexChecksNothing) {
    Radio* r = radio(3);
    r->set_index(0);
    r->set_index(1);
    EXPECT_EQ(checked(r), (std::vector<std::uint32_t>{1}));
    r->set_index(3);
    EXPECT_TRUE(checked(r).empty());
    EXPECT_EQ(std::get<std::uint32_t>(r->get_input_value()), 3u);
    r->set_input_value(2.9);
    EXPECT_EQ(checked(r), (std::vector<std::uint32_t>{2}));
    r->set_input_value(std::monostate{});
    EXPECT_EQ(r->get_index(), 2u);
    EXPECT_TRUE(picked.empty());
}

TEST_F(Choices, ADisabledChoiceIsDimUnfocusableAndDeaf) {
    Radio* r = radio(3);
    kestroui::RadioOption* option = r->get_options()[1];
    option->set_enabled(false);
    layout();
    EXPECT_EQ(option->get_rml_element()->GetLocalProperty(Rml::PropertyId::Opacity)->Get<float>(), 0.5f);
    EXPECT_EQ(option->get_focus_state(), 2);
    click(option);
    EXPECT_TRUE(picked.empty());
    EXPECT_EQ(checked(r), (std::vector<std::uint32_t>{0}));
    // Disabling and enabling the radio enables every choice again.
    r->set_enabled(false);
    r->set_enabled(true);
    EXPECT_TRUE(option->is_enabled());
    click(option);
    EXPECT_EQ(picked, (std::vector<std::uint32_t>{1}));
}

TEST_F(Choices, NavigationTargetsReachTheRightChoices) {
    Radio* r = radio(3);
    const auto& o = r->get_options();
    EXPECT_EQ(nav(o[0], Rml::PropertyId::NavRight), "#" + o[1]->get_id());
    EXPECT_EQ(nav(o[1], Rml::PropertyId::NavLeft), "#" + o[0]->get_id());
    r->set_nav_manual(kestroui::NavDirection::Right, "#after");
    r->set_nav_manual(kestroui::NavDirection::Left, "#before");
    r->set_nav_manual(kestroui::NavDirection::Down, "#below");
    EXPECT_EQ(nav(r, Rml::PropertyId::NavRight), "#after");
    EXPECT_EQ(nav(o[2], Rml::PropertyId::NavRight), "#after");
    EXPECT_EQ(nav(o[1], Rml::PropertyId::NavRight), "#" + o[2]->get_id());
    EXPECT_EQ(nav(o[0], Rml::PropertyId::NavLeft), "#before");
    for (auto* option : o) EXPECT_EQ(nav(option, Rml::PropertyId::NavDown), "#below");

    // Arrow keys step between neighbouring choices.
    ASSERT_TRUE(o[0]->focus());
    key(Rml::Input::KI_RIGHT);
    EXPECT_EQ(ui.get_focused_element(), o[1]);
}

TEST_F(Choices, SliderLabelsFollowTheirFormat) {
    const struct {
        SliderType type;
        int precision;
        double value;
        const char* text;
    } cases[] = {
        {SliderType::Percent, 0, 33.7, "33%"},
        {SliderType::Double, 2, 0.5, "0.50"},
        {SliderType::Integer, 0, -1.9, "-1"},
        {static_cast<SliderType>(7), 0, 12.5, "12"},
    };
    for (const auto& c : cases) {
        Slider* s = slider(c.type);
        s->set_min_value(-10);
        s->set_precision(c.precision);
        s->set_value(c.value);
        EXPECT_EQ(s->format_value(), c.text);
    }
    ui.process_updates();
    EXPECT_TRUE(values.empty());
}

TEST_F(Choices, APressSnapsToTheStepAndKeysStopAtTheEnds) {
    Slider* s = slider(SliderType::Double);
    s->set_max_value(1);
    s->set_step_value(0.25);
    s->set_value(0);
    press_track(s, 0.38f);
    EXPECT_EQ(values, (std::vector<double>{0.5}));
    EXPECT_EQ(s->get_value(), 0.5);
    EXPECT_EQ(ui.get_focused_element(), s);
    press_track(s, 0.40f);  // snaps to the same value: no report
    EXPECT_EQ(values.size(), 1u);

    key(Rml::Input::KI_RIGHT);
    key(Rml::Input::KI_RIGHT);
    key(Rml::Input::KI_RIGHT);  // at the maximum: nothing
    EXPECT_EQ(values, (std::vector<double>{0.5, 0.75, 1.0}));
    EXPECT_EQ(ui.get_focused_element(), s);
    s->set_value(0);
    key(Rml::Input::KI_LEFT);
    EXPECT_EQ(values.size(), 3u);
    s->set_input_value(0.75f);
    EXPECT_EQ(s->get_value(), 0.75);
    EXPECT_EQ(values.size(), 3u);
}

TEST_F(Choices, TheHandleSitsAtTheValuesShareOfTheRange) {
    Slider* s = slider(SliderType::Integer);
    const auto handle_left = [&] {
        return s->get_handle()->get_rml_element()->GetLocalProperty(Rml::PropertyId::Left)->Get<float>();
    };
    EXPECT_EQ(handle_left(), 50.0f);  // a new slider: 50 of 0..100
    s->set_max_value(200);
    EXPECT_EQ(handle_left(), 25.0f);
    s->set_value(500);  // outside the range: the handle stays at the end, the label shows it
    EXPECT_EQ(handle_left(), 100.0f);
    EXPECT_EQ(s->format_value(), "500");
}
