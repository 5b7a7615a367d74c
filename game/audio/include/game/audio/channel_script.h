#pragma once
// The channel script: a channel's instrument, font, volume, pan, bend,
// vibrato, envelope and filter, its layers, its variables and its siblings.
#include "game/entry.h"

namespace game::audio {

// The game's bend tables, 256 f32 each, indexed by the operand XOR 0x80.
inline constexpr GuestAddr kBendTable = 0x800961D4u;
inline constexpr GuestAddr kFineBendTable = 0x800965D4u;

// Channel flags the script sets.
inline constexpr u8 kChannelHasInstrument = 0x08;
inline constexpr u8 kChannelPanEffects = 0x04;
inline constexpr u8 kChannelLongNotes = 0x02;

// - seq_channel_set_priorities (channel, byte): low nibble the note
//   priority, high nibble the second, each only when non-zero.
// - seq_channel_get_instrument (channel, index, word for the record, adsr
//   settings to fill): v0 = index + 1, or 0 when the font lacks it.
// - seq_channel_set_instrument (channel, byte): 128 and up a synthetic
//   tone, 127 the drums, below an instrument of the channel's font.
// - seq_channel_set_volume (channel, byte): volume byte / 127.
// - seq_channel_run_script (channel): the channel's step and its layers'.
#define GAME_AUDIO_CHANNEL_SCRIPT_FUNCTIONS(X)                                                  \
    X(8000EC18, 0x30, seq_channel_set_priorities, void(GuestAddr, u32))                         \
    X(8000EC48, 0x70, seq_channel_get_instrument, u32(GuestAddr, u32, GuestAddr, GuestAddr))    \
    X(8000ECB8, 0x90, seq_channel_set_instrument, void(GuestAddr, u32))                         \
    X(8000ED48, 0x24, seq_channel_set_volume, void(GuestAddr, u32))                             \
    X(8000ED6C, 0xC18, seq_channel_run_script, void(GuestAddr))
GAME_AUDIO_CHANNEL_SCRIPT_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::audio
