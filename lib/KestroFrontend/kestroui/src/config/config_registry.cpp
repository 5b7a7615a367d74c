#include "kestroui/config/config_registry.h"

#include <deque>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "kestro/app_folder.h"
#include "kestroui/ui/core/context_id.h"

namespace kestroui::config {

namespace {

// A deque keeps references to earlier configs valid while more are added.
std::deque<kestro::config::Config> g_configs;
std::vector<TabEntry> g_tabs;
std::unordered_map<std::string, OptionButton> g_option_buttons;
LoadControlsCallback g_load_controls = nullptr;
bool g_loaded = false;
// Built with the settings modal; null until then.
TabbedModal* g_modal = nullptr;

TabbedModal& modal_or_throw() {
    if (!g_modal) throw std::runtime_error("Config modal has not been initialized.");
    return *g_modal;
}

} // namespace

kestro::config::Config& create_config_tab(const std::string& name, const std::string& id, bool requires_confirmation) {
    if (find_config(id)) throw std::runtime_error("A config with ID '" + id + "' has already been added.");
    kestro::config::Config& config = g_configs.emplace_back(name, id, requires_confirmation);

    register_tab(
        name, id,
        [id](ContextId, Element*) {
            if (!find_config(id))
                throw std::runtime_error("No config with ID '" + id + "' has been added to the config modal.");
            // The options page comes with the settings page's widgets.
        },
        [id](TabCloseContext) {
            // Leaving a tab with unapplied changes asks to apply or discard
            // them; until that prompt exists the changes stay pending.
            kestro::config::Config& c = get_config(id);
            return !c.requires_confirmation || !c.is_dirty();
        },
        [id](TabCloseContext) {
            // A config without confirmation is written every time its tab is left.
            kestro::config::Config& c = get_config(id);
            if (!c.requires_confirmation) c.save_config();
        });
    return config;
}

void register_tab(const std::string& name, const std::string& id,
                  std::function<void(ContextId context, Element* parent)> create_contents,
                  std::function<bool(TabCloseContext context)> can_close,
                  std::function<void(TabCloseContext context)> on_close) {
    g_tabs.push_back({name, id, std::move(create_contents), std::move(can_close), std::move(on_close)});
}

const std::vector<TabEntry>& get_tabs() {
    return g_tabs;
}

kestro::config::Config* find_config(const std::string& id) {
    for (kestro::config::Config& config : g_configs) {
        if (config.id == id) return &config;
    }
    return nullptr;
}

kestro::config::Config& get_config(const std::string& id) {
    kestro::config::Config* config = find_config(id);
    if (!config) throw std::runtime_error("Could not find config with ID '" + id + "'.");
    return *config;
}

void add_option_button(const std::string& option_id, const std::string& label, std::function<void()> callback) {
    g_option_buttons[option_id] = OptionButton{label, std::move(callback)};
}

const OptionButton* find_option_button(const std::string& option_id) {
    const auto it = g_option_buttons.find(option_id);
    return it != g_option_buttons.end() ? &it->second : nullptr;
}

void set_load_controls_callback(LoadControlsCallback callback) {
    g_load_controls = callback;
}

void finalize() {
    if (g_loaded) throw std::runtime_error("Configurations have already been loaded.");
    for (kestro::config::Config& config : g_configs) config.load_config();
    if (g_load_controls) g_load_controls(kestro::get_app_folder() / "controls.json");
    g_loaded = true;
}

bool configs_loaded() {
    return g_loaded;
}

void open_modal() {
    modal_or_throw();
}

ContextId get_modal_context_id() {
    modal_or_throw();
    return ContextId{};
}

bool has_modal() { return g_modal != nullptr; }

TabbedModal& get_modal() {
    return modal_or_throw();
}

void set_tab(const std::string& tab_id) {
    if (!g_modal) throw std::runtime_error("No tab with ID '" + tab_id + "' has been added to the config modal.");
}

} // namespace kestroui::config
