// One frame of 150 objects (50 of them children) through the object manager's
// frame step and the draw-list build: velocities saved, trivial update
// handlers, world transforms, screen positions, the default move and a
// trivial draw function per object, all through calls by vram. The
// reference walks 150 host structs the same way with function pointers, in
// the same run. Goal: within 20x of the host loop.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/core/fault.h"
#include "game/core/functions.h"
#include "game/core/main_loop.h"
#include "game/core/view.h"
#include "game/engine/functions.h"
#include "game/engine/perspective.h"
#include "game/engine/terrain_probes.h"
#include "game/engine/view.h"
#include "game/gfx/buffers.h"
#include "game/gfx/functions.h"
#include "game/memory_map.h"
#include "game/objects/collision.h"
#include "game/objects/functions.h"
#include "game/objects/motion.h"
#include "game/objects/object.h"
#include "game/objects/render_records.h"
#include "kestro/function_lookup.h"
#include "kestro/guest_memory.h"
#include "velmoran_bench/goal.h"

namespace {

using namespace game;
using namespace game::objects;

constexpr u32 kRoots = 100, kChildren = 50;
constexpr GuestAddr kManagerAddr = 0x800F87F8u;
constexpr GuestAddr kHooks = 0x80230000u;
constexpr GuestAddr kUpdateVram = 0x80400000u, kDrawVram = 0x80400010u;
constexpr GuestAddr kDrawRecord = 0x80240000u;
constexpr GuestAddr kObjects = 0x80300000u;

void nothing(std::uint8_t*, kestro::GuestCpuContext*) {}
void draw(std::uint8_t*, kestro::GuestCpuContext* ctx) { kestro::set_reg_u32(*ctx, kestro::kV0, kDrawRecord); }

struct GuestWorld {
    std::uint8_t* rdram = kestro::reserve_guest_memory();
    kestro::GuestCpuContext ctx;
    Guest g{rdram, &ctx};

