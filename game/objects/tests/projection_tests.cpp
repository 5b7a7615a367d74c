// Screen positions of objects: the cached perspective of each object's depth
// and what makes it stale, the projection of one axis, the integer screen
// position with the port's wide-screen placement, and the edge tests.
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <limits>
#include <vector>

#include "game/arith.h"
#include "game/core/functions.h"
#include "game/core/main_loop.h"
#include "game/core/view.h"
#include "game/engine/functions.h"
#include "game/engine/perspective.h"
#include "game/engine/view.h"
#include "game/gfx/functions.h"
#include "game/native_hooks.h"
#include "game/objects/functions.h"
#include "game/objects/object.h"
#include "game/objects/projection.h"
#include "game/testing/fixture.h"

namespace {

using namespace game;
using namespace game::objects;

constexpr GuestAddr kView = engine::kViewRecords;
constexpr GuestAddr kCamera = core::kPerspectiveViews;
constexpr GuestAddr kOut = 0x80220000u;
constexpr f32 kStaleMark = 12345.0f;

u32 bits(f32 v) { return std::bit_cast<u32>(v); }

struct ProjectionTest : ::testing::Test {
    game::testing::GuestFixture fx;
    Guest& g = fx.guest();
    const engine::ViewRecord view = g.view<engine::ViewRecord>(kView);
    const core::PerspectiveView camera = g.view<core::PerspectiveView>(kCamera);
    const GameObject obj = g.view<GameObject>(kStaticBlocks);
    const GameObject child = g.view<GameObject>(kStaticBlocks + GameObject::kSize);

    ProjectionTest() {
        fx.enter(gfx::section0_functions());
        fx.enter(core::section0_functions());
        fx.enter(objects::section0_functions());
        fx.enter(engine::section0_functions());
        g.set(engine::var::view_record, kView);
        g.get(core::var::game_state).set_pview(kCamera);
        camera.set_tan_half_fov(0.41421357f);
        camera.set_eye(2, 500.0f);
        camera.set_focus(0, 3.5f);
        camera.set_focus(1, -2.25f);
        g.set(engine::kOffsetWidthFactor, 1.3333334f);
        g.set(kFirstProjectionDepth, -99999.0f);
        for (const GameObject& o : {obj, child}) {
            o.set_id(0x40050000u);
            o.set_child_count(0);
        }
    }
    ~ProjectionTest() override { set_native_hooks({}); }

