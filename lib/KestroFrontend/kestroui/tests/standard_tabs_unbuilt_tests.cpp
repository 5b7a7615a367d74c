// The settings getters and graphics entry points before main built the tabs.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include "kestroui/config/graphics_config.h"
#include "kestroui/config/standard_tabs.h"

namespace cfg = kestroui::config;

TEST(StandardTabsUnbuilt, EveryEntryPointNamesTheBuilderToCallFirst) {
    const std::string general = "General config has not been created yet. Call create_general_tab() first.";
    const std::string graphics = "Graphics config has not been created yet. Call create_graphics_tab() first.";
    const std::string sound = "sound config has not been created yet. Call create_sound_tab() first.";
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[] { cfg::has_rumble_strength(); }, general},
        {[] { cfg::get_rumble_strength(); }, general},
        {[] { cfg::has_mouse_sensitivity(); }, general},
        {[] { cfg::get_mouse_sensitivity(); }, general},
        {[] { cfg::get_joystick_deadzone(); }, general},
        {[] { cfg::get_background_input_mode(); }, general},
        {[] { cfg::get_debug_mode(); }, general},
        {[] { cfg::get_main_volume(); }, sound},
        {[] { cfg::get_graphics_config(); }, graphics},
        {[] { cfg::apply_graphics_config(); }, graphics},
        {[] { cfg::toggle_window_mode(); }, graphics},
        {[] { cfg::update_msaa_availability(true); }, graphics},
        {[] { cfg::update_refresh_rate_descriptions(60); }, graphics},
    };
    for (const auto& [call, message] : cases) {
        try {
            call();
            ADD_FAILURE() << "no exception for: " << message;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
    // The game's request is only recorded; applying it names the builder.
    cfg::request_expand_aspect_allowed(false);
    try {
        cfg::update_aspect_ratio_option();
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), graphics);
    }
    // A request equal to the last one is no news and needs no tab.
    cfg::request_expand_aspect_allowed(false);
    EXPECT_NO_THROW(cfg::update_aspect_ratio_option());
}
