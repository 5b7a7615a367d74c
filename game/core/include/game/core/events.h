#pragma once
// The retrace and reset event manager's game-wide words.
#include "game/types.h"

namespace game::core {

// The measured retrace period in CPU count ticks (64-bit, high word first),
// 0 until measured; the performance meter scales by it.
inline constexpr Global<u64> kRetracePeriod{0x800A84F0u};
// The clock count of the first retrace.
inline constexpr Global<u64> kFirstRetraceCount{0x800A8508u};

} // namespace game::core
