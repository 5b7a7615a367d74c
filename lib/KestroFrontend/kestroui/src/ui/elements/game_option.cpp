#include "kestroui/ui/elements/game_option.h"

#include "kestroui/ui/core/context_id.h"
#include "kestroui/ui/elements/borders.h"

namespace kestroui {

using theme::Color;

GameOption::GameOption(ResourceId id, Element* parent, const std::string& text, std::function<void()> pressed_callback,
                       GameOptionsMenuLayout layout)
    : Element(id, parent,
              event_bit(EventType::Click) | event_bit(EventType::Focus) | event_bit(EventType::Hover) |
                  event_bit(EventType::Enable),
              "button", false),
      name_(text),
      pressed_callback_(std::move(pressed_callback)) {
    set_opacity(1);
    set_cursor(Cursor::Pointer);
    enable_focus();
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_align_items(AlignItems::Center);
    switch (layout) {
    case GameOptionsMenuLayout::Left: set_justify_content(JustifyContent::FlexStart); break;
    case GameOptionsMenuLayout::Center: set_justify_content(JustifyContent::Center); break;
    case GameOptionsMenuLayout::Right: set_justify_content(JustifyContent::FlexEnd); break;
    }
    set_height_auto();
    disabled_style_.set_tab_index_none();
    disabled_style_.set_cursor(Cursor::None);
    label_ = get_current_context().create_element<Label>(this, text, theme::Typography::LabelLG);
    apply_option_styles();
}

GameOption::~GameOption() = default;

void GameOption::apply_option_styles() {
    set_width(100, Unit::Percent);
    set_padding(16, Unit::Dp);
    set_border_radius(theme::border::radius_sm, Unit::Dp);
    set_background_color(Color::Transparent, -1);
    set_color(Color::TextDim, -1);
    // The label inherits the text colour, so the states recolour it.
    hover_style_.set_background_color(Color::Elevated, -1);
    hover_style_.set_color(Color::TextActive, -1);
    focus_style_.set_background_color(Color::Elevated, -1);
    focus_style_.set_color(Color::TextActive, -1);
    for (Style* style : {&disabled_style_, &hover_disabled_style_}) {
        style->set_opacity(0.5f);
        style->set_background_color(Color::Transparent, -1);
    }
    add_style(&hover_style_, "hover");
    add_style(&focus_style_, "focus");
    add_style(&disabled_style_, "disabled");
    add_style(&hover_disabled_style_, {"hover", "disabled"});
}

void GameOption::set_name(const std::string& text) {
    name_ = text;
    label_->set_text(text);
}

void GameOption::set_pressed_callback(std::function<void()> callback) { pressed_callback_ = std::move(callback); }

void GameOption::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Click:
        if (is_enabled()) pressed_callback_();
        break;
    case EventType::Focus: {
        const bool focused = std::get<EventFocus>(event.variant).active;
        set_style_enabled("focus", focused);
        if (focused) queue_update();
        break;
    }
    case EventType::Hover: set_style_enabled("hover", std::get<EventHover>(event.variant).active && is_enabled()); break;
    case EventType::Enable: {
        const bool enabled = std::get<EventEnable>(event.variant).active;
        set_style_enabled("disabled", !enabled);
        set_cursor(enabled ? Cursor::Pointer : Cursor::None);
        set_focusable(enabled);
        break;
    }
    case EventType::Update:
        if (!is_style_enabled("focus")) break;
        focus_style_.set_color_rgba(get_pulse_color(750));
        apply_styles();
        queue_update();
        break;
    default: break;
    }
}

}  // namespace kestroui
