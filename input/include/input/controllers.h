#pragma once
// What the game reads: the console button word and stick of a player, from the
// bindings of the player's profiles, the keyboard and the SDL game controllers
// of the registry (every open controller, keyed by its joystick instance id).
#include <cstdint>

#include "input/controller_identity.h"
#include "input/game_inputs.h"

namespace kestroinput {

struct ControllerRecord {
    GameControllerHandle handle = nullptr;  // usable for reads only when set
    bool rumble_unsupported = false;        // a rumble request failed
};

// The registry; every access holds the controllers mutex.
// The record of an id, created when absent (a copy).
ControllerRecord get_controller_record(std::int32_t instance_id);
void register_controller(std::int32_t instance_id, GameControllerHandle handle);
// Removes the record and drops its handle from the open-controller list at
// once, so no reader uses a handle its owner is about to close.
void unregister_controller(std::int32_t instance_id);
// nullptr when the id has no record.
GameControllerHandle get_controller_handle(std::int32_t instance_id);
// Whether a registered controller has this handle (a player's slot keeps the
// handle of a controller unplugged since).
bool is_controller_registered(GameControllerHandle handle);
// Marks a controller's record as refusing rumble (created when absent); true
// when it was marked before.
bool mark_rumble_unsupported(std::int32_t instance_id);

// The keyboard as the main thread saw it after its last event pump: the key
// states by scancode and the modifier state. `store_keyboard_snapshot` copies
// SDL's; tests may give their own.
void store_keyboard_snapshot();
void set_keyboard_snapshot(const std::uint8_t* keys, int count, std::uint16_t modifiers);

// Takes the keyboard snapshot for the reads that follow and rebuilds the
// open-controller list.
void poll_input();
// The console button word and the stick (x right, y up, each -1..1); always true.
bool get_n64_input(std::int32_t player, std::uint16_t* buttons, float* x, float* y);
// The callback record's form of it.
bool get_n64_input_callback(std::uint32_t channel, std::uint16_t* buttons, float* x, float* y);

bool read_input_digital(std::int32_t player, const InputBinding& slot0, const InputBinding& slot1);
float read_input_analog(std::int32_t player, const InputBinding& slot0, const InputBinding& slot1);
bool read_controller_button(std::int32_t player, std::int32_t button);
// An axis id of ±1..±6: SDL axis |id| - 1, the negative direction for a negative id; 0..1.
float read_controller_axis(std::int32_t player, std::int32_t axis_id);
// The axial dead zone of the "joystick_deadzone" setting, the rest rescaled.
void apply_stick_deadzone(float& x, float& y);
bool is_ui_capturing_input();

// The console button of each game input (0 for the stick and menu inputs).
std::uint16_t console_button_bit(GameInput input);

}  // namespace kestroinput
