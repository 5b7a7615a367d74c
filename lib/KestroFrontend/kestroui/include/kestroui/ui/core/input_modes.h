#pragma once
// Mouse mode and navigation mode. In mouse mode no element keeps the focus and
// the frame element "window" carries the attribute "mouse-active"; in
// navigation mode (keyboard or controller) every navigation input makes sure
// something is focused. Controller input becomes navigation keys: the D-pad and
// the left stick arrows with auto-repeat, buttons bound to menu inputs the keys
// of their menu actions. Everything but the queries and activate_mouse_input
// runs inside the draw hook with the UI mutex held.
#include <cstdint>

union SDL_Event;

namespace Rml {
class Element;
class ElementDocument;
}  // namespace Rml

namespace kestroui {

struct UiState;

// The input seen in one UI frame.
struct FrameInputFlags {
    bool keyboard_input = false;
    bool controller_input = false;
    bool mouse_input = false;
    bool navigation_input = false;
};

// One queued event: the mode flags, navigation keys and forwarding to the UI core.
void handle_ui_input_event(UiState& state, const SDL_Event& event, FrameInputFlags& flags, bool capturing);
// The end of the frame: auto-repeat, the active device, the mode and the focus.
void finish_ui_input_frame(UiState& state, const FrameInputFlags& flags);

void set_input_mode(bool mouse, bool navigation);
void update_focus(bool navigation);
// The element with the attribute "autofocus" in tab order, else the first
// element in tab order, else null.
Rml::Element* find_autofocus_element(Rml::ElementDocument* document);

// True until the first input mode is chosen; any thread.
bool is_mouse_active();
// Whether a controller gave the last navigation input; any thread.
bool is_controller_active();
// Switches to mouse mode now (the main thread, after opening the quit prompt).
void activate_mouse_input();
// F15 to F17 stand for menu actions: keyboard bindings on them are not shown in prompts.
bool is_prompt_hidden_scancode(int scancode);

// The navigation clock, in 100-nanosecond ticks of a steady clock; tests
// replace it (null restores the real one).
void set_navigation_clock(std::int64_t (*now)());

}  // namespace kestroui
