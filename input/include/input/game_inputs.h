#pragma once
// The 24 game inputs that physical keys, buttons and axes are bound to, the
// binding record, the built-in default bindings and the text that shows a
// binding on screen (glyphs of the UI's prompt font).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestroinput {

// Eighteen inputs of the console controller, then six of the port's menus.
enum class GameInput : std::uint32_t {
    Y_AXIS_POS,
    Y_AXIS_NEG,
    X_AXIS_NEG,
    X_AXIS_POS,
    A,
    B,
    Z,
    L,
    R,
    START,
    C_UP,
    C_DOWN,
    C_LEFT,
    C_RIGHT,
    DPAD_UP,
    DPAD_DOWN,
    DPAD_LEFT,
    DPAD_RIGHT,
    TOGGLE_MENU,
    ACCEPT_MENU,
    BACK_MENU,
    APPLY_MENU,
    TAB_LEFT_MENU,
    TAB_RIGHT_MENU,
    COUNT,  // also "no input" where an input is optional
};
inline constexpr std::uint32_t kGameInputCount = static_cast<std::uint32_t>(GameInput::COUNT);

enum class InputType : std::uint32_t {
    None = 0,
    Keyboard = 1,          // id: SDL scancode
    ControllerButton = 3,  // id: SDL game-controller button number
    ControllerAxis = 4,    // id: SDL axis number + 1, negated for the negative direction
};

enum class DeviceKind : std::int32_t { Controller = 0, Keyboard = 1 };

// One binding slot; all zero is an empty slot. Stored as one 64-bit unit with
// the type in the low half.
struct InputBinding {
    std::uint32_t input_type = 0;
    std::int32_t input_id = 0;

    std::uint64_t pack() const {
        return std::uint64_t{input_type} | std::uint64_t{static_cast<std::uint32_t>(input_id)} << 32;
    }
    static InputBinding unpack(std::uint64_t v) {
        return {static_cast<std::uint32_t>(v), static_cast<std::int32_t>(static_cast<std::uint32_t>(v >> 32))};
    }
    bool operator==(const InputBinding&) const = default;
};

// Names and descriptions; an input of 24 or more throws std::out_of_range.
const std::string& get_input_enum_name(GameInput input);
const std::string& get_input_name(GameInput input);
const std::string& get_input_description(GameInput input);

bool is_menu_input(GameInput input);
// False only for TOGGLE_MENU and ACCEPT_MENU.
bool input_can_be_cleared(GameInput input);
// Whether the controls page hides the input: none is hidden.
bool is_key_in_fixed_set(GameInput input);

// The defaults of a device kind (0 controller, 1 keyboard) for an input: zero,
// one or two bindings in slot order. Any other kind or input gives an empty list.
const std::vector<InputBinding>& get_default_bindings(std::int32_t kind, GameInput input);

// The display text of a binding, UTF-8; "UNKNOWN" for what has no text.
std::string input_field_to_text(const InputBinding& binding);

}  // namespace kestroinput
