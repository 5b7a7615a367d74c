// Mapping profiles: creation by key, custom lists, bindings and their
// defaults, player choices, and reads that race with appends and edits.
// Each test runs in a process of its own (the model lives for the process).
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <thread>

#include "input/players.h"
#include "input/profiles.h"

namespace kestroinput {
namespace {

// Makes `count` keyboard players active through an assignment.
void make_active_players(std::uint64_t count) {
    start_player_assignment();
    for (std::uint64_t i = 0; i < count; ++i) claim_keyboard_slot();
    confirm_player_assignment();
}

constexpr std::int32_t kController = 0, kKeyboard = 1;

TEST(Profiles, BuiltInProfilesAreMissingUntilCreatedThenComeFirstAndArePlayerOnes) {
    EXPECT_EQ(get_default_keyboard_profile(), -1);
    EXPECT_EQ(get_default_controller_profile(), -1);
    create_builtin_profiles();
    EXPECT_EQ(get_default_keyboard_profile(), 0);
    EXPECT_EQ(get_default_controller_profile(), 1);
    EXPECT_EQ(get_profile_name(0), "Keyboard (SP)");
    EXPECT_EQ(get_profile_name(1), "Controller (SP)");
    EXPECT_EQ(get_player_profile(0, kController), 1);
    EXPECT_EQ(get_player_profile(0, kKeyboard), 0);
    EXPECT_EQ(get_player_profile(1, kKeyboard), 0) << "other players start at 0";
    EXPECT_EQ(get_binding_slot(0, GameInput::A, 0), InputBinding{}) << "no bindings until the file is read";
}

TEST(Profiles, AnExistingKeyKeepsNameKindFlagAndListPlace) {
    const int a = create_profile("pad_custom", "Mine", kController, true);
    set_binding_slot(a, GameInput::Z, 1, {3, 7});
    EXPECT_EQ(create_profile("pad_custom", "Other", kKeyboard, false), a);
    EXPECT_EQ(create_profile("pad_custom", "Again", kController, true), a);
    EXPECT_EQ(get_profile_name(a), "Mine");
    EXPECT_EQ(get_profile_device(a), kController);
    EXPECT_TRUE(is_profile_custom(a));
    EXPECT_EQ(get_binding_slot(a, GameInput::Z, 1), (InputBinding{3, 7}));
    EXPECT_EQ(list_profiles_for_kind(kController), std::vector<int>{a}) << "listed once";
    EXPECT_EQ(find_profile("pad_custom"), a);
    EXPECT_EQ(find_profile("Pad_custom"), -1) << "keys are case-sensitive";
}

TEST(Profiles, EachKindListsOnlyItsCustomProfiles) {
    create_builtin_profiles();
    const int k1 = create_profile("kb_a", "A", kKeyboard, true);
    create_profile("kb_plain", "Plain", kKeyboard, false);
    const int p0 = get_keyboard_profile_for_player(0);
    const int c1 = create_profile("pad_a", "P", kController, true);
    const int k2 = create_profile("kb_b", "B", kKeyboard, true);
    create_profile("odd", "Odd", 2, true);
    EXPECT_EQ(list_profiles_for_kind(kKeyboard), (std::vector<int>{k1, k2}));
    EXPECT_EQ(list_profiles_for_kind(kController), std::vector<int>{c1});
    EXPECT_TRUE(list_profiles_for_kind(2).empty());
    EXPECT_EQ(get_profile_name(p0), "Keyboard (Player 1)");
    EXPECT_EQ(find_profile("keyboard_mp_player_0"), p0);
    EXPECT_EQ(get_keyboard_profile_for_player(0), p0) << "created once";
    EXPECT_EQ(keyboard_player_profile_key(12), "keyboard_mp_player_12");
    EXPECT_EQ(keyboard_player_profile_name(12), "Keyboard (Player 13)");
    for (std::uint32_t i = 0; i < kGameInputCount; ++i)
        EXPECT_EQ(get_binding_slot(p0, static_cast<GameInput>(i), 0), InputBinding{}) << "a player's profile starts empty";
}

TEST(Profiles, SlotsResetsAndTheInputRange) {
    const int p = create_profile("edit", "Edit", kController, false);
    set_binding_slot(p, GameInput::A, 0, {1, 5});
    set_binding_slot(p, GameInput::A, 1, {1, 6});
    set_binding_slot(p, GameInput::A, 2, {1, 7});  // ignored
    EXPECT_EQ(get_binding_slot(p, GameInput::A, 1), (InputBinding{1, 6}));
    EXPECT_EQ(get_binding_slot(p, GameInput::A, 2), InputBinding{}) << "slot 2 belongs to no profile";
    EXPECT_EQ(get_binding_slot(p, GameInput::TAB_RIGHT_MENU, 1), InputBinding{});

    reset_input_bindings(p, kController, GameInput::A);  // one default: slot 1 empties
    EXPECT_EQ(get_binding_slot(p, GameInput::A, 0), (InputBinding{3, 0}));
    EXPECT_EQ(get_binding_slot(p, GameInput::A, 1), InputBinding{});
    reset_input_bindings(p, kController, GameInput::APPLY_MENU);
    EXPECT_EQ(get_binding_slot(p, GameInput::APPLY_MENU, 1), (InputBinding{3, 6}));
    clear_input_bindings(p, GameInput::APPLY_MENU);
    EXPECT_EQ(get_binding_slot(p, GameInput::APPLY_MENU, 0), InputBinding{});
    reset_input_bindings(p, 2, GameInput::A);
    EXPECT_EQ(get_binding_slot(p, GameInput::A, 0), InputBinding{}) << "kind 2 has no defaults";

    EXPECT_THROW(get_binding_slot(p, GameInput::COUNT, 0), std::out_of_range);
    EXPECT_THROW(set_binding_slot(p, GameInput::COUNT, 0, {1, 4}), std::out_of_range);
    EXPECT_THROW(clear_input_bindings(p, GameInput::COUNT), std::out_of_range);
    EXPECT_THROW(reset_input_bindings(p, kKeyboard, GameInput::COUNT), std::out_of_range);
}

TEST(Profiles, OutOfRangeProfilesAndPlayersReadEmptyAndIgnoreWrites) {
    const int p = create_profile("only", "Only", kKeyboard, false);
    for (int bad : {-1, p + 1, 100000}) {
        set_binding_slot(bad, GameInput::A, 0, {1, 4});
        clear_profile_bindings(bad, kKeyboard);
        EXPECT_EQ(get_binding_slot(bad, GameInput::A, 0), InputBinding{}) << bad;
        EXPECT_EQ(get_profile_name(bad), "") << bad;
    }
    EXPECT_EQ(profile_count(), 1);
    for (int player : {-1, 128, 1000}) {
        set_player_profile(player, p, kKeyboard);
        EXPECT_EQ(get_player_profile(player, kKeyboard), -1) << player;
    }
    set_player_profile(3, p, 2);
    EXPECT_EQ(get_player_profile(3, 2), -1);
    EXPECT_EQ(get_player_profile(3, kKeyboard), 0) << "kind 2 changes nothing";
    set_player_profile(127, p, kKeyboard);
    EXPECT_EQ(get_player_profile(127, kKeyboard), p);
}

// The per-player keyboard profile of an active player has no defaults; past
// the active count it takes the keyboard defaults like any other profile.
TEST(Profiles, ResettingAPlayersKeyboardProfileDependsOnTheActiveCount) {
    const int p1 = get_keyboard_profile_for_player(1);
    struct Case {
        std::uint64_t active;
        InputBinding a;
    };
    for (const Case& c : {Case{2, {}}, Case{1, {1, 44}}, Case{2, {}}}) {
        make_active_players(c.active);
        set_binding_slot(p1, GameInput::A, 1, {1, 99});
        clear_profile_bindings(p1, kKeyboard);
        EXPECT_EQ(get_binding_slot(p1, GameInput::A, 0), c.a) << c.active;
        EXPECT_EQ(get_binding_slot(p1, GameInput::A, 1), InputBinding{}) << c.active;
    }
    const int pad = create_profile("pad", "Pad", kController, false);
    clear_profile_bindings(pad, kController);
    EXPECT_EQ(get_binding_slot(pad, GameInput::C_UP, 1), (InputBinding{3, 8}));
    clear_profile_bindings(pad, kKeyboard);
    EXPECT_EQ(get_binding_slot(pad, GameInput::C_UP, 0), (InputBinding{1, 82}));
    EXPECT_EQ(get_binding_slot(pad, GameInput::C_UP, 1), InputBinding{});
}

// A reader of profile 1 while profiles are appended by the thousand and
// bindings edited: every value read is one that was written.
TEST(Profiles, ReadsDuringAppendsAndEditsSeeOnlyWrittenValues) {
    create_builtin_profiles();
    const int target = get_default_controller_profile();
    std::set<std::uint64_t> written = {0};
    for (std::int32_t v = 0; v < 64; ++v) written.insert(InputBinding{3, v}.pack());
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::thread reader([&] {
        while (!done.load()) {
            for (std::uint32_t i = 0; i < kGameInputCount; ++i) {
                for (int s = 0; s < 2; ++s)
                    if (!written.count(get_binding_slot(target, static_cast<GameInput>(i), s).pack())) ++bad;
            }
            const int n = profile_count();
            if (n > 0 && get_profile_name(n - 1).empty()) ++bad;
        }
    });
    for (int k = 0; k < 5000; ++k) {
        create_profile("many_" + std::to_string(k), "Many " + std::to_string(k), kKeyboard, k % 3 == 0);
        set_binding_slot(target, static_cast<GameInput>(k % kGameInputCount), k % 2, {3, k % 64});
        if (k % 7 == 0) set_player_profile(k % 128, k, kKeyboard);
    }
    done.store(true);
    reader.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(profile_count(), 5002);
    EXPECT_EQ(get_profile_name(4001), "Many 3999");
}

}  // namespace
}  // namespace kestroinput
