#include "kestroui/ui/menus/mod_menu.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "kestro/mods.h"
#include "kestro/runtime_state.h"
#include "kestroui/config/config.h"
#include "kestroui/config/config_registry.h"
#include "kestroui/ui/core/context_id.h"
#include "kestroui/ui/elements/borders.h"
#include "kestroui/ui/menus/config_page_options.h"
#include "kestroui/ui/menus/game_mod_id.h"
#include "kestroui/ui/menus/modal.h"
#include "kestroui/ui/menus/page_frames.h"
#include "kestroui/ui/ui_state.h"
#include "tidewright/console_time.h"

namespace kestroui {

using theme::Color;

namespace {

// Both are set and cleared only with the settings modal's context open on
// the thread (the menu lives in that context), which is how other threads
// reach them too.
ModMenu* g_current_menu = nullptr;
// Made by the first menu and kept for the run; it goes with its context.
Modal* g_config_modal = nullptr;

std::mutex g_hooks_mutex;
TexturePackHooks g_texture_pack_hooks;
OpenUrlFunction g_open_url = nullptr;

constexpr float kCardHeight = 128;
constexpr float kRuleWidth = 1.1f;

std::int64_t now_ns() { return static_cast<std::int64_t>(tidewright::elapsed_since_start()); }

bool modal_alive() { return g_config_modal != nullptr && g_config_modal->get_context().exists(); }

// Runs the work on the live menu inside the settings modal's context, from
// any thread and whatever context the caller has open (the mod's config page
// closing); the caller's context comes back afterwards.
template <class Work>
void with_current_menu(Work&& work) {
    if (!config::has_modal()) return;
    const ContextId context = config::get_modal_context_id();
    const ContextId previous = try_close_current_context();
    context.open();
    if (g_current_menu != nullptr) work(*g_current_menu);
    context.close();
    if (previous != ContextId::null()) previous.open();
}

}  // namespace

std::string get_mod_thumbnail_src(const kestro::mods::ModDetails& details) { return "?/mods/" + details.mod_id + "/thumb"; }

// --- cards ---------------------------------------------------------------------------

ModEntryView::ModEntryView(ResourceId id, Element* parent)
    : Element(id, parent, event_bit(EventType::Update), "div", false) {
    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Row);
    set_width(100, Unit::Percent);
    set_height_auto();
    set_padding(4, Unit::Dp);
    set_border_left_width(2, Unit::Dp);
    set_border_color(Color::WhiteA5, -1);
    set_background_color(Color::WhiteA5, -1);
    set_cursor(Cursor::Pointer);
    set_color(Color::Text, -1);

    const ContextId context = get_current_context();
    thumbnail_ = context.create_element<Image>(this, std::string_view());
    thumbnail_->set_width(120, Unit::Dp);
    thumbnail_->set_height(120, Unit::Dp);
    thumbnail_->set_min_width(120, Unit::Dp);
    thumbnail_->set_min_height(120, Unit::Dp);
    thumbnail_->set_background_color(Color::BGOverlay, -1);
    body_ = context.create_tagged_element(this, 0, "div", false);
    body_->set_width_auto();
    body_->set_margin_left(16, Unit::Dp);
    body_->set_padding_top(8, Unit::Dp);
    body_->set_padding_bottom(8, Unit::Dp);
    body_->set_max_height(120, Unit::Dp);
    body_->set_overflow_y(Overflow::Hidden);
    name_label_ = context.create_element<Label>(body_, LabelStyle::Large);
    description_label_ = context.create_element<Label>(body_, LabelStyle::Normal);
    description_label_->set_margin_top(4, Unit::Dp);
    description_label_->set_color(Color::TextDim, -1);

    checked_style_.set_border_color(Color::BorderSolid, -1);
    checked_style_.set_color(Color::White, -1);
    checked_style_.set_background_color(Color::WhiteA20, -1);
    hover_style_.set_border_color(Color::BorderHard, -1);
    checked_hover_style_.set_border_color(Color::Text, -1);
    focus_style_.set_border_color(Color::SecondaryA80, -1);
    add_style(&checked_style_, "checked");
    add_style(&hover_style_, "hover");
    add_style(&checked_hover_style_, {"checked", "hover"});
    add_style(&focus_style_, "focus");
}

ModEntryView::~ModEntryView() = default;

