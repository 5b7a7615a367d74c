#include "game/objects/slot_list.h"

#include "game/core/fault.h"
#include "game/core/memory.h"

namespace game::objects {

namespace {

GuestAddr entry_addr(const SlotList& list, s32 index) { return list.entries() + 4u * static_cast<u32>(index); }
u32 entry(Guest& g, const SlotList& list, s32 index) { return g.read_u32(entry_addr(list, index)); }

}  // namespace

static GuestAddr slot_list_first_empty_entry(Guest& g, GuestAddr header) {
    const SlotList list = g.view<SlotList>(header);
    for (s32 i = 0; i < list.capacity(); ++i)
        if (entry(g, list, i) == kEmptyEntry) return entry_addr(list, i);
    return 0;
}
GAME_ENTRY(800579A0, slot_list_first_empty_entry)

static s32 slot_list_first_empty_index(Guest& g, GuestAddr header) {
    const SlotList list = g.view<SlotList>(header);
    for (s32 i = 0; i < list.capacity(); ++i)
        if (entry(g, list, i) == kEmptyEntry) return i;
    return kNoIndex;
}
GAME_ENTRY(800579E4, slot_list_first_empty_index)

// Reserved entries reach the predicate too: the lists searched this way never hold any.
static GuestAddr slot_list_find(Guest& g, GuestAddr header, GuestAddr predicate, u32 arg) {
    const SlotList list = g.view<SlotList>(header);
    for (s32 i = 0; i < list.capacity(); ++i) {
        const u32 e = entry(g, list, i);
        if (e == kEmptyEntry) continue;
        if (g.call_address<u32(u32, u32)>(predicate, e, arg) != 0) return e;
    }
    return 0;
}
GAME_ENTRY(80057A28, slot_list_find)

static s32 slot_list_index_of(Guest& g, GuestAddr header, GuestAddr addr) {
    const SlotList list = g.view<SlotList>(header);
    for (s32 i = 0; i < list.capacity(); ++i) {
        const u32 e = entry(g, list, i);
        if (e != kEmptyEntry && e == addr) return i;
    }
    return kNoIndex;
}
GAME_ENTRY(80057AC0, slot_list_index_of)

static void slot_list_reset(Guest& g, GuestAddr header) {
    const SlotList list = g.view<SlotList>(header);
    list.set_count(0);
    list.set_write_index(0);
    list.set_read_index(0);
}
GAME_ENTRY(80057B14, slot_list_reset)

static u32 slot_list_set(Guest& g, GuestAddr header, s16 index, GuestAddr addr) {
    const SlotList list = g.view<SlotList>(header);
    if (index >= list.capacity()) return 0;
    const u32 old = entry(g, list, index);
    if (old > kReservedEntry || addr == 0 || (addr & kSegmentOffsetHighBits) != 0) return 0;
    g.write_u32(entry_addr(list, index), addr);
    if (old == kEmptyEntry) list.set_count(static_cast<s16>(list.count() + 1));
    return 1;
}
GAME_ENTRY(80057B28, slot_list_set)

// Never changes count: the callers account for what they take.
static GuestAddr slot_list_take(Guest& g, GuestAddr header, s16 index) {
    const SlotList list = g.view<SlotList>(header);
    if (index >= list.capacity() || list.count() <= 0) return 0;
    const u32 e = entry(g, list, index);
    if (e <= kReservedEntry) return 0;
    g.write_u32(entry_addr(list, index), kEmptyEntry);
    return e;
}
GAME_ENTRY(80057BAC, slot_list_take)

static s32 slot_list_push(Guest& g, GuestAddr header, GuestAddr addr) {
    const SlotList list = g.view<SlotList>(header);
    const s16 index = list.write_index();
    if (entry(g, list, index) != kEmptyEntry) return kNoIndex;
    if ((addr & kSegmentOffsetHighBits) != 0) {
        g.call(core::fn::game_assert_fail, kObjectsAssertFile, kSlotListPushLine);
        return kNoIndex;
    }
    g.write_u32(entry_addr(list, index), addr);
    list.set_count(static_cast<s16>(list.count() + 1));
    g.call(core::fn::counter_inc_wrap, list.write_index_addr(), static_cast<s32>(list.capacity()), 0u);
    return index;
}
GAME_ENTRY(80057C08, slot_list_push)

static GuestAddr slot_list_pop(Guest& g, GuestAddr header) {
    const SlotList list = g.view<SlotList>(header);
    if (list.count() == 0) return 0;
    const GuestAddr taken = g.call(fn::slot_list_take, header, list.read_index());
    if (taken == 0) return 0;
    g.call(core::fn::counter_inc_wrap, list.read_index_addr(), static_cast<s32>(list.capacity()), 0u);
    list.set_count(static_cast<s16>(list.count() - 1));
    return taken;
}
GAME_ENTRY(80057C9C, slot_list_pop)

static GuestAddr slot_list_unpush(Guest& g, GuestAddr header) {
    const SlotList list = g.view<SlotList>(header);
    if (list.count() == 0) return 0;
    g.call(core::fn::counter_dec_wrap, list.write_index_addr(), static_cast<s32>(list.capacity()), 1u);
    const GuestAddr taken = g.call(fn::slot_list_take, header, list.write_index());
    list.set_count(static_cast<s16>(list.count() - 1));
    return taken;
}
GAME_ENTRY(80057D1C, slot_list_unpush)

static u32 slot_list_read_and_advance(Guest& g, GuestAddr header) {
    const SlotList list = g.view<SlotList>(header);
    const u32 e = entry(g, list, list.write_index());
    g.call(core::fn::counter_inc_wrap, list.write_index_addr(), static_cast<s32>(list.capacity()), 1u);
    return e;
}
GAME_ENTRY(80057D78, slot_list_read_and_advance)

static u32 slot_list_peek_last(Guest& g, GuestAddr header) {
    const SlotList list = g.view<SlotList>(header);
    g.call(core::fn::counter_dec_wrap, list.write_index_addr(), static_cast<s32>(list.capacity()), 1u);
    return entry(g, list, list.write_index());
}
GAME_ENTRY(80057DC0, slot_list_peek_last)

static u32 slot_list_next(Guest& g, GuestAddr out, GuestAddr header) {
    if (header == 0) {
        g.set(var::iter_position, 0);
        return 1;
    }
    if (header != g.get(var::iter_list)) {
        g.set(var::iter_list, header);
        g.set(var::iter_position, 0);
    }
    const SlotList list = g.view<SlotList>(header);
    if (list.count() == 0) return 1;
    for (s32 i = g.get(var::iter_position); i < list.capacity(); ++i) {
        const u32 e = entry(g, list, i);
        g.write_u32(out, e);
        if (e > kReservedEntry) {
            g.set(var::iter_position, i + 1);
            return 0;
        }
    }
    g.set(var::iter_position, 0);
    return 1;
}
GAME_ENTRY(80057E04, slot_list_next)

static void slot_list_for_each(Guest& g, GuestAddr header, GuestAddr function) {
    // The produced entry lives in the caller's frame, where slot_list_next writes it.
    GuestFrame frame(g, 0x20);
    const GuestAddr out = frame.at(0x1C);
    g.call(fn::slot_list_next, 0u, 0u);
    while (g.call(fn::slot_list_next, out, header) == 0) g.call_address<void(u32)>(function, g.read_u32(out));
}
GAME_ENTRY(80057EB0, slot_list_for_each)

static void slot_list_drop_reserved(Guest& g, GuestAddr header) {
    const SlotList list = g.view<SlotList>(header);
    s16 left = list.count();
    // The walk trusts count; a count above the filled entries would run past
    // the array, so it also ends at the capacity.
    for (s32 i = 0; left != 0 && i < list.capacity(); ++i) {
        const u32 e = entry(g, list, i);
        if (e == kEmptyEntry) continue;
        --left;
        if (e == kReservedEntry) {
            g.write_u32(entry_addr(list, i), kEmptyEntry);
            list.set_count(static_cast<s16>(list.count() - 1));
        }
    }
}
GAME_ENTRY(80057F24, slot_list_drop_reserved)

static void slot_list_apply(Guest& g, GuestAddr first, s16 visits, GuestAddr function, u32 arg) {
    for (GuestAddr p = first; visits != 0; p += 4) {
        const u32 e = g.read_u32(p);
        if (e == kEmptyEntry) continue;
        visits = static_cast<s16>(visits - 1);
        if (e != kReservedEntry) g.call_address<void(u32, u32)>(function, e, arg);
    }
}
GAME_ENTRY(80057F74, slot_list_apply)

static void slot_list_for_each_queued(Guest& g, GuestAddr header, GuestAddr function, u32 arg) {
    const SlotList list = g.view<SlotList>(header);
    if (list.count() == 0) return;
    const s16 r = list.read_index();
    const s16 w = list.write_index();
    if (r < w) {
        g.call(fn::slot_list_apply, entry_addr(list, r), list.count(), function, arg);
        return;
    }
    g.call(fn::slot_list_apply, entry_addr(list, r), static_cast<s16>(list.capacity() - r), function, arg);
    g.call(fn::slot_list_apply, list.entries(), w, function, arg);
}
GAME_ENTRY(80058000, slot_list_for_each_queued)

static void slot_list_clear(Guest& g, GuestAddr header) {
    const SlotList list = g.view<SlotList>(header);
    const GuestAddr entries = list.entries();
    const s16 capacity = list.capacity();
    g.call(core::fn::fill_u16, header, SlotList::kSize, 0u);
    list.set_capacity(capacity);
    list.set_entries(entries);
    for (s32 i = 0; i < capacity; ++i) g.write_u32(entries + 4u * static_cast<u32>(i), kEmptyEntry);
}
GAME_ENTRY(80058098, slot_list_clear)

static void slot_list_init(Guest& g, GuestAddr header, GuestAddr entries, s32 capacity) {
    g.call(fn::slot_list_clear, header);
    g.call(core::fn::fill_u16, entries, static_cast<u32>(capacity) * 4u, 0u);
    const SlotList list = g.view<SlotList>(header);
    list.set_capacity(static_cast<s16>(capacity));
    list.set_entries(entries);
}
GAME_ENTRY(80058110, slot_list_init)

static void slot_list_zero_entries(Guest& g, GuestAddr holder) {
    const SlotList list = g.view<SlotList>(g.read_u32(holder));
    for (s32 i = 0; i < list.capacity(); ++i) g.write_u32(entry_addr(list, i), kEmptyEntry);
}
GAME_ENTRY(800581AC, slot_list_zero_entries)

}  // namespace game::objects
