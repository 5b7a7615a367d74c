// The hero's size class and shape variant, against planted ROM tables.
#include <gtest/gtest.h>

#include "game/core/main_loop.h"
#include "game/core/memory.h"
#include "game/engine/collision_bodies.h"
#include "game/gameplay/functions.h"
#include "game/gameplay/player_work.h"
#include "game/objects/frame_queries.h"
#include "game/objects/object.h"
#include "game/testing/fixture.h"

namespace {

using namespace game;
using namespace game::gameplay;

constexpr GuestAddr kObject = 0x80200000u;
constexpr GuestAddr kWork = 0x80210000u;
constexpr GuestAddr kBody = 0x80220000u;
constexpr GuestAddr kRecord = 0x80228000u;
constexpr GuestAddr kProbeX = 0x80230000u;
constexpr GuestAddr kProbeY = 0x80230100u;
constexpr GuestAddr kProbeZ = 0x80230200u;
constexpr GuestAddr kBoxes = 0x80240000u;
constexpr GuestAddr kPacked = 0x80250000u;
constexpr s32 kProbes = 5;

// The packed offsets of class k, variant v: probe i at (i, 100k + 10v + i, -i).
GuestAddr packed(u32 k, u32 v) { return kPacked + 0x40 * (3 * k + v); }

struct SizeClassTest : ::testing::Test {
    game::testing::GuestFixture fx;
    Guest& g = fx.guest();
    objects::GameObject object = g.view<objects::GameObject>(kObject);
    PlayerWork work = g.view<PlayerWork>(kWork);
    engine::CollisionRecord record = g.view<engine::CollisionRecord>(kRecord);
    core::GameState state = g.get(core::var::game_state);
    game::testing::Fake<void(GuestAddr)>& extent = fx.fake(objects::fn::object_update_extent);
    game::testing::Fake<void(GuestAddr, GuestAddr, u32)>& copy = fx.fake(core::fn::copy_bytes);

    SizeClassTest() {
        fx.enter(section0_functions());
        object.set_work(kWork);
        object.set_body(kBody);
        g.write_u32(kBody, kRecord);
        record.set_probe_count(kProbes);
        record.set_probe_x(kProbeX);
        record.set_probe_y(kProbeY);
        record.set_probe_z(kProbeZ);
        for (u32 k = 0; k < 2; ++k) {
            g.write_f32(kSizeClassScales + 4 * k, k == 0 ? 1.0f : 0.5f);
            g.write_f32(kSizeClassSpeedScales + 4 * k, k == 0 ? 1.0f : 2.0f);
            g.write_f32(kSizeClassShifts + 4 * k, k == 0 ? 10.0f : -10.0f);
            for (u32 v = 0; v < 3; ++v) {
                g.write_u32(kShapeProbes + 12 * k + 4 * v, packed(k, v));
                for (u32 i = 0; i < kProbes; ++i) {
                    g.write_u16(packed(k, v) + 6 * i, static_cast<u16>(i));
                    g.write_u16(packed(k, v) + 6 * i + 2, static_cast<u16>(100 * k + 10 * v + i));
                    g.write_u16(packed(k, v) + 6 * i + 4, static_cast<u16>(-static_cast<s16>(i)));
                }
            }
        }
        for (u32 v = 0; v < 3; ++v) g.write_u32(kShapeBoxes + 4 * v, kBoxes + 16 * v);
        object.set_pos(1, 50.0f);
        work.set_move_scale(7.0f);
    }

    void set_class(u32 k, u32 flag) { fx.call(fn::player_set_size_class, kObject, kWork, k, flag); }
    f32 probe_y(u32 i) { return g.read_f32(kProbeY + 4 * i); }
};

TEST_F(SizeClassTest, SameClassWithoutFlagKeepsTheSpeedAndPlaceButRewritesTheShape) {
    set_class(0, 0);
    EXPECT_EQ(object.pos(1), 50.0f);
    EXPECT_EQ(work.move_scale(), 7.0f);
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_EQ(object.scale(i), 1.0f);
        EXPECT_EQ(object.base_scale(i), 1.0f);
        EXPECT_EQ(work.scale(i), 1.0f);
    }
    ASSERT_EQ(extent.call_count(), 1u);
    EXPECT_EQ(std::get<0>(extent.calls()[0]), kObject);
    ASSERT_EQ(copy.call_count(), 1u);
    EXPECT_EQ(copy.calls()[0], std::make_tuple(kRecord + 4, kBoxes, 12u));
    EXPECT_EQ(record.probe_model(), packed(0, 0));
    EXPECT_EQ(probe_y(4), 4.0f);
    EXPECT_EQ(g.read_f32(kProbeX + 12), 3.0f);
    EXPECT_EQ(g.read_f32(kProbeZ + 12), -3.0f);
}

TEST_F(SizeClassTest, SameClassWithFlagResetsTheSpeedScaleOnly) {
    set_class(0, 1);
    EXPECT_EQ(work.move_scale(), 1.0f);
    EXPECT_EQ(object.pos(1), 50.0f);
    EXPECT_EQ(state.size_class(), 0);
}

TEST_F(SizeClassTest, AChangeShiftsOnceByTheNewClassWhateverTheFlag) {
    for (u32 flag : {0u, 1u}) {
        SCOPED_TRACE(flag);
        state.set_size_class(0);
        object.set_pos(1, 50.0f);
        set_class(1, flag);
        EXPECT_EQ(state.size_class(), 1);
        EXPECT_EQ(object.pos(1), 40.0f);
        EXPECT_EQ(work.move_scale(), 2.0f);
        EXPECT_EQ(object.scale(0), 0.5f);
        EXPECT_EQ(record.probe_model(), packed(1, 0));
        set_class(1, flag);
        EXPECT_EQ(object.pos(1), 40.0f) << "no second shift";
    }
}

TEST_F(SizeClassTest, LandingProbeYComesFromThePreviousLoad) {
    g.write_f32(kProbeY + 16, -8.0f);
    set_class(1, 0);
    EXPECT_EQ(object.pivot_y(), -8.0f);
    EXPECT_EQ(work.probe4_y(), -8.0f);
    EXPECT_EQ(probe_y(4), 104.0f);
    fx.call(fn::player_set_shape_variant, kObject, kWork, 2u);
    EXPECT_EQ(work.shape_variant(), 2);
    EXPECT_EQ(object.pivot_y(), 104.0f);
    EXPECT_EQ(probe_y(4), 124.0f);
    EXPECT_EQ(object.pos(1), 40.0f) << "a variant change keeps the class";
}

TEST_F(SizeClassTest, VariantAlreadySetWritesNothing) {
    work.set_shape_variant(1);
    fx.call(fn::player_set_shape_variant, kObject, kWork, 0x101u);  // only the low byte counts
    EXPECT_EQ(object.scale(0), 0.0f);
    EXPECT_EQ(extent.call_count(), 0u);
    EXPECT_EQ(record.probe_model(), 0u);
}

TEST_F(SizeClassTest, ProbeCountZeroRecordsOnlyTheSource) {
    record.set_probe_count(0);
    fx.call(fn::player_load_alt_shape_probes, kObject);
    EXPECT_EQ(record.probe_model(), kAltShapeProbes);
    EXPECT_EQ(probe_y(0), 0.0f);
}

}  // namespace
