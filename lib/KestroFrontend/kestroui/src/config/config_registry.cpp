#include "kestroui/config/config_registry.h"

#include <atomic>
#include <deque>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "kestro/app_folder.h"
#include "kestro/runtime_state.h"
#include "kestroui/ui/core/context_id.h"
#include "kestroui/ui/menus/config_page_options.h"
#include "kestroui/ui/menus/icon_button.h"
#include "kestroui/ui/menus/mod_menu.h"
#include "kestroui/ui/menus/modal.h"
#include "kestroui/ui/prompt.h"

namespace kestroui::config {

namespace {

// A deque keeps references to earlier configs valid while more are added.
std::deque<kestro::config::Config> g_configs;
std::vector<TabEntry> g_tabs;
std::unordered_map<std::string, OptionButton> g_option_buttons;
LoadControlsCallback g_load_controls = nullptr;
bool g_loaded = false;
// Built with the settings modal; null until then. The modal goes with its
// context when the UI is taken down. The display thread builds it while the
// main thread asks whether it exists (for the mod menu's updates): the context
// is written first, then the modal is published, so a thread that sees the
// modal sees its context too.
std::atomic<TabbedModal*> g_modal{nullptr};
ContextId g_modal_context;

TabbedModal& modal_or_throw() {
    if (!has_modal()) throw std::runtime_error("Config modal has not been initialized.");
    return *g_modal.load(std::memory_order_acquire);
}

void close_modal() { modal_or_throw().close(); }

// The modal's context open on the calling thread for a while, whatever
// context the caller has open (the launcher's, when one of its entries opens
// the settings); the caller's comes back afterwards.
class InModalContext {
public:
    InModalContext() : previous_(try_close_current_context()) { g_modal_context.open(); }
    ~InModalContext() {
        g_modal_context.close();
        if (previous_ != ContextId::null()) previous_.open();
    }
    InModalContext(const InModalContext&) = delete;
    InModalContext& operator=(const InModalContext&) = delete;

private:
    ContextId previous_;
};

}  // namespace

kestro::config::Config& create_config_tab(const std::string& name, const std::string& id, bool requires_confirmation) {
    if (find_config(id)) throw std::runtime_error("A config with ID '" + id + "' has already been added.");
    kestro::config::Config& config = g_configs.emplace_back(name, id, requires_confirmation);

    register_tab(
        name, id,
        [id](ContextId context, Element* parent) {
            kestro::config::Config* config = find_config(id);
            if (!config) throw std::runtime_error("No config with ID '" + id + "' has been added to the config modal.");
            context.create_element<ConfigPageOptionsMenu>(parent, config, true);
        },
        [id, name](TabCloseContext close_context) {
            kestro::config::Config& c = get_config(id);
            if (!c.requires_confirmation || !c.is_dirty()) return true;
            // The tab (and the modal) stay until the player answers; without
            // a UI there is nobody to ask and the changes stay pending.
            if (!get_prompt_context_id().exists()) return false;
            const bool closing = close_context == TabCloseContext::ModalClose;
            open_choice_prompt(
                name + " options have unapplied changes.", "Would you like to apply or discard the changes?", "Apply",
                "Discard",
                [id, closing] {
                    get_config(id).save_config();
                    if (closing) close_modal();
                },
                [id, closing] {
                    get_config(id).revert_pending_values();
                    if (closing) close_modal();
                },
                ButtonStyle::Success, ButtonStyle::Danger, 1);
            return false;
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

void create_mods_tab(const std::string& name) {
    register_tab(name, "mods", [](ContextId context, Element* parent) { context.create_element<ModMenu>(parent); }, {}, {});
    request_mod_menu_refresh(false);
}

const std::vector<TabEntry>& get_tabs() { return g_tabs; }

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

void set_load_controls_callback(LoadControlsCallback callback) { g_load_controls = callback; }

void finalize() {
    if (g_loaded) throw std::runtime_error("Configurations have already been loaded.");
    for (kestro::config::Config& config : g_configs) config.load_config();
    if (g_load_controls) g_load_controls(kestro::get_app_folder() / "controls.json");
    g_loaded = true;
}

bool configs_loaded() { return g_loaded; }

void init_modal() {
    if (!g_loaded) throw std::runtime_error("Configurations have not been loaded. Call kestroui::config::finalize() first.");
    if (has_modal()) throw std::runtime_error("Config modal has already been initialized.");
    TabbedModal* modal = create_config_modal_context(ModalType::Default);
    const ContextId context = modal->get_context();
    g_modal_context = context;
    g_modal.store(modal, std::memory_order_release);
    context.open();
    for (const TabEntry& tab : g_tabs) modal->add_tab(tab.name, tab.id, tab.create_contents, tab.can_close, tab.on_close);
    modal->set_selected_tab_index(0);

    Element* buttons = modal->get_header()->right;
    auto* quit = context.create_element<IconButton>(buttons, std::string("icons/Quit.svg"), ButtonStyle::Basic, 56);
    quit->add_pressed_callback([] {
        if (kestro::is_game_started()) open_quit_game_prompt();
        else kestro::request_quit();
    });
    if (has_restart_game_callback()) {
        auto* reset = context.create_element<IconButton>(buttons, std::string("icons/Reset.svg"), ButtonStyle::Basic, 56);
        reset->add_pressed_callback([] {
            if (kestro::is_game_started()) open_restart_game_prompt();
            else call_restart_game_callback();
        });
    }
    auto* close = context.create_element<IconButton>(buttons, std::string("icons/X.svg"), ButtonStyle::Basic, 56);
    close->add_pressed_callback([] { close_modal(); });
    context.close();
}

void open_modal() {
    TabbedModal& modal = modal_or_throw();
    InModalContext in_modal;
    modal.open();
}

ContextId get_modal_context_id() { return modal_or_throw().get_context(); }

bool has_modal() { return g_modal.load(std::memory_order_acquire) != nullptr && g_modal_context.exists(); }

TabbedModal& get_modal() { return modal_or_throw(); }

void set_tab(const std::string& tab_id) {
    if (!has_modal()) throw std::runtime_error("No tab with ID '" + tab_id + "' has been added to the config modal.");
    InModalContext in_modal;
    modal_or_throw().set_selected_tab(tab_id);
}

}  // namespace kestroui::config
