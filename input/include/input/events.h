#pragma once
// The main thread's SDL events: window shortcuts, quitting, controller
// hot-plug, dropped files and the capture of a new binding for the controls
// page; everything else goes to the UI and to player assignment. After each
// event the pump decides whether the mouse is captured in relative mode.
#include <cstdint>

#include "input/game_inputs.h"

union SDL_Event;

namespace kestroinput {

// Handles every pending SDL event, then copies the keyboard for the game threads.
void pump_sdl_events();
// One event; true only when the pump must stop for good (a quit before any game started).
bool handle_sdl_event(const SDL_Event& event);
// The UI gets the event unless input is being captured or a scan just ended.
void forward_event_to_ui(const SDL_Event& event);

// True while players are missing in an assignment or a binding scan runs.
bool is_capturing_input();

// The binding scan: the controls page starts it; a key, button or axis
// push finishes it into the scanned player's profile of that kind.
void start_binding_scan(std::int32_t player, GameInput input, std::int32_t slot, std::int32_t device_kind);
void cancel_binding_scan();
void finish_binding_scan(const InputBinding& binding);
bool is_binding_scan_active();
bool scan_accepts_controller(std::int32_t instance_id);
std::int32_t get_binding_scan_kind();
GameInput get_binding_scan_input();
bool binding_scan_just_ended();
void clear_binding_scan_ended();

}  // namespace kestroinput
