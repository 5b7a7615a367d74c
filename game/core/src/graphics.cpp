// The graphics thread, the frame-request handshake, the switch between the two
// graphics buffers and the pool of frame records.
#include "game/core/graphics.h"

#include "game/core/boot.h"
#include "game/core/display.h"
#include "game/core/scheduler.h"
#include "game/gfx/debug.h"
#include "game/gfx/frame.h"
#include "game/gfx/time.h"
#include "game/os_bridges.h"

namespace game::core {

namespace {

constexpr GuestAddr kGfxThreadEntry = decltype(fn::gfx_thread)::vram;

// A sleep of 100 microseconds, in clock ticks.
constexpr u64 kTicksPerMicrosecondDivisor = 15625;
constexpr u64 kSleepMicroseconds = 100;
constexpr u64 kTickScaleDivisor = 64;

void send(Guest& g, GuestAddr queue, u32 message) { g.call(os::fn::send_message, queue, message, os::kBlock); }

// The main thread keeps count of the records it holds.
bool on_main_thread(Guest& g) { return g.call(os::fn::get_thread_id, 0u) == kMainThreadIdForFrames; }

}  // namespace

static void gfx_thread(Guest& g, u32 /*argument*/) {
    g.call(gfx::fn::debug_register_queue, kFrameRequestQueue, kGfxThreadQueueName);
    const FrameTiming timing = g.get(var::frame_timing);
    for (;;) {
        g.call(os::fn::recv_message, kFrameRequestQueue, 0u, os::kBlock);
        g.view<gfx::FrameDesc>(g.get(gfx::var::frame_desc)).set_color_image(0);
        timing.set_audio_sp_last(timing.audio_sp());
        timing.set_gfx_sp_last(timing.gfx_sp());
        timing.set_gfx_dp_last(timing.gfx_dp());
        timing.set_audio_sp(0);
        timing.set_gfx_sp(0);
        timing.set_gfx_dp(0);
        g.call(gfx::fn::gfx_build_frame);
        send(g, kFrameReplyQueue, 0);
    }
}
GAME_ENTRY(800714C0, gfx_thread)

static void start_gfx_thread(Guest& g) {
    g.call(gfx::fn::debug_register_queue, kFrameReplyQueue, kFrameReplyQueueName);
    g.call(gfx::fn::debug_register_queue, kFrameRequestQueue, kFrameRequestQueueName);
    g.call(os::fn::create_message_queue, kFrameReplyQueue, kFrameReplyQueue + os::GuestMessageQueue::kSize, 1);
    g.call(os::fn::create_message_queue, kFrameRequestQueue, kFrameRequestQueue + os::GuestMessageQueue::kSize, 1);
    g.call(fn::stack_register, kGfxStackRecord, kGfxStackStart, kGfxStackRecord, 0u, kGfxStackWarning, kGfxStackName);
    g.call(os::fn::create_thread, kGfxThread, kGfxThreadId, kGfxThreadEntry, 0u, kGfxStackRecord, kGfxThreadPriority);
    g.call(os::fn::start_thread, kGfxThread);
}
GAME_ENTRY(800715E0, start_gfx_thread)

static void gfx_request_frame(Guest& g) {
    g.set(gfx::var::frame_state, 1u);
    send(g, kFrameRequestQueue, 0);
}
GAME_ENTRY(800716C0, gfx_request_frame)

static void gfx_wait_frame(Guest& g) {
    g.call(os::fn::recv_message, kFrameReplyQueue, 0u, os::kBlock);
    g.set(gfx::var::frame_state, 2u);
}
GAME_ENTRY(800716F8, gfx_wait_frame)

static void frame_pool_init(Guest& g, s32 count, GuestAddr records) { g.call(fn::frame_pool_register, count, records); }
GAME_ENTRY(80071740, frame_pool_init)

static GuestAddr take_free_frame(Guest& g) {
    GuestFrame frame(g, 0x20);
    const GuestAddr slot = frame.at(0x1C);
    g.call(os::fn::recv_message, kFreeFrameQueue, slot, os::kBlock);
    if (on_main_thread(g)) g.set(var::frames_held_by_main, g.get(var::frames_held_by_main) + 1);
    return g.read_u32(slot);
}
GAME_ENTRY(80071760, take_free_frame)

static void return_free_frame_first(Guest& g, GuestAddr record) {
    g.call(os::fn::jam_message, kFreeFrameQueue, record, os::kBlock);
    if (on_main_thread(g)) g.set(var::frames_held_by_main, g.get(var::frames_held_by_main) - 1);
}
GAME_ENTRY(800717BC, return_free_frame_first)

static void return_free_frame(Guest& g, GuestAddr record) {
    send(g, kFreeFrameQueue, record);
    if (on_main_thread(g)) g.set(var::frames_held_by_main, g.get(var::frames_held_by_main) - 1);
}
GAME_ENTRY(8007180C, return_free_frame)

static s32 frames_not_held(Guest& g) { return g.get(var::frames_registered) - g.get(var::frames_held_by_main); }
GAME_ENTRY(8007185C, frames_not_held)

static void frame_pool_register(Guest& g, s32 count, GuestAddr records) {
    const GuestAddr descriptor = g.get(gfx::var::frame_desc);
    if (descriptor != 0) {
        const FrameRecord first = g.view<FrameRecord>(records);
        const gfx::FrameDesc d = g.view<gfx::FrameDesc>(descriptor);
        d.set_width(first.width());
        d.set_height(first.height());
    }
    for (s32 i = 0; i < count; ++i) {
        g.call(fn::return_free_frame, records + FrameRecord::kSize * static_cast<u32>(i));
        g.set(var::frames_registered, g.get(var::frames_registered) + 1);
    }
}
GAME_ENTRY(80071878, frame_pool_register)

// A null frame makes the display thread give back the record it shows, so
// every record comes home.
static void frame_pool_drain(Guest& g) {
    if (g.get(var::frames_registered) <= 0) return;
    if (g.get(var::frames_registered) == 1) send(g, kFramesToShowQueue, 0);
    while (g.get(var::frames_registered) > 0) {
        g.call(fn::take_free_frame);
        g.set(var::frames_registered, g.get(var::frames_registered) - 1);
        if (g.get(var::frames_registered) == 1) send(g, kFramesToShowQueue, 0);
    }
}
GAME_ENTRY(80071900, frame_pool_drain)

// Switches to the other buffer, waiting while its last frame is still on its
// way to the display.
static void gfx_frame_begin(Guest& g, GuestAddr cursor) {
    const u32 index = g.get(gfx::var::buffer_index) ^ 1u;
    g.set(gfx::var::buffer_index, index);
    const gfx::GfxBuffer in_use(g, gfx::kGfxBuffers + index * gfx::GfxBuffer::kSize);
    g.set(gfx::var::buffer_in_use, in_use.addr());
    while (in_use.busy() != 0) {
        const u64 per_microsecond = g.call(os::fn::div_u64, g.get(gfx::kClockRate), kTicksPerMicrosecondDivisor);
        const u64 scaled = g.call(os::fn::mul_64, per_microsecond, kSleepMicroseconds);
        g.call(gfx::fn::sleep_ticks, g.call(os::fn::div_u64, scaled, kTickScaleDivisor));
    }
    in_use.set_busy(1);
    in_use.set_index(index);
    const GuestAddr list = in_use.addr() + gfx::kListOffset;
    in_use.set_list_start(list);
    in_use.set_data_top(in_use.addr() + gfx::GfxBuffer::kSize);
    g.write_u32(cursor, list);
}
GAME_ENTRY(80075710, gfx_frame_begin)

}  // namespace game::core
