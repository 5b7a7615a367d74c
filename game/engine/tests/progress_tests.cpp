// The progress limit test over the marks word, the extension bits and the two
// game-state values that decide it outright.
#include <gtest/gtest.h>

#include "game/core/main_loop.h"
#include "game/engine/functions.h"
#include "game/testing/fixture.h"

namespace {

using namespace game;
using namespace game::engine;

TEST(ProgressLimit, CountsMarksAgainstTheRaisedLimit) {
    const struct {
        u32 marks;
        u32 save;
        u8 mode;
        s32 blocked;
        u32 expected;
    } cases[] = {
        {0x3F, 0, 0, 0, 0},                 // six marks, limit 6
        {0x1F, 0, 0, 0, 1},                 // five
        {0x7F, 0, 0, 0, 0},                 // seven, compared with <= 6
        {0x3F, 1u << 29, 0, 0, 1},          // six <= 6
        {0x3F, 1u << 28, 0, 0, 1},          // six < 7
        {0xFF, 0, 0, 0, 0},                 // eight <= 7 fails
        {0x0001C000, 0, 0, 0, 0},           // a further count of 7
        {0x0000C000, 0, 0, 0, 1},           // a further count of 3
        {0x8001C0FF, 3u << 28, 0, 0, 0},    // fifteen: far beyond 8
        {0xFFFFFFFF, 0xFFFFFFFF, 5, 0, 1},  // the free mode passes
        {0, 0, 5, 1, 0},                    // unless the test is blocked
        {0, 0, 0, 2, 1},                    // only 1 blocks
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.marks << " " << c.save << " " << int{c.mode} << " " << c.blocked);
        game::testing::GuestFixture fx;
        fx.enter(engine::section0_functions());
        const core::GameState s = fx.guest().get(core::var::game_state);
        s.set_progress_marks(c.marks);
        fx.guest().write_u32(s.save_area_addr(0), c.save);
        s.set_play_mode(c.mode);
        s.set_progress_blocked(c.blocked);
        EXPECT_EQ(fx.call(fn::progress_flags_below_limit), c.expected);
    }
}

}  // namespace
