#include "game/objects/draw_order.h"

#include "game/objects/manager.h"
#include "game/objects/object.h"
#include "game/objects/slot_list.h"

namespace game::objects {

namespace {

// Whether a is drawn before b: not draw-late first, then far (larger z)
// before near, then the lower address. A NaN depth makes a come first.
bool drawn_earlier(Guest& g, GuestAddr a, GuestAddr b) {
    const GameObject oa = g.view<GameObject>(a), ob = g.view<GameObject>(b);
    const bool late_a = oa.draw_late() == kDrawLate, late_b = ob.draw_late() == kDrawLate;
    if (late_a != late_b) return late_b;
    const f32 za = oa.world_pos(2), zb = ob.world_pos(2);
    if (za > zb) return true;
    if (za < zb) return false;
    if (za == zb) return a < b;
    return true;
}

}  // namespace

// A Shell sort with Knuth's gaps, in place on the guest array.
static void objects_depth_sort(Guest& g, GuestAddr entries, s32 n) {
    s32 h = 1;
    if (n >= 18)
        while (h < n / 9) h = 3 * h + 1;
    for (; h >= 1; h /= 3) {
        for (s32 i = h; i < n; ++i) {
            for (s32 j = i; j >= h; j -= h) {
                const GuestAddr pa = entries + 4u * static_cast<u32>(j), pb = entries + 4u * static_cast<u32>(j - h);
                const GuestAddr a = g.read_u32(pa), b = g.read_u32(pb);
                if (!drawn_earlier(g, a, b)) break;
                g.write_u32(pa, b);
                g.write_u32(pb, a);
            }
        }
    }
}
GAME_ENTRY(80044FE4, objects_depth_sort)

// Pre-order: each object directly before its descendants.
static void objects_flatten_into(Guest& g, GuestAddr dest, GuestAddr entries, s16 n) {
    const SlotList list = g.view<SlotList>(dest);
    for (GuestAddr p = entries; n > 0; p += 4) {
        const u32 e = g.read_u32(p);
        if (e == kEmptyEntry) continue;
        --n;
        if (e == kReservedEntry) continue;
        // The game stores without a bound and would write past the 150
        // entries; objects beyond them are not drawn that frame.
        if (list.count() >= kDrawOrderCapacity) continue;
        g.write_u32(list.entries() + 4u * static_cast<u32>(list.count()), e);
        list.set_count(static_cast<s16>(list.count() + 1));
        const GameObject o = g.view<GameObject>(e);
        g.call(fn::objects_flatten_into, dest, o.children_addr(0), o.child_count());
    }
}
GAME_ENTRY(80045144, objects_flatten_into)

static void draw_order_rebuild(Guest& g, GuestAddr manager) {
    if (g.get(var::draw_order_dirty) == 0) return;
    const ObjectManager m = g.view<ObjectManager>(manager);
    const SlotList order = m.draw_order();
    order.set_count(0);
    const SlotList active = g.view<SlotList>(m.active());
    g.call(fn::objects_flatten_into, m.draw_order_addr(), active.entries(), active.count());
    g.call(fn::objects_depth_sort, order.entries(), static_cast<s32>(order.count()));
    g.set(var::draw_order_dirty, 0);
}
GAME_ENTRY(800451F0, draw_order_rebuild)

}  // namespace game::objects
