#include "game/engine/progress.h"

#include <bit>

#include "game/core/main_loop.h"

namespace game::engine {

namespace {
// The marks word: single marks in bits 0..7 and a further count in bits 16..14;
// bits 7 and 6 also raise the limit, as do bits 28 and 29 of the save area's
// first word.
constexpr u32 kSingleMarks = 0xFF;
constexpr u32 kFurtherCountShift = 14;
constexpr u32 kFurtherCountMask = 7;
constexpr u32 kRaiseByMark7 = 1u << 7, kRaiseByMark6 = 1u << 6;
constexpr u32 kRaiseBySave28 = 1u << 28, kRaiseBySave29 = 1u << 29;
}  // namespace

static u32 progress_flags_below_limit(Guest& g) {
    const core::GameState s = g.get(core::var::game_state);
    if (s.progress_blocked() == 1) return 0;
    if (s.play_mode() == kProgressFreeMode) return 1;
    const u32 w = s.progress_marks();
    const u32 save = g.read_u32(s.save_area_addr(0));
    const u32 count = static_cast<u32>(std::popcount(w & kSingleMarks)) + ((w >> kFurtherCountShift) & kFurtherCountMask);
    const u32 limit = (w & kRaiseByMark7) != 0 || (save & kRaiseBySave28) != 0 ? kProgressBaseLimit + 1 : kProgressBaseLimit;
    if ((w & kRaiseByMark6) != 0 || (save & kRaiseBySave29) != 0) return count <= limit ? 1 : 0;
    return count < limit ? 1 : 0;
}
GAME_ENTRY(80058A14, progress_flags_below_limit)

}  // namespace game::engine
