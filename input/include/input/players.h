#pragma once
// Players: the active table of players in use and the pending table that an
// assignment builds while the assign-players modal is open (each device that
// presses claims the next slot), and single-player-only mode (one player,
// every device merged into player 1, new controllers get profiles only once
// the mode is switched off).
//
// The tables share the input model's lock: game threads and the VI thread
// read the active table while the UI confirms assignments.
#include <cstdint>

#include "input/controller_identity.h"

union SDL_Event;

namespace kestroinput {

struct PlayerSlot {
    GameControllerHandle controller = nullptr;
    bool keyboard = false;
    std::uint64_t last_input = 0;  // ns since the runtime's start
};

// 0 controller, 1 keyboard, 2 empty.
inline constexpr int kSlotController = 0, kSlotKeyboard = 1, kSlotEmpty = 2;
inline constexpr int kMinPlayers = 1, kMaxShownPlayers = 4;

bool is_single_player_only();
// Switching the mode off gives the controllers seen meanwhile their profiles
// first (apply_deferred_controllers).
void set_single_player_only(bool on);
// 1 in single-player-only mode, else 4.
int get_max_players();

std::uint64_t get_active_player_count();
// A copy of the slot; an index outside 0..127 gives an empty slot.
PlayerSlot get_player_slot(std::int64_t player, bool pending);
bool is_player_slot_valid(std::int64_t player, bool pending);
int get_player_slot_kind(std::int64_t player, bool pending);
bool have_enough_players();

bool is_assigning_players();
void start_player_assignment();
void cancel_player_assignment();
// The pending table becomes the active one; each controller player takes the
// profile remembered for the controller (when there is one), each keyboard
// player its own keyboard profile.
void confirm_player_assignment();
bool pending_players_enough();
bool pending_players_missing();
bool is_next_player_slot(std::int64_t player);
bool pending_has_keyboard();
std::uint64_t time_since_player_input(std::int64_t player);
void claim_keyboard_slot();
// The main thread's step of assignment for each SDL event.
void handle_assignment_event(const SDL_Event& event);

}  // namespace kestroinput
