// The draw functions of the model and call-record kinds, with the real matrix
// routines, view and draw pools.
#include <gtest/gtest.h>

#include <vector>

#include "game/core/boot.h"
#include "game/core/functions.h"
#include "game/core/main_loop.h"
#include "game/core/splines.h"
#include "game/engine/functions.h"
#include "game/engine/view.h"
#include "game/gfx/buffers.h"
#include "game/gfx/draw_records.h"
#include "game/gfx/functions.h"
#include "game/gfx/matrix.h"
#include "game/objects/functions.h"
#include "game/objects/model_draws.h"
#include "game/objects/object.h"
#include "game/objects/render_records.h"
#include "game/testing/fixture.h"

namespace {

using namespace game;
using namespace game::objects;
using game::testing::AssertCall;

inline constexpr GuestAddr kObject = 0x80200000;
inline constexpr GuestAddr kRender = 0x80200400;
inline constexpr GuestAddr kFrames = 0x80200500;
inline constexpr GuestAddr kView = 0x80200600;
inline constexpr GuestAddr kPools = 0x80210000;      // one pool per kind, 0x1000 apart
inline constexpr GuestAddr kReference = 0x80220000;  // the test's own matrices
inline constexpr GuestAddr kState = 0x80230000;      // a display-list state
inline constexpr GuestAddr kList = 0x80231000;
inline constexpr GuestAddr kModelRoutine = 0x80400000;

struct ModelDrawTest : ::testing::Test {
    game::testing::GuestFixture fx;
    Guest& g = fx.guest();
    GameObject o = g.view<GameObject>(kObject);
    RenderRecord rec = g.view<RenderRecord>(kRender);

    ModelDrawTest() {
        fx.enter(gfx::section0_functions());
        fx.enter(core::section0_functions());
        fx.enter(objects::section0_functions());
        fx.enter(engine::section0_functions());
        for (u32 k = 0; k < 7; ++k) g.get(core::var::game_state).set_kind_draw_pools(k, kPools + 0x1000 * k);
        g.set(core::kMemorySize, 0x00800000u);
        g.set(engine::var::view_record, kView);
        const engine::ViewRecord v = g.view<engine::ViewRecord>(kView);
        v.set_pos(0, 100.0f);
        v.set_pos(1, 50.0f);
        v.set_centre(2, 20.0f);
        o.set_magic(kObjectMagic);
        o.set_render(kRender);
        o.set_frame_index(1);
        rec.set_frames(kFrames);
        rec.set_frame_slot(2);
        rec.set_texture(0x88123456u);
        rec.set_block(kModelRoutine);
    }
    GuestAddr pool(u32 kind) { return kPools + 0x1000 * kind; }
    std::vector<u8> bytes(GuestAddr a, u32 n) { return fx.bytes(a, n); }

