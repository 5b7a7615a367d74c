#include "kestroui/ui/elements/toggle.h"

#include <algorithm>
#include <cmath>

#include "kestroui/ui/core/context_id.h"
#include "tidewright/console_time.h"

namespace kestroui {

namespace {

using theme::Color;

constexpr float kSlideDpPerSecond = 740.0f;

struct ToggleSize {
    float width, height, knob_width, knob_height, inset;
};
constexpr ToggleSize kNormal{64, 36, 24, 24, 6};
constexpr ToggleSize kLarge{144, 72, 56, 56, 8};

constexpr std::uint32_t kToggleEvents =
    event_bit(EventType::Click) | event_bit(EventType::Focus) | event_bit(EventType::Hover) | event_bit(EventType::Enable);

// The off group's states, then the on group's state lists, in attachment order.
constexpr std::string_view kOffStates[3] = {"hover", "focus", "disabled"};

void attach_styles(Element* element, Style (&off)[3], Style (&on)[4]) {
    for (int i = 0; i < 3; ++i) element->add_style(&off[i], kOffStates[i]);
    element->add_style(&on[0], "checked");
    element->add_style(&on[1], {"checked", "hover"});
    element->add_style(&on[2], {"checked", "focus"});
    element->add_style(&on[3], {"checked", "disabled"});
}

}  // namespace

Toggle::Toggle(ResourceId id, Element* parent, bool large)
    : Element(id, parent, kToggleEvents, "button", false), large_(large) {
    const ToggleSize& size = large ? kLarge : kNormal;
    enable_focus();
    set_position(Position::Relative);
    set_width(size.width, Unit::Dp);
    set_height(size.height, Unit::Dp);
    set_border_radius(size.height / 2, Unit::Dp);
    set_opacity(0.9f);
    set_cursor(Cursor::Pointer);
    set_background_color(Color::Transparent, -1);
    attach_styles(this, toggle_off_, toggle_on_);

    const ContextId context = get_current_context();
    focus_border_ = context.create_element<FocusBorder>(this, false);
    focus_border_->set_border_radius((size.height + 8 * theme::border::width) / 2, Unit::Dp);
    pseudo_border_ = context.create_element<PseudoBorder>(this, true, 0.0f, 0.0f);
    pseudo_border_->set_border_radius((size.height - 2 * theme::border::width) / 2, Unit::Dp);
    attach_styles(pseudo_border_, border_off_, border_on_);

    knob_ = context.create_tagged_element(this, 0, "div", false);
    knob_->set_position(Position::Absolute);
    knob_->set_top(50, Unit::Percent);
    knob_->set_translate_2d(0, -50, Unit::Percent);
    knob_->set_width(size.knob_width, Unit::Dp);
    knob_->set_height(size.knob_height, Unit::Dp);
    knob_->set_border_radius(size.knob_height / 2, Unit::Dp);
    attach_styles(knob_, knob_off_, knob_on_);

    apply_colors(false);
    apply_colors(true);
    set_checked_internal(false, false, true, false);
}

ToggleColors Toggle::get_unchecked_colors() const { return {Color::BW50, Color::WhiteA5, Color::TextDim, Color::TextDim}; }

ToggleColors Toggle::get_checked_colors() const {
    return {Color::Primary, Color::PrimaryA30, Color::Primary, Color::PrimaryD};
}

float Toggle::rest_position(bool checked) const {
    const ToggleSize& size = large_ ? kLarge : kNormal;
    return checked ? size.width - size.knob_width - size.inset : size.inset;
}

void Toggle::apply_colors(bool for_checked) {
    const ToggleColors colors = for_checked ? get_checked_colors() : get_unchecked_colors();
    // The off look is the elements' own; the on look lives in the on group.
    Style& toggle_base = for_checked ? toggle_on_[0] : static_cast<Style&>(*this);
    Style& knob_base = for_checked ? knob_on_[0] : static_cast<Style&>(*knob_);
    Style& border_base = for_checked ? border_on_[0] : static_cast<Style&>(*pseudo_border_);
    Style* toggle_states = for_checked ? &toggle_on_[1] : &toggle_off_[0];
    Style* border_states = for_checked ? &border_on_[1] : &border_off_[0];
    Style& knob_disabled = for_checked ? knob_on_[3] : knob_off_[2];

    toggle_base.set_border_color(colors.border_color, -1);
    knob_base.set_background_color(colors.knob_color, -1);
    border_base.set_border_color(colors.border_color, -1);
    for (int i = 0; i < 2; ++i) {  // hover, focus
        toggle_states[i].set_border_color(colors.border_color, -1);
        toggle_states[i].set_background_color(colors.hover_focus_color, -1);
        border_states[i].set_border_color(colors.border_color, -1);
    }
    toggle_states[2].set_border_color(colors.border_color, 128);  // disabled
    border_states[2].set_border_color(colors.border_color, 128);
    knob_disabled.set_background_color(colors.disabled_knob_color, 128);
    for (Element* element : {static_cast<Element*>(this), knob_, static_cast<Element*>(pseudo_border_)})
        element->apply_styles();
}

void Toggle::set_state(std::string_view state, bool enable) {
    set_style_enabled(state, enable);
    pseudo_border_->set_style_enabled(state, enable);
    knob_->set_style_enabled(state, enable);
}

void Toggle::set_checked_internal(bool checked, bool animate, bool force, bool notify) {
    if (checked == checked_ && !force) return;
    checked_ = checked;
    if (animate) {
        last_step_time_ = static_cast<std::int64_t>(tidewright::elapsed_since_start());
        queue_update();
    } else {
        knob_position_ = rest_position(checked);
        knob_->set_left(knob_position_, Unit::Dp);
    }
    if (notify)
        for (const auto& callback : checked_callbacks_) callback(checked);
    set_state("checked", checked);
}

void Toggle::add_checked_callback(std::function<void(bool checked)> callback) {
    checked_callbacks_.push_back(std::move(callback));
}

void Toggle::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Click:
        if (is_enabled()) set_checked_internal(!checked_, true, false, true);
        break;
    case EventType::Focus:
        set_state("focus", std::get<EventFocus>(event.variant).active);
        queue_update();
        break;
    case EventType::Hover: set_state("hover", std::get<EventHover>(event.variant).active && is_enabled()); break;
    case EventType::Enable: {
        const bool enabled = std::get<EventEnable>(event.variant).active;
        set_state("disabled", !enabled);
        set_cursor(enabled ? Cursor::Pointer : Cursor::None);
        set_focusable(enabled);
        break;
    }
    case EventType::Update: {
        const auto now = static_cast<std::int64_t>(tidewright::elapsed_since_start());
        const float dt = std::max(0.0f, static_cast<float>(now - last_step_time_) / 1e9f);
        last_step_time_ = now;
        const float target = rest_position(checked_);
        const float step = kSlideDpPerSecond * dt;
        knob_position_ =
            knob_position_ < target ? std::min(target, knob_position_ + step) : std::max(target, knob_position_ - step);
        if (std::fabs(target - knob_position_) < 0.0001f) {
            knob_position_ = target;
            knob_->set_left(target, Unit::Dp);
        } else {
            knob_->set_left(knob_position_, Unit::Dp);
            queue_update();
        }
        break;
    }
    default: break;
    }
}

