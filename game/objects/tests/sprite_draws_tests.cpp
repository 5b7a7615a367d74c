// The draw functions of the matrix sprite kinds and the matrix orientation
// they share, with the real matrix routines, view and draw pools.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/core/boot.h"
#include "game/core/functions.h"
#include "game/core/main_loop.h"
#include "game/core/splines.h"
#include "game/core/view.h"
#include "game/engine/functions.h"
#include "game/engine/view.h"
#include "game/gfx/draw_records.h"
#include "game/gfx/functions.h"
#include "game/gfx/kind8.h"
#include "game/gfx/matrix.h"
#include "game/gfx/strips.h"
#include "game/objects/frame_slots.h"
#include "game/objects/functions.h"
#include "game/objects/object.h"
#include "game/objects/projection.h"
#include "game/objects/render_data.h"
#include "game/objects/render_records.h"
#include "game/objects/sprite_draws.h"
#include "game/testing/fixture.h"

namespace {

using namespace game;
using namespace game::objects;
using game::testing::AssertCall;

inline constexpr GuestAddr kObject = 0x80200000;
inline constexpr GuestAddr kRender = 0x80200400;
inline constexpr GuestAddr kFrames = 0x80200500;
inline constexpr GuestAddr kView = 0x80200600;
inline constexpr GuestAddr kPools = 0x80210000;         // one pool per kind, 0x1000 apart
inline constexpr GuestAddr kMatrixBlocks = 0x80218000;  // the records' fixed-point matrices
inline constexpr GuestAddr kReference = 0x80220000;     // the test's own matrices
inline constexpr GuestAddr kVectors = 0x80228000;
inline constexpr GuestAddr kOffsetCallback = 0x80400000;
inline constexpr GuestAddr kCamera = 0x80200700;
inline constexpr GuestAddr kDescriptor = 0x80200800;
inline constexpr GuestAddr kFrameTexture = 0x80200900;
inline constexpr GuestAddr kStrips = 0x80201000, kStripsSpare = 0x80202000;

struct SpriteDrawTest : ::testing::Test {
    game::testing::GuestFixture fx;
    Guest& g = fx.guest();
    GameObject o = g.view<GameObject>(kObject);
    RenderRecord rec = g.view<RenderRecord>(kRender);

    SpriteDrawTest() {
        fx.enter(gfx::section0_functions());
        fx.enter(core::section0_functions());
        fx.enter(objects::section0_functions());
        fx.enter(engine::section0_functions());
        for (u32 k = 0; k < 7; ++k) g.get(core::var::game_state).set_kind_draw_pools(k, kPools + 0x1000 * k);
        g.set(engine::var::view_record, kView);
        const engine::ViewRecord v = g.view<engine::ViewRecord>(kView);
        v.set_pos(0, 100.0f);
        v.set_pos(1, 50.0f);
        v.set_centre(2, 20.0f);
        for (u32 f = 0; f < 4; ++f) g.write_u32(kTextureModes + 4 * f, 0x1100u + f);
        g.write_f32(kMatrixSpriteOffsets, 3.0f);
        g.write_f32(kMatrixSpriteOffsets + 4, 5.0f);
        g.write_f32(kMatrix8SpriteOffsets, -7.0f);
        g.write_f32(kMatrix8SpriteOffsets + 4, 9.0f);
        o.set_magic(kObjectMagic);
        o.set_render(kRender);
        o.set_frame_index(1);
        o.set_anim_value(0x1234);
        for (u32 i = 0; i < 3; ++i) {
            o.set_world_pos(i, 300.0f + 7.0f * static_cast<f32>(i));
            o.set_world_scale(i, 1.0f);
        }
        rec.set_frames(kFrames);
        rec.set_frame_slot(2);
        rec.set_texture(0x80123450u);
        rec.set_block(0x06000010u);
        rec.set_strips(0x80345670u);
        rec.set_texture_format(2);
        for (u32 i = 0; i < 8; ++i) rec.set_colours(i, static_cast<u8>(0x10 * (i + 1)));
        // The pool set-up gives every record its matrix block.
        g.view<gfx::Sprite3dRecord>(record(kMatrixSpriteKind)).set_matrix(kMatrixBlocks);
        g.view<gfx::Kind8Record>(record(kMatrix8SpriteKind)).set_matrix(kMatrixBlocks + 0x40);
    }
    static GuestAddr record(u8 kind) {
        return kPools + 0x1000 * kind + (kind == kMatrixSpriteKind ? kMatrixRecordSize : kMatrix8RecordSize) * 2;
    }
    static GuestAddr matrix_block(u8 kind) { return kMatrixBlocks + (kind == kMatrixSpriteKind ? 0 : 0x40); }
    GuestAddr draw(u8 kind) {
        return kind == kMatrixSpriteKind ? fx.call(fn::draw_sprite_matrix4, kObject)
                                         : fx.call(fn::draw_sprite_matrix8, kObject);
    }

