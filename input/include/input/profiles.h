#pragma once
// Mapping profiles: named sets of bindings for one device kind, found by a
// unique key and otherwise addressed by their index in the process-wide
// profile table, which never changes (profiles are never removed or moved).
// Every player chooses one controller and one keyboard profile.
//
// Threads: game threads read bindings while the main and UI threads add
// profiles and edit bindings. A profile never moves once created, and each
// binding slot is read and written as one atomic unit, so binding reads take
// no lock; the key map, custom lists and player choices share the input
// model's lock. Out-of-range profile or player indices read as empty or -1,
// and writes to them change nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "input/game_inputs.h"

namespace kestroinput {

// How many players can choose profiles.
inline constexpr int kMaxPlayerSlots = 128;

// Slot 0 or 1 of an input; slot 2 or more reads empty. An input of 24 or
// more throws std::out_of_range (also for the writers below).
InputBinding get_binding_slot(int profile, GameInput input, int slot);
// Stores into slot 0 or 1; a slot of 2 or more is ignored.
void set_binding_slot(int profile, GameInput input, int slot, const InputBinding& binding);
void clear_input_bindings(int profile, GameInput input);
// Both slots of the input take the defaults of the kind (first and second
// default, or empty).
void reset_input_bindings(int profile, std::int32_t kind, GameInput input);
// Resets the whole profile: the per-player keyboard profile of an active
// player (kind Keyboard) is emptied, every other profile takes the defaults of
// the kind.
void clear_profile_bindings(int profile, std::int32_t kind);

// The index of the profile with that key, created (all slots empty) when
// missing; an existing profile keeps its name, kind and flag.
int create_profile(const std::string& key, const std::string& name, std::int32_t kind, bool custom);
// -1 when no profile has the key.
int find_profile(const std::string& key);
// Empty for an index out of range.
std::string get_profile_name(int profile);
std::string get_profile_key(int profile);
// The device kind a profile was created with; -1 for an index out of range.
std::int32_t get_profile_device(int profile);
bool is_profile_custom(int profile);
int profile_count();
// The custom profiles of a kind (1 keyboard, 0 controller) in creation order;
// any other kind gives an empty list.
std::vector<int> list_profiles_for_kind(std::int32_t kind);

// A player's controller (kind 0) or keyboard (kind 1) profile; -1 for another
// kind or a player outside 0..127.
int get_player_profile(int player, std::int32_t kind);
// Changes nothing for another kind or a player outside 0..127.
void set_player_profile(int player, int profile, std::int32_t kind);

// "keyboard_sp" and "controller_sp"; -1 until the built-in profiles exist.
int get_default_keyboard_profile();
int get_default_controller_profile();
// Creates "keyboard_sp" then "controller_sp" (no bindings yet), records them as
// the built-in profiles and makes them player 0's choice: the first step of
// loading the controls.
void create_builtin_profiles();

// The player's own keyboard profile, created empty on first use.
int get_keyboard_profile_for_player(int player);
std::string keyboard_player_profile_key(int player);
std::string keyboard_player_profile_name(int player);

}  // namespace kestroinput
