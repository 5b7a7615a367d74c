#pragma once
// The settings groups and settings tabs of the program, registered at
// start-up in tab order (General, Graphics, Controls, Sound, Cheats and Hacks,
// Mods) and read from their files once by finalize. The settings modal shows
// one tab per registered tab entry.
#include <filesystem>
#include <functional>
#include <string>

#include "kestroui/config/config.h"

namespace kestroui {

struct ContextId;
class Element;
class TabbedModal;

// Why a settings tab is being left.
enum class TabCloseContext : std::uint32_t {
    TabSwitch = 0,   // another tab is chosen (or the tab is checked as the modal opens)
    ModalClose = 1,  // the whole modal is closing
};

}  // namespace kestroui

namespace kestroui::config {

// One tab of the settings modal.
struct TabEntry {
    std::string name;
    std::string id;
    // Builds the tab's page under the parent, inside the open context.
    std::function<void(ContextId context, Element* parent)> create_contents;
    // May the tab be left; empty means always.
    std::function<bool(TabCloseContext context)> can_close;
    // The tab was left; may be empty.
    std::function<void(TabCloseContext context)> on_close;
};

// An extra button shown beside an option on the settings page.
struct OptionButton {
    std::string label;
    std::function<void()> callback;
};

// Creates a config and its tab and appends both to the registry. The
// reference stays valid for the life of the process. Throws
// std::runtime_error for an id that is already registered.
kestro::config::Config& create_config_tab(const std::string& name, const std::string& id, bool requires_confirmation);

// Appends a tab (with or without a config of its own).
void register_tab(const std::string& name, const std::string& id,
                  std::function<void(ContextId context, Element* parent)> create_contents,
                  std::function<bool(TabCloseContext context)> can_close,
                  std::function<void(TabCloseContext context)> on_close);

// Registers the Mods tab, whose page is the mod menu, and asks the mod menu
// for a refresh.
void create_mods_tab(const std::string& name);

// The registered tabs, in registration order.
const std::vector<TabEntry>& get_tabs();

// The config registered under the id, or nullptr.
kestro::config::Config* find_config(const std::string& id);

// The config registered under the id; throws std::runtime_error
// "Could not find config with ID '<id>'." when there is none.
kestro::config::Config& get_config(const std::string& id);

// Stores the button for the option id (across all configs), replacing an
// earlier one.
void add_option_button(const std::string& option_id, const std::string& label, std::function<void()> callback);
// The button stored for the option id, or nullptr.
const OptionButton* find_option_button(const std::string& option_id);

// The input code's reader of the controller mappings ("controls.json").
// finalize reads nothing of them until it is set.
using LoadControlsCallback = void (*)(const std::filesystem::path& controls_file);
void set_load_controls_callback(LoadControlsCallback callback);

// Reads every registered config from its file, in registration order, then
// the controller mappings. A second call throws std::runtime_error
// "Configurations have already been loaded." and reads nothing.
void finalize();

// finalize has run.
bool configs_loaded();

// Builds the settings modal in a context of its own: every registered tab in
// registration order, the first selected, and the Quit, Reset (only with a
// restart action) and close buttons. Throws std::runtime_error before
// finalize ("Configurations have not been loaded. Call
// kestroui::config::finalize() first.") and when the modal exists ("Config
// modal has already been initialized.").
void init_modal();

// The settings modal. Each throws std::runtime_error "Config modal has not
// been initialized." while the modal does not exist.
void open_modal();
ContextId get_modal_context_id();
// Whether the settings modal exists yet.
bool has_modal();
TabbedModal& get_modal();
// Throws std::runtime_error "No tab with ID '<id>' has been added to the
// config modal." while the modal does not exist.
void set_tab(const std::string& tab_id);

}  // namespace kestroui::config
