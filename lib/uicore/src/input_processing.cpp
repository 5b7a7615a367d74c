// Input processing of a context: keys and text go to the focused element, mouse
// events to the element under the pointer. Return, keypad Enter and Space that
// no listener stopped click the focused element (text fields excepted).
//
// Mouse model: the hover chain (the element under the pointer and its ancestors)
// carries :hover; a left press makes that chain :active, moves the focus to the
// nearest element in the tab order (else the nearest that takes it) and picks
// the drag element (the nearest ancestor whose "drag" is not none; "block"
// stops the search without a drag). Once the
// pointer moves more than a few pixels with the button held, the drag element gets
// dragstart, then drag on every move and dragend on release. A release that ends
// no drag sends click to the common ancestor of the pressed and released elements,
// and dblclick after it when it repeats a recent click on the same element.
// Every element is held as an observer pointer, so listeners may remove or hide
// anything while an event is being delivered.
#include <algorithm>
#include <cmath>

#include "internal.h"

namespace Rml {

namespace {
constexpr int kDragThreshold = 3;
constexpr double kDoubleClickTime = 0.5;
// Pixels scrolled per wheel step.
constexpr float kWheelLineHeight = 40.0f;

std::vector<ObserverPtr<Element>> ChainOf(Element* e) {
    std::vector<ObserverPtr<Element>> chain;
    for (; e; e = e->GetParentNode()) chain.push_back(e->GetObserverPtr());
    return chain;
}

bool Contains(const std::vector<ObserverPtr<Element>>& chain, Element* e) {
    for (const auto& p : chain)
        if (p.get() == e) return true;
    return false;
}

Element* CommonAncestor(Element* a, Element* b) {
    for (Element* x = a; x; x = x->GetParentNode())
        if (x == b || x->IsAncestorOf(b)) return x;
    return nullptr;
}

// Keys that press the focused element, as a browser's Return and Space press a
// focused button (a controller's Accept arrives as Return).
bool IsActivationKey(Input::KeyIdentifier key, int modifiers) {
    if (modifiers & (Input::KM_CTRL | Input::KM_ALT | Input::KM_META)) return false;
    return key == Input::KI_RETURN || key == Input::KI_NUMPADENTER || key == Input::KI_SPACE;
}

// A text field keeps Return and Space for itself.
bool IsTextField(Element* e) {
    auto* input = dynamic_cast<ElementFormControlInput*>(e);
    return input && input->IsTextField();
}

// Whether the element is in the tab order (as keyboard navigation reaches it).
bool IsTabStop(Element* e) {
    const auto& v = e->GetComputedValues();
    return v.tab_index() == Style::TabIndex::Auto && v.focus() == Style::Focus::Auto;
}

// Whether the element is in a document that is still shown.
bool IsShown(Element* e) {
    ElementDocument* doc = e->GetOwnerDocument();
    return doc && doc->GetContext() && doc->IsVisible();
}
}  // namespace

void Context::GenerateKeyEventParameters(Dictionary& p, Input::KeyIdentifier key, int modifiers) const {
    p["key_identifier"] = Variant(static_cast<int>(key));
    p["ctrl_key"] = Variant((modifiers & Input::KM_CTRL) ? 1 : 0);
    p["shift_key"] = Variant((modifiers & Input::KM_SHIFT) ? 1 : 0);
    p["alt_key"] = Variant((modifiers & Input::KM_ALT) ? 1 : 0);
    p["meta_key"] = Variant((modifiers & Input::KM_META) ? 1 : 0);
    p["caps_lock_key"] = Variant((modifiers & Input::KM_CAPSLOCK) ? 1 : 0);
    p["num_lock_key"] = Variant((modifiers & Input::KM_NUMLOCK) ? 1 : 0);
}

void Context::GenerateMouseEventParameters(Dictionary& p, int button, int modifiers) const {
    p["mouse_x"] = Variant(mouse_position_.x);
    p["mouse_y"] = Variant(mouse_position_.y);
    if (button >= 0) p["button"] = Variant(button);
    p["ctrl_key"] = Variant((modifiers & Input::KM_CTRL) ? 1 : 0);
    p["shift_key"] = Variant((modifiers & Input::KM_SHIFT) ? 1 : 0);
    p["alt_key"] = Variant((modifiers & Input::KM_ALT) ? 1 : 0);
    p["meta_key"] = Variant((modifiers & Input::KM_META) ? 1 : 0);
}

// --- keyboard ----------------------------------------------------------------------

ElementDocument* Context::GetKeyboardDocument() const {
    ElementDocument* modal = GetTopModalDocument();
    return modal ? modal : (documents_.empty() ? nullptr : documents_.back().get());
}

bool Context::ProcessKeyDown(Input::KeyIdentifier key, int modifiers) {
    Element* target = focus_.get();
    if (!target) target = GetKeyboardDocument();
    if (!target) return true;
    Dictionary p;
    GenerateKeyEventParameters(p, key, modifiers);
    if (!target->DispatchEvent(EventId::Keydown, p)) return false;

    // Default actions, unless a listener stopped the key. The focus is read again:
    // a listener may have moved it.
    Element* focus = focus_.get();
    if (focus && IsActivationKey(key, modifiers) && !IsTextField(focus) && !focus->IsPseudoClassSet("disabled")) {
        focus->Click();
        return false;
    }
    // Keyboard navigation: tab order, and explicit nav-* selectors.
    ElementDocument* document = focus ? focus->GetOwnerDocument() : nullptr;
    if (!document) document = GetKeyboardDocument();
    if (!document) return true;
    if (key == Input::KI_TAB) {
        Element* next = document->FindNextTabElement(focus, !(modifiers & Input::KM_SHIFT));
        if (next) next->Focus(true);
        return false;
    }
    PropertyId nav = key == Input::KI_UP      ? PropertyId::NavUp
                     : key == Input::KI_DOWN  ? PropertyId::NavDown
                     : key == Input::KI_LEFT  ? PropertyId::NavLeft
                     : key == Input::KI_RIGHT ? PropertyId::NavRight
                                              : PropertyId::Invalid;
    if (nav != PropertyId::Invalid && focus) {
        const Property* prop = focus->GetProperty(nav);
        if (prop && prop->unit == Unit::STRING) {
            if (Element* next = document->QuerySelector(prop->Get<String>())) {
                next->Focus(true);
                return false;
            }
        }
    }
    return true;
}

bool Context::ProcessKeyUp(Input::KeyIdentifier key, int modifiers) {
    Element* target = focus_.get();
    if (!target) target = GetKeyboardDocument();
    if (!target) return true;
    Dictionary p;
    GenerateKeyEventParameters(p, key, modifiers);
    return target->DispatchEvent(EventId::Keyup, p);
}

bool Context::ProcessTextInput(const String& text) {
    Element* target = focus_.get();
    if (!target || text.empty()) return true;
    Dictionary p;
    p["text"] = Variant(text);
    return target->DispatchEvent(EventId::Textinput, p);
}

// --- mouse -------------------------------------------------------------------------

void Context::UpdateHover(int modifiers) {
    Element* new_hover =
        mouse_active_ ? GetElementAtPoint(Vector2f(float(mouse_position_.x), float(mouse_position_.y))) : nullptr;
    Element* old_hover = hover_.get();
    std::vector<ObserverPtr<Element>> new_chain = ChainOf(new_hover);
    for (auto& p : hover_chain_)
        if (Element* e = p.get(); e && !Contains(new_chain, e)) e->SetPseudoClass("hover", false);
    for (auto& p : new_chain)
        if (Element* e = p.get(); e && !Contains(hover_chain_, e)) e->SetPseudoClass("hover", true);
    hover_chain_ = new_chain;
    if (new_hover == old_hover) return;
    hover_ = new_hover ? new_hover->GetObserverPtr() : ObserverPtr<Element>();
    Dictionary p;
    GenerateMouseEventParameters(p, -1, modifiers);
    if (old_hover) old_hover->DispatchEvent(EventId::Mouseout, p);
    if (Element* h = hover_.get()) {
        h->DispatchEvent(EventId::Mouseover, p);
        if (Element* still = hover_.get()) GetSystemInterface()->SetMouseCursor(still->GetComputedValues().cursor());
    } else {
        GetSystemInterface()->SetMouseCursor("");
    }
}

void Context::CancelHiddenDrag(int modifiers) {
    Element* drag = drag_.get();
    if (!drag || IsShown(drag)) return;
    bool started = drag_started_;
    drag_ = {};
    drag_started_ = false;
    if (started) {
        Dictionary p;
        GenerateMouseEventParameters(p, 0, modifiers);
        drag->DispatchEvent(EventId::Dragend, p);
    }
}

bool Context::ProcessMouseMove(int x, int y, int modifiers) {
    mouse_position_ = {x, y};
    mouse_active_ = true;
    UpdateHover(modifiers);
    CancelHiddenDrag(modifiers);
    Dictionary p;
    GenerateMouseEventParameters(p, -1, modifiers);
    if (Element* drag = drag_.get()) {
        if (!drag_started_ && (std::abs(x - mouse_down_position_.x) > kDragThreshold ||
                               std::abs(y - mouse_down_position_.y) > kDragThreshold)) {
            drag_started_ = true;
            drag->DispatchEvent(EventId::Dragstart, p);
        }
        if (drag_started_)
            if (Element* still = drag_.get()) still->DispatchEvent(EventId::Drag, p);
    }
    if (Element* h = hover_.get()) h->DispatchEvent(EventId::Mousemove, p);
    return !IsMouseInteracting();
}

bool Context::ProcessMouseButtonDown(int button, int modifiers) {
    Element* hover = hover_.get();
    if (!hover) return true;
    ObserverPtr<Element> target = hover->GetObserverPtr();
    if (button == 0) {
        for (auto& a : active_chain_)
            if (Element* e = a.get()) e->SetPseudoClass("active", false);
        active_ = target;
        active_chain_ = ChainOf(hover);
        for (auto& a : active_chain_)
            if (Element* e = a.get()) e->SetPseudoClass("active", true);
        // Focus the nearest element of the tab order (a card, not the label
        // inside it), as keyboard navigation would; with none, the nearest
        // element that takes the focus.
        bool focused = false;
        for (Element* e = hover; e && !focused; e = e->GetParentNode())
            if (IsTabStop(e)) focused = e->Focus();
        for (Element* e = hover; e && !focused; e = e->GetParentNode()) focused = e->Focus();
        drag_ = {};
        drag_started_ = false;
        for (Element* e = target.get(); e; e = e->GetParentNode()) {
            Style::Drag drag = e->GetComputedValues().drag();
            if (drag == Style::Drag::None) continue;
            if (drag != Style::Drag::Block) {
                drag_ = e->GetObserverPtr();
                mouse_down_position_ = mouse_position_;
            }
            break;
        }
    }
    Dictionary p;
    GenerateMouseEventParameters(p, button, modifiers);
    bool propagated = true;
    if (Element* t = target.get()) propagated = t->DispatchEvent(EventId::Mousedown, p);
    return propagated && !IsMouseInteracting();
}

bool Context::ProcessMouseButtonUp(int button, int modifiers) {
    Dictionary p;
    GenerateMouseEventParameters(p, button, modifiers);
    bool propagated = true;
    if (Element* hover = hover_.get()) propagated = hover->DispatchEvent(EventId::Mouseup, p);
    if (button == 0) {
        bool dragged = drag_started_;
        if (Element* drag = drag_.get(); drag && drag_started_) drag->DispatchEvent(EventId::Dragend, p);
        drag_ = {};
        drag_started_ = false;
        Element* active = active_.get();
        Element* hover = hover_.get();
        if (active && hover && !dragged)
            if (Element* target = CommonAncestor(hover, active)) {
                ObserverPtr<Element> clicked = target->GetObserverPtr();
                target->DispatchEvent(EventId::Click, p);
                double now = GetSystemInterface()->GetElapsedTime();
                bool repeat = clicked && last_click_.get() == clicked.get() && now - last_click_time_ < kDoubleClickTime &&
                              std::abs(mouse_position_.x - last_click_position_.x) <= kDragThreshold &&
                              std::abs(mouse_position_.y - last_click_position_.y) <= kDragThreshold;
                if (repeat) {
                    last_click_ = {};
                    clicked->DispatchEvent(EventId::Dblclick, p);
                } else {
                    last_click_ = clicked;
                    last_click_time_ = now;
                    last_click_position_ = mouse_position_;
                }
            }
        for (auto& a : active_chain_)
            if (Element* e = a.get()) e->SetPseudoClass("active", false);
        active_chain_.clear();
        active_ = {};
    }
    return propagated && !IsMouseInteracting();
}

bool Context::ProcessMouseWheel(float wheel_delta, int modifiers) {
    Element* hover = hover_.get();
    if (!hover) return true;
    Dictionary p;
    GenerateMouseEventParameters(p, -1, modifiers);
    p["wheel_delta_x"] = Variant(0.0f);
    p["wheel_delta_y"] = Variant(wheel_delta);
    if (!hover->DispatchEvent(EventId::Mousescroll, p)) return false;
    // Scroll the nearest ancestor that can still scroll in that direction.
    for (Element* e = hover_.get(); e; e = e->GetParentNode()) {
        const auto& v = e->GetComputedValues();
        if (v.overflow_y() != Style::Overflow::Auto && v.overflow_y() != Style::Overflow::Scroll) continue;
        float before = e->GetScrollTop();
        CancelSmoothScroll(e);
        e->SetScrollTop(before + wheel_delta * kWheelLineHeight);
        if (e->GetScrollTop() != before) return false;
    }
    return true;
}

bool Context::ProcessMouseLeave() {
    mouse_active_ = false;
    for (auto& p : hover_chain_)
        if (Element* e = p.get()) e->SetPseudoClass("hover", false);
    hover_chain_.clear();
    if (Element* old = hover_.get()) {
        hover_ = {};
        Dictionary p;
        GenerateMouseEventParameters(p, -1, 0);
        old->DispatchEvent(EventId::Mouseout, p);
    }
    return true;
}

bool Context::IsMouseInteracting() const { return hover_.get() != nullptr || active_.get() != nullptr; }

}  // namespace Rml