IconToggle::IconToggle(ResourceId id, Element* parent, std::string_view off_icon_source, std::string_view on_icon_source,
                       bool large)
    : Toggle(id, parent, large) {
    apply_colors(false);
    const ToggleSize& size = large ? kLarge : kNormal;
    const ContextId context = get_current_context();
    const float icon = size.knob_height - 2 * size.inset;
    for (int i = 0; i < 2; ++i) {
        Svg* svg = context.create_element<Svg>(this, i == 0 ? off_icon_source : on_icon_source);
        svg->set_position(Position::Absolute);
        svg->set_width(icon, Unit::Dp);
        svg->set_height(icon, Unit::Dp);
        svg->set_top(50, Unit::Percent);
        svg->set_translate_2d(0, -50, Unit::Percent);
        if (i == 0) svg->set_left(2 * size.inset, Unit::Dp);
        else svg->set_right(2 * size.inset, Unit::Dp);
        svg->set_image_color(theme::Color::White, -1);
        svg->set_pointer_events(PointerEvents::None);
        (i == 0 ? off_icon_ : on_icon_) = svg;
    }
    show_icon_opacities();
}

ToggleColors IconToggle::get_unchecked_colors() const {
    return {Color::Secondary, Color::SecondaryA30, Color::Secondary, Color::SecondaryD};
}

void IconToggle::show_icon_opacities() {
    if (!off_icon_ || !on_icon_) return;
    off_icon_->set_opacity(is_checked() ? 0.5f : 1.0f);
    on_icon_->set_opacity(is_checked() ? 1.0f : 0.5f);
}

void IconToggle::set_checked_internal(bool checked, bool animate, bool force, bool notify) {
    const bool was_checked = is_checked();
    Toggle::set_checked_internal(checked, animate, force, notify);
    if (force || was_checked != checked) show_icon_opacities();
}

}  // namespace kestroui
