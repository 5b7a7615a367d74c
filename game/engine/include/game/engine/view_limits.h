#pragma once
// Questions a camera function asks before it moves the view: whether the step
// would carry an edge of the visible area past the stage's limits, and whether
// the moved corners would still lie on map cells. Nothing moves here.
#include "game/entry.h"

namespace game::engine {

// Margins and step thresholds (ROM data).
inline constexpr Global<f32> kLimitLowMargin{0x800B0BB0u};
inline constexpr Global<f32> kLimitHighMargin{0x800B0BB4u};
inline constexpr Global<f32> kLimitXStepA{0x800B0BB8u};
inline constexpr Global<f32> kLimitXStepB{0x800B0BBCu};
inline constexpr Global<f32> kLimitXStepC{0x800B0BC0u};
inline constexpr Global<f32> kLimitYStepA{0x800B0BC4u};
inline constexpr Global<f32> kLimitYStepB{0x800B0BC8u};
inline constexpr Global<f32> kLimitYStepC{0x800B0BCCu};
inline constexpr Global<f32> kLimitZStepLow{0x800B0BD0u};
inline constexpr Global<f32> kLimitZStepHigh{0x800B0BD4u};
inline constexpr Global<f32> kCornerStepHigh{0x800B0BD8u};
inline constexpr Global<f32> kCornerStepLow{0x800B0BDCu};

#define GAME_ENGINE_VIEW_LIMITS_FUNCTIONS(X)                       \
    X(80059B78, 0x38, view_edge_past_low, u32(f32, f32, f32))      \
    X(80059BB0, 0x38, view_edge_past_high, u32(f32, f32, f32))     \
    X(80059BE8, 0xBC, view_move_hits_limit_x, u32(GuestAddr, f32)) \
    X(80059CA4, 0xBC, view_move_hits_limit_y, u32(GuestAddr, f32)) \
    X(80059D60, 0x8C, view_move_hits_limit_z, u32(GuestAddr, f32)) \
    X(80059DEC, 0xD0, view_corners_on_tiles, u32(GuestAddr, f32, f32))
GAME_ENGINE_VIEW_LIMITS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::engine
