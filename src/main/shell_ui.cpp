#include "shell_ui.h"

#include "kestroui/config/config_registry.h"
#include "kestroui/program_config.h"
#include "platform/message_box.h"

namespace velmoran {

namespace {
PrimaryFont registered_font;
}

void message_box(const char* text) {
    platform::show_error_box(kestroui::programconfig::get_program_name().c_str(), text);
}

void register_primary_font(const std::string& file, const std::string& family) {
    registered_font = {file, family};
}

const PrimaryFont& primary_font() { return registered_font; }

void create_settings_tabs() {
    struct Tab {
        const char* name;
        const char* id;
        bool requires_confirmation;
    };
    // The graphics tab asks before applying, so a mode the display cannot show is undone.
    static constexpr Tab tabs[] = {
        {"General", "general", false}, {"Graphics", "graphics", true}, {"Controls", "controls", false},
        {"Sound", "sound", false},     {"Cheats", "cheats", false},    {"Hacks", "hacks", false},
        {"Mods", "mods", false},
    };
    for (const Tab& tab : tabs) {
        if (kestroui::config::find_config(tab.id) == nullptr) {
            kestroui::config::register_config(tab.name, tab.id, tab.requires_confirmation);
        }
    }
}

} // namespace velmoran
