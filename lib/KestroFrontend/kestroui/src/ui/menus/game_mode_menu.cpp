#include "kestroui/ui/menus/game_mode_menu.h"

#include "kestro/mods.h"
#include "kestro/runtime_state.h"
#include "kestroui/ui/core/context_id.h"
#include "kestroui/ui/elements/borders.h"
#include "kestroui/ui/elements/button.h"
#include "kestroui/ui/menus/game_mod_id.h"
#include "kestroui/ui/shown_contexts.h"
#include "kestroui/ui/ui_state.h"

namespace kestroui {

using theme::Color;

// --- one entry -----------------------------------------------------------------------

GameModeOption::GameModeOption(ResourceId id, Element* parent, std::function<void(const std::string&)> on_selected,
                               const std::string& game_mode_id, const std::string& name, const std::string& thumbnail_source)
    : Element(id, parent,
              event_bit(EventType::Click) | event_bit(EventType::Focus) | event_bit(EventType::Hover) |
                  event_bit(EventType::Update),
              "div", false),
      game_mode_id_(game_mode_id),
      on_selected_(std::move(on_selected)) {
    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Row);
    set_width(100, Unit::Percent);
    set_height(136, Unit::Dp);
    set_padding(8, Unit::Dp);
    set_border_left_width(2, Unit::Dp);
    set_border_color(Color::Transparent, -1);
    set_background_color(Color::Transparent, -1);
    set_cursor(Cursor::Pointer);
    set_color(Color::Text, -1);
    set_focusable(true);
    set_tab_index_auto();
    hover_style_.set_background_color(Color::Elevated, -1);
    add_style(&hover_style_, "hover");
    focus_style_.set_color(Color::SecondaryA80, -1);
    add_style(&focus_style_, {"focus"});

    const ContextId context = get_current_context();
    thumbnail_image_ = context.create_element<Image>(this, thumbnail_source);
    thumbnail_image_->set_width(120, Unit::Dp);
    thumbnail_image_->set_height(120, Unit::Dp);
    thumbnail_image_->set_min_width(120, Unit::Dp);
    thumbnail_image_->set_min_height(120, Unit::Dp);

    text_column_ = context.create_tagged_element(this, 0, "div", false);
    text_column_->set_display(Display::Flex);
    text_column_->set_flex_direction(FlexDirection::Column);
    text_column_->set_justify_content(JustifyContent::Center);
    text_column_->set_align_items(AlignItems::FlexStart);
    text_column_->set_width_auto();
    text_column_->set_margin_left(16, Unit::Dp);
    text_column_->set_padding_top(8, Unit::Dp);
    text_column_->set_padding_bottom(8, Unit::Dp);
    text_column_->set_height(120, Unit::Dp);
    text_column_->set_max_height(120, Unit::Dp);
    text_column_->set_overflow_y(Overflow::Hidden);
    name_label_ = context.create_element<Label>(text_column_, name, theme::Typography::Header2);
}

GameModeOption::~GameModeOption() = default;

void GameModeOption::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Click: on_selected_(game_mode_id_); break;
    case EventType::Focus:
        set_style_enabled("focus", std::get<EventFocus>(event.variant).active);
        scroll_into_view(!instant_scroll_);
        instant_scroll_ = false;
        queue_update();
        break;
    case EventType::Hover: set_style_enabled("hover", std::get<EventHover>(event.variant).active); break;
    case EventType::Update:
        if (!is_style_enabled("focus")) break;
        focus_style_.set_color_rgba(get_pulse_color(750));
        apply_styles();
        queue_update();
        break;
    default: break;
    }
}

// --- the menu ------------------------------------------------------------------------

GameModeMenu::GameModeMenu(ResourceId id, Element* parent)
    : Element(id, parent, event_bit(EventType::MenuAction), "div", false) {
    set_display(Display::Flex);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::Center);
    set_position(Position::Absolute);
    set_left(0, Unit::Dp);
    set_top(0, Unit::Dp);
    set_height(100, Unit::Percent);
    set_width(100, Unit::Percent);
    set_background_color(Color::ModalOverlay, -1);

    const ContextId context = get_current_context();
    content_ = context.create_tagged_element(this, 0, "div", false);
    content_->set_position(Position::Relative);
    content_->set_height_auto();
    content_->set_width(100, Unit::Percent);
    content_->set_max_width(1376, Unit::Dp);
    content_->set_as_navigation_container(NavigationType::Vertical);

    Element* header = context.create_tagged_element(content_, 0, "div", false);
    header->set_display(Display::Flex);
    header->set_align_items(AlignItems::Center);
    header->set_justify_content(JustifyContent::Center);
    header->set_height(112, Unit::Dp);
    header->set_width(100, Unit::Percent);
    header->set_gap(16, Unit::Dp);
    context.create_element<Label>(header, std::string("Select Game Mode"), theme::Typography::Header3);

    Element* scroll = context.create_tagged_element(content_, 0, "div", false);
    scroll->set_position(Position::Relative);
    scroll->set_height_auto();
    scroll->set_max_height(612, Unit::Dp);
    scroll->set_width(100, Unit::Percent);
    scroll->set_overflow_y(Overflow::Scroll);

    option_list_ = context.create_tagged_element(scroll, 0, "div", false);
    option_list_->set_position(Position::Relative);
    option_list_->set_height_auto();
    option_list_->set_width(100, Unit::Percent);
    option_list_->set_as_navigation_container(NavigationType::Vertical);

    Element* footer = context.create_tagged_element(content_, 0, "div", false);
    footer->set_display(Display::Flex);
    footer->set_justify_content(JustifyContent::SpaceBetween);
    footer->set_align_items(AlignItems::Center);
    footer->set_height(112, Unit::Dp);
    footer->set_width(100, Unit::Percent);
    footer->set_as_navigation_container(NavigationType::Horizontal);

    Element* left = context.create_tagged_element(footer, 0, "div", false);
    left->set_flex_grow(1);
    left->set_flex_shrink(1);
    left->set_flex_basis_auto();
    left->set_display(Display::Flex);
    left->set_flex_direction(FlexDirection::Row);
    left->set_justify_content(JustifyContent::FlexStart);
    left->set_align_items(AlignItems::Center);
    auto* back = context.create_element<Button>(left, std::string("Go back"), ButtonStyle::Basic, 48);
    back->set_width_auto();
    back->set_white_space(WhiteSpace::Nowrap);
    back->add_pressed_callback([this] { go_back(); });
}

