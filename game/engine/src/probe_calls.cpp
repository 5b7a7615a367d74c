// Probe handlers and probe calls. The world position W that a caller hands
// its handler lives on the caller's frame; handlers get the probe argument
// as the raw word the caller was given.
#include "game/engine/probe_calls.h"

#include <bit>

#include "game/engine/probe_pushout.h"
#include "game/engine/tile_access.h"
#include "game/objects/transforms.h"
#include "probe_access.h"

namespace game::engine {

namespace {

using objects::GameObject;

// W's place in a caller's frame.
inline constexpr u32 kCallerFrameSize = 0x30;
inline constexpr u32 kCallerWorldAt = 0x1C;

using Handler = void(GuestAddr, u32, u32, GuestAddr);
using ProbeFunction = void(GuestAddr, s32);

// Computes W on the caller's frame and calls handler(obj, a1, a2, &W).
void call_with_world_position(Guest& g, GuestAddr obj, u32 a1, GuestAddr handler, u32 a2) {
    GuestFrame frame(g, kCallerFrameSize);
    const GuestAddr world = frame.at(kCallerWorldAt);
    g.call(objects::fn::object_get_world_position, world, obj);
    g.call_address<Handler>(handler, obj, a1, a2, world);
}

bool probe_takes_part(Guest& g, GuestAddr obj, s32 index) { return tile_takes_part(probe_entry_of(g, obj, index).tile()); }

void call_if_probing(Guest& g, GuestAddr obj, s32 index, GuestAddr handler, u32 a2) {
    if (probe_takes_part(g, obj, index)) call_with_world_position(g, obj, static_cast<u32>(index), handler, a2);
}

// Clears a push field and hit when the tile lacks the flag (and, for the
// cancels, only while hit is set).
void drop_push(Guest& g, GuestAddr obj, s32 index, bool only_when_hit, u16 flag, bool vertical) {
    const ProbeEntry e = probe_entry_of(g, obj, index);
    if (only_when_hit && e.hit() == 0) return;
    if ((e.tile() & flag) != 0) return;
    if (vertical) e.set_push_y(0.0f);
    else e.set_push_x(0.0f);
    e.set_hit(0);
}

void store_push(const ProbeEntry& e, f32 x, f32 y) {
    e.set_push_x(x);
    e.set_push_y(y);
}
void store_push_to(Guest& g, GuestAddr v, f32 x, f32 y) { store_push(g.view<ProbeEntry>(v), x, y); }

}  // namespace

static void probe_handler_push_down(Guest& g, GuestAddr obj, s32 index, f32 arg, GuestAddr world) {
    const f32 push = g.call(fn::probe_push_down, obj, index, world);
    store_push(probe_entry_of(g, obj, index), 0.0f, arg + push);
}
GAME_ENTRY(8004CE68, probe_handler_push_down)

static void probe_handler_push_down_to(Guest& g, GuestAddr obj, s32 index, GuestAddr v, GuestAddr world) {
    store_push_to(g, v, 0.0f, g.call(fn::probe_push_down, obj, index, world));
}
GAME_ENTRY(8004CEC4, probe_handler_push_down_to)

static void probe_handler_push_up_sloped(Guest& g, GuestAddr obj, s32 index, f32 arg, GuestAddr world) {
    const f32 push = g.call(fn::probe_push_up_sloped, obj, index, world);
    store_push(probe_entry_of(g, obj, index), 0.0f, arg + push);
}
GAME_ENTRY(8004CEF8, probe_handler_push_up_sloped)

static void probe_handler_push_up_to(Guest& g, GuestAddr obj, s32 index, GuestAddr v, GuestAddr world) {
    store_push_to(g, v, 0.0f, g.call(fn::probe_push_up, obj, index, world));
}
GAME_ENTRY(8004CF54, probe_handler_push_up_to)

static void probe_handler_push_right_flagged(Guest& g, GuestAddr obj, s32 index, f32 arg, GuestAddr world) {
    const f32 push = g.call(fn::probe_push_right_flagged, obj, index, world);
    store_push(probe_entry_of(g, obj, index), arg + push, 0.0f);
}
GAME_ENTRY(8004CF88, probe_handler_push_right_flagged)

static void probe_handler_wall_test_right(Guest& g, GuestAddr obj, s32 index, f32 d, GuestAddr world) {
    store_push(probe_entry_of(g, obj, index), g.call(fn::probe_wall_test_right, obj, index, d, world), 0.0f);
}
GAME_ENTRY(8004CFE4, probe_handler_wall_test_right)

static void probe_handler_push_right_to(Guest& g, GuestAddr obj, s32 index, GuestAddr v, GuestAddr world) {
    store_push_to(g, v, g.call(fn::probe_push_right, obj, index, world), 0.0f);
}
GAME_ENTRY(8004D038, probe_handler_push_right_to)

static void probe_handler_push_left_flagged(Guest& g, GuestAddr obj, s32 index, f32 arg, GuestAddr world) {
    const f32 push = g.call(fn::probe_push_left_flagged, obj, index, world);
    store_push(probe_entry_of(g, obj, index), arg + push, 0.0f);
}
GAME_ENTRY(8004D06C, probe_handler_push_left_flagged)

static void probe_handler_wall_test_left(Guest& g, GuestAddr obj, s32 index, f32 d, GuestAddr world) {
    store_push(probe_entry_of(g, obj, index), g.call(fn::probe_wall_test_left, obj, index, d, world), 0.0f);
}
GAME_ENTRY(8004D0C8, probe_handler_wall_test_left)

static void probe_handler_push_left_to(Guest& g, GuestAddr obj, s32 index, GuestAddr v, GuestAddr world) {
    store_push_to(g, v, g.call(fn::probe_push_left, obj, index, world), 0.0f);
}
GAME_ENTRY(8004D11C, probe_handler_push_left_to)

static void terrain_probe_call(Guest& g, GuestAddr obj, s32 index, GuestAddr handler, f32 arg) {
    call_if_probing(g, obj, index, handler, std::bit_cast<u32>(arg));
}
GAME_ENTRY(8004D150, terrain_probe_call)

static void object_call_with_world_position(Guest& g, GuestAddr obj, u32 a1, GuestAddr handler, u32 arg) {
    call_with_world_position(g, obj, a1, handler, arg);
}
GAME_ENTRY(8004D1F0, object_call_with_world_position)

static void terrain_probe_call_alt(Guest& g, GuestAddr obj, s32 index, GuestAddr handler, f32 arg) {
    call_if_probing(g, obj, index, handler, std::bit_cast<u32>(arg));
}
GAME_ENTRY(8004D23C, terrain_probe_call_alt)

static void object_call_with_world_position_alt(Guest& g, GuestAddr obj, u32 a1, GuestAddr handler, u32 arg) {
    call_with_world_position(g, obj, a1, handler, arg);
}
GAME_ENTRY(8004D2DC, object_call_with_world_position_alt)

static void terrain_probe_call_with_entry(Guest& g, GuestAddr obj, s32 index, GuestAddr handler) {
    call_if_probing(g, obj, index, handler, probe_entry_of(g, obj, index).addr());
}
GAME_ENTRY(8004D328, terrain_probe_call_with_entry)

// The push stays stored: every call while hit is set moves the object again.
static void terrain_probe_push(Guest& g, GuestAddr obj, s32 index) {
    const ProbeEntry e = probe_entry_of(g, obj, index);
    if (e.hit() == 0) return;
    const GameObject o = g.view<GameObject>(obj);
    o.set_pos(0, o.pos(0) + e.push_x());
    o.set_pos(1, o.pos(1) + e.push_y());
}
GAME_ENTRY(8004D3C4, terrain_probe_push)

static void probe_cancel_vertical_push(Guest& g, GuestAddr obj, s32 index) {
    drop_push(g, obj, index, true, kTileFlagBit1, true);
}
GAME_ENTRY(8004D414, probe_cancel_vertical_push)

static void probe_drop_vertical_push(Guest& g, GuestAddr obj, s32 index) {
    drop_push(g, obj, index, false, kTileFlagBit1, true);
}
GAME_ENTRY(8004D470, probe_drop_vertical_push)

static void probe_cancel_horizontal_push(Guest& g, GuestAddr obj, s32 index) {
    drop_push(g, obj, index, true, kTileFlagBit0, false);
}
GAME_ENTRY(8004D4C0, probe_cancel_horizontal_push)

static void probe_drop_horizontal_push(Guest& g, GuestAddr obj, s32 index) {
    drop_push(g, obj, index, false, kTileFlagBit0, false);
}
GAME_ENTRY(8004D51C, probe_drop_horizontal_push)

static void probe_cancel_horizontal_push_alt(Guest& g, GuestAddr obj, s32 index) {
    drop_push(g, obj, index, true, kTileFlagBit0, false);
}
GAME_ENTRY(8004D56C, probe_cancel_horizontal_push_alt)

static void probe_drop_horizontal_push_alt(Guest& g, GuestAddr obj, s32 index) {
    drop_push(g, obj, index, false, kTileFlagBit0, false);
}
GAME_ENTRY(8004D5C8, probe_drop_horizontal_push_alt)

// The handler gets only the object and the probe index: a2 and a3 stay as
// they were (a2 still holds the handler's vram).
static void terrain_probe_call_then_push(Guest& g, GuestAddr obj, s32 index, GuestAddr handler) {
    if (!probe_takes_part(g, obj, index)) return;
    g.call_address<ProbeFunction>(handler, obj, index);
    g.call(fn::terrain_probe_push, obj, index);
}
GAME_ENTRY(8004D618, terrain_probe_call_then_push)

static void call_then_probe_push(Guest& g, GuestAddr obj, s32 index, GuestAddr handler) {
    g.call_address<ProbeFunction>(handler, obj, index);
    g.call(fn::terrain_probe_push, obj, index);
}
GAME_ENTRY(8004D698, call_then_probe_push)

}  // namespace game::engine
