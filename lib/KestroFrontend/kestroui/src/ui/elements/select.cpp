#include "kestroui/ui/elements/select.h"

#include <cstdio>
#include <stdexcept>

#include "kestroui/ui/core/context_id.h"
#include "kestroui/ui/elements/borders.h"
#include "uicore/element.h"

namespace kestroui {

using theme::Color;

namespace {

constexpr std::uint32_t kOptionEvents =
    event_bit(EventType::Click) | event_bit(EventType::Focus) | event_bit(EventType::Hover) | event_bit(EventType::Enable);

}  // namespace

Option::Option(ResourceId id, Element* parent, const SelectOption& option)
    : Element(id, parent, kOptionEvents, "option", false), option_(option) {
    set_input_text(option_.value);
    set_position(Position::Relative);
    auto* label = get_current_context().create_element<Label>(this, option_.text, theme::Typography::LabelXSM);
    label->set_padding_left(8, Unit::Dp);

    set_border_left_width(4, Unit::Dp);
    set_border_left_color(Color::Transparent, -1);
    set_color(Color::TextDim, -1);
    set_padding(12, Unit::Dp);
    set_width_auto();
    set_height_auto();
    set_overflow(Overflow::Hidden);
    set_min_width(128, Unit::Dp);
    set_typography(theme::Typography::LabelXSM);
    set_background_color(Color::Transparent, -1);
    set_cursor(Cursor::Pointer);
    // The open box's highlighted choice has the focus: as a tab stop it keeps
    // it through the frame's focus check, so keys and a controller can choose.
    set_tab_index_auto();

    for (Style* style : {&hover_style_, &focus_style_}) {
        style->set_color(Color::TextActive, -1);
        style->set_background_color(Color::Elevated, -1);
        style->set_border_left_color(Color::Elevated, -1);
    }
    disabled_style_.set_color(Color::TextDim, 128);
    disabled_style_.set_background_color(Color::Transparent, -1);
    disabled_style_.set_border_left_color(Color::Transparent, -1);
    disabled_style_.set_cursor(Cursor::None);
    active_style_.set_border_left_color(Color::PrimaryL, -1);
    active_style_.set_color(Color::PrimaryL, -1);
    add_style(&hover_style_, "hover");
    add_style(&focus_style_, "focus");
    add_style(&disabled_style_, "disabled");
    add_style(&active_style_, "active");
}

void Option::set_active(bool active) {
    is_active_ = active;
    set_style_enabled("active", active);
}

void Option::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Focus: set_style_enabled("focus", std::get<EventFocus>(event.variant).active); break;
    case EventType::Hover: {
        const bool entered = std::get<EventHover>(event.variant).active;
        std::printf("Option hovered: %s\n", option_.text.c_str());
        set_style_enabled("hover", entered && is_enabled());
        break;
    }
    case EventType::Enable: show_enabled_state(std::get<EventEnable>(event.variant).active); break;
    default: break;
    }
}

