#pragma once
// The graphics settings tab (config "graphics") and the hand-over of its
// applied values to the renderer as a tidewright::renderer::GraphicsConfig,
// after every load and every write of its file and on F11 or Alt+Enter.
//
// The entry points run on different threads (start-up and F11 on the main
// thread, the Expand request on the game thread, the settings page on the
// present thread, the device checks on the Gfx Thread); each holds the
// graphics config's lock for its whole work.
#include <cstdint>
#include <string>

#include "kestroui/config/config.h"

// Whether this platform's defaults differ (fullscreen window, mouse aiming):
// false here.
bool use_platform_defaults();

namespace kestroui::config {

// Builds the tab; called once by main, before finalize.
kestro::config::Config& create_graphics_tab(const std::string& name);

// The "graphics" config. Throws std::runtime_error "Graphics config has not
// been created yet. Call create_graphics_tab() first." before the tab exists;
// so does every function below except request_expand_aspect_allowed.
kestro::config::Config& get_graphics_config();

// Builds a GraphicsConfig from the applied values and hands it to the runtime.
void apply_graphics_config();

// Flips Windowed and Fullscreen at once: applies only the window mode (other
// pending changes of the tab stay pending) and writes no file.
void toggle_window_mode();

// Called once by the renderer context after its device is set up: without
// programmable sample positions the MSAA option is disabled; otherwise the
// choices above the device's maximum level are.
void update_msaa_availability(bool sample_positions_supported);

// Where update_msaa_availability reads the device's maximum MSAA level (0
// none, 1 up to 2x, 2 up to 4x, 3 up to 8x): the renderer context's.
// Without a source the level is 0.
void set_max_msaa_level_source(std::uint32_t (*source)());

// Called by the game's wide-screen hook every frame: whether the Expand
// aspect ratio may be picked now. Any thread; takes no lock.
void request_expand_aspect_allowed(bool allowed);

// Called by the settings page as it takes its pending updates: applies the
// latest Expand request when it changed anything.
void update_aspect_ratio_option();

// Called by the renderer context when the display's refresh rate changes.
void update_refresh_rate_descriptions(std::uint32_t refresh_rate);

}  // namespace kestroui::config
