#include "input/game_inputs.h"

#include <array>
#include <stdexcept>
#include <unordered_map>

namespace kestroinput {

namespace {

struct InputRow {
    std::string enum_name;
    std::string name;
    std::string description;
};

const std::array<InputRow, kGameInputCount> kInputs = {{
    {"Y_AXIS_POS", "Up", ""},
    {"Y_AXIS_NEG", "Down", ""},
    {"X_AXIS_NEG", "Left", ""},
    {"X_AXIS_POS", "Right", ""},
    {"A", "A", ""},
    {"B", "B", ""},
    {"Z", "Z", ""},
    {"L", "L", ""},
    {"R", "R", ""},
    {"START", "Start", ""},
    {"C_UP", "C Up", ""},
    {"C_DOWN", "C Down", ""},
    {"C_LEFT", "C Left", ""},
    {"C_RIGHT", "C Right", ""},
    {"DPAD_UP", "D-Pad Up", ""},
    {"DPAD_DOWN", "D-Pad Down", ""},
    {"DPAD_LEFT", "D-Pad Left", ""},
    {"DPAD_RIGHT", "D-Pad Right", ""},
    {"TOGGLE_MENU", "Toggle Menu", "Open or close this configuration menu from in game."},
    {"ACCEPT_MENU", "Accept (Menu)",
     "In the kestro interface, performs the action for the currently highlighted item. Like pressing a button, or "
     "toggling a switch."},
    {"BACK_MENU", "Back (Menu)", "In the kestro interface, returns to the header or backs out to a previous menu."},
    {"APPLY_MENU", "Apply (Menu)",
     "In the kestro interface, if changes are made to a configuration that requires applying your settings, this "
     "will apply the current changes."},
    {"TAB_LEFT_MENU", "Tab Left (Menu)",
     "In the kestro interface, switches the active tab to the one on the left of the current tab."},
    {"TAB_RIGHT_MENU", "Tab Right (Menu)",
     "In the kestro interface, switches the active tab to the one on the right of the current tab."},
}};

const InputRow& row(GameInput input) {
    const auto i = static_cast<std::uint32_t>(input);
    if (i >= kGameInputCount) throw std::out_of_range("game input " + std::to_string(i) + " out of range");
    return kInputs[i];
}

constexpr InputBinding key(std::int32_t scancode) { return {1, scancode}; }
constexpr InputBinding button(std::int32_t b) { return {3, b}; }
constexpr InputBinding axis(std::int32_t a) { return {4, a}; }

using DefaultTable = std::unordered_map<std::uint32_t, std::vector<InputBinding>>;

const DefaultTable kKeyboardDefaults = {
    {0, {key(26)}},  {1, {key(22)}},  {2, {key(4)}},    {3, {key(7)}},   {4, {key(44)}},   {5, {key(225)}},
    {6, {key(20)}},  {7, {key(8)}},   {8, {key(21)}},   {9, {key(40)}},  {10, {key(82)}},  {11, {key(81)}},
    {12, {key(80)}}, {13, {key(79)}}, {14, {key(12)}},  {15, {key(14)}}, {16, {key(13)}},  {17, {key(15)}},
    {18, {key(41)}}, {19, {key(40)}}, {20, {key(106)}}, {21, {key(9)}},  {22, {key(107)}}, {23, {key(108)}},
};

const DefaultTable kControllerDefaults = {
    {0, {axis(-2)}},
    {1, {axis(2)}},
    {2, {axis(-1)}},
    {3, {axis(1)}},
    {4, {button(0)}},
    {5, {button(2)}},
    {6, {axis(5)}},
    {7, {button(9)}},
    {8, {axis(6)}},
    {9, {button(6)}},
    {10, {axis(-4), button(8)}},
    {11, {axis(4), button(10)}},
    {12, {axis(-3), button(3)}},
    {13, {axis(3), button(1)}},
    {14, {button(11)}},
    {15, {button(12)}},
    {16, {button(13)}},
    {17, {button(14)}},
    {18, {button(4)}},
    {19, {button(0)}},
    {20, {button(2)}},
    {21, {button(3), button(6)}},
    {22, {button(9)}},
    {23, {button(10)}},
};

const std::vector<InputBinding> kNoBindings;

// UTF-8 of one code point.
std::string utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

constexpr std::array<char32_t, 21> kButtonGlyphs = {
    0x21A7, 0x21A6, 0x21A4, 0x21A5, 0x21FA, 0x21F9, 0x21FB, 0x21BA, 0x21BB, 0x2198, 0x2199,
    0x219F, 0x21A1, 0x219E, 0x21A0, 0x21E5, 0x2276, 0x2277, 0x2278, 0x2279, 0x21E7,
};

// By axis id 1..6: {positive, negative}.
constexpr std::array<std::array<char32_t, 2>, 6> kAxisGlyphs = {{
    {0x21C0, 0x21BC},
    {0x21C2, 0x21BE},
    {0x21C1, 0x21BD},
    {0x21C3, 0x21BF},
    {0x2196, 0x21DC},
    {0x2197, 0x21DD},
}};

std::unordered_map<std::int32_t, std::string> build_key_names() {
    std::unordered_map<std::int32_t, std::string> names;
    for (std::int32_t i = 0; i < 26; ++i) names[4 + i] = utf8(static_cast<char32_t>(0xFF21 + i));
    for (std::int32_t i = 0; i < 9; ++i) names[30 + i] = utf8(static_cast<char32_t>(0xFF11 + i));
    names[39] = utf8(0xFF10);
    for (std::int32_t i = 0; i < 12; ++i) names[58 + i] = utf8(static_cast<char32_t>(0x2460 + i));
    for (std::int32_t i = 0; i < 12; ++i) names[104 + i] = "F" + std::to_string(13 + i);
    const std::pair<std::int32_t, char32_t> single[] = {
        {40, 0x242E}, {41, 0x242F}, {42, 0x242D}, {43, 0x242B}, {44, 0x243A}, {57, 0x242C}, {70, 0x2430},
        {71, 0x2431}, {72, 0x2432}, {73, 0x2434}, {74, 0x2435}, {75, 0x2436}, {76, 0x2437}, {77, 0x2438},
        {78, 0x2439}, {83, 0x2433}, {79, 0x23F5}, {80, 0x23F4}, {81, 0x23F7}, {82, 0x23F6},
    };
    for (const auto& [scancode, glyph] : single) names[scancode] = utf8(glyph);
    names[225] = "L" + utf8(0x2429);
    names[229] = "R" + utf8(0x2429);
    return names;
}

const std::unordered_map<std::int32_t, std::string> kKeyNames = build_key_names();

}  // namespace

const std::string& get_input_enum_name(GameInput input) { return row(input).enum_name; }
const std::string& get_input_name(GameInput input) { return row(input).name; }
const std::string& get_input_description(GameInput input) { return row(input).description; }

bool is_menu_input(GameInput input) { return input >= GameInput::TOGGLE_MENU && input <= GameInput::TAB_RIGHT_MENU; }

bool input_can_be_cleared(GameInput input) { return input != GameInput::TOGGLE_MENU && input != GameInput::ACCEPT_MENU; }

bool is_key_in_fixed_set(GameInput) { return false; }

const std::vector<InputBinding>& get_default_bindings(std::int32_t kind, GameInput input) {
    const DefaultTable* table = kind == static_cast<std::int32_t>(DeviceKind::Keyboard)     ? &kKeyboardDefaults
                                : kind == static_cast<std::int32_t>(DeviceKind::Controller) ? &kControllerDefaults
                                                                                            : nullptr;
    if (table == nullptr) return kNoBindings;
    const auto it = table->find(static_cast<std::uint32_t>(input));
    return it == table->end() ? kNoBindings : it->second;
}

std::string input_field_to_text(const InputBinding& binding) {
    static const std::string kUnknown = "UNKNOWN";
    switch (binding.input_type) {
    case static_cast<std::uint32_t>(InputType::None): return {};
    case static_cast<std::uint32_t>(InputType::Keyboard): {
        const auto it = kKeyNames.find(binding.input_id);
        return it == kKeyNames.end() ? kUnknown : it->second;
    }
    case static_cast<std::uint32_t>(InputType::ControllerButton):
        if (binding.input_id < 0 || binding.input_id >= static_cast<std::int32_t>(kButtonGlyphs.size())) return kUnknown;
        return utf8(kButtonGlyphs[static_cast<std::size_t>(binding.input_id)]);
    case static_cast<std::uint32_t>(InputType::ControllerAxis): {
        const std::int64_t id = binding.input_id;
        const std::int64_t a = id < 0 ? -id : id;
        if (a < 1 || a > 6) return kUnknown;
        return utf8(kAxisGlyphs[static_cast<std::size_t>(a - 1)][id > 0 ? 0 : 1]);
    }
    default: return kUnknown;
    }
}

}  // namespace kestroinput
