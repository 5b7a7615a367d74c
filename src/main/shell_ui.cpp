#include "shell_ui.h"

#include "cheats.h"
#include "kestroui/config/config_registry.h"
#include "kestroui/config/graphics_config.h"
#include "kestroui/config/standard_tabs.h"
#include "kestroui/program_config.h"

namespace velmoran {

void create_settings_tabs() {
    kestroui::config::create_general_tab({.rumble = true, .gyro = false, .mouse = false}, "General");
    kestroui::config::create_graphics_tab("Graphics");
    // The Controls tab has no config: its mappings are the input code's "controls.json".
    kestroui::config::create_sound_tab("Sound");
    velmoran_add_cheat_tabs();
    // The Mods tab has no config either: the mod list is the mod system's.
    kestroui::config::create_mods_tab("Mods");
}

}  // namespace velmoran