void ModEntryView::show_mod(const kestro::mods::ModDetails& details, const std::string& thumbnail_source, float opacity) {
    name_label_->set_text(details.display_name);
    description_label_->set_text(details.short_description);
    thumbnail_->set_src(thumbnail_source);
    set_opacity(opacity);
}

void ModEntryView::process_event(const Event& event) {
    if (event.type != EventType::Update || !is_style_enabled("focus")) return;
    focus_style_.set_color_rgba(get_pulse_color(750));
    apply_styles();
    queue_update();
}

ModEntryButton::ModEntryButton(ResourceId id, Element* parent, std::uint32_t index)
    : Element(id, parent,
              event_bit(EventType::Click) | event_bit(EventType::Focus) | event_bit(EventType::Hover) |
                  event_bit(EventType::Drag),
              "div", false),
      index_(index) {
    set_drag(Drag::Drag);
    enable_focus();
    view_ = get_current_context().create_element<ModEntryView>(this);
}

ModEntryButton::~ModEntryButton() = default;

void ModEntryButton::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Focus: {
        const bool gained = std::get<EventFocus>(event.variant).active;
        if (selected_callback_) selected_callback_(index_);
        view_->set_style_enabled("focus", gained);
        view_->queue_update();
        if (gained) scroll_into_view(false);
        break;
    }
    case EventType::Hover: view_->set_style_enabled("hover", std::get<EventHover>(event.variant).active); break;
    case EventType::Drag:
        if (dragged_callback_) dragged_callback_(index_, std::get<EventDrag>(event.variant));
        break;
    default: break;
    }
}

ModEntrySpacer::ModEntrySpacer(ResourceId id, Element* parent) : Element(id, parent, 0, "div", false) {
    set_border_width(kRuleWidth, Unit::Dp);
    set_border_color(Color::Transparent, -1);
    set_height(0, Unit::Dp);
    last_step_time_ = now_ns();
}

ModEntrySpacer::~ModEntrySpacer() = default;

void ModEntrySpacer::set_target_height(float height) {
    target_height_ = height;
    last_step_time_ = now_ns();
    if (std::fabs(height - current_height_) < 0.01f) {
        current_height_ = height;
        set_height(height, Unit::Dp);
    } else {
        queue_update();
    }
}

void ModEntrySpacer::set_height_now(float height) {
    current_height_ = height;
    target_height_ = height;
    set_height(height, Unit::Dp);
}

void ModEntrySpacer::set_highlighted(bool highlighted) {
    highlighted_ = highlighted;
    if (highlighted) {
        set_border_color(Color::PrimaryL, -1);
        set_background_color(Color::PrimaryL, 63);
    } else {
        set_border_color(Color::Transparent, -1);
        set_background_color(Color::Transparent, -1);
    }
}

void ModEntrySpacer::process_event(const Event& event) {
    if (event.type != EventType::Update) return;
    const std::int64_t now = now_ns();
    const double dt = std::max<double>(0, double(now - last_step_time_) / 1e9);
    last_step_time_ = now;
    const float step = float(1000 * dt);
    const float distance = target_height_ - current_height_;
    current_height_ += std::fabs(distance) <= step ? distance : (distance > 0 ? step : -step);
    set_height(current_height_, Unit::Dp);
    if (std::fabs(target_height_ - current_height_) < 0.01f) {
        current_height_ = target_height_;
        set_height(current_height_, Unit::Dp);
    } else {
        queue_update();
    }
}

// --- the menu ------------------------------------------------------------------------

