#pragma once
// The hook record: per player slot, the stage's object types plug stage-wide
// behaviour into the engine through it: per-frame functions the object pass
// calls, two vectors pushed into objects' next move, the light effect's flag,
// level and shape, and three slots holding at most one object per type.
// objects::var::hook_record names the current one.
#include "game/entry.h"
#include "game/record.h"

namespace game::engine {

#define GAME_ENGINE_HOOK_RECORD_FIELDS(FIELD, ARRAY)                                    \
    FIELD(hook_block, GuestAddr, 0x00) /* a block an object type publishes */           \
    FIELD(frame_hook, GuestAddr, 0x04) /* called once a frame, no argument; 0 = none */ \
    FIELD(stage_word, u32, 0x34)       /* cleared at stage start */                     \
    FIELD(list_hook, GuestAddr, 0x38)  /* called with the active list; 0 = none */      \
    ARRAY(move_add, f32, 0x3C, 3)                                                       \
    ARRAY(move_scale, f32, 0x48, 3)                                                     \
    FIELD(light_hook, GuestAddr, 0x58) /* called with 0 and 1 while a player exists */  \
    FIELD(light_on, u8, 0x5C)                                                           \
    FIELD(light_level, u8, 0x5D) /* base brightness of the managed colours */           \
    ARRAY(light_shape_x, f32, 0x60, 24)                                                 \
    ARRAY(light_shape_y, f32, 0xC0, 24)                                                 \
    ARRAY(slots, GuestAddr, 0x120, 3) /* at most one object per type id; 0 = empty */
KESTRO_RECORD(HookRecord, 300, GAME_ENGINE_HOOK_RECORD_FIELDS);

inline constexpr u32 kHookSlotCount = 3;
// Stage record light_flags: the light effect is on, and its level selector
// (0: 255, 1: 50, 2: 70, 3: the level stays as it was).
inline constexpr u32 kStageLightOn = 1u << 29;
inline constexpr u32 kStageLightLevelShift = 27;
inline constexpr u32 kStageLightLevelMask = 3;
inline constexpr u8 kLightLevels[] = {255, 50, 70};

#define GAME_ENGINE_HOOK_RECORD_FUNCTIONS(X)                       \
    X(800581F0, 0x58, hook_record_reset_vectors, void())           \
    X(80058248, 0x48, object_apply_hook_vectors, void(GuestAddr))  \
    X(80058290, 0x3C, objects_apply_hook_vectors, void(GuestAddr)) \
    X(80058958, 0x14, hook_record_flag_5c, u32())                  \
    X(8005896C, 0xA8, hook_record_light_setup, void())             \
    X(80058B18, 0x2C, hook_slots_clear, void())                    \
    X(80058B44, 0x54, hook_slots_find_type, GuestAddr(u32))        \
    X(80058B98, 0x78, hook_slots_add, u32(GuestAddr))              \
    X(80058C10, 0x6C, hook_slots_remove, u32(GuestAddr))           \
    X(80058C7C, 0x44, hook_record_init, void())
GAME_ENGINE_HOOK_RECORD_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::engine
