// The hero's voice class, object facing and the stick's x as a signed byte.
#include <gtest/gtest.h>

#include "game/core/main_loop.h"
#include "game/gameplay/facing.h"
#include "game/gameplay/functions.h"
#include "game/gameplay/player_work.h"
#include "game/objects/object.h"
#include "game/testing/fixture.h"

namespace {

using namespace game;
using namespace game::gameplay;

constexpr GuestAddr kObject = 0x80200000u;
constexpr GuestAddr kWork = 0x80210000u;

struct FacingTest : ::testing::Test {
    game::testing::GuestFixture fx;
    Guest& g = fx.guest();
    objects::GameObject object = g.view<objects::GameObject>(kObject);
    PlayerWork work = g.view<PlayerWork>(kWork);

    FacingTest() {
        fx.enter(section0_functions());
        object.set_work(kWork);
        g.write_f32(kFacingFactors, -1.0f);
        g.write_f32(kFacingFactors + 4, 1.0f);
    }
};

TEST_F(FacingTest, VoiceClassFollowsTheHeroColour) {
    for (u32 colour = 0; colour < 4; ++colour) g.write_u32(kVoiceClassByColour + 4 * colour, 10 + colour);
    for (u32 colour = 0; colour < 4; ++colour) {
        g.get(core::var::game_state).set_hero_colour(colour);
        EXPECT_EQ(fx.call(fn::player_voice_class), s32(10 + colour));
    }
}

TEST_F(FacingTest, SettersWriteTheFacingWordsAndFactors) {
    object.motion().set_facing(7);
    fx.call(fn::object_set_facing, kObject, 1u);
    EXPECT_EQ(object.frame_index(), 1u);
    EXPECT_EQ(object.motion_word(), 1u);
    EXPECT_EQ(work.facing_factor(), 1.0f);
    EXPECT_EQ(work.facing_factor_back(), -1.0f);
    EXPECT_EQ(object.motion().facing(), 7u) << "+0x12C is left alone";

    fx.call(fn::object_set_facing_all, kObject, 0u);
    EXPECT_EQ(object.frame_index(), 0u);
    EXPECT_EQ(object.motion_word(), 0u);
    EXPECT_EQ(object.motion().facing(), 0u);
    EXPECT_EQ(work.facing_factor(), -1.0f);
    EXPECT_EQ(work.facing_factor_back(), 1.0f);
}

TEST_F(FacingTest, AdjustedAngleTurnsByTwiceTheSlope) {
    struct Case {
        u32 current;
        u32 turn_to;
        f32 angle;
    };
    const Case cases[] = {{1, 1, 30.0f}, {0, 0, 30.0f}, {1, 0, 40.0f}, {0, 1, 20.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.current << " to " << c.turn_to);
        object.set_frame_index(c.current);
        object.set_rot(2, 30.0f);
        object.motion().set_ground_angle(5.0f);
        EXPECT_EQ(fx.call(fn::object_facing_adjusted_angle, kObject, c.turn_to), c.angle);
        EXPECT_EQ(static_cast<u32>(fx.ctx().r[kestro::kV0]), c.current);
        EXPECT_EQ(object.rot(2), 30.0f) << "nothing is written";
    }
}

TEST_F(FacingTest, StickXScalesToASignedByte) {
    const struct {
        s16 stick;
        s32 scaled;
    } cases[] = {{54, 127}, {-54, -127}, {1, 2}, {70, 127}, {-70, -127}, {0, 0}, {-1, -2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stick);
        g.set(var::stick_x, c.stick);
        EXPECT_EQ(fx.call(fn::stick_x_scaled_127), c.scaled);
    }
}

TEST_F(FacingTest, PlayerTypeEntryNamesTheSetUp) {
    EXPECT_EQ(fx.call(fn::player_type_entry, 0x80250000u), kPlayerSetup);
}

}  // namespace
