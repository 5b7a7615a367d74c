#include "kestroui/ui/menus/config_page_options.h"

#include <cstdio>

#include "kestroui/config/config_registry.h"
#include "kestroui/config/graphics_config.h"
#include "kestroui/ui/core/context_id.h"

namespace kestroui {

using kestro::config::ConfigOptionType;
using kestro::config::OptionUpdateType;

ConfigPageOptionsMenu::ConfigPageOptionsMenu(ResourceId id, Element* parent, kestro::config::Config* config,
                                             bool allow_markup)
    : ConfigPage(id, parent, event_bit(EventType::Hover) | event_bit(EventType::Update) | event_bit(EventType::MenuAction)),
      config_(config),
      allow_markup_(allow_markup) {
    set_as_navigation_container(NavigationType::Vertical);
    render_config_options();

    description_ = get_current_context().create_tagged_element(body->right, 0, "p", true);
    description_->set_typography(theme::Typography::Body);
    description_->set_line_height(28, Unit::Dp);
    description_->set_padding(8, Unit::Dp);
    set_description_text(std::string());

    if (config_->requires_confirmation) render_confirmation_footer();
}

template <typename Row>
ConfigOptionElement* ConfigPageOptionsMenu::make_row(Element* list, const std::string& option_id, std::size_t index) {
    return get_current_context().create_element<Row>(list, option_id, index, config_, on_option_value_change_,
                                                     on_option_focus_);
}

void ConfigPageOptionsMenu::render_config_options() {
    Element* column = body->left;
    column->clear_children();
    column->set_padding(0, Unit::Dp);
    column->set_display(Display::Block);
    column->set_position(Position::Relative);
    column->set_height(100, Unit::Percent);

    const ContextId context = get_current_context();
    Element* list = context.create_tagged_element(column, 0, "div", false);
    list->set_display(Display::Block);
    list->set_width(100, Unit::Percent);
    list->set_min_height(100, Unit::Percent);
    list->set_max_height(100, Unit::Percent);
    list->set_padding(16, Unit::Dp);
    list->set_overflow_y(Overflow::Auto);
    list->set_as_navigation_container(NavigationType::Vertical);

    option_elements_.clear();
    on_option_focus_ = [this](const std::string& option_id) { show_option_description(option_id); };
    on_option_value_change_ = [this](const std::string& option_id, kestro::config::ConfigValue value) {
        on_option_value_changed(option_id, std::move(value));
    };

    const auto& options = config_->get_schema().options;
    for (std::size_t index = 0; index < options.size(); ++index) {
        const kestro::config::ConfigOption& option = options[index];
        ConfigOptionElement* row = nullptr;
        switch (option.type) {
        case ConfigOptionType::Enum: row = make_row<ConfigOptionEnum>(list, option.id, index); break;
        case ConfigOptionType::Number: row = make_row<ConfigOptionNumber>(list, option.id, index); break;
        case ConfigOptionType::String: row = make_row<ConfigOptionString>(list, option.id, index); break;
        case ConfigOptionType::Bool: row = make_row<ConfigOptionBool>(list, option.id, index); break;
        }
        // An option of no known type has nothing to edit it with: no row.
        if (!row) continue;
        row->update_disabled();
        row->update_hidden();
        option_elements_.push_back(row);

        if (const config::OptionButton* extra = config::find_option_button(option.id)) {
            auto* button = context.create_element<Button>(list, extra->label, ButtonStyle::Secondary, 32);
            button->set_width(240, Unit::Dp);
            button->set_margin_bottom(16, Unit::Dp);
            button->add_pressed_callback([option_id = option.id] {
                // Looked up again: the registry may have replaced the entry.
                if (const config::OptionButton* current = config::find_option_button(option_id)) current->callback();
            });
        }
    }
}

void ConfigPageOptionsMenu::render_confirmation_footer() {
    Element* bar = show_footer();
    bar->set_as_navigation_container(NavigationType::Horizontal);
    apply_button_ =
        get_current_context().create_element<Button>(footer->right, std::string("Apply"), ButtonStyle::Secondary, 72);
    apply_button_->set_enabled(false);
    apply_button_->set_as_primary_focus(true);
    apply_button_->add_pressed_callback([this] {
        config_->save_config();
        apply_button_->set_enabled(config_->is_dirty());
    });
}

void ConfigPageOptionsMenu::set_description_text(const std::string& text) {
    if (allow_markup_) description_->set_text_unescaped(text);
    else description_->set_text(text);
}

void ConfigPageOptionsMenu::show_option_description(const std::string& option_id) {
    description_option_id_ = option_id;
    const auto& by_id = config_->get_schema().options_by_id;
    const auto it = by_id.find(option_id);
    // The config's own out-of-range error for an unknown id.
    if (it == by_id.end()) (void)config_->get_option_by_id(option_id);
    set_description_text(config_->get_option_description(it->second));
}

void ConfigPageOptionsMenu::on_option_value_changed(const std::string& option_id, kestro::config::ConfigValue value) {
    config_->set_option_value(option_id, value);
    if (config_->requires_confirmation && apply_button_) apply_button_->set_enabled(config_->is_dirty());
}

void ConfigPageOptionsMenu::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Update:
        if (apply_button_ && apply_button_->is_enabled() != config_->is_dirty())
            apply_button_->set_enabled(config_->is_dirty());
        process_option_updates();
        break;
    case EventType::Hover:
        if (!std::get<EventHover>(event.variant).active) set_description_text(std::string());
        break;
    case EventType::MenuAction:
        if (std::get<EventMenuAction>(event.variant).action == MenuAction::Apply && config_->requires_confirmation)
            config_->save_config();
        break;
    default: break;
    }
}

void ConfigPageOptionsMenu::process_option_updates() {
    queue_update();
    config::update_aspect_ratio_option();
    const std::vector<kestro::config::ConfigOptionUpdate> records = config_->take_pending_option_updates();
    for (const kestro::config::ConfigOptionUpdate& record : records) {
        const std::string& option_id = config_->get_option_by_index(record.option_index).id;
        ConfigOptionElement* row = nullptr;
        for (ConfigOptionElement* candidate : option_elements_)
            if (candidate->get_option_id() == option_id) row = candidate;
        if (!row) {
            std::printf("Failed to update conf option: '%s'\n", option_id.c_str());
            continue;
        }
        auto* enum_row = dynamic_cast<ConfigOptionEnum*>(row);
        for (const OptionUpdateType kind : record.updates) {
            switch (kind) {
            case OptionUpdateType::Disabled: row->update_disabled(); break;
            case OptionUpdateType::Hidden: row->update_hidden(); break;
            case OptionUpdateType::StatusText:
                if (enum_row) enum_row->update_status_text();
                break;
            case OptionUpdateType::EnumDisabledValues:
                if (enum_row) enum_row->update_disabled_values();
                break;
            case OptionUpdateType::Value: row->update_value(); break;
            case OptionUpdateType::Description:
                if (description_ && description_option_id_ == option_id)
                    set_description_text(config_->get_option_description(record.option_index));
                break;
            }
        }
    }
}

}  // namespace kestroui
