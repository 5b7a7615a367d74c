#pragma once
// Probe handlers and probe calls: object code resolves its terrain contacts
// probe by probe. A probe caller hands a handler (named by vram) the object's
// world position when the probe's tile takes part in collision; the handlers
// run one push-out and store its result in the probe entry's push fields;
// terrain_probe_push moves the object by the stored push, and the cancel
// functions drop pushes into tiles that lack a flag.
#include "game/entry.h"

namespace game::engine {

// Handlers: a0 = object, a1 = probe index, a2 = the argument (a float in a2)
// or, for the _to handlers, the address V of a probe entry or of a record laid
// out like one, a3 = address of the world position.
#define GAME_ENGINE_PROBE_CALLS_FUNCTIONS(X)                                                     \
    X(8004CE68, 0x5C, probe_handler_push_down, void(GuestAddr, s32, f32, GuestAddr))             \
    X(8004CEC4, 0x34, probe_handler_push_down_to, void(GuestAddr, s32, GuestAddr, GuestAddr))    \
    X(8004CEF8, 0x5C, probe_handler_push_up_sloped, void(GuestAddr, s32, f32, GuestAddr))        \
    X(8004CF54, 0x34, probe_handler_push_up_to, void(GuestAddr, s32, GuestAddr, GuestAddr))      \
    X(8004CF88, 0x5C, probe_handler_push_right_flagged, void(GuestAddr, s32, f32, GuestAddr))    \
    X(8004CFE4, 0x54, probe_handler_wall_test_right, void(GuestAddr, s32, f32, GuestAddr))       \
    X(8004D038, 0x34, probe_handler_push_right_to, void(GuestAddr, s32, GuestAddr, GuestAddr))   \
    X(8004D06C, 0x5C, probe_handler_push_left_flagged, void(GuestAddr, s32, f32, GuestAddr))     \
    X(8004D0C8, 0x54, probe_handler_wall_test_left, void(GuestAddr, s32, f32, GuestAddr))        \
    X(8004D11C, 0x34, probe_handler_push_left_to, void(GuestAddr, s32, GuestAddr, GuestAddr))    \
    X(8004D150, 0xA0, terrain_probe_call, void(GuestAddr, s32, GuestAddr, f32))                  \
    X(8004D1F0, 0x4C, object_call_with_world_position, void(GuestAddr, u32, GuestAddr, u32))     \
    X(8004D23C, 0xA0, terrain_probe_call_alt, void(GuestAddr, s32, GuestAddr, f32))              \
    X(8004D2DC, 0x4C, object_call_with_world_position_alt, void(GuestAddr, u32, GuestAddr, u32)) \
    X(8004D328, 0x9C, terrain_probe_call_with_entry, void(GuestAddr, s32, GuestAddr))            \
    X(8004D3C4, 0x50, terrain_probe_push, void(GuestAddr, s32))                                  \
    X(8004D414, 0x5C, probe_cancel_vertical_push, void(GuestAddr, s32))                          \
    X(8004D470, 0x50, probe_drop_vertical_push, void(GuestAddr, s32))                            \
    X(8004D4C0, 0x5C, probe_cancel_horizontal_push, void(GuestAddr, s32))                        \
    X(8004D51C, 0x50, probe_drop_horizontal_push, void(GuestAddr, s32))                          \
    X(8004D56C, 0x5C, probe_cancel_horizontal_push_alt, void(GuestAddr, s32))                    \
    X(8004D5C8, 0x50, probe_drop_horizontal_push_alt, void(GuestAddr, s32))                      \
    X(8004D618, 0x80, terrain_probe_call_then_push, void(GuestAddr, s32, GuestAddr))             \
    X(8004D698, 0x30, call_then_probe_push, void(GuestAddr, s32, GuestAddr))
GAME_ENGINE_PROBE_CALLS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::engine
