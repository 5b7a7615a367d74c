// The retrace and reset event manager. Its thread runs above every client, so
// each broadcast reaches all of them before any of them runs.
#include "game/core/events.h"

#include "game/gfx/debug.h"
#include "game/gfx/time.h"

namespace game::core {

namespace {

constexpr GuestAddr kEventThreadEntry = decltype(fn::event_thread)::vram;

// Half a second in clock ticks, computed as the game does.
constexpr u64 kTicksPerMicrosecondDivisor = 15625;
constexpr u64 kResetDelayMicroseconds = 500000;
constexpr u64 kTickScaleDivisor = 64;

EventManager manager_at(const Guest& g, GuestAddr record) { return g.view<EventManager>(record); }

void set_reset_state(const Guest& g, const EventManager& m, u8 state) {
    m.set_reset_state(state);
    g.set(var::reset_state, u32{state});
}

}  // namespace

static void event_add_client(Guest& g, GuestAddr record, GuestAddr node, GuestAddr queue) {
    const u32 mask = g.call(os::fn::noop_interrupt_mask, 1u);
    const EventClient client = g.view<EventClient>(node);
    client.set_queue(queue);
    client.set_next(manager_at(g, record).clients());
    manager_at(g, record).set_clients(node);
    g.call(os::fn::noop_interrupt_mask, mask);
}
GAME_ENTRY(80075120, event_add_client)

// A client whose queue is full misses the message.
static void event_broadcast(Guest& g, GuestAddr record, GuestAddr message) {
    for (GuestAddr node = manager_at(g, record).clients(); node != 0; node = g.view<EventClient>(node).next())
        g.call(os::fn::send_message, g.view<EventClient>(node).queue(), message, os::kNoBlock);
}
GAME_ENTRY(800751FC, event_broadcast)

static void event_on_prenmi(Guest& g, GuestAddr record) {
    const EventManager m = manager_at(g, record);
    set_reset_state(g, m, 1);
    const u64 now = g.call(os::fn::get_time);
    m.set_reset_pressed_at(now);
    g.set(var::reset_pressed_at, now);
    const u64 per_microsecond = g.call(os::fn::div_u64, g.get(gfx::kClockRate), kTicksPerMicrosecondDivisor);
    const u64 scaled = g.call(os::fn::mul_64, per_microsecond, kResetDelayMicroseconds);
    const u64 countdown = g.call(os::fn::div_u64, scaled, kTickScaleDivisor);
    g.call(os::fn::set_timer, m.reset_timer_addr(), countdown, u64{0}, m.queue_addr(), kResetTimerMessage);
    g.call(fn::event_broadcast, record, m.prenmi_type_addr());
}
GAME_ENTRY(8007524C, event_on_prenmi)

static void check_all_stacks(Guest& g) { g.call(gfx::fn::stack_check, 0u); }
GAME_ENTRY(80075328, check_all_stacks)

static void event_on_reset_timer(Guest& g, GuestAddr record) {
    const EventManager m = manager_at(g, record);
    set_reset_state(g, m, 2);
    g.call(fn::event_broadcast, record, m.reset_type_addr());
    g.call(fn::check_all_stacks);
}
GAME_ENTRY(80075348, event_on_reset_timer)

// The period is measured between the first two retraces, and never again.
static void event_on_retrace(Guest& g, GuestAddr record) {
    if (g.get(var::retrace_period) == 0) {
        const u64 now = g.call(os::fn::get_time);
        if (g.get(var::first_retrace_at) != 0) {
            g.set(var::retrace_period, now - g.get(var::first_retrace_at));
            g.set(var::retrace_period_copy, g.get(var::retrace_period));
        } else {
            g.set(var::first_retrace_at, now);
        }
    }
    g.set(var::retrace_count, g.get(var::retrace_count) + 1);
    g.call(fn::event_broadcast, record, manager_at(g, record).retrace_type_addr());
}
GAME_ENTRY(80075388, event_on_retrace)

// Ends after the reset timer: the console resets then.
static void event_thread(Guest& g, GuestAddr record) {
    const EventManager m = manager_at(g, record);
    GuestFrame frame(g, 0x20);
    const GuestAddr slot = frame.at(0x1C);
    for (;;) {
        g.call(os::fn::recv_message, m.queue_addr(), slot, os::kBlock);
        switch (g.read_u32(slot)) {
        case kRetraceMessage: g.call(fn::event_on_retrace, record); break;
        case kPreNmiMessage: g.call(fn::event_on_prenmi, record); break;
        case kResetTimerMessage: g.call(fn::event_on_reset_timer, record); return;
        default: break;
        }
    }
}
GAME_ENTRY(80075468, event_thread)

static void start_event_manager(Guest& g, GuestAddr record, GuestAddr stack_pointer, s32 priority, u32 retraces) {
    const EventManager m = manager_at(g, record);
    m.set_clients(0);
    m.set_retrace_type(kEventRetrace);
    m.set_prenmi_type(kEventPreNmi);
    m.set_reset_type(kEventReset);
    m.set_reset_state(0);
    m.set_reset_pressed_at(0);
    g.call(os::fn::create_message_queue, m.queue_addr(), m.messages_addr(0), static_cast<s32>(EventManager::messages_count));
    g.call(os::fn::set_event_message, kEventPreNmiNumber, m.queue_addr(), kPreNmiMessage);
    g.call(os::fn::vi_set_event, m.queue_addr(), kRetraceMessage, retraces & 0xFFu);
    g.call(os::fn::create_thread, m.thread_addr(), kEventThreadId, kEventThreadEntry, record, stack_pointer, priority);
    g.call(os::fn::start_thread, m.thread_addr());
}
GAME_ENTRY(800755E0, start_event_manager)

// Waits for a message of one type on a client queue; others are dropped.
static void wait_event_type(Guest& g, GuestAddr queue, u32 type) {
    GuestFrame frame(g, 0x20);
    const GuestAddr slot = frame.at(0x1C);
    do {
        g.call(os::fn::recv_message, queue, slot, os::kBlock);
    } while (g.read_s16(g.read_u32(slot)) != static_cast<s16>(type));
}
GAME_ENTRY(800756A8, wait_event_type)

}  // namespace game::core
