// The screen image and the rumble stop of a scene change, with the real heap.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "game/core/controller.h"
#include "game/core/functions.h"
#include "game/core/heap.h"
#include "game/core/main_loop.h"
#include "game/core/scenes.h"
#include "game/testing/fixture.h"

namespace game::core {
namespace {

using testing::AssertCall;
using testing::GuestFixture;

struct ScenesTest : ::testing::Test {
    GuestFixture fx;
    Guest& g = fx.guest();
    GameState state = g.get(kGameState);
    ScenesTest() {
        fx.enter(section0_functions());
        fx.call(fn::heap_init);
    }
};

TEST_F(ScenesTest, TheScreenImageIsAllocatedOnceAlignedTo64AndFreedAgain) {
    const u32 free_before = fx.call(fn::heap_free_bytes);
    fx.call(fn::alloc_screen_image);
    const GuestAddr block = g.get(var::screen_image_block);
    ASSERT_NE(block, 0u);
    EXPECT_EQ(state.screen_image() % 64, 0u);
    EXPECT_GE(state.screen_image(), block);
    EXPECT_LT(state.screen_image(), block + 64);
    const u32 free_after_one = fx.call(fn::heap_free_bytes);
    fx.call(fn::alloc_screen_image);
    EXPECT_EQ(g.get(var::screen_image_block), block);
    EXPECT_EQ(fx.call(fn::heap_free_bytes), free_after_one) << "a second call allocates nothing";
    state.set_frame_image(0x80123456);
    fx.call(fn::free_screen_image);
    EXPECT_EQ(g.get(var::screen_image_block), 0u);
    EXPECT_EQ(state.screen_image(), 0u);
    EXPECT_EQ(state.frame_image(), 0u);
    EXPECT_EQ(fx.call(fn::heap_free_bytes), free_before);
    fx.call(fn::free_screen_image);  // nothing left to free
    EXPECT_EQ(fx.call(fn::heap_free_bytes), free_before);
}

TEST_F(ScenesTest, AFailedAllocationStopsTheGame) {
    fx.fake(fn::heap_alloc_low).returns(0u);
    fx.call(fn::alloc_screen_image);
    EXPECT_EQ(fx.take_asserts(), (std::vector<AssertCall>{{kScreenImageFile, kScreenImageLine}}));
    EXPECT_EQ(state.screen_image(), 0u);
}

TEST_F(ScenesTest, StoppingPortOnesRumbleEndsItsRequestAndAsksForEveryMotorToStop) {
    g.get(kRumbleLevel).set_port(0, 80);
    g.get(kRumbleHold).set_port(0, 9);
    g.get(kRumbleDecay).set_port(0, 5);
    g.get(kRumbleLevel).set_port(1, 70);
    auto& stop = fx.fake(fn::rumble_stop_request);
    fx.call(fn::rumble_stop_port0);
    EXPECT_EQ(g.get(kRumbleLevel).port(0), 0u);
    EXPECT_EQ(g.get(kRumbleHold).port(0), 0u);
    EXPECT_EQ(g.get(kRumbleDecay).port(0), 1u);
    EXPECT_EQ(g.get(kRumbleLevel).port(1), 70u) << "other ports keep theirs";
    EXPECT_EQ(stop.calls(), (std::vector<std::tuple<GuestAddr>>{{kControllerManager}}));
}

} // namespace
} // namespace game::core
