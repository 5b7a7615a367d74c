// The port's screen-filter options on the real Graphics tab, and what the
// retrace hands the renderer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display_options.h"
#include "graphics_tab.h"
#include "kestroui/config/config.h"
#include "kestroui/config/graphics_config.h"
#include "screen_filters.h"

namespace {

using kestro::config::ConfigValue;

kestro::config::Config& graphics() { return velmoran_test::graphics_tab(); }
std::size_t index_of(const std::string& id) { return velmoran_test::option_index(id); }

TEST(ScreenFilters, TheOptionsFollowTheGraphicsTabsOwnAndDimmingNeedsHybrid) {
    EXPECT_GT(index_of("screen_filter"), index_of("ar_option")) << "after the tab's own options";
    const std::size_t filter = index_of("screen_filter");
    EXPECT_EQ(index_of("texture_filter"), filter + 1);
    EXPECT_EQ(index_of("hybrid_dimming"), filter + 2);
    EXPECT_EQ(index_of("frame_generation"), filter + 3) << "frame generation follows";
    const struct {
        std::uint32_t aspect;
        bool disabled;
    } cases[] = {{4, false}, {0, true}, {1, true}, {2, true}, {3, true}, {4, false}};
    for (const auto& c : cases) {
        graphics().set_option_value("ar_option", ConfigValue(c.aspect));
        graphics().apply_option("ar_option");
        EXPECT_EQ(graphics().is_option_disabled(index_of("hybrid_dimming")), c.disabled) << c.aspect;
    }
}

TEST(ScreenFilters, TheRetraceHandsTheRendererTheCurrentValues) {
    const struct {
        std::uint32_t filter, texture;
        double dimming;
        bool sharp;
        float factor;
    } cases[] = {{0, 1, 0.0, true, 1.0f}, {6, 0, 100.0, false, 0.0f}, {2, 1, 88.0, true, 0.12f}};
    for (const auto& c : cases) {
        for (const auto& [id, value] : {std::pair<std::string, ConfigValue>{"screen_filter", ConfigValue(c.filter)},
                                        {"texture_filter", ConfigValue(c.texture)},
                                        {"hybrid_dimming", ConfigValue(c.dimming)}}) {
            graphics().set_option_value(id, value);
            graphics().apply_option(id);
        }
        velmoran::apply_screen_filter_options();
        EXPECT_EQ(Vexa::screenFilter(), static_cast<std::int32_t>(c.filter));
        EXPECT_EQ(Vexa::textureFilterOption(), c.sharp);
        EXPECT_FLOAT_EQ(Vexa::hybridDimming(), c.factor) << c.dimming;
    }
}

}  // namespace
