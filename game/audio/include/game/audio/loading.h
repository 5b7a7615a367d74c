#pragma once
// Synchronous loads of sequences, fonts, sample banks and single samples.
#include "game/entry.h"

namespace game::audio {

// The DMA pieces of a synchronous load.
inline constexpr u32 kSyncDmaPiece = 1024;

// Memory for a table entry as its cache policy says (permanent list, or the
// type's cache); 0 when none could be had or the policy is unknown.
GuestAddr allocate_for_entry(Guest& g, u32 type, u32 id, u8 policy, u32 size);
// Reads `size` bytes of a medium into RAM at once (medium 1 moves nothing);
// false when a piece could not be started, so the bytes did not all arrive.
bool transfer_now(Guest& g, u32 device, GuestAddr ram, u32 size, u32 medium, u16 medium_param);
// The final load status of an entry of that policy.
u8 loaded_status(u8 policy);
// Sets the status of an id through its type's setter.
void set_load_status(Guest& g, u32 type, u32 id, u32 status);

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
