#include "game/objects/walks.h"

#include "game/core/fault.h"
#include "game/objects/manager.h"
#include "game/objects/membership.h"
#include "game/objects/object.h"

namespace game::objects {

namespace {

// The key searches keep their key in their own frame and hand its address to
// the predicate, which may be a mod's.
constexpr u32 kKeyFrameSize = 0x20;
constexpr u32 kKeyOffset = 0x18;

constexpr u32 kNoId = 0xFFFFFFFFu;

enum class KeyWidth { Word, Halfword };

// Runs a key search over the whole forest (root 0) or below one object.
GuestAddr search_by_key(Guest& g, bool whole_forest, GuestAddr root, u32 key, KeyWidth width, GuestAddr predicate) {
    GuestFrame frame(g, kKeyFrameSize);
    const GuestAddr at = frame.at(kKeyOffset);
    if (width == KeyWidth::Word) g.write_u32(at, key);
    else g.write_u16(at, static_cast<u16>(key));
    if (whole_forest) return g.call(fn::object_find_first, predicate, at);
    return g.call(fn::object_find_descendant, root, predicate, at);
}

}  // namespace

static void object_walk_pre_order(Guest& g, GuestAddr obj, GuestAddr function) {
    if (!is_valid_object_address(obj)) {
        g.call(core::fn::game_assert_fail, kObjectsAssertFile, kWalkPreOrderLine);
        return;
    }
    g.call_address<void(u32, u32)>(function, obj, function);
    const GameObject o = g.view<GameObject>(obj);
    if (o.child_count() != 0)
        g.call(fn::slot_list_apply, o.children_addr(0), o.child_count(), fn::object_walk_pre_order.vram, function);
}
GAME_ENTRY(80043E10, object_walk_pre_order)

// Children before their parent, so the function may detach or destroy the
// object it is given.
static void object_walk_post_order(Guest& g, GuestAddr obj, GuestAddr function) {
    if (!is_valid_object_address(obj)) {
        g.call(core::fn::game_assert_fail, kObjectsAssertFile, kWalkPostOrderLine);
        return;
    }
    const GameObject o = g.view<GameObject>(obj);
    if (o.child_count() != 0)
        g.call(fn::slot_list_apply, o.children_addr(0), o.child_count(), fn::object_walk_post_order.vram, function);
    g.call_address<void(u32, u32)>(function, obj, function);
}
GAME_ENTRY(80043E88, object_walk_post_order)

// Depth first, each object before its children.
static GuestAddr object_tree_search(Guest& g, GuestAddr first, s16 left, GuestAddr predicate, GuestAddr arg) {
    for (GuestAddr p = first; left != 0; p += 4) {
        const u32 e = g.read_u32(p);
        if (e == kEmptyEntry) continue;
        left = static_cast<s16>(left - 1);
        if (e == kReservedEntry) continue;
        const GuestAddr found = g.call_address<u32(u32, u32)>(predicate, e, arg);
        if (found != 0) return found;
        const GameObject o = g.view<GameObject>(e);
        if (o.child_count() != 0) {
            const GuestAddr deeper = g.call(fn::object_tree_search, o.children_addr(0), o.child_count(), predicate, arg);
            if (deeper != 0) return deeper;
        }
    }
    return 0;
}
GAME_ENTRY(80046C58, object_tree_search)

// The active list first, then the detached ring; pending and doomed objects are never found.
static GuestAddr object_find_first(Guest& g, GuestAddr predicate, GuestAddr arg) {
    const ObjectManager m = g.get(var::object_manager);
    const SlotList active = g.view<SlotList>(m.active());
    const GuestAddr found = g.call(fn::object_tree_search, active.entries(), active.count(), predicate, arg);
    if (found != 0) return found;
    const SlotList detached = m.detached();
    return g.call(fn::object_tree_search, detached.entries(), detached.count(), predicate, arg);
}
GAME_ENTRY(80046D2C, object_find_first)

static GuestAddr object_find_descendant(Guest& g, GuestAddr obj, GuestAddr predicate, GuestAddr arg) {
    const GameObject o = g.view<GameObject>(obj);
    return g.call(fn::object_tree_search, o.children_addr(0), o.child_count(), predicate, arg);
}
GAME_ENTRY(80046D90, object_find_descendant)

static GuestAddr match_id_word(Guest& g, GuestAddr obj, GuestAddr key) {
    return g.view<GameObject>(obj).id() == g.read_u32(key) ? obj : 0;
}
GAME_ENTRY(80046DC8, match_id_word)

static GuestAddr object_find_by_id_word(Guest& g, u32 id) {
    if (id == kNoId) return 0;
    return search_by_key(g, true, 0, id, KeyWidth::Word, fn::match_id_word.vram);
}
GAME_ENTRY(80046DEC, object_find_by_id_word)

static GuestAddr object_find_descendant_by_id_word(Guest& g, GuestAddr obj, u32 id) {
    if (id == kNoId) return 0;
    return search_by_key(g, false, obj, id, KeyWidth::Word, fn::match_id_word.vram);
}
GAME_ENTRY(80046E28, object_find_descendant_by_id_word)

static GuestAddr match_type(Guest& g, GuestAddr obj, GuestAddr key) {
    return id_type(g.view<GameObject>(obj).id()) == g.read_u16(key) ? obj : 0;
}
GAME_ENTRY(80046E64, match_type)

static GuestAddr object_find_by_type(Guest& g, u16 type) {
    return search_by_key(g, true, 0, type, KeyWidth::Halfword, fn::match_type.vram);
}
GAME_ENTRY(80046E88, object_find_by_type)

static GuestAddr object_find_descendant_by_type(Guest& g, GuestAddr obj, u32 type) {
    if (type == kNoId) return 0;
    return search_by_key(g, false, obj, type, KeyWidth::Halfword, fn::match_type.vram);
}
GAME_ENTRY(80046EB4, object_find_descendant_by_type)

static GuestAddr match_group(Guest& g, GuestAddr obj, GuestAddr key) {
    const u16 low = static_cast<u16>(g.view<GameObject>(obj).id());
    return (low >> 10) == g.read_u16(key) ? obj : 0;
}
GAME_ENTRY(80046EF0, match_group)

static GuestAddr object_find_by_group(Guest& g, u16 group) {
    return search_by_key(g, true, 0, group, KeyWidth::Halfword, fn::match_group.vram);
}
GAME_ENTRY(80046F18, object_find_by_group)

static GuestAddr object_find_descendant_by_group(Guest& g, GuestAddr obj, u32 group) {
    if (group == kNoId) return 0;
    return search_by_key(g, false, obj, group, KeyWidth::Halfword, fn::match_group.vram);
}
GAME_ENTRY(80046F44, object_find_descendant_by_group)

// The group bits of the key are not compared.
static GuestAddr match_type_instance(Guest& g, GuestAddr obj, GuestAddr key) {
    const u32 id = g.view<GameObject>(obj).id();
    const u32 want = g.read_u32(key);
    return id_type(id) == id_type(want) && (id & 0x3FF) == (want & 0x3FF) ? obj : 0;
}
GAME_ENTRY(80046F80, match_type_instance)

static GuestAddr object_find_by_type_instance(Guest& g, u16 type, u32 instance) {
    return search_by_key(g, true, 0, static_cast<u32>(type) << 16 | (instance & 0x3FF), KeyWidth::Word,
                         fn::match_type_instance.vram);
}
GAME_ENTRY(80046FBC, object_find_by_type_instance)

static GuestAddr object_get_player(Guest& g) {
    const SlotList active = g.view<SlotList>(g.get(var::object_manager).active());
    const u32 e = g.read_u32(active.entries() + 4u * static_cast<u32>(kPlayerEntry));
    if (e > kReservedEntry) return e;
    return g.call(fn::object_find_by_type, kPlayerType);
}
GAME_ENTRY(8004700C, object_get_player)

static GuestAddr object_get_player_cached(Guest& g) {
    const GuestAddr cached = g.get(var::object_manager).player();
    return cached != 0 ? cached : g.call(fn::object_get_player);
}
GAME_ENTRY(80047058, object_get_player_cached)

// Nothing is reserved: two calls before the first object is listed give the same number.
static u32 object_find_free_instance_number(Guest& g, u16 type) {
    for (u32 n = kFirstFreeInstance; n <= kLastFreeInstance; ++n)
        if (g.call(fn::object_find_by_type_instance, type, n) == 0) return n;
    return kNoFreeInstance;
}
GAME_ENTRY(80047090, object_find_free_instance_number)

}  // namespace game::objects
