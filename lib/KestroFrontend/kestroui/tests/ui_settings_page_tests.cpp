// Option rows and the settings page on real configs, through real input.
#include <gtest/gtest.h>

#include <filesystem>

#include "kestro/app_folder.h"
#include "kestroui/ui/elements/config_option.h"
#include "kestroui/ui/elements/radio.h"
#include "kestroui/ui/elements/slider.h"
#include "kestroui/ui/elements/text_input.h"
#include "kestroui/ui/elements/toggle.h"
#include "kestroui/ui/menus/config_page_options.h"
#include "tidewright/testing/manual_clock.h"
#include "ui_element_support.h"
#include "velmoran_test/files.h"

using kestro::config::Config;
using kestro::config::ConfigValue;

namespace {

// A config with one option of every type; the Enum's default (99) is none of
// its choices, and the last option has no name.
void add_options(Config& config) {
    config.add_enum_option("mode", "Mode", "How it runs.", {{10, "a", "Alpha"}, {20, "b", "Beta"}, {30, "c", "Gamma"}}, 99,
                           false);
    config.add_number_option("level", "Level", "How much.", 0, 10, 1, 0, false, 4, false);
    config.add_string_option("label", "Label", "What it says.", "hello", false);
    config.add_bool_option("flag", "Flag", "<b>Bold</b> & more", false, false);
    config.add_bool_option("quiet", "", "No name.", true, false);
}

class SettingsRows : public kestroui_test::ElementTest {
protected:
    void SetUp() override {
        ElementTest::SetUp();
        kestro::set_app_folder(folder_.path());
        add_options(plain_);
        add_options(confirmed_);
    }

    template <typename Row>
    Row* make_row(Config& config, const std::string& id) {
        const std::size_t index = config.get_schema().options_by_id.at(id);
        return ui.create_element<Row>(
            root, id, index, &config,
            [this](const std::string& option, ConfigValue value) { reported_.emplace_back(option, std::move(value)); },
            [this](const std::string& option) { focused_.push_back(option); });
    }

    velmoran_test::TempFolder folder_{"velmoran-settings-page"};
    testclock::ScopedManualClock clock_;
    Config plain_{"Plain", "plain", false};
    Config confirmed_{"Confirmed", "confirmed", true};
    std::vector<std::pair<std::string, ConfigValue>> reported_;
    std::vector<std::string> focused_;
};

bool local_dp_is(kestroui::Element* e, Rml::PropertyId id, float value) {
    const Rml::Property* p = e->get_rml_element()->GetLocalProperty(id);
    return p && p->Get<float>() == value;
}

std::string inner(kestroui::Element* e) { return e->get_rml_element()->GetInnerRML(); }

}  // namespace

TEST_F(SettingsRows, NamesAndTheEmptyName) {
    auto* named = make_row<kestroui::ConfigOptionBool>(plain_, "flag");
    auto* unnamed = make_row<kestroui::ConfigOptionBool>(plain_, "quiet");
    ui.process_updates();
    EXPECT_EQ(inner(named->get_name_label()), "Flag");
    EXPECT_TRUE(local_dp_is(named, Rml::PropertyId::PaddingTop, 12));
    EXPECT_EQ(inner(unnamed->get_name_label()), "");
    EXPECT_TRUE(local_dp_is(unnamed, Rml::PropertyId::PaddingTop, 0));
    EXPECT_TRUE(unnamed->get_toggle()->is_checked());
}

TEST_F(SettingsRows, EnumWithAValueOfNoChoiceChecksNothingAndReportsTheChosenValue) {
    auto* row = make_row<kestroui::ConfigOptionEnum>(plain_, "mode");
    EXPECT_EQ(row->get_radio()->get_index(), 3u);
    // No font here: the choices get their width from the test.
    for (auto* choice : row->get_radio()->get_options()) choice->set_width(60, kestroui::Unit::Px);
    click(row->get_radio()->get_options()[1]);
    ASSERT_EQ(reported_.size(), 1u);
    EXPECT_EQ(reported_[0].first, "mode");
    EXPECT_EQ(reported_[0].second, ConfigValue(std::uint32_t{20}));
}

