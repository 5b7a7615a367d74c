#include "kestroui/ui/elements/text_input.h"

namespace kestroui {

TextInput::TextInput(ResourceId id, Element* parent, bool text_visible)
    : Element(id, parent, event_bit(EventType::Focus) | event_bit(EventType::Text), "input", false) {
    if (!text_visible) set_attribute("type", "password");
    set_min_width(60, Unit::Dp);
    set_border_color(theme::Color::TextA50, -1);
    set_border_width(theme::border::width, Unit::Dp);
    set_padding(8 - theme::border::width, Unit::Dp);
    set_border_radius(theme::border::radius_sm, Unit::Dp);
    set_focusable(true);
    set_nav_auto(NavDirection::Up);
    set_nav_auto(NavDirection::Down);
    set_tab_index_auto();
    focus_style_.set_border_color(theme::Color::Primary, -1);
    add_style(&focus_style_, "focus");
}

void TextInput::set_text(std::string_view text) {
    text_ = text;
    set_attribute("value", text_);
}

void TextInput::add_text_changed_callback(std::function<void(const std::string&)> callback) {
    text_changed_callbacks_.push_back(std::move(callback));
}

void TextInput::process_event(const Event& event) {
    if (event.type == EventType::Text) {
        text_ = std::get<EventText>(event.variant).text;
        for (const auto& callback : text_changed_callbacks_) callback(text_);
    } else if (event.type == EventType::Focus) {
        const bool focused = std::get<EventFocus>(event.variant).active;
        if (on_focus_changed_) on_focus_changed_(focused);
        set_style_enabled("focus", focused);
    }
}

}  // namespace kestroui
