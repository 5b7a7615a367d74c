#include "kestroui/ui/core/element.h"

#include <algorithm>
#include <utility>

#include "kestroui/ui/core/context_id.h"
#include "kestroui/ui/core/document.h"
#include "kestroui/ui/core/menu_action.h"
#include "kestroui/ui/core/ui_callbacks.h"
#include "uicore/context.h"
#include "uicore/element.h"
#include "uicore/element_document.h"
#include "uicore/element_form_control_select.h"
#include "uicore/input.h"

namespace kestroui {

namespace {

constexpr std::uint32_t kClickBit = event_bit(EventType::Click);
constexpr std::uint32_t kFocusBit = event_bit(EventType::Focus);
constexpr std::uint32_t kHoverBit = event_bit(EventType::Hover);
constexpr std::uint32_t kEnableBit = event_bit(EventType::Enable);
constexpr std::uint32_t kDragBit = event_bit(EventType::Drag);
constexpr std::uint32_t kTextBit = event_bit(EventType::Text);
constexpr std::uint32_t kNavigateBit = event_bit(EventType::Navigate);
constexpr std::uint32_t kMouseButtonBit = event_bit(EventType::MouseButton);
constexpr std::uint32_t kMenuActionBit = event_bit(EventType::MenuAction);

bool is_auto_focus_target(Rml::Element* element) {
    const Rml::Style::ComputedValues& values = element->GetComputedValues();
    return values.focus() == Rml::Style::Focus::Auto && values.tab_index() == Rml::Style::TabIndex::Auto;
}

bool has_auto_focus(Rml::Element* element) { return element->GetComputedValues().focus() == Rml::Style::Focus::Auto; }

float mouse_parameter(const Rml::Event& event, const char* name) { return event.GetParameter<float>(name, 0.0f); }

}  // namespace

std::string escape_rml_text(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '\n': escaped += "<br/>"; break;
        case '"': escaped += "&quot;"; break;
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        default: escaped += c; break;
        }
    }
    return escaped;
}

Element::Element(ResourceId id, Element* parent, std::uint32_t events_mask, const std::string& tag, bool can_set_text)
    : Style(id), can_set_text_(can_set_text) {
    const ContextId context = get_current_context();
    base_owning_ = context.get_document()->CreateElement(tag);
    base_ = base_owning_.get();
    base_alive_ = base_->GetObserverPtr();
    if (parent) {
        base_ = parent->base_->AppendChild(std::move(base_owning_));
        register_with_parent(parent);
    }
    set_display(Display::Block);
    set_property(Rml::PropertyId::BoxSizing, Rml::Property(Rml::Style::BoxSizing::BorderBox, Rml::Unit::KEYWORD));
    register_event_listeners(events_mask);
}

Element::Element(ResourceId id, Rml::Element* element) : Style(id), base_(element), shim_(true) {
    if (base_) base_alive_ = base_->GetObserverPtr();
}

Element::~Element() {
    if (shim_) return;
    // Destroyed directly rather than through its parent: leave no stale entry.
    if (parent_alive_) std::erase(parent_->children_, this);
    if (!children_.empty()) {
        const ContextId context = get_current_context();
        const std::vector<Element*> children = std::move(children_);
        children_.clear();
        for (Element* child : children) context.destroy_element(child);
    }
    // An attached UI-core element goes with its wrapper; one still held in
    // base_owning_ is freed with the member.
    if (!base_owning_ && base_alive()) {
        if (Rml::Element* rml_parent = base_->GetParentNode()) rml_parent->RemoveChild(base_);
    }
}

void Element::register_with_parent(Element* parent) {
    if (!parent->can_set_text_) {
        parent->children_.push_back(this);
        if (parent->shim_) get_current_context().add_loose_element(this);
    }
    parent_ = parent;
    parent_alive_ = parent->GetObserverPtr();
}

void Element::set_property(Rml::PropertyId id, const Rml::Property& property) {
    base_->SetProperty(id, property);
    Style::set_property(id, property);
}

void Element::clear_property(Rml::PropertyId id) {
    base_->RemoveProperty(id);
    Style::clear_property(id);
}

bool Element::handle_navigation_event(Rml::Event&) { return false; }

void Element::process_event(const Event&) {}

