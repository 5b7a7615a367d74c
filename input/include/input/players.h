#pragma once
// Players: how many are active and whether the program runs in
// single-player-only mode (one player, every device merged into player 1, new
// controllers get profiles only once the mode is switched off).
#include <cstdint>

namespace kestroinput {

bool is_single_player_only();
// Switching the mode off gives the controllers seen meanwhile their profiles
// first (apply_deferred_controllers).
void set_single_player_only(bool on);

// The number of players in use.
std::uint64_t get_active_player_count();
void set_active_player_count(std::uint64_t count);

} // namespace kestroinput
