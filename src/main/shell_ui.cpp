#include "shell_ui.h"

#include "cheats.h"
#include "frame_generation_options.h"
#include "kestroui/config/config_registry.h"
#include "kestroui/config/graphics_config.h"
#include "kestroui/config/standard_tabs.h"
#include "kestroui/program_config.h"
#include "screen_filters.h"

namespace velmoran {

void create_settings_tabs() {
    kestroui::config::create_general_tab({.rumble = true, .gyro = false, .mouse = false}, "General");
    kestro::config::Config& graphics = kestroui::config::create_graphics_tab("Graphics");
    add_screen_filter_options(graphics);
    velmoran_add_frame_generation_options(graphics);
    // The Controls tab has no config: its mappings are the input code's "controls.json".
    kestroui::config::create_sound_tab("Sound");
    velmoran_add_cheat_tabs();
    // The Mods tab has no config either: the mod list is the mod system's.
    kestroui::config::create_mods_tab("Mods");
}

}  // namespace velmoran
