// The UI's frame on the renderer's present thread: the queued SDL events, the
// menu request, the shown contexts' pending updates, then the UI core's update
// and render through the render interface.
#include <SDL2/SDL.h>

#include "kestro/runtime_state.h"
#include "kestroui/config/config_registry.h"
#include "kestroui/config/standard_tabs.h"
#include "kestroui/ui/core/input_modes.h"
#include "kestroui/ui/menus/launcher.h"
#include "kestroui/ui/shown_contexts.h"
#include "kestroui/ui/ui_events.h"
#include "kestroui/ui/ui_state.h"
#include "platform/blocking_queue.h"
#include "uicore/context.h"
#include "vorne/render_interface.h"

namespace kestroui {

namespace {

platform::BlockingQueue<SDL_Event>& event_queue() {
    static platform::BlockingQueue<SDL_Event> queue(1024);
    return queue;
}

UiInputQueries g_input_queries;

// The background-input hint as last applied.
bool g_background_hint_set = false;
bool g_background_hint = false;
// The UI core's size as last set by a frame.
int g_last_width = 0;
int g_last_height = 0;

void apply_background_input_hint() {
    const bool background = config::get_background_input_mode();
    if (g_background_hint_set && background == g_background_hint) return;
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, background ? "1" : "0");
    g_background_hint_set = true;
    g_background_hint = background;
}

// Whether the controller button is bound to the menu toggle in the profile that
// the controller plays with.
bool button_opens_menu(const SDL_ControllerButtonEvent& button) {
    const UiInputQueries& q = g_input_queries;
    if (q.get_binding_slot == nullptr) return false;
    int profile = -1;
    if (q.is_single_player_only != nullptr && q.is_single_player_only()) {
        profile = q.get_default_controller_profile != nullptr ? q.get_default_controller_profile() : -1;
    } else if (q.get_controller_profile_for_instance != nullptr) {
        profile = q.get_controller_profile_for_instance(button.which);
    }
    if (profile < 0) return false;
    // Controller buttons are bindings of input type 3 with the button as id.
    constexpr std::uint32_t kControllerButton = 3;
    for (int slot = 0; slot < 2; slot++) {
        const UiBinding binding = q.get_binding_slot(profile, kToggleMenuInput, slot);
        if (binding.input_type == kControllerButton && binding.input_id == button.button) return true;
    }
    return false;
}

bool is_menu_request(const SDL_Event& event) {
    if (event.type == SDL_KEYDOWN) return event.key.keysym.scancode == SDL_SCANCODE_ESCAPE;
    if (event.type == SDL_CONTROLLERBUTTONDOWN) return button_opens_menu(event.cbutton);
    return false;
}

}  // namespace

void queue_event(const SDL_Event& event) { event_queue().enqueue(event); }

void set_ui_input_queries(const UiInputQueries& queries) { g_input_queries = queries; }
const UiInputQueries& ui_input_queries() { return g_input_queries; }

void render_hook_draw(vorne::RenderCommandList* command_list, vorne::RenderFramebuffer* framebuffer) {
    apply_background_input_hint();
    if (get_ui_state() == nullptr) return;
    std::lock_guard lock(get_ui_mutex());
    UiState* state = get_ui_state();
    if (state == nullptr) return;

    const bool modal_shown = config::has_modal() && is_context_shown(config::get_modal_context_id());
    const bool capturing = g_input_queries.is_capturing_input != nullptr && g_input_queries.is_capturing_input();

    FrameInputFlags flags;
    SDL_Event event;
    while (event_queue().try_dequeue(event)) {
        handle_ui_input_event(*state, event, flags, capturing);
        if (!modal_shown && kestro::is_game_started() && config::has_modal() && is_menu_request(event)) {
            config::open_modal();
        }
    }
    finish_ui_input_frame(*state, flags);

    // Until a game starts, the launcher stands behind everything: it comes
    // back whenever nothing else is shown.
    const ContextId launcher = get_launcher_context_id();
    if (launcher != ContextId::null()) {
        if (state->shown_contexts.empty() && !kestro::is_game_started()) show_context(launcher);
        if (is_context_shown(launcher)) update_launcher_menu();
    }

    if (state->shown_contexts.empty() || state->rml_context == nullptr || framebuffer == nullptr) return;
    // Copied: an update handler may show or hide contexts.
    const std::vector<ShownContext> shown = state->shown_contexts;
    for (const ShownContext& context : shown) {
        context.id.open();
        context.id.process_updates();
        context.id.close();
    }
    const int width = int(framebuffer->get_width());
    const int height = int(framebuffer->get_height());
    // One dp is 1/1080 of the output height.
    state->rml_context->SetDensityIndependentPixelRatio(float(height) / 1080.0f);
    state->render_interface.start(command_list, width, height);
    if (width != g_last_width || height != g_last_height) {
        state->rml_context->SetDimensions(Rml::Vector2i(width, height));
        g_last_width = width;
        g_last_height = height;
    }
    state->rml_context->Update();
    state->rml_context->Render();
    state->render_interface.end(command_list, framebuffer);
}

}  // namespace kestroui
