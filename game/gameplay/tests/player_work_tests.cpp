// The hero's work area layout, spot-checked against the game's offsets.
#include <gtest/gtest.h>

#include "game/gameplay/player_work.h"

namespace {

using namespace game::gameplay;

TEST(PlayerWork, FieldsLieAtTheGameOffsets) {
    EXPECT_EQ(PlayerWork::kSize, 5456u);
    EXPECT_EQ(PlayerWork::state_before_offset, 0x00u);
    EXPECT_EQ(PlayerWork::stepper_offset, 0x80u);
    EXPECT_EQ(FrameStepper::kSize, 24u);
    EXPECT_EQ(PlayerWork::anim_params_offset, 0xA8u);
    EXPECT_EQ(AnimParams::kSize, 24u);
    EXPECT_EQ(PlayerWork::held_priority_offset, 0xD8u);
    EXPECT_EQ(PlayerWork::trail_offset, 0x1FCu);
    EXPECT_EQ(PlayerWork::trail_count, 256u);
    EXPECT_EQ(TrailPoint::kSize, 16u);
    EXPECT_EQ(PlayerWork::followers_offset, 0x11FCu);
    EXPECT_EQ(PlayerWork::followers_count, 8u);
    EXPECT_EQ(Follower::kSize, 24u);
    EXPECT_EQ(PlayerWork::events_offset, 0x1310u);
    EXPECT_EQ(PlayerWork::events_count, 30u);
    EXPECT_EQ(PlayerEvent::kSize, 8u);
    EXPECT_EQ(PlayerWork::absorbed_countdown_offset, 0x1400u);
}

TEST(PlayerWork, WidthsAndSignsAreTheGames) {
    static_assert(std::is_same_v<decltype(std::declval<PlayerWork>().state_before()), game::u8>);
    static_assert(std::is_same_v<decltype(std::declval<PlayerWork>().held_priority()), game::s32>);
    static_assert(std::is_same_v<decltype(std::declval<PlayerWork>().absorbed_countdown()), game::s32>);
    // The last field ends where the event ring and the cleared block of the
    // indexed mode entry (+0x12F0..+0x1403) end.
    EXPECT_EQ(PlayerWork::absorbed_countdown_offset + 4, 0x1404u);
    EXPECT_EQ(PlayerWork::events_offset + PlayerWork::events_count * PlayerEvent::kSize, 0x1400u);
}

}  // namespace