    // The matrix the draw should build, made by the test with the same steps.
    std::vector<u8> reference_matrix() {
        const GuestAddr m = kReference, fixed = kReference + 0x40;
        const f32 vx = (o.world_pos(0) - 100.0f) - 160.0f, vy = 120.0f - (o.world_pos(1) - 50.0f);
        const f32 vz = (o.world_pos(2) - 20.0f) + 500.0f;
        fx.call(core::fn::mtxf_translation, m, vx, vy, -vz);
        const u32 e = g.read_u32(kFrames + 4);
        fx.call(gfx::fn::mtxf_scale_xy, m, (e & 1) ? -1.0f : 1.0f, (e & 2) ? -1.0f : 1.0f);
        fx.call(core::fn::mtxf_rotate_rows_deg, m, o.world_rot(0), 1u, 2u);
        fx.call(core::fn::mtxf_rotate_rows_deg, m, o.world_rot(1), 2u, 0u);
        fx.call(core::fn::mtxf_rotate_rows_deg, m, o.world_rot(2), 0u, 1u);
        fx.call(gfx::fn::mtxf_translate, m, o.pivot_x(), o.pivot_y(), o.pivot_z());
        fx.call(gfx::fn::mtxf_scale, m, o.world_scale(0), o.world_scale(1), o.world_scale(2));
        fx.call(gfx::fn::mtxf_to_fixed, fixed, m);
        return bytes(fixed, 64);
    }
};

TEST_F(ModelDrawTest, TheModelMatrixFollowsTheObject) {
    const struct {
        const char* what;
        u32 frame;
        f32 rot[3], pivot[3], scale[3];
    } cases[] = {
        {"placed only", 0, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
        {"mirrored in x and y", 3, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
        {"turned about every axis", 2, {30, -45, 90}, {0, 0, 0}, {1, 1, 1}},
        {"moved by the pivot and scaled", 1, {0, 0, 12.5f}, {4, -6, 2}, {2, 0.5f, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g.write_u32(kFrames + 4, c.frame);
        for (u32 i = 0; i < 3; ++i) {
            o.set_world_rot(i, c.rot[i]);
            o.set_world_scale(i, c.scale[i]);
            o.set_world_pos(i, 300.0f + 7.0f * static_cast<f32>(i));
        }
        o.set_pivot_x(c.pivot[0]);
        o.set_pivot_y(c.pivot[1]);
        o.set_pivot_z(c.pivot[2]);
        const GuestAddr r = pool(kModelKind) + kModelRecordSize * 2;
        ASSERT_EQ(fx.call(fn::draw_model, kObject), r + kModelRecordCallOffset);
        EXPECT_EQ(bytes(r, 64), reference_matrix());
        const gfx::CallbackItem call = g.view<gfx::CallbackItem>(r + kModelRecordCallOffset);
        EXPECT_EQ(call.kind(), gfx::kKindCallback);
        EXPECT_EQ(call.function(), fn::model_record_draw.vram);
        EXPECT_EQ(call.list(), kObject);
        EXPECT_EQ(call.flags(), 0x88u);  // the first byte of the texture word
    }
}

TEST_F(ModelDrawTest, AMirroredFrameWithoutTurnsMirrorsXOnly) {
    g.write_u32(kFrames + 4, 1);
    for (u32 i = 0; i < 3; ++i) o.set_world_scale(i, 1.0f);
    const GuestAddr r = pool(kModelKind) + kModelRecordSize * 2;
    fx.call(fn::draw_model, kObject);
    // Integer halves of the diagonal: -1, 1, 1.
    EXPECT_EQ(g.read_u16(r + 0), 0xFFFFu);
    EXPECT_EQ(g.read_u16(r + 2 * 5), 1u);
    EXPECT_EQ(g.read_u16(r + 2 * 10), 1u);
}

TEST_F(ModelDrawTest, TheModelRecordLoadsItsMatrixThenCallsTheModel) {
    const GuestAddr record = pool(kModelKind) + kModelRecordSize * 2 + kModelRecordCallOffset;
    g.view<gfx::CallbackItem>(record).set_list(kObject);
    const gfx::GfxBuffer state = g.view<gfx::GfxBuffer>(kState);
    state.set_list_start(kList);
    std::vector<std::vector<u32>> calls;  // a0, a1 and the list pointer the model saw
    fx.fake_raw(kModelRoutine, [&](Guest& guest) {
        calls.push_back({static_cast<u32>(guest.ctx->r[kestro::kA0]), static_cast<u32>(guest.ctx->r[kestro::kA1]),
                         guest.view<gfx::GfxBuffer>(kState).list_start()});
    });
    fx.call(fn::model_record_draw, record, kState);
    EXPECT_EQ(g.read_u32(kList), kLoadModelViewMatrix);
    EXPECT_EQ(g.read_u32(kList + 4), (pool(kModelKind) + kModelRecordSize * 2) & 0x1FFFFFFFu);
    EXPECT_EQ(state.list_start(), kList + 8);
    EXPECT_EQ(calls, (std::vector<std::vector<u32>>{{kState, kObject, kList + 8}}));
}

TEST_F(ModelDrawTest, CallRecordsNameTheRenderRecordsFunction) {
    const struct {
        const char* what;
        GuestAddr (*draw)(game::testing::GuestFixture&);
        u8 kind;
        u16 mode;
    } kinds[] = {
        {"kind 4", [](game::testing::GuestFixture& f) { return f.call(fn::draw_call_checked, kObject); }, 4, 136},
        {"kind 6", [](game::testing::GuestFixture& f) { return f.call(fn::draw_call, kObject); }, 6, 2},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.what);
        const GuestAddr r = pool(k.kind) + 20 * 2;
        g.write_u32(r + 4, 0xDEADBEEFu);  // the draw function word stays
        rec.set_texture(0x80123450u);
        rec.set_block(0x55u);
        ASSERT_EQ(k.draw(fx), r);
        const gfx::CallbackItem c = g.view<gfx::CallbackItem>(r);
        EXPECT_EQ(c.kind(), 9u);
        EXPECT_EQ(c.function(), 0x80123450u);
        EXPECT_EQ(c.list(), 0x55u);
        EXPECT_EQ(c.flags(), k.mode);
        EXPECT_EQ(g.read_u32(r + 4), 0xDEADBEEFu);
        // A zero function still makes a record; the graphics library decides.
        rec.set_texture(0);
        ASSERT_EQ(k.draw(fx), r);
        EXPECT_EQ(c.function(), 0u);
        // No frame slot, or an object still being set up: nothing to draw.
        o.set_init_mark(1);
        EXPECT_EQ(k.draw(fx), 0u);
        o.set_init_mark(0);
        rec.set_frame_slot(-1);
        EXPECT_EQ(k.draw(fx), 0u);
        rec.set_frame_slot(2);
    }
    rec.set_frame_slot(-1);
    EXPECT_EQ(fx.call(fn::draw_model, kObject), 0u);
    rec.set_frame_slot(2);
    o.set_init_mark(1);
    EXPECT_EQ(fx.call(fn::draw_model, kObject), 0u);
}

TEST_F(ModelDrawTest, AKindFourRecordOutsideMemoryAsserts) {
    const struct {
        GuestAddr pool;
        bool asserts;
    } cases[] = {
        {0x807F0000u, false},  // inside the 8 MB
        {0x80800000u, true},   // just past them
        {0xA0100000u, true},   // uncached
        {0x00100000u, true},   // not a kernel address
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pool);
        g.get(core::var::game_state).set_kind_draw_pools(4, c.pool - 40);
        if (!c.asserts) {
            EXPECT_EQ(fx.call(fn::draw_call_checked, kObject), c.pool);
            continue;
        }
        EXPECT_EQ(fx.call(fn::draw_call_checked, kObject), 0u);
        EXPECT_EQ(fx.take_asserts(), (std::vector<AssertCall>{{kCallRecordCheckFile, kCallRecordCheckLine}}));
    }
    // A pool of 0 gives no record and no assertion.
    g.get(core::var::game_state).set_kind_draw_pools(4, 0);
    rec.set_frame_slot(0);
    EXPECT_EQ(fx.call(fn::draw_call_checked, kObject), 0u);
}

}  // namespace
