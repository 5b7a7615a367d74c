#pragma once
// The shell's thin layer over the UI: the error box and the settings tabs
// whose configs the settings files fill.
#include <string>

namespace velmoran {

// An error box titled with the program name (the runtime's error callback).
void message_box(const char* text);

// Builds the settings tabs that have configs, in tab order: "general",
// "graphics", "sound", "cheats", "hacks".
void create_settings_tabs();

} // namespace velmoran
