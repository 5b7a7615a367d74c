// Overlap sides, placing objects in the middle of the view (with the depth
// scale), the fixed screen object and the routines by index.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "game/core/main_loop.h"
#include "game/core/view.h"
#include "game/engine/view.h"
#include "game/objects/creation.h"
#include "game/objects/view_placement.h"
#include "game/objects/walks.h"
#include "manager_fixture.h"

namespace {

using namespace objects_test;
namespace fn = game::objects::fn;

constexpr GuestAddr kVec = 0x80330000, kView = 0x80331000, kCamera = 0x80332000;

struct ViewPlacementTest : ::testing::Test, ManagerFixture {
    ViewPlacementTest() {
        fx.enter(objects::section0_functions());
        g.set(engine::var::view_record, kView);
        const engine::ViewRecord v = g.view<engine::ViewRecord>(kView);
        v.set_pos(0, 100.0f);
        v.set_pos(1, 40.0f);
        v.set_corner_tr(0, 420.0f);
        v.set_corner_br(1, 280.0f);
        g.get(core::var::game_state).set_pview(kCamera);
    }
    u32 side(f32 dx, f32 dy, f32 w, f32 h) {
        g.write_f32(kVec, dx);
        g.write_f32(kVec + 4, dy);
        g.write_f32(kVec + 8, w);
        g.write_f32(kVec + 12, h);
        return fx.call(fn::collision_side_and_overlap, kVec, kVec + 8, kVec + 16);
    }
};

TEST_F(ViewPlacementTest, TheSmallerOverlapNamesTheSideTiesGoToY) {
    struct Case {
        f32 dx, dy, w, h;
        u32 side;
    };
    for (const Case& c : {Case{3.0f, 1.0f, 5.0f, 5.0f, kSideRight}, Case{-3.0f, 1.0f, 5.0f, 5.0f, kSideLeft},
                          Case{0.0f, 1.0f, 1.0f, 5.0f, kSideRight}, Case{1.0f, 3.0f, 5.0f, 5.0f, kSideBelow},
                          Case{1.0f, -3.0f, 5.0f, 5.0f, kSideAbove}, Case{2.0f, -2.0f, 5.0f, 5.0f, kSideAbove},
                          Case{2.0f, 0.0f, 4.0f, 2.0f, kSideBelow}}) {
        SCOPED_TRACE(::testing::Message() << c.dx << "," << c.dy << " " << c.w << "," << c.h);
        EXPECT_EQ(side(c.dx, c.dy, c.w, c.h), c.side);
        EXPECT_EQ(g.read_f32(kVec + 16), c.w - std::fabs(c.dx));
        EXPECT_EQ(g.read_f32(kVec + 20), c.h - std::fabs(c.dy));
        EXPECT_EQ(fx.call(fn::collision_side_from_overlap, kVec, kVec + 8), c.side);
    }
}

TEST_F(ViewPlacementTest, AnObjectIsCentredOnTheViewAndScaledByItsDepth) {
    const GameObject o = object(1, 0x40050001);
    const core::PerspectiveView cam = g.view<core::PerspectiveView>(kCamera);
    cam.set_tan_half_fov(0.5f);
    cam.set_eye(2, 300.0f);
    fx.fake(gfx::fn::floor_float).will([](Guest&, f32 v) { return std::floor(v); });
    for (const auto& [z, scale] : {std::pair{300.7f, 1.0f}, std::pair{540.0f, 1.0f / (240.0f / 480.0f)}}) {
        SCOPED_TRACE(z);
        o.set_pos(2, z);
        fx.call(fn::object_center_on_view_scaled, o.addr());
        EXPECT_EQ(std::make_pair(o.pos(0), o.pos(1)), std::make_pair(260.0f, 160.0f));
        EXPECT_EQ(o.scale(0), scale);
        EXPECT_EQ(o.scale(1), scale);
    }
}

TEST_F(ViewPlacementTest, TheScreenObjectIsNumberedCentredFrozenAndPending) {
    auto& create = fx.fake(fn::object_create);
    fx.fake(fn::object_find_free_instance_number).returns(0x405u);
    // No free block: nothing to number, centre, freeze or list.
    fx.call(fn::object_spawn_400d_on_view, 0x1234u);
    EXPECT_EQ(create.calls(),
              (std::vector<std::tuple<u32, u32, u32, u32>>{
                  {0x400D2000u, std::bit_cast<u32>(160.0f), std::bit_cast<u32>(88.0f), std::bit_cast<u32>(500.0f)}}));
    EXPECT_TRUE(log.empty());
    const GameObject o = object(2, 0x400D2000);
    create.returns(o.addr());
    fx.call(fn::object_spawn_400d_on_view, 0x1234u);
    EXPECT_EQ(o.id(), 0x400D2005u);
    EXPECT_EQ(std::make_pair(o.pos(0), o.pos(1)), std::make_pair(260.0f, 160.0f));
    EXPECT_EQ(o.frozen(), 1u);
    EXPECT_EQ(o.list_state(), kPending);
    EXPECT_EQ(g.read_u32(o.addr() + kViewObjectWord), 0x34u);
}

TEST_F(ViewPlacementTest, OnlyTheIndexesUpTo4RunARoutine) {
    std::vector<u32> ran;
    for (u32 i = 0; i < 5; ++i) {
        g.write_u32(kIndexedRoutines + 4 * i, 0x80420000 + 16 * i);
        fx.fake_raw(0x80420000 + 16 * i,
                    [&ran, i](Guest& guest) { ran.push_back(i * 100 + static_cast<u32>(guest.ctx->r[kestro::kA0])); });
    }
    EXPECT_EQ(fx.call(fn::run_indexed_routine, 5u), 0u);
    EXPECT_EQ(fx.call(fn::run_indexed_routine, 0x104u), 1u);
    EXPECT_EQ(fx.call(fn::run_indexed_routine, 0u), 1u);
    EXPECT_EQ(ran, (std::vector<u32>{404, 0}));
}

TEST(ViewPlacementRows, EveryVramIsRegistered) {
    EXPECT_EQ(game::testing::unregistered(objects::section0_functions(),
                                          {0x80062AEC, 0x80062BA0, 0x80062C70, 0x80062D14, 0x80062D50, 0x80062DD4}),
              std::vector<u32>{});
}

}  // namespace
