#pragma once
// What the input code needs of the settings and the UI, reached through one
// record of function pointers that the program fills at start-up (the input
// library does not link the UI). A null entry answers as if the setting were
// missing or no UI were shown.
#include <filesystem>
#include <vector>

union SDL_Event;

namespace kestroinput {

struct InputHooks {
    // Settings of the "general" config.
    bool (*has_rumble_strength)();
    double (*get_rumble_strength)();  // percent
    bool (*has_mouse_sensitivity)();
    double (*get_mouse_sensitivity)();  // percent
    double (*get_joystick_deadzone)();  // percent
    // The UI.
    bool (*is_context_capturing_input)();
    bool (*is_mouse_active)();
    void (*close_assign_players_modal)();
    void (*notify_controls_changed)();
    // The UI's event queue, the focus after a device change, the quit
    // prompt, dropped files, the mods page and the window mode.
    void (*queue_event)(const SDL_Event& event);
    void (*reset_focus_after_device_change)();
    void (*open_quit_game_prompt)();
    void (*drop_files)(const std::vector<std::filesystem::path>& files);
    void (*queue_mod_menu_update)();
    void (*toggle_window_mode)();
};

// Call before any thread reads input; the record is copied.
void set_input_hooks(const InputHooks& hooks);
const InputHooks& input_hooks();

}  // namespace kestroinput
