// The floor from three probes. Only upward pushes count; of those outside
// the dead band the strongest wins (the first slot visited on a tie) and
// moves the object. A rising object riding a carrier resolves nothing.
#include "game/engine/floor_probes.h"

#include "game/engine/probe_calls.h"
#include "game/engine/tile_access.h"
#include "game/objects/transforms.h"
#include "probe_access.h"

namespace game::engine {

namespace {

using objects::GameObject;

inline constexpr u32 kFloorFrameSize = 0x48;
inline constexpr u32 kFloorWorldAt = 0x30;
inline constexpr u32 kNoSlot = 3;

void clear_push(const ProbeEntry& e) {
    e.set_hit(0);
    e.set_push_y(0.0f);
}
bool outside(f32 v, f32 low, f32 high) { return !(low <= v && v <= high); }

}  // namespace

// The work area is read and written only when the object has one (the
// game's one caller always has it).
static void terrain_floor_from_three_probes(Guest& g, GuestAddr obj, s32 p1, s32 p2, s32 p3, f32 e) {
    const GameObject o = g.view<GameObject>(obj);
    GuestFrame frame(g, kFloorFrameSize);
    const GuestAddr world = frame.at(kFloorWorldAt);
    g.call(objects::fn::object_get_world_position, world, obj);
    const s32 slots[] = {p2, p1, p3};
    u32 best = kNoSlot;
    f32 m = 0.0f;
    const bool falling = g.read_f32(world + 4) >= o.world_pos(1);
    const GuestAddr work = o.work();
    if (falling || g.view<CollisionBody>(o.body()).carrier() == 0) {
        const f32 low = g.get(falling ? kFallingBandLow : kRisingBandLow);
        const f32 high = g.get(falling ? kFallingBandHigh : kRisingBandHigh);
        for (u32 n = 0; n < 3; ++n) {
            const ProbeEntry p = probe_entry_of(g, obj, slots[n]);
            if (!tile_takes_part(p.tile())) continue;
            g.call(fn::probe_handler_push_up_sloped, obj, slots[n], 0.0f, world);
            if (falling && p.hit() != 0) p.set_push_y(p.push_y() + e);
            if (p.push_y() >= 0.0f) clear_push(p);
            if (!falling && work != 0 && (g.read_u32(work + kWorkStateWord) & kWorkRisingNoPush) != 0) {
                clear_push(p);
                continue;
            }
            if (!outside(p.push_y(), low, high)) continue;
            if (!falling) p.set_hit(0);
            if (p.push_y() < m) {
                m = p.push_y();
                best = n;
            }
        }
    }
    if (best != kNoSlot) {
        const ProbeEntry p = probe_entry_of(g, obj, slots[best]);
        o.set_pos(0, o.pos(0) + p.push_x());
        o.set_pos(1, o.pos(1) + p.push_y());
    }
    if (work != 0) g.write_u8(work + kWorkFloorSlot, g.read_u8(kFloorSlotBytes + best));
}
GAME_ENTRY(8004D6C8, terrain_floor_from_three_probes)

}  // namespace game::engine
