#pragma once
// The shell's thin layer over the UI: the error box, the UI font and the
// settings tabs whose configs the settings files fill.
#include <string>

namespace velmoran {

// An error box titled with the program name (the runtime's error callback).
void message_box(const char* text);

struct PrimaryFont {
    std::string file;
    std::string family;
};
void register_primary_font(const std::string& file, const std::string& family);
const PrimaryFont& primary_font();

// Builds the settings tabs that have configs, in tab order: "general",
// "graphics", "sound", "cheats", "hacks".
void create_settings_tabs();

} // namespace velmoran
