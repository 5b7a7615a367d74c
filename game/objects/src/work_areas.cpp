#include "game/objects/work_areas.h"

#include "game/core/fault.h"
#include "game/core/heap.h"
#include "game/core/memory.h"
#include "game/objects/object.h"
#include "game/objects/slot_list.h"

namespace game::objects {

namespace {
void fail(Guest& g, s32 line) { g.call(core::fn::game_assert_fail, kObjectsAssertFile, line); }
}  // namespace

static void object_free_work_area(Guest& g, GuestAddr obj) {
    if (!is_valid_object_address(obj)) return fail(g, kFreeWorkAddressLine);
    const GameObject o = g.view<GameObject>(obj);
    if (o.work_release() != 0) {
        if (o.work() == 0) return fail(g, kFreeWorkReleaseLine);
        g.call_address<void(GuestAddr)>(o.work_release(), o.work());
    }
    if (o.work() == 0) return;
    if (o.work_inline() != 1) g.call(core::fn::heap_free, o.work());
    o.set_work(0);
}
GAME_ENTRY(8004597C, object_free_work_area)

// A heap work area is returned but not stored: the caller stores it in work.
static GuestAddr object_alloc_work_area(Guest& g, GuestAddr obj, u32 size) {
    if (!is_valid_object_address(obj)) {
        fail(g, kAllocWorkAddressLine);
        return 0;
    }
    const GameObject o = g.view<GameObject>(obj);
    if (o.work() != 0) {
        fail(g, kAllocWorkTwiceLine);
        return 0;
    }
    if (size <= kInlineWorkSize) {
        o.set_work_inline(1);
        o.set_work(obj + kInlineWorkOffset);
        g.call(core::fn::fill_u16, o.work(), kInlineWorkSize, 0u);
        return o.work();
    }
    o.set_work_inline(0);
    return g.call(core::fn::heap_alloc_high, size);
}
GAME_ENTRY(80045A34, object_alloc_work_area)

}  // namespace game::objects
