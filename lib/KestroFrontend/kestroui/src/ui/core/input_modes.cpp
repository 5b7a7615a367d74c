#include "kestroui/ui/core/input_modes.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <cmath>

#include "kestroui/config/standard_tabs.h"
#include "kestroui/ui/core/document.h"
#include "kestroui/ui/core/element.h"
#include "kestroui/ui/core/menu_action.h"
#include "kestroui/ui/shown_contexts.h"
#include "kestroui/ui/ui_events.h"
#include "kestroui/ui/ui_state.h"
#include "uicore/context.h"
#include "uicore/debugger.h"
#include "uicore/element_document.h"

namespace kestroui {

namespace {

constexpr std::int64_t kFirstRepeatTicks = 5'000'000;  // 0.5 s
constexpr std::int64_t kRepeatTicks = 500'000;         // 50 ms
constexpr std::int32_t kKeyUp = SDLK_UP, kKeyDown = SDLK_DOWN, kKeyLeft = SDLK_LEFT, kKeyRight = SDLK_RIGHT;

std::atomic<bool> g_mouse_active_mirror{true};
std::int64_t (*g_clock)() = nullptr;

// The auto-repeated navigation key (0 for none) and when it is pressed next.
std::int32_t g_held_key = 0;
std::int64_t g_next_repeat = 0;

std::int64_t now_ticks() {
    if (g_clock != nullptr) return g_clock();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
               .count() /
           100;
}

// Rule K: a button bound to a menu input gives that action's key; otherwise
// the D-pad gives the arrows.
std::int32_t navigation_key_for_button(int button) {
    const UiInputQueries& q = ui_input_queries();
    const int profile = q.get_player_profile != nullptr ? q.get_player_profile(0, 0) : -1;
    if (profile >= 0 && q.get_binding_slot != nullptr) {
        for (const MenuActionRow& row : menu_action_rows()) {
            for (int slot = 0; slot < 2; slot++) {
                const UiBinding binding = q.get_binding_slot(profile, int(row.game_input), slot);
                if (binding.input_type != 0 && binding.input_id == button) return row.sdl_keycode;
            }
        }
    }
    switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return kKeyUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return kKeyDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return kKeyLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return kKeyRight;
    default: return 0;
    }
}

void press_navigation_key(UiState& state, std::int32_t keycode) {
    if (state.rml_context == nullptr) return;
    int key = sdl_input::convert_key(keycode);
    if (key == 0 && keycode >= SDLK_F15 && keycode <= SDLK_F24) key = Rml::Input::KI_F15 + (keycode - SDLK_F15);
    state.rml_context->ProcessKeyDown(Rml::Input::KeyIdentifier(key), 0);
}

void hold_key(UiState& state, std::int32_t keycode) {
    press_navigation_key(state, keycode);
    g_held_key = keycode;
    g_next_repeat = now_ticks() + kFirstRepeatTicks;
}

void forward(UiState& state, const SDL_Event& event) {
    if (state.rml_context != nullptr) sdl_input::input_event_handler(state.rml_context, event);
}

// The topmost shown context that takes the mouse; the UI mutex is held.
const ShownContext* topmost_mouse_context(const UiState& state) {
    for (auto it = state.shown_contexts.rbegin(); it != state.shown_contexts.rend(); ++it) {
        if (it->id.captures_mouse()) return &*it;
    }
    return nullptr;
}

void handle_left_stick(UiState& state, const SDL_ControllerAxisEvent& axis, const SDL_Event& event, FrameInputFlags& flags,
                       bool takes_input) {
    const int index = axis.axis == SDL_CONTROLLER_AXIS_LEFTX ? 0 : 1;
    const float m = float(axis.value) / 32768.0f;
    flags.controller_input = true;
    if (std::fabs(m) > 0.5f) {
        flags.navigation_input = true;
        if (state.axis_held[index]) {
            if (takes_input) forward(state, event);
            return;
        }
        state.axis_held[index] = true;
        const std::int32_t key = index == 0 ? (m < 0 ? kKeyLeft : kKeyRight) : (m < 0 ? kKeyUp : kKeyDown);
        if (takes_input) {
            hold_key(state, key);
            forward(state, event);
        }
        return;
    }
    if (std::fabs(m) < 0.15f && state.axis_held[index]) {
        state.axis_held[index] = false;
        const bool own_key = index == 0 ? (g_held_key == kKeyLeft || g_held_key == kKeyRight)
                                        : (g_held_key == kKeyUp || g_held_key == kKeyDown);
        if (own_key) g_held_key = 0;
    }
    if (takes_input) forward(state, event);
}

}  // namespace

