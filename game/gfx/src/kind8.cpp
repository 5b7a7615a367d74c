// Kind-8 draw records and the screen message switch.
#include "game/gfx/kind8.h"

#include "game/gfx/memory.h"
#include "game/gfx/textures.h"

namespace game::gfx {

static void screen_message_show(Guest& g, GuestAddr message) { g.view<ScreenMessage>(message).set_shown(1); }
GAME_ENTRY(80079124, screen_message_show)

static void screen_message_hide(Guest& g, GuestAddr message) { g.view<ScreenMessage>(message).set_shown(0); }
GAME_ENTRY(80079134, screen_message_hide)

static u32 screen_message_is_shown(Guest& g, GuestAddr message) { return g.view<ScreenMessage>(message).shown(); }
GAME_ENTRY(80079140, screen_message_is_shown)

static void screen_message_init(Guest& g, GuestAddr message) {
    const ScreenMessage m = g.view<ScreenMessage>(message);
    m.set_text(0);
    m.set_shown(0);
}
GAME_ENTRY(8007914C, screen_message_init)

static void draw_record_init_kind8(Guest& g, GuestAddr record, GuestAddr matrix, GuestAddr list) {
    g.call(fn::zero_bytes, record, s32{Kind8Record::kSize});
    const Kind8Record r = g.view<Kind8Record>(record);
    g.write_u32(record, 0);
    g.write_u32(record + 4, 0);
    r.head().set_kind(kKind8);
    r.head().set_drawer(decltype(fn::draw_record_kind8_draw)::vram);
    r.head().set_flags(static_cast<u8>(r.head().flags() | kKind8Flags));
    r.set_list(list);
    r.set_matrix(matrix);
}
GAME_ENTRY(8007BE70, draw_record_init_kind8)

static void draw_record_kind8_draw(Guest& g, GuestAddr record, GuestAddr cursor) {
    const Kind8Record r = g.view<Kind8Record>(record);
    ListWriter list(g, cursor);
    list.add(0xE7000000u, 0);  // pipe sync
    list.add(0xFA000000u, r.prim_color());
    list.add(0xFB000000u, r.env_color());
    list.close();
    g.call(fn::gfx_call_mode_list_alt, cursor, kTlutModeKeep, u32{r.mode_list()});
    ListWriter tail(g, cursor);
    if (const u32 segmented = r.segmented(); segmented != 0) {
        // The segment named by the address's top byte gets the physical base at
        // which the segmented address lands on the list.
        tail.add(0xBC000006u | ((segmented >> 24) & 0xFu) << 10, r.list() - (segmented & 0xFFFFFFu) - 0x80000000u);
    }
    if (r.matrix() != 0) tail.add(0x01020040u, r.matrix());  // load the modelview, no push
    tail.add(0x06000000u, r.list());
    tail.close();
}
GAME_ENTRY(8007BEE8, draw_record_kind8_draw)

}  // namespace game::gfx
