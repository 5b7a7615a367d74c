// Player assignment with events built by the test: claiming slots, Escape,
// confirming into the active table with profiles, and the modal closed one
// event later.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/controllers.h"
#include "input/hooks.h"
#include "input/players.h"
#include "input/profiles.h"
#include "sdl_controllers.h"
#include "tidewright/testing/manual_clock.h"

namespace kestroinput {
namespace {

constexpr std::int32_t kController = 0, kKeyboard = 1;
std::vector<std::string> g_ui;

struct AssignmentTest : ::testing::Test {
    testing::SdlControllers sdl;
    testclock::ManualClock clock;

    AssignmentTest() {
        g_ui.clear();
        InputHooks hooks{};
        hooks.close_assign_players_modal = [] { g_ui.push_back("close modal"); };
        hooks.notify_controls_changed = [] { g_ui.push_back("controls changed"); };
        set_input_hooks(hooks);
        tidewright::set_clock(&clock);
        clock.set_now(1'000'000);
    }
    ~AssignmentTest() override { tidewright::set_clock(nullptr); }

    testing::VirtualPad& plug() {
        testing::VirtualPad& p = sdl.attach();
        register_controller(p.instance_id, p.controller);
        return p;
    }
    static void button(const testing::VirtualPad& p) { handle_assignment_event(p.button_down()); }
    static void key(SDL_Scancode scancode) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = scancode;
        handle_assignment_event(e);
    }
    static std::uint64_t pending_count() {
        std::uint64_t n = 0;
        while (is_player_slot_valid(static_cast<std::int64_t>(n), true)) ++n;
        return n;
    }
};

TEST_F(AssignmentTest, EachDeviceClaimsOneSlotAndLaterPressesRefreshItsTime) {
    testing::VirtualPad& pad = plug();
    start_player_assignment();
    EXPECT_TRUE(pending_players_missing());
    EXPECT_TRUE(is_next_player_slot(0));
    button(pad);
    clock.advance(100);
    key(SDL_SCANCODE_A);
    clock.advance(400);
    EXPECT_EQ(time_since_player_input(0), 500u);
    button(pad);          // same controller: its time only
    key(SDL_SCANCODE_B);  // the keyboard again: its time only
    EXPECT_EQ(pending_count(), 2u);
    EXPECT_EQ(time_since_player_input(0), 0u);
    EXPECT_EQ(time_since_player_input(1), 0u);
    EXPECT_EQ(get_player_slot_kind(0, true), kSlotController);
    EXPECT_EQ(get_player_slot_kind(1, true), kSlotKeyboard);
    EXPECT_TRUE(pending_has_keyboard());
    EXPECT_TRUE(pending_players_enough());
    EXPECT_TRUE(is_next_player_slot(2));
    for (std::int64_t i : {2, 128, -1}) {
        EXPECT_EQ(get_player_slot_kind(i, true), kSlotEmpty) << i;
        EXPECT_EQ(time_since_player_input(i), 0u) << i;
        EXPECT_FALSE(is_player_slot_valid(i, true)) << i;
    }
    EXPECT_EQ(get_player_slot(128, true).controller, nullptr);
    EXPECT_EQ(get_active_player_count(), 0u) << "nothing active until confirmed";
}

TEST_F(AssignmentTest, ArrowsNeverClaimAndEscapeEndsAssigningWithoutClosing) {
    testing::VirtualPad& pad = plug();
    start_player_assignment();
    for (SDL_Scancode arrow : {SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT}) key(arrow);
    EXPECT_EQ(pending_count(), 0u);
    button(pad);
    key(SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(is_assigning_players());
    EXPECT_TRUE(g_ui.empty()) << "the modal stays";
    key(SDL_SCANCODE_A);
    EXPECT_EQ(pending_count(), 1u) << "no claims after Escape";
    EXPECT_EQ(get_active_player_count(), 0u);
    EXPECT_FALSE(have_enough_players());
    SDL_Event unknown{};
    unknown.type = SDL_CONTROLLERBUTTONDOWN;
    unknown.cbutton.which = 9999;
    start_player_assignment();
    handle_assignment_event(unknown);
    EXPECT_EQ(pending_count(), 0u) << "a controller the registry does not know claims nothing";
}

TEST_F(AssignmentTest, ConfirmCopiesEveryClaimedSlotAndGivesProfiles) {
    set_single_player_only(false);
    create_builtin_profiles();
    std::vector<testing::VirtualPad*> pads;
    for (int i = 0; i < 4; ++i) pads.push_back(&plug());
    // The first pad's model is remembered with a profile of its own.
    const int remembered = create_profile("remembered", "R", kController, false);
    remember_controller(get_controller_identity(pads[0]->controller), remembered);
    set_player_profile(1, 55, kController);

    start_player_assignment();
    key(SDL_SCANCODE_SPACE);
    for (testing::VirtualPad* p : pads) button(*p);
    EXPECT_EQ(pending_count(), 5u) << "a fifth device claims slot 4";
    EXPECT_EQ(get_max_players(), 4);
    EXPECT_TRUE(g_ui.empty());
    confirm_player_assignment();
    EXPECT_FALSE(is_assigning_players());
    EXPECT_EQ(get_active_player_count(), 5u);
    EXPECT_EQ(get_player_slot(4, false).controller, pads[3]->controller);
    EXPECT_EQ(get_player_slot_kind(0, false), kSlotKeyboard);
    EXPECT_EQ(get_player_slot_kind(5, false), kSlotEmpty);
    EXPECT_TRUE(have_enough_players());

    const int keyboard0 = find_profile("keyboard_mp_player_0");
    EXPECT_EQ(get_player_profile(0, kKeyboard), keyboard0);
    EXPECT_EQ(get_binding_slot(keyboard0, GameInput::A, 0), InputBinding{}) << "created empty";
    // The pads share one model, so every one resolves to the remembered profile.
    for (int player = 1; player <= 4; ++player) EXPECT_EQ(get_player_profile(player, kController), remembered);
    EXPECT_EQ(get_player_profile(1, kKeyboard), 0) << "the other kind is not touched";

    // The modal closes at the next event, whatever it is, and once.
    EXPECT_TRUE(g_ui.empty());
    SDL_Event any{};
    any.type = SDL_MOUSEMOTION;
    handle_assignment_event(any);
    handle_assignment_event(any);
    EXPECT_EQ(g_ui, (std::vector<std::string>{"close modal", "controls changed"}));
}

TEST_F(AssignmentTest, AControllerWithoutAProfileKeepsThePlayersChoice) {
    set_single_player_only(false);
    testing::VirtualPad& pad = plug();
    set_player_profile(0, 7, kController);
    start_player_assignment();
    button(pad);
    confirm_player_assignment();
    EXPECT_EQ(get_player_profile(0, kController), 7);
    cancel_player_assignment();
    EXPECT_EQ(get_active_player_count(), 1u) << "keeping the players changes nothing";
    handle_assignment_event(SDL_Event{});
    EXPECT_EQ(g_ui.size(), 2u);
}

TEST_F(AssignmentTest, ModesAndTheirLimits) {
    set_single_player_only(true);
    EXPECT_EQ(get_max_players(), 1);
    // A controller seen meanwhile waits; switching off applies it once.
    note_controller_added({controller_identity_hash(1, 2, 3, 4), "", 1, 2, 3, 4});
    set_single_player_only(false);
    EXPECT_EQ(remembered_controllers().size(), 1u);
    EXPECT_EQ(get_max_players(), 4);
    note_controller_added({controller_identity_hash(5, 6, 7, 8), "", 5, 6, 7, 8});
    set_single_player_only(false);  // already off: nothing is applied or deferred
    EXPECT_EQ(remembered_controllers().size(), 2u);
    EXPECT_TRUE(deferred_controllers().empty());
}

}  // namespace
}  // namespace kestroinput
