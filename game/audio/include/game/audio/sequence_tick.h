#pragma once
// The sequence tick: once per update, every enabled player takes a step
// (tempo permitting), then its channels and their layers, then its sound
// update; then the notes are processed.
#include "game/entry.h"
#include "game/record.h"

namespace game::audio {

namespace var {
// The first per-update note record of the current update.
inline constexpr Global<u32> update_record_base{0x800B9C38u};
}  // namespace var

// - seq_layer_tick (layer), seq_player_run_script (player): one step of
//   each level (the channel's is the channel script's).
// - seq_players_tick: a0 = the updates of the frame that follow this one.
// - seq_player_skip_ticks (player): as many steps at once as its skip word says.
#define GAME_AUDIO_SEQUENCE_TICK_FUNCTIONS(X)                   \
    X(8000DD40, 0x104, seq_layer_tick, void(GuestAddr))         \
    X(8000F984, 0x7A8, seq_player_run_script, void(GuestAddr))  \
    X(8001012C, 0xB4, seq_players_tick, void(s32))              \
    X(800101E0, 0x50, seq_player_skip_ticks, void(GuestAddr))
GAME_AUDIO_SEQUENCE_TICK_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::audio