void handle_ui_input_event(UiState& state, const SDL_Event& event, FrameInputFlags& flags, bool capturing) {
    if (event.type == SDL_CONTROLLERBUTTONUP && navigation_key_for_button(event.cbutton.button) == g_held_key) {
        g_held_key = 0;
    }
    if (capturing) return;
    const bool takes_input = is_context_capturing_input();
    const bool takes_mouse = is_context_capturing_mouse();
    switch (event.type) {
    case SDL_KEYDOWN:
        if (event.key.keysym.scancode != SDL_SCANCODE_ESCAPE) {
            flags.keyboard_input = true;
            flags.navigation_input = true;
            if (event.key.keysym.scancode == SDL_SCANCODE_F8 && config::get_debug_mode()) {
                Rml::Debugger::SetVisible(!Rml::Debugger::IsVisible());
            }
        }
        if (takes_input) forward(state, event);
        return;
    case SDL_MOUSEMOTION: {
        const float dx = float(event.motion.x - state.last_mouse_x), dy = float(event.motion.y - state.last_mouse_y);
        const bool accepted = state.mouse_active || std::sqrt(dx * dx + dy * dy) >= 100.0f;
        if (accepted) {
            state.last_mouse_x = event.motion.x;
            state.last_mouse_y = event.motion.y;
        }
        if (accepted && !state.controller_active.load()) {
            flags.mouse_input = true;
            if (takes_mouse) forward(state, event);
        } else if (takes_input) {
            forward(state, event);
        }
        return;
    }
    case SDL_MOUSEBUTTONDOWN:
        flags.mouse_input = true;
        if (takes_mouse) forward(state, event);
        return;
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
        if (takes_mouse) forward(state, event);
        return;
    case SDL_CONTROLLERAXISMOTION:
        if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX || event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
            handle_left_stick(state, event.caxis, event, flags, takes_input);
        } else if (takes_input) {
            forward(state, event);
        }
        return;
    case SDL_CONTROLLERBUTTONDOWN: {
        flags.controller_input = true;
        flags.navigation_input = true;
        const std::int32_t key = navigation_key_for_button(event.cbutton.button);
        if (key != 0 && takes_input) hold_key(state, key);
        if (takes_input) forward(state, event);
        return;
    }
    case SDL_USEREVENT:
        if (event.user.code == 0 || event.user.code == 1) state.axis_held[event.user.code] = true;
        if (takes_input) forward(state, event);
        return;
    default:
        if (takes_input) forward(state, event);
        return;
    }
}

void finish_ui_input_frame(UiState& state, const FrameInputFlags& flags) {
    if (g_held_key != 0 && now_ticks() >= g_next_repeat) {
        press_navigation_key(state, g_held_key);
        g_next_repeat += kRepeatTicks;
    }
    if (flags.keyboard_input || flags.controller_input || flags.mouse_input) {
        state.controller_active = flags.controller_input;
    }
    set_input_mode(flags.mouse_input, flags.navigation_input);
    update_focus(flags.navigation_input);
}

void set_input_mode(bool mouse, bool navigation) {
    std::lock_guard lock(get_ui_mutex());
    UiState* state = get_ui_state();
    if (state == nullptr) return;
    state->mode_changed = false;
    if (navigation) {
        if (state->mouse_active) {
            state->mouse_active = false;
            state->mode_changed = true;
        }
        state->input_mode_known = true;
        g_mouse_active_mirror = state->mouse_active;
    } else if (mouse) {
        if (!state->mouse_active) {
            state->mouse_active = true;
            state->mode_changed = true;
        }
        state->input_mode_known = true;
        g_mouse_active_mirror = state->mouse_active;
    } else if (state->input_mode_known) {
        g_mouse_active_mirror = state->mouse_active;
    }
    const ShownContext* top = topmost_mouse_context(*state);
    if (top == nullptr || top->document == nullptr) return;
    Rml::Element* window = top->document->GetElementById("window");
    if (window == nullptr) return;
    if (state->mouse_active) {
        if (!window->HasAttribute("mouse-active")) window->SetAttribute("mouse-active", true);
    } else if (window->HasAttribute("mouse-active")) {
        window->RemoveAttribute("mouse-active");
    }
}

void update_focus(bool navigation) {
    std::lock_guard lock(get_ui_mutex());
    UiState* state = get_ui_state();
    if (state == nullptr) return;
    const ShownContext* top = topmost_mouse_context(*state);
    if (top == nullptr || top->document == nullptr) return;
    if (navigation || state->controller_active.load()) {
        if (!navigation) return;
        const ContextId context = top->id;
        Rml::ElementDocument* document = top->document;
        const bool opened = context.open_if_not_already();
        Element* focused = context.get_focused_element();
        if (focused == nullptr || focused->get_focus_state() != 1) {
            Element* hovered = context.get_root_element()->get_last_hovered_element();
            if (hovered != nullptr && hovered->get_focus_state() == 1) {
                hovered->focus();
            } else if (Rml::Element* first = find_autofocus_element(document)) {
                first->Focus(false);
            }
        }
        if (opened) context.close();
        return;
    }
    if (state->mouse_active && state->mode_changed) {
        if (Rml::Element* leaf = top->document->GetFocusLeafNode()) leaf->Blur();
    }
}

Rml::Element* find_autofocus_element(Rml::ElementDocument* document) {
    if (document == nullptr) return nullptr;
    Rml::Element* current = document;
    Rml::Element* first = nullptr;
    while (current != nullptr) {
        if (current->HasAttribute("autofocus")) return current;
        current = document->FindNextTabElement(current, true);
        if (current == nullptr) return nullptr;
        if (current == first) return first;
        if (first == nullptr) first = current;
    }
    return nullptr;
}

bool is_mouse_active() { return g_mouse_active_mirror.load(); }

bool is_controller_active() {
    const UiState* state = get_ui_state();
    return state != nullptr && state->controller_active.load();
}

void activate_mouse_input() {
    std::lock_guard lock(get_ui_mutex());
    set_input_mode(true, false);
    update_focus(false);
}

bool is_prompt_hidden_scancode(int scancode) { return scancode >= 106 && scancode <= 108; }

void set_navigation_clock(std::int64_t (*now)()) { g_clock = now; }

}  // namespace kestroui
