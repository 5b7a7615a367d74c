#pragma once
// The overlay manager, as other subsystems call it.
#include "game/entry.h"
#include "game/record.h"

namespace game::engine {

// One entry of the table of loaded overlays: the code's start, an id and two
// words whose difference, taken from the start, ends the code (+0x8 is 0 in a
// free entry).
#define GAME_ENGINE_LOADED_OVERLAY_FIELDS(FIELD, ARRAY) \
    FIELD(start, u32, 0x0)                              \
    FIELD(id, s16, 0x4)                                 \
    FIELD(base, u32, 0x8)                               \
    FIELD(end, u32, 0xC)
GAME_RECORD(LoadedOverlay, 16, GAME_ENGINE_LOADED_OVERLAY_FIELDS);
namespace var {
inline constexpr Global<s32> loaded_overlay_count{0x800DA83Cu};
} // namespace var
inline constexpr GuestAddr kLoadedOverlays = 0x800DA840u;

// Clears the loaded-overlay records and their slot list.
GAME_CALLEE(800505F0, overlay_manager_init, void())

} // namespace game::engine