ElementValue Element::get_input_value() const { return std::monostate{}; }

void Element::set_input_value(const ElementValue&) {}

void Element::set_text(std::string_view text) {
    if (!can_set_text_) return;
    queue_text(escape_rml_text(text));
}

void Element::set_text_unescaped(std::string_view text) {
    if (!can_set_text_) return;
    queue_text(std::string(text));
}

void Element::queue_text(std::string text) { get_current_context().queue_set_text(this, std::move(text)); }

void Element::register_event_listeners(std::uint32_t events_mask) {
    events_enabled_ = events_mask;
    const auto listen = [&](Rml::EventId id) { base_->AddEventListener(id, this, false); };
    if (events_mask & kClickBit) listen(Rml::EventId::Click);
    if (events_mask & kMouseButtonBit) {
        listen(Rml::EventId::Mousedown);
        listen(Rml::EventId::Mouseup);
    }
    if (events_mask & kFocusBit) {
        listen(Rml::EventId::Focus);
        listen(Rml::EventId::Blur);
    }
    if (events_mask & kHoverBit) {
        listen(Rml::EventId::Mouseover);
        listen(Rml::EventId::Mouseout);
    }
    if (events_mask & kDragBit) {
        listen(Rml::EventId::Drag);
        listen(Rml::EventId::Dragstart);
        listen(Rml::EventId::Dragend);
    }
    if (events_mask & kTextBit) listen(Rml::EventId::Change);
    if (events_mask & (kNavigateBit | kMenuActionBit)) listen(Rml::EventId::Keydown);
}

void Element::handle_event(const Event& event) {
    for (const GuestCallback& callback : callbacks_) queue_ui_callback(get_resource_id(), event, callback);
    process_event(event);
}

void Element::ProcessEvent(Rml::Event& event) {
    const ContextId previous = try_close_current_context();
    Rml::Element* current = event.GetCurrentElement() ? event.GetCurrentElement() : base_;
    const ContextId context = get_context_from_document(current->GetOwnerDocument());
    const bool opened = context != ContextId::null() && context.open_if_not_already();

    // A handler may destroy this element; nothing of it is touched afterwards.
    const Rml::ObserverPtr<Rml::EventListener> alive = GetObserverPtr();
    const float x = mouse_parameter(event, "mouse_x");
    const float y = mouse_parameter(event, "mouse_y");
    switch (event.GetId()) {
    case Rml::EventId::Mousedown:
    case Rml::EventId::Mouseup: {
        const int button = event.GetParameter<int>("button", 3);
        if (button >= 0 && button <= 2)
            handle_event(
                Event::mouse_button(x, y, static_cast<MouseButton>(button), event.GetId() == Rml::EventId::Mousedown));
        break;
    }
    case Rml::EventId::Click: handle_event(Event::click(x, y)); break;
    case Rml::EventId::Drag: handle_event(Event::drag(x, y, DragPhase::Move)); break;
    case Rml::EventId::Mouseover:
        if (hovered_through_descendants_ && event.GetPhase() == Rml::EventPhase::Bubble) handle_event(Event::hover(true));
        break;
    case Rml::EventId::Keydown: {
        const int key = event.GetParameter<int>("key_identifier", 0);
        bool consumed = false;
        if (events_enabled_ & kNavigateBit) {
            consumed = handle_navigation_event(event);
            if (!consumed) {
                switch (key) {
                case Rml::Input::KI_UP: handle_event(Event::navigate(NavDirection::Up)); break;
                case Rml::Input::KI_RIGHT: handle_event(Event::navigate(NavDirection::Right)); break;
                case Rml::Input::KI_DOWN: handle_event(Event::navigate(NavDirection::Down)); break;
                case Rml::Input::KI_LEFT: handle_event(Event::navigate(NavDirection::Left)); break;
                default: break;
                }
            }
        }
        if (!consumed && alive && (events_enabled_ & kMenuActionBit)) {
            const MenuAction action = get_menu_action_for_key(key);
            if (action != MenuAction::None) handle_event(Event::menu_action(action));
        }
        break;
    }
    default: break;
    }

    if (alive && event.GetPhase() == Rml::EventPhase::Target) {
        Document* root = context != ContextId::null() ? context.get_root_element() : nullptr;
        switch (event.GetId()) {
        case Rml::EventId::Mouseover:
            handle_event(Event::hover(true));
            if (alive && root) root->record_hovered_element(this);
            break;
        case Rml::EventId::Mouseout: handle_event(Event::hover(false)); break;
        case Rml::EventId::Focus:
            handle_event(Event::focus(true));
            if (alive && root && root != this) root->queue_focus_record();
            break;
        case Rml::EventId::Blur: handle_event(Event::focus(false)); break;
        case Rml::EventId::Dragstart: handle_event(Event::drag(x, y, DragPhase::Start)); break;
        case Rml::EventId::Dragend: handle_event(Event::drag(x, y, DragPhase::End)); break;
        case Rml::EventId::Change:
            if ((events_enabled_ & kTextBit) && base_->HasAttribute("value"))
                handle_event(Event::text(base_->GetAttribute<std::string>("value", std::string())));
            break;
        default: break;
        }
    }

    if (opened) context.close();
    if (previous != ContextId::null()) previous.open();
}

