#include "kestroui/ui/menus/icon_button.h"

#include "kestroui/ui/core/context_id.h"
#include "kestroui/ui/elements/borders.h"

namespace kestroui {

namespace {

constexpr std::uint32_t bit(EventType type) { return 1u << static_cast<std::uint32_t>(type); }

float icon_size(int size) {
    switch (size) {
    case 20: return 16;
    case 32: return 24;
    case 72: return 40;
    default: return 32;
    }
}

int theme_alpha(theme::Color color) { return theme::get_color(color).a; }

}  // namespace

IconButton::IconButton(ResourceId id, Element* parent, const std::string& svg_source, ButtonStyle style, int size)
    : Element(id, parent, bit(EventType::Click) | bit(EventType::Focus) | bit(EventType::Hover) | bit(EventType::Enable),
              "button", false),
      style_(style) {
    enable_focus();
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::Center);
    const float inner = float(size) - 2 * theme::border::width;
    set_width(inner, Unit::Dp);
    set_min_width(inner, Unit::Dp);
    set_max_width(inner, Unit::Dp);
    set_height(inner, Unit::Dp);
    set_min_height(inner, Unit::Dp);
    set_max_height(inner, Unit::Dp);
    set_border_width(theme::border::width, Unit::Dp);
    set_border_radius(inner / 2, Unit::Dp);
    set_border_color(theme::Color::Transparent, -1);
    set_cursor(Cursor::Pointer);
    set_color(theme::Color::TextDim, -1);
    set_tab_index_auto();
    set_opacity(1);
    hover_style_.set_color(theme::Color::Text, -1);
    focus_style_.set_color(theme::Color::Text, -1);
    disabled_style_.set_color(theme::Color::TextDim, -1);
    disabled_style_.set_cursor(Cursor::None);
    disabled_style_.set_opacity(0.5f);
    hover_disabled_style_.set_color(theme::Color::TextDim, -1);
    const ContextId context = get_current_context();
    FocusBorder* ring = context.create_element<FocusBorder>(this, true);
    ring->set_border_radius(4 * theme::border::width + float(size), Unit::Dp);
    icon_ = context.create_element<Svg>(this, svg_source);
    icon_->set_width(icon_size(size), Unit::Dp);
    icon_->set_color(theme::Color::TextDim, -1);
    set_style(style);
}

void IconButton::set_style(ButtonStyle style) {
    style_ = style;
    if (static_cast<std::uint32_t>(style) <= static_cast<std::uint32_t>(ButtonStyle::Basic)) {
        const theme::Color color = button_style_color(style);
        int rest_border = 204, rest_background = 13, lit_border = 255, lit_background = 77;
        if (style == ButtonStyle::Tertiary) {
            rest_border = theme_alpha(theme::Color::ElevatedBorder);
            rest_background = theme_alpha(theme::Color::ElevatedSoft);
            lit_border = theme_alpha(theme::Color::ElevatedBorderHard);
            lit_background = theme_alpha(theme::Color::Elevated);
        } else if (style == ButtonStyle::Basic) {
            rest_border = rest_background = 0;
            lit_border = lit_background = theme_alpha(theme::Color::Elevated);
        }
        set_border_color(color, rest_border);
        set_background_color(color, rest_background);
        for (Style* lit : {&hover_style_, &focus_style_}) {
            lit->set_border_color(color, lit_border);
            lit->set_background_color(color, lit_background);
        }
    }
    if (!styles_attached_) {
        add_style(&hover_style_, "hover");
        add_style(&focus_style_, "focus");
        add_style(&disabled_style_, "disabled");
        add_style(&hover_disabled_style_, {"hover", "disabled"});
        styles_attached_ = true;
    }
}

void IconButton::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Click:
        if (is_enabled()) {
            for (const auto& callback : pressed_callbacks_) callback();
        }
        break;
    case EventType::Focus: {
        const bool active = std::get<EventFocus>(event.variant).active;
        set_style_enabled("focus", active);
        icon_->set_color(active ? theme::Color::Text : theme::Color::TextDim, -1);
        break;
    }
    case EventType::Hover: {
        const bool lit = std::get<EventHover>(event.variant).active && is_enabled();
        set_style_enabled("hover", lit);
        icon_->set_color(lit ? theme::Color::Text : theme::Color::TextDim, -1);
        break;
    }
    case EventType::Enable: {
        const bool enabled = std::get<EventEnable>(event.variant).active;
        set_style_enabled("disabled", !enabled);
        set_cursor(enabled ? Cursor::Pointer : Cursor::None);
        set_focusable(enabled);
        icon_->set_color(theme::Color::TextDim, -1);
        break;
    }
    default: break;
    }
}

}  // namespace kestroui
