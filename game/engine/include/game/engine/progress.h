#pragma once
// The progress limit test: whether the progress marks collected so far are
// still below the limit that further bits may raise.
#include "game/entry.h"

namespace game::engine {

// The play mode in which the test always passes.
inline constexpr u8 kProgressFreeMode = 5;
inline constexpr u32 kProgressBaseLimit = 6;

#define GAME_ENGINE_PROGRESS_FUNCTIONS(X) X(80058A14, 0x104, progress_flags_below_limit, u32())
GAME_ENGINE_PROGRESS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::engine
