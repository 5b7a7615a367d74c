// Buttons of every style at rest, hovered, focused and disabled, painted by
// the software render interface and compared with a golden picture
// (KESTROUI_UPDATE_GOLDEN=1 writes it instead, for review).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "kestroui/ui/core/context_id.h"
#include "kestroui/ui/core/document.h"
#include "kestroui/ui/elements/button.h"
#include "kestroui/ui/elements/radio.h"
#include "kestroui/ui/elements/slider.h"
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
testing::AssertionResult matches_golden(const Rml::Image& image, const std::string& name, int tolerance,
                                        int max_differing) {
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

} // namespace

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