ModMenu::ModMenu(ResourceId id, Element* parent) : Element(id, parent, 0, "div", false) {
    game_mod_id_ = get_game_mod_id();
    if (game_mod_id_.empty())
        throw std::runtime_error("ModMenu created before game mod ID was set. call update_game_mod_id() first.");
    g_current_menu = this;

    set_display(Display::Flex);
    set_position(Position::Relative);
    set_flex_with_basis(1, 1, 100, Unit::Percent);
    set_flex_direction(FlexDirection::Column);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::FlexStart);
    set_width(100, Unit::Percent);
    set_height(100, Unit::Percent);

    const ContextId context = get_current_context();
    body_ = context.create_element<Container>(this, FlexDirection::Row, JustifyContent::FlexStart, 0u);
    body_->set_as_navigation_container(NavigationType::Horizontal);
    body_->set_flex_with_basis(1, 1, 100, Unit::Percent);
    body_->set_width(100, Unit::Percent);
    body_->set_height(100, Unit::Percent);

    list_column_ = context.create_element<Container>(body_, FlexDirection::Column, JustifyContent::Center, 0u);
    list_column_->set_as_navigation_container(NavigationType::Vertical);
    list_column_->set_as_primary_focus(true);
    list_column_->set_display(Display::Block);
    list_column_->set_flex_basis(100, Unit::Percent);
    list_column_->set_align_items(AlignItems::Center);
    list_column_->set_height(100, Unit::Percent);
    list_column_->set_background_color(Color::BGShadow, -1);
    list_column_->set_border_bottom_left_radius(16, Unit::Dp);
    list_ = context.create_element<ScrollContainer>(list_column_, ScrollDirection::Vertical);

    details_panel_ = context.create_element<ModDetailsPanel>(body_);
    details_panel_->set_mod_toggled_callback([this](bool enabled) { mod_toggled(enabled); });
    details_panel_->set_mod_configure_pressed_callback([this] { mod_configure_requested(); });

    empty_placeholder_ = context.create_element<Container>(this, FlexDirection::Column, JustifyContent::SpaceBetween, 0u);
    empty_placeholder_->set_flex_with_basis(1, 1, 100, Unit::Percent);
    empty_placeholder_->set_display(Display::None);
    context.create_tagged_element(empty_placeholder_, 0, "div", false);
    context.create_element<Label>(empty_placeholder_, std::string("You have no mods. Go get some!"), LabelStyle::Header);
    context.create_tagged_element(empty_placeholder_, 0, "div", false);

    footer_ = context.create_element<Container>(this, FlexDirection::Row, JustifyContent::FlexStart, 0u);
    footer_->set_as_navigation_container(NavigationType::Horizontal);
    footer_->set_width(100, Unit::Percent);
    footer_->set_align_items(AlignItems::Center);
    footer_->set_background_color(Color::BGShadow, -1);
    footer_->set_border_top_width(kRuleWidth, Unit::Dp);
    footer_->set_border_top_color(Color::BorderSoft, -1);
    footer_->set_padding(20, Unit::Dp);
    footer_->set_gap(20, Unit::Dp);
    footer_->set_border_bottom_left_radius(16, Unit::Dp);
    footer_->set_border_bottom_right_radius(16, Unit::Dp);
    // Installing gets its action with the installer.
    install_button_ = context.create_element<Button>(footer_, std::string("Install Mods"), ButtonStyle::Primary, 72);
    Element* push = context.create_tagged_element(footer_, 0, "div", false);
    push->set_flex_grow(1);
    push->set_flex_shrink(0);
    refresh_button_ =
        context.create_element<IconButton>(footer_, std::string("icons/Reset.svg"), ButtonStyle::Secondary, 72);
    refresh_button_->add_pressed_callback([this] { refresh_mods(true); });
    open_folder_button_ =
        context.create_element<Button>(footer_, std::string("Open Mods Folder"), ButtonStyle::Tertiary, 72);
    open_folder_button_->add_pressed_callback([this] { open_mods_folder(); });

    drag_ghost_ = context.create_element<ModEntryView>(this);
    drag_ghost_->set_display(Display::None);
    drag_ghost_->set_position(Position::Absolute);
    drag_ghost_->set_style_enabled("checked", true);

    if (!modal_alive()) {
        const ContextId previous = try_close_current_context();
        g_config_modal = create_modal_context(ModalType::Default);
        if (previous != ContextId::null()) previous.open();
    }
    refresh_mods(false);
}

ModMenu::~ModMenu() {
    if (g_current_menu == this) g_current_menu = nullptr;
}

float ModMenu::entry_opacity(const std::string& mod_id) const {
    return kestro::mods_is_mod_enabled(mod_id) || kestro::mods_is_mod_auto_enabled(mod_id) ? 1.0f : 0.5f;
}

void ModMenu::request_refresh(bool rescan) {
    refresh_requested_ = true;
    refresh_rescan_ = rescan;
    queue_update();
}

void ModMenu::refresh_mods(bool rescan) {
    for (const std::string& name : thumbnail_names_) release_image(name);
    thumbnail_names_.clear();
    if (rescan && !kestro::is_game_started()) kestro::scan_mods();
    mod_details_ = kestro::mods_get_mod_details_for_game(game_mod_id_);
    create_mod_list();
}

