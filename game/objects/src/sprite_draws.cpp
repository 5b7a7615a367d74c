// Draw functions of the matrix sprite kinds (1, 3) and the matrix orientation
// they share.
#include "game/objects/sprite_draws.h"

#include <bit>

#include "game/core/boot.h"
#include "game/core/fault.h"
#include "game/core/main_loop.h"
#include "game/core/splines.h"
#include "game/core/view.h"
#include "game/engine/object_types.h"
#include "game/engine/view.h"
#include "game/gfx/draw_records.h"
#include "game/gfx/kind8.h"
#include "game/gfx/matrix.h"
#include "game/gfx/strips.h"
#include "game/gfx/trig.h"
#include "game/objects/frame_slots.h"
#include "game/objects/object.h"
#include "game/objects/projection.h"
#include "game/objects/render_data.h"
#include "game/objects/render_records.h"

namespace game::objects {

namespace {

// A vector counts as zero when no component has a bit other than the sign set.
bool is_zero_vector(Guest& g, GuestAddr v) {
    for (u32 i = 0; i < 3; ++i) {
        if ((std::bit_cast<u32>(g.read_f32(v + 4 * i)) & 0x7FFFFFFFu) != 0) return false;
    }
    return true;
}

void rotate_rows(Guest& g, GuestAddr m, f32 x, f32 y, f32 z) {
    g.call(core::fn::mtxf_rotate_rows_deg, m, x, 1u, 2u);
    g.call(core::fn::mtxf_rotate_rows_deg, m, y, 2u, 0u);
    g.call(core::fn::mtxf_rotate_rows_deg, m, z, 0u, 1u);
}

u8 texture_mode(Guest& g, u8 format) { return static_cast<u8>(g.read_u32(kTextureModes + 4u * format) & 0xFFu); }

// The primitive colour, then the environment colour for textured formats.
void copy_colours(Guest& g, const RenderRecord& rec, GuestAddr prim, GuestAddr env) {
    for (u32 i = 0; i < 4; ++i) {
        g.write_u8(prim + i, rec.colours(i));
        g.write_u8(env + i, rec.texture_format() != 0 ? rec.colours(4 + i) : u8{0});
    }
}

// The shared body of kinds 1 and 3: the matrix of the sprite at the object's
// view position, written into `matrix_block`. Answers nothing; the kinds'
// own fields are the caller's.
void build_sprite_matrix(Guest& g, const GameObject& o, const RenderRecord& rec, GuestAddr offsets, GuestAddr matrix_block) {
    f32 sx = o.world_scale(0), sy = o.world_scale(1);
    GuestFrame frame(g, 0x78);
    const GuestAddr view = frame.at(0x20), offset = frame.at(0x2C), m = frame.at(0x38);
    g.call(engine::fn::world_to_view_coords, view, o.world_pos_addr(0));
    g.call(core::fn::mtxf_translation, m, g.read_f32(view), g.read_f32(view + 4), -g.read_f32(view + 8));
    const u32 e = g.read_u32(rec.frames() + 4 * o.frame_index());
    g.call(fn::object_orient_matrix, m, e & 1u, (e >> 1) & 1u, o.world_rot_addr(0), o.rot_addr(0), o.pivot_x_addr());
    if (rec.offset_callback() != 0) {
        g.write_u32(offset, g.read_u32(offsets));
        g.write_u32(offset + 4, g.read_u32(offsets + 4));
        g.call_address<void(GuestAddr, GuestAddr, GuestAddr)>(rec.offset_callback(), offset, o.base_width_addr(),
                                                              rec.scale_x_addr());
        g.call(gfx::fn::mtxf_translate_xy, m, g.read_f32(offset), g.read_f32(offset + 4));
        sx *= rec.scale_x();
        sy *= rec.scale_y();
        rec.set_offset_callback(0);  // it runs for one frame only
    }
    if (sx != 1.0f || sy != 1.0f) g.call(gfx::fn::mtxf_scale_xy, m, sx, sy);
    g.call(gfx::fn::mtxf_to_fixed, matrix_block, m);
}

inline constexpr f32 kViewDepthOffset = 500.0f;
inline constexpr f32 kNearDepthSpan = 120.0f;
inline constexpr f32 kNearestDrawnDepth = 10.0f;
// Upper four bits of the render flags: the sprite scales with perspective.
inline constexpr u8 kScaleByPerspective = 1;

SpriteStrips sprite_strips(Guest& g, const RenderRecord& rec) {
    return g.view<SpriteStrips>(rec.addr() + kSpriteStripsOffset);
}

void flip_strip_toggle(Guest& g, const RenderRecord& rec) {
    if (rec.strips() == 0) return;
    const SpriteStrips s = sprite_strips(g, rec);
    s.set_toggle(s.toggle() ^ 1u);
}

// Whether a sprite at the object's depth lies far enough in front of the eye.
bool in_front_of_eye(Guest& g, const GameObject& o) {
    const engine::ViewRecord view = g.view<engine::ViewRecord>(g.get(engine::var::view_record));
    const f32 d = g.call(gfx::fn::floor_float, (o.world_pos(2) - view.centre(2)) + kViewDepthOffset);
    const core::PerspectiveView camera = g.view<core::PerspectiveView>(g.get(core::var::game_state).pview());
    const f32 f = kNearDepthSpan / camera.tan_half_fov();
    return (d - camera.eye(2)) + f > kNearestDrawnDepth;
}

}  // namespace

static void polygon_record_set_mode(Guest& g, GuestAddr record, u8 format) {
    const gfx::ObjSpritesRecord r = g.view<gfx::ObjSpritesRecord>(record);
    r.set_list(0);
    r.set_mode_list(texture_mode(g, format));
}
GAME_ENTRY(8005DBCC, polygon_record_set_mode)

// The texels of frame (column, row) of the type's image.
static void draw_record_set_texels(Guest& g, GuestAddr record, GuestAddr descriptor, s32 column, s16 row) {
    const RenderData rd = g.view<engine::TypeDescriptor>(descriptor).render_data();
    const gfx::ObjSpritesRecord r = g.view<gfx::ObjSpritesRecord>(record);
    r.set_texture(rd.image() + static_cast<u32>(rd.frame_bytes() * column + rd.stride() * row));
    r.set_set(rd.texture());
}
GAME_ENTRY(8005DBF0, draw_record_set_texels)

// A private frame texture draws from its two strip buffers in turn, so the
// buffer being filled is never the one the frame in flight reads.
static void draw_record_set_texture(Guest& g, GuestAddr record, GuestAddr render) {
    const RenderRecord rec = g.view<RenderRecord>(render);
    if (rec.strips() != 0) {
        const SpriteStrips s = sprite_strips(g, rec);
        g.view<gfx::StripImage>(rec.texture()).set_strips(s.toggle() == 0 ? s.strips() : s.strips_spare());
        s.set_toggle(s.toggle() ^ 1u);
    }
    g.view<gfx::ObjSpritesRecord>(record).set_set(rec.texture());
}
GAME_ENTRY(8005DC34, draw_record_set_texture)

// Runs from the deferred-call table, once the frame's drawing is done.
static void object_apply_texture_window(Guest& g, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    const RenderRecord rec = g.view<RenderRecord>(o.render());
    g.call(gfx::fn::strip_image_set_window, rec.texture(), static_cast<s32>(o.pivot_x()), static_cast<s32>(o.pivot_y()));
}
GAME_ENTRY(8005DC70, object_apply_texture_window)

static GuestAddr draw_sprite_polygon(Guest& g, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    const RenderRecord rec = g.view<RenderRecord>(o.render());
    if (rec.frame_slot() == -1) return 0;
    if (o.init_mark() == 1 || !in_front_of_eye(g, o)) {
        flip_strip_toggle(g, rec);  // the buffers keep alternating per frame
        return 0;
    }
    const GuestAddr addr = g.get(core::var::game_state).kind_draw_pools(kPolygonSpriteKind) +
                           kPolygonRecordSize * static_cast<u32>(rec.frame_slot());
    const gfx::ObjSpritesRecord r = g.view<gfx::ObjSpritesRecord>(addr);
    GuestFrame frame(g, 0x30);
    const GuestAddr x = frame.at(0x20), y = frame.at(0x24);
    const f32 persp = g.call(fn::object_screen_xy, x, y, obj);
    const u32 e = g.read_u32(rec.frames() + 4 * o.frame_index());
    f32 sx = (e & 1u) != 0 ? -o.world_scale(0) : o.world_scale(0);
    f32 sy = (e & 2u) == 0 ? -o.world_scale(1) : o.world_scale(1);
    if ((rec.flags() >> 4) == kScaleByPerspective) {
        sx *= persp;
        sy *= persp;
    }
    r.set_x(g.read_f32(x));
    r.set_y(g.read_f32(y));
    r.set_scale_x(sx);
    r.set_scale_y(sy);
    r.set_angle(o.world_rot(2) * g.read_f32(kAngleFactor) / 180.0f);
    g.call(fn::draw_record_set_texels, addr, o.descriptor(), o.frame_column(), o.anim_value());
    r.set_palette(rec.anim());
    g.call(fn::draw_record_set_texture, addr, rec.addr());
    if (o.pivot_x() != o.window_pivot_x() || o.pivot_y() != o.window_pivot_y()) {
        g.call(core::fn::game_add_deferred_call, fn::object_apply_texture_window.vram, obj);
        o.set_window_pivot_x(o.pivot_x());
        o.set_window_pivot_y(o.pivot_y());
    }
    g.call(fn::polygon_record_set_mode, addr, rec.texture_format());
    copy_colours(g, rec, r.prim_color_addr(), r.env_color_addr());
    return addr;
}
GAME_ENTRY(8005DCB4, draw_sprite_polygon)

// Mirrors by the frame's bits, then turns by R; with a pivot P the turn by
// R - V happens about the origin and the turn by V about the pivot.
static void object_orient_matrix(Guest& g, GuestAddr m, u32 mirror_x, u32 mirror_y, GuestAddr r, GuestAddr v, GuestAddr p) {
    const bool r_zero = is_zero_vector(g, r), p_zero = is_zero_vector(g, p);
    if (mirror_x != 0) {
        g.call(gfx::fn::mtxf_scale_xy, m, -1.0f, mirror_y != 0 ? -1.0f : 1.0f);
    } else if (mirror_y != 0) {
        g.call(gfx::fn::mtxf_scale_xy, m, 1.0f, -1.0f);
    } else if (r_zero && p_zero) {
        return;
    }
    const auto at = [&](GuestAddr a, u32 i) { return g.read_f32(a + 4 * i); };
    if (p_zero) {
        if (!r_zero) rotate_rows(g, m, at(r, 0), at(r, 1), at(r, 2));
        return;
    }
    rotate_rows(g, m, at(r, 0) - at(v, 0), at(r, 1) - at(v, 1), at(r, 2) - at(v, 2));
    g.call(gfx::fn::mtxf_translate, m, -at(p, 0), -at(p, 1), at(p, 2));
    rotate_rows(g, m, at(v, 0), at(v, 1), at(v, 2));
    g.call(gfx::fn::mtxf_translate, m, at(p, 0), at(p, 1), -at(p, 2));
}
GAME_ENTRY(8005DF6C, object_orient_matrix)

static void matrix_record_set_mode(Guest& g, GuestAddr record, u8 format) {
    const gfx::Sprite3dRecord r = g.view<gfx::Sprite3dRecord>(record);
    r.set_list(0);
    r.set_mode_list(texture_mode(g, format));
}
GAME_ENTRY(8005E2E8, matrix_record_set_mode)

static GuestAddr draw_sprite_matrix4(Guest& g, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    const RenderRecord rec = g.view<RenderRecord>(o.render());
    if (rec.frame_slot() == -1 || o.init_mark() == 1) return 0;
    const GuestAddr addr = g.get(core::var::game_state).kind_draw_pools(kMatrixSpriteKind) +
                           kMatrixRecordSize * static_cast<u32>(rec.frame_slot());
    const gfx::Sprite3dRecord r = g.view<gfx::Sprite3dRecord>(addr);
    r.head().set_frame(static_cast<u8>(o.anim_value()));
    r.set_source(rec.texture());
    g.call(fn::matrix_record_set_mode, addr, rec.texture_format());
    copy_colours(g, rec, r.prim_color_addr(), r.env_color_addr());
    build_sprite_matrix(g, o, rec, kMatrixSpriteOffsets, r.matrix());
    if (rec.image() != 0) {
        r.set_list(rec.image());
        if (rec.image() == kScreenImageMark && g.get(core::var::game_state).screen_image() == 0) {
            g.call(core::fn::game_assert_fail, kScreenImageCheckFile, kScreenImageCheckLine);
        }
    }
    return addr;
}
GAME_ENTRY(8005E30C, draw_sprite_matrix4)

// Kind 3 runs the display list at render record +0x38 (segmented as +0x34).
static GuestAddr draw_sprite_matrix8(Guest& g, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    const RenderRecord rec = g.view<RenderRecord>(o.render());
    if (rec.frame_slot() == -1 || o.init_mark() == 1) return 0;
    const GuestAddr addr = g.get(core::var::game_state).kind_draw_pools(kMatrix8SpriteKind) +
                           kMatrix8RecordSize * static_cast<u32>(rec.frame_slot());
    const gfx::Kind8Record r = g.view<gfx::Kind8Record>(addr);
    r.set_list(rec.strips());
    r.set_segmented(rec.block());
    build_sprite_matrix(g, o, rec, kMatrix8SpriteOffsets, r.matrix());
    return addr;
}
GAME_ENTRY(8005E884, draw_sprite_matrix8)

}  // namespace game::objects