    // The matrix a draw should build, made by the test with the same steps;
    // `offset` and `factor` stand for what an offset callback gave.
    std::vector<u8> reference_matrix(const f32* offset = nullptr, const f32* factor = nullptr) {
        const GuestAddr m = kReference, fixed = kReference + 0x40;
        const f32 vx = (o.world_pos(0) - 100.0f) - 160.0f, vy = 120.0f - (o.world_pos(1) - 50.0f);
        const f32 vz = (o.world_pos(2) - 20.0f) + 500.0f;
        fx.call(core::fn::mtxf_translation, m, vx, vy, -vz);
        const u32 e = g.read_u32(kFrames + 4);
        fx.call(fn::object_orient_matrix, m, e & 1u, (e >> 1) & 1u, o.world_rot_addr(0), o.rot_addr(0), o.pivot_x_addr());
        f32 sx = o.world_scale(0), sy = o.world_scale(1);
        if (offset != nullptr) {
            fx.call(gfx::fn::mtxf_translate_xy, m, offset[0], offset[1]);
            sx *= factor[0];
            sy *= factor[1];
        }
        if (sx != 1.0f || sy != 1.0f) fx.call(gfx::fn::mtxf_scale_xy, m, sx, sy);
        fx.call(gfx::fn::mtxf_to_fixed, fixed, m);
        return fx.bytes(fixed, 64);
    }
};

std::string step(const char* what, f32 a, f32 b, f32 c) {
    char text[64];
    std::snprintf(text, sizeof text, "%s %g %g %g", what, static_cast<double>(a), static_cast<double>(b),
                  static_cast<double>(c));
    return text;
}

TEST_F(SpriteDrawTest, OrientationCallsFollowTheMirrorsAndVectors) {
    std::vector<std::string> log;
    fx.fake(gfx::fn::mtxf_scale_xy).will([&](Guest&, GuestAddr, f32 x, f32 y) { log.push_back(step("scale", x, y, 0)); });
    fx.fake(core::fn::mtxf_rotate_rows_deg).will([&](Guest&, GuestAddr, f32 a, u32 i, u32 j) {
        log.push_back(step("turn", a, static_cast<f32>(i), static_cast<f32>(j)));
    });
    fx.fake(gfx::fn::mtxf_translate).will([&](Guest&, GuestAddr, f32 x, f32 y, f32 z) {
        log.push_back(step("move", x, y, z));
    });
    const std::vector<std::string> turn_r = {"turn 10 1 2", "turn 20 2 0", "turn 30 0 1"};
    const std::vector<std::string> about_pivot = {"turn 9 1 2", "turn 18 2 0", "turn 27 0 1", "move -4 -5 6",
                                                  "turn 1 1 2", "turn 2 2 0",  "turn 3 0 1",  "move 4 5 -6"};
    const auto with = [](std::string first, std::vector<std::string> rest) {
        rest.insert(rest.begin(), std::move(first));
        return rest;
    };
    const f32 zero[3] = {0, 0, 0}, negative_zero[3] = {-0.0f, -0.0f, -0.0f};
    const f32 r[3] = {10, 20, 30}, v[3] = {1, 2, 3}, p[3] = {4, 5, 6};
    const struct {
        const char* what;
        u32 mirror_x, mirror_y;
        const f32 *r, *v, *p;
        std::vector<std::string> calls;
    } cases[] = {
        {"nothing to do, whatever V is", 0, 0, zero, v, zero, {}},
        {"negative zeros count as zero", 0, 0, negative_zero, v, negative_zero, {}},
        {"mirrored in x", 1, 0, zero, zero, zero, {"scale -1 1 0"}},
        {"mirrored in x and y", 1, 1, zero, zero, zero, {"scale -1 -1 0"}},
        {"mirrored in y", 0, 1, zero, zero, zero, {"scale 1 -1 0"}},
        {"turned by R", 0, 0, r, v, zero, turn_r},
        {"mirrored and turned", 0, 1, r, zero, zero, with("scale 1 -1 0", turn_r)},
        {"turned about the pivot", 0, 0, r, v, p, about_pivot},
        {"mirrored, turned about the pivot", 1, 0, r, v, p, with("scale -1 1 0", about_pivot)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        for (u32 i = 0; i < 3; ++i) {
            g.write_f32(kVectors + 4 * i, c.r[i]);
            g.write_f32(kVectors + 0x10 + 4 * i, c.v[i]);
            g.write_f32(kVectors + 0x20 + 4 * i, c.p[i]);
        }
        fx.call(fn::object_orient_matrix, kReference, c.mirror_x, c.mirror_y, kVectors, kVectors + 0x10, kVectors + 0x20);
        EXPECT_EQ(log, c.calls);
    }
}

TEST_F(SpriteDrawTest, ATurnAboutTheViewAxisChangesRowsZeroAndOneOnly) {
    for (u32 i = 0; i < 4; ++i) g.write_f32(kReference + 20 * i, 1.0f);
    for (u32 i = 0; i < 3; ++i) g.write_f32(kVectors + 4 * i, i == 2 ? 90.0f : 0.0f);
    const std::vector<u8> before = fx.bytes(kReference, 64);
    fx.call(fn::object_orient_matrix, kReference, 0u, 0u, kVectors, kVectors + 0x10, kVectors + 0x20);
    const std::vector<u8> after = fx.bytes(kReference, 64);
    EXPECT_NE(std::vector<u8>(after.begin(), after.begin() + 32), std::vector<u8>(before.begin(), before.begin() + 32));
    EXPECT_EQ(std::vector<u8>(after.begin() + 32, after.end()), std::vector<u8>(before.begin() + 32, before.end()));
}

TEST_F(SpriteDrawTest, TheSpriteMatrixFollowsTheObject) {
    const struct {
        const char* what;
        u32 frame;
        f32 world_rot[3], rot[3], pivot[3], scale[2];
    } cases[] = {
        {"placed only", 2, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 1}},
        {"mirrored in x and y", 3, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 1}},
        {"turned and scaled", 0, {30, -45, 90}, {0, 0, 0}, {0, 0, 0}, {2, 0.5f}},
        {"turned about the pivot", 1, {0, 0, 40}, {0, 0, 15}, {4, -6, 2}, {1, 3}},
    };
    for (const u8 kind : {kMatrixSpriteKind, kMatrix8SpriteKind}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (kind == kMatrixSpriteKind ? ", kind 1" : ", kind 3"));
            g.write_u32(kFrames + 4, c.frame);
            for (u32 i = 0; i < 3; ++i) {
                o.set_world_rot(i, c.world_rot[i]);
                o.set_rot(i, c.rot[i]);
            }
            o.set_pivot_x(c.pivot[0]);
            o.set_pivot_y(c.pivot[1]);
            o.set_pivot_z(c.pivot[2]);
            o.set_world_scale(0, c.scale[0]);
            o.set_world_scale(1, c.scale[1]);
            ASSERT_EQ(draw(kind), record(kind));
            EXPECT_EQ(fx.bytes(matrix_block(kind), 64), reference_matrix());
        }
    }
}

