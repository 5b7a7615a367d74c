#pragma once
// Sequence players, their channels and layers.
#include "game/entry.h"

namespace game::audio {

inline constexpr GuestAddr kSequencePlayers = 0x800B7740u;
inline constexpr u32 kSequencePlayerSize = 352;
inline constexpr s16 kMaxSequencePlayers = 3;

inline constexpr GuestAddr sequence_player(u32 n) { return kSequencePlayers + kSequencePlayerSize * n; }

GAME_CALLEE(8000DAE8, seq_player_disable, void(GuestAddr))
// Advances every enabled player by one update; a0 = updates left in the frame after this one.
GAME_CALLEE(8001012C, seq_players_tick, void(s32))
GAME_CALLEE(80010230, seq_player_reset, void(GuestAddr))
GAME_CALLEE(80010300, seq_player_alloc_channels, void(s32))
GAME_CALLEE(800104A4, seq_players_init, void())

} // namespace game::audio
