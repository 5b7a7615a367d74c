// The draw records of kinds 3 to 7 and 9, their drawers and the draw-list walk.
#include "game/gfx/draw_records.h"

#include <atomic>
#include <cstdio>

#include "game/arith.h"
#include "game/gfx/banded.h"
#include "game/gfx/banks.h"
#include "game/gfx/frame.h"
#include "game/gfx/kind8.h"
#include "game/gfx/memory.h"
#include "game/gfx/scaled.h"
#include "game/gfx/strips.h"
#include "game/gfx/textures.h"
#include "game/gfx/trig.h"

namespace game::gfx {

namespace {

constexpr u32 kPipeSync = 0xE7000000u;
constexpr u32 kCallList = 0x06000000u;
constexpr u32 kLoadModelview = 0x01020040u;  // load, no push
constexpr u32 kMicrocodeSprites = 0;
constexpr u32 kMicrocodeVertices = 1;

// Binary scales of the sub-matrix: one texel per pixel, and the largest.
constexpr u16 kScaleOne = 1024;
constexpr u16 kScaleMost = 0x7FFF;

// One line on stderr the first time each problem shows, however many frames
// repeat it.
void warn_once(std::atomic<bool>& warned, const char* line) {
    if (!warned.exchange(true)) std::fprintf(stderr, "%s\n", line);
}
std::atomic<bool> g_warned_refused{false};
std::atomic<bool> g_warned_full{false};

// The console waits in the idle loop for good after a refused entry: the frame
// never ends and the game freezes. The walk goes on with the next entry
// instead, in the state the refusal leaves: nothing cached in texture memory
// and the set-up lists due again.
void refuse_entry(Guest& g, const char* what) {
    g.set(var::tmem_image, GuestAddr{0});
    g.set(var::tmem_palette, GuestAddr{0});
    g.set(var::walk_setup_pending, 1u);
    warn_once(g_warned_refused, what);
}

// The common head of the strip and frame drawers, and kind 5's: pipe sync and
// the record's two colours.
void add_colours(const Guest& g, GuestAddr cursor, u32 prim, u32 env) {
    ListWriter list(g, cursor);
    list.add(kPipeSync, 0);
    list.add(0xFA000000u, prim);
    list.add(0xFB000000u, env);
    list.close();
}

void add_call(const Guest& g, GuestAddr cursor, GuestAddr list_addr) {
    if (list_addr == 0) return;
    ListWriter list(g, cursor);
    list.add(kCallList, list_addr);
    list.close();
}

void add_modelview(const Guest& g, GuestAddr cursor, GuestAddr matrix) {
    ListWriter list(g, cursor);
    list.add(kLoadModelview, matrix);
    list.close();
}

// The opening of the strip drawers: colours, the render-mode list (its first
// half for kind 3, the alternative for kind 4), the strip's palette, and the
// record's own display list.
template <typename Record>
void open_strip_sprite(Guest& g, const Record& r, const StripImage& strip, GuestAddr cursor, bool alt_mode) {
    add_colours(g, cursor, r.prim_color(), r.env_color());
    if (alt_mode) g.call(fn::gfx_call_mode_list_alt, cursor, u32{strip.lookup_bits()}, u32{r.mode_list()});
    else g.call(fn::gfx_call_mode_list, cursor, u32{strip.lookup_bits()}, u32{r.mode_list()});
    g.call(fn::strip_image_load_palette, strip.addr(), cursor);
    add_call(g, cursor, r.list());
}

// The opening of the frame drawers, with the bank's palette.
template <typename Record>
void open_frame_sprite(Guest& g, const Record& r, const FrameBank& bank, GuestAddr cursor) {
    add_colours(g, cursor, r.prim_color(), r.env_color());
    g.call(fn::gfx_call_mode_list_alt, cursor, u32{bank.tlut_mode()}, u32{r.mode_list()});
    g.call(fn::load_palette_if_changed, cursor, u32{bank.format()}, u32{bank.texel_size()}, bank.palette());
    add_call(g, cursor, r.list());
}

// What every initialiser starts with: the record cleared, its head's first
// eight bytes again, then the kind and its drawer.
void init_head(Guest& g, GuestAddr record, u32 size, u8 kind, GuestAddr drawer) {
    g.call(fn::zero_bytes, record, static_cast<s32>(size));
    g.write_u32(record, 0);
    g.write_u32(record + 4, 0);
    const DrawRecordHead head = g.view<DrawRecordHead>(record);
    head.set_kind(kind);
    head.set_drawer(drawer);
}

// The fields every initialiser sets alike: no display list, render-mode
// list 0, white and near-black colours; and an unmoved, unscaled place.
template <typename Record>
void init_drawing(const Record& r) {
    r.set_list(0);
    r.set_mode_list(0);
    r.set_prim_color(kWhite);
    r.set_env_color(kNearBlack);
}
template <typename Record>
void init_placement(const Record& r) {
    r.set_x(0.0f);
    r.set_y(0.0f);
    r.set_scale_x(1.0f);
    r.set_scale_y(1.0f);
}

void set_flag_bit2(const DrawRecordHead& head, bool on) {
    head.set_flags(static_cast<u8>(on ? head.flags() | kDrawFlagBit2 : head.flags() & ~kDrawFlagBit2));
}

// A sub-matrix scale: 1.0 exactly is one texel per pixel, and the smallest
// scales take the largest step.
u16 base_scale(f32 scale) {
    if (scale == 1.0f) return kScaleOne;
    if (scale <= 0.03125f) return kScaleMost;
    return static_cast<u16>(trunc_to_s32(1024.0f / scale));
}

}  // namespace

// --- kind 9 ------------------------------------------------------------------------

// A function appends through the word at +0x08 of the buffer in use; a CPU task
// closes the list around it. Functions and lists test the two microcode flags
// in opposite orders.
static void draw_callback_item(Guest& g, GuestAddr record, GuestAddr cursor) {
    const CallbackItem item = g.view<CallbackItem>(record);
    const CursorCopy copy(g, cursor);
    const u16 flags = item.flags();
    if (const GuestAddr function = item.function(); function != 0) {
        if (flags & kCallbackCpuTask) {
            g.call(fn::gfx_run_cpu_callback, record, copy.addr());
        } else {
            if (!(flags & kCallbackKeepUcode)) {
                if (flags & kCallbackUcode0) g.call(fn::gfx_select_microcode, copy.addr(), kMicrocodeSprites);
                else if (flags & kCallbackUcode1) g.call(fn::gfx_select_microcode, copy.addr(), kMicrocodeVertices);
                else return refuse_entry(g, "[GFX] a callback draw item names no microcode; it is skipped");
            }
            const GfxBuffer buffer = g.view<GfxBuffer>(g.get(var::buffer_in_use));
            buffer.set_list_start(g.read_u32(copy.addr()));
            g.call_address<void(GuestAddr, GuestAddr)>(function, record, buffer.addr());
            g.write_u32(copy.addr(), buffer.list_start());
        }
    } else if (const GuestAddr list = item.list(); list != 0) {
        if (!(flags & kCallbackKeepUcode)) {
            if (flags & kCallbackUcode1) g.call(fn::gfx_select_microcode, copy.addr(), kMicrocodeVertices);
            else if (flags & kCallbackUcode0) g.call(fn::gfx_select_microcode, copy.addr(), kMicrocodeSprites);
            else return refuse_entry(g, "[GFX] a callback draw item names no microcode; it is skipped");
        }
        add_call(g, copy.addr(), list);
    }
    if (!(flags & kCallbackNoSetup)) g.set(var::walk_setup_pending, 1u);
    copy.close();
}
GAME_ENTRY(8007638C, draw_callback_item)

// --- the walk ----------------------------------------------------------------------

// The list and the data area share the buffer and the console never checked
// that they meet: a frame too busy for its buffer drew over its own matrices
// and vertices and on into the other buffer. An entry starts only while the
// room left keeps the reserve for what follows the walk; past that the frame
// loses its remaining entries and still closes inside its buffer.
static void gfx_draw_list_walk(Guest& g, GuestAddr cursor) {
    const CursorCopy copy(g, cursor);
    const GuestAddr entries = g.get(var::draw_list);
    const GfxBuffer buffer = g.view<GfxBuffer>(g.get(var::buffer_in_use));
    s32 count = g.get(var::draw_list_count);
    for (s32 i = 0; i < count; ++i) {
        const DrawListEntry entry = g.view<DrawListEntry>(entries, static_cast<u32>(i));
        const GuestAddr record = entry.record();
        if (record == 0) continue;
        const GuestAddr at = g.read_u32(copy.addr());
        if (buffer.data_top() < at || buffer.data_top() - at < kWalkReserve) {
            warn_once(g_warned_full, "[GFX] the frame's draw list does not fit its graphics buffer; the rest is not drawn");
            break;
        }
        if (g.get(var::walk_setup_pending) != 0) {
            g.call(fn::gfx_rsp_setup, copy.addr());
            g.call(fn::gfx_rdp_setup, copy.addr());
            g.set(var::walk_setup_pending, 0u);
        }
        switch (entry.kind()) {
        case kKindStripSprite: g.call(fn::draw_strip_sprite, record, copy.addr()); break;
        case kKindStripSprite3d:
            g.call(fn::gfx_select_microcode, copy.addr(), kMicrocodeVertices);
            g.call(fn::draw_strip_sprite_3d, record, copy.addr());
            break;
        case kKindObjSprites:
            g.call(fn::gfx_select_microcode, copy.addr(), kMicrocodeSprites);
            g.call(fn::draw_obj_sprites, record, copy.addr());
            break;
        case kKindFrameSprite: g.call(fn::draw_frame_sprite, record, copy.addr()); break;
        case kKindFrameSprite3d:
            g.call(fn::gfx_select_microcode, copy.addr(), kMicrocodeVertices);
            g.call(fn::draw_frame_sprite_3d, record, copy.addr());
            break;
        case kKind8:
            g.call(fn::gfx_select_microcode, copy.addr(), kMicrocodeVertices);
            g.call(fn::draw_record_kind8_draw, record, copy.addr());
            g.set(var::tmem_image, GuestAddr{0});
            g.set(var::tmem_palette, GuestAddr{0});
            break;
        case kKindCallback:
            g.call(fn::draw_callback_item, record, copy.addr());
            g.set(var::walk_setup_pending, 1u);
            break;
        default: refuse_entry(g, "[GFX] a draw list entry of an unknown kind is skipped"); continue;
        }
        count = g.get(var::draw_list_count);
    }
    copy.close();
}
GAME_ENTRY(8007662C, gfx_draw_list_walk)

// --- kind 5 ------------------------------------------------------------------------

// Draws the set's sprites under one object matrix: the full matrix when the
// sprites turn or mirror, else the sub-matrix of position and scale. Segment
// 11 names the palette and segment 12 the texture for the sprites' loads.
static void draw_obj_sprites(Guest& g, GuestAddr record, GuestAddr cursor) {
    const ObjSpritesRecord r = g.view<ObjSpritesRecord>(record);
    const ObjSpriteSet set = g.view<ObjSpriteSet>(r.set());
    const CursorCopy copy(g, cursor);
    add_colours(g, copy.addr(), r.prim_color(), r.env_color());
    g.call(fn::gfx_call_mode_list, copy.addr(), u32{set.tlut_mode()}, u32{r.mode_list()});
    add_call(g, copy.addr(), r.list());
    ListWriter list(g, copy.addr());
    const f32 angle = r.angle();
    const f32 sx = r.scale_x();
    const f32 sy = r.scale_y();
    const f32 x = r.x();
    const f32 y = r.y();
    const bool full = !(angle == 0.0f) || sx < 0.0f || sy < 0.0f;
    // The matrix and the palette, texture, render-mode, sprite and sync
    // commands that follow it.
    const GuestAddr reach = list.at() + 8 * (6 + u32{set.sprite_count()});
    const GuestAddr block = alloc_list_data(g, full ? ObjMatrix::kSize : ObjSubMatrix::kSize, reach);
    if (block == 0) {
        copy.close();
        return;
    }
    if (full) {
        const u32 turn = static_cast<u16>(trunc_to_s32(angle * g.get(kAngleToBinary)));
        const f32 c = static_cast<f32>(g.call(fn::cos_binary, turn)) * g.get(kObjCosFactor) * 65536.0f;
        const f32 s = static_cast<f32>(g.call(fn::sin_binary, turn)) * g.get(kObjSinFactor) * 65536.0f;
        const ObjMatrix m = g.view<ObjMatrix>(block);
        m.set_a(trunc_to_s32(sx * c));
        m.set_b(trunc_to_s32(s * sy));
        m.set_c(trunc_to_s32(-s * sx));
        m.set_d(trunc_to_s32(sy * c));
        m.set_x(static_cast<s16>(trunc_to_s32(x * 4.0f)));
        m.set_y(static_cast<s16>(trunc_to_s32(y * 4.0f)));
        // The console left these two as the buffer held them; the microcode
        // reads them as the base scales, so they get one texel per pixel.
        m.set_base_scale_x(kScaleOne);
        m.set_base_scale_y(kScaleOne);
        list.add(0x05170000u, block);
    } else {
        const ObjSubMatrix m = g.view<ObjSubMatrix>(block);
        m.set_x(static_cast<s16>(trunc_to_s32(x * 4.0f)));
        m.set_y(static_cast<s16>(trunc_to_s32(y * 4.0f)));
        m.set_base_scale_x(base_scale(sx));
        m.set_base_scale_y(base_scale(sy));
        list.add(0x05070002u, block);
    }
    if (set.palette() != 0) {
        const GuestAddr palette = r.palette() != 0 ? r.palette() : set.palette();
        list.add(0xBC002C06u, palette);  // segment 11
        if (set.palette_load() != 0) list.add(0xC1000017u, set.palette_load());
        g.set(var::tmem_palette, palette);
    } else {
        g.set(var::tmem_palette, GuestAddr{0});
    }
    list.add(0xBC003006u, r.texture() != 0 ? r.texture() : set.texture());  // segment 12
    list.add(0xB1000000u, 0x18);                                            // object render mode
    for (u32 i = 0; i < set.sprite_count(); ++i) {
        const GuestAddr sprite = set.sprites() + kObjSpriteSize * i;
        list.add(full ? 0xC200002Fu : 0xC400002Fu, sprite);
        g.set(var::tmem_image, g.read_u32(sprite + kObjSpriteImageOffset));
    }
    list.add(kPipeSync, 0);
    list.close();
    copy.close();
}
GAME_ENTRY(80077930, draw_obj_sprites)

static void draw_record_init_kind5(Guest& g, GuestAddr record, GuestAddr set) {
    init_head(g, record, ObjSpritesRecord::kSize, kKindObjSprites, decltype(fn::draw_obj_sprites)::vram);
    const ObjSpritesRecord r = g.view<ObjSpritesRecord>(record);
    r.set_set(set);
    r.set_texture(0);
    r.set_palette(0);
    init_placement(r);
    r.set_angle(0.0f);
    init_drawing(r);
}
GAME_ENTRY(80077E88, draw_record_init_kind5)

// --- kinds 6 and 7: frames of a frame bank ----------------------------------------------

static void draw_frame_sprite_3d(Guest& g, GuestAddr record, GuestAddr cursor) {
    const Sprite3dRecord r = g.view<Sprite3dRecord>(record);
    const FrameBank bank = g.view<FrameBank>(r.source());
    const CursorCopy copy(g, cursor);
    open_frame_sprite(g, r, bank, copy.addr());
    add_modelview(g, copy.addr(), r.matrix());
    g.call(fn::draw_frame_centered_call, bank.addr(), copy.addr(), u32{r.head().frame()}, r.list());
    copy.close();
}
GAME_ENTRY(80077F30, draw_frame_sprite_3d)

namespace {
void init_sprite_3d(Guest& g, GuestAddr record, u8 kind, GuestAddr drawer, GuestAddr source, GuestAddr matrix, u32 frame,
                    bool flag) {
    init_head(g, record, Sprite3dRecord::kSize, kind, drawer);
    const Sprite3dRecord r = g.view<Sprite3dRecord>(record);
    set_flag_bit2(r.head(), flag);
    r.head().set_frame(static_cast<u8>(frame));
    r.set_source(source);
    r.set_matrix(matrix);
    init_drawing(r);
}
}  // namespace

static void draw_record_init_kind7(Guest& g, GuestAddr record, GuestAddr bank, GuestAddr matrix) {
    init_sprite_3d(g, record, kKindFrameSprite3d, decltype(fn::draw_frame_sprite_3d)::vram, bank, matrix, 0, true);
}
GAME_ENTRY(80078040, draw_record_init_kind7)

// --- kind 3 ------------------------------------------------------------------------

// The strip image is scaled about its own centre, which the record's position
// moves.
static void draw_strip_sprite(Guest& g, GuestAddr record, GuestAddr cursor) {
    const StripSpriteRecord r = g.view<StripSpriteRecord>(record);
    const StripImage strip = g.view<StripImage>(r.strip());
    const CursorCopy copy(g, cursor);
    open_strip_sprite(g, r, strip, copy.addr(), false);
    const f32 sx = r.scale_x();
    const f32 sy = r.scale_y();
    const f32 x = r.x() - static_cast<f32>(strip.x()) * (sx - 1.0f);
    const f32 y = r.y() - static_cast<f32>(strip.y()) * (sy - 1.0f);
    g.call(fn::texture_draw_scaled, copy.addr(), strip_frame_address(strip, r.head().frame()), u32{strip.format()},
           u32{strip.size()}, s32{strip.width()}, s32{strip.height()}, x, y, sx, sy);
    copy.close();
}
GAME_ENTRY(800787F8, draw_strip_sprite)

static void draw_record_init_kind3(Guest& g, GuestAddr record, GuestAddr strip, u32 frame) {
    init_head(g, record, StripSpriteRecord::kSize, kKindStripSprite, decltype(fn::draw_strip_sprite)::vram);
    const StripSpriteRecord r = g.view<StripSpriteRecord>(record);
    set_flag_bit2(r.head(), false);
    r.head().set_frame(static_cast<u8>(frame));
    init_placement(r);
    r.set_strip(strip);
    init_drawing(r);
}
GAME_ENTRY(80078980, draw_record_init_kind3)

// --- kind 6 ------------------------------------------------------------------------

static void draw_frame_sprite(Guest& g, GuestAddr record, GuestAddr cursor) {
    const FrameSpriteRecord r = g.view<FrameSpriteRecord>(record);
    const FrameBank bank = g.view<FrameBank>(r.bank());
    const CursorCopy copy(g, cursor);
    open_frame_sprite(g, r, bank, copy.addr());
    g.call(fn::draw_frame_at_call, bank.addr(), copy.addr(), trunc_to_s32(r.x()), trunc_to_s32(r.y()), r.scale_x(),
           r.scale_y(), u32{r.head().frame()}, r.list());
    copy.close();
}
GAME_ENTRY(80078A40, draw_frame_sprite)

static void draw_record_init_kind6(Guest& g, GuestAddr record, GuestAddr bank) {
    init_head(g, record, FrameSpriteRecord::kSize, kKindFrameSprite, decltype(fn::draw_frame_sprite)::vram);
    const FrameSpriteRecord r = g.view<FrameSpriteRecord>(record);
    set_flag_bit2(r.head(), true);
    r.head().set_frame(0);
    r.set_bank(bank);
    init_placement(r);
    init_drawing(r);
}
GAME_ENTRY(80078B60, draw_record_init_kind6)

// --- kind 4 ------------------------------------------------------------------------

// Under the record's modelview, the strip is drawn centred on its origin.
static void draw_strip_sprite_3d(Guest& g, GuestAddr record, GuestAddr cursor) {
    const Sprite3dRecord r = g.view<Sprite3dRecord>(record);
    const StripImage strip = g.view<StripImage>(r.source());
    const CursorCopy copy(g, cursor);
    open_strip_sprite(g, r, strip, copy.addr(), true);
    add_modelview(g, copy.addr(), r.matrix());
    const s32 width = strip.width();
    const s32 height = strip.height();
    g.call(fn::texture_draw_banded, copy.addr(), strip_frame_address(strip, r.head().frame()), u32{strip.format()},
           u32{strip.size()}, width, height, strip.x() - (width >> 1), strip.y() - (height >> 1));
    copy.close();
}
GAME_ENTRY(80078C20, draw_strip_sprite_3d)

static void draw_record_init_kind4(Guest& g, GuestAddr record, GuestAddr strip, GuestAddr matrix, u32 frame, u32 flag) {
    init_sprite_3d(g, record, kKindStripSprite3d, decltype(fn::draw_strip_sprite_3d)::vram, strip, matrix, frame, flag != 0);
}
GAME_ENTRY(80078D7C, draw_record_init_kind4)

}  // namespace game::gfx
