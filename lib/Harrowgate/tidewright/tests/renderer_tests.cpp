#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "tidewright/graphics_actions.h"
#include "tidewright/renderer.h"

namespace r = tidewright::renderer;
using r::GraphicsApi;
using r::GraphicsConfig;

namespace {

// Takes every action waiting on the graphics action queue.
std::vector<tidewright::GraphicsAction> drain_actions() {
    std::vector<tidewright::GraphicsAction> out;
    tidewright::GraphicsAction action;
    while (tidewright::wait_graphics_action(action, std::chrono::microseconds(0))) out.push_back(action);
    return out;
}

GraphicsConfig sample_config() {
    GraphicsConfig c;
    c.developer_mode = true;
    c.res_option = 2;
    c.wm_option = 1;
    c.hr_option = static_cast<std::uint32_t>(r::HudPlacement::Expand);
    c.api_option = static_cast<std::uint32_t>(GraphicsApi::Vulkan);
    c.ar_option = 3;
    c.msaa_option = 2;
    c.rr_option = 1;
    c.hpfb_option = 1;
    c.rr_manual_value = r::manual_refresh_rate_from_setting(59.94);
    c.ds_option = 4;
    return c;
}

// The settings model's own class, passed in where a GraphicsConfig is expected.
struct SettingsGraphicsConfig : GraphicsConfig {
    int settings_only = 99;
};

}  // namespace

TEST(GraphicsApiNames, EachApiValueHasItsDisplayName) {
    const struct {
        std::uint32_t api;
        const char* name;
    } cases[] = {{0, "Auto"},
                 {1, "D3D12"},
                 {2, "Vulkan"},
                 {3, "Metal"},
                 {4, "[Unknown graphics API]"},
                 {7, "[Unknown graphics API]"},
                 {0xFFFFFFFF, "[Unknown graphics API]"}};
    for (const auto& c : cases) {
        EXPECT_EQ(r::graphics_api_name(static_cast<GraphicsApi>(c.api)), c.name) << c.api;
    }
}

TEST(GraphicsApiNames, ThePortsHookNamesApisWhenSet) {
    r::set_renderer_callbacks({nullptr, [](std::string& out, GraphicsApi api) {
                                   out = "api#" + std::to_string(static_cast<std::uint32_t>(api));
                               }});
    EXPECT_EQ(r::graphics_api_name(GraphicsApi::Vulkan), "api#2");
    EXPECT_EQ(r::graphics_api_name(static_cast<GraphicsApi>(7)), "api#7");
    r::set_renderer_callbacks({nullptr, nullptr});
    EXPECT_EQ(r::graphics_api_name(GraphicsApi::Vulkan), "Vulkan");
}

TEST(ManualRefreshRate, TheSettingIsTruncatedTowardZero) {
    const struct {
        double setting;
        std::int32_t stored;
    } cases[] = {{59.94, 59},
                 {60.0, 60},
                 {143.999, 143},
                 {0.5, 0},
                 {-0.9, 0},
                 {-59.94, -59},
                 {1e12, std::numeric_limits<std::int32_t>::max()},
                 {-1e12, std::numeric_limits<std::int32_t>::min()},
                 {std::nan(""), 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(r::manual_refresh_rate_from_setting(c.setting), c.stored) << c.setting;
    }
}

TEST(GraphicsConfigStore, StartsZeroedAndHandsOutCopiesOfTheLatestFields) {
    // The first test in this program to store a configuration.
    const GraphicsConfig initial = r::get_graphics_config();
    EXPECT_EQ(initial, GraphicsConfig{});
    EXPECT_FALSE(initial.developer_mode);
    EXPECT_EQ(initial.rr_manual_value, 0);

    SettingsGraphicsConfig pushed;
    static_cast<GraphicsConfig&>(pushed) = sample_config();
    r::set_graphics_config(pushed);
    pushed.res_option = 7;  // the caller's object is not the stored one

    GraphicsConfig copy = r::get_graphics_config();
    EXPECT_EQ(copy, sample_config());
    EXPECT_EQ(copy.rr_manual_value, 59);
    copy.ds_option = 0;  // nor is a reader's copy
    EXPECT_EQ(r::get_graphics_config().ds_option, 4u);
    drain_actions();
}

TEST(GraphicsConfigStore, EachStoreQueuesOneConfigUpdateForTheGfxThread) {
    drain_actions();
    GraphicsConfig c = sample_config();
    r::set_graphics_config(c);
    c.msaa_option = 0;
    r::set_graphics_config(c);
    const auto actions = drain_actions();
    ASSERT_EQ(actions.size(), 2u);
    for (const auto& a : actions) EXPECT_TRUE(std::holds_alternative<tidewright::UpdateConfigAction>(a));
    EXPECT_EQ(r::get_graphics_config().msaa_option, 0u);
}

TEST(GraphicsConfigStore, EveryFieldTakesPartInTheComparison) {
    using Field = void (*)(GraphicsConfig&);
    const Field changes[] = {
        [](GraphicsConfig& c) { c.developer_mode = !c.developer_mode; },
        [](GraphicsConfig& c) { ++c.res_option; },
        [](GraphicsConfig& c) { ++c.wm_option; },
        [](GraphicsConfig& c) { ++c.hr_option; },
        [](GraphicsConfig& c) { ++c.api_option; },
        [](GraphicsConfig& c) { ++c.ar_option; },
        [](GraphicsConfig& c) { ++c.msaa_option; },
        [](GraphicsConfig& c) { ++c.rr_option; },
        [](GraphicsConfig& c) { ++c.hpfb_option; },
        [](GraphicsConfig& c) { ++c.rr_manual_value; },
        [](GraphicsConfig& c) { ++c.ds_option; },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        GraphicsConfig c = sample_config();
        changes[i](c);
        EXPECT_FALSE(c == sample_config()) << "field " << i;
    }
}

class RendererBridgeDeathTest : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(RendererBridgeDeathTest, CreatingAContextWithoutTheMandatoryCallbackEndsTheProgram) {
    EXPECT_EXIT(
        {
            r::set_renderer_callbacks({nullptr, nullptr});
            r::create_render_context(nullptr, {}, false);
        },
        testing::ExitedWithCode(1),
        "\\[Error\\] The mandatory render callback `create_render_context` was not registered\n"
        "Exiting with exit status '1'\\. Function create_render_context");
}