TEST_F(SettingsRows, ConfirmationConfigRowsShowThePendingValue) {
    confirmed_.set_option_value("level", 7.0);
    confirmed_.set_option_value("label", std::string("pending"));
    confirmed_.set_option_value("flag", true);
    confirmed_.set_option_value("mode", std::uint32_t{30});
    EXPECT_EQ(make_row<kestroui::ConfigOptionNumber>(confirmed_, "level")->get_slider()->get_value(), 7.0);
    EXPECT_EQ(make_row<kestroui::ConfigOptionString>(confirmed_, "label")->get_text_input()->get_text(), "pending");
    EXPECT_TRUE(make_row<kestroui::ConfigOptionBool>(confirmed_, "flag")->get_toggle()->is_checked());
    EXPECT_EQ(make_row<kestroui::ConfigOptionEnum>(confirmed_, "mode")->get_radio()->get_index(), 2u);
    // The same rows on the applied values.
    EXPECT_EQ(make_row<kestroui::ConfigOptionNumber>(plain_, "level")->get_slider()->get_value(), 4.0);
}

TEST_F(SettingsRows, UpdatesFromCodeReportNothing) {
    auto* level = make_row<kestroui::ConfigOptionNumber>(plain_, "level");
    auto* label = make_row<kestroui::ConfigOptionString>(plain_, "label");
    auto* flag = make_row<kestroui::ConfigOptionBool>(plain_, "flag");
    auto* mode = make_row<kestroui::ConfigOptionEnum>(plain_, "mode");
    plain_.set_option_value("level", 9.0);
    plain_.set_option_value("label", std::string("new"));
    plain_.set_option_value("flag", true);
    plain_.set_option_value("mode", std::uint32_t{10});
    for (kestroui::ConfigOptionElement* row :
         std::initializer_list<kestroui::ConfigOptionElement*>{level, label, flag, mode})
        row->update_value();
    EXPECT_TRUE(reported_.empty());
    EXPECT_EQ(level->get_slider()->get_value(), 9.0);
    EXPECT_EQ(label->get_text_input()->get_text(), "new");
    EXPECT_TRUE(flag->get_toggle()->is_checked());
    EXPECT_EQ(mode->get_radio()->get_index(), 0u);
}

TEST_F(SettingsRows, WhatDisablingDoesToEachRowType) {
    auto* level = make_row<kestroui::ConfigOptionNumber>(plain_, "level");
    auto* label = make_row<kestroui::ConfigOptionString>(plain_, "label");
    auto* flag = make_row<kestroui::ConfigOptionBool>(plain_, "flag");
    auto* mode = make_row<kestroui::ConfigOptionEnum>(plain_, "mode");
    for (const char* id : {"level", "label", "flag", "mode"}) plain_.set_option_disabled(id, true);
    for (kestroui::ConfigOptionElement* row :
         std::initializer_list<kestroui::ConfigOptionElement*>{level, label, flag, mode})
        row->update_disabled();
    // A number: the whole row, its name too.
    EXPECT_FALSE(level->is_enabled());
    EXPECT_FALSE(level->get_name_label()->is_enabled());
    // A text or a toggle: only the widget.
    EXPECT_TRUE(label->is_enabled());
    EXPECT_FALSE(label->get_text_input()->is_enabled());
    EXPECT_TRUE(flag->is_enabled());
    EXPECT_FALSE(flag->get_toggle()->is_enabled());
    // Choices: every choice, the radio itself stays enabled.
    EXPECT_TRUE(mode->get_radio()->is_enabled());
    for (auto* choice : mode->get_radio()->get_options()) EXPECT_FALSE(choice->is_enabled());

    // Enabled again, a choice the config disables stays off; a shown row keeps
    // its number's disabled state.
    plain_.set_option_disabled("mode", false);
    plain_.set_enum_value_disabled("mode", 1, true);
    mode->update_disabled_values();
    EXPECT_TRUE(mode->get_radio()->get_options()[0]->is_enabled());
    EXPECT_FALSE(mode->get_radio()->get_options()[1]->is_enabled());
    level->update_hidden();
    EXPECT_FALSE(level->is_enabled());
}

