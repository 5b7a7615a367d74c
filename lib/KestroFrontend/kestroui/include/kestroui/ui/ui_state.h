#pragma once
// The UI's single state and its life inside the renderer: the init hook brings
// the UI core up on the renderer's device (fonts, styles, the fixed menus), the
// draw hook draws it over every presented frame, the deinit hook takes it down.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "kestroui/ui/core/context_id.h"
#include "kestroui/ui/render/render_interface_vexa.h"
#include "kestroui/ui/sdl_system_interface.h"
#include "uicore/event.h"

struct SDL_Window;

namespace Rml {
class Context;
class Element;
class ElementDocument;
}  // namespace Rml

namespace kestroui {

using UiEventHandler = void (*)(const std::string& parameter, Rml::Event& event);

// A listener for an RML event attribute "name" or "name:parameter".
class UiEventListener : public Rml::EventListener {
public:
    UiEventListener(UiEventHandler handler, std::string parameter) : handler_(handler), parameter_(std::move(parameter)) {}
    void ProcessEvent(Rml::Event& event) override { handler_(parameter_, event); }
    void OnAttach(Rml::Element*) override {}
    void OnDetach(Rml::Element*) override {}

private:
    UiEventHandler handler_;
    std::string parameter_;
};

// Makes the listeners of RML event attributes from named handlers; equal
// attribute values share one listener. No handler is registered by the
// program itself: behaviour is attached through elements.
class UiEventListenerInstancer : public Rml::EventListenerInstancer {
public:
    Rml::EventListener* InstanceEventListener(const Rml::String& value, Rml::Element* element) override;
    void add_handler(const std::string& name, UiEventHandler handler) { handlers_[name] = handler; }

private:
    std::unordered_map<std::string, UiEventHandler> handlers_;
    std::unordered_map<std::string, std::unique_ptr<UiEventListener>> listeners_;
};

struct ShownContext {
    ContextId id;
    Rml::ElementDocument* document = nullptr;
};

struct UiState {
    bool mode_changed = false;
    std::vector<ShownContext> shown_contexts;  // the last is the topmost
    bool input_mode_known = false;
    bool mouse_active = false;
    // Read by other threads (the modal frames choose their glyphs by it).
    std::atomic<bool> controller_active{false};
    bool axis_held[2] = {false, false};
    int last_mouse_x = 0;
    int last_mouse_y = 0;
    std::unique_ptr<SystemInterface_SDL> system_interface;
    RmlRenderInterface_Vexa render_interface;
    Rml::Context* rml_context = nullptr;
    UiEventListenerInstancer event_listener_instancer;
};

// The UI state, null before the init hook and after the deinit hook. Its
// contents are guarded by the UI mutex.
UiState* get_ui_state();
// Recursive: the shown-context operations lock it again inside the draw hook.
std::recursive_mutex& get_ui_mutex();

// The game window, which the shell creates; the init hook gives it to the
// system interface and sizes the UI by it.
void set_ui_window(SDL_Window* window);
SDL_Window* get_ui_window();

// Hands the three hooks to the renderer.
void install_render_hooks();
void render_hook_init(vorne::RenderInterface* layer_interface, vorne::RenderDevice* device);
void render_hook_draw(vorne::RenderCommandList* command_list, vorne::RenderFramebuffer* framebuffer);
void render_hook_deinit();

// Fills a fresh state: interfaces, the UI core, the context "main" at the
// window's pixel size, its debugger and the fonts. Throws std::runtime_error
// when no primary font was registered (after loading the other two faces).
void init_rml_ui(UiState& state, SDL_Window* window, vorne::RenderInterface* layer_interface, vorne::RenderDevice* device);
// The asset style sheet over the base styles, then the fixed menus.
void load_base_styles_and_menus();

// Makes the encoded picture loadable by RML under the name; any thread.
void queue_image_from_bytes(const std::string& src, const std::vector<char>& bytes);
// Releases the texture loaded under the name; false when none was.
bool release_image(const std::string& src);

}  // namespace kestroui
