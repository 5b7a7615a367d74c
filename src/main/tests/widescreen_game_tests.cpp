// The game's screen test with the port's real wide-screen hook in its slot.
#include <gtest/gtest.h>

#include "game/engine/functions.h"
#include "game/engine/view.h"
#include "game/native_hooks.h"
#include "game/testing/fixture.h"
#include "platform/window.h"
#include "tidewright/renderer.h"
#include "widescreen.h"

namespace {

using namespace game;

platform::WindowSize wide_window(platform::NativeWindow) { return {1920, 1080}; }

void set_aspect(std::uint32_t aspect) {
    tidewright::renderer::GraphicsConfig config;
    config.ar_option = aspect;
    tidewright::renderer::set_graphics_config(config);
}

TEST(WidescreenInGame, TheScreenTestCountsTheMarginAsOnScreenWhileALevelIsExpanded) {
    game::testing::GuestFixture fx;
    Guest& g = fx.guest();
    fx.enter(engine::section0_functions());
    constexpr GuestAddr kView = 0x800F831Cu;
    g.set(engine::var::view_record, kView);
    g.view<engine::ViewRecord>(kView).set_width(320.0f);
    g.view<engine::ViewRecord>(kView).set_height(240.0f);
    const auto visible = [&](s32 x) { return fx.call(engine::fn::screen_rect_visible, x, 100, 0, 0); };

    NativeHooks hooks;
    hooks.widescreen_pull_x_onscreen = &velmoran::widescreen_pull_x_onscreen_hook;
    set_native_hooks(hooks);
    platform::set_window_size_query(wide_window);
    set_aspect(1);
    velmoran::widescreen_state() = {};
    EXPECT_EQ(visible(-30), 0u) << "no level: no margin";
    velmoran::widescreen_update_expanded_width(320);  // a 16:9 level: margin 56
    EXPECT_EQ(visible(-30), 1u);
    EXPECT_EQ(visible(340), 1u);
    EXPECT_EQ(visible(380), 0u) << "beyond the margin the x moves by it: 324";
    set_aspect(0);
    EXPECT_EQ(visible(-30), 0u) << "the aspect turned away from Expand stops the hook at once";

    set_native_hooks({});
    platform::set_window_size_query(nullptr);
    velmoran::widescreen_state() = {};
}

}  // namespace