TEST_F(SettingsRows, FocusReportsTheOptionExceptOnAToggle) {
    auto* mode = make_row<kestroui::ConfigOptionEnum>(plain_, "mode");
    auto* level = make_row<kestroui::ConfigOptionNumber>(plain_, "level");
    auto* label = make_row<kestroui::ConfigOptionString>(plain_, "label");
    auto* flag = make_row<kestroui::ConfigOptionBool>(plain_, "flag");
    layout();
    ASSERT_TRUE(mode->get_radio()->get_options()[0]->focus());
    ASSERT_TRUE(level->get_slider()->focus());
    ASSERT_TRUE(label->get_text_input()->focus());
    ASSERT_TRUE(flag->get_toggle()->focus());
    EXPECT_EQ(focused_, (std::vector<std::string>{"mode", "level", "label"}));
    focused_.clear();
    hover(flag);
    EXPECT_EQ(focused_, std::vector<std::string>{"flag"});
}

TEST_F(SettingsRows, StatusTextsAreShownAndCleared) {
    auto* mode = make_row<kestroui::ConfigOptionEnum>(plain_, "mode");
    plain_.set_option_status_text("mode", "Needs a restart");
    mode->update_status_text();
    ui.process_updates();
    EXPECT_EQ(inner(mode->get_status_label()), "Needs a restart");
    // Small text in the light primary, which reads at 4.5:1 on the dark ground.
    const auto& primary = kestroui::theme::get_color(kestroui::theme::Color::PrimaryL);
    EXPECT_EQ(mode->get_status_label()->get_rml_element()->GetLocalProperty(Rml::PropertyId::Color)->Get<Rml::Colourb>(),
              Rml::Colourb(primary.r, primary.g, primary.b, primary.a));
    plain_.set_option_status_text("mode", "");
    mode->update_status_text();
    ui.process_updates();
    EXPECT_EQ(inner(mode->get_status_label()), "");
}

namespace {

class SettingsPage : public SettingsRows {
protected:
    void SetUp() override {
        SettingsRows::SetUp();
        ui.get_document()->GetContext()->SetDimensions({1280, 720});
    }
    kestroui::ConfigPageOptionsMenu* make_page(Config& config, bool markup) {
        auto* page = ui.create_element<kestroui::ConfigPageOptionsMenu>(root, &config, markup);
        page->set_height(700, kestroui::Unit::Px);
        page->set_width(1000, kestroui::Unit::Px);
        ui.process_updates();
        layout();
        return page;
    }
    kestroui::ConfigOptionElement* row(kestroui::ConfigPageOptionsMenu* page, const std::string& id) {
        for (auto* r : page->get_option_elements())
            if (r->get_option_id() == id) return r;
        return nullptr;
    }
    void frame() {
        ui.process_updates();
        layout();
    }
};

}  // namespace

TEST_F(SettingsPage, NoFooterWithoutConfirmationAndApplyNeedsNoEdits) {
    auto* page = make_page(plain_, true);
    EXPECT_EQ(page->get_apply_button(), nullptr);
    EXPECT_EQ(page->get_option_elements().size(), 5u);
    // Edits are current at once; the Apply key writes nothing.
    click(static_cast<kestroui::ConfigOptionBool*>(row(page, "flag"))->get_toggle());
    EXPECT_EQ(plain_.get_option_value("flag"), ConfigValue(true));
    ASSERT_TRUE(static_cast<kestroui::ConfigOptionBool*>(row(page, "flag"))->get_toggle()->focus());
    key(Rml::Input::KI_F);
    EXPECT_FALSE(std::filesystem::exists(plain_.get_file_path()));
}