TEST_F(SpriteDrawTest, TheKindsFillTheirOwnFields) {
    const GuestAddr r4 = record(kMatrixSpriteKind);
    const gfx::Sprite3dRecord s = g.view<gfx::Sprite3dRecord>(r4);
    ASSERT_EQ(draw(kMatrixSpriteKind), r4);
    EXPECT_EQ(s.head().frame(), 0x34u);
    EXPECT_EQ(s.source(), 0x80123450u);
    EXPECT_EQ(s.matrix(), kMatrixBlocks);
    EXPECT_EQ(s.list(), 0u);
    EXPECT_EQ(s.mode_list(), 0x02u);  // low byte of the format's mode word
    EXPECT_EQ(s.prim_color(), 0x10203040u);
    EXPECT_EQ(s.env_color(), 0x50607080u);
    // The plain format has no environment colour.
    rec.set_texture_format(0);
    draw(kMatrixSpriteKind);
    EXPECT_EQ(s.mode_list(), 0x00u);
    EXPECT_EQ(s.env_color(), 0u);

    const GuestAddr r8 = record(kMatrix8SpriteKind);
    const gfx::Kind8Record k = g.view<gfx::Kind8Record>(r8);
    ASSERT_EQ(draw(kMatrix8SpriteKind), r8);
    EXPECT_EQ(k.list(), 0x80345670u);
    EXPECT_EQ(k.segmented(), 0x06000010u);
    EXPECT_EQ(k.matrix(), kMatrixBlocks + 0x40);

    // No frame slot, or an object still being set up: nothing to draw.
    for (const u8 kind : {kMatrixSpriteKind, kMatrix8SpriteKind}) {
        rec.set_frame_slot(-1);
        EXPECT_EQ(draw(kind), 0u);
        rec.set_frame_slot(2);
        o.set_init_mark(1);
        EXPECT_EQ(draw(kind), 0u);
        o.set_init_mark(0);
    }
}

