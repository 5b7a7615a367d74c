#pragma once
// Notes: the engine's voices, their records and pools.
#include "game/entry.h"
#include "game/record.h"

namespace game::audio {

// What the note code publishes for the synthesis of one voice: one inside each
// note, and one per note and update tick of the frame (see note_tick_record).
#define GAME_AUDIO_NOTE_SUB_RECORD_FIELDS(FIELD, ARRAY) \
    FIELD(word, u32, 0x00)                              \
    FIELD(ratio_index, u8, 0x06)
KESTRO_RECORD(NoteSubRecord, 32, GAME_AUDIO_NOTE_SUB_RECORD_FIELDS);

inline constexpr u32 kSubRecordEnabled = 0x80000000u;
inline constexpr u32 kSubRecordNeedsInit = 0x40000000u;
// The synthesis ends the voice at its next update.
inline constexpr u32 kSubRecordFinished = 0x20000000u;
// The reverb a voice feeds, bits 23-21 of the word.
inline constexpr u32 sub_record_reverb(u32 word) { return (word >> 21) & 7u; }

// The fields of a note that code outside the note routines reads and writes.
#define GAME_AUDIO_NOTE_FIELDS(FIELD, ARRAY)                                                  \
    FIELD(priority, u8, 0x30) /* 0: the note is free */                                       \
    FIELD(font, u8, 0x33)                                                                     \
    FIELD(release_state, u8, 0x34)  /* 0 while the note plays normally */                     \
    FIELD(layer, GuestAddr, 0x44)   /* the sequence layer that owns the note */               \
    FIELD(envelope_flags, u8, 0x60) /* bits 0-3 envelope state (0 disabled), bit 4 release */ \
    FIELD(fade_velocity, f32, 0x6C)                                                           \
    FIELD(sub_record, NoteSubRecord, 0xB0) /* word bit 31: in use */
KESTRO_RECORD(AudioNote, 208, GAME_AUDIO_NOTE_FIELDS);

// The note's synthesis state (position, volumes, buffers) starts here.
inline constexpr u32 kNoteSynthesisState = 0x10;

// A note's parent-layer word when no layer owns it.
inline constexpr GuestAddr kNoLayer = 0xFFFFFFFFu;

// The list head of the notes that were cut off and wait to be freed.
inline constexpr GuestAddr kDisabledNoteList = 0x800B9C4Cu;

inline constexpr u8 kEnvelopeStateMask = 0x0F;
inline constexpr u8 kEnvelopeRelease = 0x10;

GAME_CALLEE(8000B2D4, audio_note_disable, void(GuestAddr))
// The note processing of one update.
GAME_CALLEE(8000B338, audio_notes_process, void())
// A layer's note goes to its decay phase (a0 = layer).
GAME_CALLEE(8000BBF4, audio_note_release, void(GuestAddr))
// Sets a note pool's four lists up empty (a0 = pool).
GAME_CALLEE(8000BDA0, audio_note_pool_clear, void(GuestAddr))
GAME_CALLEE(8000BDF0, audio_note_pool_init, void())
// Gives a pool's notes back to the global pool (a0 = pool); they keep sounding.
GAME_CALLEE(8000BE94, audio_note_pool_release, void(GuestAddr))
// Fills a pool with n voices taken from the global pool (a0 = pool, a1 = n).
GAME_CALLEE(8000BFF4, audio_note_pool_fill, void(GuestAddr, s32))
// Takes a list item out of its list (an item in no list stays as it is).
GAME_CALLEE(8000C170, audio_list_remove, void(GuestAddr))
GAME_CALLEE(8000C7E0, audio_notes_init, void())

}  // namespace game::audio