    GuestWorld() {
        // Each run starts from the game's zeroed memory (the reservation is shared).
        std::memset(rdram, 0, kRdramEnd - kRdramStart);
        kestro::init_context(ctx);
        kestro::set_reg_u32(ctx, kestro::kSp, 0x807FFF00);
        for (const auto rows : {gfx::section0_functions(), core::section0_functions(), objects::section0_functions(),
                                engine::section0_functions()})
            for (const kestro::SectionFunc& row : rows)
                kestro::set_function_at_vram(kMainSegmentVram + row.offset, row.func);
        // What the collision code will do; the collision lists stay empty.
        for (const u32 vram : {fn::object_collision_pass.vram, fn::carrier_pass.vram, fn::object_collision_enable.vram,
                               fn::object_collision_disable.vram, engine::fn::object_collision_callback.vram, kUpdateVram})
            kestro::set_function_at_vram(vram, nothing);
        kestro::set_function_at_vram(kDrawVram, draw);
        // A broken set-up shows at once instead of reaching the crash screen's code.
        kestro::set_function_at_vram(core::fn::game_assert_fail.vram, [](std::uint8_t*, kestro::GuestCpuContext* c) {
            std::fprintf(stderr, "game assertion, line %d\n", static_cast<int>(c->r[kestro::kA1]));
            std::abort();
        });

        const ObjectManager m = g.view<ObjectManager>(kManagerAddr);
        GuestAddr entries = 0x80250000u;
        for (const GuestAddr list : {m.active_list_addr(), m.pending_addr(), m.detached_addr(), m.doomed_addr(),
                                     m.draw_order_addr(), m.suspended_addr()}) {
            g.call(fn::slot_list_init, list, entries, 150);
            entries += 600;
        }
        for (u32 n = 0; n < 4; ++n) {
            g.call(fn::slot_list_init, m.collision_lists_addr(n), entries, 150);
            m.set_collision(n, m.collision_lists_addr(n));
            entries += 600;
        }
        m.set_active(m.active_list_addr());
        m.set_frame_function(fn::objects_per_frame_pass.vram);
        g.set(var::hook_record, kHooks);
        g.write_u32(kUpdateSteps, fn::object_update_if_running.vram);
        g.write_u32(kUpdateSteps + 4, fn::object_update_if_running.vram);
        g.write_u32(kClosingSteps, fn::object_move_if_running.vram);
        g.write_u32(kClosingSteps + 4, fn::object_move_if_running.vram);
        g.write_u32(kDrawFunctions, kDrawVram);

        const core::PerspectiveView cam = g.view<core::PerspectiveView>(core::kPerspectiveViews);
        g.get(core::var::game_state).set_pview(cam.addr());
        cam.set_tan_half_fov(1.0f);
        cam.set_eye(2, 500.0f);
        g.set(engine::kOffsetWidthFactor, 1.0f);
        g.set(engine::var::view_record, engine::kViewRecords);
        const engine::ViewRecord v = g.view<engine::ViewRecord>(engine::kViewRecords);
        v.set_width(320.0f);
        v.set_height(240.0f);

        for (u32 i = 0; i < kRoots + kChildren; ++i) {
            const GameObject o = g.view<GameObject>(kObjects + GameObject::kSize * i);
            o.set_magic(kObjectMagic);
            o.set_id(0x40050000u + i);
            g.call(fn::object_hierarchy_reset, o.addr());
            o.set_pause_check(fn::object_is_paused_default.vram);
            o.set_update(kUpdateVram);
            o.motion().set_move(fn::object_apply_velocity.vram);
            o.set_render_kind(0);
            o.set_render(o.addr() + 0x1FC);
            g.view<RenderRecord>(o.render()).set_reach_x(40);
            g.view<RenderRecord>(o.render()).set_reach_y(40);
            const MotionBlock mb = o.motion();
            for (u32 a = 0; a < 3; ++a) mb.set_move_scale(a, 1.0f);
            o.set_pos(0, static_cast<f32>(i % 300));
            o.set_pos(1, static_cast<f32>(i % 200));
            o.set_pos(2, i < kRoots ? 500.0f : 0.0f);
            if (i < kRoots) {
                g.call(fn::object_list_enter_active, o.addr());
            } else {
                g.call(fn::object_attach_child, kObjects + GameObject::kSize * (2 * (i - kRoots)), o.addr());
            }
        }
        g.set(var::draw_order_dirty, u8{1});
    }
    void frame() {
        g.call(fn::manager_frame_update, kManagerAddr);
        g.call(fn::objects_build_draw_list, g.view<ObjectManager>(kManagerAddr).draw_order_addr());
    }
};

// The same walk over host structs.
struct HostObject {
    std::array<float, 3> pos{}, vel{}, vel_before{}, world{};
    int screen_x = 0, screen_y = 0;
    HostObject* parent = nullptr;
    std::vector<HostObject*> children;
    void (*update)(HostObject*) = nullptr;
    void (*move)(HostObject*) = nullptr;
    const void* (*draw)(HostObject*) = nullptr;
    const void* record = nullptr;
};

[[gnu::noinline]] void host_update(HostObject*) { benchmark::ClobberMemory(); }
[[gnu::noinline]] void host_move(HostObject* o) {
    for (int a = 0; a < 3; ++a) o->pos[a] += o->vel[a];
}
[[gnu::noinline]] const void* host_draw(HostObject* o) { return o; }

struct HostWorld {
    std::vector<HostObject> objects = std::vector<HostObject>(kRoots + kChildren);
    std::vector<HostObject*> roots, order;
    HostWorld() {
        for (u32 i = 0; i < kRoots + kChildren; ++i) {
            HostObject& o = objects[i];
            o.update = host_update;
            o.move = host_move;
            o.draw = host_draw;
            o.pos = {static_cast<float>(i % 300), static_cast<float>(i % 200), i < kRoots ? 500.0f : 0.0f};
            if (i < kRoots) {
                roots.push_back(&o);
            } else {
                o.parent = &objects[2 * (i - kRoots)];
                o.parent->children.push_back(&o);
            }
            order.push_back(&o);
        }
    }
    template <class F>
    void pre(HostObject* o, F&& f) {
        f(o);
        for (HostObject* c : o->children) pre(c, f);
    }
    template <class F>
    void post(HostObject* o, F&& f) {
        for (HostObject* c : o->children) post(c, f);
        f(o);
    }
    void frame() {
        for (HostObject* r : roots) post(r, [](HostObject* o) { o->vel_before = o->vel; });
        for (HostObject* r : roots) pre(r, [](HostObject* o) { o->update(o); });
        for (HostObject* r : roots)
            pre(r, [](HostObject* o) {
                for (int a = 0; a < 3; ++a) o->world[a] = (o->parent ? o->parent->world[a] : 0.0f) + o->pos[a];
            });
        for (HostObject* r : roots)
            pre(r, [](HostObject* o) {
                const float f = 120.0f / ((o->world[2] - 500.0f) + 120.0f);
                o->screen_x = static_cast<int>(f * (-40.0f + o->world[0]));
                o->screen_y = static_cast<int>(f * o->world[1]);
            });
        for (HostObject* r : roots) post(r, [](HostObject* o) { o->move(o); });
        for (HostObject* o : order) {
            const bool visible = -40 < o->screen_x && o->screen_x < 360 && -40 < o->screen_y && o->screen_y < 280;
            o->record = visible ? o->draw(o) : nullptr;
        }
        benchmark::ClobberMemory();
    }
};

void BM_ObjectFrame(benchmark::State& state) {
    GuestWorld guest;
    HostWorld host;
    guest.frame();
    if (guest.g.get(gfx::var::draw_list_count) != static_cast<s32>(kRoots + kChildren)) {
        state.SkipWithError("the frame did not draw every object");
        return;
    }
    velmoran_bench::measure_against(
        state, 20.0, [&] { guest.frame(); }, [&] { host.frame(); }, 16);
}
VELMORAN_GOAL_BENCHMARK(BM_ObjectFrame);

}  // namespace
