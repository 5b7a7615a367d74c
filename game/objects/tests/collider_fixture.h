#pragma once
// The manager fixture with the collision code running for real, and objects
// in static blocks with a collision body and record each (at fixed
// addresses), a render record to mirror them by, and the game's sine and
// cosine computed by the host.
#include <cmath>

#include "game/core/angles.h"
#include "game/engine/collision_bodies.h"
#include "game/objects/render_records.h"
#include "manager_fixture.h"

namespace objects_test {

inline constexpr GuestAddr kBodies = 0x80300000;  // one body and record per object
inline constexpr GuestAddr kRecords = 0x80310000;
inline constexpr GuestAddr kRenders = 0x80320000;
inline constexpr GuestAddr kContact = 0x80330000;  // a contact record

inline f32 host_sin(f32 d) { return static_cast<f32>(std::sin(static_cast<double>(d) * 3.14159265358979323846 / 180.0)); }
inline f32 host_cos(f32 d) { return static_cast<f32>(std::cos(static_cast<double>(d) * 3.14159265358979323846 / 180.0)); }

struct ColliderFixture : ManagerFixture {
    ColliderFixture() {
        // The manager fixture records the collision code; here it runs for real.
        fx.enter(objects::section0_functions());
        fx.fake(core::fn::sin_deg).will([](Guest&, f32 a) { return host_sin(a); });
        fx.fake(core::fn::cos_deg).will([](Guest&, f32 a) { return host_cos(a); });
    }

    engine::CollisionBody body(const GameObject& o) { return g.view<engine::CollisionBody>(o.body()); }
    engine::CollisionRecord record(const GameObject& o) { return g.view<engine::CollisionRecord>(body(o).record()); }
    ContactRecord contact() { return g.view<ContactRecord>(kContact); }

    // Object i with its body and record, scale 1, not mirrored.
    GameObject with_body(u32 i, u32 id) {
        const GameObject o = object(i, id);
        const engine::CollisionBody b = g.view<engine::CollisionBody>(kBodies + 32 * i);
        const engine::CollisionRecord r = g.view<engine::CollisionRecord>(kRecords + 128 * i);
        o.set_body(b.addr());
        o.set_render_kind(kRenderKindNone);
        b.set_record(r.addr());
        r.set_scale(o.scale_addr(0));
        for (u32 k = 0; k < 3; ++k) o.set_scale(k, 1.0f);
        return o;
    }
    // Gives the object a current frame whose mirror bit is `mirrored`.
    void mirror(const GameObject& o, bool mirrored) {
        const u32 i = (o.addr() - kStaticBlocks) / GameObject::kSize;
        const GuestAddr render = kRenders + 0x60 * i, frames = render + 0x50;
        o.set_render_kind(0);
        o.set_render(render);
        g.view<RenderRecord>(render).set_frames(frames);
        g.write_u32(frames, mirrored ? 0x21u : 0x20u);
        o.set_frame_index(0);
    }
};

}  // namespace objects_test
