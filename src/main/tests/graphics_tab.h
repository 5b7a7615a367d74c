#pragma once
// The real Graphics tab of a test program, made once per process as
// velmoran::create_settings_tabs makes it: the standard options, then the
// screen filters, then frame generation.
#include <cstddef>
#include <string>

#include <gtest/gtest.h>

#include "frame_generation_options.h"
#include "kestroui/config/config.h"
#include "kestroui/config/graphics_config.h"
#include "screen_filters.h"

namespace velmoran_test {

inline kestro::config::Config& graphics_tab() {
    static kestro::config::Config& config = []() -> kestro::config::Config& {
        kestro::config::Config& g = kestroui::config::create_graphics_tab("Graphics");
        velmoran::add_screen_filter_options(g);
        velmoran::velmoran_add_frame_generation_options(g);
        return g;
    }();
    return config;
}

// The position of an option on the tab.
inline std::size_t option_index(const std::string& id) {
    const auto& options = graphics_tab().get_schema().options;
    for (std::size_t i = 0; i < options.size(); ++i)
        if (options[i].id == id) return i;
    ADD_FAILURE() << "no option " << id;
    return 0;
}

}  // namespace velmoran_test
