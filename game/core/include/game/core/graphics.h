#pragma once
// The graphics thread's side of the frame: the switch between the graphics
// buffers, the pool of display frame records and the per-frame timing record,
// as the graphics library calls and reads them.
#include "game/entry.h"
#include "game/record.h"

namespace game::core {

// A display frame record: one image on its way between the free-frame pool,
// the frame builder and the display thread.
#define GAME_CORE_FRAME_RECORD_FIELDS(FIELD, ARRAY)                                  \
    FIELD(image, GuestAddr, 0x00)                                                    \
    FIELD(format, u8, 0x08)                                                          \
    FIELD(texel_size, u8, 0x09)                                                      \
    FIELD(width, u16, 0x0A)                                                          \
    FIELD(height, u16, 0x0C)                                                         \
    FIELD(min_retraces, u8, 0x14) /* set per frame by the graphics library */        \
    FIELD(retraces, u8, 0x15)     /* counted by the display thread */
GAME_RECORD(FrameRecord, 32, GAME_CORE_FRAME_RECORD_FIELDS);

// Tick counts of the frame's tasks (64-bit, high word first) and the
// performance meter's fields.
#define GAME_CORE_FRAME_TIMING_FIELDS(FIELD, ARRAY)                                  \
    FIELD(audio_sp, u64, 0x28)                                                       \
    FIELD(audio_sp_previous, u64, 0x30)                                              \
    FIELD(gfx_sp, u64, 0x38)                                                         \
    FIELD(gfx_sp_previous, u64, 0x40)                                                \
    FIELD(gfx_dp, u64, 0x48)                                                         \
    FIELD(gfx_dp_previous, u64, 0x50)                                                \
    FIELD(meter_row, s32, 0x58) /* 0 hides the meter */                              \
    ARRAY(meter_counters, u64, 0x60, 4)                                              \
    FIELD(meter_table, GuestAddr, 0x80)
GAME_RECORD(FrameTiming, 0x88, GAME_CORE_FRAME_TIMING_FIELDS);
inline constexpr Global<FrameTiming> kFrameTiming{0x8010DA10u};

// Blocks until a frame record is free and returns it.
GAME_CALLEE(80071760, take_free_frame, GuestAddr())
// Switches to the other graphics buffer, waits until it is free, opens it and
// stores the display-list start through the cursor address.
GAME_CALLEE(80075710, gfx_frame_begin, void(GuestAddr))

} // namespace game::core
