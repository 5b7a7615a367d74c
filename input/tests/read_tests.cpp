// What the game reads, through the runtime's real controller bridges: the
// keyboard snapshot and SDL virtual controllers, the bindings of the built-in
// profiles (single-player mode) or the players' own.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "input/controllers.h"
#include "input/hooks.h"
#include "input/players.h"
#include "input/profiles.h"
#include "kestro/cpu_context.h"
#include "kestro/guest_memory.h"
#include "kestro/runtime_state.h"
#include "sdl_controllers.h"
#include "tidewright/controllers.h"
#include "tidewright/os_records.h"

namespace kestroinput {
namespace {

constexpr std::int32_t kController = 0, kKeyboard = 1;

double g_deadzone = 0.0;
bool g_capturing = false;

struct Pad {
    std::uint16_t buttons;
    std::int8_t x, y;
    std::uint8_t error;
};

struct ReadTest : ::testing::Test {
    testing::SdlControllers sdl;
    std::uint8_t* rdram = kestro::reserve_guest_memory();
    kestro::GuestCpuContext ctx{};
    static constexpr std::uint32_t kPads = 0x80100000u;
    std::vector<std::uint8_t> keys = std::vector<std::uint8_t>(SDL_NUM_SCANCODES, 0);

    ReadTest() {
        g_deadzone = 0.0;
        g_capturing = false;
        InputHooks hooks{};
        hooks.get_joystick_deadzone = [] { return g_deadzone; };
        hooks.is_context_capturing_input = [] { return g_capturing; };
        set_input_hooks(hooks);
        tidewright::set_input_callbacks({&poll_input, &get_n64_input_callback, nullptr, nullptr});
        set_single_player_only(true);
        create_builtin_profiles();
        for (std::uint32_t i = 0; i < kGameInputCount; ++i) {
            reset_input_bindings(get_default_keyboard_profile(), kKeyboard, static_cast<GameInput>(i));
            reset_input_bindings(get_default_controller_profile(), kController, static_cast<GameInput>(i));
        }
    }

    testing::VirtualPad& plug() {
        testing::VirtualPad& p = sdl.attach();
        register_controller(p.instance_id, p.controller);
        return p;
    }
    void hold(SDL_Scancode key, std::uint16_t modifiers = 0) {
        keys[key] = 1;
        set_keyboard_snapshot(keys.data(), static_cast<int>(keys.size()), modifiers);
    }

