// The background layer types against stand-ins of the map record's routines:
// entries and handlers, the start at the stage's start position with the
// depth factors, the per-frame refreshes and the stamps; and the view shake
// and the on-screen variant cycling.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "game/core/controller.h"
#include "game/core/fault.h"
#include "game/core/functions.h"
#include "game/core/layers.h"
#include "game/core/main_loop.h"
#include "game/core/stages.h"
#include "game/core/view.h"
#include "game/core/view_shake.h"
#include "game/engine/map_records.h"
#include "game/engine/object_types.h"
#include "game/engine/view.h"
#include "game/gfx/functions.h"
#include "game/objects/object.h"
#include "game/objects/render_records.h"
#include "game/sound/requests.h"
#include "game/testing/fixture.h"

namespace game::core {
namespace {

using testing::AssertCall;
using testing::Fake;

constexpr GuestAddr kObject = 0x80200000u, kMapRecord = 0x80200400u, kStage = 0x80201000u;
constexpr GuestAddr kView = 0x80202000u, kPview = 0x80202200u, kPad = 0x80202300u, kTypeId = 0x80202400u;
constexpr s32 kPatchLimit = 20;
constexpr s32 kPatchQueueLine = 1220;
constexpr u32 kPatchCountOffset = 0x68;

struct LayerTest : ::testing::Test {
    testing::GuestFixture fx;
    Guest& g = fx.guest();
    objects::GameObject object = g.view<objects::GameObject>(kObject);
    engine::ViewRecord view = g.view<engine::ViewRecord>(kView);
    Fake<void(GuestAddr, f32, f32, f32, f32, f32)>* start = nullptr;
    Fake<u32(GuestAddr, f32, f32)>* refresh = nullptr;
    Fake<void(GuestAddr, s32, s32, s32, s32, GuestAddr)>* patches = nullptr;

