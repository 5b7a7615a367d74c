#pragma once
// The view's world: the current view record, the camera (the game core's
// perspective view) and the stage, with the real core, graphics-library,
// object and engine code entered.
#include <bit>

#include "game/core/functions.h"
#include "game/core/main_loop.h"
#include "game/core/stages.h"
#include "game/core/view.h"
#include "game/engine/functions.h"
#include "game/engine/view.h"
#include "game/gfx/functions.h"
#include "game/objects/functions.h"
#include "game/testing/fixture.h"

namespace engine_test {

using namespace game;

inline constexpr GuestAddr kView = engine::kViewRecords;
inline constexpr GuestAddr kCamera = core::kPerspectiveViews;
inline constexpr GuestAddr kStage = 0x80200000u;

struct ViewFixture {
    game::testing::GuestFixture fx;
    Guest& g = fx.guest();
    const engine::ViewRecord view = g.view<engine::ViewRecord>(kView);
    const core::PerspectiveView camera = g.view<core::PerspectiveView>(kCamera);
    const core::StageRecord stage = g.view<core::StageRecord>(kStage);

    ViewFixture() {
        fx.enter(gfx::section0_functions());
        fx.enter(core::section0_functions());
        fx.enter(objects::section0_functions());
        fx.enter(engine::section0_functions());
        g.set(engine::var::view_record, kView);
        g.get(core::var::game_state).set_pview(kCamera);
        view.set_stage(kStage);
    }

    // A camera whose tangent is 1: 120 units fill half the screen height at the eye depth.
    void plain_camera(f32 eye_z) {
        camera.set_tan_half_fov(1.0f);
        camera.set_eye(2, eye_z);
    }
    static u32 bits(f32 v) { return std::bit_cast<u32>(v); }
};

}  // namespace engine_test
