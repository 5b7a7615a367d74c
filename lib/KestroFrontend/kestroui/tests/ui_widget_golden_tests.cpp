// Buttons of every style at rest, hovered, focused and disabled, painted by
// the software render interface and compared with a golden picture
// (KESTROUI_UPDATE_GOLDEN=1 writes it instead, for review).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kestroui/ui/core/context_id.h"
#include "kestroui/ui/core/document.h"
#include "kestroui/ui/elements/binding_button.h"
#include "kestroui/ui/elements/button.h"
#include "kestroui/ui/elements/pill_button.h"
#include "kestroui/ui/elements/radio.h"
#include "kestroui/ui/elements/select.h"
#include "kestroui/ui/elements/slider.h"
#include "kestroui/ui/elements/text_input.h"
#include "kestroui/ui/elements/toggle.h"
#include "tidewright/console_time.h"
#include "tidewright/testing/manual_clock.h"
#include "ui_test_support.h"
#include "uicore/font_engine.h"
#include "uicore/image_loading.h"

namespace {

const std::filesystem::path kAssets = VELMORAN_ASSETS_DIR;
const std::filesystem::path kGolden = std::filesystem::path(KESTROUI_TEST_DATA_DIR) / "golden";

// At most `max_differing` pixels may have a channel off by more than `tolerance`.
testing::AssertionResult matches_golden(const Rml::Image& image, const std::string& name, int tolerance, int max_differing) {
    const std::filesystem::path path = kGolden / (name + ".png");
    if (const char* update = std::getenv("KESTROUI_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        if (!Rml::SavePng(path.string(), image)) return testing::AssertionFailure() << "could not write " << path;
        return testing::AssertionSuccess();
    }
    Rml::Image golden;
    std::string error;
    if (!Rml::LoadImageFile(path.string(), golden, &error))
        return testing::AssertionFailure() << "no golden picture " << path << ": " << error;
    if (golden.dimensions != image.dimensions) return testing::AssertionFailure() << "the picture's size differs";
    int differing = 0;
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        int worst = 0;
        for (std::size_t c = 0; c < 4; ++c) worst = std::max(worst, std::abs(image.pixels[i + c] - golden.pixels[i + c]));
        differing += worst > tolerance;
    }
    if (differing > max_differing) return testing::AssertionFailure() << differing << " pixels differ from " << path;
    return testing::AssertionSuccess();
}

class ButtonPicture : public kestroui_test::UiCoreTest {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kAssets / "Exo2.ttf")) GTEST_SKIP() << "UI fonts missing (scripts/fetch_fonts.sh)";
        tidewright::set_clock(&manual_clock);  // the focus border's pulse at its start
        start("body { font-family: 'Exo 2'; }", {800, 240});
        ASSERT_TRUE(Rml::LoadFontFace((kAssets / "Exo2.ttf").string()));
    }
    void TearDown() override {
        kestroui::destroy_all_contexts();
        UiCoreTest::TearDown();
        tidewright::set_clock(nullptr);
    }
    testclock::ManualClock manual_clock;
};

// Form widgets with their icons, read from the assets folder as the program
// reads them, and binding glyphs in the prompt font.
class FormPicture : public kestroui_test::UiCoreTest {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kAssets / "Exo2.ttf") ||
            !std::filesystem::exists(kAssets / "promptfont/promptfont.ttf"))
            GTEST_SKIP() << "UI fonts missing (scripts/fetch_fonts.sh)";
        tidewright::set_clock(&manual_clock);
        old_cwd_ = std::filesystem::current_path();
        std::filesystem::current_path(kAssets.parent_path());  // only read from there
        start("body { font-family: 'Exo 2'; }", {800, 280});
        ASSERT_TRUE(Rml::LoadFontFace((kAssets / "Exo2.ttf").string()));
        ASSERT_TRUE(Rml::LoadFontFace((kAssets / "promptfont/promptfont.ttf").string()));
    }
    void TearDown() override {
        if (old_cwd_.empty()) return;
        kestroui::destroy_all_contexts();
        UiCoreTest::TearDown();
        std::filesystem::current_path(old_cwd_);
        tidewright::set_clock(nullptr);
    }
    testclock::ManualClock manual_clock;
    std::filesystem::path old_cwd_;
};

// A flex row of fixed-width cells under the parent.
kestroui::Element* add_row(const kestroui::ContextId& ui, kestroui::Element* parent) {
    auto* row = ui.create_tagged_element(parent, 0, "div", false);
    row->set_display(kestroui::Display::Flex);
    row->set_gap(16, kestroui::Unit::Px);
    row->set_padding(10, kestroui::Unit::Px);
    row->set_align_items(kestroui::AlignItems::Center);
    return row;
}

kestroui::Element* add_cell(const kestroui::ContextId& ui, kestroui::Element* row, float width) {
    auto* cell = ui.create_tagged_element(row, 0, "div", false);
    cell->set_width(width, kestroui::Unit::Px);
    return cell;
}

}  // namespace