TEST_F(SettingsPage, ApplyFollowsTheUnappliedEdits) {
    auto* page = make_page(confirmed_, true);
    kestroui::Button* apply = page->get_apply_button();
    ASSERT_NE(apply, nullptr);
    EXPECT_FALSE(apply->is_enabled());
    auto* toggle = static_cast<kestroui::ConfigOptionBool*>(row(page, "flag"))->get_toggle();
    click(toggle);
    EXPECT_TRUE(apply->is_enabled());
    EXPECT_EQ(confirmed_.get_option_value("flag"), ConfigValue(false));
    frame();
    click(apply);
    EXPECT_FALSE(apply->is_enabled());
    EXPECT_EQ(confirmed_.get_option_value("flag"), ConfigValue(true));
    EXPECT_TRUE(std::filesystem::exists(confirmed_.get_file_path()));

    // The Apply key saves too; the button follows on the next frame.
    std::filesystem::remove(confirmed_.get_file_path());
    frame();
    click(toggle);
    EXPECT_TRUE(apply->is_enabled());
    ASSERT_TRUE(toggle->focus());
    key(Rml::Input::KI_F);
    EXPECT_EQ(confirmed_.get_option_value("flag"), ConfigValue(false));
    EXPECT_TRUE(std::filesystem::exists(confirmed_.get_file_path()));
    frame();
    EXPECT_FALSE(apply->is_enabled());
}

TEST_F(SettingsPage, DescriptionsFollowThePointerAndTheirChanges) {
    auto* page = make_page(plain_, true);
    hover(row(page, "level"));
    frame();
    EXPECT_EQ(inner(page->get_description()), "How much.");
    EXPECT_EQ(page->get_description_option_id(), "level");
    // A change to the option on display shows at the next frame, another one's not.
    plain_.set_option_description("mode", "Changed mode.");
    frame();
    EXPECT_EQ(inner(page->get_description()), "How much.");
    plain_.set_option_description("level", "Changed level.");
    frame();
    EXPECT_EQ(inner(page->get_description()), "Changed level.");
    // Leaving the page empties the panel but remembers the option. A strip at
    // its bottom shows the page itself under the pointer.
    page->set_padding_bottom(20, kestroui::Unit::Px);
    layout();
    context->ProcessMouseMove(500, 690, 0);
    context->ProcessMouseMove(1270, 10, 0);
    frame();
    EXPECT_EQ(inner(page->get_description()), "");
    EXPECT_EQ(page->get_description_option_id(), "level");
}

