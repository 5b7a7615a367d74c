#pragma once
// Images of any height drawn as textured quads, loaded band by band within the
// texture-memory budget; and the registry that names message queues for
// diagnostics.
#include "game/entry.h"
#include "game/record.h"

namespace game::gfx {

// A (queue, name) pair; entries are only ever cleared all at once.
#define GAME_GFX_QUEUE_NAME_FIELDS(FIELD, ARRAY) \
    FIELD(queue, GuestAddr, 0x0)                 \
    FIELD(name, GuestAddr, 0x4)
KESTRO_RECORD(QueueName, 8, GAME_GFX_QUEUE_NAME_FIELDS);
inline constexpr GuestAddr kQueueNames = 0x8010ED90u;
inline constexpr s32 kQueueNameCapacity = 100;
namespace var {
inline constexpr Global<s32> queue_name_count{0x800A9A50u};
}  // namespace var
// The name of an unregistered queue (ROM text).
inline constexpr GuestAddr kUnnamedQueue = 0x800B2F20u;

#define GAME_GFX_BANDED_FUNCTIONS(X)                                                                  \
    X(8007E200, 0x1D0, texture_draw_banded, void(GuestAddr, GuestAddr, u32, u32, s32, s32, s32, s32)) \
    X(8007E3D0, 0x3C, debug_register_queue, void(GuestAddr, GuestAddr))                               \
    X(8007E40C, 0x4C, debug_queue_name, GuestAddr(GuestAddr))                                         \
    X(8007E458, 0x18, debug_queues_clear, void())
GAME_GFX_BANDED_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::gfx
