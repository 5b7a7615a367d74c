#pragma once
// The scrolling view of the current player slot and the stage record it
// reads, as other subsystems call them.
#include "game/entry.h"
#include "game/record.h"

namespace game::engine {

// The stage's record, set up by the game core's stage code; the fields other
// subsystems read.
#define GAME_ENGINE_STAGE_RECORD_FIELDS(FIELD, ARRAY)                                  \
    FIELD(object_scale_x, f32, 0x03C) /* scales new objects x and y */                  \
    FIELD(object_scale_y, f32, 0x040)                                                 \
    FIELD(offscreen_pass, u32, 0x110) /* the off-screen pass this stage runs */       \
    ARRAY(home, f32, 0x11C, 3)
GAME_RECORD(StageRecord, 0x128, GAME_ENGINE_STAGE_RECORD_FIELDS);

namespace var {
inline constexpr Global<GuestAddr> stage_record{0x800F843Cu};
} // namespace var

// Points the view pointer at the current slot's view record (a0 = the view
// block) and resets it.
GAME_CALLEE(8005AA68, view_init, void(GuestAddr))

} // namespace game::engine
