#include "kestroui/ui/elements/slider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kestroui/ui/core/context_id.h"
#include "kestroui/ui/elements/borders.h"

namespace kestroui {

using theme::Color;

Slider::Slider(ResourceId id, Element* parent, SliderType type)
    : Element(id, parent,
              event_bit(EventType::Focus) | event_bit(EventType::Enable) | event_bit(EventType::Update) |
                  event_bit(EventType::Navigate),
              "div", false),
      slider_type_(type) {
    set_cursor(Cursor::Pointer);
    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Row);
    set_text_align(TextAlign::Left);
    set_min_width(120, Unit::Dp);
    enable_focus();
    set_nav_none(NavDirection::Left);
    set_nav_none(NavDirection::Right);

    const ContextId context = get_current_context();
    value_label_ = context.create_element<Label>(this, std::string("0"), LabelStyle::Normal);
    value_label_->set_margin_right(20, Unit::Dp);
    value_label_->set_min_width(60, Unit::Dp);
    value_label_->set_max_width(60, Unit::Dp);

    const auto position = [this](float x, float) { on_position(x); };
    const auto dragged = [this](float x, float, DragPhase) { on_position(x); };
    track_area_ = context.create_element<Clickable>(this, true);
    track_area_->set_flex(1, 0);
    track_area_->add_pressed_callback(position);
    track_area_->add_dragged_callback(dragged);

    track_ = context.create_element<Clickable>(track_area_, true);
    track_->set_width(100, Unit::Percent);
    track_->set_height(2, Unit::Dp);
    track_->set_margin_top(8, Unit::Dp);
    track_->set_background_color(Color::WhiteA20, -1);
    track_->add_pressed_callback(position);
    track_->add_dragged_callback(dragged);

    handle_ = context.create_element<Clickable>(track_, true);
    handle_->set_position(Position::Relative);
    handle_->set_width(16, Unit::Dp);
    handle_->set_height(16, Unit::Dp);
    handle_->set_margin_top(-7, Unit::Dp);
    handle_->set_margin_left(-8, Unit::Dp);
    handle_->set_margin_right(-8, Unit::Dp);
    handle_->set_background_color(Color::TextDim, -1);
    handle_->set_border_radius(theme::border::radius_sm, Unit::Dp);
    handle_->set_cursor(Cursor::Pointer);
    handle_->add_pressed_callback([this](float, float) { focus(); });
    handle_->add_dragged_callback(dragged);

    set_value_internal(value_, true, false);
}

void Slider::set_min_value(double value) {
    min_value_ = value;
    refresh();
}
void Slider::set_max_value(double value) {
    max_value_ = value;
    refresh();
}
void Slider::set_step_value(double value) {
    step_value_ = value;
    refresh();
}
void Slider::set_precision(int precision) {
    precision_ = precision;
    refresh();
}

std::string Slider::format_value() const {
    char text[32];
    switch (slider_type_) {
    case SliderType::Double: std::snprintf(text, sizeof text, "%.*f", precision_, value_); break;
    case SliderType::Percent: std::snprintf(text, sizeof text, "%d%%", static_cast<int>(value_)); break;
    default: std::snprintf(text, sizeof text, "%d", static_cast<int>(value_)); break;
    }
    return text;
}

void Slider::refresh() {
    const double fraction = std::clamp((value_ - min_value_) / (max_value_ - min_value_), 0.0, 1.0);
    handle_->set_left(static_cast<float>(fraction * 100), Unit::Percent);
    value_label_->set_text(format_value());
}

void Slider::set_value_internal(double value, bool force, bool notify) {
    if (step_value_ != 0) value = std::round(value / step_value_) * step_value_;
    if (value == value_ && !force) return;
    value_ = value;
    refresh();
    if (notify)
        for (const auto& callback : value_changed_callbacks_) callback(value);
}

void Slider::add_value_changed_callback(std::function<void(double)> callback) {
    value_changed_callbacks_.push_back(std::move(callback));
}

void Slider::set_input_value(const ElementValue& value) {
    if (const auto* u = std::get_if<std::uint32_t>(&value)) set_value(*u);
    else if (const auto* f = std::get_if<float>(&value)) set_value(*f);
    else if (const auto* d = std::get_if<double>(&value)) set_value(*d);
}

void Slider::on_position(float x) {
    const float left = track_area_->get_absolute_left();
    const float width = track_area_->get_client_width();
    const double fraction = width > 0 ? std::clamp(static_cast<double>((x - left) / width), 0.0, 1.0) : 0.0;
    set_value_internal(min_value_ + (max_value_ - min_value_) * fraction, false, true);
    focus();
}

void Slider::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Focus: {
        const bool focused = std::get<EventFocus>(event.variant).active;
        handle_->set_style_enabled("focus", focused);
        if (focused) queue_update();
        if (on_focus_changed_) on_focus_changed_(focused);
        break;
    }
    case EventType::Enable: {
        const bool enabled = std::get<EventEnable>(event.variant).active;
        set_cursor(enabled ? Cursor::Pointer : Cursor::None);
        set_focusable(enabled);
        handle_->set_background_color(enabled ? Color::TextDim : Color::BW25, -1);
        break;
    }
    case EventType::Update:
        if (!is_enabled()) {
            handle_->set_background_color(Color::BW25, -1);
        } else if (handle_->is_style_enabled("focus")) {
            handle_->set_background_color_rgba(get_pulse_color(750));
            queue_update();
        } else {
            handle_->set_background_color(Color::TextDim, -1);
        }
        break;
    case EventType::Navigate: {
        const NavDirection direction = std::get<EventNavigate>(event.variant).direction;
        if (direction != NavDirection::Left && direction != NavDirection::Right) return;
        const double target =
            std::clamp(value_ + (direction == NavDirection::Right ? step_value_ : -step_value_), min_value_, max_value_);
        if (target != value_) set_value_internal(target, false, true);
        break;
    }
    default: break;
    }
}

}  // namespace kestroui
