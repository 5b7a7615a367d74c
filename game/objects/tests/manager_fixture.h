#pragma once
// A manager with its lists at their fixed places, objects in static blocks,
// and recording stand-ins at the vrams of the callees the object system
// does not write itself.
#include <string>
#include <vector>

#include "game/core/functions.h"
#include "game/engine/functions.h"
#include "game/engine/terrain_probes.h"
#include "game/gfx/functions.h"
#include "game/objects/collision.h"
#include "game/objects/draw_order.h"
#include "game/objects/functions.h"
#include "game/objects/motion.h"
#include "game/objects/object.h"
#include "game/objects/projection.h"
#include "game/objects/transforms.h"
#include "game/objects/update.h"
#include "game/testing/fixture.h"

namespace objects_test {

using namespace game;
using namespace game::objects;

inline constexpr GuestAddr kManager = 0x800F87F8;
inline constexpr GuestAddr kHooks = 0x80230000;     // the hook record
inline constexpr GuestAddr kStandIns = 0x80400000;  // stand-ins the ROM tables name
inline constexpr GuestAddr kUpdateRun = kStandIns + 0x00, kUpdatePaused = kStandIns + 0x10;
inline constexpr GuestAddr kCloseRun = kStandIns + 0x20, kClosePaused = kStandIns + 0x30;
inline constexpr GuestAddr kHook58 = kStandIns + 0x40, kHook04 = kStandIns + 0x50, kHook38 = kStandIns + 0x60;
inline constexpr GuestAddr kFrameFunction = kStandIns + 0x70;
inline constexpr GuestAddr kPhase0 = kStandIns + 0x80, kPhase1 = kStandIns + 0x90;

inline GuestAddr block(u32 i) { return kStaticBlocks + GameObject::kSize * i; }

struct ManagerFixture {
    game::testing::GuestFixture fx;
    Guest& g = fx.guest();
    std::vector<std::string> log;  // what the stand-ins saw, in order

    // With `stand_ins` the object system's own per-frame steps (first update,
    // velocity save, world transform, screen position, release) are recording
    // stand-ins too; without, they run for real.
    explicit ManagerFixture(bool stand_ins = true) {
        fx.enter(gfx::section0_functions());
        fx.enter(core::section0_functions());
        fx.enter(objects::section0_functions());
        fx.enter(engine::section0_functions());
        const ObjectManager m = g.view<ObjectManager>(kManager);
        const auto init = [&](GuestAddr header, GuestAddr entries, s32 capacity) {
            fx.call(fn::slot_list_init, header, entries, capacity);
        };
        init(m.active_list_addr(), 0x800D82E8, 150);
        init(m.pending_addr(), 0x800D8EA0, 150);
        init(m.detached_addr(), 0x800D90F8, 150);
        init(m.doomed_addr(), 0x800D9350, 150);
        init(m.suspended_addr(), 0x800D9A58, 10);
        for (u32 n = 0; n < 4; ++n) {
            init(m.collision_lists_addr(n), 0x800D8540 + 600 * n, 150);
            m.set_collision(n, m.collision_lists_addr(n));
        }
        m.set_active(m.active_list_addr());
        g.set(var::hook_record, kHooks);
        record(fn::object_collision_enable.vram, "collision_enable");
        record(fn::object_collision_disable.vram, "collision_disable");
        record(fn::draw_order_rebuild.vram, "draw_order_rebuild");
        record(engine::fn::object_collision_callback.vram, "terrain_step");
        if (stand_ins) {
            record(fn::object_first_update.vram, "first_update");
            record(fn::object_release_tree.vram, "release_tree");
            record(fn::object_save_velocity.vram, "save_velocity");
            record(fn::object_update_world_transform.vram, "world_transform");
            record(fn::object_update_screen_position.vram, "screen_position");
        }
        record(kUpdateRun, "update");
        record(kUpdatePaused, "update_paused");
        record(kCloseRun, "close");
        record(kClosePaused, "close_paused");
        record(kHook58, "hook58");
        record(kHook04, "hook04", false);
        record(kHook38, "hook38");
        record(kFrameFunction, "frame_function");
        record(fn::object_collision_pass.vram, "collision_pass");
        record(fn::carrier_pass.vram, "carrier_pass");
        // The ROM tables of the per-object steps.
        g.write_u32(kUpdateSteps, kUpdateRun);
        g.write_u32(kUpdateSteps + 4, kUpdatePaused);
        g.write_u32(kClosingSteps, kCloseRun);
        g.write_u32(kClosingSteps + 4, kClosePaused);
        g.write_u32(kPhaseRoutines, kPhase0);
        g.write_u32(kPhaseRoutines + 4, kPhase1);
        m.set_frame_function(kFrameFunction);
    }

    ObjectManager manager() { return g.view<ObjectManager>(kManager); }

    // A stand-in that logs its name with its first argument, or alone for a
    // function without arguments.
    void record(GuestAddr vram, std::string name, bool takes_argument = true) {
        fx.fake_raw(vram, [this, name, takes_argument](Guest& guest) {
            log.push_back(takes_argument ? name + "(" + game::testing::hex(static_cast<u32>(guest.ctx->r[kestro::kA0])) + ")"
                                         : name);
        });
    }

    // An initialised object in no list.
    GameObject object(u32 i, u32 id) {
        const GameObject o = g.view<GameObject>(block(i));
        o.set_magic(kObjectMagic);
        o.set_id(id);
        o.set_link_mode(1);
        o.set_list_index(static_cast<s16>(kNoIndex));
        return o;
    }
    void add_child(const GameObject& parent, const GameObject& child) {
        const s16 n = parent.child_count();
        parent.set_children(static_cast<u32>(n), child.addr());
        parent.set_child_count(static_cast<s16>(n + 1));
        child.set_parent(parent.addr());
        child.set_list_index(n);
    }
    // Lists an object in the active list the way the game does.
    void activate(const GameObject& o) { fx.call(fn::object_list_enter_active, o.addr()); }
};

}  // namespace objects_test
