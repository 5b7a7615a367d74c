// Drop-down selects and binding buttons through real layout and input.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "kestroui/ui/elements/binding_button.h"
#include "kestroui/ui/elements/borders.h"
#include "kestroui/ui/elements/select.h"
#include "kestroui/ui/elements/text_input.h"
#include "tidewright/testing/manual_clock.h"
#include "ui_element_support.h"
#include "uicore/element_form_control_input.h"
#include "uicore/element_form_control_select.h"
#include "uicore/transform.h"

using kestroui::BindingButton;
using kestroui::Select;
using kestroui::SelectOption;
using kestroui::theme::Color;

namespace {

Rml::Colourb local_colour(kestroui::Element* e, Rml::PropertyId id) {
    const Rml::Property* p = e->get_rml_element()->GetLocalProperty(id);
    return p ? p->Get<Rml::Colourb>() : Rml::Colourb(1, 2, 3, 4);
}

Rml::Colourb theme_colour(Color color) {
    const auto& c = kestroui::theme::get_color(color);
    return Rml::Colourb(c.r, c.g, c.b, c.a);
}

Rml::Colourb rgba_colour(std::uint32_t rgba) {
    return Rml::Colourb(rgba & 0xFF, (rgba >> 8) & 0xFF, (rgba >> 16) & 0xFF, rgba >> 24);
}

std::string display_of(kestroui::Element* e) {
    const Rml::Property* p = e->get_rml_element()->GetLocalProperty(Rml::PropertyId::Display);
    if (!p) return "?";
    return p->Get<int>() == static_cast<int>(Rml::Style::Display::None) ? "none" : "shown";
}

float opacity_of(kestroui::Element* e) {
    const Rml::Property* p = e->get_rml_element()->GetLocalProperty(Rml::PropertyId::Opacity);
    return p ? p->Get<float>() : -1;
}

// The value of the first transform primitive of the type, or NaN.
float transform_value(kestroui::Element* e, Rml::Transforms::Type type) {
    const Rml::Property* p = e->get_rml_element()->GetLocalProperty(Rml::PropertyId::Transform);
    if (!p) return NAN;
    const Rml::TransformPtr transform = p->Get<Rml::TransformPtr>(nullptr);
    if (!transform) return NAN;
    for (const auto& primitive : transform->GetPrimitives())
        if (primitive.type == type) return primitive.values[0].number;
    return NAN;
}

std::vector<SelectOption> three_options() { return {{"Alpha", "a", 10}, {"Beta", "b", 20}, {"Gamma", "c", 30}}; }

class FormWidgets : public kestroui_test::ElementTest {
protected:
    Select* make_select(const std::string& initial) {
        auto* select = ui.create_element<Select>(root, three_options(), initial);
        return select;
    }
    bool box_open(Select* select) {
        return static_cast<Rml::ElementFormControlSelect*>(select->get_rml_element())->IsSelectBoxVisible();
    }
    testclock::ScopedManualClock clock;
};

struct InitialCase {
    const char* initial;
    int index;
};

}  // namespace

TEST_F(FormWidgets, SelectStartsWithTheOptionOfItsInitialValueOnly) {
    const InitialCase cases[] = {{"", -1}, {"zz", -1}, {"b", 1}, {"c", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.initial);
        Select* select = make_select(c.initial);
        EXPECT_EQ(select->get_selected_index(), c.index);
        ASSERT_EQ(select->get_option_elements().size(), 3u);
        for (int i = 0; i < 3; ++i) {
            kestroui::Option* option = select->get_option_elements()[static_cast<std::size_t>(i)];
            EXPECT_EQ(option->is_active(), i == c.index);
            EXPECT_EQ(option->get_rml_element()->GetAttribute<std::string>("value", ""), three_options()[i].value);
        }
        const auto* rml = static_cast<Rml::ElementFormControlSelect*>(select->get_rml_element());
        EXPECT_EQ(rml->GetSelection(), c.index);
        // The select sits in its wrapper, beside its focus border and caret.
        EXPECT_EQ(select->get_parent(), select->get_wrapper());
        EXPECT_EQ(select->get_wrapper()->get_parent(), root);
    }
}

