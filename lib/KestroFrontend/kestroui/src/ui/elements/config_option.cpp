#include "kestroui/ui/elements/config_option.h"

#include "kestroui/ui/core/context_id.h"
#include "kestroui/ui/elements/radio.h"
#include "kestroui/ui/elements/slider.h"
#include "kestroui/ui/elements/text_input.h"
#include "kestroui/ui/elements/toggle.h"

namespace kestroui {

using kestro::config::ConfigValue;

ConfigOptionElement::ConfigOptionElement(ResourceId id, Element* parent, std::string option_id, std::size_t option_index,
                                         const kestro::config::Config* config, OptionValueCallback on_value_change,
                                         OptionFocusCallback on_focus)
    : Element(id, parent, event_bit(EventType::Focus) | event_bit(EventType::Hover), "div", false),
      option_id_(std::move(option_id)),
      option_index_(option_index),
      config_(config),
      on_value_change_(std::move(on_value_change)),
      on_focus_(std::move(on_focus)) {
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_flex_direction(FlexDirection::Column);
    set_align_items(AlignItems::FlexStart);
    set_justify_content(JustifyContent::FlexStart);
    set_padding(12, Unit::Dp);
    set_height_auto();
    set_width(100, Unit::Percent);
    set_as_navigation_container(NavigationType::Grid);
    // The description shows wherever the pointer is over the row: its name,
    // its widget or the space between.
    set_hovered_through_descendants(true);

    const std::string& name = option().name;
    name_label_ = get_current_context().create_element<Label>(this, name, theme::Typography::LabelMD);
    if (name.empty()) set_padding_top(0, Unit::Dp);
    else name_label_->set_margin_bottom(8, Unit::Dp);
    show_hidden_state();
}

bool ConfigOptionElement::show_hidden_state() {
    const bool hidden = config_->is_option_hidden(option_index_);
    set_display(hidden ? Display::None : Display::Flex);
    set_enabled(!hidden);
    return hidden;
}

void ConfigOptionElement::update_hidden() {
    // Showing the row enables it again: a row whose own disabled state lives
    // on the row (a number) takes it back from the config.
    if (!show_hidden_state()) update_disabled();
}

ConfigValue ConfigOptionElement::shown_value() const {
    return config_->requires_confirmation ? config_->get_temp_option_value(option_id_)
                                          : config_->get_option_value(option_id_);
}

std::function<void(bool)> ConfigOptionElement::focus_reporter() {
    return [this](bool focused) {
        if (focused) on_focus_(option_id_);
    };
}

void ConfigOptionElement::process_event(const Event& event) {
    if (event.type == EventType::Focus && std::get<EventFocus>(event.variant).active) {
        on_focus_(option_id_);
        scroll_into_view(false);
    } else if (event.type == EventType::Hover && std::get<EventHover>(event.variant).active) {
        on_focus_(option_id_);
    }
}

ConfigOptionEnum::ConfigOptionEnum(ResourceId id, Element* parent, std::string option_id, std::size_t option_index,
                                   const kestro::config::Config* config, OptionValueCallback on_value_change,
                                   OptionFocusCallback on_focus)
    : ConfigOptionElement(id, parent, std::move(option_id), option_index, config, std::move(on_value_change),
                          std::move(on_focus)) {
    const ContextId context = get_current_context();
    Element* line = context.create_tagged_element(this, 0, "div", false);
    line->set_display(Display::Flex);
    line->set_flex_direction(FlexDirection::Row);
    line->set_align_items(AlignItems::Center);
    line->set_justify_content(JustifyContent::FlexStart);
    line->set_width(100, Unit::Percent);
    line->set_gap(12, Unit::Dp);
    name_label_->set_margin_bottom(4, Unit::Dp);

    radio_ = context.create_element<Radio>(line);
    radio_->set_focus_callback(focus_reporter());
    radio_->add_index_changed_callback([this](std::uint32_t position) {
        const auto& choices = std::get<kestro::config::ConfigOptionEnumData>(option().data).options;
        if (position < choices.size()) on_value_change_(option_id_, ConfigValue(choices[position].value));
    });
    status_label_ = context.create_element<Label>(line, std::string(), theme::Typography::LabelXSM);
    // Small text: the light primary reads at 4.5:1 on the dark ground.
    status_label_->set_color(theme::Color::PrimaryL, -1);
    for (const auto& choice : std::get<kestro::config::ConfigOptionEnumData>(option().data).options)
        radio_->add_option(choice.name);
    update_value();
    update_status_text();
    update_disabled_values();
}

void ConfigOptionEnum::update_value() {
    const std::uint32_t value = std::get<std::uint32_t>(shown_value());
    const auto& choices = std::get<kestro::config::ConfigOptionEnumData>(option().data).options;
    std::uint32_t position = 0;
    while (position < choices.size() && choices[position].value != value) ++position;
    radio_->set_index(position);
}

void ConfigOptionEnum::update_disabled() { update_disabled_values(); }

void ConfigOptionEnum::update_disabled_values() {
    const auto& choices = std::get<kestro::config::ConfigOptionEnumData>(option().data).options;
    if (choices.empty()) return;
    const bool disabled = config_->is_option_disabled(option_index_);
    const auto& buttons = radio_->get_options();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->set_enabled(!disabled && !config_->is_enum_value_disabled(option_index_, static_cast<std::uint32_t>(i)));
}

void ConfigOptionEnum::update_status_text() { status_label_->set_text(config_->get_option_status_text(option_index_)); }

ConfigOptionNumber::ConfigOptionNumber(ResourceId id, Element* parent, std::string option_id, std::size_t option_index,
                                       const kestro::config::Config* config, OptionValueCallback on_value_change,
                                       OptionFocusCallback on_focus)
    : ConfigOptionElement(id, parent, std::move(option_id), option_index, config, std::move(on_value_change),
                          std::move(on_focus)) {
    const auto& number = std::get<kestro::config::ConfigOptionNumberData>(option().data);
    slider_ = get_current_context().create_element<Slider>(this, number.percent ? SliderType::Percent : SliderType::Double);
    slider_->set_width(100, Unit::Percent);
    slider_->set_max_width(512, Unit::Dp);
    slider_->set_min_value(number.min);
    slider_->set_max_value(number.max);
    slider_->set_step_value(number.step);
    slider_->set_precision(number.precision);
    slider_->add_value_changed_callback([this](double value) { on_value_change_(option_id_, ConfigValue(value)); });
    slider_->set_focus_callback(focus_reporter());
    update_value();
    update_disabled();
}

void ConfigOptionNumber::update_value() { slider_->set_value(std::get<double>(shown_value())); }

void ConfigOptionNumber::update_disabled() { set_enabled(!config_->is_option_disabled(option_index_)); }

ConfigOptionString::ConfigOptionString(ResourceId id, Element* parent, std::string option_id, std::size_t option_index,
                                       const kestro::config::Config* config, OptionValueCallback on_value_change,
                                       OptionFocusCallback on_focus)
    : ConfigOptionElement(id, parent, std::move(option_id), option_index, config, std::move(on_value_change),
                          std::move(on_focus)) {
    name_label_->set_margin_bottom(4, Unit::Dp);
    text_input_ = get_current_context().create_element<TextInput>(this, true);
    text_input_->set_width(100, Unit::Percent);
    text_input_->set_max_width(100, Unit::Percent);
    update_value();
    text_input_->add_text_changed_callback(
        [this](const std::string& text) { on_value_change_(option_id_, ConfigValue(text)); });
    text_input_->set_focus_callback(focus_reporter());
}

void ConfigOptionString::update_value() { text_input_->set_text(std::get<std::string>(shown_value())); }

void ConfigOptionString::update_disabled() { text_input_->set_enabled(!config_->is_option_disabled(option_index_)); }

ConfigOptionBool::ConfigOptionBool(ResourceId id, Element* parent, std::string option_id, std::size_t option_index,
                                   const kestro::config::Config* config, OptionValueCallback on_value_change,
                                   OptionFocusCallback on_focus)
    : ConfigOptionElement(id, parent, std::move(option_id), option_index, config, std::move(on_value_change),
                          std::move(on_focus)) {
    name_label_->set_margin_bottom(4, Unit::Dp);
    toggle_ = get_current_context().create_element<Toggle>(this, false);
    update_value();
    toggle_->add_checked_callback([this](bool checked) { on_value_change_(option_id_, ConfigValue(checked)); });
}

void ConfigOptionBool::update_value() { toggle_->set_checked(std::get<bool>(shown_value())); }

void ConfigOptionBool::update_disabled() { toggle_->set_enabled(!config_->is_option_disabled(option_index_)); }

}  // namespace kestroui
