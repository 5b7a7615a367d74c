// Toggles and clickable areas through real mouse input; the knob's slide on
// update events at times a manual clock gives.
#include <gtest/gtest.h>

#include "kestroui/ui/elements/clickable.h"
#include "kestroui/ui/elements/toggle.h"
#include "tidewright/console_time.h"
#include "tidewright/testing/manual_clock.h"
#include "ui_element_support.h"

using kestroui::DragPhase;
using kestroui::Toggle;

namespace {

constexpr std::uint64_t kMs = 1'000'000;

float knob_left(const Toggle* toggle) {
    const Rml::Property* p = toggle->get_knob()->get_rml_element()->GetLocalProperty(Rml::PropertyId::Left);
    return p ? p->Get<float>() : -1;
}

class Toggles : public kestroui_test::ElementTest {
protected:
    void SetUp() override {
        tidewright::set_clock(&clock);
        clock.set_now(1000 * kMs);
        ElementTest::SetUp();
    }
    void TearDown() override {
        ElementTest::TearDown();
        tidewright::set_clock(nullptr);
    }
    // One frame after `ms` more milliseconds.
    void frame_after(std::uint64_t ms) {
        clock.advance(ms * kMs);
        ui.process_updates();
    }
    testclock::ManualClock clock;
};

}  // namespace

TEST_F(Toggles, SetCheckedJumpsToRestWithoutCallbacks) {
    Toggle* toggle = ui.create_element<Toggle>(root, false);
    std::vector<bool> seen;
    toggle->add_checked_callback([&](bool checked) { seen.push_back(checked); });
    EXPECT_EQ(toggle->get_knob_position(), 6);
    toggle->set_checked(false);
    EXPECT_EQ(knob_left(toggle), 6);
    toggle->set_checked(true);
    EXPECT_TRUE(toggle->is_checked());
    EXPECT_EQ(toggle->get_knob_position(), 34);
    EXPECT_EQ(knob_left(toggle), 34);
    EXPECT_TRUE(toggle->is_style_enabled("checked"));
    EXPECT_TRUE(toggle->get_knob()->is_style_enabled("checked"));
    EXPECT_TRUE(seen.empty());

    Toggle* large = ui.create_element<Toggle>(root, true);
    large->set_checked(true);
    EXPECT_EQ(large->get_knob_position(), 80);
}

TEST_F(Toggles, AClickReportsOnceBeforeTheKnobMovesAndTheKnobSlidesAt740DpPerSecond) {
    Toggle* toggle = ui.create_element<Toggle>(root, false);
    std::vector<std::pair<bool, float>> seen;
    toggle->add_checked_callback([&](bool checked) { seen.emplace_back(checked, toggle->get_knob_position()); });
    ui.process_updates();
    click(toggle);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], std::make_pair(true, 6.0f));
    frame_after(10);
    EXPECT_NEAR(toggle->get_knob_position(), 6 + 7.4f, 1e-3);
    EXPECT_NEAR(knob_left(toggle), 6 + 7.4f, 1e-3);
    frame_after(10);
    EXPECT_NEAR(toggle->get_knob_position(), 6 + 14.8f, 1e-3);

    // A second click within the slide turns back from where the knob is.
    click(toggle);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[1].first);
    frame_after(10);
    EXPECT_NEAR(toggle->get_knob_position(), 6 + 7.4f, 1e-3);
    frame_after(100);
    EXPECT_EQ(toggle->get_knob_position(), 6);
    EXPECT_EQ(knob_left(toggle), 6);
    frame_after(100);  // at rest: no more steps
    EXPECT_EQ(toggle->get_knob_position(), 6);
}

TEST_F(Toggles, ADisabledToggleIgnoresClicks) {
    Toggle* toggle = ui.create_element<Toggle>(root, false);
    int calls = 0;
    toggle->add_checked_callback([&](bool) { ++calls; });
    toggle->set_enabled(false);
    click(toggle);
    EXPECT_FALSE(toggle->is_checked());
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(toggle->get_knob()->is_style_enabled("disabled"));
    EXPECT_FALSE(toggle->is_style_enabled("hover"));
}

TEST_F(Toggles, AnIconToggleSwapsItsIconOpacities) {
    auto* toggle = ui.create_element<kestroui::IconToggle>(root, "icons/Cont.svg", "icons/Keyboard.svg", true);
    const auto opacity = [](kestroui::Element* e) {
        return e->get_rml_element()->GetLocalProperty(Rml::PropertyId::Opacity)->Get<float>();
    };
    const auto border_blue = [&] {
        return toggle->get_rml_element()->GetLocalProperty(Rml::PropertyId::BorderTopColor)->Get<Rml::Colourb>().blue;
    };
    EXPECT_EQ(opacity(toggle->get_off_icon()), 1.0f);
    EXPECT_EQ(opacity(toggle->get_on_icon()), 0.5f);
    EXPECT_EQ(border_blue(), kestroui::theme::get_color(kestroui::theme::Color::Secondary).b);
    toggle->set_checked(true);
    EXPECT_EQ(opacity(toggle->get_off_icon()), 0.5f);
    EXPECT_EQ(opacity(toggle->get_on_icon()), 1.0f);
    EXPECT_EQ(border_blue(), kestroui::theme::get_color(kestroui::theme::Color::Primary).b);
}

TEST_F(Toggles, AClickableReportsLeftPressesAndDragPhases) {
    auto* area = ui.create_element<kestroui::Clickable>(root, true);
    area->set_width(200, kestroui::Unit::Px);
    area->set_height(50, kestroui::Unit::Px);
    auto* fixed = ui.create_element<kestroui::Clickable>(root, false);
    fixed->set_width(200, kestroui::Unit::Px);
    fixed->set_height(50, kestroui::Unit::Px);
    std::vector<std::string> log_of;
    for (auto* c : {area, fixed}) {
        const std::string name = c == area ? "drag" : "fixed";
        c->add_pressed_callback([&, name](float x, float y) {
            log_of.push_back(name + " press " + std::to_string(int(x)) + "," + std::to_string(int(y)));
        });
        c->add_dragged_callback([&, name](float, float, DragPhase phase) {
            log_of.push_back(name + " drag " + std::to_string(static_cast<int>(phase)));
        });
    }
    click(area, 1);  // right button
    EXPECT_TRUE(log_of.empty());
    layout();
    context->ProcessMouseMove(20, 10, 0);
    context->ProcessMouseButtonDown(0, 0);
    EXPECT_EQ(log_of, (std::vector<std::string>{"drag press 20,10"}));
    context->ProcessMouseMove(40, 10, 0);
    context->ProcessMouseMove(60, 12, 0);
    context->ProcessMouseButtonUp(0, 0);
    EXPECT_EQ(log_of,
              (std::vector<std::string>{"drag press 20,10", "drag drag 1", "drag drag 2", "drag drag 2", "drag drag 3"}));

    log_of.clear();
    context->ProcessMouseMove(20, 60, 0);
    context->ProcessMouseButtonDown(0, 0);
    context->ProcessMouseMove(60, 70, 0);
    context->ProcessMouseButtonUp(0, 0);
    EXPECT_EQ(log_of, (std::vector<std::string>{"fixed press 20,60"}));

    log_of.clear();
    area->set_enabled(false);
    click(area);
    EXPECT_TRUE(log_of.empty());
    EXPECT_EQ(area->get_rml_element()->GetLocalProperty(Rml::PropertyId::Cursor)->Get<std::string>(), "");
}
