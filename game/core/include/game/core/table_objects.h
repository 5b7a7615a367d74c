#pragma once
// Table-driven object types 0x406F, 0x4070, 0x466B, 0x473C and 0x473D: one
// entry, one handler and a set of state functions whose behaviour tables in
// the game's data drive: each state has an update handler, a motion record
// and a state-entry record (frame values and an optional function run on
// entry). The code here picks states and decides the transitions.
#include "game/entry.h"
#include "game/record.h"

namespace game::core {

// A state-entry record (the frame stepper reads the other bytes).
#define GAME_CORE_STATE_ENTRY_FIELDS(FIELD, ARRAY)      \
    FIELD(on_enter, GuestAddr, 0x08)     /* 0 = none */ \
    FIELD(frame_values, GuestAddr, 0x0C) /* u16 per frame */
KESTRO_RECORD(StateEntry, 20, GAME_CORE_STATE_ENTRY_FIELDS);
inline constexpr u32 kMotionRecordSize = 44;

// The tables, by kind and state (ROM data): update handlers (7 states a kind
// for set A, 4 for set B) and, per state, the motion and state-entry arrays.
inline constexpr GuestAddr kTabHandlersA = 0x800A7FA4u;
inline constexpr GuestAddr kTabMotionsA = 0x800A7F6Cu;
inline constexpr GuestAddr kTabEntriesA = 0x800A7F88u;
inline constexpr u32 kTabStatesA = 7;
inline constexpr GuestAddr kTabHandlersB = 0x800A7FDCu;
inline constexpr GuestAddr kTabMotionsB = 0x800A7F4Cu;
inline constexpr GuestAddr kTabEntriesB = 0x800A7F5Cu;
inline constexpr u32 kTabStatesB = 4;

// The sprite record's first word for every one of these types (ROM data).
inline constexpr GuestAddr kTabSpriteData = 0x800A7EF8u;
// The y velocity above which the probe step looks for ground (ROM data).
inline constexpr Global<f32> kTabLandingVelocity{0x800B1180u};
// How far in front the effect is requested (ROM data).
inline constexpr Global<f32> kTabEffectDepth{0x800B1184u};
// The y velocities above which the rising kinds turn into type 0x4008 (ROM data).
inline constexpr Global<f32> kTabCollectVelocity{0x800B1188u};
inline constexpr Global<f32> kTabSoundCollectVelocity{0x800B118Cu};

namespace var {
// A function that other code calls to create an object of type 0x4070.
inline constexpr Global<GuestAddr> object_spawn_hook{0x800F8E18u};
}  // namespace var

// A carrier keeps its rider in its work area here.
inline constexpr u32 kCarrierRiderOffset = 0x1C;

// The kind table's slots these types call: an effect request and a replacement.
inline constexpr u32 kKindSlotEffect = 4;
inline constexpr u32 kKindSlotReplace = 5;

inline constexpr u16 kTypeMarker = 0x406F;
inline constexpr u16 kTypeSpawned = 0x4070;
inline constexpr u16 kTypeSwitched = 0x466B;
inline constexpr u16 kTypeFlagged = 0x473C;
inline constexpr u16 kTypeFlaggedStill = 0x473D;
inline constexpr u16 kTypeReplacement = 0x4008;
inline constexpr u16 kTypePlayer = 0x4001;
inline constexpr u16 kTypePartner = 0x4002;
inline constexpr u16 kTypeCarrier = 0x4040;
inline constexpr u8 kPartnerStrikeState = 104;
inline constexpr u32 kSpawnGroup = 0x2000;  // group 8 of the id word
inline constexpr u32 kNoFreeInstance = 1023;
inline constexpr u32 kCollectSound = 40;
inline constexpr f32 kLaunchVelocity = -4.0f;

#define GAME_CORE_TABLE_OBJECTS_FUNCTIONS(X)                              \
    X(8006E7C8, 0x28, tabobj_entry, GuestAddr(GuestAddr))                 \
    X(8006E7F0, 0x5C, tabobj_frame_step, void(GuestAddr))                 \
    X(8006E84C, 0x124, tabobj_probe_step, u32(GuestAddr))                 \
    X(8006E970, 0x64, tabobj_detach_from_carrier, void(GuestAddr))        \
    X(8006E9D4, 0x18, tabobj_install_contact, void(GuestAddr))            \
    X(8006E9EC, 0x74, tabobj_init_4070, void(GuestAddr))                  \
    X(8006EA60, 0x130, tabobj_init_466b, void(GuestAddr))                 \
    X(8006EB90, 0x80, tabobj_request_effect, void(GuestAddr))             \
    X(8006EC10, 0x4C, tabobj_activate, void(GuestAddr))                   \
    X(8006EC5C, 0x9C, tabobj_update_wait, void(GuestAddr))                \
    X(8006ECF8, 0x50, tabobj_update_launch, void(GuestAddr))              \
    X(8006ED48, 0xAC, tabobj_update_rise_collect, void(GuestAddr))        \
    X(8006EDF4, 0x80, tabobj_contact, void(GuestAddr, GuestAddr))         \
    X(8006EE74, 0xC0, tabobj_update_fall_land, void(GuestAddr))           \
    X(8006EF34, 0x38, tabobj_update_fall, void(GuestAddr))                \
    X(8006EF6C, 0x104, tabobj_update_release, void(GuestAddr))            \
    X(8006F070, 0x6C, tabobj_set_state_a, void(GuestAddr, u32, u32, u32)) \
    X(8006F0DC, 0x9C, spawn_type_4070, GuestAddr(GuestAddr, GuestAddr))   \
    X(8006F178, 0x78, tabobj_handler, void(GuestAddr))                    \
    X(8006F1F0, 0x134, tabobj_init_406f, void(GuestAddr))                 \
    X(8006F324, 0x28, tabobj_set_state_b_1_3, void(GuestAddr))            \
    X(8006F34C, 0x20, tabobj_update_frames, void(GuestAddr))              \
    X(8006F36C, 0x50, tabobj_update_406f, void(GuestAddr))                \
    X(8006F3BC, 0x4C, tabobj_update_launch_b, void(GuestAddr))            \
    X(8006F408, 0x94, tabobj_update_sound_collect, void(GuestAddr))       \
    X(8006F49C, 0xC4, tabobj_set_state_b, void(GuestAddr, u32, u32, u32))
GAME_CORE_TABLE_OBJECTS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::core
