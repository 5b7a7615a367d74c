// Draw functions of the matrix sprite kinds (1, 3) and the matrix orientation
// they share.
#include "game/objects/sprite_draws.h"

#include <bit>

#include "game/core/boot.h"
#include "game/core/fault.h"
#include "game/core/main_loop.h"
#include "game/core/splines.h"
#include "game/engine/view.h"
#include "game/gfx/draw_records.h"
#include "game/gfx/kind8.h"
#include "game/gfx/matrix.h"
#include "game/objects/frame_slots.h"
#include "game/objects/object.h"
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

u8 texture_mode(Guest& g, u8 format) {
    return static_cast<u8>(g.read_u32(kTextureModes + 4u * format) & 0xFFu);
}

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
void build_sprite_matrix(Guest& g, const GameObject& o, const RenderRecord& rec, GuestAddr offsets,
                         GuestAddr matrix_block) {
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

} // namespace

// Mirrors by the frame's bits, then turns by R; with a pivot P the turn by
// R - V happens about the origin and the turn by V about the pivot.
static void object_orient_matrix(Guest& g, GuestAddr m, u32 mirror_x, u32 mirror_y, GuestAddr r, GuestAddr v,
                                 GuestAddr p) {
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
    const GuestAddr addr = g.get(core::kGameState).kind_draw_pools(kMatrixSpriteKind) +
                           kMatrixRecordSize * static_cast<u32>(rec.frame_slot());
    const gfx::Sprite3dRecord r = g.view<gfx::Sprite3dRecord>(addr);
    r.head().set_frame(static_cast<u8>(o.anim_value()));
    r.set_source(rec.texture());
    g.call(fn::matrix_record_set_mode, addr, rec.texture_format());
    copy_colours(g, rec, r.prim_color_addr(), r.env_color_addr());
    build_sprite_matrix(g, o, rec, kMatrixSpriteOffsets, r.matrix());
    if (rec.image() != 0) {
        r.set_list(rec.image());
        if (rec.image() == kScreenImageMark && g.get(core::kGameState).screen_image() == 0) {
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
    const GuestAddr addr = g.get(core::kGameState).kind_draw_pools(kMatrix8SpriteKind) +
                           kMatrix8RecordSize * static_cast<u32>(rec.frame_slot());
    const gfx::Kind8Record r = g.view<gfx::Kind8Record>(addr);
    r.set_list(rec.strips());
    r.set_segmented(rec.block());
    build_sprite_matrix(g, o, rec, kMatrix8SpriteOffsets, r.matrix());
    return addr;
}
GAME_ENTRY(8005E884, draw_sprite_matrix8)

} // namespace game::objects
