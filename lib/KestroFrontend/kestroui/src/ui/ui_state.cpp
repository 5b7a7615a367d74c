#include "kestroui/ui/ui_state.h"

#include <SDL2/SDL.h>

#include <stdexcept>

#include "kestroui/config/config_registry.h"
#include "kestroui/program_config.h"
#include "kestroui/ui/base_style_sheet.h"
#include "kestroui/ui/color_element.h"
#include "kestroui/ui/core/base_styles.h"
#include "kestroui/ui/menus/launcher.h"
#include "kestroui/ui/prompt.h"
#include "kestroui/ui/shown_contexts.h"
#include "render_interface_vexa_impl.h"
#include "uicore/context.h"
#include "uicore/core.h"
#include "uicore/debugger.h"
#include "uicore/factory.h"
#include "uicore/font_engine.h"
#include "uicore/texture.h"

namespace kestroui {

namespace {

std::unique_ptr<UiState> g_ui_state;
SDL_Window* g_ui_window = nullptr;

std::string asset_string(const char* name) { return get_asset_path(name).string(); }

}  // namespace

UiState* get_ui_state() { return g_ui_state.get(); }

std::recursive_mutex& get_ui_mutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

void set_ui_window(SDL_Window* window) { g_ui_window = window; }
SDL_Window* get_ui_window() { return g_ui_window; }

Rml::EventListener* UiEventListenerInstancer::InstanceEventListener(const Rml::String& value, Rml::Element*) {
    if (auto found = listeners_.find(value); found != listeners_.end()) return found->second.get();
    const size_t colon = value.find(':');
    const std::string name = value.substr(0, colon);
    // The parameter keeps its colon: "name:x" hands ":x" to the handler.
    const std::string parameter = colon == std::string::npos ? std::string() : value.substr(colon);
    auto handler = handlers_.find(name);
    if (handler == handlers_.end()) return nullptr;
    auto listener = std::make_unique<UiEventListener>(handler->second, parameter);
    UiEventListener* made = listener.get();
    listeners_.emplace(value, std::move(listener));
    return made;
}

void init_rml_ui(UiState& state, SDL_Window* window, vorne::RenderInterface* layer_interface, vorne::RenderDevice* device) {
    state.system_interface = std::make_unique<SystemInterface_SDL>();
    state.system_interface->SetWindow(window);
    state.render_interface.init(layer_interface, device);

    Rml::SetSystemInterface(state.system_interface.get());
    Rml::SetRenderInterface(state.render_interface.get_rml_render_interface());
    Rml::Factory::RegisterEventListenerInstancer(&state.event_listener_instancer);
    Rml::Initialise();
    register_color_element();
    install_color_parser();
    set_hide_all_contexts_hook(hide_all_contexts);

    int width = 0, height = 0;
    if (window != nullptr) SDL_GetWindowSizeInPixels(window, &width, &height);
    state.rml_context = Rml::CreateContext("main", Rml::Vector2i(width, height));
    Rml::Debugger::Initialise(state.rml_context);

    Rml::LoadFontFace(asset_string("NotoEmoji-Regular.ttf"), true, Rml::Style::FontWeight::Auto);
    Rml::LoadFontFace(asset_string("promptfont/promptfont.ttf"), false, Rml::Style::FontWeight::Auto);
    const std::string& primary = get_primary_font_file();
    if (primary.empty()) throw std::runtime_error("No primary font was registered with kestroui::register_primary_font");
    Rml::LoadFontFace(asset_string(primary.c_str()), false, Rml::Style::FontWeight::Auto);
}

void load_base_styles_and_menus() {
    init_styles(get_asset_path("kestro.rcss"));
    // The fixed menus, in this order: the launcher, the shared prompt, player
    // assignment and the settings modal, as each exists.
    init_launcher_menu();
    init_prompt();
    // The settings modal needs the configs read; a UI started without them
    // (a tool, a test of the frame) has no settings.
    if (config::configs_loaded()) config::init_modal();
}

void render_hook_init(vorne::RenderInterface* layer_interface, vorne::RenderDevice* device) {
    // A renderer set up again without its deinit hook: the old UI core still
    // points at the old state's interfaces, so it goes down first.
    if (g_ui_state != nullptr) render_hook_deinit();
    // Made the process-wide state before the fonts, so that a failure leaves a
    // state that the deinit hook can take down.
    g_ui_state = std::make_unique<UiState>();
    init_rml_ui(*g_ui_state, g_ui_window, layer_interface, device);
    load_base_styles_and_menus();
}

void render_hook_deinit() {
    destroy_all_contexts();
    std::lock_guard lock(get_ui_mutex());
    if (g_ui_state == nullptr) return;
    Rml::Debugger::Shutdown();
    Rml::Shutdown();
    g_ui_state->render_interface.reset();
    Rml::SetSystemInterface(nullptr);
    Rml::SetRenderInterface(nullptr);
    Rml::Factory::RegisterEventListenerInstancer(nullptr);
    g_ui_state.reset();
}

void queue_image_from_bytes(const std::string& src, const std::vector<char>& bytes) {
    UiState* state = g_ui_state.get();
    if (state == nullptr || state->render_interface.get_impl() == nullptr) return;
    state->render_interface.get_impl()->queue_image_from_bytes(src, bytes);
}

bool release_image(const std::string& src) { return Rml::ReleaseTexture(src); }

}  // namespace kestroui
