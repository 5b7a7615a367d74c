#pragma once
// SDL events for the UI: the main thread queues copies, and the draw hook
// drains them at the start of every UI frame on the present thread.
#include <cstdint>
#include <string>

union SDL_Event;

namespace kestroui {

// Appends a copy of the event; never blocks. Events queued before the UI
// exists wait for the first frame that has one.
void queue_event(const SDL_Event& event);

// What the UI asks of the input code, which it does not link: the program
// fills the table at start-up. A null entry answers "no" (-1 for profiles).
struct UiBinding {
    std::uint32_t input_type = 0;  // 0: unbound
    std::int32_t input_id = 0;
};
struct UiInputQueries {
    // Player assignment misses players or a binding scan runs.
    bool (*is_capturing_input)() = nullptr;
    bool (*is_single_player_only)() = nullptr;
    int (*get_default_controller_profile)() = nullptr;
    // The profile remembered for the controller with this joystick instance id, or -1.
    int (*get_controller_profile_for_instance)(std::int32_t instance_id) = nullptr;
    // Kind 0 controller, 1 keyboard; -1 when none.
    int (*get_player_profile)(int player, std::int32_t kind) = nullptr;
    UiBinding (*get_binding_slot)(int profile, int game_input, int slot) = nullptr;
    int (*get_default_keyboard_profile)() = nullptr;
    // What player 0 holds in the active assignment: 0 controller, 1 keyboard, 2 nothing.
    int (*get_player_slot_kind)(int player) = nullptr;
    // The binding as the control prompts show it.
    std::string (*get_binding_text)(const UiBinding& binding) = nullptr;
};
void set_ui_input_queries(const UiInputQueries& queries);
const UiInputQueries& ui_input_queries();

// The game input that opens and closes the menu.
inline constexpr int kToggleMenuInput = 18;

}  // namespace kestroui