GameModeMenu::~GameModeMenu() { release_thumbnails(); }

std::string GameModeMenu::game_thumbnail_source(const std::string& game_id) { return "?/game/" + game_id + "/thumb"; }

std::string GameModeMenu::mod_thumbnail_source(const std::string& mod_id) { return "?/mods/" + mod_id + "/thumb"; }

void GameModeMenu::set_game(const std::string& game_id, const std::string& display_name, ByteSpan thumbnail) {
    game_id_ = game_id;
    display_name_ = display_name;
    thumbnail_ = thumbnail;
    show();
    option_list_->clear_children();
    options_.clear();
    rebuild_requested_ = true;
    queue_update();
}

void GameModeMenu::release_thumbnails() {
    for (const std::string& source : loaded_thumbnails_) release_image(source);
    loaded_thumbnails_.clear();
}

void GameModeMenu::load_thumbnail(const std::string& source, const std::vector<char>& bytes) {
    if (bytes.empty()) return;
    queue_image_from_bytes(source, bytes);
    loaded_thumbnails_.insert(source);
}

void GameModeMenu::make_options() {
    release_thumbnails();
    const auto selected = [this](const std::string& game_mode_id) {
        focus_game_mode_id_ = game_mode_id;
        start_with_game_mode();
    };
    focus_game_mode_id_.clear();
    const std::string latest = kestro::mods_get_latest_game_mode();
    const ContextId context = get_current_context();

    const std::string game_source = game_thumbnail_source(game_id_);
    load_thumbnail(game_source, std::vector<char>(thumbnail_.begin(), thumbnail_.end()));
    auto* game_option =
        context.create_element<GameModeOption>(option_list_, selected, std::string(), display_name_, game_source);
    options_.push_back(game_option);

    bool found = false;
    for (const kestro::mods::ModDetails& details : kestro::mods_get_mod_details_for_game(get_game_mod_id())) {
        if (!details.custom_gamemode) continue;
        if (!kestro::mods_is_mod_enabled(details.mod_id) && !kestro::mods_is_mod_auto_enabled(details.mod_id)) continue;
        const std::vector<std::uint8_t> thumbnail = kestro::mods_get_mod_thumbnail(details.mod_id);
        const std::string source = mod_thumbnail_source(details.mod_id);
        load_thumbnail(source, std::vector<char>(thumbnail.begin(), thumbnail.end()));
        auto* option =
            context.create_element<GameModeOption>(option_list_, selected, details.mod_id, details.display_name, source);
        options_.push_back(option);
        if (details.mod_id == latest) {
            option->set_instant_scroll(true);
            option->focus();
            found = true;
        }
    }
    if (found && !latest.empty()) {
        focus_game_mode_id_ = latest;
    } else {
        game_option->set_instant_scroll(true);
        game_option->focus();
    }
}

void GameModeMenu::go_back() {
    LauncherMenu* launcher = get_launcher_menu();
    if (launcher == nullptr) return;
    if (GameModeMenu* menu = launcher->get_game_mode_menu()) {
        menu->hide();
        menu->release_thumbnails();
    }
    GameOptionsMenu* options = launcher->get_game_options_menu();
    if (options == nullptr) return;
    options->show();
    if (GameOption* first = options->get_start_game_or_load_rom_option()) first->focus();
}

void GameModeMenu::start_with_game_mode() {
    go_back();
    kestro::start_game(game_id_, focus_game_mode_id_);
    hide_all_contexts();
}

void GameModeMenu::process_event(const Event& event) {
    if (event.type == EventType::MenuAction) {
        const MenuAction action = std::get<EventMenuAction>(event.variant).action;
        if (action == MenuAction::Back || action == MenuAction::Toggle) go_back();
        return;
    }
    if (event.type != EventType::Update) return;
    if (rebuild_requested_) {
        make_options();
        rebuild_requested_ = false;
        focus_countdown_ = 2;
        queue_update();
        return;
    }
    if (focus_countdown_ <= 0) return;
    if (--focus_countdown_ > 0) {
        queue_update();
        return;
    }
    for (GameModeOption* option : options_) {
        if (option->get_game_mode_id() != focus_game_mode_id_) continue;
        option->scroll_into_view(false);
        break;
    }
}

}  // namespace kestroui
