#pragma once
// The graphics thread: the main thread asks it for a frame and waits; it runs
// the graphics library's frame builder into one of two graphics buffers, used
// in turn. The images travel as frame records between the free-frame pool, the
// frame builder and the display thread.
#include "game/entry.h"
#include "game/gfx/buffers.h"
#include "game/gfx/frame.h"
#include "game/record.h"

namespace game::core {

// The frame-state word (`gfx::var::frame_state`): 1 while a frame is requested, 2
// once it is built, cleared by the frame-end task.

// A frame record: one image and how long it stays on screen.
#define GAME_CORE_FRAME_RECORD_FIELDS(FIELD, ARRAY) \
    FIELD(framebuffer, GuestAddr, 0x00)             \
    FIELD(image_format, u8, 0x08)                   \
    FIELD(bytes_per_pixel, u8, 0x09)                \
    FIELD(width, u16, 0x0A)                         \
    FIELD(height, u16, 0x0C)                        \
    FIELD(min_retraces, u8, 0x14)                   \
    FIELD(retraces, u8, 0x15)
KESTRO_RECORD(FrameRecord, 32, GAME_CORE_FRAME_RECORD_FIELDS);

// The frame-request handshake between the main thread and the graphics thread.
inline constexpr GuestAddr kFrameRequestQueue = 0x80109CA0u;
inline constexpr GuestAddr kFrameReplyQueue = 0x80109CC0u;

// The free frame records, and the pool's counters: records registered, and
// records the main thread (id 3) holds.
inline constexpr GuestAddr kFreeFrameQueue = 0x8010A1D0u;
namespace var {
inline constexpr Global<s32> frames_held_by_main{0x800A8480u};
inline constexpr Global<s32> frames_registered{0x800A8484u};
}  // namespace var
inline constexpr s32 kMainThreadIdForFrames = 3;

// The graphics thread (id 4) and its stack.
inline constexpr GuestAddr kGfxThread = 0x801090D0u;
inline constexpr s32 kGfxThreadId = 4;
inline constexpr s32 kGfxThreadPriority = 12;
inline constexpr GuestAddr kGfxStackStart = 0x80109280u;
inline constexpr GuestAddr kGfxStackRecord = 0x80109C80u;
inline constexpr s32 kGfxStackWarning = 1024;
inline constexpr GuestAddr kGfxStackName = 0x800B1B24u;
inline constexpr GuestAddr kGfxThreadQueueName = 0x800B1AF4u;
inline constexpr GuestAddr kFrameReplyQueueName = 0x800B1B04u;
inline constexpr GuestAddr kFrameRequestQueueName = 0x800B1B14u;

// The three frame records the system start-up hands to the frame pool.
inline constexpr GuestAddr kFrameRecords = 0x800A6E34u;
inline constexpr s32 kFrameRecordCount = 3;

#define GAME_CORE_GRAPHICS_FUNCTIONS(X)                          \
    X(800714C0, 0x120, gfx_thread, void(u32))                    \
    X(800715E0, 0xE0, start_gfx_thread, void())                  \
    X(800716C0, 0x38, gfx_request_frame, void())                 \
    X(800716F8, 0x48, gfx_wait_frame, void())                    \
    X(80071740, 0x20, frame_pool_init, void(s32, GuestAddr))     \
    X(80071760, 0x5C, take_free_frame, GuestAddr())              \
    X(800717BC, 0x50, return_free_frame_first, void(GuestAddr))  \
    X(8007180C, 0x50, return_free_frame, void(GuestAddr))        \
    X(8007185C, 0x1C, frames_not_held, s32())                    \
    X(80071878, 0x88, frame_pool_register, void(s32, GuestAddr)) \
    X(80071900, 0x74, frame_pool_drain, void())                  \
    X(80075710, 0x120, gfx_frame_begin, void(GuestAddr))
GAME_CORE_GRAPHICS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::core
