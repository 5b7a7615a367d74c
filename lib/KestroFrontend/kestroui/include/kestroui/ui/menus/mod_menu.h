#pragma once
// The mod menu, the page of the settings' "mods" tab: the current game's mods
// in mod order as cards on the left, the selected mod's details with its
// switch and "Configure" on the right, and "Install Mods", a refresh button
// and "Open Mods Folder" along the bottom. Cards are reordered by dragging.
// The menu keeps no mod state: it reads and changes mods through the
// runtime's mod facade.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "kestro/config_value.h"
#include "kestro/mod_records.h"
#include "kestroui/ui/core/element.h"
#include "kestroui/ui/elements/basic.h"
#include "kestroui/ui/elements/button.h"
#include "kestroui/ui/elements/mod_details_panel.h"
#include "kestroui/ui/menus/icon_button.h"

namespace kestro::config {
struct ConfigOption;
}

namespace kestroui {

class Modal;

// The visible card of a mod, also the floating copy while a card is dragged.
class ModEntryView : public Element {
public:
    ModEntryView(ResourceId id, Element* parent);
    ~ModEntryView() override;
    std::string_view get_type_name() const override { return "ModEntryView"; }

    // Name, short description, thumbnail and the opacity of its enabled state.
    void show_mod(const kestro::mods::ModDetails& details, const std::string& thumbnail_source, float opacity);
    Image* get_thumbnail() const { return thumbnail_; }
    Label* get_name_label() const { return name_label_; }
    Label* get_description_label() const { return description_label_; }

protected:
    void process_event(const Event& event) override;

private:
    Image* thumbnail_ = nullptr;
    Element* body_ = nullptr;
    Label* name_label_ = nullptr;
    Label* description_label_ = nullptr;
    Style checked_style_{ResourceId{}};
    Style hover_style_{ResourceId{}};
    Style checked_hover_style_{ResourceId{}};
    Style focus_style_{ResourceId{}};
};

// One card of the list: focusing it selects the mod, dragging it reorders.
class ModEntryButton : public Element {
public:
    ModEntryButton(ResourceId id, Element* parent, std::uint32_t index);
    ~ModEntryButton() override;
    std::string_view get_type_name() const override { return "ModEntryButton"; }

    ModEntryView* get_view() const { return view_; }
    std::uint32_t get_index() const { return index_; }
    void set_selected_callback(std::function<void(std::uint32_t)> callback) { selected_callback_ = std::move(callback); }
    void set_dragged_callback(std::function<void(std::uint32_t, const EventDrag&)> callback) {
        dragged_callback_ = std::move(callback);
    }

protected:
    void process_event(const Event& event) override;

private:
    ModEntryView* view_ = nullptr;
    std::uint32_t index_;
    std::function<void(std::uint32_t)> selected_callback_;
    std::function<void(std::uint32_t, const EventDrag&)> dragged_callback_;
};

// The gap before a card; it opens and closes at 1000 dp per second.
class ModEntrySpacer : public Element {
public:
    ModEntrySpacer(ResourceId id, Element* parent);
    ~ModEntrySpacer() override;
    std::string_view get_type_name() const override { return "ModEntrySpacer"; }

    void set_target_height(float height);
    // Sets both heights at once, without moving.
    void set_height_now(float height);
    void set_highlighted(bool highlighted);
    float get_current_height() const { return current_height_; }
    float get_target_height() const { return target_height_; }
    bool is_highlighted() const { return highlighted_; }

protected:
    void process_event(const Event& event) override;

private:
    float current_height_ = 0;
    float target_height_ = 0;
    bool highlighted_ = false;
    std::int64_t last_step_time_ = 0;
};

class ModMenu : public Element {
public:
    // Throws std::runtime_error before the launcher set the game mod id.
    ModMenu(ResourceId id, Element* parent);
    ~ModMenu() override;
    std::string_view get_type_name() const override { return "ModMenu"; }

