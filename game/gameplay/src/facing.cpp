// The hero's voice class, the facing of objects and the stick's x as a signed byte.
#include "game/gameplay/facing.h"

#include "game/core/main_loop.h"
#include "game/gameplay/player_work.h"
#include "game/objects/object.h"
#include "kestro/abi.h"

namespace game::gameplay {

namespace {

// The stick's full deflection and the range it is scaled to.
constexpr f32 kFullStick = 54.0f;
constexpr f32 kByteRange = 127.0f;
constexpr s32 kLowest = -127;
constexpr s32 kHighest = 127;

// Sets the facing words the rest of the game tests and the work area's factors.
void set_facing(const Guest& g, const objects::GameObject& object, u32 facing) {
    object.set_frame_index(facing);  // the facing word
    object.set_motion_word(facing);
    const PlayerWork work = g.view<PlayerWork>(object.work());
    work.set_facing_factor_back(g.read_f32(kFacingFactors + 4 * (facing == 0 ? 1u : 0u)));
    work.set_facing_factor(g.read_f32(kFacingFactors + 4 * facing));
}

}  // namespace

static GuestAddr player_type_entry(Guest&, GuestAddr) { return kPlayerSetup; }
GAME_ENTRY(8001D760, player_type_entry)

static s32 player_voice_class(Guest& g) {
    const u32 colour = g.get(core::var::game_state).hero_colour();
    return g.read_s32(kVoiceClassByColour + 4 * colour);
}
GAME_ENTRY(8001D770, player_voice_class)

static void object_set_facing_all(Guest& g, GuestAddr object, u32 facing) {
    const auto o = g.view<objects::GameObject>(object);
    set_facing(g, o, facing);
    o.motion().set_facing(facing);
}
GAME_ENTRY(8001D78C, object_set_facing_all)

static void object_set_facing(Guest& g, GuestAddr object, u32 facing) {
    set_facing(g, g.view<objects::GameObject>(object), facing);
}
GAME_ENTRY(8001D7CC, object_set_facing)

// The angle after a turn to `facing`: a turn adds or takes off twice the slope.
static f32 object_facing_adjusted_angle(Guest& g, GuestAddr object, u32 facing) {
    const auto o = g.view<objects::GameObject>(object);
    const u32 current = o.frame_index();
    kestro::set_reg_u32(*g.ctx, kestro::kV0, current);
    const f32 angle = o.rot(2);
    if (current == facing) return angle;
    const f32 turn = 2.0f * o.motion().ground_angle();
    return current != 0 ? angle + turn : angle - turn;
}
GAME_ENTRY(8001D808, object_facing_adjusted_angle)

static s32 stick_x_scaled_127(Guest& g) {
    const f32 v = static_cast<f32>(g.get(var::stick_x));
    const s32 r = static_cast<s32>(v / kFullStick * kByteRange);
    if (r < kLowest) return kLowest;
    if (r > kHighest) return kHighest;
    return r;
}
GAME_ENTRY(8001D840, stick_x_scaled_127)

}  // namespace game::gameplay
