#pragma once
// Rumble: the game switches a channel's motor on or off; a smoothed level per
// player follows the request once per video interrupt and drives the
// high-frequency motor of the player's controllers, scaled by the
// "rumble_strength" setting.
#include <cstdint>

namespace kestroinput {

// Stores the request of a player (the console channel); players outside 0..127 are ignored.
void set_rumble(std::int32_t player, bool on);
// The callback record's form of it.
void set_rumble_callback(std::uint32_t channel, bool on);
// One video interrupt: every served player's level moves and is sent.
void update_rumble();
// The smoothed level of a player (0 outside 0..127), for tests and the UI.
float rumble_level(std::int32_t player);

}  // namespace kestroinput
