#include "kestroui/ui/menus/modal.h"

#include "kestroui/ui/core/input_modes.h"
#include "kestroui/ui/core/menu_action.h"
#include "kestroui/ui/elements/basic.h"
#include "kestroui/ui/shown_contexts.h"
#include "kestroui/ui/ui_events.h"

namespace kestroui {

namespace {

constexpr std::uint32_t bit(EventType type) { return 1u << static_cast<std::uint32_t>(type); }

// The order in which prompts stand, whatever the order of registration.
constexpr MenuAction kPromptOrder[] = {MenuAction::Accept,  MenuAction::Back,     MenuAction::Toggle,
                                       MenuAction::TabLeft, MenuAction::TabRight, MenuAction::Apply};
constexpr std::uint32_t kKeyboardBinding = 1;

}  // namespace

ModalOverlay::ModalOverlay(ResourceId id, Element* parent)
    : Element(id, parent, bit(EventType::Click) | bit(EventType::Focus) | bit(EventType::Hover) | bit(EventType::Enable),
              "div", false),
      modal(parent) {
    set_display(Display::Block);
    set_position(Position::Absolute);
    set_top(0, Unit::Dp);
    set_right(0, Unit::Dp);
    set_bottom(0, Unit::Dp);
    set_left(0, Unit::Dp);
    set_background_color(theme::Color::BGOverlay, -1);
}

Modal::Modal(ResourceId id, Document* parent, ContextId context, ModalType type)
    : Element(id, parent, bit(EventType::MenuAction), "div", false), context_(context) {
    set_display(Display::None);
    set_position(Position::Absolute);
    set_inset(0, Unit::Dp);

    overlay_ = context.create_element<ModalOverlay>(this);
    Element* wrapper = context.create_tagged_element(overlay_, 0, "div", false);
    wrapper->set_display(Display::Flex);
    wrapper->set_position(Position::Absolute);
    wrapper->set_inset(0, Unit::Dp);
    wrapper->set_padding(64, Unit::Dp);
    wrapper->set_align_items(AlignItems::Center);
    wrapper->set_justify_content(JustifyContent::Center);

    frame_ = context.create_tagged_element(wrapper, 0, "div", false);
    frame_->set_display(Display::Flex);
    frame_->set_position(Position::Relative);
    frame_->set_flex_grow(1);
    frame_->set_flex_shrink(1);
    frame_->set_flex_basis(100, Unit::Percent);
    frame_->set_flex_direction(FlexDirection::Column);
    frame_->set_width(100, Unit::Percent);
    frame_->set_max_width(1920, Unit::Dp);
    frame_->set_height(100, Unit::Percent);
    frame_->set_margin_auto();
    frame_->set_border_width(theme::border::width, Unit::Dp);
    frame_->set_border_radius(theme::border::radius_lg, Unit::Dp);
    frame_->set_border_color(theme::Color::Border, -1);
    frame_->set_background_color(theme::Color::ModalOverlay, -1);
    frame_->set_as_navigation_container(NavigationType::Vertical);
    frame_->set_nav_wrapping(true);

    header_ = context.create_element<ConfigHeaderFooter>(frame_, true);
    header_->set_padding_top(0, Unit::Dp);
    header_->set_padding_bottom(0, Unit::Dp);
    header_->set_padding_left(8, Unit::Dp);
    header_->set_padding_right(8, Unit::Dp);
    header_->set_border_top_left_radius(theme::border::radius_lg, Unit::Dp);
    header_->set_border_top_right_radius(theme::border::radius_lg, Unit::Dp);

    body_ = context.create_tagged_element(frame_, 0, "div", false);
    body_->set_display(Display::Flex);
    body_->set_position(Position::Relative);
    body_->set_flex_grow(1);
    body_->set_flex_shrink(1);
    body_->set_flex_basis_auto();
    body_->set_flex_direction(FlexDirection::Row);
    body_->set_width(100, Unit::Percent);

    set_menu_action(
        MenuAction::Toggle, [this] { close(); }, "Close");
}

void Modal::open() {
    if (!is_context_shown(context_)) show_context(context_);
    is_open_ = true;
    set_display(Display::Block);
}

bool Modal::close() {
    if (is_context_shown(context_)) {
        set_display(Display::None);
        hide_context(context_);
    }
    is_open_ = false;
    if (on_close_) on_close_();
    return true;
}

void Modal::set_menu_action(MenuAction action, std::function<void()> callback, const std::string& label) {
    menu_actions_[static_cast<std::uint32_t>(action)] = {std::move(callback), label};
    refresh_prompts();
}

std::pair<int, int> Modal::prompt_source() const {
    const UiInputQueries& q = ui_input_queries();
    if (q.is_single_player_only != nullptr && q.is_single_player_only()) {
        if (is_controller_active()) {
            return {0, q.get_default_controller_profile != nullptr ? q.get_default_controller_profile() : -1};
        }
        return {1, q.get_default_keyboard_profile != nullptr ? q.get_default_keyboard_profile() : -1};
    }
    const int kind = q.get_player_slot_kind != nullptr ? q.get_player_slot_kind(0) : 2;
    if (kind != 0 && kind != 1) return {2, -1};
    return {kind, q.get_player_profile != nullptr ? q.get_player_profile(0, kind) : -1};
}

void Modal::refresh_prompts() {
    const ContextId context = get_current_context();
    if (prompt_bar_ != nullptr) {
        prompt_bar_->clear_children();
    } else {
        prompt_bar_ = context.create_tagged_element(overlay_, 0, "div", false);
        prompt_bar_->set_position(Position::Absolute);
        prompt_bar_->set_bottom(0, Unit::Dp);
        prompt_bar_->set_margin_left_auto();
        prompt_bar_->set_margin_right_auto();
        prompt_bar_->set_padding_left(64, Unit::Dp);
        prompt_bar_->set_padding_right(64, Unit::Dp);
        prompt_bar_->set_width(100, Unit::Percent);
        prompt_bar_->set_max_width(2048, Unit::Dp);
        prompt_bar_->set_height(64, Unit::Dp);
        prompt_bar_->set_display(Display::Flex);
        prompt_bar_->set_justify_content(JustifyContent::FlexStart);
        prompt_bar_->set_align_items(AlignItems::Center);
        prompt_bar_->set_gap(32, Unit::Dp);
    }
    const auto [device, profile] = prompt_source();
    prompt_device_ = device;
    prompt_profile_ = profile;
    if (device == 2) return;
    const UiInputQueries& q = ui_input_queries();
    for (MenuAction action : kPromptOrder) {
        auto entry = menu_actions_.find(static_cast<std::uint32_t>(action));
        if (entry == menu_actions_.end() || entry->second.label.empty()) continue;
        const std::uint32_t input = get_menu_action_input(action);
        if (input == kNoGameInput || q.get_binding_slot == nullptr) continue;
        std::vector<UiBinding> bindings;
        for (int slot = 0; slot < 2; slot++) {
            const UiBinding binding = q.get_binding_slot(profile, int(input), slot);
            if (binding.input_type == 0) continue;
            if (binding.input_type == kKeyboardBinding && is_prompt_hidden_scancode(binding.input_id)) continue;
            bindings.push_back(binding);
        }
        if (bindings.empty()) continue;
        Element* span = context.create_tagged_element(prompt_bar_, 0, "span", false);
        span->set_display(Display::Flex);
        span->set_flex_direction(FlexDirection::Row);
        span->set_align_items(AlignItems::Center);
        span->set_gap(4, Unit::Dp);
        span->set_color(theme::Color::TextA80, -1);
        context.create_element<Label>(span, entry->second.label + ":", theme::Typography::LabelSM);
        for (const UiBinding& binding : bindings) {
            const std::string text = q.get_binding_text != nullptr ? q.get_binding_text(binding) : "";
            Label* glyph = context.create_element<Label>(span, text, theme::Typography::LabelSM);
            glyph->set_font_family("promptfont");
            glyph->set_font_style(FontStyle::Normal);
            glyph->set_font_weight(400);
        }
    }
}

void Modal::process_event(const Event& event) {
    if (event.type == EventType::MenuAction) {
        const MenuAction action = std::get<EventMenuAction>(event.variant).action;
        auto entry = menu_actions_.find(static_cast<std::uint32_t>(action));
        if (entry != menu_actions_.end()) entry->second.callback();
        return;
    }
    if (event.type == EventType::Update) {
        if (is_open_ && prompt_source() != std::pair<int, int>(prompt_device_, prompt_profile_)) refresh_prompts();
        queue_update();
    }
}

TabbedModal::TabbedModal(ResourceId id, Document* parent, ContextId context, ModalType type)
    : Modal(id, parent, context, type) {
    set_menu_action(
        MenuAction::Back,
        [this] {
            if (tab_set_ != nullptr) tab_set_->focus_active_tab();
        },
        "Back");
    set_menu_action(
        MenuAction::TabLeft, [this] { step_tab(-1); }, "Previous Tab");
    set_menu_action(
        MenuAction::TabRight, [this] { step_tab(1); }, "Next Tab");
}

void TabbedModal::step_tab(int direction) {
    if (tabs_.empty() || tab_set_ == nullptr) return;
    const int next = tab_set_->get_next_tab_index(tab_set_->get_active_tab(), direction);
    tab_set_->set_active_tab(next, true);
    if (next == selected_tab_) tab_set_->focus_active_tab();
}

void TabbedModal::on_tab_change(int index) {
    if (selected_tab_ >= 0 && selected_tab_ < int(tabs_.size())) {
        TabContext& current = tabs_[selected_tab_];
        if (current.can_close && !current.can_close(TabCloseContext::TabSwitch)) {
            tab_set_->set_active_tab(selected_tab_, false);
            return;
        }
        if (current.on_close) current.on_close(TabCloseContext::TabSwitch);
    }
    selected_tab_ = index;
}

void TabbedModal::initialize_tab(TabContext& tab) {
    if (tab_set_ == nullptr) {
        get_header()->set_padding_left(0, Unit::Dp);
        tab_set_ = get_current_context().create_element<TabSet>(get_header()->left);
        tab_set_->set_change_callback([this](int index) { on_tab_change(index); });
    }
    tab_set_->add_tab(tab.name);
}

void TabbedModal::add_tab(const std::string& name, const std::string& id,
                          std::function<void(ContextId, Element*)> create_contents,
                          std::function<bool(TabCloseContext)> can_close, std::function<void(TabCloseContext)> on_close) {
    tabs_.emplace_back(name, id, std::move(create_contents), std::move(can_close), std::move(on_close));
    initialize_tab(tabs_.back());
}

int TabbedModal::find_tab(const std::string& id) const {
    for (size_t i = 0; i < tabs_.size(); i++) {
        if (tabs_[i].id == id) return int(i);
    }
    return -1;
}

void TabbedModal::set_selected_tab_index(int index) {
    if (tab_set_ != nullptr) tab_set_->set_active_tab(index, true);
}

void TabbedModal::set_selected_tab(const std::string& id) {
    if (tab_set_ == nullptr || tabs_.empty()) return;
    const int index = find_tab(id);
    if (index >= 0) tab_set_->set_active_tab(index, true);
}

void TabbedModal::set_tab_enabled(const std::string& id, bool enabled) {
    if (tab_set_ == nullptr || tabs_.empty()) return;
    const int index = find_tab(id);
    if (index >= 0) tab_set_->set_tab_enabled(index, enabled);
}

void TabbedModal::open() {
    Modal::open();
    if (tab_set_ == nullptr) return;
    tab_set_->focus_active_tab();
    const int active = tab_set_->get_active_tab();
    if (selected_tab_ >= 0 && selected_tab_ < int(tabs_.size())) {
        TabContext& current = tabs_[selected_tab_];
        if (current.can_close && !current.can_close(TabCloseContext::TabSwitch)) {
            tab_set_->set_active_tab(selected_tab_, false);
            return;
        }
        if (current.on_close) current.on_close(TabCloseContext::TabSwitch);
    }
    selected_tab_ = active;
}

bool TabbedModal::close() {
    if (selected_tab_ >= 0 && selected_tab_ < int(tabs_.size())) {
        TabContext& current = tabs_[selected_tab_];
        if (current.can_close && !current.can_close(TabCloseContext::ModalClose)) return false;
        if (current.on_close) current.on_close(TabCloseContext::ModalClose);
    }
    return Modal::close();
}

void TabbedModal::process_event(const Event& event) {
    if (event.type == EventType::Update && shown_tab_ != selected_tab_) {
        get_body()->clear_children();
        if (selected_tab_ >= 0 && selected_tab_ < int(tabs_.size())) {
            tabs_[selected_tab_].create_contents(get_context(), get_body());
        }
        shown_tab_ = selected_tab_;
    }
    Modal::process_event(event);
}

namespace {

template <typename T>
T* create_in_new_context(ModalType type) {
    const ContextId context = create_context();
    context.open();
    T* modal = context.create_element<T>(context.get_root_element(), context, type);
    context.close();
    return modal;
}

}  // namespace

TabbedModal* create_config_modal_context(ModalType type) { return create_in_new_context<TabbedModal>(type); }
Modal* create_modal_context(ModalType type) { return create_in_new_context<Modal>(type); }

}  // namespace kestroui