TEST_F(ButtonPicture, EveryStyleInEveryState) {
    const kestroui::ContextId ui = kestroui::create_context();
    ui.get_document()->Show();
    ui.open();
    kestroui::Document* root = ui.get_root_element();
    const char* states[] = {"rest", "hover", "focus", "disabled"};
    for (const char* state : states) {
        auto* row = ui.create_tagged_element(root, 0, "div", false);
        row->set_display(kestroui::Display::Flex);
        row->set_padding(6, kestroui::Unit::Px);
        for (int style = 0; style < 7; ++style) {
            auto* button = ui.create_element<kestroui::Button>(row, std::string("Button"),
                                                               static_cast<kestroui::ButtonStyle>(style), 48);
            button->set_margin_right(10, kestroui::Unit::Px);
            if (std::string(state) == "disabled") button->set_enabled(false);
            else if (std::string(state) != "rest") button->set_style_enabled(state, true);
        }
    }
    ui.process_updates();
    ui.close();
    context->Update();
    renderer->Clear(Rml::Colourb(8, 7, 11, 255));
    context->Render();
    // Glyph edges may move by a shade between FreeType builds.
    EXPECT_TRUE(matches_golden(renderer->GetImage(), "buttons", 8, 40));
}

TEST_F(ButtonPicture, TogglesRadiosAndSlidersInTheirStates) {
    const kestroui::ContextId ui = kestroui::create_context();
    ui.get_document()->Show();
    ui.open();
    kestroui::Document* root = ui.get_root_element();
    auto* toggles = ui.create_tagged_element(root, 0, "div", false);
    toggles->set_display(kestroui::Display::Flex);
    toggles->set_gap(16, kestroui::Unit::Px);
    toggles->set_padding(12, kestroui::Unit::Px);
    for (int i = 0; i < 5; ++i) {
        auto* toggle = ui.create_element<kestroui::Toggle>(toggles, i == 4);
        toggle->set_checked(i % 2 == 1);
        if (i == 2) toggle->set_enabled(false);
    }
    auto* radio = ui.create_element<kestroui::Radio>(root);
    radio->set_padding(12, kestroui::Unit::Px);
    for (const char* label : {"Off", "Low", "High"}) radio->add_option(label);
    radio->set_index(1);
    radio->get_options()[2]->set_enabled(false);
    for (const double value : {25.0, 80.0}) {
        auto* slider = ui.create_element<kestroui::Slider>(root, kestroui::SliderType::Percent);
        slider->set_width(400, kestroui::Unit::Px);
        slider->set_margin(12, kestroui::Unit::Px);
        slider->set_value(value);
        if (value > 50) slider->set_enabled(false);
    }
    ui.process_updates();
    ui.close();
    context->Update();
    renderer->Clear(Rml::Colourb(8, 7, 11, 255));
    context->Render();
    EXPECT_TRUE(matches_golden(renderer->GetImage(), "toggles_radios_sliders", 8, 40));
}

TEST_F(FormPicture, SelectsTextInputsBindingAndPillButtonsInTheirStates) {
    const kestroui::ContextId ui = kestroui::create_context();
    ui.get_document()->Show();
    ui.open();
    kestroui::Document* root = ui.get_root_element();
    const std::vector<kestroui::SelectOption> options = {{"Keyboard", "kb", 0}, {"Controller", "pad", 1}};

    auto* selects = add_row(ui, root);
    for (int i = 0; i < 3; ++i) {
        auto* select = ui.create_element<kestroui::Select>(add_cell(ui, selects, 220), options, i == 0 ? "" : "pad");
        if (i == 1) {
            select->set_style_enabled("focus", true);
            select->get_wrapper()->set_style_enabled("focus", true);
        }
        if (i == 2) select->set_enabled(false);
    }

    auto* inputs = add_row(ui, root);
    for (int i = 0; i < 3; ++i) {
        auto* input = ui.create_element<kestroui::TextInput>(add_cell(ui, inputs, 220), i != 1);
        input->set_text(i == 1 ? "secret" : "Marrowind");
        if (i == 2) input->set_style_enabled("focus", true);
    }

    auto* bindings = add_row(ui, root);
    bindings->set_height(76, kestroui::Unit::Px);
    const char* texts[] = {"UNKNOWN", "\xEF\xBC\xB7", "\xE2\x86\xA7", "L\xE2\x90\xA9", "\xEF\xBC\xB3", "\xEF\xBC\xA4"};
    for (int i = 0; i < 6; ++i) {
        auto* cell = add_cell(ui, bindings, 110);
        cell->set_display(kestroui::Display::Flex);
        auto* button = ui.create_element<kestroui::BindingButton>(cell, std::string(texts[i]));
        if (i == 3) button->set_recording(true);
        if (i == 4) button->set_enabled(false);
        if (i == 5) button->set_style_enabled("focus", true);
    }

    auto* pills = add_row(ui, root);
    ui.create_element<kestroui::PillButton>(pills, std::string(), std::string("icons/Trash.svg"),
                                            kestroui::ButtonStyle::Danger, 32);
    ui.create_element<kestroui::PillButton>(pills, std::string("Add"), std::string("icons/Keyboard.svg"),
                                            kestroui::ButtonStyle::Primary, 48);
    auto* basic = ui.create_element<kestroui::PillButton>(pills, std::string("Basic"), std::string("icons/Cont.svg"),
                                                          kestroui::ButtonStyle::Basic, 48);
    basic->set_style_enabled("hover", true);
    ui.create_element<kestroui::PillButton>(pills, std::string("Tertiary"), std::string(), kestroui::ButtonStyle::Tertiary,
                                            48);
    auto* disabled = ui.create_element<kestroui::PillButton>(pills, std::string("Off"), std::string("icons/Reset.svg"),
                                                             kestroui::ButtonStyle::Primary, 48);
    disabled->set_enabled(false);

    ui.process_updates();
    ui.close();
    context->Update();
    renderer->Clear(Rml::Colourb(8, 7, 11, 255));
    context->Render();
    EXPECT_TRUE(system.messages.empty()) << system.messages.front();
    EXPECT_TRUE(matches_golden(renderer->GetImage(), "form_widgets", 8, 60));
}
