#pragma once
// Reverbs: their presets in the game's data, the records the configuration
// set-up fills from them, and where each reverb and each of its ring items
// lives.
#include "game/entry.h"
#include "game/record.h"

namespace game::audio {

#define GAME_AUDIO_REVERB_PRESET_FIELDS(FIELD, ARRAY)                          \
    FIELD(downsample, u8, 0x00)                                                \
    FIELD(window, u8, 0x01) /* ring length in units of 64 full-rate samples */ \
    FIELD(decay, u16, 0x02)                                                    \
    FIELD(return_gain, u16, 0x04)                                              \
    FIELD(cross_right_into_left, u16, 0x06)                                    \
    FIELD(cross_left_into_right, u16, 0x08)                                    \
    FIELD(feed_target, s8, 0x0A)                                               \
    FIELD(feed_gain, u16, 0x0C)                                                \
    FIELD(left_lowpass_row, s16, 0x0E) /* 0: no left filter */                 \
    FIELD(right_lowpass_row, s16, 0x10)
KESTRO_RECORD(ReverbPreset, 18, GAME_AUDIO_REVERB_PRESET_FIELDS);

// Where one update tick's samples go in the ring (and, downsampled, where the
// microcode leaves them for the game to pick up two frames later).
#define GAME_AUDIO_REVERB_RING_ITEM_FIELDS(FIELD, ARRAY) \
    FIELD(downsampled_count, s16, 0x00)                  \
    FIELD(sample_count, s16, 0x02)                       \
    FIELD(left_capture, GuestAddr, 0x04)                 \
    FIELD(right_capture, GuestAddr, 0x08)                \
    FIELD(start, s32, 0x0C)                              \
    FIELD(first_bytes, s16, 0x10)                        \
    FIELD(second_bytes, s16, 0x12)
KESTRO_RECORD(ReverbRingItem, 20, GAME_AUDIO_REVERB_RING_ITEM_FIELDS);

// Ring items the record itself holds per half (a frame of more ticks keeps the
// rest in a block of its own, see reverb_ring_item).
inline constexpr u32 kReverbRecordTicks = 5;

#define GAME_AUDIO_SYNTHESIS_REVERB_FIELDS(FIELD, ARRAY)                    \
    FIELD(command_flags, u8, 0x00)                                          \
    FIELD(in_use, u8, 0x01)                                                 \
    FIELD(frames_to_ignore, u8, 0x02)                                       \
    FIELD(current_half, u8, 0x03)                                           \
    FIELD(downsample, u8, 0x04)                                             \
    FIELD(feed_target, s8, 0x05)                                            \
    FIELD(window, u16, 0x06)                                                \
    FIELD(feed_gain, u16, 0x08)                                             \
    FIELD(return_gain, u16, 0x0A)                                           \
    FIELD(decay, u16, 0x0C)                                                 \
    FIELD(pitch, u16, 0x0E)                                                 \
    FIELD(cross_right_into_left, u16, 0x10)                                 \
    FIELD(cross_left_into_right, u16, 0x12)                                 \
    FIELD(position, s32, 0x14)                                              \
    FIELD(word18, s32, 0x18)                                                \
    FIELD(ring_length, s32, 0x1C)                                           \
    FIELD(left_ring, GuestAddr, 0x20)                                       \
    FIELD(right_ring, GuestAddr, 0x24)                                      \
    ARRAY(resampler_state, GuestAddr, 0x28, 4)                              \
    ARRAY(ring_items, ReverbRingItem, 0x38, 2 * kReverbRecordTicks)         \
    FIELD(left_filter, GuestAddr, 0x100)                                    \
    FIELD(right_filter, GuestAddr, 0x104)                                   \
    FIELD(left_filter_state, GuestAddr, 0x108)                              \
    FIELD(right_filter_state, GuestAddr, 0x10C)                             \
    FIELD(sound_sample, GuestAddr, 0x110) /* the ring played as a sample */ \
    FIELD(sound_tuning, f32, 0x114)                                         \
    FIELD(sample_word, u32, 0x118)                                          \
    FIELD(sample_address, GuestAddr, 0x11C)                                 \
    FIELD(sample_loop, GuestAddr, 0x120)                                    \
    FIELD(loop_start, u32, 0x128)                                           \
    FIELD(loop_end, u32, 0x12C)                                             \
    FIELD(loop_count, u32, 0x130)
KESTRO_RECORD(SynthesisReverb, 344, GAME_AUDIO_SYNTHESIS_REVERB_FIELDS);

// Reverb 0 lives in the driver record; the record has room for no other.
inline constexpr GuestAddr kReverb0 = 0x800B4D28u;

// Where the configuration keeps what does not fit the driver record: reverbs
// 1 and up (one block of records, reverb j at +344 (j - 1)) and the ring items
// of ticks 5 and up (one block, see reverb_ring_item). A configuration that
// needs neither allocates nothing and leaves both words 0. The two words lie
// in a record of the driver that the engine's own code never used.
#define GAME_AUDIO_REVERB_OVERFLOW_FIELDS(FIELD, ARRAY) \
    FIELD(records, GuestAddr, 0x0)                      \
    FIELD(items, GuestAddr, 0x4)
KESTRO_RECORD(ReverbOverflow, 8, GAME_AUDIO_REVERB_OVERFLOW_FIELDS);
namespace var {
inline constexpr Global<ReverbOverflow> reverb_overflow{0x800B6BF8u};
}  // namespace var

// The record of reverb j. Every user of a reverb reaches it through here.
GuestAddr reverb_record(const Guest& g, u32 j);
// The ring item of reverb j for `half` (0 or 1) and update tick `tick` of the
// frame: ticks below 5 in the record, later ones in the configuration's block
// (for reverb j, half h, tick t at 20 ((2 j + h) (ticks - 5) + t - 5), with
// `ticks` the configuration's update ticks per task).
GuestAddr reverb_ring_item(const Guest& g, u32 j, u32 half, u32 tick);

// Low-pass filter rows (8 s16 each, game data); row 0 is the pass-through.
inline constexpr GuestAddr kLowpassRows = 0x80097448u;

// The synthesis steps of a reverb j in update tick t of n samples (commands in, commands out).
GAME_CALLEE(80000470, audio_reverb_ring_item, void(s32, s32, s32))                  // (n, t, j)
GAME_CALLEE(80000E24, audio_reverb_filters, GuestAddr(GuestAddr, s32, s32))         // (commands, 2 n, j)
GAME_CALLEE(80000EF4, audio_reverb_feed, GuestAddr(GuestAddr, s32, s32))            // (commands, j, t)
GAME_CALLEE(80001470, audio_reverb_ring_load, GuestAddr(GuestAddr, s32, s32, s32))  // (commands, n, j, t)
GAME_CALLEE(8000157C, audio_reverb_ring_save, GuestAddr(GuestAddr, s32, s32))       // (commands, j, t)
GAME_CALLEE(800046C8, audio_filter_load_lowpass, void(GuestAddr, s32))
// (table, low-pass row, high-pass row): the two rows' mean into the table.
GAME_CALLEE(80004774, audio_filter_load, void(GuestAddr, s32, s32))
GAME_CALLEE(800048A0, audio_reverb_decay, void())

#define GAME_AUDIO_REVERB_FUNCTIONS(X)                              \
    X(8000AC90, 0x40, audio_cache_invalidate, void(GuestAddr, u32)) \
    X(8000ACD0, 0x40, audio_cache_write_back, void(GuestAddr, u32))
GAME_AUDIO_REVERB_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::audio
