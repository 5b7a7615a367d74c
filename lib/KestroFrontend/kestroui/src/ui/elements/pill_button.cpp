#include "kestroui/ui/elements/pill_button.h"

#include "kestroui/ui/core/context_id.h"
#include "kestroui/ui/elements/borders.h"

namespace kestroui {

using theme::Color;

PillButton::PillButton(ResourceId id, Element* parent, const std::string& text, const std::string& icon_source,
                       ButtonStyle style, int size)
    : Element(id, parent,
              event_bit(EventType::Click) | event_bit(EventType::Focus) | event_bit(EventType::Hover) |
                  event_bit(EventType::Enable),
              "button", false),
      button_style_(style) {
    constexpr float b = theme::border::width;
    const float height = static_cast<float>(size) - 2 * b;
    enable_focus();
    set_display(Display::Flex);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::Center);
    set_min_width(height, Unit::Dp);
    set_width_auto();
    const float padding = size == 32 ? 6.0f : size == 20 ? 2.0f : 16.0f;
    set_padding_left(padding, Unit::Dp);
    set_padding_right(padding, Unit::Dp);
    set_height(height, Unit::Dp);
    set_min_height(height, Unit::Dp);
    set_max_height(height, Unit::Dp);
    set_border_width(b, Unit::Dp);
    set_border_radius(height / 2, Unit::Dp);
    set_border_color(Color::Transparent, -1);
    set_cursor(Cursor::Pointer);
    set_color(Color::TextDim, -1);
    set_tab_index_auto();
    set_opacity(1);
    hover_style_.set_color(Color::Text, -1);
    focus_style_.set_color(Color::Text, -1);
    disabled_style_.set_color(Color::TextDim, -1);
    disabled_style_.set_cursor(Cursor::None);
    disabled_style_.set_opacity(0.5f);
    hover_disabled_style_.set_color(Color::TextDim, -1);

    const ContextId context = get_current_context();
    auto* focus_border = context.create_element<FocusBorder>(this, true);
    focus_border->set_border_radius(height / 2 + 4 * b, Unit::Dp);
    if (!icon_source.empty()) {
        icon_ = context.create_element<Svg>(this, icon_source);
        const float icon_size = size == 20 ? 16.0f : size == 32 ? 12.0f : size == 72 ? 40.0f : 32.0f;
        icon_->set_height(icon_size, Unit::Dp);
        icon_->set_image_color(Color::TextDim, -1);
    }
    if (!text.empty()) {
        label_ = context.create_element<Label>(this, text, LabelStyle::Large);
        if (icon_) label_->set_margin_left(8, Unit::Dp);
    }
    set_style(style);
}

void PillButton::set_style(ButtonStyle style) {
    button_style_ = style;
    switch (style) {
    case ButtonStyle::Primary: apply_style_colors(Color::Primary, false, false); break;
    case ButtonStyle::Secondary: apply_style_colors(Color::Secondary, false, false); break;
    case ButtonStyle::Tertiary: apply_style_colors(Color::Text, false, false); break;
    case ButtonStyle::Success: apply_style_colors(Color::Success, false, false); break;
    case ButtonStyle::Warning: apply_style_colors(Color::Warning, false, false); break;
    case ButtonStyle::Danger: apply_style_colors(Color::Danger, false, false); break;
    case ButtonStyle::Basic: apply_style_colors(Color::Text, true, false); break;
    default: break;
    }
}

void PillButton::apply_style_colors(theme::Color color, bool basic, bool colored_text) {
    colored_text_ = colored_text;
    set_border_color(color, basic ? 0 : 204);
    set_background_color(color, basic ? 0 : 13);
    for (Style* state : {&hover_style_, &focus_style_}) {
        state->set_border_color(color, basic ? 77 : 255);
        state->set_background_color(color, 77);
    }
    if (colored_text) {
        set_color(color, -1);
        if (icon_) icon_->set_image_color(color, -1);
    }
    if (!styles_attached_) {
        add_style(&hover_style_, "hover");
        add_style(&focus_style_, "focus");
        add_style(&disabled_style_, "disabled");
        add_style(&hover_disabled_style_, {"hover", "disabled"});
        styles_attached_ = true;
    }
    apply_styles();
}

void PillButton::add_pressed_callback(std::function<void()> callback) { pressed_callbacks_.push_back(std::move(callback)); }

void PillButton::dim_icon(bool bright) {
    if (icon_ && !colored_text_) icon_->set_image_color(bright ? Color::Text : Color::TextDim, -1);
}

void PillButton::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Click:
        if (!is_enabled()) return;
        // A callback may destroy the button: run a copy.
        for (const auto callbacks = pressed_callbacks_; const auto& callback : callbacks) callback();
        break;
    case EventType::Focus: {
        const bool focused = std::get<EventFocus>(event.variant).active;
        set_style_enabled("focus", focused);
        dim_icon(focused);
        break;
    }
    case EventType::Hover: {
        const bool hovered = std::get<EventHover>(event.variant).active && is_enabled();
        set_style_enabled("hover", hovered);
        dim_icon(hovered);
        break;
    }
    case EventType::Enable:
        show_enabled_state(std::get<EventEnable>(event.variant).active);
        dim_icon(false);
        break;
    default: break;
    }
}

}  // namespace kestroui