Select::Select(ResourceId id, Element* parent, std::vector<SelectOption> options, std::string initial_value)
    : Element(id, parent, kOptionEvents | event_bit(EventType::Text), "select", false),
      initial_value_(std::move(initial_value)),
      options_(std::move(options)) {
    const ContextId context = get_current_context();
    wrapper_ = context.create_tagged_element(parent, 0, "div", false);
    set_parent(wrapper_);
    wrapper_->set_display(Display::Block);
    wrapper_->set_height(48, Unit::Dp);
    wrapper_->set_width(100, Unit::Percent);
    wrapper_->set_position(Position::Relative);

    auto* focus_border = context.create_element<FocusBorder>(wrapper_, true);
    focus_border->set_border_radius(4 * theme::border::width + theme::border::radius_md, Unit::Dp);

    set_display(Display::Block);
    set_text_align(TextAlign::Left);
    set_position(Position::Relative);
    set_padding_left(16, Unit::Dp);
    set_padding_right(16, Unit::Dp);
    set_height(48, Unit::Dp);
    set_width(100, Unit::Percent);
    set_min_width(192, Unit::Dp);
    set_border_width(theme::border::width, Unit::Dp);
    set_border_radius(theme::border::radius_md, Unit::Dp);
    set_border_color(Color::ElevatedBorder, -1);
    set_typography(theme::Typography::Body);
    set_focusable(true);
    set_color(Color::Text, -1);
    set_background_color(Color::Transparent, -1);
    set_cursor(Cursor::Pointer);
    for (NavDirection direction : {NavDirection::Up, NavDirection::Right, NavDirection::Down, NavDirection::Left})
        set_nav_auto(direction);

    hover_style_.set_color(Color::TextActive, -1);
    hover_style_.set_background_color(Color::Elevated, -1);
    hover_style_.set_border_color(Color::ElevatedBorder, -1);
    focus_style_.set_color(Color::TextActive, -1);
    focus_style_.set_background_color(Color::Elevated, -1);
    focus_style_.set_border_color(Color::ElevatedBorderHard, -1);
    for (Style* style : {&disabled_style_, &hover_disabled_style_}) {
        style->set_color(Color::TextDim, 128);
        style->set_background_color(Color::Transparent, -1);
        style->set_border_color(Color::ElevatedBorder, -1);
        style->set_cursor(Cursor::None);
    }

    // The UI core's own parts of the select: the drop-down box, the shown
    // value (centred vertically) and the arrow, which the caret replaces.
    Element box = get_child_by_tag("selectbox");
    box.set_margin_top(4, Unit::Dp);
    box.set_width_auto();
    box.set_padding_top(8, Unit::Dp);
    box.set_padding_bottom(8, Unit::Dp);
    box.set_background_color(Color::Background3, -1);
    box.set_border_width(theme::border::width, Unit::Dp);
    box.set_border_radius(8, Unit::Dp);
    box.set_border_color(Color::BorderSoft, -1);
    Element value = get_child_by_tag("selectvalue");
    value.set_display(Display::Block);
    value.set_position(Position::Absolute);
    value.set_top(50, Unit::Percent);
    value.set_left(16, Unit::Dp);
    value.set_width_auto();
    value.set_height_auto();
    value.set_translate_2d(0, -50, Unit::Percent);
    get_child_by_tag("selectarrow").set_display(Display::None);

    build_options();

    caret_ = context.create_element<Svg>(wrapper_, "icons/Caret.svg");
    caret_->set_display(Display::Block);
    caret_->set_position(Position::Absolute);
    caret_->set_top(50, Unit::Percent);
    caret_->set_right(16, Unit::Dp);
    caret_->set_translate_2d(0, -50, Unit::Percent);
    caret_->set_width(24, Unit::Dp);
    caret_->set_height(24, Unit::Dp);
    caret_->set_color(Color::TextDim, -1);
    caret_->set_pointer_events(PointerEvents::None);

    add_style(&hover_style_, "hover");
    add_style(&focus_style_, "focus");
    add_style(&disabled_style_, "disabled");
    add_style(&hover_disabled_style_, {"hover", "disabled"});
    wrapper_->add_style(&wrapper_focus_style_, "focus");
}

Element Select::get_child_by_tag(std::string_view tag) const {
    Rml::Element* select = get_rml_element();
    const int count = select->GetNumChildren(true);
    for (int i = 0; i < count; ++i) {
        Rml::Element* child = select->GetChild(i);
        if (child->GetTagName() == tag) return Element(ResourceId{}, child);
    }
    throw std::runtime_error("Select element has no child with the specified tag name");
}

void Select::build_options() {
    clear_children();
    option_elements_.clear();
    const ContextId context = get_current_context();
    for (std::size_t i = 0; i < options_.size(); ++i) {
        auto* option = context.create_element<Option>(this, options_[i]);
        option_elements_.push_back(option);
        if (!initial_value_.empty() && initial_value_ == options_[i].value) {
            set_select_value(initial_value_);
            selected_index_ = static_cast<int>(i);
            option->set_active(true);
        }
    }
}

void Select::add_change_callback(ChangeCallback callback) { change_callbacks_.push_back(std::move(callback)); }

void Select::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Focus: {
        const bool focused = std::get<EventFocus>(event.variant).active;
        set_style_enabled("focus", focused);
        wrapper_->set_style_enabled("focus", focused);
        break;
    }
    case EventType::Hover: set_style_enabled("hover", std::get<EventHover>(event.variant).active && is_enabled()); break;
    case EventType::Enable: show_enabled_state(std::get<EventEnable>(event.variant).active); break;
    case EventType::Text: {
        const std::string& value = std::get<EventText>(event.variant).text;
        int matched = -1;
        const std::size_t count = std::min(options_.size(), option_elements_.size());
        for (std::size_t i = 0; i < count; ++i) {
            const bool match = options_[i].value == value;
            option_elements_[i]->set_active(match);
            if (match) matched = static_cast<int>(i);
        }
        if (matched < 0) break;
        selected_index_ = matched;
        // A callback may rebuild the page and destroy the select: run copies.
        const auto callbacks = change_callbacks_;
        SelectOption chosen = options_[static_cast<std::size_t>(matched)];
        for (const auto& callback : callbacks) callback(chosen, matched);
        break;
    }
    case EventType::Update: {
        const bool open = get_child_by_tag("selectvalue").is_pseudo_class_set("checked");
        if (open != is_open_) {
            is_open_ = open;
            caret_->set_rotation(open ? 180.0f : 0.0f);
        }
        queue_update();
        break;
    }
    default: break;
    }
}

}  // namespace kestroui
