// The boot: the entry clears the uninitialised data and jumps to the boot
// routine on the boot stack; the boot routine clears the rest of RAM and
// starts the idle thread; the idle thread sets the video up and starts the
// main thread, then becomes the runtime's idle loop at the lowest priority.
#include "game/core/boot.h"

#include "game/block_ops.h"
#include "game/core/display.h"
#include "game/core/events.h"
#include "game/core/graphics.h"
#include "game/core/loader.h"
#include "game/core/main_loop.h"
#include "game/core/scheduler.h"
#include "game/gfx/frame.h"
#include "game/gfx/memory.h"
#include "game/memory_map.h"
#include "game/native_hooks.h"
#include "game/os_bridges.h"

namespace game::core {

namespace {

// Thread entries, as the thread bridges take them.
constexpr GuestAddr kIdleThreadEntry = decltype(fn::idle_thread)::vram;
constexpr GuestAddr kMainThreadEntry = decltype(fn::main_thread)::vram;

// The BSS clear writes pairs of words; its counter starts at 385,000 and is
// tested after each pair, so the pair written at 0 is the last: 48,126 pairs.
constexpr u32 kBssClearBytes = (385000u / 8u + 1u) * 8u;
static_assert(kBssStart + kBssClearBytes == kBssEnd);

// Registers a thread stack the way every start-up routine does.
void register_stack(Guest& g, GuestAddr record, GuestAddr start, s32 warning, GuestAddr name) {
    g.call(fn::stack_register, record, start, record, 0u, warning, name);
}

}  // namespace

static void game_entry(Guest& g) {
    guest_fill_bytes(g.rdram, kBssStart, kBssClearBytes, 0);
    kestro::set_reg_u32(*g.ctx, kestro::kSp, kBootStackRecord);
    g.call(fn::game_boot);
}
GAME_ENTRY(80000400, game_entry)

static void idle_thread(Guest& g, u32 argument) {
    call_native_hook(native_hooks().remember_rdram_base, g);
    g.call(os::fn::noop_create_vi_manager, kViManagerPriority);
    g.call(fn::set_vi_mode_for_tv);
    g.call(os::fn::vi_set_special_features, kViSpecialFeatures);
    g.call(os::fn::vi_blank, 1u);
    g.call(os::fn::create_pi_manager, kPiManagerPriority, kPiManagerQueue, kPiManagerMessages, kPiManagerMessageCount);
    register_stack(g, kMainStackRecord, kMainStackStart, kMainStackWarning, kMainStackName);
    g.call(os::fn::create_thread, kMainThread, kMainThreadId, kMainThreadEntry, argument, kMainStackRecord,
           kMainThreadPriority);
    g.call(os::fn::start_thread, kMainThread);
    // Leaves the processor to the main thread and every thread it starts.
    g.call(os::fn::set_thread_priority, 0u, 0);
    os::run_idle_loop(g);
}
GAME_ENTRY(80067284, idle_thread)

static void set_vi_mode_for_tv(Guest& g) {
    switch (g.get(kTvType)) {
    case 0: g.call(os::fn::vi_set_mode, kViModeTv0); break;
    case 1: g.call(os::fn::vi_set_mode, kViModeTv1); break;
    case 2: g.call(os::fn::vi_set_mode, kViModeTv2); break;
    default: break;  // a TV type the game does not know keeps the mode it has
    }
}
GAME_ENTRY(80067390, set_vi_mode_for_tv)

static void boot_clear_ram(Guest& g) { g.call(gfx::fn::zero_bytes, kBssEnd, g.get(kMemorySize) - (kBssEnd - kRdramStart)); }
GAME_ENTRY(80067400, boot_clear_ram)

static void game_boot(Guest& g) {
    register_stack(g, kBootStackRecord, kBootStackStart, gfx::kStackNotChecked, kBootStackName);
    g.call(os::fn::noop_boot_init);
    g.call(fn::boot_clear_ram);
    register_stack(g, kIdleStackRecord, kIdleStackStart, kIdleStackWarning, kIdleStackName);
    g.call(os::fn::create_thread, kIdleThread, kIdleThreadId, kIdleThreadEntry, 0u, kIdleStackRecord, kIdleThreadPriority);
    g.call(os::fn::start_thread, kIdleThread);
}
GAME_ENTRY(8006743C, game_boot)

static void set_display_segments(Guest& g) {
    g.get(gfx::var::cpu_segment_table).set_base(0, 0u);
    g.get(gfx::var::cpu_segment_table).set_base(1, kHeapPhysicalStart);
}
GAME_ENTRY(80067508, set_display_segments)

static void create_boot_queues(Guest& g) {
    g.call(os::fn::create_message_queue, kBootQueueA, kBootQueueAMessages, 1);
    g.call(os::fn::create_message_queue, kBootQueueB, kBootQueueBMessages, 1);
    g.call(os::fn::set_event_message, os::kEventSi, kBootQueueB, 1u);
}
GAME_ENTRY(80067530, create_boot_queues)

static void system_start(Guest& g, GuestAddr state) {
    g.call(fn::create_boot_queues);
    g.call(fn::set_display_segments);
    g.call(fn::start_loader_thread);
    register_stack(g, kEventStackRecord, kEventStackStart, kEventStackWarning, kEventStackName);
    g.call(fn::start_event_manager, kEventManager, kEventStackRecord, kEventManagerPriority, 1u);
    g.call(fn::start_display_thread, kEventManager);
    g.call(fn::frame_pool_init, kFrameRecordCount, kFrameRecords);
    g.call(fn::start_system_threads, kEventManager);
    g.call(fn::start_gfx_thread);
    g.call(gfx::fn::gfx_init, state + game_state_block::kFrameDescriptor);
    g.set(gfx::var::draw_list, kDrawBuffer);
    g.set(gfx::var::draw_list_count, kDrawBufferCount);
}
GAME_ENTRY(800676F8, system_start)

// Appends the record to the stack list and fills the stack with its fill word.
static void stack_register(Guest& g, GuestAddr record, GuestAddr start, GuestAddr end, u32 fill, s32 warning,
                           GuestAddr name) {
    if (record == 0) {
        g.set(gfx::var::stack_list_head, 0u);
        return;
    }
    const gfx::StackRecord r = g.view<gfx::StackRecord>(record);
    r.set_start(start);
    r.set_end(end);
    r.set_fill(fill);
    r.set_warning(warning);
    r.set_name(name);
    const GuestAddr tail = g.get(gfx::var::stack_list_tail);
    r.set_next(0);
    r.set_prev(tail);
    if (tail != 0) g.view<gfx::StackRecord>(tail).set_next(record);
    g.set(gfx::var::stack_list_tail, record);
    if (g.get(gfx::var::stack_list_head) == 0) g.set(gfx::var::stack_list_head, record);

    if (warning == gfx::kStackNotChecked || start >= end) return;
    // Only the words inside the game's 8 MB are filled: a range reaching
    // outside it would write over memory no stack can live in.
    GuestAddr word = start;
    if (word < kRdramStart) word += (kRdramStart - word + 3u) & ~3u;
    const GuestAddr stop = end < kRdramEnd ? end : kRdramEnd;
    for (; word < stop && word <= kRdramEnd - 4u; word += 4u) g.write_u32(word, fill);
}
GAME_ENTRY(80081910, stack_register)

}  // namespace game::core
