// Frame banks: relocation and drawing.
#include "game/gfx/banks.h"

#include "game/gfx/banded.h"
#include "game/gfx/buffers.h"
#include "game/gfx/scaled.h"
#include "game/gfx/sprites.h"
#include "game/gfx/textures.h"

namespace game::gfx {

static void draw_frame_at_call(Guest& g, GuestAddr bank, GuestAddr cursor, s32 x, s32 y, f32 scale_x, f32 scale_y, u32 frame,
                               GuestAddr list) {
    g.call(fn::draw_frame_at, bank, cursor, x, y, scale_x, scale_y, frame, list);
}
GAME_ENTRY(800780F0, draw_frame_at_call)

static void draw_frame_centered_call(Guest& g, GuestAddr bank, GuestAddr cursor, u32 frame, GuestAddr list) {
    g.call(fn::draw_frame_centered, bank, cursor, frame, list);
}
GAME_ENTRY(8007812C, draw_frame_centered_call)

static void frame_bank_relocate_call(Guest& g, GuestAddr bank, GuestAddr assumed) {
    g.call(fn::frame_bank_relocate, bank, assumed);
}
GAME_ENTRY(8007814C, frame_bank_relocate_call)

static void relocate_word(Guest& g, GuestAddr word, GuestAddr assumed) {
    g.write_u32(word, g.read_u32(word) + (word - assumed));
}
GAME_ENTRY(8007816C, relocate_word)

static void draw_frame_part_at(Guest& g, GuestAddr part, GuestAddr cursor, u32 format, u32 size, s32 x, s32 y, f32 scale_x,
                               f32 scale_y) {
    const FramePart p = g.view<FramePart>(part);
    const f32 centre_x = static_cast<f32>(x) + scale_x * static_cast<f32>(p.x());
    const f32 centre_y = static_cast<f32>(y) + scale_y * static_cast<f32>(p.y());
    g.call(fn::texture_draw_scaled, cursor, p.image(), format, size, s32{p.width()}, s32{p.height()}, centre_x, centre_y,
           scale_x, scale_y);
}
GAME_ENTRY(80078184, draw_frame_part_at)

static void draw_frame_part_centered(Guest& g, GuestAddr part, GuestAddr cursor, u32 format, u32 size) {
    const FramePart p = g.view<FramePart>(part);
    const s32 width = p.width();
    const s32 height = p.height();
    g.call(fn::texture_draw_banded, cursor, p.image(), format, size, width, height, p.x() - (width >> 1),
           p.y() - (height >> 1));
}
GAME_ENTRY(80078244, draw_frame_part_centered)

// The part's corners become four vertices carved from the buffer's data area;
// without room there (the block would reach the list) the part draws nothing
// beyond its texture load.
static void draw_frame_part_quad(Guest& g, GuestAddr part, GuestAddr cursor, u32 format, u32 size) {
    const FramePart p = g.view<FramePart>(part);
    const CursorCopy copy(g, cursor);
    const s32 width = p.width();
    const s32 height = p.height();
    g.call(fn::gfx_load_texture_if_changed, copy.addr(), p.image(), format, size, width, height, 0u);
    ListWriter list(g, copy.addr());
    const GuestAddr block = alloc_list_data(g, 4 * Vertex::kSize, list.at() + 16);
    if (block != 0) {
        const s32 st[4][2] = {{0, 0}, {width * 32, 0}, {width * 32, height * 32}, {0, height * 32}};
        for (u32 k = 0; k < 4; ++k) {
            const Vertex v = g.view<Vertex>(block, k);
            v.set_x(p.corners(2 * k));
            v.set_y(p.corners(2 * k + 1));
            v.set_z(0);
            v.set_s(static_cast<s16>(st[k][0]));
            v.set_t(static_cast<s16>(st[k][1]));
        }
        list.add(0x0400103Fu, block);        // four vertices from index 0
        list.add(0xB1000204u, 0x00000406u);  // triangles 0-1-2 and 0-2-3
        list.close();
    }
    copy.close();
}
GAME_ENTRY(800782CC, draw_frame_part_quad)

static void frame_entry_relocate(Guest& g, GuestAddr entry, GuestAddr assumed) {
    const FrameEntry e = g.view<FrameEntry>(entry);
    const GuestAddr old_parts = e.parts();
    const GuestAddr parts = old_parts + (entry - assumed);
    e.set_parts(parts);
    for (u32 j = 0; j < e.part_count(); ++j) {
        g.call(fn::relocate_word, parts + FramePart::kSize * j, old_parts + FramePart::kSize * j);
    }
}
GAME_ENTRY(80078444, frame_entry_relocate)

static void draw_frame_parts_at(Guest& g, GuestAddr entry, GuestAddr cursor, u32 format, u32 size, s32 x, s32 y, f32 scale_x,
                                f32 scale_y) {
    const FrameEntry e = g.view<FrameEntry>(entry);
    const CursorCopy copy(g, cursor);
    for (u32 j = 0; j < e.part_count(); ++j) {
        g.call(fn::draw_frame_part_at, e.parts() + FramePart::kSize * j, copy.addr(), format, size, x, y, scale_x, scale_y);
    }
    copy.close();
}
GAME_ENTRY(800784AC, draw_frame_parts_at)

static void draw_frame_parts_centered(Guest& g, GuestAddr entry, GuestAddr cursor, u32 format, u32 size) {
    const FrameEntry e = g.view<FrameEntry>(entry);
    const CursorCopy copy(g, cursor);
    for (u32 j = 0; j < e.part_count(); ++j) {
        g.call(fn::draw_frame_part_centered, e.parts() + FramePart::kSize * j, copy.addr(), format, size);
    }
    copy.close();
}
GAME_ENTRY(80078584, draw_frame_parts_centered)

namespace {

// A frame's own display list runs first and asks the walk to restore its
// set-up afterwards.
void append_frame_list(const Guest& g, GuestAddr cursor, GuestAddr list) {
    if (list == 0) return;
    ListWriter w(g, cursor);
    w.add(0x06000000u, list);
    w.close();
    g.set(var::walk_setup_pending, 1u);
}

GuestAddr frame_entry_of(const FrameBank& bank, u32 frame) { return bank.frames() + FrameEntry::kSize * frame; }

}  // namespace

static void draw_frame_at(Guest& g, GuestAddr bank, GuestAddr cursor, s32 x, s32 y, f32 scale_x, f32 scale_y, u32 frame,
                          GuestAddr list) {
    const FrameBank b = g.view<FrameBank>(bank);
    const CursorCopy copy(g, cursor);
    append_frame_list(g, copy.addr(), list);
    g.call(fn::draw_frame_parts_at, frame_entry_of(b, frame), copy.addr(), u32{b.format()}, u32{b.texel_size()}, x, y,
           scale_x, scale_y);
    copy.close();
}
GAME_ENTRY(8007861C, draw_frame_at)

static void draw_frame_centered(Guest& g, GuestAddr bank, GuestAddr cursor, u32 frame, GuestAddr list) {
    const FrameBank b = g.view<FrameBank>(bank);
    const CursorCopy copy(g, cursor);
    append_frame_list(g, copy.addr(), list);
    g.call(fn::draw_frame_parts_centered, frame_entry_of(b, frame), copy.addr(), u32{b.format()}, u32{b.texel_size()});
    copy.close();
}
GAME_ENTRY(800786D4, draw_frame_centered)

// Every stored address moves by the distance between where the bank was
// assumed to sit and where it was loaded; relocating twice moves it twice.
static void frame_bank_relocate(Guest& g, GuestAddr bank, GuestAddr assumed) {
    const FrameBank b = g.view<FrameBank>(bank);
    const u32 delta = bank - assumed;
    const GuestAddr old_frames = b.frames();
    b.set_palette(b.palette() + delta);
    b.set_extra(b.extra() + delta);
    b.set_frames(old_frames + delta);
    for (u32 i = 0; i < b.frame_count(); ++i) {
        g.call(fn::frame_entry_relocate, b.frames() + FrameEntry::kSize * i, old_frames + FrameEntry::kSize * i);
    }
}
GAME_ENTRY(80078760, frame_bank_relocate)

}  // namespace game::gfx
