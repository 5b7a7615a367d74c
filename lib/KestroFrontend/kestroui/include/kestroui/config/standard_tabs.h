#pragma once
// The General and Sound settings tabs (configs "general" and "sound", applied
// at once and written when their tab closes) and the getters through which
// the input code, the audio output and the UI read them.
//
// The getters are called from the game, audio, input and present threads:
// they read lock-free copies of the applied values, refreshed on every load
// and every change, so they never wait for a file write.
#include <string>

#include "kestroui/config/config.h"

namespace kestroui::config {

// Optional options of the General tab.
struct GeneralTabOptions {
    bool rumble = false;
    bool gyro = false;
    bool mouse = false;
};

// Builds the General tab; called once by main, before finalize.
kestro::config::Config& create_general_tab(const GeneralTabOptions& options, const std::string& name);
// Builds the Sound tab; called once by main, before finalize.
kestro::config::Config& create_sound_tab(const std::string& name);

// Each general getter throws std::runtime_error "General config has not been
// created yet. Call create_general_tab() first." before create_general_tab.
// The rumble and mouse getters throw std::bad_variant_access when their
// option was not added: ask has_... first.
bool has_rumble_strength();
double get_rumble_strength();
bool has_mouse_sensitivity();
double get_mouse_sensitivity();
double get_joystick_deadzone();
// "background_input_mode" is On.
bool get_background_input_mode();
bool get_debug_mode();

// Throws std::runtime_error "sound config has not been created yet. Call
// create_sound_tab() first." before create_sound_tab.
double get_main_volume();

}  // namespace kestroui::config