    LayerTest() {
        fx.enter(section0_functions());
        fx.enter(gfx::section0_functions());
        start = &fx.fake(engine::fn::map_layer_set_and_refresh);
        refresh = &fx.fake(engine::fn::map_layers_refresh);
        // The map record's queue holds 20 writes; a 21st stops the game.
        patches = &fx.fake(engine::fn::map_patch_queue).will([](Guest& c, GuestAddr record, s32, s32, s32, s32, GuestAddr) {
            const u8 count = c.read_u8(record + kPatchCountOffset);
            if (count >= kPatchLimit) {
                c.call(fn::game_assert_fail, GuestAddr{0}, kPatchQueueLine);
                return;
            }
            c.write_u8(record + kPatchCountOffset, static_cast<u8>(count + 1));
        });
        object.set_render(kMapRecord);
        object.set_world_pos(2, 40.0f);
        g.set(engine::var::stage_record, kStage);
        const StageRecord stage = g.view<StageRecord>(kStage);
        stage.set_start(0, 96.0f);
        stage.set_start(1, -32.0f);
        g.set(engine::var::view_record, kView);
        g.get(var::game_state).set_pview(kPview);
        g.get(var::game_state).set_player1_pad(kPad);
        // D = 120 / 0.5 = 240 from an eye at depth 100.
        g.view<PerspectiveView>(kPview).set_tan_half_fov(0.5f);
        g.view<PerspectiveView>(kPview).set_eye(2, 100.0f);
    }
    // Runs the object's update handler, as the object system does each frame.
    void frame() { fx.call_vram<void(GuestAddr)>(object.update(), kObject); }
    u8 scroll_mode() { return g.view<objects::RenderRecord>(kMapRecord).flags(); }
};

TEST_F(LayerTest, EachEntryAnswersItsHandlerWhichStartsTheLayer) {
    struct Case {
        const char* name;
        GuestAddr entry, handler, update;
        f32 factor_x, factor_y;
        u8 mode;
    };
    object.motion().set_vel(0, 0.25f);
    object.motion().set_vel(1, 0.75f);
    const f32 depth = 240.0f / (40.0f - 100.0f + 240.0f);
    const std::vector<Case> cases = {
        {"flat", fn::layer_entry_flat.vram, fn::layer_handler_flat.vram, fn::layer_update_view.vram, 1.0f, 1.0f, 0},
        {"velocity", fn::layer_entry_velocity.vram, fn::layer_handler_velocity.vram, fn::layer_update_view_if_moved.vram,
         0.25f, 0.75f, kScrollModeOwnFactors},
        {"depth", fn::layer_entry_depth.vram, fn::layer_handler_depth.vram, fn::layer_update_follow_view.vram, depth, depth,
         0},
        {"depth scaled", fn::layer_entry_depth_scaled.vram, fn::layer_handler_depth_scaled.vram,
         fn::layer_update_follow_view.vram, depth, depth, kScrollModeOwnFactors},
        {"depth scaled 2", fn::layer_entry_depth_scaled_2.vram, fn::layer_handler_depth_scaled_2.vram,
         fn::layer_update_follow_view.vram, depth, depth, kScrollModeOwnFactors},
        {"flat fixed", fn::layer_entry_flat_fixed.vram, fn::layer_handler_flat_fixed.vram,
         fn::layer_update_view_or_origin.vram, 1.0f, 1.0f, 0},
        {"depth scaled fixed", fn::layer_entry_depth_scaled_fixed.vram, fn::layer_handler_depth_scaled_fixed.vram,
         fn::layer_update_view_or_origin.vram, depth, depth, kScrollModeOwnFactors},
        {"stamp", fn::layer_entry_stamp.vram, fn::layer_handler_stamp.vram, fn::layer_update_stamp_wait.vram, 1.0f, 1.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        object.set_status(0);
        object.set_init_mark(1);
        object.set_update(0);
        g.view<objects::RenderRecord>(kMapRecord).set_flags(0);
        g.set(objects::var::draw_order_dirty, u8{0});
        object.set_type_word(9);
        const u32 starts = static_cast<u32>(start->call_count());

        EXPECT_EQ(fx.call_vram<GuestAddr(GuestAddr)>(c.entry, kTypeId), c.handler);
        EXPECT_EQ(g.read_u32(testing::GuestFixture::kStackPointer), kTypeId) << "a0 in its home slot";
        fx.call_vram<void(GuestAddr)>(c.handler, kObject);
        ASSERT_EQ(start->call_count(), starts + 1u);
        EXPECT_EQ(start->calls().back(), std::make_tuple(kMapRecord, 96.0f, -32.0f, 40.0f, c.factor_x, c.factor_y));
        EXPECT_EQ(object.update(), c.update);
        EXPECT_EQ(object.status(), 1);
        EXPECT_EQ(object.init_mark(), 0);
        EXPECT_EQ(g.get(objects::var::draw_order_dirty), 1);
        EXPECT_EQ(scroll_mode(), c.mode);
    }
    EXPECT_EQ(object.type_word(), 0u) << "the stamp layer starts its count";
}

TEST_F(LayerTest, TheDepthFactorIsOneAtTheEyeAndHalfOneDistanceDeeper) {
    struct Case {
        f32 z;
        f32 factor;
    };
    // Depths are floored first: 100.7 counts as the eye's depth.
    for (const Case& c : {Case{100.0f, 1.0f}, Case{100.7f, 1.0f}, Case{340.0f, 0.5f}, Case{-20.0f, 2.0f}}) {
        object.set_world_pos(2, c.z);
        fx.call(fn::layer_start_depth, kObject, fn::layer_update_follow_view.vram);
        EXPECT_EQ(std::get<4>(start->calls().back()), c.factor) << c.z;
        EXPECT_EQ(std::get<5>(start->calls().back()), c.factor) << c.z;
    }
}

TEST_F(LayerTest, ScaledLayersShrinkTheObjectByTheFactorOfItsOwnDepth) {
    object.set_pos(2, 340.0f);
    object.set_scale(0, 3.0f);
    object.set_scale(1, 7.0f);
    fx.call(fn::layer_start_depth_scaled, kObject, fn::layer_update_follow_view.vram);
    EXPECT_EQ(object.scale(0), 6.0f);
    EXPECT_EQ(object.scale(1), 6.0f) << "y takes x's new value";
}

TEST_F(LayerTest, RefreshesFollowTheViewAsEachTypeAsks) {
    struct Case {
        const char* name;
        GuestAddr update;
        u8 scroll_kind;
        f32 dx, dy;
        bool refreshed;
        f32 at_x, at_y;
    };
    const std::vector<Case> cases = {
        {"velocity, no step", fn::layer_update_view_if_moved.vram, 0, 5.0f, -5.0f, false, 0, 0},
        {"velocity, a step", fn::layer_update_view_if_moved.vram, 0, 5.0f, -4.0f, true, 5.0f, -4.0f},
        {"velocity, plain scroll", fn::layer_update_view_if_moved.vram, 1, 5.0f, -5.0f, true, 5.0f, -5.0f},
        {"follow, no step", fn::layer_update_follow_view.vram, 0, 5.0f, -5.0f, true, 5.0f, -5.0f},
        {"view", fn::layer_update_view.vram, 0, 2.0f, 3.0f, true, 2.0f, 3.0f},
        {"fixed", fn::layer_update_view_or_origin.vram, 0, 2.0f, 3.0f, true, 0.0f, 0.0f},
        {"fixed, plain scroll", fn::layer_update_view_or_origin.vram, 1, 2.0f, 3.0f, true, 2.0f, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.set_scroll_kind(c.scroll_kind);
        view.set_velocity(0, c.dx);
        view.set_velocity(1, c.dy);
        object.set_update(c.update);
        object.set_init_mark(1);
        const std::size_t before = refresh->call_count();
        frame();
        EXPECT_EQ(object.init_mark(), 0);
        ASSERT_EQ(refresh->call_count(), before + (c.refreshed ? 1 : 0));
        if (c.refreshed) {
            EXPECT_EQ(refresh->calls().back(), std::make_tuple(kMapRecord, c.at_x, c.at_y));
        }
    }
}

TEST_F(LayerTest, StampsGoNineToARowOneEveryTwoFramesWhileAIsHeld) {
    g.set(var::stamp_x, s16{16});
    g.set(var::stamp_y, s16{64});
    fx.call(fn::layer_handler_stamp, kObject);
    frame();
    EXPECT_EQ(patches->call_count(), 0u) << "A is not pressed";
    g.view<PadState>(kPad).set_pressed(pad_button::kA);
    for (int f = 0; f < 20; ++f) frame();
    std::vector<std::tuple<GuestAddr, s32, s32, s32, s32, GuestAddr>> expected;
    for (s32 i = 0; i < 9; ++i) expected.emplace_back(kMapRecord, 16 + 32 * i, 64, 2, 2, kStampTiles);
    expected.emplace_back(kMapRecord, 16, 96, 2, 2, kStampTiles);
    EXPECT_EQ(patches->calls(), expected);
    EXPECT_EQ(refresh->call_count(), 21u) << "every frame refreshes";
    EXPECT_EQ(g.get(var::stamp_x), 48);
    EXPECT_EQ(object.status(), 1) << "the switch between waiting and stamping leaves the state alone";

    object.set_type_word(256);
    frame();
    frame();
    EXPECT_EQ(patches->call_count(), 10u) << "no stamps from a count of 256";
}

TEST_F(LayerTest, TheTwentyFirstQueuedStampStopsTheGame) {
    g.set(var::stamp_x, s16{16});
    g.set(var::stamp_y, s16{0});
    g.view<PadState>(kPad).set_pressed(pad_button::kA);
    fx.call(fn::layer_handler_stamp, kObject);
    for (int f = 0; f < 40; ++f) frame();
    EXPECT_TRUE(fx.take_asserts().empty());
    frame();
    frame();
    EXPECT_EQ(fx.take_asserts(), (std::vector<AssertCall>{{0, kPatchQueueLine}}));
}

// --- the view shake --------------------------------------------------------------------------

struct ViewShakeTest : ::testing::Test {
    testing::GuestFixture fx;
    Guest& g = fx.guest();
    engine::ViewRecord view = g.view<engine::ViewRecord>(kView);
    Fake<void(GuestAddr)>* bounds = nullptr;

    ViewShakeTest() {
        fx.enter(section0_functions());
        bounds = &fx.fake(engine::fn::view_update_bounds);
        // Row 2: column c holds 2 (c + 1).
        for (u32 c = 0; c < kShakeRowLength; ++c)
            g.write_f32(kShakeOffsets + 4 * (2 * kShakeRowLength + c), 2.0f * static_cast<f32>(c + 1));
        view.set_shake_row(2);
        view.set_pos(1, 10.0f);
    }
    s32 frame() { return fx.call(fn::view_shake_frame, kView); }
};

TEST_F(ViewShakeTest, TheFirstCounterWalksTheRowBackwards) {
    view.set_shake_count(9);
    std::vector<s32> offsets;
    for (int f = 0; f < 10; ++f) offsets.push_back(frame());
    // Columns 1, 0, 7, 6, 5, 4, 3, 2, 1, then nothing.
    EXPECT_EQ(offsets, (std::vector<s32>{4, 2, 16, 14, 12, 10, 8, 6, 4, 0}));
    EXPECT_EQ(view.pos(1), 10.0f + 76.0f);
    EXPECT_EQ(view.velocity(1), 76.0f) << "the offsets summed";
    EXPECT_EQ(view.shake_count(), 0);
    EXPECT_EQ(view.shake_count_low(), 0);
}

TEST_F(ViewShakeTest, TheSecondCounterRunsWhenSetWhileTheFirstIsZero) {
    view.set_shake_count_low(3);
    EXPECT_EQ(frame(), 8);
    EXPECT_EQ(frame(), 6);
    EXPECT_EQ(frame(), 4);
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(view.pos(1), 28.0f);
}

TEST_F(ViewShakeTest, TheResetBehaviourPutsTheViewBackAndTheFlagMovesOn) {
    view.set_behaviour(0x80065284u);
    for (u32 i = 0; i < 3; ++i) view.set_home(i, 1.0f + static_cast<f32>(i));
    view.set_velocity(0, 5.0f);
    view.set_velocity(1, 6.0f);
    view.set_velocity(2, 7.0f);
    view.set_frame_flag_next(1);
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(std::make_tuple(view.pos(0), view.pos(1), view.pos(2)), std::make_tuple(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(std::make_tuple(view.velocity(0), view.velocity(1), view.velocity(2)), std::make_tuple(0.0f, 0.0f, 7.0f));
    EXPECT_EQ(view.frame_flag(), 1);
    EXPECT_EQ(view.frame_flag_next(), 0);
    EXPECT_EQ(bounds->calls(), (std::vector<std::tuple<GuestAddr>>{{kView}}));

    view.set_behaviour(0x80065288u);
    view.set_pos(1, 50.0f);
    frame();
    EXPECT_EQ(view.pos(1), 50.0f) << "any other behaviour keeps the position";
    EXPECT_EQ(view.frame_flag(), 0);
}

struct VariantTest : ViewShakeTest {
    static constexpr GuestAddr kDescriptor = 0x80203000u, kBody = 0x80203100u, kBodyRecord = 0x80203200u;
    static constexpr GuestAddr kParams = 0x800F95B0u;
    objects::GameObject object = g.view<objects::GameObject>(kObject);
    Fake<void(GuestAddr, u32)>& animation = fx.fake(objects::fn::object_set_animation);
    Fake<GuestAddr(s32, s32)>& params = fx.fake(sound::fn::sound_params_at_screen_pos).returns(kParams);
    Fake<void(u32, GuestAddr)>& sound = fx.fake(sound::fn::sound_event_play);

    VariantTest() {
        g.set(engine::var::view_record, kView);
        view.set_frame_flag(1);
        object.set_descriptor(kDescriptor);
        g.view<engine::TypeDescriptor>(kDescriptor).render_data().set_palette(100);
        object.set_body(kBody);
        g.write_u32(kBody, kBodyRecord);
        object.set_screen_x(160);
        object.set_screen_y(120);
    }
    u32 variant() { return object.variant(); }
    u32 cycle() { return fx.call(fn::onscreen_object_cycle_variant, kObject); }
};

TEST_F(VariantTest, VariantsFollowOneAnotherWithTheirAnimationsAndValues) {
    struct Step {
        u32 animation;
        u16 a, b;
        u32 next;
    };
    const std::vector<Step> steps = {
        {1636, 8740, 16964, 3}, {100, 9250, 9284, 1}, {612, 8770, 8772, 2}, {1124, 16930, 8772, 0}};
    for (const Step& s : steps) {
        const u32 from = variant();
        EXPECT_EQ(cycle(), 1u) << from;
        EXPECT_EQ(animation.calls().back(), std::make_tuple(kObject, s.animation)) << from;
        EXPECT_EQ(g.read_u16(kBodyRecord + 0x18), s.a) << from;
        EXPECT_EQ(g.read_u16(kBodyRecord + 0x1A), s.b) << from;
        EXPECT_EQ(variant(), s.next);
    }
    EXPECT_EQ(params.calls().back(), std::make_tuple(s32{160}, s32{120}));
    EXPECT_EQ(sound.calls().back(), std::make_tuple(kVariantSound, kParams));
    EXPECT_EQ(sound.call_count(), 4u);
}

TEST_F(VariantTest, OnlyAnObjectOnScreenWithAKnownVariantStepsWhileTheFlagIsUp) {
    struct Case {
        s32 x, y;
        u32 variant;
        u8 flag;
        u32 stepped;
    };
    const std::vector<Case> cases = {{320, 240, 0, 1, 1}, {0, 0, 0, 1, 1},    {-1, 10, 0, 1, 0}, {10, -1, 0, 1, 0},
                                     {321, 10, 0, 1, 0},  {10, 241, 0, 1, 0}, {10, 10, 4, 1, 0}, {10, 10, 0, 0, 0}};
    for (const Case& c : cases) {
        object.set_screen_x(c.x);
        object.set_screen_y(c.y);
        object.set_variant(c.variant);
        view.set_frame_flag(c.flag);
        const std::size_t sounds = sound.call_count();
        EXPECT_EQ(cycle(), c.stepped) << c.x << "," << c.y << " variant " << c.variant << " flag " << int{c.flag};
        EXPECT_EQ(sound.call_count(), sounds + c.stepped);
        if (c.stepped == 0) {
            EXPECT_EQ(variant(), c.variant);
        }
    }
}

}  // namespace
}  // namespace game::core