TEST_F(SpriteDrawTest, TheOffsetCallbackRunsForOneFrame) {
    struct Seen {
        f32 offset[2];
        GuestAddr width, factors;
    };
    std::vector<Seen> seen;
    fx.fake_raw(kOffsetCallback, [&](Guest& guest) {
        const GuestAddr offset = static_cast<GuestAddr>(guest.ctx->r[kestro::kA0]);
        seen.push_back({{guest.read_f32(offset), guest.read_f32(offset + 4)},
                        static_cast<GuestAddr>(guest.ctx->r[kestro::kA1]),
                        static_cast<GuestAddr>(guest.ctx->r[kestro::kA2])});
        guest.write_f32(offset, 8.0f);
        guest.write_f32(offset + 4, -4.0f);
    });
    const struct {
        u8 kind;
        f32 defaults[2];
    } kinds[] = {{kMatrixSpriteKind, {3, 5}}, {kMatrix8SpriteKind, {-7, 9}}};
    const f32 offset[2] = {8, -4}, factor[2] = {1.5f, 0.25f};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        seen.clear();
        g.write_u32(kFrames + 4, 0);
        o.set_world_scale(0, 2.0f);
        rec.set_scale_x(factor[0]);
        rec.set_scale_y(factor[1]);
        rec.set_offset_callback(kOffsetCallback);
        draw(k.kind);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].offset[0], k.defaults[0]);
        EXPECT_EQ(seen[0].offset[1], k.defaults[1]);
        EXPECT_EQ(seen[0].width, kObject + 0x13C);
        EXPECT_EQ(seen[0].factors, kRender + 0x18);
        EXPECT_EQ(fx.bytes(matrix_block(k.kind), 64), reference_matrix(offset, factor));
        EXPECT_EQ(rec.offset_callback(), 0u);
        // The next frame uses the plain world scale.
        draw(k.kind);
        EXPECT_EQ(seen.size(), 1u);
        EXPECT_EQ(fx.bytes(matrix_block(k.kind), 64), reference_matrix());
    }
}

