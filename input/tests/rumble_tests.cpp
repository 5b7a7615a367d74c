// Rumble: levels that follow the requests once per video interrupt, sent to
// the virtual controllers' rumble callbacks, scaled by the strength setting.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "input/controllers.h"
#include "input/hooks.h"
#include "input/players.h"
#include "input/rumble.h"
#include "sdl_controllers.h"

namespace kestroinput {
namespace {

std::optional<double> g_strength = 100.0;

struct RumbleTest : ::testing::Test {
    testing::SdlControllers sdl;
    RumbleTest() {
        g_strength = 100.0;
        InputHooks hooks{};
        hooks.has_rumble_strength = [] { return g_strength.has_value(); };
        hooks.get_rumble_strength = [] { return g_strength.value(); };
        set_input_hooks(hooks);
        set_single_player_only(true);
    }
    testing::VirtualPad& plug() {
        testing::VirtualPad& p = sdl.attach();
        register_controller(p.instance_id, p.controller);
        poll_input();
        return p;
    }
    static Uint16 loudest(const testing::VirtualPad& p) {
        Uint16 m = 0;
        for (Uint16 h : highs(p)) m = std::max(m, h);
        return m;
    }
    static std::vector<Uint16> highs(const testing::VirtualPad& p) {
        std::vector<Uint16> out;
        for (const auto& [low, high] : p.rumbles) {
            EXPECT_EQ(low, 0) << "only the high-frequency motor";
            out.push_back(high);
        }
        return out;
    }
};

TEST_F(RumbleTest, TheLevelRisesToFullOnTheSixthInterruptAndScalesWithTheStrength) {
    testing::VirtualPad& p = plug();
    set_rumble(0, true);
    for (int i = 0; i < 6; ++i) update_rumble();
    EXPECT_EQ(rumble_level(0), 1.0f);
    EXPECT_EQ(highs(p).back(), 65535);
    g_strength = 50.0;  // half of full: 32767
    update_rumble();
    EXPECT_EQ(highs(p).back(), 32767);
    g_strength = 0.0;
    set_rumble(0, false);
    update_rumble();
    EXPECT_EQ(highs(p).back(), 0);
    EXPECT_FLOAT_EQ(rumble_level(0), 0.91f) << "the level moves while the motor stays still";
    for (int i = 0; i < 26; ++i) update_rumble();
    EXPECT_EQ(rumble_level(0), 0.0f) << "at rest on the 27th interrupt";
}

TEST_F(RumbleTest, OneInterruptOnThenOffDecaysFromPointSeventeen) {
    testing::VirtualPad& p = plug();
    set_rumble(0, true);
    update_rumble();
    EXPECT_FLOAT_EQ(rumble_level(0), 0.17f);
    set_rumble(0, false);
    update_rumble();
    EXPECT_FLOAT_EQ(rumble_level(0), 0.1464f);
    for (int i = 0; i < 20; ++i) update_rumble();
    EXPECT_EQ(rumble_level(0), 0.0f);
    EXPECT_EQ(highs(p).back(), 0) << "the motor stops (SDL passes on only changed values)";
}

TEST_F(RumbleTest, SinglePlayerModeServesPlayerOneOnlyWithEveryController) {
    testing::VirtualPad& a = plug();
    testing::VirtualPad& b = plug();
    set_rumble(1, true);
    set_rumble(200, true);  // ignored
    update_rumble();
    EXPECT_EQ(rumble_level(1), 0.0f);
    EXPECT_EQ(loudest(a), 0) << "player 1 is at rest";
    EXPECT_EQ(loudest(b), 0);
    set_rumble(0, true);
    update_rumble();
    EXPECT_GT(loudest(a), 0) << "every controller drives player 1";
    EXPECT_EQ(loudest(a), loudest(b));
}

TEST_F(RumbleTest, AControllerThatRefusesIsNotAskedAgainUntilItIsPluggedInAgain) {
    testing::VirtualPad& p = plug();
    p.rumble_answer = -1;
    set_rumble(0, true);
    for (int i = 0; i < 3; ++i) update_rumble();
    EXPECT_EQ(p.rumbles.size(), 1u);
    EXPECT_TRUE(get_controller_record(p.instance_id).rumble_unsupported);
    unregister_controller(p.instance_id);
    register_controller(p.instance_id, p.controller);
    poll_input();
    update_rumble();
    EXPECT_EQ(p.rumbles.size(), 2u);
}

TEST_F(RumbleTest, WithoutTheStrengthOptionNothingIsSentAndTheLevelsFreeze) {
    testing::VirtualPad& p = plug();
    set_rumble(0, true);
    update_rumble();
    g_strength.reset();
    for (int i = 0; i < 5; ++i) update_rumble();
    EXPECT_FLOAT_EQ(rumble_level(0), 0.17f);
    EXPECT_EQ(p.rumbles.size(), 1u);
}

TEST_F(RumbleTest, PlayersGetTheirOwnControllersRumble) {
    set_single_player_only(false);
    testing::VirtualPad& a = plug();
    testing::VirtualPad& b = plug();
    update_rumble();
    EXPECT_TRUE(a.rumbles.empty()) << "no active players: nothing is served";
    start_player_assignment();
    for (testing::VirtualPad* p : {&b, &a}) handle_assignment_event(p->button_down());
    claim_keyboard_slot();
    confirm_player_assignment();
    set_rumble(1, true);
    update_rumble();
    EXPECT_EQ(loudest(b), 0);
    EXPECT_GT(loudest(a), 0) << "player 2 holds the first pad";
}

}  // namespace
}  // namespace kestroinput