void Element::set_enabled(bool enabled) {
    enabled_ = enabled;
    propagate_disabled(disabled_from_parent_);
}

void Element::propagate_disabled(bool disabled_from_parent) {
    disabled_from_parent_ = disabled_from_parent;
    const bool disabled = disabled_from_parent_ || !enabled_;
    if (disabled == disabled_attribute_) return;
    disabled_attribute_ = disabled;
    if (disabled) base_->SetAttribute("disabled", true);
    else base_->RemoveAttribute("disabled");
    if (events_enabled_ & kEnableBit) handle_event(Event::enable(!disabled));
    for (Element* child : children_) child->propagate_disabled(disabled);
}

void Element::set_id(const std::string& id) {
    id_ = id;
    base_->SetId(id);
}

void Element::set_attribute(const std::string& name, const std::string& value) { base_->SetAttribute(name, value); }

bool Element::has_attribute(const std::string& name) const { return base_->HasAttribute(name); }

void Element::set_src(std::string_view src) { base_->SetAttribute("src", std::string(src)); }

void Element::set_input_text(std::string_view text) { base_->SetAttribute("value", std::string(text)); }

void Element::set_select_value(std::string_view value) {
    if (base_->GetTagName() != "select") return;
    static_cast<Rml::ElementFormControlSelect*>(base_)->SetValue(std::string(value));
}

bool Element::is_pseudo_class_set(const std::string& name) const { return base_->IsPseudoClassSet(name); }

void Element::add_style(Style* style, std::string_view state) { add_style(style, std::vector<std::string_view>{state}); }

void Element::add_style(Style* style, const std::vector<std::string_view>& states) {
    const auto index = static_cast<std::uint32_t>(styles_.size());
    std::uint32_t inactive = 0;
    for (const std::string_view state : states) {
        style_name_index_map_.emplace(state, index);
        if (!style_active_set_.contains(state)) ++inactive;
    }
    styles_.push_back(style);
    styles_counter_.push_back(inactive);
}

void Element::set_style_enabled(std::string_view state, bool enable) {
    if (enable == style_active_set_.contains(state)) return;
    if (enable) style_active_set_.insert(state);
    else style_active_set_.erase(state);
    const auto [first, last] = style_name_index_map_.equal_range(state);
    for (auto it = first; it != last; ++it) {
        if (enable) --styles_counter_[it->second];
        else ++styles_counter_[it->second];
    }
    apply_styles();
}

bool Element::is_style_enabled(std::string_view state) const { return style_active_set_.contains(state); }

void Element::apply_source(const std::map<Rml::PropertyId, Rml::Property>& properties) {
    for (const auto& [id, property] : properties) {
        const Rml::Property* local = base_->GetLocalProperty(id);
        if (!local || *local != property) base_->SetProperty(id, property);
    }
}

void Element::apply_styles() {
    apply_source(get_properties());
    for (std::size_t i = 0; i < styles_.size(); ++i)
        if (styles_counter_[i] == 0) apply_source(styles_[i]->get_properties());
}

bool Element::focus() { return base_->Focus(false); }

