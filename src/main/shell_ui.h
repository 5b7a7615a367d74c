#pragma once
// The shell's thin layer over the UI: the settings tabs whose configs the
// settings files fill.
#include <string>

namespace velmoran {

// Builds the settings tabs that have configs, in tab order: "general",
// "graphics", "sound", "cheats", "hacks".
void create_settings_tabs();

}  // namespace velmoran
