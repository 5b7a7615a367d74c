#include "kestroui/ui/menus/page_frames.h"

#include "kestroui/ui/core/context_id.h"
#include "kestroui/ui/elements/borders.h"

namespace kestroui {

namespace {

constexpr std::uint32_t mask(std::initializer_list<EventType> types) {
    std::uint32_t bits = 0;
    for (EventType type : types) bits |= 1u << static_cast<std::uint32_t>(type);
    return bits;
}

}  // namespace

ConfigHeaderFooter::ConfigHeaderFooter(ResourceId id, Element* parent, bool is_header)
    : Element(id, parent, 0, "div", false) {
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_flex_direction(FlexDirection::Row);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::SpaceBetween);
    set_width(100, Unit::Percent);
    set_height_auto();
    set_as_navigation_container(NavigationType::Horizontal);
    set_padding(20, Unit::Dp);
    set_background_color(theme::Color::BGShadow, -1);
    if (is_header) {
        set_border_bottom_width(theme::border::width, Unit::Dp);
        set_border_bottom_color(theme::Color::BorderSoft, -1);
    } else {
        set_border_top_width(theme::border::width, Unit::Dp);
        set_border_top_color(theme::Color::BorderSoft, -1);
        set_border_bottom_left_radius(theme::border::radius_lg, Unit::Dp);
        set_border_bottom_right_radius(theme::border::radius_lg, Unit::Dp);
    }
    const ContextId context = get_current_context();
    for (bool is_left : {true, false}) {
        Container* group = context.create_element<Container>(
            this, FlexDirection::Row, is_left ? JustifyContent::FlexStart : JustifyContent::FlexEnd, 0u);
        group->set_align_items(AlignItems::Center);
        group->set_width_auto();
        group->set_height_auto();
        group->set_flex_basis_auto();
        group->set_gap(8, Unit::Dp);
        group->set_as_navigation_container(NavigationType::Horizontal);
        (is_left ? left : right) = group;
    }
}

ConfigBody::ConfigBody(ResourceId id, Element* parent) : Element(id, parent, 0, "div", false) {
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_flex_grow(1);
    set_flex_shrink(1);
    set_flex_basis_auto();
    set_flex_direction(FlexDirection::Row);
    set_width(100, Unit::Percent);
    const ContextId context = get_current_context();
    for (Element** column : {&left, &right}) {
        *column = context.create_tagged_element(this, 0, "div", false);
        (*column)->set_flex_grow(1);
        (*column)->set_flex_shrink(1);
        (*column)->set_flex_basis(100, Unit::Percent);
        (*column)->set_width_auto();
        (*column)->set_height_auto();
        (*column)->set_padding(16, Unit::Dp);
    }
}

ConfigPage::ConfigPage(ResourceId id, Element* parent, std::uint32_t events_mask)
    : Element(id, parent, events_mask, "div", false) {
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_flex_grow(1);
    set_flex_shrink(1);
    set_flex_basis(100, Unit::Percent);
    set_flex_direction(FlexDirection::Column);
    set_justify_content(JustifyContent::SpaceBetween);
    set_width(100, Unit::Percent);
    set_height(100, Unit::Percent);
    const ContextId context = get_current_context();
    header = context.create_element<ConfigHeaderFooter>(this, true);
    header->set_display(Display::None);
    body = context.create_element<ConfigBody>(this);
    set_border_bottom_left_radius(theme::border::radius_lg, Unit::Dp);
    set_border_bottom_right_radius(theme::border::radius_lg, Unit::Dp);
    footer = context.create_element<ConfigHeaderFooter>(this, false);
    footer->set_display(Display::None);
}

Element* ConfigPage::show_header() {
    header->set_display(Display::Flex);
    return header;
}

void ConfigPage::hide_header() { header->set_display(Display::None); }

Element* ConfigPage::show_footer() {
    footer->set_display(Display::Flex);
    set_border_bottom_left_radius(0, Unit::Dp);
    set_border_bottom_right_radius(0, Unit::Dp);
    return footer;
}

void ConfigPage::hide_footer() {
    footer->set_display(Display::None);
    set_border_bottom_left_radius(theme::border::radius_lg, Unit::Dp);
    set_border_bottom_right_radius(theme::border::radius_lg, Unit::Dp);
}

