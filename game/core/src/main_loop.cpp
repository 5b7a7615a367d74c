// The main thread: it starts the fault thread, initialises every part of the
// game against the one game state, and then runs the main loop for ever. Each
// pass calls the current state function, turns the rumble requests into motor
// bits, counts the frame, updates the sound and synchronises with the graphics
// side through the frame callback.
#include "game/core/main_loop.h"

#include "game/core/boot.h"
#include "game/core/fault.h"
#include "game/core/graphics.h"
#include "game/core/heap.h"
#include "game/core/input.h"
#include "game/core/memory.h"
#include "game/core/play_modes.h"
#include "game/core/scenes.h"
#include "game/core/stages.h"
#include "game/core/view.h"
#include "game/engine/engine_block.h"
#include "game/engine/object_kinds.h"
#include "game/engine/object_types.h"
#include "game/engine/overlays.h"
#include "game/engine/view.h"
#include "game/gfx/frame.h"
#include "game/objects/draw_list.h"
#include "game/objects/frame_slots.h"
#include "game/objects/manager.h"
#include "game/sound/lifecycle.h"

namespace game::core {

namespace {

GameState state_at(const Guest& g, GuestAddr state) { return g.view<GameState>(state); }

}  // namespace

static void frame_slots_wait(Guest& g, GuestAddr state_addr) {
    const GameState state = state_at(g, state_addr);
    u8 slot = static_cast<u8>(state.frame_slot() + 1);
    if (slot >= kFrameSlotCount) slot = 0;
    state.set_frame_slot(slot);
    while (state.slot_pending(slot) != 0) {
        g.call(os::fn::recv_message, state.slot_queue_addr(slot), 0u, os::kBlock);
        state.set_slot_pending(slot, static_cast<u8>(state.slot_pending(slot) - 1));
    }
}
GAME_ENTRY(800675F0, frame_slots_wait)

static void frame_slots_init(Guest& g, GuestAddr state_addr) {
    const GameState state = state_at(g, state_addr);
    state.set_frame_slot(0);
    for (u32 k = 0; k < kFrameSlotCount; ++k) {
        state.set_slot_pending(k, 0);
        g.call(os::fn::create_message_queue, state.slot_queue_addr(k),
               state.slot_messages_addr(k * static_cast<u32>(kFrameSlotCapacity)), kFrameSlotCapacity);
    }
}
GAME_ENTRY(8006767C, frame_slots_init)

static u32 game_add_deferred_call(Guest& g, GuestAddr function, u32 argument) {
    const GameState state = g.get(var::game_state);
    const s16 count = state.deferred_count();
    if (count >= static_cast<s16>(kDeferredCallCapacity)) return 0;
    if (function == 0) {
        g.call(fn::game_assert_fail, kDeferredCallFile, kDeferredCallLine);
        return 0;  // the assertion never returns on the console
    }
    const DeferredCall call = state.deferred_call(static_cast<u32>(count));
    call.set_argument(argument);
    call.set_function(function);
    state.set_deferred_count(static_cast<s16>(count + 1));
    return 1;
}
GAME_ENTRY(80068470, game_add_deferred_call)

// Calls queued while the calls run land beyond the count read here and are
// dropped with the reset.
static void run_deferred_calls(Guest& g, GuestAddr state_addr) {
    const GameState state = state_at(g, state_addr);
    const s16 count = state.deferred_count();
    for (s16 i = 0; i < count; ++i) {
        const DeferredCall call = state.deferred_call(static_cast<u32>(i));
        g.call_address<void(u32)>(call.function(), call.argument());
    }
    state.set_deferred_count(0);
}
GAME_ENTRY(800684E8, run_deferred_calls)

static void frame_callback(Guest& g, GuestAddr state_addr) {
    const GameState state = state_at(g, state_addr);
    g.call(gfx::fn::sync_frame_message);
    g.call(fn::run_deferred_calls, state_addr);
    g.call(fn::frame_slots_wait, state_addr);
    state.set_frame_image(state.screen_image());
    g.call(fn::gfx_request_frame);
    g.call(fn::gfx_wait_frame);
}
GAME_ENTRY(80068560, frame_callback)

// The first frame after init or a scene switch: no frame of the scene is in
// flight yet, so there is nothing to wait for.
static void frame_callback_first(Guest& g, GuestAddr state_addr) {
    const GameState state = state_at(g, state_addr);
    state.set_frame_image(state.screen_image());
    g.call(fn::gfx_request_frame);
    state.set_frame_callback(decltype(fn::frame_callback)::vram);
    g.call(fn::gfx_wait_frame);
}
GAME_ENTRY(800685AC, frame_callback_first)

static void main_loop(Guest& g) {
    const GameState state = g.get(var::game_state);
    for (;;) {
        // Read again every pass: a state function changes the next pass by
        // writing a new one.
        g.call_address<void(GuestAddr)>(state.state_function(), state.addr());
        g.call(fn::rumble_update, state.input_lock() == 2 ? 1u : 0u);
        state.set_frame_counter(state.frame_counter() + 1);
        g.call(sound::fn::sound_frame_update);
        const GuestAddr callback = state.frame_callback();
        if (callback != 0) {
            g.call_address<void(GuestAddr)>(callback, state.addr());
            g.call(objects::fn::draw_banks_flip);
        }
    }
}
GAME_ENTRY(80068E24, main_loop)

static GuestAddr game_state_reset(Guest& g) {
    const GameState state = g.get(var::game_state);
    g.call(fn::fill_u16, state.addr(), GameState::kSize, 0u);
    state.set_save_pending(1);
    return state.addr();
}
GAME_ENTRY(80068ED4, game_state_reset)

static void game_init(Guest& g) {
    const GameState state = g.get(var::game_state);
    const GuestAddr s = state.addr();
    g.call(fn::game_state_reset);
    g.call(fn::heap_init);
    g.call(fn::system_start, s);
    g.call(fn::game_rand_seed, kRandomSeed);
    g.call(fn::rand_unit_seed, kRandomSeed);
    g.call(fn::frame_slots_init, s);
    g.call(fn::input_startup, s);
    g.call(fn::forget_screen_image);
    g.call(fn::pview_init, state.pview_addr());
    g.call(engine::fn::type_registry_init, s + game_state_block::kTypeRegistry);
    g.call(engine::fn::overlay_manager_init);
    g.call(engine::fn::view_init, s + game_state_block::kView);
    g.call(objects::fn::object_manager_init, s + game_state_block::kObjectManager);
    g.call(fn::stage_block_init, s + game_state_block::kStage);
    g.call(engine::fn::object_kind_table_init, state.kind_table_addr());
    g.call(objects::fn::object_queue_init, state.holding_queue_addr());
    g.call(objects::fn::draw_pools_init, s);
    state.set_frame_callback(decltype(fn::frame_callback_first)::vram);
    g.call(engine::fn::block_aa0_init, s + game_state_block::kEngineBlock);
    g.call(fn::clear_selected_destination);
    g.call(sound::fn::sound_start_audio_thread);
    state.set_frame_counter(0);
    state.set_player_slot(0);
    g.call(fn::change_game_mode, 0u, 0u, 0u);
    g.call(fn::scene_switch_state, s);
}
GAME_ENTRY(80068F10, game_init)

static void main_thread(Guest& g, u32 /*argument*/) {
    g.call(fn::start_fault_thread);
    g.call(fn::game_init);
    g.call(fn::main_loop);
}
GAME_ENTRY(80069000, main_thread)

// A level of L percent switches a motor on in L of every 100 frames; once the
// hold runs out the level falls by the decay each frame.
static void rumble_update(Guest& g, u32 off) {
    const PortBytes level = g.get(var::rumble_level);
    const PortBytes hold = g.get(var::rumble_hold);
    const PortBytes decay = g.get(var::rumble_decay);
    const PortBytes phase = g.get(var::rumble_phase);
    const PortBytes motor = g.get(var::rumble_motor);
    for (u32 i = 0; i < PortBytes::port_count; ++i) {
        u8 on = 0;
        if (off == 0) {
            if (level.port(i) > kRumbleFull) level.set_port(i, kRumbleFull);
            if (decay.port(i) > kRumbleFull) decay.set_port(i, kRumbleFull);
            u8 p = static_cast<u8>(phase.port(i) + level.port(i));
            if (p >= kRumbleFull) {
                p = static_cast<u8>(p - kRumbleFull);
                on = 1;
            }
            phase.set_port(i, p);
        }
        motor.set_port(i, on);
        if (hold.port(i) != 0) {
            hold.set_port(i, static_cast<u8>(hold.port(i) - 1));
        } else {
            level.set_port(i, decay.port(i) < level.port(i) ? static_cast<u8>(level.port(i) - decay.port(i)) : 0);
        }
    }
    g.call(fn::rumble_set_all, kControllerManager, motor.addr());
}
GAME_ENTRY(80069030, rumble_update)

}  // namespace game::core
