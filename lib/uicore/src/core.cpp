#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>

#include "painting.h"

namespace Rml {

namespace {
struct CoreState {
    bool initialised = false;
    SystemInterface* system_interface = nullptr;
    RenderInterface* render_interface = nullptr;
    std::vector<UniquePtr<Context>> contexts;
    std::vector<Plugin*> plugins;
};

CoreState& State() {
    static CoreState state;
    return state;
}

SystemInterface& DefaultSystemInterface() {
    static SystemInterface instance;
    return instance;
}

template <typename F>
void ForPlugins(int event_class, F&& f) {
    std::vector<Plugin*> plugins = State().plugins;
    for (Plugin* p : plugins)
        if (p->GetEventClasses() & event_class) f(p);
}
}  // namespace

double SystemInterface::GetElapsedTime() {
    double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    if (start_ < 0) start_ = now;
    return now - start_;
}

int SystemInterface::TranslateString(String& translated, const String& input) {
    translated = input;
    return 0;
}

void SystemInterface::JoinPath(String& translated_path, const String& document_path, const String& path) {
    if (!path.empty() && path[0] == '/') {
        translated_path = path;
        return;
    }
    size_t slash = document_path.find_last_of("/\\");
    translated_path = (slash == String::npos ? String() : document_path.substr(0, slash + 1)) + path;
}

bool SystemInterface::LogMessage(Log::Type type, const String& message) {
    if (type <= Log::LT_WARNING) std::fprintf(stderr, "[uicore] %s\n", message.c_str());
    return true;
}

void Log::Message(Type type, const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    GetSystemInterface()->LogMessage(type, buffer);
}

bool Initialise() {
    CoreState& s = State();
    if (s.initialised) return true;
    StyleSheetSpecification::Initialise();
    s.initialised = true;
    ForPlugins(Plugin::EVT_BASIC, [](Plugin* p) { p->OnInitialise(); });
    return true;
}

void Shutdown() {
    CoreState& s = State();
    while (!s.contexts.empty()) RemoveContext(s.contexts.back()->GetName());
    ForPlugins(Plugin::EVT_BASIC, [](Plugin* p) { p->OnShutdown(); });
    s.plugins.clear();
    Factory::Shutdown();
    StyleSheetSpecification::Shutdown();
    // The render interface must still be alive here: its textures are released.
    detail::ShutdownFonts();
    detail::ShutdownTextures();
    s.system_interface = nullptr;
    s.render_interface = nullptr;
    s.initialised = false;
}

bool IsInitialised() { return State().initialised; }

void SetSystemInterface(SystemInterface* system_interface) { State().system_interface = system_interface; }
SystemInterface* GetSystemInterface() {
    SystemInterface* s = State().system_interface;
    return s ? s : &DefaultSystemInterface();
}
void SetRenderInterface(RenderInterface* render_interface) {
    // Textures made in the interface being replaced go back to it while it is alive.
    if (State().render_interface && State().render_interface != render_interface)
        detail::ForgetRenderInterface(State().render_interface);
    State().render_interface = render_interface;
}
RenderInterface* GetRenderInterface() { return State().render_interface; }

Context* CreateContext(const String& name, Vector2i dimensions) {
    if (GetContext(name)) {
        Log::Message(Log::LT_WARNING, "A context named '%s' already exists", name.c_str());
        return nullptr;
    }
    State().contexts.push_back(std::make_unique<Context>(name, dimensions));
    Context* context = State().contexts.back().get();
    detail::NotifyContextCreate(context);
    return context;
}

bool RemoveContext(const String& name) {
    auto& contexts = State().contexts;
    for (auto it = contexts.begin(); it != contexts.end(); ++it) {
        if ((*it)->GetName() != name) continue;
        UniquePtr<Context> context = std::move(*it);
        contexts.erase(it);
        detail::NotifyContextDestroy(context.get());
        return true;
    }
    return false;
}

Context* GetContext(const String& name) {
    for (auto& c : State().contexts)
        if (c->GetName() == name) return c.get();
    return nullptr;
}

Context* GetContext(int index) {
    auto& contexts = State().contexts;
    return index >= 0 && index < static_cast<int>(contexts.size()) ? contexts[static_cast<size_t>(index)].get() : nullptr;
}

int GetNumContexts() { return static_cast<int>(State().contexts.size()); }

void RegisterPlugin(Plugin* plugin) {
    if (!plugin) return;
    State().plugins.push_back(plugin);
    if (State().initialised && (plugin->GetEventClasses() & Plugin::EVT_BASIC)) plugin->OnInitialise();
}

void UnregisterPlugin(Plugin* plugin) {
    auto& plugins = State().plugins;
    plugins.erase(std::remove(plugins.begin(), plugins.end(), plugin), plugins.end());
}

namespace detail {
void NotifyDocumentLoad(ElementDocument* d) {
    ForPlugins(Plugin::EVT_DOCUMENT, [&](Plugin* p) { p->OnDocumentLoad(d); });
}
void NotifyDocumentUnload(ElementDocument* d) {
    ForPlugins(Plugin::EVT_DOCUMENT, [&](Plugin* p) { p->OnDocumentUnload(d); });
}
void NotifyContextCreate(Context* c) {
    ForPlugins(Plugin::EVT_BASIC, [&](Plugin* p) { p->OnContextCreate(c); });
}
void NotifyContextDestroy(Context* c) {
    ForPlugins(Plugin::EVT_BASIC, [&](Plugin* p) { p->OnContextDestroy(c); });
}
void NotifyElementCreate(Element* e) {
    if (State().plugins.empty()) return;
    ForPlugins(Plugin::EVT_ELEMENT, [&](Plugin* p) { p->OnElementCreate(e); });
}
void NotifyElementDestroy(Element* e) {
    if (State().plugins.empty()) return;
    ForPlugins(Plugin::EVT_ELEMENT, [&](Plugin* p) { p->OnElementDestroy(e); });
}
}  // namespace detail

}  // namespace Rml