TEST_F(SpriteDrawTest, AKindOneImageIsStoredAndTheScreenImageMustExist) {
    const struct {
        const char* what;
        GuestAddr image, screen_image;
        bool asserts;
    } cases[] = {
        {"an image of its own", 0x80456780u, 0, false},
        {"the screen image, which exists", kScreenImageMark, 0x80500000u, false},
        {"the screen image, which is missing", kScreenImageMark, 0, true},
    };
    const gfx::Sprite3dRecord s = g.view<gfx::Sprite3dRecord>(record(kMatrixSpriteKind));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rec.set_image(c.image);
        g.get(core::var::game_state).set_screen_image(c.screen_image);
        EXPECT_EQ(draw(kMatrixSpriteKind), s.addr());
        EXPECT_EQ(s.list(), c.image);
        std::vector<AssertCall> expected;
        if (c.asserts) expected.push_back({kScreenImageCheckFile, kScreenImageCheckLine});
        EXPECT_EQ(fx.take_asserts(), expected);
    }
}

// Kind 0: a polygon record at the object's screen position.
struct PolygonDrawTest : SpriteDrawTest {
    GuestAddr polygon = kPools + kPolygonRecordSize * 2;
    gfx::ObjSpritesRecord r = g.view<gfx::ObjSpritesRecord>(polygon);
    SpriteStrips strips = g.view<SpriteStrips>(kRender + kSpriteStripsOffset);
    game::testing::Fake<f32(GuestAddr, GuestAddr, GuestAddr)>& screen_xy = fx.fake(fn::object_screen_xy);
    game::testing::Fake<u32(GuestAddr, u32)>& deferred = fx.fake(core::fn::game_add_deferred_call);

    PolygonDrawTest() {
        g.get(core::var::game_state).set_pview(kCamera);
        g.view<core::PerspectiveView>(kCamera).set_tan_half_fov(1.0f);
        o.set_world_pos(2, 20.0f);  // at the view depth
        o.set_descriptor(kDescriptor);
        o.set_frame_column(3);
        o.set_anim_value(2);
        const RenderData rd = g.view<RenderData>(kDescriptor + 0x48);
        rd.set_frame_bytes(512);
        rd.set_stride(0x2000);
        rd.set_image(0x80300000u);
        rd.set_texture(0x80310000u);
        rec.set_texture(kFrameTexture);
        rec.set_anim(0x80320000u);
        rec.set_block(0);
        rec.set_strips(kStrips);
        rec.set_strips_spare(kStripsSpare);
        g.write_f32(kAngleFactor, 3.0f);
        screen_xy.will([](Guest& guest, GuestAddr x, GuestAddr y, GuestAddr) {
            guest.write_f32(x, 11.0f);
            guest.write_f32(y, 22.0f);
            return 0.5f;
        });
    }
};

