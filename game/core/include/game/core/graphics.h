#pragma once
// The graphics thread and the frame pool, as the rest of the game calls them.
#include "game/entry.h"
#include "game/record.h"

namespace game::core {

// The header of each of the two graphics buffers: the fields the scheduler
// reads of the frame a task belongs to.
#define GAME_CORE_GFX_BUFFER_FIELDS(FIELD, ARRAY)                  \
    FIELD(busy, u32, 0x00) /* 1 until the frame-end task is done */ \
    FIELD(index, u32, 0x04)                                         \
    FIELD(list_start, GuestAddr, 0x08)                              \
    FIELD(list_limit, GuestAddr, 0x0C)                              \
    FIELD(image_format, u8, 0x10)                                   \
    FIELD(image_bytes_per_pixel, u8, 0x11)                          \
    FIELD(image_width, u16, 0x12)                                   \
    FIELD(image_height, u16, 0x14)                                  \
    FIELD(image, GuestAddr, 0x18)                                   \
    FIELD(image_extra, u32, 0x1C)                                   \
    FIELD(frame_record, GuestAddr, 0x20)
GAME_RECORD(GfxBuffer, 480, GAME_CORE_GFX_BUFFER_FIELDS);

// The frame-state word: 1 while a frame is requested, 2 once it is built,
// cleared by the frame-end task.
inline constexpr Global<u32> kFrameState{0x800A851Cu};

// The three frame records the system start-up hands to the frame pool.
inline constexpr GuestAddr kFrameRecords = 0x800A6E34u;
inline constexpr s32 kFrameRecordCount = 3;

// Starts the graphics thread (id 4).
GAME_CALLEE(800715E0, start_gfx_thread, void())
// Asks the graphics thread for a frame, then waits for its reply.
GAME_CALLEE(800716C0, gfx_request_frame, void())
GAME_CALLEE(800716F8, gfx_wait_frame, void())
// Registers a0 frame records of 32 bytes from a1 with the pool.
GAME_CALLEE(80071740, frame_pool_init, void(s32, GuestAddr))

} // namespace game::core
