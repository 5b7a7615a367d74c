#include <algorithm>

#include "internal.h"
#include "uicore/element_form_control_select.h"

namespace Rml {

namespace {
bool Inside(const Element* container, Element* e) { return e && (e == container || container->IsAncestorOf(e)); }

void DropIds(Element* e) {
    for (int i = 0; i < e->GetNumChildren(); ++i) {
        Element* child = e->GetChild(i);
        if (child->HasAttribute("id")) child->RemoveAttribute("id");
        DropIds(child);
    }
}
}  // namespace

// Closes the box when the pointer is pressed outside the select while it is open.
class ElementFormControlSelect::OutsidePressListener : public EventListener {
public:
    explicit OutsidePressListener(ElementFormControlSelect* owner) : owner_(owner) {}
    void ProcessEvent(Event& event) override {
        if (!Inside(owner_, event.GetTargetElement())) owner_->HideSelectBox();
    }

private:
    ElementFormControlSelect* owner_;
};

ElementFormControlSelect::ElementFormControlSelect(const String& tag)
    : ElementFormControl(tag), outside_listener_(std::make_unique<OutsidePressListener>(this)) {
    value_element_ = AppendChild(std::make_unique<Element>("selectvalue"), false)->GetObserverPtr();
    arrow_ = AppendChild(std::make_unique<Element>("selectarrow"), false)->GetObserverPtr();
    Element* box = AppendChild(std::make_unique<Element>("selectbox"), false);
    // Closed: out of layout, and hidden so that its options count as invisible.
    box->SetProperty(PropertyId::Display, Property(Style::Display::None, Unit::KEYWORD));
    box->SetProperty(PropertyId::Visibility, Property(Style::Visibility::Hidden, Unit::KEYWORD));
    box_ = box->GetObserverPtr();
}

ElementFormControlSelect::~ElementFormControlSelect() {
    if (Element* document = listening_document_.get())
        document->RemoveEventListener(EventId::Mousedown, outside_listener_.get(), true);
}

// --- options and value -------------------------------------------------------------

std::vector<Element*> ElementFormControlSelect::Options() const {
    std::vector<Element*> out;
    if (Element* box = box_.get())
        for (int i = 0; i < box->GetNumChildren(); ++i)
            if (box->GetChild(i)->GetTagName() == "option") out.push_back(box->GetChild(i));
    return out;
}

int ElementFormControlSelect::GetNumOptions() const { return static_cast<int>(Options().size()); }

Element* ElementFormControlSelect::GetOption(int index) const {
    std::vector<Element*> options = Options();
    return index >= 0 && index < static_cast<int>(options.size()) ? options[static_cast<size_t>(index)] : nullptr;
}

int ElementFormControlSelect::GetSelection() const {
    std::vector<Element*> options = Options();
    auto it = std::find(options.begin(), options.end(), selected_.get());
    return selected_ && it != options.end() ? static_cast<int>(it - options.begin()) : -1;
}

Element* ElementFormControlSelect::OptionOf(Element* element) const {
    Element* box = box_.get();
    for (Element* e = element; e && e != box; e = e->GetParentNode())
        if (e->GetParentNode() == box && e->GetTagName() == "option") return e;
    return nullptr;
}

bool ElementFormControlSelect::IsSelectable(Element* option) { return option && !option->HasAttribute("disabled"); }

void ElementFormControlSelect::SetValue(const String& value) { SetAttribute("value", value); }

void ElementFormControlSelect::SetSelection(int index) {
    Element* option = GetOption(index);
    if (option) {
        Choose(option, false);
        return;
    }
    selected_ = {};
    syncing_ = true;
    SetAttribute("value", String());
    syncing_ = false;
    UpdateValueElement();
}

void ElementFormControlSelect::Choose(Element* option, bool by_user) {
    bool changed = option != selected_.get();
    selected_ = option ? option->GetObserverPtr() : ObserverPtr<Element>();
    UpdateValueElement();
    String value = option ? option->GetAttribute<String>("value", "") : String();
    if (by_user && changed) {
        DispatchChange(value);
        return;
    }
    syncing_ = true;
    SetAttribute("value", value);
    syncing_ = false;
}

// Selects the first option whose value is the attribute's (no event).
void ElementFormControlSelect::MatchValue() {
    String value = GetAttribute<String>("value", "");
    if (Element* current = selected_.get(); current && current->GetAttribute<String>("value", "") == value) return;
    for (Element* option : Options())
        if (option->GetAttribute<String>("value", "") == value) {
            selected_ = option->GetObserverPtr();
            UpdateValueElement();
            return;
        }
    selected_ = {};
    UpdateValueElement();
}

void ElementFormControlSelect::UpdateValueElement() {
    Element* shown = value_element_.get();
    if (!shown) return;
    String rml = selected_ ? selected_->GetInnerRML() : String();
    if (rml == shown_rml_) return;
    shown_rml_ = rml;
    shown->SetInnerRML(rml);
    // The copy must not answer for the option's ids.
    DropIds(shown);
}

void ElementFormControlSelect::OnAttributeChange(const ElementAttributes& changed) {
    ElementFormControl::OnAttributeChange(changed);
    if (changed.count("value") && !syncing_) MatchValue();
    if (changed.count("disabled") && IsDisabled()) {
        HideSelectBox();
        Blur();
    }
}

void ElementFormControlSelect::OnChildAdd(Element* child) {
    Element* box = box_.get();
    if (!box || child->GetTagName() != "option" || child->GetParentNode() != this) return;
    int index = GetChildIndex(child);
    if (index < 0 || index >= GetNumChildren()) return;
    box->AppendChild(RemoveChild(child));
    if (!selected_ && HasAttribute("value")) MatchValue();
}

void ElementFormControlSelect::OnUpdate() {
    // An option removed from the box is no longer the choice; a kept value may
    // match options added since.
    if (Element* option = selected_.get(); option && OptionOf(option) != option) selected_ = {};
    if (!selected_ && !GetAttribute<String>("value", "").empty()) MatchValue();
    UpdateValueElement();
    if (!open_) return;
    // The box closes once the focus has moved out of the select or the select is hidden.
    Context* context = GetContext();
    Element* focus = context ? context->GetFocusElement() : nullptr;
    if ((focus && focus != focus_when_opened_.get() && !Inside(this, focus)) || !IsVisible(true)) HideSelectBox();
}

// --- the drop-down box ---------------------------------------------------------------

void ElementFormControlSelect::ShowSelectBox() {
    Element* box = box_.get();
    if (open_ || !box || IsDisabled()) return;
    open_ = true;
    box->RemoveProperty(PropertyId::Display);
    box->RemoveProperty(PropertyId::Visibility);
    if (Element* shown = value_element_.get()) shown->SetPseudoClass("checked", true);
    highlight_ = selected_;
    if (Context* context = GetContext()) {
        context->AddOverlay(box);
        Element* focus = context->GetFocusElement();
        focus_when_opened_ = focus ? focus->GetObserverPtr() : ObserverPtr<Element>();
    }
    if (Element* document = GetOwnerDocument()) {
        document->AddEventListener(EventId::Mousedown, outside_listener_.get(), true);
        listening_document_ = document->GetObserverPtr();
    }
    if (Element* option = selected_.get()) ScrollBoxTo(option);
}

void ElementFormControlSelect::HideSelectBox() {
    Element* box = box_.get();
    if (!open_ || !box) return;
    open_ = false;
    box->SetProperty(PropertyId::Display, Property(Style::Display::None, Unit::KEYWORD));
    box->SetProperty(PropertyId::Visibility, Property(Style::Visibility::Hidden, Unit::KEYWORD));
    if (Element* shown = value_element_.get()) shown->SetPseudoClass("checked", false);
    highlight_ = {};
    if (Context* context = GetContext()) context->RemoveOverlay(box);
    if (Element* document = listening_document_.get())
        document->RemoveEventListener(EventId::Mousedown, outside_listener_.get(), true);
    listening_document_ = {};
    // The focus leaves the hidden options for the select.
    Context* context = GetContext();
    if (context && Inside(box, context->GetFocusElement())) Focus();
}

void ElementFormControlSelect::ScrollBoxTo(Element* option) {
    Element* box = box_.get();
    if (!box) return;
    float top = option->GetAbsoluteTop() - box->GetAbsoluteOffset(BoxArea::Padding).y;
    float bottom = top + option->GetOffsetHeight();
    float scroll = box->GetScrollTop(), view = box->GetClientHeight();
    if (top < 0) box->SetScrollTop(scroll + top);
    else if (bottom > view) box->SetScrollTop(scroll + bottom - view);
}

void ElementFormControlSelect::Highlight(Element* option) {
    if (!option) return;
    highlight_ = option->GetObserverPtr();
    ObserverPtr<Element> alive = GetObserverPtr(), highlighted = highlight_;
    option->Focus(true);
    if (alive && highlighted) ScrollBoxTo(highlighted.get());
}

void ElementFormControlSelect::MoveHighlight(int step, bool to_end) {
    std::vector<Element*> choices;
    for (Element* option : Options())
        if (IsSelectable(option)) choices.push_back(option);
    if (choices.empty()) return;
    Element* current = highlight_.get();
    auto it = std::find(choices.begin(), choices.end(), current);
    long index;
    if (to_end) index = step < 0 ? 0 : static_cast<long>(choices.size()) - 1;
    else if (it == choices.end()) index = step < 0 ? static_cast<long>(choices.size()) - 1 : 0;
    else index = std::clamp<long>((it - choices.begin()) + step, 0, static_cast<long>(choices.size()) - 1);
    Highlight(choices[static_cast<size_t>(index)]);
}

// --- input -----------------------------------------------------------------------------

void ElementFormControlSelect::ProcessDefaultAction(Event& event) {
    Element* target = event.GetTargetElement();
    if (!Inside(this, target) || IsDisabled()) return;
    Element* box = box_.get();
    switch (event.GetId()) {
    case EventId::Click: {
        if (!Inside(box, target)) {
            if (open_) HideSelectBox();
            else ShowSelectBox();
            break;
        }
        Element* option = OptionOf(target);
        if (!open_ || !IsSelectable(option)) break;
        // Closing moves the focus, whose listeners may change anything.
        ObserverPtr<Element> alive = GetObserverPtr(), chosen = option->GetObserverPtr();
        HideSelectBox();
        if (alive && chosen && OptionOf(chosen.get()) == chosen.get()) Choose(chosen.get(), true);
        break;
    }
    case EventId::Keydown: {
        auto key = static_cast<Input::KeyIdentifier>(event.GetParameter<int>("key_identifier", 0));
        if (!open_) {
            if (key == Input::KI_RETURN || key == Input::KI_NUMPADENTER || key == Input::KI_SPACE) {
                event.StopPropagation();
                ShowSelectBox();
            }
            break;
        }
        switch (key) {
        case Input::KI_UP: MoveHighlight(-1, false); break;
        case Input::KI_DOWN: MoveHighlight(1, false); break;
        case Input::KI_HOME: MoveHighlight(-1, true); break;
        case Input::KI_END: MoveHighlight(1, true); break;
        case Input::KI_RETURN:
        case Input::KI_NUMPADENTER:
        case Input::KI_SPACE: {
            ObserverPtr<Element> alive = GetObserverPtr(), chosen = highlight_;
            event.StopPropagation();
            HideSelectBox();
            if (alive && chosen && IsSelectable(OptionOf(chosen.get()))) Choose(OptionOf(chosen.get()), true);
            return;
        }
        case Input::KI_ESCAPE: HideSelectBox(); break;
        case Input::KI_TAB: HideSelectBox(); return;  // the context moves the focus on
        default: return;
        }
        event.StopPropagation();
        break;
    }
    default: break;
    }
}

}  // namespace Rml