void ModMenu::create_mod_list() {
    list_->clear_children();
    entry_buttons_.clear();
    spacers_.clear();
    selected_index_ = -1;
    const ContextId context = get_current_context();
    for (std::uint32_t i = 0; i < mod_details_.size(); i++) {
        const kestro::mods::ModDetails& details = mod_details_[i];
        const std::string source = get_mod_thumbnail_src(details);
        const std::vector<std::uint8_t> thumbnail = kestro::mods_get_mod_thumbnail(details.mod_id);
        if (!thumbnail.empty()) {
            queue_image_from_bytes(source, std::vector<char>(thumbnail.begin(), thumbnail.end()));
            thumbnail_names_.insert(source);
        }
        spacers_.push_back(context.create_element<ModEntrySpacer>(list_));
        auto* button = context.create_element<ModEntryButton>(list_, i);
        button->set_selected_callback([this](std::uint32_t index) { mod_selected(index); });
        button->set_dragged_callback([this](std::uint32_t index, const EventDrag& drag) { mod_dragged(index, drag); });
        button->get_view()->show_mod(details, source, entry_opacity(details.mod_id));
        entry_buttons_.push_back(button);
    }
    // The gap after the last card, and the end padding a drag opens.
    spacers_.push_back(context.create_element<ModEntrySpacer>(list_));
    spacers_.push_back(context.create_element<ModEntrySpacer>(list_));
    entry_tops_.assign(mod_details_.size(), 0.0f);
    if (mod_details_.empty()) {
        empty_placeholder_->set_display(Display::Flex);
        body_->set_display(Display::None);
    } else {
        body_->set_display(Display::Flex);
        empty_placeholder_->set_display(Display::None);
        mod_selected(0);
    }
}

void ModMenu::mod_selected(std::uint32_t index) {
    if (selected_index_ >= 0 && std::size_t(selected_index_) < entry_buttons_.size()) {
        ModEntryButton* previous = entry_buttons_[std::size_t(selected_index_)];
        previous->get_view()->set_style_enabled("checked", false);
        previous->set_as_primary_focus(false);
    }
    selected_index_ = static_cast<std::int32_t>(index);
    if (selected_index_ < 0 || index >= mod_details_.size()) return;
    const kestro::mods::ModDetails& details = mod_details_[index];
    const bool enabled = kestro::mods_is_mod_enabled(details.mod_id);
    const bool auto_enabled = kestro::mods_is_mod_auto_enabled(details.mod_id);
    const bool locked = auto_enabled || kestro::mods_has_known_issue(details.mod_id, details.version);
    const bool toggle_enabled = !locked && (details.runtime_toggleable || !kestro::is_game_started());
    const bool has_config = !kestro::mods_get_mod_config_schema(details.mod_id).options.empty();
    const std::int32_t issue = kestro::mods_get_known_issue(details.mod_id);
    details_panel_->set_mod_details(details, get_mod_thumbnail_src(details), enabled || auto_enabled, toggle_enabled, locked,
                                    has_config, issue);
    ModEntryButton* button = entry_buttons_[index];
    button->get_view()->set_style_enabled("checked", true);
    button->set_as_primary_focus(true);
}

void ModMenu::mod_toggled(bool enabled) {
    if (selected_index_ < 0 || std::size_t(selected_index_) >= mod_details_.size()) return;
    kestro::mods_enable_mod(mod_details_[std::size_t(selected_index_)].mod_id, enabled);
    // Switching one mod may switch the mods it needs.
    for (std::size_t i = 0; i < entry_buttons_.size(); i++)
        entry_buttons_[i]->get_view()->set_opacity(entry_opacity(mod_details_[i].mod_id));
}

ModEntrySpacer* ModMenu::target_spacer(std::uint32_t target, std::uint32_t dragged) const {
    // The hidden card takes no place: below it, the gap is the next spacer.
    return spacers_[target <= dragged ? target : target + 1];
}