    // An object at a depth whose perspective is cached: the previous depth is the same.
    void cached_at(const GameObject& o, f32 x, f32 y, f32 z) {
        o.set_world_pos(0, x);
        o.set_world_pos(1, y);
        o.set_world_pos(2, z);
        o.set_prev_world_pos(2, z);
        o.set_persp_factor(kStaleMark);
        o.set_persp_offset_x(kStaleMark);
        o.set_persp_offset_y(kStaleMark);
    }
    // The perspective of depth z as the engine computes it.
    f32 factor(f32 z) {
        const f32 f = 120.0f / camera.tan_half_fov();
        return f / ((fx.call(gfx::fn::floor_float, z) - camera.eye(2)) + f);
    }
    f32 offset_x(f32 z) { return fx.call(engine::fn::perspective_offset_x, z); }
    f32 offset_y(f32 z) { return fx.call(engine::fn::perspective_offset_y, z); }
};

TEST_F(ProjectionTest, EachStaleConditionRefreshesAndACachedDepthDoesNot) {
    const struct {
        const char* name;
        std::function<void(ProjectionTest&)> make;
        bool fresh;
    } cases[] = {
        {"cached", [](ProjectionTest&) {}, false},
        {"player", [](ProjectionTest& t) { t.obj.set_id(0x40010003u); }, true},
        {"fixed place", [](ProjectionTest& t) { t.obj.set_id(0x80070000u); }, true},
        {"top bits 11", [](ProjectionTest& t) { t.obj.set_id(0xC0070000u); }, false},
        {"depth changed", [](ProjectionTest& t) { t.obj.set_prev_world_pos(2, 480.5f); }, true},
        {"NaN depth",
         [](ProjectionTest& t) {
             t.obj.set_world_pos(2, std::numeric_limits<f32>::quiet_NaN());
             t.obj.set_prev_world_pos(2, std::numeric_limits<f32>::quiet_NaN());
         },
         true},
        {"camera moved", [](ProjectionTest& t) { t.camera.set_moved(1); }, true},
        {"scene switching", [](ProjectionTest& t) { t.g.get(core::var::game_state).set_scene_switching(1); }, true},
        {"scene byte 2", [](ProjectionTest& t) { t.g.get(core::var::game_state).set_scene_switching(2); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cached_at(obj, 200.0f, 100.0f, 480.25f);
        obj.set_id(0x40050000u);
        camera.set_moved(0);
        g.get(core::var::game_state).set_scene_switching(0);
        c.make(*this);
        const f32 z = obj.world_pos(2);
        const u32 prev_z = g.read_u32(obj.prev_world_pos_addr(2));
        const f32 returned = fx.call(fn::object_screen_xy, kOut, kOut + 4, obj.addr());
        if (c.fresh) {
            EXPECT_EQ(bits(obj.persp_factor()), bits(factor(z)));
            EXPECT_EQ(bits(obj.persp_offset_x()), bits(offset_x(z)));
            EXPECT_EQ(bits(obj.persp_offset_y()), bits(offset_y(z)));
        } else {
            EXPECT_EQ(obj.persp_factor(), kStaleMark);
            EXPECT_EQ(obj.persp_offset_x(), kStaleMark);
        }
        EXPECT_EQ(bits(returned), bits(obj.persp_factor()));
        EXPECT_EQ(g.read_u32(obj.prev_world_pos_addr(2)), prev_z);  // only the world transform moves it
    }
}

TEST_F(ProjectionTest, OneAxisRefreshesOneOffset) {
    cached_at(obj, 200.0f, 100.0f, 480.25f);
    obj.set_prev_world_pos(2, 0.0f);
    view.set_pos(0, 20.5f);
    view.set_pos(1, 10.25f);
    const f32 x = fx.call(fn::object_project_axis, 150.0f, obj.addr(), 0u);
    EXPECT_EQ(bits(x), bits(factor(480.25f) * (offset_x(480.25f) + (150.0f - 20.5f))));
    EXPECT_EQ(obj.persp_offset_y(), kStaleMark);
    obj.set_persp_offset_x(kStaleMark);
    const f32 y = fx.call(fn::object_project_axis, 150.0f, obj.addr(), 1u);
    EXPECT_EQ(bits(y), bits(factor(480.25f) * (offset_y(480.25f) + (150.0f - 10.25f))));
    EXPECT_EQ(obj.persp_offset_x(), kStaleMark);
    // Still stale: the whole position computes both afresh.
    fx.call(fn::object_screen_xy, kOut, kOut + 4, obj.addr());
    EXPECT_EQ(bits(obj.persp_offset_x()), bits(offset_x(480.25f)));
    EXPECT_EQ(bits(g.read_f32(kOut)), bits(factor(480.25f) * (offset_x(480.25f) + (200.0f - 20.5f))));
    EXPECT_EQ(bits(g.read_f32(kOut + 4)), bits(factor(480.25f) * (offset_y(480.25f) + (100.0f - 10.25f))));
}

TEST_F(ProjectionTest, ScreenPositionOfACachedObject) {
    view.set_pos(0, 100.0f);
    view.set_pos(1, 50.0f);
    cached_at(obj, 160.0f, 90.0f, 480.0f);
    obj.set_persp_factor(1.0f);
    obj.set_persp_offset_x(0.0f);
    obj.set_persp_offset_y(0.0f);
    fx.call(fn::object_update_screen_position, obj.addr());
    EXPECT_EQ(obj.screen_x(), 60);
    EXPECT_EQ(obj.screen_y(), 40);
    // Truncated toward zero on both sides.
    obj.set_persp_factor(-0.5f);
    obj.set_world_pos(0, 101.0f);
    obj.set_world_pos(1, 51.9f);
    fx.call(fn::object_update_screen_position, obj.addr());
    EXPECT_EQ(obj.screen_x(), 0);
    EXPECT_EQ(obj.screen_y(), 0);
}

// A new object's previous depth is the ROM's sentinel, so its depth is computed at once.
TEST_F(ProjectionTest, TheFirstProjectionComputesAfresh) {
    cached_at(obj, 160.0f, 90.0f, 480.0f);
    fx.call(fn::object_screen_position_init, obj.screen_x_addr(), obj.screen_y_addr(), obj.addr());
    EXPECT_EQ(obj.prev_world_pos(2), -99999.0f);
    EXPECT_EQ(bits(obj.persp_factor()), bits(factor(480.0f)));
    EXPECT_EQ(obj.screen_x(), trunc_to_s32(factor(480.0f) * (offset_x(480.0f) + 160.0f)));
}

TEST_F(ProjectionTest, TreeUpdateRefreshesEveryDescendant) {
    cached_at(obj, 0.0f, 0.0f, 480.0f);
    cached_at(child, 0.0f, 0.0f, 610.5f);
    obj.set_child_count(1);
    obj.set_children(0, child.addr());
    child.set_parent(obj.addr());
    fx.call(fn::object_tree_update_perspective, obj.addr());
    EXPECT_EQ(bits(obj.persp_offset_y()), bits(offset_y(480.0f)));
    EXPECT_EQ(bits(child.persp_factor()), bits(factor(610.5f)));
    EXPECT_EQ(bits(child.persp_offset_x()), bits(offset_x(610.5f)));
    EXPECT_EQ(child.prev_world_pos(2), 610.5f);  // never written
}

TEST_F(ProjectionTest, ViewOffsetOfTheLocalPosition) {
    view.set_pos(0, 100.0f);
    view.set_pos(1, 50.0f);
    obj.set_pos(0, 130.5f);
    obj.set_pos(1, 20.0f);
    obj.set_world_pos(0, 999.0f);
    EXPECT_EQ(fx.call(fn::object_view_offset, kOut, obj.addr()), -30.0f);
    EXPECT_EQ(g.read_f32(kOut), 30.5f);
    EXPECT_EQ(g.read_f32(kOut + 4), -30.0f);
}

TEST_F(ProjectionTest, EdgeTestsUseHalfTheBaseSizeRoundedDown) {
    cached_at(obj, 100.0f, 50.0f, 480.0f);
    obj.set_persp_factor(1.0f);
    obj.set_persp_offset_x(0.0f);
    obj.set_persp_offset_y(0.0f);
    g.write_f32(kOut, 2.0f);  // the offset pair
    g.write_f32(kOut + 4, -1.0f);
    const struct {
        const char* name;
        u32 vram;
        s16 size;
        s32 bound;
        u32 expected;
    } cases[] = {
        // Width 7 halves to 3, -7 to -4.
        {"left", fn::object_screen_left_at_most.vram, 7, 99, 1},  // 2 + 100 - 3
        {"left", fn::object_screen_left_at_most.vram, 7, 98, 0},
        {"left", fn::object_screen_left_at_most.vram, -7, 106, 1},
        {"left", fn::object_screen_left_at_most.vram, -7, 105, 0},
        {"right", fn::object_screen_right_at_least.vram, 7, 105, 1},
        {"right", fn::object_screen_right_at_least.vram, 7, 106, 0},
        {"right", fn::object_screen_right_at_least.vram, -7, 98, 1},
        {"right", fn::object_screen_right_at_least.vram, -7, 99, 0},
        {"top", fn::object_screen_top_at_most.vram, 7, 46, 1},  // -1 + 50 - 3
        {"top", fn::object_screen_top_at_most.vram, 7, 45, 0},
        {"bottom", fn::object_screen_bottom_at_least.vram, 7, 52, 1},
        {"bottom", fn::object_screen_bottom_at_least.vram, -7, 45, 1},
        {"bottom", fn::object_screen_bottom_at_least.vram, -7, 46, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << " size " << c.size << " bound " << c.bound);
        obj.set_base_width(c.size);
        obj.set_base_height(c.size);
        EXPECT_EQ((fx.call_vram<u32(GuestAddr, GuestAddr, s32)>(c.vram, obj.addr(), kOut, c.bound)), c.expected);
        EXPECT_EQ(obj.persp_factor(), 1.0f);  // cached
    }
}

// The port's stand-in: reads the x and y result addresses where the game keeps
// them in object_screen_xy's frame and moves x for two object types only.
std::vector<std::pair<GuestAddr, GuestAddr>> g_hook_saw;
void move_wide_types(std::uint8_t* rdram, kestro::GuestCpuContext* ctx) {
    const u32 sp = static_cast<u32>(ctx->r[kestro::kSp]);
    const GuestAddr x = kestro::read_u32(rdram, sp + 0x18), y = kestro::read_u32(rdram, sp + 0x1C);
    g_hook_saw.emplace_back(x, y);
    const GuestAddr o = static_cast<u32>(ctx->r[kestro::kA2]);
    const u16 type = static_cast<u16>(kestro::read_u32(rdram, o + 0x0C) >> 16);
    if (type != 0x4010 && type != 0x4011) return;
    const f32 factor = std::bit_cast<f32>(kestro::read_u32(rdram, o + 0xB4));
    const f32 moved = std::bit_cast<f32>(kestro::read_u32(rdram, x)) + (424.0f - 320.0f) * -0.5f * factor;
    kestro::write_u32(rdram, x, std::bit_cast<u32>(moved));
}

TEST_F(ProjectionTest, TheWideScreenHookFindsTheResultsInTheFrame) {
    NativeHooks hooks;
    hooks.widescreen_adjust_object_viewport = move_wide_types;
    set_native_hooks(hooks);
    const struct {
        u32 id;
        s32 screen_x;
    } cases[] = {{0x40100000u, 8}, {0x40110000u, 8}, {0x40120000u, 60}, {0x40050000u, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        g_hook_saw.clear();
        view.set_pos(0, 100.0f);
        view.set_pos(1, 50.0f);
        cached_at(obj, 160.0f, 90.0f, 480.0f);
        obj.set_id(c.id);
        obj.set_persp_factor(1.0f);
        obj.set_persp_offset_x(0.0f);
        obj.set_persp_offset_y(0.0f);
        fx.call(fn::object_update_screen_position, obj.addr());
        EXPECT_EQ(obj.screen_x(), c.screen_x);
        EXPECT_EQ(obj.screen_y(), 40);
        ASSERT_EQ(g_hook_saw.size(), 1u);
        // The x and y floats of the caller's frame, one word apart.
        EXPECT_EQ(g_hook_saw[0].second, g_hook_saw[0].first + 4);
    }
    set_native_hooks({});
    cached_at(obj, 160.0f, 90.0f, 480.0f);
    obj.set_persp_factor(1.0f);
    obj.set_persp_offset_x(0.0f);
    fx.call(fn::object_update_screen_position, obj.addr());
    EXPECT_EQ(obj.screen_x(), 60);  // no port: nothing moves
}

}  // namespace
