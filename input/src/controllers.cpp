#include "input/controllers.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "input/hooks.h"
#include "input/players.h"
#include "input/profiles.h"
#include "model.h"

namespace kestroinput {

namespace {

// The registry and the open-controller list.
std::mutex g_controllers_mutex;
std::unordered_map<std::int32_t, ControllerRecord> g_registry;
std::vector<GameControllerHandle> g_open;

// The main thread's copy of the keyboard, guarded by its own lock; the game
// thread's poll copies it into the poll snapshot, which only the game thread
// (one at a time) reads.
struct Keyboard {
    std::vector<std::uint8_t> keys;
    std::uint16_t modifiers = 0;
    bool taken = false;  // a snapshot exists
};
std::mutex g_keyboard_mutex;
Keyboard g_pumped;
Keyboard g_polled;

constexpr std::uint16_t kAltMask = KMOD_LALT | KMOD_RALT;

struct ButtonBit {
    GameInput input;
    std::uint16_t bit;
};
constexpr std::array<ButtonBit, 14> kButtonBits = {{
    {GameInput::A, 0x8000},
    {GameInput::B, 0x4000},
    {GameInput::Z, 0x2000},
    {GameInput::START, 0x1000},
    {GameInput::DPAD_UP, 0x0800},
    {GameInput::DPAD_DOWN, 0x0400},
    {GameInput::DPAD_LEFT, 0x0200},
    {GameInput::DPAD_RIGHT, 0x0100},
    {GameInput::L, 0x0020},
    {GameInput::R, 0x0010},
    {GameInput::C_UP, 0x0008},
    {GameInput::C_DOWN, 0x0004},
    {GameInput::C_LEFT, 0x0002},
    {GameInput::C_RIGHT, 0x0001},
}};

bool key_pressed(std::int32_t scancode) {
    if (!g_polled.taken || scancode < 0 || scancode >= static_cast<std::int32_t>(g_polled.keys.size())) return false;
    if (g_polled.keys[static_cast<std::size_t>(scancode)] == 0) return false;
    return !(scancode == SDL_SCANCODE_RETURN && (g_polled.modifiers & kAltMask) != 0);
}

// With the controllers mutex held: whether the handle still belongs to a
// registered controller (a player's slot may keep the handle of one unplugged since).
bool registered_locked(GameControllerHandle handle) {
    if (handle == nullptr) return false;
    for (const auto& [id, record] : g_registry)
        if (record.handle == handle) return true;
    return false;
}

// The controllers a player's reads look at: every open controller in
// single-player-only mode, else the player's own.
template <class F>
void for_player_controllers(std::int32_t player, F&& visit) {
    const bool single = is_single_player_only();
    const GameControllerHandle own = single ? nullptr : get_player_slot(player, false).controller;
    std::lock_guard lock(g_controllers_mutex);
    if (single) {
        for (GameControllerHandle h : g_open) visit(h);
    } else if (registered_locked(own)) {
        visit(own);
    }
}

float binding_analog(std::int32_t player, const InputBinding& b) {
    switch (b.input_type) {
    case static_cast<std::uint32_t>(InputType::Keyboard): return key_pressed(b.input_id) ? 1.0f : 0.0f;
    case static_cast<std::uint32_t>(InputType::ControllerButton):
        return read_controller_button(player, b.input_id) ? 1.0f : 0.0f;
    case static_cast<std::uint32_t>(InputType::ControllerAxis): return read_controller_axis(player, b.input_id);
    default: return 0.0f;
    }
}

bool binding_digital(std::int32_t player, const InputBinding& b) {
    switch (b.input_type) {
    case static_cast<std::uint32_t>(InputType::Keyboard): return key_pressed(b.input_id);
    case static_cast<std::uint32_t>(InputType::ControllerButton): return read_controller_button(player, b.input_id);
    case static_cast<std::uint32_t>(InputType::ControllerAxis): return read_controller_axis(player, b.input_id) >= 0.5f;
    default: return false;
    }
}

float input_analog(std::int32_t player, int profile, GameInput input) {
    return read_input_analog(player, get_binding_slot(profile, input, 0), get_binding_slot(profile, input, 1));
}

void add_profile_buttons(std::int32_t player, int profile, std::uint16_t& word) {
    if (profile == -1) return;
    for (const ButtonBit& b : kButtonBits) {
        if (read_input_digital(player, get_binding_slot(profile, b.input, 0), get_binding_slot(profile, b.input, 1)))
            word = static_cast<std::uint16_t>(word | b.bit);
    }
}

void profile_stick(std::int32_t player, int profile, float& x, float& y) {
    if (profile == -1) {
        x = y = 0.0f;
        return;
    }
    x = input_analog(player, profile, GameInput::X_AXIS_POS) - input_analog(player, profile, GameInput::X_AXIS_NEG);
    y = input_analog(player, profile, GameInput::Y_AXIS_POS) - input_analog(player, profile, GameInput::Y_AXIS_NEG);
}

}  // namespace

ControllerRecord get_controller_record(std::int32_t instance_id) {
    std::lock_guard lock(g_controllers_mutex);
    return g_registry[instance_id];
}

void register_controller(std::int32_t instance_id, GameControllerHandle handle) {
    std::lock_guard lock(g_controllers_mutex);
    g_registry[instance_id].handle = handle;
}

void unregister_controller(std::int32_t instance_id) {
    std::lock_guard lock(g_controllers_mutex);
    const auto it = g_registry.find(instance_id);
    if (it == g_registry.end()) return;
    const GameControllerHandle handle = it->second.handle;
    g_registry.erase(it);
    if (handle != nullptr && !registered_locked(handle)) std::erase(g_open, handle);
}

GameControllerHandle get_controller_handle(std::int32_t instance_id) {
    std::lock_guard lock(g_controllers_mutex);
    const auto it = g_registry.find(instance_id);
    return it == g_registry.end() ? nullptr : it->second.handle;
}

bool is_controller_registered(GameControllerHandle handle) {
    std::lock_guard lock(g_controllers_mutex);
    return registered_locked(handle);
}

bool mark_rumble_unsupported(std::int32_t instance_id) {
    std::lock_guard lock(g_controllers_mutex);
    ControllerRecord& r = g_registry[instance_id];
    const bool before = r.rumble_unsupported;
    r.rumble_unsupported = true;
    return before;
}

void store_keyboard_snapshot() {
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    set_keyboard_snapshot(keys, count, static_cast<std::uint16_t>(SDL_GetModState()));
}

void set_keyboard_snapshot(const std::uint8_t* keys, int count, std::uint16_t modifiers) {
    std::lock_guard lock(g_keyboard_mutex);
    g_pumped.keys.assign(keys, keys + std::max(count, 0));
    g_pumped.modifiers = modifiers;
    g_pumped.taken = true;
}

void poll_input() {
    {
        std::lock_guard lock(g_keyboard_mutex);
        g_polled = g_pumped;
    }
    std::lock_guard lock(g_controllers_mutex);
    g_open.clear();
    for (const auto& [id, record] : g_registry)
        if (record.handle != nullptr) g_open.push_back(record.handle);
}

bool get_n64_input(std::int32_t player, std::uint16_t* buttons, float* x, float* y) {
    if (is_ui_capturing_input()) {
        *buttons = 0;
        *x = *y = 0.0f;
        return true;
    }
    int controller_profile, keyboard_profile;
    if (is_single_player_only()) {
        controller_profile = get_default_controller_profile();
        keyboard_profile = get_default_keyboard_profile();
    } else {
        controller_profile = get_player_profile(player, static_cast<std::int32_t>(DeviceKind::Controller));
        keyboard_profile = get_player_profile(player, static_cast<std::int32_t>(DeviceKind::Keyboard));
    }
    std::uint16_t word = 0;
    add_profile_buttons(player, controller_profile, word);
    add_profile_buttons(player, keyboard_profile, word);
    float cx, cy, kx, ky;
    profile_stick(player, controller_profile, cx, cy);
    apply_stick_deadzone(cx, cy);
    profile_stick(player, keyboard_profile, kx, ky);
    *buttons = word;
    *x = std::clamp(cx + kx, -1.0f, 1.0f);
    *y = std::clamp(cy + ky, -1.0f, 1.0f);
    return true;
}

bool get_n64_input_callback(std::uint32_t channel, std::uint16_t* buttons, float* x, float* y) {
    return get_n64_input(static_cast<std::int32_t>(channel), buttons, x, y);
}

bool read_input_digital(std::int32_t player, const InputBinding& slot0, const InputBinding& slot1) {
    return binding_digital(player, slot0) || binding_digital(player, slot1);
}

float read_input_analog(std::int32_t player, const InputBinding& slot0, const InputBinding& slot1) {
    return std::clamp(binding_analog(player, slot0) + binding_analog(player, slot1), 0.0f, 1.0f);
}

bool read_controller_button(std::int32_t player, std::int32_t button) {
    if (static_cast<std::uint32_t>(button) > 20) return false;
    bool pressed = false;
    for_player_controllers(player, [&](GameControllerHandle h) {
        pressed = pressed || SDL_GameControllerGetButton(h, static_cast<SDL_GameControllerButton>(button)) != 0;
    });
    return pressed;
}

float read_controller_axis(std::int32_t player, std::int32_t axis_id) {
    const std::int64_t a = axis_id < 0 ? -std::int64_t{axis_id} : axis_id;
    if (a > 6 || a == 0) return 0.0f;
    const auto axis = static_cast<SDL_GameControllerAxis>(a - 1);
    float best = 0.0f;
    for_player_controllers(player, [&](GameControllerHandle h) {
        float v = static_cast<float>(SDL_GameControllerGetAxis(h, axis)) / 32768.0f;
        if (axis_id < 0) v = -v;
        best = std::max(best, std::clamp(v, 0.0f, 1.0f));
    });
    return std::clamp(best, 0.0f, 1.0f);
}

void apply_stick_deadzone(float& x, float& y) {
    const InputHooks& hooks = input_hooks();
    const float d = hooks.get_joystick_deadzone ? static_cast<float>(hooks.get_joystick_deadzone() / 100.0) : 0.0f;
    for (float* v : {&x, &y}) {
        if (std::fabs(*v) <= d) {
            *v = 0.0f;
        } else if (*v > 0.0f) {
            *v = (*v - d) / (1.0f - d);
        } else {
            *v = (*v + d) / (1.0f - d);
        }
    }
}

bool is_ui_capturing_input() {
    const InputHooks& hooks = input_hooks();
    return hooks.is_context_capturing_input != nullptr && hooks.is_context_capturing_input();
}

void detail::send_rumble(std::int32_t player, bool single, std::uint16_t value) {
    const GameControllerHandle own = single ? nullptr : get_player_slot(player, false).controller;
    std::lock_guard lock(g_controllers_mutex);
    std::vector<GameControllerHandle> targets;
    if (single) {
        targets = g_open;
    } else if (registered_locked(own)) {
        targets.push_back(own);
    }
    for (GameControllerHandle h : targets) {
        SDL_Joystick* joystick = SDL_GameControllerGetJoystick(h);
        if (joystick == nullptr) continue;
        ControllerRecord& record = g_registry[SDL_JoystickInstanceID(joystick)];
        if (record.rumble_unsupported) continue;
        if (SDL_JoystickRumble(joystick, 0, value, 1000000) != 0) record.rumble_unsupported = true;
    }
}

std::uint16_t console_button_bit(GameInput input) {
    for (const ButtonBit& b : kButtonBits)
        if (b.input == input) return b.bit;
    return 0;
}

}  // namespace kestroinput
