// Strip images and the frame-sync wait.
#include "game/gfx/strips.h"

#include "game/arith.h"
#include "game/gfx/memory.h"
#include "game/gfx/scaled.h"
#include "game/gfx/textures.h"
#include "game/os_bridges.h"

namespace game::gfx {

namespace {

constexpr u32 kLoadBlockObject = 0x00001033u;
constexpr u32 kPaletteLoadObject = 0x00000030u;
constexpr u32 kImageSegment = 0x0C000000u;
constexpr u32 kPaletteSegment = 0x0B000000u;
constexpr u16 kPaletteTmem = 0x0100;
constexpr u16 kScaleOne = 0x0400;  // 1.0 in 5.10
constexpr u32 kStatusFlagAll = 0xFFFFFFFFu;

// How an image cuts into strips: each strip holds `rows` rows (the last one
// fewer), and consecutive strips share a row so their sprites meet.
struct StripRule {
    s32 row_bytes = 0;
    s32 rows = 0;
    u32 words_per_row = 0;  // 64-bit words of one row in texture memory
    bool any() const { return rows != 0; }
};

// An image narrower than one 64-bit word of texels would divide the line value
// by zero, and one whose row takes more than half the budget would put fewer
// than two rows in a strip, so that the next strip started where this one did
// and the cutting never ended: such images get no strips at all.
StripRule strip_rule(const StripImage& r, u32 vram) {
    StripRule rule;
    const u32 size = r.size();
    rule.words_per_row = static_cast<u32>(r.width()) >> ((4u - size) & 31u);
    if (rule.words_per_row == 0) return rule;
    const s32 budget = r.format() == kFormatColorIndexed ? kBudgetColorIndexed : kBudget;
    rule.row_bytes = row_bytes_of(r.width(), size);
    const s32 rows = div_s32_checked(budget, rule.row_bytes, vram);
    if (rows >= 2 && r.height() - 1 > 0) rule.rows = rows;
    return rule;
}

// Calls `emit(index, first row, rows)` for each strip, at most `limit` times,
// and returns the number of strips emitted.
template <typename Emit>
s32 for_each_strip(const StripImage& r, const StripRule& rule, s32 limit, Emit emit) {
    if (!rule.any()) return 0;
    const s32 height = r.height();
    s32 start = 0;
    s32 n = rule.rows;
    s32 index = 0;
    do {
        if (index == limit) break;
        s32 end = start + n;
        if (end > height) {
            n = height - start;
            end = height;
        }
        emit(index, start, n);
        ++index;
        start = end - 1;
    } while (start < height - 1);
    return index;
}

}  // namespace

static void sync_frame_message(Guest& g) { g.call(os::fn::recv_message, kFrameSyncQueue, GuestAddr{0}, os::kBlock); }
GAME_ENTRY(80072FF0, sync_frame_message)

static u32 frame_sync_empty(Guest& g) { return g.view<os::GuestMessageQueue>(kFrameSyncQueue).valid_count() == 0 ? 1u : 0u; }
GAME_ENTRY(8007301C, frame_sync_empty)

static void strip_image_build_palette(Guest& g, GuestAddr record) {
    const StripImage r = g.view<StripImage>(record);
    const PaletteObject p = g.view<PaletteObject>(r.palette_object());
    p.set_type(kPaletteLoadObject);
    p.set_image(kPaletteSegment);
    p.set_tmem(kPaletteTmem);
    p.set_colours_less_one(r.colours_less_one());
    p.set_pad(0);
    p.set_status_id(0);
    p.set_status_flag(kStatusFlagAll);
    p.set_status_mask(0);
}
GAME_ENTRY(80073030, strip_image_build_palette)

// The record's strip count bounds the entries written: the owner sized the
// buffer from that byte, and an image of more than 255 strips would otherwise
// run past it.
static void strip_image_build(Guest& g, GuestAddr record) {
    const StripImage r = g.view<StripImage>(record);
    const StripRule rule = strip_rule(r, fn::strip_image_build.vram);
    if (!rule.any()) return;
    const u32 shift = (4u - r.size()) & 31u;
    const u16 line =
        static_cast<u16>(div_s32_checked(2047, static_cast<s32>(rule.words_per_row), fn::strip_image_build.vram) + 1);
    const s16 x = static_cast<s16>(r.x() * 4 - r.width() * 2);
    const s32 top = r.y() * 4 - r.height() * 2;
    for_each_strip(r, rule, r.strip_count(), [&](s32 index, s32 first, s32 rows) {
        const StripEntry e = g.view<StripEntry>(r.strips(), static_cast<u32>(index));
        e.set_load_type(kLoadBlockObject);
        e.set_load_image(kImageSegment + static_cast<u32>(first * rule.row_bytes));
        e.set_load_tmem(0);
        e.set_load_size(static_cast<u16>((static_cast<u32>(r.width() * rows) >> shift) - 1));
        e.set_load_line(line);
        e.set_load_status_id(0);
        e.set_load_status_flag(kStatusFlagAll);
        e.set_load_status_mask(0);
        e.set_sprite_x(x);
        e.set_scale_x(kScaleOne);
        e.set_image_width(static_cast<u16>(r.width() << 5));
        e.set_sprite_y(static_cast<s16>(top + first * 4));
        e.set_scale_y(kScaleOne);
        e.set_image_height(static_cast<u16>(rows << 5));
        e.set_image_stride(static_cast<u16>(rule.words_per_row));
        e.set_image_tmem(0);
        e.set_image_format(r.format());
        e.set_image_size(r.size());
        e.set_image_palette(0);
        e.set_image_flags(0);
    });
}
GAME_ENTRY(80073070, strip_image_build)

static void strip_image_rebuild(Guest& g, GuestAddr record) {
    const StripImage r = g.view<StripImage>(record);
    if (r.strips() != 0 && r.image() != kNoStripImage) g.call(fn::strip_image_build, record);
    if (r.palette_object() != 0) g.call(fn::strip_image_build_palette, record);
}
GAME_ENTRY(80073274, strip_image_rebuild)

static void strip_image_count(Guest& g, GuestAddr record) {
    const StripImage r = g.view<StripImage>(record);
    const StripRule rule = strip_rule(r, fn::strip_image_count.vram);
    r.set_strip_count(static_cast<u8>(for_each_strip(r, rule, -1, [](s32, s32, s32) {})));
}
GAME_ENTRY(800732C8, strip_image_count)

static void strip_image_sizes(Guest& g, GuestAddr record, GuestAddr strip_bytes, GuestAddr palette_bytes) {
    g.write_u32(strip_bytes, u32{g.view<StripImage>(record).strip_count()} * StripEntry::kSize);
    g.write_u32(palette_bytes, PaletteObject::kSize);
}
GAME_ENTRY(8007336C, strip_image_sizes)

static void strip_image_attach(Guest& g, GuestAddr record, GuestAddr strips, GuestAddr palette_object) {
    const StripImage r = g.view<StripImage>(record);
    r.set_strips(strips);
    r.set_palette_object(palette_object);
    g.call(fn::strip_image_rebuild, record);
}
GAME_ENTRY(80073390, strip_image_attach)

static void strip_image_set_palette(Guest& g, GuestAddr record, GuestAddr palette, u32 lookup_bits, u32 colours) {
    const StripImage r = g.view<StripImage>(record);
    r.set_palette(palette);
    r.set_lookup_bits(static_cast<u16>(lookup_bits));
    r.set_colours_less_one(static_cast<u8>(colours == 0 ? 0 : colours - 1));
}
GAME_ENTRY(800733B4, strip_image_set_palette)

static void strip_image_load_palette(Guest& g, GuestAddr record, GuestAddr cursor) {
    const StripImage r = g.view<StripImage>(record);
    g.call(fn::load_palette_colours_if_changed, cursor, r.palette(), s32{r.colours_less_one()} + 1);
}
GAME_ENTRY(800733D8, strip_image_load_palette)

static void strip_image_init(Guest& g, GuestAddr record, u32 width, u32 height, s32 x, s32 y, u32 format, u32 size,
                             GuestAddr image) {
    g.call(fn::zero_bytes, record, s32{StripImage::kSize});
    const StripImage r = g.view<StripImage>(record);
    r.set_image(image);
    r.set_format(static_cast<u8>(format));
    r.set_size(static_cast<u8>(size));
    r.set_width(static_cast<u16>(width));
    r.set_height(static_cast<u16>(height));
    r.set_x(static_cast<s16>(x));
    r.set_y(static_cast<s16>(y));
    g.call(fn::strip_image_count, record);
}
GAME_ENTRY(8007340C, strip_image_init)

static void strip_image_set_window(Guest& g, GuestAddr record, s32 x, s32 y) {
    const StripImage r = g.view<StripImage>(record);
    if (x == r.x() && y == r.y()) return;
    r.set_x(static_cast<s16>(x));
    r.set_y(static_cast<s16>(y));
    if (r.strips() != 0 && r.image() != kNoStripImage) g.call(fn::strip_image_build, record);
}
GAME_ENTRY(8007348C, strip_image_set_window)

}  // namespace game::gfx