TEST_F(PolygonDrawTest, TheRecordTakesTheScreenPlaceScaleAndTexels) {
    const struct {
        const char* what;
        u32 frame;
        u8 flags;
        f32 sx, sy;
    } cases[] = {
        {"plain frame: y flipped", 0, 0x00, 2, -3},
        {"x mirror bit", 1, 0x00, -2, -3},
        {"y bit keeps y", 2, 0x07, 2, 3},
        {"scaled by perspective", 3, 0x10, -1, 1.5f},
    };
    o.set_world_scale(0, 2.0f);
    o.set_world_scale(1, 3.0f);
    o.set_world_rot(2, 60.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g.write_u32(kFrames + 4, c.frame);
        rec.set_flags(c.flags);
        ASSERT_EQ(fx.call(fn::draw_sprite_polygon, kObject), polygon);
        EXPECT_EQ(r.x(), 11.0f);
        EXPECT_EQ(r.y(), 22.0f);
        EXPECT_EQ(r.scale_x(), c.sx);
        EXPECT_EQ(r.scale_y(), c.sy);
        EXPECT_EQ(r.angle(), 1.0f);                                  // 60 x 3 / 180
        EXPECT_EQ(r.texture(), 0x80300000u + 3 * 512 + 2 * 0x2000);  // frame column 3, row 2
        EXPECT_EQ(r.set(), kFrameTexture);
        EXPECT_EQ(r.palette(), 0x80320000u);
        EXPECT_EQ(r.list(), 0u);
        EXPECT_EQ(r.mode_list(), 0x02u);
        EXPECT_EQ(r.prim_color(), 0x10203040u);
        EXPECT_EQ(r.env_color(), 0x50607080u);
    }
    EXPECT_EQ(screen_xy.calls().size(), 4u);
}

TEST_F(PolygonDrawTest, OnlySpritesInFrontOfTheEyeAreDrawnAndTheStripsAlternate) {
    const struct {
        const char* what;
        f32 eye_z;
        u8 init_mark;
        bool drawn;
    } frames[] = {
        {"depth 500 + 120 = 620", 0, 0, true},
        {"next frame, drawn again", 0, 0, true},
        {"500 - 700 + 120 = -80", 700, 0, false},
        {"still being set up", 0, 1, false},
        {"drawn again", 0, 0, true},
    };
    // The toggle flips every frame, drawn or not; a drawn frame takes the
    // buffer the toggle named before.
    u8 toggle = 0;
    for (const auto& f : frames) {
        SCOPED_TRACE(f.what);
        g.view<core::PerspectiveView>(kCamera).set_eye(2, f.eye_z);
        o.set_init_mark(f.init_mark);
        const GuestAddr result = fx.call(fn::draw_sprite_polygon, kObject);
        EXPECT_EQ(result, f.drawn ? polygon : 0u);
        if (f.drawn) {
            EXPECT_EQ(g.view<gfx::StripImage>(kFrameTexture).strips(), toggle == 0 ? kStrips : kStripsSpare);
        }
        toggle ^= 1u;
        EXPECT_EQ(strips.toggle(), toggle);
    }
    rec.set_frame_slot(-1);
    EXPECT_EQ(fx.call(fn::draw_sprite_polygon, kObject), 0u);
    EXPECT_EQ(strips.toggle(), toggle);
}

TEST_F(PolygonDrawTest, APivotChangeQueuesOneTextureWindowUpdate) {
    auto& window = fx.fake(gfx::fn::strip_image_set_window);
    const struct {
        f32 pivot_x, pivot_y;
        bool queued;
    } frames[] = {{0, 0, false}, {5.75f, 0, true}, {5.75f, 0, false}, {5.75f, -3.5f, true}, {5.75f, -3.5f, false}};
    std::size_t expected = 0;
    for (const auto& f : frames) {
        o.set_pivot_x(f.pivot_x);
        o.set_pivot_y(f.pivot_y);
        fx.call(fn::draw_sprite_polygon, kObject);
        expected += f.queued ? 1 : 0;
        ASSERT_EQ(deferred.calls().size(), expected);
    }
    EXPECT_EQ(deferred.calls().back(), std::make_tuple(fn::object_apply_texture_window.vram, kObject));
    // The queued update sets the frame texture's window to the whole pivot.
    fx.call(fn::object_apply_texture_window, kObject);
    EXPECT_EQ(window.calls(), (std::vector<std::tuple<GuestAddr, s32, s32>>{{kFrameTexture, 5, -3}}));
}

}  // namespace
