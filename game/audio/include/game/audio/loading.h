#pragma once
// Loading sequences, fonts and samples: synchronous, asynchronous and slow
// loads, and the preloading of marked samples.
#include "game/entry.h"

namespace game::audio {

// The DMA pieces of a synchronous load.
inline constexpr u32 kSyncDmaPiece = 1024;

// Asynchronous loads: (id, chunk count, return byte, reply queue).
GAME_CALLEE(80006B14, audio_load_bank_async, void(u32, u32, u32, GuestAddr))
GAME_CALLEE(80006B78, audio_load_sequence_fonts_async, void(u32, u32, u32, GuestAddr))
// The loads' work of one frame; a0 = the reset state.
GAME_CALLEE(80007B44, audio_load_step, void(u32))
GAME_CALLEE(800080D4, audio_slow_loads_idle, void())
GAME_CALLEE(800097F0, audio_preload_permanent_fonts, void())

// Synchronous loads; each returns once the data is in memory.
// - audio_load_sequence_fonts (sequence, out last font id or 255);
//   audio_load_sequence_assets (sequence, flags: bit 1 its fonts, bit 0 its data).
// - audio_load_sample (sample header, owner id): v0 = -1 without memory.
// - audio_load_instrument_samples (font, instrument, or 127 and a drum):
//   v0 = -1 when the font has no such instrument or drum.
// - audio_discard_sequence_fonts: the fonts of a sequence that the permanent
//   cache does not hold; audio_discard_cached_font: one real font id.
// - seq_start (player, sequence, unused), seq_start_skip_ticks (player,
//   sequence, updates to run at once): v0 = 0 when refused.
// - audio_load_bank (bank, out medium): v0 = the bank's base, in RAM (medium
//   0) or on its medium.
// - audio_load_entry (type, real id, out flag: 1 read now, 0 cached): v0 = the
//   data, 0 without memory or when its bytes could not be read.
// - audio_dma_sync and audio_dma_medium1 (device address, RAM, size, medium
//   or the table's medium parameter).
#define GAME_AUDIO_LOADING_FUNCTIONS(X)                                  \
    X(8000684C, 0xAC, audio_load_sequence_fonts, void(u32, GuestAddr))   \
    X(800068F8, 0x68, audio_load_sequence_assets, void(u32, u32))        \
    X(80006960, 0xE4, audio_load_sample, s32(GuestAddr, u32))            \
    X(80006A44, 0xD0, audio_load_instrument_samples, s32(u32, u32, u32)) \
    X(80006CA8, 0xBC, audio_discard_sequence_fonts, void(u32))           \
    X(80006D64, 0xA8, audio_discard_cached_font, void(u32))              \
    X(80006E0C, 0x50, seq_start, s32(u32, u32, u32))                     \
    X(80006E5C, 0x58, seq_start_skip_ticks, s32(u32, u32, u32))          \
    X(80006EB4, 0x12C, seq_player_init_sequence, void(u32, u32))         \
    X(80006FE0, 0x34, audio_load_sequence, GuestAddr(u32))               \
    X(80007014, 0xD8, audio_load_bank, GuestAddr(u32, GuestAddr))        \
    X(800070EC, 0xDC, audio_load_font, GuestAddr(u32))                   \
    X(800071C8, 0x1F4, audio_load_entry, GuestAddr(u32, u32, GuestAddr)) \
    X(800073F8, 0x54, audio_load_search, GuestAddr(u32, u32))            \
    X(80007674, 0x124, audio_dma_sync, void(u32, GuestAddr, u32, u32))   \
    X(80007798, 0x14, audio_dma_medium1, void(u32, GuestAddr, u32, u32)) \
    X(80007894, 0x20, audio_load_entry_unflagged, GuestAddr(u32, u32))
GAME_AUDIO_LOADING_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::audio