TEST_F(FormWidgets, SelectPartsAreReachedByTag) {
    Select* select = make_select("");
    for (const char* tag : {"selectvalue", "selectarrow", "selectbox"}) {
        const kestroui::Element part = select->get_child_by_tag(tag);
        EXPECT_EQ(part.get_rml_element()->GetTagName(), tag);
        EXPECT_TRUE(part.is_shim());
        EXPECT_EQ(part.get_resource_id(), kestroui::ResourceId{});
    }
    kestroui::Element arrow = select->get_child_by_tag("selectarrow");
    EXPECT_EQ(display_of(&arrow), "none");
    try {
        (void)select->get_child_by_tag("option");
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Select element has no child with the specified tag name");
    }
}

TEST_F(FormWidgets, PickingAnOptionWithTheMouseCallsEachCallbackOnce) {
    Select* select = make_select("a");
    std::vector<std::string> calls;
    select->add_change_callback([&](SelectOption& option, int index) {
        calls.push_back("1:" + option.text + ":" + std::to_string(index) + ":" + std::to_string(option.user_value));
    });
    select->add_change_callback(
        [&](SelectOption& option, int index) { calls.push_back("2:" + option.value + ":" + std::to_string(index)); });
    click(select);
    ASSERT_TRUE(box_open(select));
    click(select->get_option_elements()[2]);
    EXPECT_FALSE(box_open(select));
    EXPECT_EQ(calls, (std::vector<std::string>{"1:Gamma:2:30", "2:c:2"}));
    EXPECT_EQ(select->get_selected_index(), 2);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(select->get_option_elements()[static_cast<std::size_t>(i)]->is_active(), i == 2);
    kestroui::Option* chosen = select->get_option_elements()[2];
    EXPECT_EQ(local_colour(chosen, Rml::PropertyId::BorderLeftColor), theme_colour(Color::PrimaryL));
    EXPECT_EQ(local_colour(chosen, Rml::PropertyId::Color), theme_colour(Color::PrimaryL));
}

TEST_F(FormWidgets, ChangeToAValueOfNoOptionDeactivatesAllAndCallsNothing) {
    Select* select = make_select("b");
    int calls = 0;
    select->add_change_callback([&](SelectOption&, int) { ++calls; });
    select->get_rml_element()->SetAttribute("value", std::string("nothing"));
    select->get_rml_element()->DispatchEvent(Rml::EventId::Change, {});
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(select->get_selected_index(), 1);
    for (kestroui::Option* option : select->get_option_elements()) EXPECT_FALSE(option->is_active());
}

TEST_F(FormWidgets, CaretTurnsTheFrameAfterTheBoxOpensAndBackAfterItCloses) {
    Select* select = make_select("");
    kestroui::Svg* caret = select->get_caret();
    ui.process_updates();  // the first update starts the per-frame check
    EXPECT_NE(transform_value(caret, Rml::Transforms::Type::Rotate2D), 180.0f);
    click(select);
    ASSERT_TRUE(box_open(select));
    EXPECT_NE(transform_value(caret, Rml::Transforms::Type::Rotate2D), 180.0f);
    ui.process_updates();
    EXPECT_EQ(transform_value(caret, Rml::Transforms::Type::Rotate2D), 180.0f);
    // The caret stays centred vertically while it turns.
    EXPECT_EQ(transform_value(caret, Rml::Transforms::Type::Translate2D), 0.0f);
    key(Rml::Input::KI_ESCAPE);
    ASSERT_FALSE(box_open(select));
    ui.process_updates();
    EXPECT_EQ(transform_value(caret, Rml::Transforms::Type::Rotate2D), 0.0f);
}

TEST_F(FormWidgets, HoveringOptionsPrintsEnteringAndLeaving) {
    Select* select = make_select("");
    click(select);
    ASSERT_TRUE(box_open(select));
    layout();
    testing::internal::CaptureStdout();
    hover(select->get_option_elements()[0]);
    hover(select->get_option_elements()[1]);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "Option hovered: Alpha\nOption hovered: Alpha\nOption hovered: Beta\n");
    EXPECT_FALSE(select->get_option_elements()[0]->is_style_enabled("hover"));
    EXPECT_TRUE(select->get_option_elements()[1]->is_style_enabled("hover"));
}

TEST_F(FormWidgets, DisabledSelectKeepsItsDimLookWhenHovered) {
    Select* select = make_select("a");
    select->set_enabled(false);
    hover(select);
    EXPECT_FALSE(select->is_style_enabled("hover"));
    EXPECT_TRUE(select->is_style_enabled("disabled"));
    const auto& dim = kestroui::theme::get_color(Color::TextDim);
    EXPECT_EQ(local_colour(select, Rml::PropertyId::Color), Rml::Colourb(dim.r, dim.g, dim.b, 128));
    EXPECT_FALSE(select->focus());
}

