#include "input/events.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "input/controller_identity.h"
#include "input/controllers.h"
#include "input/hooks.h"
#include "input/players.h"
#include "input/profiles.h"
#include "kestro/runtime_state.h"

namespace kestroinput {

namespace {

// The scan is started by the UI thread and ended by the main thread.
std::atomic<bool> g_scan_active{false};
std::atomic<bool> g_scan_ended{false};
std::atomic<std::int32_t> g_scan_player{-1};
std::atomic<std::uint32_t> g_scan_input{kGameInputCount};
std::atomic<std::int32_t> g_scan_slot{-1};
std::atomic<std::int32_t> g_scan_kind{2};

// Main thread only.
bool g_stopped = false;
bool g_mod_menu_updated = false;
std::vector<std::filesystem::path> g_dropped;

constexpr std::uint16_t kAltMask = KMOD_LALT | KMOD_RALT;

bool menu_scan_input(GameInput input) {
    return input == GameInput::TOGGLE_MENU || input == GameInput::ACCEPT_MENU || input == GameInput::APPLY_MENU;
}

void queue_for_ui(const SDL_Event& event) {
    if (const auto queue = input_hooks().queue_event) queue(event);
}

// A controller scan is cancelled by a button bound (as a controller button)
// to TOGGLE_MENU in the profile the UI checks for that controller: the
// single-player controller profile, else the controller's remembered one.
bool cancels_controller_scan(std::int32_t instance_id, std::int32_t button) {
    const int profile = is_single_player_only() ? get_default_controller_profile()
                                                : get_controller_profile_for_device(get_controller_handle(instance_id));
    for (int s = 0; s < 2; ++s) {
        const InputBinding b = get_binding_slot(profile, GameInput::TOGGLE_MENU, s);
        if (b.input_type == static_cast<std::uint32_t>(InputType::ControllerButton) && b.input_id == button) return true;
    }
    return false;
}

void controller_added(std::int32_t device_index) {
    SDL_GameController* controller = SDL_GameControllerOpen(device_index);
    std::printf("Controller added: %d\n", device_index);
    if (controller != nullptr) {
        SDL_Joystick* joystick = SDL_GameControllerGetJoystick(controller);
        const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
        const char* path = SDL_JoystickPath(joystick);
        std::printf("  Instance ID: %d\n", id);
        std::printf("  Path: %s\n", path ? path : "");
        register_controller(id, controller);
        if (SDL_GameControllerHasSensor(controller, SDL_SENSOR_GYRO) &&
            SDL_GameControllerHasSensor(controller, SDL_SENSOR_ACCEL)) {
            SDL_GameControllerSetSensorEnabled(controller, SDL_SENSOR_GYRO, SDL_TRUE);
            SDL_GameControllerSetSensorEnabled(controller, SDL_SENSOR_ACCEL, SDL_TRUE);
        }
    }
    std::fflush(stdout);
    note_controller_added(get_controller_identity(controller));
}

void key_down(const SDL_Event& event) {
    const bool ui_takes_input = is_ui_capturing_input();
    if (event.key.repeat != 0 && !ui_takes_input) return;
    const SDL_Scancode scancode = event.key.keysym.scancode;
    const bool alt_return = scancode == SDL_SCANCODE_RETURN && (event.key.keysym.mod & kAltMask) != 0;
    if (scancode == SDL_SCANCODE_F11 || alt_return) {
        if (const auto toggle = input_hooks().toggle_window_mode) toggle();
    }
    if (is_binding_scan_active()) {
        if (scancode == SDL_SCANCODE_ESCAPE) {
            cancel_binding_scan();
        } else if (get_binding_scan_kind() == static_cast<std::int32_t>(DeviceKind::Keyboard)) {
            finish_binding_scan({static_cast<std::uint32_t>(InputType::Keyboard), scancode});
        }
        return;
    }
    if (!alt_return) forward_event_to_ui(event);
}

void axis_motion(const SDL_Event& event) {
    if (!scan_accepts_controller(event.caxis.which)) {
        forward_event_to_ui(event);
        return;
    }
    if (menu_scan_input(get_binding_scan_input())) return;
    const float v = static_cast<float>(event.caxis.value) / 32768.0f;
    if (v <= 0.5f && v >= -0.5f) return;
    SDL_Event user{};
    user.type = SDL_USEREVENT;
    user.user.code = event.caxis.axis;
    queue_for_ui(user);
    const std::int32_t id = event.caxis.axis + 1;
    finish_binding_scan({static_cast<std::uint32_t>(InputType::ControllerAxis), v > 0.5f ? id : -id});
}

void button_down(const SDL_Event& event) {
    if (!is_binding_scan_active() || !scan_accepts_controller(event.cbutton.which)) {
        forward_event_to_ui(event);
        return;
    }
    const std::int32_t button = event.cbutton.button;
    if (cancels_controller_scan(event.cbutton.which, button)) {
        cancel_binding_scan();
        return;
    }
    if (menu_scan_input(get_binding_scan_input()) && button >= SDL_CONTROLLER_BUTTON_DPAD_UP &&
        button <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT)
        return;
    finish_binding_scan({static_cast<std::uint32_t>(InputType::ControllerButton), button});
}

}  // namespace

bool is_capturing_input() { return pending_players_missing() || is_binding_scan_active(); }

void forward_event_to_ui(const SDL_Event& event) {
    if (is_capturing_input() || binding_scan_just_ended()) return;
    queue_for_ui(event);
}

void start_binding_scan(std::int32_t player, GameInput input, std::int32_t slot, std::int32_t device_kind) {
    g_scan_player.store(player);
    g_scan_input.store(static_cast<std::uint32_t>(input));
    g_scan_slot.store(slot);
    g_scan_kind.store(device_kind);
    g_scan_ended.store(false);
    g_scan_active.store(true);
}

void cancel_binding_scan() {
    g_scan_active.store(false);
    g_scan_player.store(-1);
    g_scan_input.store(kGameInputCount);
    g_scan_slot.store(-1);
    g_scan_kind.store(2);
    g_scan_ended.store(true);
}

void finish_binding_scan(const InputBinding& binding) {
    const auto input = static_cast<GameInput>(g_scan_input.load());
    if (input < GameInput::COUNT)
        set_binding_slot(get_player_profile(g_scan_player.load(), g_scan_kind.load()), input, g_scan_slot.load(), binding);
    cancel_binding_scan();
}

bool is_binding_scan_active() { return g_scan_active.load(); }

bool scan_accepts_controller(std::int32_t instance_id) {
    if (g_scan_kind.load() != static_cast<std::int32_t>(DeviceKind::Controller)) return false;
    if (is_single_player_only()) return true;
    const GameControllerHandle own = get_player_slot(g_scan_player.load(), false).controller;
    return own != nullptr && own == get_controller_handle(instance_id);
}

std::int32_t get_binding_scan_kind() { return g_scan_kind.load(); }
GameInput get_binding_scan_input() { return static_cast<GameInput>(g_scan_input.load()); }
bool binding_scan_just_ended() { return g_scan_ended.load(); }
void clear_binding_scan_ended() { g_scan_ended.store(false); }

bool handle_sdl_event(const SDL_Event& event) {
    const InputHooks& hooks = input_hooks();
    switch (event.type) {
    case SDL_QUIT:
        if (!kestro::is_game_started()) {
            kestro::request_quit();
            return true;
        }
        if (hooks.open_quit_game_prompt) hooks.open_quit_game_prompt();
        if (hooks.reset_focus_after_device_change) hooks.reset_focus_after_device_change();
        break;
    case SDL_KEYDOWN: key_down(event); break;
    case SDL_CONTROLLERAXISMOTION: axis_motion(event); break;
    case SDL_CONTROLLERBUTTONDOWN: button_down(event); break;
    case SDL_CONTROLLERBUTTONUP: queue_for_ui(event); break;
    case SDL_CONTROLLERDEVICEADDED: controller_added(event.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED:
        std::printf("Controller removed: %d\n", event.cdevice.which);
        std::fflush(stdout);
        unregister_controller(event.cdevice.which);
        break;
    case SDL_CONTROLLERSENSORUPDATE: break;
    case SDL_DROPBEGIN: g_dropped.clear(); break;
    case SDL_DROPFILE:
        if (event.drop.file != nullptr) {
            g_dropped.emplace_back(std::u8string(reinterpret_cast<const char8_t*>(event.drop.file)));
            SDL_free(event.drop.file);
        }
        break;
    case SDL_DROPCOMPLETE:
        if (hooks.drop_files) hooks.drop_files(g_dropped);
        break;
    default: forward_event_to_ui(event); break;
    }
    handle_assignment_event(event);
    return false;
}

void pump_sdl_events() {
    SDL_Event event;
    while (!g_stopped && SDL_PollEvent(&event)) {
        g_stopped = handle_sdl_event(event);
        const InputHooks& hooks = input_hooks();
        const bool relative = hooks.has_mouse_sensitivity && hooks.has_mouse_sensitivity() && hooks.get_mouse_sensitivity &&
                              hooks.get_mouse_sensitivity() != 0.0 && !is_ui_capturing_input() && kestro::is_game_started();
        const bool mouse_active = hooks.is_mouse_active && hooks.is_mouse_active();
        SDL_ShowCursor(!relative && mouse_active ? SDL_ENABLE : SDL_DISABLE);
        SDL_SetRelativeMouseMode(relative ? SDL_TRUE : SDL_FALSE);
    }
    clear_binding_scan_ended();
    if (!g_mod_menu_updated && kestro::is_game_started()) {
        g_mod_menu_updated = true;
        if (const auto update = input_hooks().queue_mod_menu_update) update();
    }
    // The game threads read the keyboard as it stood after this pump.
    store_keyboard_snapshot();
}

}  // namespace kestroinput
