#include "kestroui/ui/elements/button.h"

#include "kestroui/ui/core/context_id.h"
#include "kestroui/ui/elements/borders.h"

namespace kestroui {

namespace {

constexpr float kBorder = theme::border::width;

struct Alphas {
    int border;
    int background;
};

int theme_alpha(theme::Color color) { return theme::get_color(color).a; }

}  // namespace

theme::Color button_style_color(ButtonStyle style) {
    switch (style) {
    case ButtonStyle::Primary: return theme::Color::Primary;
    case ButtonStyle::Secondary: return theme::Color::Secondary;
    case ButtonStyle::Success: return theme::Color::Success;
    case ButtonStyle::Warning: return theme::Color::Warning;
    case ButtonStyle::Danger: return theme::Color::Danger;
    case ButtonStyle::Tertiary:
    case ButtonStyle::Basic:
    default: return theme::Color::Elevated;
    }
}

Button::Button(ResourceId id, Element* parent, const std::string& text, ButtonStyle style, int size)
    : Element(id, parent,
              event_bit(EventType::Click) | event_bit(EventType::Focus) | event_bit(EventType::Hover) |
                  event_bit(EventType::Enable),
              "button", false),
      style_(style) {
    enable_focus();
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_flex_direction(FlexDirection::Row);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::Center);

    const float padding = (size == 32 || size == 48 ? 12.0f : 24.0f) - 2 * kBorder;
    set_padding_left(padding, Unit::Dp);
    set_padding_right(padding, Unit::Dp);
    set_width_auto();
    const float height = static_cast<float>(size) - 2 * kBorder;
    set_height(height, Unit::Dp);
    set_min_height(height, Unit::Dp);
    set_max_height(height, Unit::Dp);
    set_border_width(kBorder, Unit::Dp);
    set_border_radius(theme::border::radius_md, Unit::Dp);

    const ContextId context = get_current_context();
    auto* focus_border = context.create_element<FocusBorder>(this, true);
    focus_border->set_border_radius(4 * kBorder + theme::border::radius_md, Unit::Dp);
    const LabelStyle label_style = size == 48 ? LabelStyle::Normal : size == 32 ? LabelStyle::Small : LabelStyle::Large;
    label_ = context.create_element<Label>(this, text, label_style);

    set_cursor(Cursor::Pointer);
    set_color(theme::Color::Text, -1);
    set_tab_index_auto();
    hover_style_.set_color(theme::Color::Text, -1);
    focus_style_.set_color(theme::Color::Text, -1);
    disabled_style_.set_color(theme::Color::TextDim, 128);
    hover_disabled_style_.set_color(theme::Color::Text, 128);
    set_style(style);
}

Button::~Button() = default;

void Button::set_style(ButtonStyle style) {
    style_ = style;
    const theme::Color color = button_style_color(style);
    Alphas rest{204, 13};
    Alphas hover{255, 77};
    if (style == ButtonStyle::Tertiary) {
        rest = {theme_alpha(theme::Color::ElevatedBorder), theme_alpha(theme::Color::ElevatedSoft)};
        hover = {theme_alpha(theme::Color::ElevatedBorderHard), theme_alpha(theme::Color::Elevated)};
    } else if (style == ButtonStyle::Basic) {
        rest = {0, 0};
        hover = {theme_alpha(theme::Color::Elevated), 26};
    }
    set_border_color(color, rest.border);
    set_background_color(color, rest.background);
    for (Style* state : {&hover_style_, &focus_style_}) {
        state->set_border_color(color, hover.border);
        state->set_background_color(color, hover.background);
    }
    disabled_style_.set_border_color(color, rest.border / 4);
    disabled_style_.set_background_color(color, rest.background / 4);
    hover_disabled_style_.set_border_color(color, hover.border / 4);
    hover_disabled_style_.set_background_color(color, hover.background / 4);
    if (!styles_attached_) {
        add_style(&hover_style_, "hover");
        add_style(&focus_style_, "focus");
        add_style(&disabled_style_, "disabled");
        add_style(&hover_disabled_style_, {"hover", "disabled"});
        styles_attached_ = true;
    }
    // States already on keep their colours over the new ones.
    apply_styles();
}

void Button::add_pressed_callback(std::function<void()> callback) { pressed_callbacks_.push_back(std::move(callback)); }

void Button::set_text(std::string_view text) { label_->set_text(text); }

void Button::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Click:
        if (!is_enabled()) return;
        // A callback may destroy the button (a prompt closing): run a copy.
        for (const auto callbacks = pressed_callbacks_; const auto& callback : callbacks) callback();
        break;
    case EventType::Focus: set_style_enabled("focus", std::get<EventFocus>(event.variant).active); break;
    case EventType::Hover: set_style_enabled("hover", std::get<EventHover>(event.variant).active && is_enabled()); break;
    case EventType::Enable: show_enabled_state(std::get<EventEnable>(event.variant).active); break;
    default: break;
    }
}

}  // namespace kestroui
