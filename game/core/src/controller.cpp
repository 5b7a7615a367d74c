// The controller manager and its thread. Only port 1 reaches the game: the
// other ports' reads are cleared before they are processed.
#include "game/core/controller.h"

#include "game/block_ops.h"
#include "game/core/events.h"
#include "game/core/fault.h"
#include "game/core/input.h"
#include "game/gfx/system.h"
#include "game/os_bridges.h"

namespace game::core {

namespace {

constexpr GuestAddr kControllerThreadEntry = decltype(fn::controller_thread)::vram;
constexpr u32 kProbeEvery = 16;

ControllerManager manager_at(const Guest& g, GuestAddr m) { return g.view<ControllerManager>(m); }

// A blocking receive whose message nobody reads.
void wait_message(Guest& g, GuestAddr queue) { g.call(os::fn::recv_message, queue, 0u, os::kBlock); }

// The edges, the dead zone and the motion of a pad whose current bytes are in
// place and whose previous bytes were kept at +6. `accumulate` adds the edges
// to those not yet consumed; otherwise they are this update's alone.
void finish_update(Guest& g, const PadState& pad, bool accumulate) {
    const u16 now = pad.buttons(), before = pad.previous_buttons();
    const u16 pressed = static_cast<u16>(now & ~before), released = static_cast<u16>(before & ~now);
    pad.set_pressed(accumulate ? static_cast<u16>(pad.pressed() | pressed) : pressed);
    pad.set_released(accumulate ? static_cast<u16>(pad.released() | released) : released);
    g.call(fn::pad_apply_dead_zone, pad.addr());
    pad.set_motion_x(static_cast<s8>(pad.motion_x() + (pad.stick_x() - pad.previous_stick_x())));
    pad.set_motion_y(static_cast<s8>(pad.motion_y() + (pad.stick_y() - pad.previous_stick_y())));
}

void keep_previous(const Guest& g, const PadState& pad) {
    guest_copy_ascending(g.rdram, pad.addr() + kPadBytes, pad.addr(), kPadBytes);
}

}  // namespace

static GuestAddr controller_si_lock(Guest& g, GuestAddr m) {
    GuestFrame frame(g, 0x20);
    const GuestAddr slot = frame.at(0x1C);
    g.call(os::fn::recv_message, manager_at(g, m).serial_token_queue_addr(), slot, os::kBlock);
    return g.read_u32(slot);
}
GAME_ENTRY(800744B0, controller_si_lock)

static void controller_si_unlock(Guest& g, GuestAddr m, GuestAddr queue) {
    g.call(os::fn::send_message, manager_at(g, m).serial_token_queue_addr(), queue, os::kBlock);
}
GAME_ENTRY(8007451C, controller_si_unlock)

static void controller_data_lock(Guest& g, GuestAddr m) { wait_message(g, manager_at(g, m).data_token_queue_addr()); }
GAME_ENTRY(80074588, controller_data_lock)

static void controller_data_unlock(Guest& g, GuestAddr m) {
    g.call(os::fn::send_message, manager_at(g, m).data_token_queue_addr(), 0u, os::kBlock);
}
GAME_ENTRY(800745B4, controller_data_unlock)

// Starts the motors that are asked for and sends each released one its stops;
// every 16th update without a command probes one port for its pak.
static void rumble_apply(Guest& g, GuestAddr m) {
    const ControllerManager c = manager_at(g, m);
    const GuestAddr queue = g.call(fn::controller_si_lock, m);
    u32 commands = 0;
    for (u32 i = 0; i < kPorts; ++i) {
        if (c.seen(i) == 0) continue;
        if ((c.status(i).accessory() & 1) == 0) {
            if (c.rumble_state(i) != kRumbleUnknown) c.set_rumble_state(i, kRumbleUnknown);
        } else if (c.rumble_state(i) == kRumbleReady) {
            if (c.rumble_request(i) != 0) {
                // A request back while the last stop is still owed waits for it.
                if (c.motor_stops(i) != 1) {
                    if (g.call(os::fn::motor_start, c.rumble_pak_addr(i)) == 0) c.set_motor_stops(i, kMotorStopsAfterStart);
                    else c.set_rumble_state(i, kRumbleUnknown);
                    ++commands;
                }
            } else if (c.motor_stops(i) > 0) {
                if (g.call(os::fn::motor_stop, c.rumble_pak_addr(i)) == 0)
                    c.set_motor_stops(i, static_cast<u8>(c.motor_stops(i) - 1));
                else c.set_rumble_state(i, kRumbleUnknown);
                ++commands;
            }
        }
    }
    const u32 updates = g.get(var::rumble_updates);
    if (updates % kProbeEvery == 0 && commands == 0) {
        const u32 port = (updates / kProbeEvery) % kPorts;
        if (c.seen(port) != 0 && (c.status(port).accessory() & 1) != 0) {
            switch (g.call(os::fn::motor_init, queue, c.rumble_pak_addr(port), port)) {
            case 0:
                if (c.rumble_state(port) != kRumbleReady) c.set_rumble_state(port, kRumbleReady);
                c.set_motor_stops(port, kMotorStopsAfterStart);
                break;
            case 11: c.set_rumble_state(port, kRumbleNotAPak); break;
            case 4: g.set(var::rumble_init_failures, g.get(var::rumble_init_failures) + 1); break;
            default: break;
            }
        }
    }
    g.set(var::rumble_updates, updates + 1);
    g.call(fn::controller_si_unlock, m, queue);
}
GAME_ENTRY(800745E0, rumble_apply)

static void rumble_stop_all(Guest& g, GuestAddr m) {
    const ControllerManager c = manager_at(g, m);
    const GuestAddr queue = g.call(fn::controller_si_lock, m);
    for (u32 i = 0; i < kPorts; ++i)
        if (g.call(os::fn::motor_init, queue, c.rumble_pak_addr(i), i) == 0)
            g.call(os::fn::motor_stop, c.rumble_pak_addr(i));
    g.call(fn::controller_si_unlock, m, queue);
}
GAME_ENTRY(8007480C, rumble_stop_all)

static void rumble_stop_request(Guest& g, GuestAddr m) { manager_at(g, m).set_stop_all(kStopAllUpdates); }
GAME_ENTRY(800748B0, rumble_stop_request)

static void rumble_set_port(Guest& g, GuestAddr m, u32 port, u8 request) {
    const ControllerManager c = manager_at(g, m);
    c.set_rumble_request(port, request);
    c.set_rumble_hold(kRumbleHoldRetraces);
}
GAME_ENTRY(800748C0, rumble_set_port)

static void rumble_set_all(Guest& g, GuestAddr m, GuestAddr requests) {
    const ControllerManager c = manager_at(g, m);
    for (u32 i = 0; i < kPorts; ++i) c.set_rumble_request(i, g.read_u8(requests + i));
    c.set_rumble_hold(kRumbleHoldRetraces);
}
GAME_ENTRY(800748D8, rumble_set_all)

static void controller_update_states(Guest& g, GuestAddr m) {
    const ControllerManager c = manager_at(g, m);
    g.call(fn::controller_data_lock, m);
    for (u32 i = 0; i < c.channels(); ++i) {
        const PadState pad = c.pad(i);
        const os::ContPad raw = c.raw(i);
        keep_previous(g, pad);
        switch (raw.error()) {
        case kPadErrorNone:
            guest_copy_ascending(g.rdram, pad.addr(), raw.addr(), kPadBytes);
            if (c.seen(i) == 0) c.set_seen(i, 1);
            break;
        case kPadErrorOverrun:  // the read came too late: keep the last pad
            guest_copy_ascending(g.rdram, pad.addr(), pad.addr() + kPadBytes, kPadBytes);
            break;
        case kPadErrorNoResponse:
            pad.set_buttons(0);
            pad.set_stick_x(0);
            pad.set_stick_y(0);
            pad.set_error(raw.error());
            if (c.seen(i) != 0) {
                c.set_seen(i, 0);
                c.set_rumble_state(i, kRumbleUnknown);
                c.set_motor_stops(i, kMotorStopsAfterDisconnect);
            }
            break;
        default: g.call(fn::game_assert_fail, kControllerFile, kControllerBadErrorLine); return;
        }
        finish_update(g, pad, true);
    }
    g.call(fn::controller_data_unlock, m);
}
GAME_ENTRY(80074908, controller_update_states)

static void controller_read_pads(Guest& g, GuestAddr m) {
    const ControllerManager c = manager_at(g, m);
    const GuestAddr queue = g.call(fn::controller_si_lock, m);
    g.call(os::fn::cont_start_read_data, queue);
    wait_message(g, queue);
    g.call(os::fn::cont_get_read_data, c.raw_addr(0));
    // The game plays with port 1 alone.
    guest_fill_bytes(g.rdram, c.raw_addr(1), 3 * os::ContPad::kSize, 0);
    if (c.input_frozen() != 0) guest_fill_bytes(g.rdram, c.raw_addr(0), kPorts * os::ContPad::kSize, 0);
    g.call(fn::controller_update_states, m);
    g.call(os::fn::cont_start_query, queue);
    wait_message(g, queue);
    g.call(os::fn::cont_get_query, c.status_addr(0));
    g.call(fn::controller_si_unlock, m, queue);
    u8 connected = 0;
    for (u32 i = 0; i < kPorts; ++i)
        if (c.status(i).type() == gfx::kStandardController && c.status(i).error() == kPadErrorNone)
            connected = static_cast<u8>(connected | (1u << i));
    c.set_connected(connected);
    if (g.get(var::error_state) != 0) {
        g.call(fn::rumble_stop_all, m);
    } else if (c.stop_all() != 0) {
        c.set_stop_all(static_cast<u8>(c.stop_all() - 1));
        g.call(fn::rumble_stop_all, m);
    } else if (c.rumble_hold() != 0) {
        if (c.input_frozen() == 0) {
            g.call(fn::rumble_apply, m);
            c.set_rumble_hold(static_cast<u8>(c.rumble_hold() - 1));
        }
    } else {
        g.call(fn::rumble_stop_all, m);
    }
}
GAME_ENTRY(80074AE8, controller_read_pads)

// Mode non-zero consumes the manager's states; mode 0 brings the caller's own
// states up to date from the current pads and leaves the manager's alone.
static void controller_get_states(Guest& g, GuestAddr m, GuestAddr out, u32 mode) {
    const ControllerManager c = manager_at(g, m);
    g.call(fn::controller_data_lock, m);
    for (u32 i = 0; i < kPorts; ++i) {
        const PadState mine = c.pad(i);
        const PadState theirs = g.view<PadState>(out, i);
        if (mode != 0) {
            copy_record_bytes(g.rdram, theirs.addr(), mine.addr(), PadState::kSize);
            mine.set_pressed(0);
            mine.set_motion_x(0);
            mine.set_motion_y(0);
            mine.set_released(0);
        } else {
            keep_previous(g, theirs);
            guest_copy_ascending(g.rdram, theirs.addr(), mine.addr(), kPadBytes);
            finish_update(g, theirs, false);
        }
    }
    g.call(fn::controller_data_unlock, m);
}
GAME_ENTRY(80074C88, controller_get_states)

static void controller_thread(Guest& g, GuestAddr m) {
    const ControllerManager c = manager_at(g, m);
    GuestFrame frame(g, 0x20);
    const GuestAddr slot = frame.at(0x1C);
    for (;;) {
        g.call(os::fn::recv_message, c.client_queue_addr(), slot, os::kBlock);
        const s16 type = g.read_s16(g.read_u32(slot));
        if (type == static_cast<s16>(kEventRetrace)) {
            g.call(fn::controller_read_pads, m);
        } else if (type == static_cast<s16>(kEventPreNmi)) {
            c.set_input_frozen(1);
            g.call(fn::rumble_stop_request, m);
        } else if (type == static_cast<s16>(kEventReset)) {
            break;
        }
    }
    // The game takes its node off the event manager's list here; the routine
    // that does so is not known yet. The reset message that leads here never
    // arrives in this program, so the thread simply ends.
}
GAME_ENTRY(80074E04, controller_thread)

static void start_controller_manager(Guest& g, GuestAddr m, GuestAddr serial_queue, GuestAddr event_manager, s32 id,
                                     s32 priority, GuestAddr stack_pointer) {
    const ControllerManager c = manager_at(g, m);
    guest_fill_bytes(g.rdram, m, ControllerManager::kSize, 0);
    c.set_event_manager(event_manager);
    g.call(os::fn::create_message_queue, c.client_queue_addr(), c.client_messages_addr(0),
           static_cast<s32>(ControllerManager::client_messages_count));
    g.call(fn::event_add_client, event_manager, c.client_node_addr(), c.client_queue_addr());
    g.call(os::fn::create_message_queue, c.serial_token_queue_addr(), c.serial_token_slot_addr(), 1);
    g.call(os::fn::send_message, c.serial_token_queue_addr(), serial_queue, os::kNoBlock);
    g.call(os::fn::create_message_queue, c.data_token_queue_addr(), c.data_token_slot_addr(), 1);
    g.call(os::fn::send_message, c.data_token_queue_addr(), 0u, os::kNoBlock);
    g.call(gfx::fn::controller_init_detect, serial_queue, c.connected_addr(), c.status_addr(0));
    c.set_channels(kPorts);
    g.call(os::fn::cont_set_channels, u32{kPorts});
    g.call(os::fn::create_thread, c.thread_addr(), id, kControllerThreadEntry, m, stack_pointer, priority);
    g.call(os::fn::start_thread, c.thread_addr());
}
GAME_ENTRY(80075020, start_controller_manager)

}  // namespace game::core