void Element::enable_focus() {
    set_tab_index_auto();
    set_focusable(true);
    for (NavDirection direction : {NavDirection::Up, NavDirection::Down, NavDirection::Left, NavDirection::Right})
        set_nav_auto(direction);
}

void Element::show_enabled_state(bool enabled) {
    set_style_enabled("disabled", !enabled);
    set_cursor(enabled ? Cursor::Pointer : Cursor::None);
    set_focusable(enabled);
}

void Element::scroll_into_view(bool smooth) {
    Rml::ScrollIntoViewOptions options;
    options.vertical = Rml::ScrollAlignment::Nearest;
    options.horizontal = Rml::ScrollAlignment::Nearest;
    options.behavior = smooth ? Rml::ScrollBehavior::Smooth : Rml::ScrollBehavior::Instant;
    base_->ScrollIntoView(options);
}

void Element::queue_update() { get_current_context().queue_element_update(get_resource_id()); }

void Element::clear_children() {
    if (children_.empty()) return;
    const ContextId context = get_current_context();
    const std::vector<Element*> children = std::move(children_);
    children_.clear();
    for (Element* child : children) context.destroy_element(child);
}

bool Element::remove_child(ResourceId id, bool destroy) {
    const ContextId context = get_current_context();
    const auto it = std::find_if(children_.begin(), children_.end(),
                                 [&](const Element* child) { return child->get_resource_id() == id; });
    if (it == children_.end()) return false;
    Element* child = *it;
    children_.erase(it);
    if (destroy) context.destroy_element(child);
    return true;
}

void Element::set_parent(Element* new_parent) {
    if (!parent_) return;
    get_current_context();  // the open context is required, as for every move
    Element* old_parent = parent_;
    std::erase_if(old_parent->children_,
                  [&](const Element* child) { return child->get_resource_id() == get_resource_id(); });
    Rml::ElementPtr detached = old_parent->base_->RemoveChild(base_);
    parent_ = new_parent;
    base_ = new_parent->base_->AppendChild(std::move(detached));
    register_with_parent(new_parent);
}

float Element::get_absolute_left() const { return base_->GetAbsoluteLeft(); }
float Element::get_absolute_top() const { return base_->GetAbsoluteTop(); }
float Element::get_offset_top() const { return base_->GetOffsetTop(); }
float Element::get_scroll_top() const { return base_->GetScrollTop(); }
float Element::get_client_width() const { return base_->GetClientWidth(); }
float Element::get_client_height() const { return base_->GetClientHeight(); }

void Element::set_as_navigation_container(NavigationType type) {
    is_navigation_container_ = true;
    navigation_type_ = type;
    if (Element* container = get_navigation_container()) container->nav_children_.push_back(this);
}

Element* Element::get_navigation_container() const {
    for (Element* e = parent_; e; e = e->parent_)
        if (e->is_navigation_container_) return e;
    return nullptr;
}

int Element::get_focus_state() const {
    if (!base_->IsVisible(false) || !enabled_) return 2;
    if (!has_auto_focus(base_)) return 2;
    return base_->GetComputedValues().tab_index() == Rml::Style::TabIndex::Auto ? 1 : 0;
}

void Element::collect_focusable_descendants(Element* target) {
    for (Element* child : children_) {
        if (!child->base_->IsVisible(false) || !child->enabled_ || !has_auto_focus(child->base_)) continue;
        if (child->base_->GetComputedValues().tab_index() == Rml::Style::TabIndex::Auto)
            target->nav_children_.push_back(child);
        else child->collect_focusable_descendants(target);
    }
}

void Element::collect_nav_children(Element* target, Element* include) {
    if (!base_->IsVisible(false)) return;
    for (Element* child : children_) {
        if (child == include) {
            target->nav_children_.push_back(child);
            continue;
        }
        if (!child->base_->IsVisible(false) || !child->enabled_) continue;
        if (child->is_navigation_container_ || is_auto_focus_target(child->base_)) target->nav_children_.push_back(child);
        if (child->is_navigation_container_) {
            child->nav_children_.clear();
            child->collect_nav_children(child, include);
            if (child->nav_children_.empty()) child->collect_focusable_descendants(child);
            if (child->nav_children_.empty()) target->nav_children_.pop_back();
        } else {
            child->collect_nav_children(target, include);
        }
    }
}

}  // namespace kestroui