TEST_F(FormWidgets, PasswordFieldsShowOnlyMasks) {
    auto* password = ui.create_element<kestroui::TextInput>(root, false);
    password->set_text("secret");
    layout();
    const auto* rml = static_cast<Rml::ElementFormControlInput*>(password->get_rml_element());
    EXPECT_EQ(rml->GetDisplayText(), "******");
    EXPECT_EQ(password->get_text(), "secret");
}

struct BindingCase {
    const char* text;
    bool icon;
};

TEST_F(FormWidgets, UnknownBindingShowsTheQuestionMarkAndOtherTextsTheText) {
    const BindingCase cases[] = {{"UNKNOWN", true}, {"", false}, {"W", false}, {"unknown", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto* button = ui.create_element<BindingButton>(root, std::string(c.text));
        ui.process_updates();
        EXPECT_EQ(display_of(button->get_question_icon()), c.icon ? "shown" : "none");
        EXPECT_EQ(display_of(button->get_text_element()), c.icon ? "none" : "shown");
        EXPECT_EQ(button->get_text_element()->get_rml_element()->GetInnerRML(), c.icon ? "" : c.text);
    }
}

TEST_F(FormWidgets, RecordingHidesTextAndIconAndBreathes) {
    auto* button = ui.create_element<BindingButton>(root, std::string("UNKNOWN"));
    std::string calls;
    button->add_pressed_callback([&] { calls += 'A'; });
    button->add_pressed_callback([&] {
        calls += button->is_recording() ? 'r' : 'B';  // callbacks run before the look switches
    });
    click(button);
    EXPECT_EQ(calls, "AB");
    EXPECT_TRUE(button->is_recording());
    EXPECT_EQ(opacity_of(button->get_text_element()), 0);
    EXPECT_EQ(opacity_of(button->get_question_icon()), 0);
    EXPECT_EQ(opacity_of(button->get_recording_overlay()), 1);

    // The dot breathes between 0.775 and 0.925 of its size every 1.5 s.
    const std::pair<std::uint64_t, float> breaths[] = {{375, 0.925f}, {1125, 0.775f}, {1500, 0.85f}};
    for (const auto& [ms, scale] : breaths) {
        clock.clock.set_now(ms * 1000000);
        ui.process_updates();
        EXPECT_NEAR(transform_value(button->get_record_dot(), Rml::Transforms::Type::Scale2D), scale, 1e-4) << ms;
    }

    button->set_recording(false);
    EXPECT_EQ(opacity_of(button->get_question_icon()), 1);
    EXPECT_EQ(opacity_of(button->get_recording_overlay()), 0);
    EXPECT_EQ(display_of(button->get_question_icon()), "shown");
    click(button);
    click(button);  // a second press while recording switches the look off
    EXPECT_FALSE(button->is_recording());
    EXPECT_EQ(calls, "ABABAr");
}

TEST_F(FormWidgets, DisabledBindingButtonIgnoresClicksHoverAndFocus) {
    auto* button = ui.create_element<BindingButton>(root, std::string("W"));
    int calls = 0;
    button->add_pressed_callback([&] { ++calls; });
    button->set_enabled(false);
    click(button);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(button->is_recording());
    EXPECT_FALSE(button->is_style_enabled("hover"));
    EXPECT_FALSE(button->focus());
    EXPECT_FALSE(button->is_style_enabled("focus"));
    EXPECT_EQ(opacity_of(button), 0.5f);
}

TEST_F(FormWidgets, FocusedBindingButtonPulsesUntilItLosesFocus) {
    auto* button = ui.create_element<BindingButton>(root, std::string("W"));
    auto* other = ui.create_element<BindingButton>(root, std::string("S"));
    layout();
    ASSERT_TRUE(button->focus());
    for (const std::uint64_t ms : {0u, 200u, 375u}) {
        clock.clock.set_now(ms * 1000000);
        ui.process_updates();
        const Rml::Colourb pulse = rgba_colour(kestroui::get_pulse_color(750, ms));
        EXPECT_EQ(local_colour(button, Rml::PropertyId::Color), pulse) << ms;
        EXPECT_EQ(local_colour(button, Rml::PropertyId::BorderTopColor), pulse) << ms;
    }
    ASSERT_TRUE(other->focus());
    ui.process_updates();
    EXPECT_EQ(local_colour(button, Rml::PropertyId::Color), theme_colour(Color::TextDim));
    EXPECT_EQ(local_colour(button, Rml::PropertyId::BorderTopColor), theme_colour(Color::ElevatedSoft));
}