    // The game's read of one channel: start the read, then fetch the pads.
    Pad read(std::uint32_t channel) {
        tidewright::os_cont_start_read_data_bridge(rdram, &ctx);
        ctx.r[kestro::kA0] = kPads;
        tidewright::os_cont_get_read_data_bridge(rdram, &ctx);
        const tidewright::ContPad pad(rdram, kPads + tidewright::ContPad::kSize * channel);
        return {pad.buttons(), pad.stick_x(), pad.stick_y(), pad.error()};
    }
    static void expect_stick(const Pad& pad, float x, float y) {
        const tidewright::StickPosition s = tidewright::octagon_stick(x, y);
        EXPECT_EQ(pad.x, s.x) << x;
        EXPECT_EQ(pad.y, s.y) << y;
    }
};

TEST_F(ReadTest, KeysSetTheirButtonsAndTheStickAndOppositeKeysCancel) {
    hold(SDL_SCANCODE_SPACE);
    hold(SDL_SCANCODE_D);
    hold(SDL_SCANCODE_W);
    Pad pad = read(0);
    EXPECT_EQ(pad.buttons, 0x8000) << "A";
    EXPECT_EQ(pad.error, 0);
    expect_stick(pad, 1.0f, 1.0f);

    set_binding_slot(get_default_keyboard_profile(), GameInput::X_AXIS_NEG, 1, {1, SDL_SCANCODE_D});
    pad = read(0);
    expect_stick(pad, 0.0f, 1.0f);
}

TEST_F(ReadTest, ReturnIsNotStartWhileEitherAltIsHeld) {
    struct Case {
        std::uint16_t modifiers;
        std::uint16_t buttons;
    };
    for (const Case& c : {Case{0, 0x1000}, Case{KMOD_LALT, 0}, Case{KMOD_RALT, 0}, Case{KMOD_LSHIFT, 0x1000}}) {
        hold(SDL_SCANCODE_RETURN, c.modifiers);
        EXPECT_EQ(read(0).buttons, c.buttons) << c.modifiers;
    }
}

TEST_F(ReadTest, AStickPlusAKeyClampsAndTheKeyBypassesTheDeadZone) {
    testing::VirtualPad& p = plug();
    p.axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    hold(SDL_SCANCODE_D);
    expect_stick(read(0), 1.0f, 0.0f);

    p.axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    g_deadzone = 20.0;
    std::uint16_t buttons;
    float x, y;
    poll_input();
    get_n64_input(0, &buttons, &x, &y);
    EXPECT_EQ(x, 1.0f);
}

TEST_F(ReadTest, DeadZonesAreAxialAndRescaleTheRest) {
    struct Case {
        double zone;
        float in, out;
    };
    for (const Case& c : {Case{10, 0.1f, 0.0f}, Case{10, 0.55f, 0.5f}, Case{10, -1.0f, -1.0f}, Case{10, -0.05f, 0.0f},
                          Case{20, 0.6f, 0.5f}, Case{100, 1.0f, 0.0f}, Case{100, -0.99f, 0.0f}}) {
        g_deadzone = c.zone;
        float x = c.in, y = -c.in;
        apply_stick_deadzone(x, y);
        EXPECT_NEAR(x, c.out, 1e-6f) << c.zone << " " << c.in;
        EXPECT_NEAR(y, -c.out, 1e-6f) << c.zone << " " << c.in;
    }
    // Through the bridges: a stick at 0.55 with a 10 percent zone reads as half way.
    testing::VirtualPad& p = plug();
    p.axis(SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(0.55 * 32768));
    g_deadzone = 10.0;
    std::uint16_t buttons;
    float x, y;
    poll_input();
    get_n64_input(0, &buttons, &x, &y);
    EXPECT_NEAR(x, 0.5f, 1e-4f);
}

TEST_F(ReadTest, ATriggerBoundThroughItsNegativeDirectionNeverReads) {
    testing::VirtualPad& p = plug();
    set_binding_slot(get_default_controller_profile(), GameInput::Z, 0, {4, -5});
    p.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    EXPECT_EQ(read(0).buttons & 0x2000, 0);
    EXPECT_EQ(read_controller_axis(0, -5), 0.0f);
    EXPECT_EQ(read_controller_axis(0, 5), 32767.0f / 32768.0f);
    set_binding_slot(get_default_controller_profile(), GameInput::Z, 0, {4, 5});
    EXPECT_EQ(read(0).buttons & 0x2000, 0x2000);
}

TEST_F(ReadTest, WhileTheUiCapturesInputTheGameSeesNone) {
    testing::VirtualPad& p = plug();
    p.press(SDL_CONTROLLER_BUTTON_A);
    hold(SDL_SCANCODE_W);
    g_capturing = true;
    const Pad pad = read(0);
    EXPECT_EQ(pad.buttons, 0);
    EXPECT_EQ(pad.error, 0) << "still a controller with data";
    expect_stick(pad, 0.0f, 0.0f);
    g_capturing = false;
    EXPECT_EQ(read(0).buttons, 0x8000);
}

TEST_F(ReadTest, InSinglePlayerModeEveryControllerDrivesPlayerOneAndTheStrongerStickWins) {
    testing::VirtualPad& first = plug();
    testing::VirtualPad& second = plug();
    first.press(SDL_CONTROLLER_BUTTON_A);
    second.press(SDL_CONTROLLER_BUTTON_X);
    first.axis(SDL_CONTROLLER_AXIS_LEFTX, 0x3000);
    second.axis(SDL_CONTROLLER_AXIS_LEFTX, 0x6000);
    std::uint16_t buttons;
    float x, y;
    poll_input();
    get_n64_input(3, &buttons, &x, &y);
    EXPECT_EQ(buttons, 0x8000 | 0x4000) << "A, and B from the X button";
    EXPECT_EQ(x, 0x6000 / 32768.0f);
    EXPECT_EQ(read(2).buttons, 0xC000) << "whatever the channel";
}

TEST_F(ReadTest, ButtonsOutsideTheTableAndEmptyProfilesReadNothing) {
    testing::VirtualPad& p = plug();
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) p.press(static_cast<SDL_GameControllerButton>(b));
    poll_input();
    for (std::int32_t id : {21, -1, 100}) {
        EXPECT_FALSE(read_controller_button(0, id)) << id;
        EXPECT_FALSE(read_input_digital(0, {3, id}, {})) << id;
    }
    EXPECT_TRUE(read_input_digital(0, {}, {3, 14}));
    EXPECT_FALSE(read_input_digital(0, {2, 0}, {0, 0}));
    EXPECT_EQ(read_input_analog(0, {3, 0}, {3, 1}), 1.0f) << "bound twice never exceeds 1";
    for (std::int32_t id : {0, 7, -7}) EXPECT_EQ(read_controller_axis(0, id), 0.0f) << id;
}

TEST_F(ReadTest, PlayersReadTheirOwnControllerAndProfiles) {
    set_single_player_only(false);
    testing::VirtualPad& first = plug();
    testing::VirtualPad& second = plug();
    start_player_assignment();
    for (testing::VirtualPad* p : {&second, &first}) handle_assignment_event(p->button_down());
    confirm_player_assignment();
    const int pad_profile = create_profile("both_pads", "Pads", kController, false);
    clear_profile_bindings(pad_profile, kController);
    for (int player : {0, 1}) {
        set_player_profile(player, pad_profile, kController);
        set_player_profile(player, -1, kKeyboard);
    }
    first.press(SDL_CONTROLLER_BUTTON_A);
    second.press(SDL_CONTROLLER_BUTTON_START);
    EXPECT_EQ(read(0).buttons, 0x1000) << "player 1 claimed with the second controller";
    EXPECT_EQ(read(1).buttons, 0x8000);
    EXPECT_EQ(read(2).buttons, 0) << "a player without devices";

    // Unplugged: the slot keeps the handle, the registry does not.
    unregister_controller(first.instance_id);
    EXPECT_EQ(read(1).buttons, 0);
    EXPECT_EQ(get_controller_handle(first.instance_id), nullptr);
}

}  // namespace
}  // namespace kestroinput