Tab::Tab(ResourceId id, TabSet* parent, int index, std::string_view label, std::function<void(int)> on_pressed)
    : Element(id, parent, mask({EventType::Click, EventType::Focus, EventType::Hover, EventType::Enable}), "button", false),
      index_(index),
      on_pressed_(std::move(on_pressed)) {
    set_enabled(true);
    set_focusable(true);
    set_display(Display::Block);
    set_position(Position::Relative);
    set_margin(0, Unit::Dp);
    set_padding_top(20, Unit::Dp);
    set_padding_bottom(20, Unit::Dp);
    set_padding_left(24, Unit::Dp);
    set_padding_right(24, Unit::Dp);
    set_tab_index_auto();
    set_cursor(Cursor::Pointer);
    set_color(theme::Color::TextInactive, -1);
    set_background_color(theme::Color::Transparent, -1);
    set_opacity(1);
    hover_style_.set_color(theme::Color::WhiteA80, -1);
    checked_style_.set_color(theme::Color::White, -1);
    focus_style_.set_color(theme::Color::WhiteA80, -1);
    disabled_style_.set_cursor(Cursor::None);
    disabled_style_.set_color(theme::Color::TextDim, -1);
    disabled_style_.set_opacity(0.5f);
    const ContextId context = get_current_context();
    label_ = context.create_element<Label>(this, std::string(label), theme::Typography::Header3);
    indicator_ = context.create_tagged_element(this, 0, "div", false);
    indicator_->set_display(Display::Block);
    indicator_->set_position(Position::Absolute);
    indicator_->set_height(2, Unit::Dp);
    indicator_->set_bottom(2, Unit::Dp);
    indicator_->set_left(0, Unit::Dp);
    indicator_->set_right(0, Unit::Dp);
    indicator_->set_background_color(theme::Color::Transparent, -1);
    add_style(&hover_style_, "hover");
    add_style(&checked_style_, "checked");
    add_style(&focus_style_, "focus");
    add_style(&disabled_style_, "disabled");
}

void Tab::show_indicator() {
    indicator_->set_background_color(enabled_ && selected_ ? theme::Color::BorderSolid : theme::Color::Transparent, -1);
}

void Tab::set_selected(bool selected) {
    selected_ = selected;
    set_as_primary_focus(selected);
    set_style_enabled("checked", selected);
    show_indicator();
}

void Tab::set_tab_enabled(bool enabled) {
    enabled_ = enabled;
    set_enabled(enabled);
    set_focusable(enabled);
    set_display(enabled ? Display::Block : Display::None);
    if (!enabled) set_as_primary_focus(false);
}

void Tab::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Click: on_pressed_(index_); break;
    case EventType::Focus: {
        const bool active = std::get<EventFocus>(event.variant).active;
        set_style_enabled("focus", active);
        if (active) queue_update();
        break;
    }
    case EventType::Hover: set_style_enabled("hover", std::get<EventHover>(event.variant).active); break;
    case EventType::Enable:
        set_style_enabled("disabled", !std::get<EventEnable>(event.variant).active);
        show_indicator();
        break;
    case EventType::Update:
        if (!is_style_enabled("focus")) break;
        {
            const std::uint32_t pulse = get_pulse_color(750);
            focus_style_.set_color_rgba(pulse);
            if (selected_) indicator_->set_background_color_rgba(pulse);
            else indicator_->set_background_color(theme::Color::Transparent, -1);
            apply_styles();
            queue_update();
        }
        break;
    default: break;
    }
}

TabSet::TabSet(ResourceId id, Element* parent) : Element(id, parent, 0, "div", false) {
    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Row);
    set_justify_content(JustifyContent::FlexStart);
    set_align_items(AlignItems::Stretch);
    set_gap(0, Unit::Dp);
    set_as_navigation_container(NavigationType::Horizontal);
}

int TabSet::add_tab(std::string_view label) {
    const int index = int(tabs_.size());
    Tab* tab = get_current_context().create_element<Tab>(this, index, label,
                                                         [this](int pressed) { set_active_tab(pressed, true); });
    tabs_.push_back(tab);
    if (active_ < 0) {
        active_ = 0;
        tab->set_selected(true);
    } else {
        tab->set_selected(false);
    }
    return index;
}

void TabSet::set_active_tab(int index, bool notify) {
    if (index >= int(tabs_.size()) || index == active_) return;
    active_ = index;
    for (Tab* tab : tabs_) tab->set_selected(tab == (index >= 0 ? tabs_[index] : nullptr));
    if (notify && on_change_) on_change_(active_);
}

void TabSet::focus_active_tab() {
    if (active_ >= 0 && active_ < int(tabs_.size())) tabs_[active_]->focus();
}

int TabSet::get_next_tab_index(int from, int direction) const {
    const int count = int(tabs_.size());
    if (count == 0) return -1;
    int i = from;
    for (int step = 0; step < count; step++) {
        i += direction;
        if (i >= count) i = 0;
        if (i < 0) i = count - 1;
        if (i == from) return tabs_[from]->is_tab_enabled() ? from : -1;
        if (tabs_[i]->is_tab_enabled()) return i;
    }
    return -1;
}

void TabSet::set_tab_enabled(int index, bool enabled) {
    if (index < 0 || index >= int(tabs_.size())) return;
    tabs_[index]->set_tab_enabled(enabled);
    if (!enabled && index == active_) set_active_tab(get_next_tab_index(index, 1), true);
}

}  // namespace kestroui
