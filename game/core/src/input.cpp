// The game's pads: start-up, the per-frame snapshot and the pad accessors.
#include "game/core/input.h"

#include "game/core/main_loop.h"
#include "game/core/memory.h"
#include "game/core/serial.h"

namespace game::core {

namespace {

constexpr GuestAddr kPadSnapshot = decltype(fn::pad_snapshot)::vram;

s32 dead_zoned(s8 v) {
    if (v > kDeadZone) return v - kDeadZone > kStickLimit ? kStickLimit : v - kDeadZone;
    if (v < -kDeadZone) return v + kDeadZone < -kStickLimit ? -kStickLimit : v + kDeadZone;
    return 0;
}

PadState pad_at(const Guest& g, GuestAddr pad) { return g.view<PadState>(pad); }

}  // namespace

// Only ports 1 and 2 are handed out; 3 and 4 stay in the game's copy.
static void pad_snapshot(Guest& g, GuestAddr players) {
    g.call(fn::controller_read_all);
    for (u32 i = 0; i < kPlayerCount; ++i) {
        const GuestAddr player = kPlayerPads + i * PadState::kSize;
        copy_record_bytes(g.rdram, player, kGamePads + i * PadState::kSize, PadState::kSize);
        g.write_u32(players + 4 * i, player);
    }
}
GAME_ENTRY(80064920, pad_snapshot)

static void pad_poll(Guest& g, GuestAddr state) {
    const GameState s = g.view<GameState>(state);
    g.call_address<void(GuestAddr)>(s.poll_function(), s.player1_pad_addr());
}
GAME_ENTRY(80064AA8, pad_poll)

static void input_startup(Guest& g, GuestAddr state) {
    const GameState s = g.view<GameState>(state);
    g.call(fn::fill_u16, s.player1_pad_addr(), 16u, 0u);
    g.call(fn::start_serial_interface);
    s.set_poll_function(kPadSnapshot);
}
GAME_ENTRY(80064AD4, input_startup)

static void input_noop(Guest&) {}
GAME_ENTRY(8007FB00, input_noop)

static void pad_clear_events(Guest& g, GuestAddr pad) {
    const PadState p = pad_at(g, pad);
    p.set_pressed(0);
    p.set_motion_x(0);
    p.set_motion_y(0);
    p.set_released(0);
}
GAME_ENTRY(8007FB08, pad_clear_events)

static u32 pad_held_equals(Guest& g, GuestAddr pad, u16 buttons) { return pad_at(g, pad).buttons() == buttons ? 1 : 0; }
GAME_ENTRY(8007FB1C, pad_held_equals)

// Every given button released since the last consume (none given: true).
static u32 pad_released_all(Guest& g, GuestAddr pad, u16 buttons) {
    return (pad_at(g, pad).released() & buttons) == buttons ? 1 : 0;
}
GAME_ENTRY(8007FB6C, pad_released_all)

static u16 pad_get_held(Guest& g, GuestAddr pad) { return pad_at(g, pad).buttons(); }
GAME_ENTRY(8007FB88, pad_get_held)

static u16 pad_get_pressed(Guest& g, GuestAddr pad) { return pad_at(g, pad).pressed(); }
GAME_ENTRY(8007FB90, pad_get_pressed)

static s8 pad_get_stick_x(Guest& g, GuestAddr pad) { return pad_at(g, pad).stick_x(); }
GAME_ENTRY(8007FB98, pad_get_stick_x)

static s8 pad_get_stick_y(Guest& g, GuestAddr pad) { return pad_at(g, pad).stick_y(); }
GAME_ENTRY(8007FBA0, pad_get_stick_y)

static void pad_set_adjusted_stick(Guest& g, GuestAddr pad, s32 x, s32 y) {
    pad_at(g, pad).set_dead_zone_x(static_cast<s8>(x));
    pad_at(g, pad).set_dead_zone_y(static_cast<s8>(y));
}
GAME_ENTRY(8007FBA8, pad_set_adjusted_stick)

static s8 pad_get_adjusted_x(Guest& g, GuestAddr pad) { return pad_at(g, pad).dead_zone_x(); }
GAME_ENTRY(8007FBB4, pad_get_adjusted_x)

static s8 pad_get_adjusted_y(Guest& g, GuestAddr pad) { return pad_at(g, pad).dead_zone_y(); }
GAME_ENTRY(8007FBBC, pad_get_adjusted_y)

static s8 pad_get_adjusted_x_call(Guest& g, GuestAddr pad) { return g.call(fn::pad_get_adjusted_x, pad); }
GAME_ENTRY(8007FBC4, pad_get_adjusted_x_call)

static s8 pad_get_adjusted_y_call(Guest& g, GuestAddr pad) { return g.call(fn::pad_get_adjusted_y, pad); }
GAME_ENTRY(8007FBE4, pad_get_adjusted_y_call)

static s8 pad_get_motion_x(Guest& g, GuestAddr pad) { return pad_at(g, pad).motion_x(); }
GAME_ENTRY(8007FC04, pad_get_motion_x)

static s8 pad_get_motion_y(Guest& g, GuestAddr pad) { return pad_at(g, pad).motion_y(); }
GAME_ENTRY(8007FC0C, pad_get_motion_y)

static void pad_apply_dead_zone(Guest& g, GuestAddr pad) {
    const PadState p = pad_at(g, pad);
    g.call(fn::pad_set_adjusted_stick, pad, dead_zoned(p.stick_x()), dead_zoned(p.stick_y()));
}
GAME_ENTRY(8007FC14, pad_apply_dead_zone)

}  // namespace game::core
