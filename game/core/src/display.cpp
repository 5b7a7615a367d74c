// The display thread, paced by the event manager's retrace messages.
#include "game/core/display.h"

#include "game/core/boot.h"
#include "game/core/events.h"
#include "game/core/fault.h"
#include "game/core/graphics.h"
#include "game/core/scheduler.h"
#include "game/gfx/debug.h"
#include "game/native_hooks.h"
#include "game/os_bridges.h"

namespace game::core {

namespace {

constexpr GuestAddr kDisplayThreadEntry = decltype(fn::display_thread)::vram;

struct QueueName {
    GuestAddr key;
    GuestAddr name;
    s32 capacity;
};
constexpr QueueName kQueues[] = {
    {kFreeFrameQueue, 0x800B1B78, 3}, {kFramesToShowQueue, 0x800B1B88, 1}, {kDisplayRetraceQueue, 0x800B1B98, 1}};
constexpr GuestAddr kDisplayThreadName = 0x800B1BB0u;

void wait_retrace(Guest& g) { g.call(fn::wait_event_type, kDisplayRetraceQueue, u32{kEventRetrace}); }

// The port's hooks see the registers the game had; a0 to a2 survive them.
void run_frame_hooks(Guest& g) {
    const u64 a0 = g.ctx->r[kestro::kA0], a1 = g.ctx->r[kestro::kA1], a2 = g.ctx->r[kestro::kA2];
    call_native_hook(native_hooks().run_ui_callbacks, g);
    call_native_hook(native_hooks().apply_cheats, g);
    g.ctx->r[kestro::kA0] = a0;
    g.ctx->r[kestro::kA1] = a1;
    g.ctx->r[kestro::kA2] = a2;
}

}  // namespace

static void display_thread(Guest& g, u32 /*argument*/) {
    GuestAddr previous = 0;
    GuestFrame frame(g, 0x20);
    const GuestAddr slot = frame.at(0x1C);
    for (;;) {
        g.call(os::fn::recv_message, kFramesToShowQueue, slot, os::kBlock);
        const GuestAddr current = g.read_u32(slot);
        if (current == 0 || g.get(var::reset_state) != 0) {
            // Nothing to show, or the console is about to reset: keep the frame back.
            g.call(os::fn::vi_blank, 1u);
            wait_retrace(g);
        } else {
            const FrameRecord record = g.view<FrameRecord>(current);
            record.set_retraces(0);
            g.call(os::fn::vi_blank, g.get(var::screen_blank) != 0 ? 1u : 0u);
            run_frame_hooks(g);
            g.call(os::fn::vi_swap_buffer, record.framebuffer());
            g.call(fn::set_crash_framebuffer, record.framebuffer(), u32{record.width()}, kCrashScreenDepth);
            while (g.call(os::fn::vi_get_current_framebuffer) != record.framebuffer()) wait_retrace(g);
            record.set_retraces(static_cast<u8>(record.retraces() + 1));
            while (record.retraces() < record.min_retraces()) {
                wait_retrace(g);
                record.set_retraces(static_cast<u8>(record.retraces() + 1));
            }
        }
        if (previous != 0) g.call(fn::return_free_frame, previous);
        previous = current;
    }
}
GAME_ENTRY(80071974, display_thread)

static void start_display_thread(Guest& g, GuestAddr event_manager) {
    for (const QueueName& q : kQueues) g.call(gfx::fn::debug_register_queue, q.key, q.name);
    g.call(gfx::fn::debug_register_queue, kDisplayThread, kDisplayThreadName);
    for (const QueueName& q : kQueues)
        g.call(os::fn::create_message_queue, q.key, q.key + os::GuestMessageQueue::kSize, q.capacity);
    g.call(fn::event_add_client, event_manager, kDisplayClientNode, kDisplayRetraceQueue);
    g.call(fn::stack_register, kDisplayStackRecord, kDisplayStackStart, kDisplayStackRecord, 0u, kDisplayStackWarning,
           kDisplayStackName);
    g.call(os::fn::create_thread, kDisplayThread, kDisplayThreadId, kDisplayThreadEntry, 0u, kDisplayStackRecord,
           kDisplayThreadPriority);
    g.call(os::fn::start_thread, kDisplayThread);
}
GAME_ENTRY(80071B0C, start_display_thread)

}  // namespace game::core
