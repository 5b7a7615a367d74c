// The game inputs' names and rules, the default bindings and the text of a binding.
#include <gtest/gtest.h>

#include <stdexcept>

#include "input/game_inputs.h"

namespace kestroinput {
namespace {

GameInput in(std::uint32_t i) { return static_cast<GameInput>(i); }

TEST(GameInputs, NamesOfEveryInputAndTheOutOfRangeError) {
    const char* const enums[] = {"Y_AXIS_POS",
                                 "Y_AXIS_NEG",
                                 "X_AXIS_NEG",
                                 "X_AXIS_POS",
                                 "A",
                                 "B",
                                 "Z",
                                 "L",
                                 "R",
                                 "START",
                                 "C_UP",
                                 "C_DOWN",
                                 "C_LEFT",
                                 "C_RIGHT",
                                 "DPAD_UP",
                                 "DPAD_DOWN",
                                 "DPAD_LEFT",
                                 "DPAD_RIGHT",
                                 "TOGGLE_MENU",
                                 "ACCEPT_MENU",
                                 "BACK_MENU",
                                 "APPLY_MENU",
                                 "TAB_LEFT_MENU",
                                 "TAB_RIGHT_MENU"};
    const char* const names[] = {"Up",
                                 "Down",
                                 "Left",
                                 "Right",
                                 "A",
                                 "B",
                                 "Z",
                                 "L",
                                 "R",
                                 "Start",
                                 "C Up",
                                 "C Down",
                                 "C Left",
                                 "C Right",
                                 "D-Pad Up",
                                 "D-Pad Down",
                                 "D-Pad Left",
                                 "D-Pad Right",
                                 "Toggle Menu",
                                 "Accept (Menu)",
                                 "Back (Menu)",
                                 "Apply (Menu)",
                                 "Tab Left (Menu)",
                                 "Tab Right (Menu)"};
    for (std::uint32_t i = 0; i < kGameInputCount; ++i) {
        EXPECT_EQ(get_input_enum_name(in(i)), enums[i]);
        EXPECT_EQ(get_input_name(in(i)), names[i]);
        EXPECT_EQ(get_input_description(in(i)).empty(), i < 18) << i;
    }
    EXPECT_EQ(get_input_description(GameInput::TOGGLE_MENU), "Open or close this configuration menu from in game.");
    EXPECT_EQ(get_input_description(GameInput::BACK_MENU),
              "In the kestro interface, returns to the header or backs out to a previous menu.");
    EXPECT_THROW(get_input_name(GameInput::COUNT), std::out_of_range);
    EXPECT_THROW(get_input_enum_name(in(25)), std::out_of_range);
    EXPECT_THROW(get_input_description(in(24)), std::out_of_range);
}

TEST(GameInputs, MenuClearAndHiddenRules) {
    for (std::uint32_t i = 0; i <= kGameInputCount; ++i) {
        EXPECT_EQ(is_menu_input(in(i)), i >= 18 && i <= 23) << i;
        EXPECT_EQ(input_can_be_cleared(in(i)), i != 18 && i != 19) << i;
        EXPECT_FALSE(is_key_in_fixed_set(in(i))) << i;
    }
}

TEST(GameInputs, DefaultBindingsOfBothKinds) {
    using B = InputBinding;
    const std::vector<std::pair<std::uint32_t, std::vector<B>>> keyboard = {
        {0, {{1, 26}}},  {4, {{1, 44}}},   {5, {{1, 225}}}, {9, {{1, 40}}},   {18, {{1, 41}}},
        {19, {{1, 40}}}, {20, {{1, 106}}}, {21, {{1, 9}}},  {22, {{1, 107}}}, {23, {{1, 108}}}};
    for (const auto& [input, list] : keyboard) EXPECT_EQ(get_default_bindings(1, in(input)), list) << input;
    const std::vector<std::pair<std::uint32_t, std::vector<B>>> controller = {
        {0, {{4, -2}}},          {1, {{4, 2}}},           {6, {{4, 5}}},           {8, {{4, 6}}},
        {10, {{4, -4}, {3, 8}}}, {11, {{4, 4}, {3, 10}}}, {12, {{4, -3}, {3, 3}}}, {13, {{4, 3}, {3, 1}}},
        {18, {{3, 4}}},          {21, {{3, 3}, {3, 6}}},  {23, {{3, 10}}}};
    for (const auto& [input, list] : controller) EXPECT_EQ(get_default_bindings(0, in(input)), list) << input;
    for (std::uint32_t i = 0; i < kGameInputCount; ++i) {
        EXPECT_EQ(get_default_bindings(1, in(i)).size(), 1u) << "every keyboard default is single, " << i;
        EXPECT_TRUE(get_default_bindings(2, in(i)).empty());
    }
    EXPECT_TRUE(get_default_bindings(0, GameInput::COUNT).empty());
}

TEST(GameInputs, TextOfBindings) {
    const std::vector<std::pair<InputBinding, std::string>> cases = {
        {{0, 0}, ""},        {{4, -6}, "\u21DD"}, {{4, 6}, "\u2197"},   {{4, -1}, "\u21BC"},   {{4, 2}, "\u21C2"},
        {{4, 7}, "UNKNOWN"}, {{4, 0}, "UNKNOWN"}, {{3, 21}, "UNKNOWN"}, {{3, -1}, "UNKNOWN"},  {{1, 224}, "UNKNOWN"},
        {{1, 104}, "F13"},   {{1, 115}, "F24"},   {{1, 4}, "\uFF21"},   {{1, 29}, "\uFF3A"},   {{1, 30}, "\uFF11"},
        {{1, 39}, "\uFF10"}, {{1, 58}, "\u2460"}, {{1, 69}, "\u246B"},  {{1, 225}, "L\u2429"}, {{1, 229}, "R\u2429"},
        {{2, 5}, "UNKNOWN"},
    };
    for (const auto& [binding, text] : cases)
        EXPECT_EQ(input_field_to_text(binding), text) << binding.input_type << " " << binding.input_id;

    const char32_t buttons[] = {0x21A7, 0x21A6, 0x21A4, 0x21A5, 0x21FA, 0x21F9, 0x21FB, 0x21BA, 0x21BB, 0x2198, 0x2199,
                                0x219F, 0x21A1, 0x219E, 0x21A0, 0x21E5, 0x2276, 0x2277, 0x2278, 0x2279, 0x21E7};
    for (std::int32_t b = 0; b < 21; ++b) {
        const std::string text = input_field_to_text({3, b});
        ASSERT_EQ(text.size(), 3u) << b;
        const char32_t decoded = static_cast<char32_t>((text[0] & 0x0F) << 12 | (text[1] & 0x3F) << 6 | (text[2] & 0x3F));
        EXPECT_EQ(decoded, buttons[b]) << b;
    }
}

TEST(GameInputs, ExactlyTheEightyTwoNamedKeys) {
    const std::pair<std::int32_t, const char*> singles[] = {
        {40, "\u242E"}, {41, "\u242F"}, {42, "\u242D"}, {43, "\u242B"}, {44, "\u243A"}, {57, "\u242C"}, {70, "\u2430"},
        {71, "\u2431"}, {72, "\u2432"}, {73, "\u2434"}, {74, "\u2435"}, {75, "\u2436"}, {76, "\u2437"}, {77, "\u2438"},
        {78, "\u2439"}, {83, "\u2433"}, {79, "\u23F5"}, {80, "\u23F4"}, {81, "\u23F7"}, {82, "\u23F6"}};
    for (const auto& [scancode, text] : singles) EXPECT_EQ(input_field_to_text({1, scancode}), text) << scancode;
    int named = 0;
    for (std::int32_t scancode = -1; scancode < 600; ++scancode)
        if (input_field_to_text({1, scancode}) != "UNKNOWN") ++named;
    EXPECT_EQ(named, 82);
}

}  // namespace
}  // namespace kestroinput