void ModMenu::mod_dragged(std::uint32_t index, const EventDrag& drag) {
    if (index >= entry_buttons_.size()) return;
    ModEntryButton* button = entry_buttons_[index];
    switch (drag.phase) {
    case DragPhase::Start: {
        for (std::size_t i = 0; i < entry_buttons_.size(); i++) entry_tops_[i] = entry_buttons_[i]->get_offset_top();
        const float width = button->get_client_width();
        const float height = button->get_client_height();
        const float top = button->get_absolute_top();
        const float menu_top = get_absolute_top();
        button->set_display(Display::None);
        button->get_view()->set_style_enabled("focus", false);
        button->get_view()->queue_update();
        const kestro::mods::ModDetails& details = mod_details_[index];
        drag_ghost_->show_mod(details, get_mod_thumbnail_src(details), entry_opacity(details.mod_id));
        drag_ghost_->set_display(Display::Flex);
        drag_ghost_->set_left(0, Unit::Px);
        drag_ghost_->set_top(top - menu_top, Unit::Px);
        drag_ghost_->set_width(width, Unit::Px);
        drag_ghost_->set_height(height, Unit::Px);
        drag_start_y_ = drag.y;
        drag_start_top_ = top;
        drag_target_index_ = index;
        spacers_[index]->set_height_now(kCardHeight);
        spacers_[index]->set_highlighted(true);
        spacers_.back()->set_height_now(kCardHeight);
        break;
    }
    case DragPhase::Move: {
        const float dy = drag.y - drag_start_y_;
        const float menu_top = get_absolute_top();
        // The card follows the pointer but stays inside the list: never over
        // the tab bar above it nor the buttons below.
        const float list_top = list_->get_absolute_top() - menu_top;
        const float lowest = list_top + list_->get_client_height() - drag_ghost_->get_client_height();
        drag_ghost_->set_left(0, Unit::Px);
        drag_ghost_->set_top(std::clamp(drag_start_top_ + dy - menu_top, list_top, std::max(list_top, lowest)), Unit::Px);
        const float position = list_->get_scroll_top() + drag_start_top_ + dy - menu_top;
        std::uint32_t nearest = 0;
        while (nearest + 1 < entry_tops_.size() &&
               std::fabs(entry_tops_[nearest + 1] - position) < std::fabs(entry_tops_[nearest] - position))
            nearest++;
        if (nearest == drag_target_index_) break;
        ModEntrySpacer* old_spacer = target_spacer(drag_target_index_, index);
        old_spacer->set_target_height(0);
        old_spacer->set_highlighted(false);
        drag_target_index_ = nearest;
        ModEntrySpacer* new_spacer = target_spacer(nearest, index);
        new_spacer->set_target_height(kCardHeight);
        new_spacer->scroll_into_view(true);
        new_spacer->set_highlighted(true);
        break;
    }
    case DragPhase::End: {
        button->set_display(Display::Block);
        button->get_view()->set_style_enabled("checked", false);
        button->set_as_primary_focus(false);
        ModEntrySpacer* spacer = target_spacer(drag_target_index_, index);
        spacer->set_height_now(0);
        spacer->set_highlighted(false);
        drag_ghost_->set_display(Display::None);
        kestro::mods_set_mod_order(game_mod_id_, mod_details_[index].mod_id, drag_target_index_);
        mod_details_ = kestro::mods_get_mod_details_for_game(game_mod_id_);
        for (std::size_t i = 0; i < entry_buttons_.size() && i < mod_details_.size(); i++) {
            entry_buttons_[i]->get_view()->show_mod(mod_details_[i], get_mod_thumbnail_src(mod_details_[i]),
                                                    entry_opacity(mod_details_[i].mod_id));
        }
        mod_selected(drag_target_index_);
        if (drag_target_index_ + 1 < entry_buttons_.size()) entry_buttons_[drag_target_index_]->scroll_into_view(true);
        else spacers_.back()->scroll_into_view(true);
        spacers_.back()->set_height_now(0);
        break;
    }
    }
}

