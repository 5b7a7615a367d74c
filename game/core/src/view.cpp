// The perspective view. The game's main thread updates it once per frame
// before objects move and draw; the update writes the frame's
// projection-and-view matrix into the graphics library's current frame
// descriptor. Object code reads the eye depth, the tangent and the focus point
// directly to place its flat pieces.
#include "game/core/view.h"

#include <bit>
#include <cmath>

#include "game/arith.h"
#include "game/block_ops.h"
#include "game/core/angles.h"
#include "game/core/main_loop.h"
#include "game/core/stages.h"
#include "game/gameplay/requests.h"
#include "game/gfx/buffers.h"
#include "game/gfx/matrix.h"
#include "game/gfx/trig.h"
#include "game/objects/object.h"
#include "game/objects/projection.h"
#include "game/objects/transforms.h"
#include "game/objects/walks.h"
#include "game/sound/music_commands.h"

namespace game::core {

namespace {

// The projection's fixed parameters: a 4:3 picture, near plane 40, scale 1.
constexpr f32 kAspect = std::bit_cast<f32>(0x3FAAAAABu);
constexpr f32 kNearPlane = 40.0f;
constexpr f32 kProjectionScale = 1.0f;
// The focus point lies this far in front of the eye.
constexpr f32 kFocusDistance = 500.0f;
// The eye z that the angle update accepts lies strictly between these.
constexpr f32 kEyeZLow = 0.0f;
constexpr f32 kEyeZHigh = 2000.0f;

PerspectiveView current_view(const Guest& g) { return g.view<PerspectiveView>(g.get(var::game_state).pview()); }
u8 input_lock(const Guest& g) { return g.get(var::game_state).input_lock(); }

// The perspective projection of the current view's field of view into m,
// then (for the angle and fixed-up builders) the push that puts the picture
// plane 120 units in front of the eye. The normalisation halfword goes to norm.
void project(Guest& g, GuestAddr m, GuestAddr norm, Global<f32> far_plane) {
    g.call(gfx::fn::mtx_perspective, m, norm, current_view(g).fov(), kAspect, kNearPlane, g.get(far_plane),
           kProjectionScale);
}
void push_picture_plane(Guest& g, GuestAddr m) {
    g.call(gfx::fn::mtx_translate, m, 0.0f, 0.0f, -120.0f / current_view(g).tan_half_fov());
}

// The finished matrix and its normalisation into the current frame descriptor.
void publish_matrix(Guest& g, GuestAddr m, GuestAddr norm) {
    const auto desc = g.view<gfx::FrameDesc>(g.get(gfx::var::frame_desc));
    guest_copy_ascending(g.rdram, desc.projection_addr(0), m, gfx::GuestFixedMatrix::kSize);
    desc.set_perspective_norm(g.read_u16(norm));
}

// The elevation of the line from eye to look-at point, in degrees.
f32 elevation_deg(Guest& g, const PerspectiveView& v) {
    const f32 dx = v.look_at(0) - v.eye(0);
    const f32 dy = v.look_at(1) - v.eye(1);
    const f32 dz = v.look_at(2) - v.eye(2);
    return g.call(fn::atan2_deg, std::sqrt(dx * dx + dz * dz), dy);
}

// Applies a z target or speed request: forced ones always, ordinary ones
// unless the z lock is set, others never.
bool request_accepted(const PerspectiveView& v, u32 mode) {
    if (mode == kZRequestForced) return true;
    return mode == kZRequestOrdinary && !(v.z_flags() & kZLock);
}

// A matrix builder's guest frame, holding the normalisation halfword, and its
// projection, made on construction into the builder's result matrix.
class Projection {
public:
    Projection(Guest& g, GuestAddr m, Global<f32> far_plane) : g_(g), frame_(g, 0x58), m_(m), norm_(frame_.at(0x50)) {
        project(g, m, norm_, far_plane);
    }
    // The finished matrix and its normalisation into the current frame descriptor.
    void publish() const { publish_matrix(g_, m_, norm_); }

private:
    Guest& g_;
    GuestFrame frame_;
    GuestAddr m_;
    GuestAddr norm_;
};

}  // namespace

// --- matrix builders ------------------------------------------------------------------

static void pview_build_angle_matrix(Guest& g, f32 eye_x, f32 eye_y, f32 eye_z, f32 angle_x, f32 angle_y, f32 angle_z) {
    const Projection projection(g, kAngleMatrix, kAngleFarPlane);
    push_picture_plane(g, kAngleMatrix);
    g.call(gfx::fn::mtx_rotate_x, kAngleMatrix, angle_x * g.get(kViewAngleXFactor));
    g.call(gfx::fn::mtx_rotate_y, kAngleMatrix, angle_y * g.get(kViewAngleYFactor));
    g.call(gfx::fn::mtx_rotate_z, kAngleMatrix, angle_z * g.get(kViewAngleZFactor));
    g.call(gfx::fn::mtx_translate, kAngleMatrix, eye_x, eye_y, eye_z);
    projection.publish();
}
GAME_ENTRY(8006BF80, pview_build_angle_matrix)

// The game's z points away from the viewer; the look-at builder's toward it.
static void pview_build_lookat_matrix_fixed_up(Guest& g, f32 eye_x, f32 eye_y, f32 eye_z, f32 at_x, f32 at_y, f32 at_z) {
    const Projection projection(g, kFixedUpProjection, kFixedUpFarPlane);
    push_picture_plane(g, kFixedUpProjection);
    g.call(gfx::fn::mtx_look_at, kFixedUpLookAt, eye_x, eye_y, -eye_z, at_x, at_y, -at_z, 0.0f, 1.0f, 0.0f);
    g.call(gfx::fn::mtx_mul, kFixedUpProjection, kFixedUpLookAt);
    projection.publish();
}
GAME_ENTRY(8006C0F4, pview_build_lookat_matrix_fixed_up)

static void pview_build_lookat_matrix(Guest& g, f32 eye_x, f32 eye_y, f32 eye_z, f32 at_x, f32 at_y, f32 at_z, f32 up_x,
                                      f32 up_y, f32 up_z) {
    const Projection projection(g, kLookAtProjection, kLookAtFarPlane);
    g.call(gfx::fn::mtx_look_at, kLookAtMatrix, eye_x, eye_y, -eye_z, at_x, at_y, -at_z, up_x, up_y, up_z);
    g.call(gfx::fn::mtx_mul, kLookAtProjection, kLookAtMatrix);
    projection.publish();
}
GAME_ENTRY(8006C258, pview_build_lookat_matrix)

// --- set-up -----------------------------------------------------------------------------

static void pview_init_lens(Guest& g, GuestAddr view) {
    const auto v = g.view<PerspectiveView>(view);
    v.set_fov(40.0f);
    v.set_tan_half_fov(g.get(kDefaultTanHalfFov));
}
GAME_ENTRY(8006C380, pview_init_lens)

static void pview_clear_motion(Guest& g, GuestAddr view) {
    const auto v = g.view<PerspectiveView>(view);
    for (u32 i = 0; i < 3; ++i) v.set_eye_motion(i, 0.0f);
    for (u32 i = 0; i < 3; ++i) v.set_angle_motion(i, 0.0f);
}
GAME_ENTRY(8006C3C4, pview_clear_motion)

static void pview_reset_zoom(Guest& g) {
    const PerspectiveView v = current_view(g);
    v.set_z_target(500.0f);
    v.set_z_speed(1.0f);
    v.set_z_flags(0);
    v.set_zoom_partner(0);
}
GAME_ENTRY(8006CB3C, pview_reset_zoom)

// The default camera: looking along z with y up, angles updated.
static void pview_reset(Guest& g, GuestAddr view) {
    const auto v = g.view<PerspectiveView>(view);
    v.set_look_at(2, 1.0f);
    v.set_up(1, 1.0f);
    g.call(fn::pview_clear_motion, view);
    g.call(fn::pview_reset_zoom);
    v.set_update(fn::pview_update_angles.vram);
    g.call(fn::pview_update, view);
}
GAME_ENTRY(8006C910, pview_reset)

// Clears the pointer word and the first view, points at the player slot's view
// and sets that one up.
static void pview_init(Guest& g, GuestAddr block) {
    guest_fill_bytes(g.rdram, block, 4 + kPerspectiveViewSize, 0);
    const GuestAddr view = kPerspectiveViews + kPerspectiveViewSize * g.get(var::game_state).selected_player_slot();
    g.write_u32(block, view);
    g.call(fn::pview_init_lens, view);
    g.call(fn::pview_reset, view);
}
GAME_ENTRY(8006C95C, pview_init)

// The camera of the stage being entered; the field of view and the up vector stay.
static void pview_apply_stage_header(Guest& g, GuestAddr block) {
    const GuestAddr view = g.read_u32(block);
    const auto v = g.view<PerspectiveView>(view);
    const auto stage = g.view<StageRecord>(g.get(var::stage_block).current_record());
    for (u32 i = 0; i < 3; ++i) {
        v.set_eye(i, stage.camera_eye(i));
        v.set_angle(i, stage.camera_angle(i));
        v.set_look_at(i, stage.camera_look_at(i));
    }
    v.set_update(stage.view_update());
    g.call(fn::pview_clear_motion, view);
    g.call(fn::pview_reset_zoom);
}
GAME_ENTRY(8006C77C, pview_apply_stage_header)

// --- the per-frame update --------------------------------------------------------------

// Runs the view's update function and records the focus point and whether the
// eye moved (a NaN coordinate counts as moved). A stage header may leave the
// update word 0, which on the console ends the game at the call; here the
// call is skipped and the rest of the update still runs.
static void pview_update(Guest& g, GuestAddr view) {
    const auto v = g.view<PerspectiveView>(view);
    const f32 x = v.eye(0), y = v.eye(1), z = v.eye(2);
    if (const GuestAddr update = v.update(); update != 0) g.call_address<void(GuestAddr)>(update, view);
    v.set_focus(0, v.eye(0));
    v.set_focus(1, v.eye(1));
    v.set_focus(2, v.eye(2) - kFocusDistance);
    v.set_moved(v.eye(0) != x || v.eye(1) != y || v.eye(2) != z ? 1u : 0u);
}
GAME_ENTRY(8006C848, pview_update)

// Applies this frame's z and angle motion, builds the matrix and clears the
// motion. A z motion that would leave (0, 2000) is dropped; an angle above 360
// loses one turn, one below 0 stays.
static void pview_update_angles(Guest& g, GuestAddr view) {
    const auto v = g.view<PerspectiveView>(view);
    const f32 z = v.eye(2) + v.eye_motion(2);
    if (kEyeZLow < z && z < kEyeZHigh) v.set_eye(2, z);
    for (u32 i = 0; i < 3; ++i) {
        f32 a = v.angle(i) + v.angle_motion(i);
        if (a > 360.0f) a = a - 360.0f;
        v.set_angle(i, a);
    }
    g.call(fn::pview_build_angle_matrix, v.eye(0), v.eye(1), v.eye(2), v.angle(0), v.angle(1), v.angle(2));
    g.call(fn::pview_clear_motion, view);
}
GAME_ENTRY(8006C3F0, pview_update_angles)

static void pview_update_lookat(Guest& g, GuestAddr view) {
    const auto v = g.view<PerspectiveView>(view);
    g.call(fn::pview_build_lookat_matrix, v.eye(0), v.eye(1), v.eye(2), v.look_at(0), v.look_at(1), v.look_at(2), v.up(0),
           v.up(1), v.up(2));
    g.call(fn::pview_clear_motion, view);
}
GAME_ENTRY(8006C4D0, pview_update_lookat)

static void pview_update_approach(Guest& g, GuestAddr view) {
    if (input_lock(g) != 2) g.call(fn::pview_step_z_approach, view);
    g.call(fn::pview_update_angles, view);
}
GAME_ENTRY(8006CF04, pview_update_approach)

static void pview_update_follow(Guest& g, GuestAddr view) {
    if (g.view<PerspectiveView>(view).z_flags() & kZLock) g.call(fn::pview_step_follow_zoom, view);
    else g.call(fn::pview_step_z_approach, view);
    g.call(fn::pview_update_angles, view);
}
GAME_ENTRY(8006CF40, pview_update_follow)

static void pview_update_zoom_in(Guest& g, GuestAddr view) {
    g.call(fn::pview_step_zoom_in, view);
    g.call(fn::pview_update_angles, view);
}
GAME_ENTRY(8006CF94, pview_update_zoom_in)

// --- the depth steps ----------------------------------------------------------------

// One step toward the z target. The test compares the distance with one speed
// step, so the eye passes the target by up to one step for one frame before it
// snaps back onto it.
static void pview_step_z_approach(Guest& g, GuestAddr view) {
    const auto v = g.view<PerspectiveView>(view);
    const u16 flags = v.z_flags();
    if (!(flags & kZApproaching)) return;
    const f32 speed = v.z_speed();
    v.set_eye(2, v.eye(2) + speed);
    const f32 d = v.eye(2) - v.z_target();
    const bool arrived = (flags & kZUpward) ? d >= 0.0f && d > speed : d <= 0.0f && d < speed;
    if (!arrived) return;
    v.set_eye(2, v.z_target());
    v.set_z_flags(static_cast<u16>(flags & ~kZApproaching));
}
GAME_ENTRY(8006CB78, pview_step_z_approach)

static void pview_step_zoom_in(Guest& g, GuestAddr view) {
    const auto v = g.view<PerspectiveView>(view);
    if (input_lock(g) != 0) return;
    if (g.call(objects::fn::object_get_player) == 0) return;
    if (v.eye(2) > g.get(kZoomInLowestZ)) v.set_eye(2, v.eye(2) - 1.0f);
}
GAME_ENTRY(8006CC24, pview_step_zoom_in)

static void pview_step_z_relax(Guest& g, GuestAddr view, GuestAddr object) {
    const auto v = g.view<PerspectiveView>(view);
    v.set_eye(2, g.get(kRelaxFactor) * v.eye(2) + 5.0f);
}
GAME_ENTRY(8006CC8C, pview_step_z_relax)

// Moves the eye z by at most 3 toward the depth that keeps both objects in
// frame: the farther apart they are, the larger the depth, within the view's limits.
static void pview_step_frame_pair(Guest& g, GuestAddr view, GuestAddr a, GuestAddr b) {
    const auto v = g.view<PerspectiveView>(view);
    const auto oa = g.view<objects::GameObject>(a);
    const auto ob = g.view<objects::GameObject>(b);
    const f32 dx = g.call(fn::abs_f, ob.world_pos(0) - oa.world_pos(0));
    const f32 dy = g.call(fn::abs_f, ob.world_pos(1) - oa.world_pos(1)) + 60.0f;
    const f32 s = dx < dy ? dy : dx;
    f32 target = 800.0f - g.get(kPairDepthPerUnit) * s;
    if (target < v.zoom_z_min()) target = v.zoom_z_min();
    if (target > v.zoom_z_max()) target = v.zoom_z_max();
    const f32 diff = target - v.eye(2);
    if (g.call(fn::abs_f, diff) < 3.0f) v.set_eye(2, target);
    else v.set_eye(2, v.eye(2) + (g.get(kPairSignFactor) * diff < 0.0f ? -3.0f : 3.0f));
}
GAME_ENTRY(8006CCB4, pview_step_frame_pair)

// While the z lock holds: frames the player with the zoom partner, and hands
// the player back (music command 2, a control request) once the player has
// dropped to the bottom edge in the release phase. The partner read at the
// start serves the whole step, also after the hand-back cleared the field.
static void pview_step_follow_zoom(Guest& g, GuestAddr view) {
    const auto v = g.view<PerspectiveView>(view);
    const GuestAddr player = g.call(objects::fn::object_get_player);
    const GuestAddr partner = v.zoom_partner();
    if (player != 0) {
        const auto p = g.view<objects::GameObject>(player);
        if ((p.status() < 10 || p.state_index() != 12) &&
            g.call(objects::fn::object_screen_bottom_at_least, player, p.motion().vel_addr(0),
                   static_cast<s32>(p.base_height()) + 240) != 0 &&
            g.get(var::follow_zoom_release) == 2 && partner != 0) {
            g.call(sound::fn::music_command, 2u);
            g.call(gameplay::fn::player_request_action_prio3_d, player);
            v.set_zoom_partner(0);
        }
    }
    if (input_lock(g) != 0) return;
    if (player != 0) {
        if (partner != 0) g.call(fn::pview_step_frame_pair, view, player, partner);
        else g.call(fn::pview_step_z_relax, view, player);
    } else if (partner != 0) {
        g.call(fn::pview_step_z_relax, view, player);
    }
}
GAME_ENTRY(8006CDF4, pview_step_follow_zoom)

// --- setters on the current view -----------------------------------------------------------

static void view_set_eye_and_look(Guest& g, GuestAddr eye, GuestAddr look) {
    const PerspectiveView v = current_view(g);
    for (u32 i = 0; i < 3; ++i) v.set_eye(i, g.read_f32(eye + 4 * i));
    for (u32 i = 0; i < 3; ++i) v.set_look_at(i, g.read_f32(look + 4 * i));
}
GAME_ENTRY(8006C530, view_set_eye_and_look)

// Eye, look-at point and field of view, and the up vector of the roll about
// the line of sight.
static void view_set_look(Guest& g, GuestAddr eye, GuestAddr look, f32 roll, f32 fov) {
    const PerspectiveView v = current_view(g);
    for (u32 i = 0; i < 3; ++i) v.set_eye(i, g.read_f32(eye + 4 * i));
    for (u32 i = 0; i < 3; ++i) v.set_look_at(i, g.read_f32(look + 4 * i));
    v.set_fov(fov);
    v.set_tan_half_fov(g.call(gfx::fn::tan_float, fov * 0.5f * g.get(kViewDegToRad)));
    const f32 e = elevation_deg(g, v);
    const f32 sin_roll = g.call(fn::sin_deg, roll);
    v.set_up(0, sin_roll * g.call(fn::cos_deg, e));
    v.set_up(1, g.call(fn::cos_deg, roll));
    v.set_up(2, sin_roll * g.call(fn::sin_deg, e));
}
GAME_ENTRY(8006C56C, view_set_look)

// The inverse of view_set_look; a level view gives the roll without its sign.
static void view_get_look(Guest& g, GuestAddr eye, GuestAddr look, GuestAddr roll, GuestAddr fov) {
    const PerspectiveView v = current_view(g);
    for (u32 i = 0; i < 3; ++i) g.write_f32(eye + 4 * i, v.eye(i));
    for (u32 i = 0; i < 3; ++i) g.write_f32(look + 4 * i, v.look_at(i));
    g.write_f32(fov, v.fov());
    const f32 e = elevation_deg(g, v);
    const f32 ux = v.up(0), uz = v.up(2);
    f32 r = g.call(fn::atan2_deg, v.up(1), std::sqrt(ux * ux + uz * uz));
    if (g.call(fn::sin_deg, e) * uz < 0.0f) r = -r;
    g.write_f32(roll, r);
}
GAME_ENTRY(8006C67C, view_get_look)

// A new target whose integer part equals the current one's changes nothing,
// not even the direction.
static void view_set_z_target(Guest& g, f32 target, u32 mode) {
    const PerspectiveView v = current_view(g);
    if (!request_accepted(v, mode)) return;
    if (trunc_to_s32(target) == trunc_to_s32(v.z_target())) return;
    u16 flags = v.z_flags();
    if (trunc_to_s32(v.eye(2)) < trunc_to_s32(target)) flags = static_cast<u16>(flags | kZUpward);
    else flags = static_cast<u16>(flags & ~(kZApproaching | kZUpward));
    flags = static_cast<u16>(flags | kZApproaching);
    v.set_z_target(target);
    v.set_z_flags(flags);
}
GAME_ENTRY(8006C9DC, view_set_z_target)

// A forced speed also sets the direction from its sign.
static void view_set_z_speed(Guest& g, f32 speed, u32 mode) {
    const PerspectiveView v = current_view(g);
    if (!request_accepted(v, mode)) return;
    if (mode == kZRequestForced) {
        const u16 flags = v.z_flags();
        v.set_z_flags(static_cast<u16>(speed < 0.0f ? flags & ~kZUpward : flags | kZUpward));
    }
    v.set_z_speed(speed);
}
GAME_ENTRY(8006CA74, view_set_z_speed)

static void view_set_z_lock(Guest& g, u32 on) {
    const PerspectiveView v = current_view(g);
    const u16 flags = v.z_flags();
    v.set_z_flags(static_cast<u16>(on != 0 ? flags | kZLock : flags & ~kZLock));
}
GAME_ENTRY(8006CAE0, view_set_z_lock)

static void view_set_zoom_partner(Guest& g, GuestAddr object) { current_view(g).set_zoom_partner(object); }
GAME_ENTRY(8006CB0C, view_set_zoom_partner)

static void view_set_zoom_z_min(Guest& g, f32 z) { current_view(g).set_zoom_z_min(z); }
GAME_ENTRY(8006CB1C, view_set_zoom_z_min)

static void view_set_zoom_z_max(Guest& g, f32 z) { current_view(g).set_zoom_z_max(z); }
GAME_ENTRY(8006CB2C, view_set_zoom_z_max)

}  // namespace game::core
