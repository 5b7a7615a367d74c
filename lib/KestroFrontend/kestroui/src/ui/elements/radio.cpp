#include "kestroui/ui/elements/radio.h"

#include "kestroui/ui/core/context_id.h"
#include "kestroui/ui/elements/borders.h"

namespace kestroui {

using theme::Color;

RadioOption::RadioOption(ResourceId id, Element* parent, std::string_view label, std::uint32_t index)
    : Element(id, parent,
              event_bit(EventType::Click) | event_bit(EventType::Focus) | event_bit(EventType::Hover) |
                  event_bit(EventType::Enable) | event_bit(EventType::Update) | event_bit(EventType::MouseButton),
              "label", true),
      index_(index) {
    enable_focus();
    set_text(label);
    set_cursor(Cursor::Pointer);
    set_typography(theme::Typography::LabelSM);
    set_border_color(Color::Text, 0);
    set_border_bottom_width(theme::border::width, Unit::Dp);
    set_color(Color::TextInactive, -1);
    set_padding_top(8, Unit::Dp);
    set_padding_bottom(8 - theme::border::width, Unit::Dp);
    set_text_transform(TextTransform::Uppercase);
    set_height_auto();
    set_opacity(1);
    hover_style_.set_color(Color::WhiteA80, -1);
    checked_style_.set_color(Color::White, -1);
    checked_style_.set_border_color(Color::Text, -1);
    focus_style_.set_border_color(Color::SecondaryA80, -1);
    disabled_style_.set_color(Color::TextInactive, -1);
    disabled_style_.set_opacity(0.5f);
    disabled_style_.set_cursor(Cursor::None);
    add_style(&hover_style_, "hover");
    add_style(&checked_style_, "checked");
    add_style(&focus_style_, "focus");
    add_style(&disabled_style_, "disabled");
}

void RadioOption::set_checked(bool checked) {
    set_style_enabled("checked", checked);
    set_as_primary_focus(checked);
}

void RadioOption::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Click:
        if (is_enabled() && on_pressed_) on_pressed_(index_);
        break;
    case EventType::Hover: set_style_enabled("hover", std::get<EventHover>(event.variant).active); break;
    case EventType::Focus: {
        const bool focused = std::get<EventFocus>(event.variant).active;
        set_style_enabled("focus", focused);
        if (focused) queue_update();
        if (on_focus_changed_) on_focus_changed_(focused);
        break;
    }
    case EventType::Enable: show_enabled_state(std::get<EventEnable>(event.variant).active); break;
    case EventType::Update:
        if (!is_style_enabled("focus")) return;
        focus_style_.set_color_rgba(get_pulse_color(750));
        apply_styles();
        queue_update();
        break;
    default: break;
    }
}

Radio::Radio(ResourceId id, Element* parent)
    : Container(id, parent, FlexDirection::Row, JustifyContent::FlexStart,
                event_bit(EventType::Focus) | event_bit(EventType::Enable) | event_bit(EventType::Update)) {
    set_gap(24, Unit::Dp);
    set_align_items(AlignItems::FlexStart);
    set_as_navigation_container(NavigationType::Horizontal);
}

void Radio::add_option(std::string_view label) {
    const auto index = static_cast<std::uint32_t>(options_.size());
    auto* option = get_current_context().create_element<RadioOption>(this, label, index);
    option->set_on_pressed([this, option](std::uint32_t pressed) {
        option->focus();
        set_index_internal(pressed, false, true);
    });
    option->set_on_focus_changed([this](bool focused) {
        if (on_focus_changed_) on_focus_changed_(focused);
    });
    options_.push_back(option);
    if (index == 0) {
        option->set_checked(true);
        selected_index_ = 0;
    } else {
        RadioOption* previous = options_[index - 1];
        previous->Element::set_nav(NavDirection::Right, *option->get_rml_element());
        option->Element::set_nav(NavDirection::Left, *previous->get_rml_element());
    }
}

void Radio::set_index_internal(std::uint32_t index, bool force, bool notify) {
    if (index == selected_index_ && !force) return;
    if (selected_index_ < options_.size()) options_[selected_index_]->set_checked(false);
    if (index < options_.size()) options_[index]->set_checked(true);
    selected_index_ = index;
    if (notify)
        for (const auto& callback : index_changed_callbacks_) callback(index);
}

void Radio::add_index_changed_callback(std::function<void(std::uint32_t)> callback) {
    index_changed_callbacks_.push_back(std::move(callback));
}

void Radio::set_input_value(const ElementValue& value) {
    if (std::holds_alternative<std::monostate>(value)) return;
    std::uint32_t index = 0;
    if (const auto* u = std::get_if<std::uint32_t>(&value)) index = *u;
    else if (const auto* f = std::get_if<float>(&value)) index = static_cast<std::uint32_t>(*f);
    else index = static_cast<std::uint32_t>(std::get<double>(value));
    set_index(index);
}

template <class Fn>
void Radio::forward_nav(NavDirection direction, Fn&& set) {
    set(static_cast<Element&>(*this));
    if (options_.empty()) return;
    if (direction == NavDirection::Up || direction == NavDirection::Down) {
        for (RadioOption* option : options_) set(static_cast<Element&>(*option));
    } else if (direction == NavDirection::Right) {
        set(static_cast<Element&>(*options_.back()));
    } else {
        set(static_cast<Element&>(*options_.front()));
    }
}

void Radio::set_nav_auto(NavDirection direction) {
    forward_nav(direction, [&](Element& e) { e.Element::set_nav_auto(direction); });
}
void Radio::set_nav_none(NavDirection direction) {
    forward_nav(direction, [&](Element& e) { e.Element::set_nav_none(direction); });
}
void Radio::set_nav(NavDirection direction, const Rml::Element& target) {
    forward_nav(direction, [&](Element& e) { e.Element::set_nav(direction, target); });
}
void Radio::set_nav_manual(NavDirection direction, const std::string& selector) {
    forward_nav(direction, [&](Element& e) { e.Element::set_nav_manual(direction, selector); });
}

void Radio::process_event(const Event& event) {
    if (event.type == EventType::Focus) {
        if (!options_.empty() && on_focus_changed_) on_focus_changed_(std::get<EventFocus>(event.variant).active);
    } else if (event.type == EventType::Enable) {
        const bool enabled = std::get<EventEnable>(event.variant).active;
        for (RadioOption* option : options_) option->set_enabled(enabled);
    }
}

}  // namespace kestroui