void ModMenu::mod_configure_requested() {
    if (selected_index_ < 0 || std::size_t(selected_index_) >= mod_details_.size() || !modal_alive()) return;
    const kestro::mods::ModDetails details = mod_details_[std::size_t(selected_index_)];
    kestro::config::Config* config = kestro::mods_get_mod_config(details.mod_id);
    if (config == nullptr) return;
    Modal* modal = g_config_modal;
    const ContextId modal_context = modal->get_context();
    const ContextId previous = try_close_current_context();
    modal_context.open();

    // The menu may be gone when the page closes (the tab switched meanwhile).
    modal->set_on_close_callback([config] {
        config->save_config();
        with_current_menu([&](ModMenu& menu) {
            menu.get_details_panel()->get_configure_button()->focus();
            const kestro::config::ConfigSchema schema = config->get_schema();
            for (const kestro::config::ConfigOption& option : schema.options) {
                if (menu.apply_texture_pack_option(option, config->get_option_value(option.id))) break;
            }
        });
    });

    // The page lies over the settings: its frame hides them wholly, where the
    // settings' own translucent frame lets the game show through.
    modal->get_frame()->set_background_color(theme::Color::Background1, -1);
    Container* left = modal->get_header()->left;
    left->set_padding(16, Unit::Dp);
    left->set_padding_left(20, Unit::Dp);
    left->set_gap(24, Unit::Dp);
    left->set_flex_with_basis(1, 1, 100, Unit::Percent);
    left->clear_children();
    auto* back = modal_context.create_element<Button>(left, std::string("Back"), ButtonStyle::Secondary, 48);
    back->add_pressed_callback([modal] { modal->close(); });
    modal_context.create_element<Label>(left, details.display_name, theme::Typography::Header3);
    modal->set_menu_action(
        MenuAction::Back,
        [modal, back, modal_context] {
            if (modal_context.get_focused_element() == back) modal->close();
            else back->focus();
        },
        "");
    modal->get_body()->clear_children();
    modal_context.create_element<ConfigPageOptionsMenu>(modal->get_body(), config, false);

    modal_context.close();
    if (previous != ContextId::null()) previous.open();
    modal->open();
    back->focus();
}

bool ModMenu::apply_texture_pack_option(const kestro::config::ConfigOption& option,
                                        const kestro::config::ConfigValue& value) {
    if (!option.is_texture_pack_toggle(true)) return false;
    if (selected_index_ < 0 || std::size_t(selected_index_) >= mod_details_.size()) return true;
    std::optional<bool> on;
    if (option.type == kestro::config::ConfigOptionType::Bool) {
        if (const bool* b = std::get_if<bool>(&value)) on = *b;
    } else if (option.type == kestro::config::ConfigOptionType::Enum) {
        if (const std::uint32_t* u = std::get_if<std::uint32_t>(&value)) on = *u != 0;
    }
    if (!on) return true;
    TexturePackHooks hooks;
    {
        std::lock_guard lock(g_hooks_mutex);
        hooks = g_texture_pack_hooks;
    }
    const std::string& mod_id = mod_details_[std::size_t(selected_index_)].mod_id;
    if (*on && hooks.enable_secondary_texture_pack) hooks.enable_secondary_texture_pack(mod_id);
    if (!*on && hooks.disable_secondary_texture_pack) hooks.disable_secondary_texture_pack(mod_id);
    return true;
}

void ModMenu::open_mods_folder() {
    // file:// followed by the absolute path, as the system's handlers take it.
    const std::string url = "file://" + std::filesystem::absolute(kestro::get_mods_folder()).string();
    OpenUrlFunction open = nullptr;
    {
        std::lock_guard lock(g_hooks_mutex);
        open = g_open_url;
    }
    if (open != nullptr) open(url.c_str());
    else SDL_OpenURL(url.c_str());
}

void ModMenu::process_event(const Event& event) {
    if (event.type != EventType::Update) return;
    if (refresh_requested_) {
        refresh_mods(refresh_rescan_);
        refresh_requested_ = false;
    }
    const bool started = kestro::is_game_started();
    if (started) {
        install_button_->set_enabled(false);
        refresh_button_->set_enabled(false);
    }
    if (selected_index_ < 0 || std::size_t(selected_index_) >= mod_details_.size()) return;
    const kestro::mods::ModDetails& details = mod_details_[std::size_t(selected_index_)];
    if (kestro::mods_is_mod_auto_enabled(details.mod_id) || kestro::mods_has_known_issue(details.mod_id, details.version) ||
        (!details.runtime_toggleable && started)) {
        details_panel_->disable_toggle();
    }
}

// --- process-wide --------------------------------------------------------------------

void request_mod_menu_refresh(bool rescan) {
    with_current_menu([&](ModMenu& menu) { menu.request_refresh(rescan); });
}

void queue_mod_menu_update() {
    with_current_menu([](ModMenu& menu) { menu.queue_update(); });
}

ModMenu* get_current_mod_menu() { return g_current_menu; }

Modal* get_mod_config_modal() { return modal_alive() ? g_config_modal : nullptr; }

void set_texture_pack_hooks(const TexturePackHooks& hooks) {
    std::lock_guard lock(g_hooks_mutex);
    g_texture_pack_hooks = hooks;
}

void set_open_url_function(OpenUrlFunction function) {
    std::lock_guard lock(g_hooks_mutex);
    g_open_url = function;
}

}  // namespace kestroui