    // Reads the game's mods again (scanning the mods folder first when asked
    // and no game has started) and rebuilds the list.
    void refresh_mods(bool rescan);
    void create_mod_list();
    void mod_selected(std::uint32_t index);
    void mod_dragged(std::uint32_t index, const EventDrag& drag);
    void mod_toggled(bool enabled);
    void mod_configure_requested();
    void open_mods_folder();
    // A config option that switches the selected mod's texture pack: asks the
    // renderer to switch it as the value says. False for any other option.
    bool apply_texture_pack_option(const kestro::config::ConfigOption& option, const kestro::config::ConfigValue& value);

    std::int32_t get_selected_index() const { return selected_index_; }
    const std::vector<kestro::mods::ModDetails>& get_mod_details() const { return mod_details_; }
    const std::vector<ModEntryButton*>& get_entry_buttons() const { return entry_buttons_; }
    const std::vector<ModEntrySpacer*>& get_spacers() const { return spacers_; }
    ModDetailsPanel* get_details_panel() const { return details_panel_; }
    Container* get_body() const { return body_; }
    Container* get_empty_placeholder() const { return empty_placeholder_; }
    ScrollContainer* get_list() const { return list_; }
    Button* get_install_button() const { return install_button_; }
    IconButton* get_refresh_button() const { return refresh_button_; }
    Button* get_open_folder_button() const { return open_folder_button_; }
    ModEntryView* get_drag_ghost() const { return drag_ghost_; }
    std::uint32_t get_drag_target_index() const { return drag_target_index_; }

    // Set by request_mod_menu_refresh, handled by the next update.
    void request_refresh(bool rescan);

protected:
    void process_event(const Event& event) override;

private:
    float entry_opacity(const std::string& mod_id) const;
    ModEntrySpacer* target_spacer(std::uint32_t target, std::uint32_t dragged) const;

    Container* body_ = nullptr;
    Container* list_column_ = nullptr;
    ScrollContainer* list_ = nullptr;
    ModDetailsPanel* details_panel_ = nullptr;
    Container* empty_placeholder_ = nullptr;
    Container* footer_ = nullptr;
    Button* install_button_ = nullptr;
    IconButton* refresh_button_ = nullptr;
    Button* open_folder_button_ = nullptr;
    std::int32_t selected_index_ = -1;
    std::vector<ModEntryButton*> entry_buttons_;
    std::vector<ModEntrySpacer*> spacers_;
    std::vector<float> entry_tops_;
    ModEntryView* drag_ghost_ = nullptr;
    float drag_start_y_ = 0;
    float drag_start_top_ = 0;
    std::uint32_t drag_target_index_ = 0;
    std::vector<kestro::mods::ModDetails> mod_details_;
    std::unordered_set<std::string> thumbnail_names_;
    std::string game_mod_id_;
    bool refresh_requested_ = false;
    bool refresh_rescan_ = false;
};

// "?/mods/<id>/thumb": the name the mod's thumbnail is handed to the UI under.
std::string get_mod_thumbnail_src(const kestro::mods::ModDetails& details);

// From any thread: the mod menu, when one exists, refreshes on its next
// update (scanning the mods folder when asked). Nothing before the settings
// modal exists.
void request_mod_menu_refresh(bool rescan);
// From any thread: the mod menu, when one exists, runs its update on the
// next frame (so it locks what may not change once the game has started).
void queue_mod_menu_update();
// The live mod menu, or null; read with the settings modal's context open.
ModMenu* get_current_mod_menu();
// The modal that shows a mod's config page; null until the first mod menu.
Modal* get_mod_config_modal();

// What the menu asks of the renderer: switching a mod's texture pack on or
// off. Nothing happens until the renderer sets them.
struct TexturePackHooks {
    void (*enable_secondary_texture_pack)(const std::string& mod_id) = nullptr;
    void (*disable_secondary_texture_pack)(const std::string& mod_id) = nullptr;
};
void set_texture_pack_hooks(const TexturePackHooks& hooks);

// Opens a URL in the system's handler; SDL_OpenURL unless replaced (tests).
using OpenUrlFunction = int (*)(const char* url);
void set_open_url_function(OpenUrlFunction function);

}  // namespace kestroui
