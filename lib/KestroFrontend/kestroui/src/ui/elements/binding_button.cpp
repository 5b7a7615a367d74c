#include "kestroui/ui/elements/binding_button.h"

#include <cmath>

#include "kestroui/ui/core/context_id.h"
#include "kestroui/ui/elements/borders.h"
#include "tidewright/console_time.h"

namespace kestroui {

using theme::Color;

namespace {

void center_absolutely(Element* element) {
    element->set_position(Position::Absolute);
    element->set_top(50, Unit::Percent);
    element->set_left(50, Unit::Percent);
    element->set_translate_2d(-50, -50, Unit::Percent);
}

}  // namespace

BindingButton::BindingButton(ResourceId id, Element* parent, const std::string& binding_text)
    : Element(id, parent,
              event_bit(EventType::Click) | event_bit(EventType::Focus) | event_bit(EventType::Hover) |
                  event_bit(EventType::Enable),
              "button", false) {
    constexpr float b = theme::border::width;
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_flex_with_basis(1, 1, 100, Unit::Percent);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::Center);
    set_width(100, Unit::Percent);
    set_height(56 - 2 * b, Unit::Dp);
    set_padding(8, Unit::Dp);
    set_border_width(b, Unit::Dp);
    set_border_radius(8, Unit::Dp);
    set_border_color(Color::ElevatedSoft, -1);
    set_background_color(Color::ElevatedSoft, -1);
    set_color(Color::TextDim, -1);
    set_cursor(Cursor::Pointer);
    enable_focus();

    hover_style_.set_border_color(Color::ElevatedBorder, -1);
    hover_style_.set_background_color(Color::Elevated, -1);
    hover_style_.set_color(Color::Text, -1);
    focus_style_.set_border_color(Color::ElevatedBorderHard, -1);
    focus_style_.set_background_color(Color::Elevated, -1);
    focus_style_.set_color(Color::TextActive, -1);
    disabled_style_.set_color(Color::TextDim, -1);
    disabled_style_.set_opacity(0.5f);
    disabled_style_.set_cursor(Cursor::None);
    add_style(&hover_style_, "hover");
    add_style(&focus_style_, "focus");
    add_style(&disabled_style_, "disabled");

    const ContextId context = get_current_context();
    text_element_ = context.create_tagged_element(this, 0, "div", true);
    center_absolutely(text_element_);
    text_element_->set_font_family("promptfont");
    text_element_->set_font_size(32, Unit::Dp);
    text_element_->set_font_style(FontStyle::Normal);
    text_element_->set_font_weight(400);
    text_element_->set_line_height(32, Unit::Dp);
    text_element_->set_opacity(1);

    question_icon_ = context.create_element<Svg>(this, "icons/Question.svg");
    question_icon_->set_width(32, Unit::Dp);
    question_icon_->set_height(32, Unit::Dp);
    center_absolutely(question_icon_);

    recording_overlay_ = context.create_tagged_element(this, 0, "div", false);
    recording_overlay_->set_display(Display::Flex);
    recording_overlay_->set_position(Position::Absolute);
    recording_overlay_->set_inset(0, Unit::Dp);
    recording_overlay_->set_align_items(AlignItems::Center);
    recording_overlay_->set_justify_content(JustifyContent::Center);
    recording_overlay_->set_opacity(0);

    record_dot_ = context.create_tagged_element(recording_overlay_, 0, "div", false);
    record_dot_->set_width(24, Unit::Dp);
    record_dot_->set_height(24, Unit::Dp);
    record_dot_->set_border_radius(12, Unit::Dp);
    record_dot_->set_background_color(Color::Danger, -1);

    ring_holder_ = context.create_tagged_element(recording_overlay_, 0, "div", false);
    center_absolutely(ring_holder_);
    ring_holder_->set_width(36, Unit::Dp);
    ring_holder_->set_height(36, Unit::Dp);
    ring_ = context.create_element<Svg>(ring_holder_, "icons/RecordBorder.svg");
    ring_->set_width(36, Unit::Dp);
    ring_->set_height(36, Unit::Dp);
    ring_->set_image_color(Color::Danger, -1);

    set_binding(binding_text);
}

void BindingButton::set_binding(const std::string& text) {
    binding_text_ = text;
    const bool unknown = text == "UNKNOWN";
    text_element_->set_text(unknown ? std::string() : text);
    text_element_->set_display(unknown ? Display::None : Display::Block);
    question_icon_->set_display(unknown ? Display::Block : Display::None);
}

void BindingButton::set_recording(bool recording) {
    recording_ = recording;
    text_element_->set_opacity(recording ? 0.0f : 1.0f);
    question_icon_->set_opacity(recording ? 0.0f : 1.0f);
    recording_overlay_->set_opacity(recording ? 1.0f : 0.0f);
    if (recording) queue_update();
}

void BindingButton::add_pressed_callback(std::function<void()> callback) {
    pressed_callbacks_.push_back(std::move(callback));
}

void BindingButton::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Click: {
        if (!is_enabled()) return;
        // A callback may rebuild the page around the button: run a copy, and
        // switch the look only while the button is still in its context.
        const auto callbacks = pressed_callbacks_;
        const ResourceId self = get_resource_id();
        for (const auto& callback : callbacks) callback();
        if (get_current_context().get_resource(self) == this) set_recording(!recording_);
        break;
    }
    case EventType::Focus: {
        const bool focused = std::get<EventFocus>(event.variant).active;
        set_style_enabled("focus", focused);
        if (focused) queue_update();
        break;
    }
    case EventType::Hover: set_style_enabled("hover", std::get<EventHover>(event.variant).active && is_enabled()); break;
    case EventType::Enable: show_enabled_state(std::get<EventEnable>(event.variant).active); break;
    case EventType::Update:
        if (recording_) {
            queue_update();
            const double t = static_cast<double>(tidewright::elapsed_since_start() / 1000000);
            const auto s = static_cast<float>(1 + 0.5 * 0.15 * std::sin(2 * 3.14159 * t / 1500) - 0.15);
            record_dot_->set_scale_2d(s, s);
        }
        if (is_style_enabled("focus")) {
            const std::uint32_t pulse = get_pulse_color(750);
            focus_style_.set_color_rgba(pulse);
            focus_style_.set_border_color_rgba(pulse);
            apply_styles();
            queue_update();
        }
        break;
    default: break;
    }
}

}  // namespace kestroui