// A row counts as hovered wherever the pointer is over it: on its name, on
// its widget or on a part of the widget, the page shows its description.
TEST_F(SettingsPage, DescriptionsShowWhereverThePointerIsOverTheRow) {
    auto* page = make_page(plain_, true);
    auto* mode = static_cast<kestroui::ConfigOptionEnum*>(row(page, "mode"));
    auto* level = static_cast<kestroui::ConfigOptionNumber*>(row(page, "level"));
    auto* label = static_cast<kestroui::ConfigOptionString*>(row(page, "label"));
    const struct {
        kestroui::Element* under_pointer;
        const char* option;
        const char* description;
    } cases[] = {
        {mode->get_name_label(), "mode", "How it runs."},
        {level->get_name_label(), "level", "How much."},
        {mode->get_radio()->get_options()[2], "mode", "How it runs."},
        {label->get_text_input(), "label", "What it says."},
        {level->get_slider(), "level", "How much."},
        {static_cast<kestroui::ConfigOptionBool*>(row(page, "flag"))->get_toggle(), "flag", "<b>Bold</b> &amp; more"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        hover(c.under_pointer);
        frame();
        EXPECT_EQ(page->get_description_option_id(), c.option);
        EXPECT_EQ(inner(page->get_description()), c.description);
    }
}

TEST_F(SettingsPage, MarkupIsInterpretedOnlyOnSettingsTabs) {
    struct Case {
        bool markup;
        const char* shown;
    };
    for (const Case& c : {Case{true, "<b>Bold</b> &amp; more"}, Case{false, "&lt;b&gt;Bold&lt;/b&gt; &amp; more"}}) {
        SCOPED_TRACE(c.markup);
        auto* page = make_page(plain_, c.markup);
        page->show_option_description("flag");
        frame();
        EXPECT_EQ(inner(page->get_description()), c.shown);
        root->clear_children();
    }
}

TEST_F(SettingsPage, UpdatesQueuedBeforeThePageAreAppliedByIt) {
    plain_.set_option_status_text("mode", "Queued");
    plain_.set_option_disabled("label", true);
    auto* page = make_page(plain_, true);
    frame();
    EXPECT_TRUE(plain_.take_pending_option_updates().empty());
    EXPECT_EQ(inner(static_cast<kestroui::ConfigOptionEnum*>(row(page, "mode"))->get_status_label()), "Queued");
    EXPECT_FALSE(static_cast<kestroui::ConfigOptionString*>(row(page, "label"))->get_text_input()->is_enabled());
    // Typing reaches the config through the row.
    auto* input = static_cast<kestroui::ConfigOptionString*>(row(page, "label"))->get_text_input();
    plain_.set_option_disabled("label", false);
    frame();
    ASSERT_TRUE(input->focus());
    context->ProcessTextInput("!");
    EXPECT_EQ(plain_.get_option_value("label"), ConfigValue(std::string("hello!")));
}

TEST_F(SettingsPage, DraggingTheHandleEditsThePendingValueAndStopsAtTheEnds) {
    auto* page = make_page(confirmed_, true);
    auto* row_ = static_cast<kestroui::ConfigOptionNumber*>(row(page, "level"));
    kestroui::Slider* slider = row_->get_slider();
    layout();
    Rml::Element* area = slider->get_track_area()->get_rml_element();
    Rml::Element* handle = slider->get_handle()->get_rml_element();
    const auto x_at = [&](float fraction) {
        return static_cast<int>(std::lround(area->GetAbsoluteLeft() + fraction * area->GetClientWidth()));
    };
    const int y = static_cast<int>(handle->GetAbsoluteTop() + handle->GetOffsetHeight() / 2);
    const auto handle_left = [&] { return handle->GetLocalProperty(Rml::PropertyId::Left)->Get<float>(); };
    EXPECT_EQ(handle_left(), 40.0f);

    // The press on the handle only focuses; the pointer then carries the value.
    context->ProcessMouseMove(static_cast<int>(handle->GetAbsoluteLeft() + handle->GetOffsetWidth() / 2), y, 0);
    context->ProcessMouseButtonDown(0, 0);
    EXPECT_EQ(ui.get_focused_element(), slider);
    EXPECT_FALSE(confirmed_.is_dirty());
    struct Step {
        float fraction;
        double value;
    };
    for (const Step& step : {Step{0.68f, 7.0}, Step{1.5f, 10.0}, Step{-0.5f, 0.0}, Step{0.31f, 3.0}}) {
        SCOPED_TRACE(step.fraction);
        context->ProcessMouseMove(x_at(step.fraction), y, 0);
        EXPECT_EQ(slider->get_value(), step.value);
        EXPECT_EQ(handle_left(), static_cast<float>(step.value * 10));
        EXPECT_EQ(confirmed_.get_temp_option_value("level"), ConfigValue(step.value));
    }
    context->ProcessMouseButtonUp(0, 0);
    // The applied value waits for "Apply".
    EXPECT_EQ(confirmed_.get_option_value("level"), ConfigValue(4.0));
    frame();
    EXPECT_TRUE(page->get_apply_button()->is_enabled());
    // Moving after the release changes nothing.
    context->ProcessMouseMove(x_at(0.9f), y, 0);
    EXPECT_EQ(slider->get_value(), 3.0);
}
