// The hook record's set-up at each stage start, its light flags from the
// stage record, the object slots and the vectors pushed into objects.
#include "game/engine/hook_record.h"

#include <iterator>

#include "game/core/memory.h"
#include "game/core/stages.h"
#include "game/engine/stage_light.h"
#include "game/engine/view.h"
#include "game/objects/manager.h"
#include "game/objects/object.h"
#include "game/objects/slot_list.h"
#include "game/objects/walks.h"

namespace game::engine {

namespace {

HookRecord current(Guest& g) { return g.view<HookRecord>(g.get(objects::var::hook_record)); }
u16 type_of(Guest& g, GuestAddr obj) { return objects::id_type(g.view<objects::GameObject>(obj).id()); }

}  // namespace

// The list hook is cleared with the vectors.
static void hook_record_reset_vectors(Guest& g) {
    const HookRecord h = current(g);
    h.set_stage_word(0);
    h.set_list_hook(0);
    for (u32 k = 0; k < 3; ++k) h.set_move_add(k, 0.0f);
    for (u32 k = 0; k < 3; ++k) h.set_move_scale(k, 1.0f);
}
GAME_ENTRY(800581F0, hook_record_reset_vectors)

static void object_apply_hook_vectors(Guest& g, GuestAddr obj) {
    const HookRecord h = current(g);
    const objects::MotionBlock m = g.view<objects::GameObject>(obj).motion();
    g.call(core::fn::vec3_copy, m.move_add_addr(0), h.move_add_addr(0));
    g.call(core::fn::vec3_copy, m.move_scale_addr(0), h.move_scale_addr(0));
}
GAME_ENTRY(80058248, object_apply_hook_vectors)

// Every object of the list and all its descendants.
static void objects_apply_hook_vectors(Guest& g, GuestAddr list) {
    const objects::SlotList l = g.view<objects::SlotList>(list);
    g.call(objects::fn::slot_list_apply, l.entries(), l.count(), objects::fn::object_walk_pre_order.vram,
           fn::object_apply_hook_vectors.vram);
}
GAME_ENTRY(80058290, objects_apply_hook_vectors)

static u32 hook_record_flag_5c(Guest& g) { return current(g).light_on(); }
GAME_ENTRY(80058958, hook_record_flag_5c)

static void hook_record_light_setup(Guest& g) {
    const HookRecord h = current(g);
    const u32 flags = g.view<core::StageRecord>(g.get(var::stage_record)).light_flags();
    if ((flags & kStageLightOn) == 0) {
        h.set_light_hook(0);
        h.set_light_on(0);
        return;
    }
    const u32 selector = (flags >> kStageLightLevelShift) & kStageLightLevelMask;
    if (selector < std::size(kLightLevels)) h.set_light_level(kLightLevels[selector]);
    h.set_light_hook(fn::light_effect_hook.vram);
    h.set_light_on(1);
}
GAME_ENTRY(8005896C, hook_record_light_setup)

static void hook_slots_clear(Guest& g) {
    for (u32 i = 0; i < kHookSlotCount; ++i) current(g).set_slots(i, 0);
}
GAME_ENTRY(80058B18, hook_slots_clear)

// Only the low 16 bits of the type count.
static GuestAddr hook_slots_find_type(Guest& g, u32 type) {
    const HookRecord h = current(g);
    for (u32 i = 0; i < kHookSlotCount; ++i) {
        const GuestAddr o = h.slots(i);
        if (o != 0 && type_of(g, o) == static_cast<u16>(type)) return o;
    }
    return 0;
}
GAME_ENTRY(80058B44, hook_slots_find_type)

static u32 hook_slots_add(Guest& g, GuestAddr obj) {
    if (g.call(fn::hook_slots_find_type, u32{type_of(g, obj)}) != 0) return 0;
    const HookRecord h = current(g);
    for (u32 i = 0; i < kHookSlotCount; ++i) {
        if (h.slots(i) != 0) continue;
        h.set_slots(i, obj);
        return 1;
    }
    return 0;
}
GAME_ENTRY(80058B98, hook_slots_add)

// Removes the object registered for the object's type, which need not be the object itself.
static u32 hook_slots_remove(Guest& g, GuestAddr obj) {
    const GuestAddr registered = g.call(fn::hook_slots_find_type, u32{type_of(g, obj)});
    if (registered == 0) return 0;
    const HookRecord h = current(g);
    for (u32 i = 0; i < kHookSlotCount; ++i) {
        if (h.slots(i) != registered) continue;
        h.set_slots(i, 0);
        return 1;
    }
    return 1;
}
GAME_ENTRY(80058C10, hook_slots_remove)

static void hook_record_init(Guest& g) {
    g.call(fn::hook_record_reset_vectors);
    g.call(fn::hook_record_light_setup);
    g.call(fn::hook_slots_clear);
}
GAME_ENTRY(80058C7C, hook_record_init)

}  // namespace game::engine
