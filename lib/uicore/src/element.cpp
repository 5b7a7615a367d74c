#include "uicore/element.h"

#include <algorithm>

#include "internal.h"

namespace Rml {

Element::Element(const String& tag) : tag_(tag) {}

Element::~Element() {
    for (ListenerEntry& entry : listeners_)
        if (EventListener* l = entry.listener.get()) l->OnDetach(this);
    listeners_.clear();
    // Children go first, each seeing a detached parent.
    std::vector<ElementPtr> children = std::move(children_);
    children_.clear();
    for (ElementPtr& child : children) child->parent_ = nullptr;
    while (!children.empty()) children.pop_back();
    detail::NotifyElementDestroy(this);
}

void Element::SetId(const String& id) { SetAttributeVariant("id", Variant(id)); }

String Element::GetAddress(bool include_pseudo_classes) const {
    String address = tag_;
    if (!id_.empty()) address += "#" + id_;
    for (const String& c : classes_) address += "." + c;
    if (include_pseudo_classes)
        for (const String& p : pseudo_classes_) address += ":" + p;
    if (parent_) return parent_->GetAddress(include_pseudo_classes) + " > " + address;
    return address;
}

Context* Element::GetContext() const {
    ElementDocument* doc = owner_document_;
    return doc ? doc->GetContext() : nullptr;
}

Element* Element::GetChild(int index) const {
    if (index < 0 || index >= static_cast<int>(children_.size())) return nullptr;
    return children_[static_cast<size_t>(index)].get();
}

int Element::GetChildIndex(const Element* child) const {
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == child) return static_cast<int>(i);
    return -1;
}

// Siblings stay on their side of the line between DOM and internal children.
Element* Element::GetNextSibling() const {
    if (!parent_) return nullptr;
    int i = parent_->GetChildIndex(this), dom = parent_->GetNumChildren();
    if (i + 1 == dom) return nullptr;
    return parent_->GetChild(i + 1);
}

Element* Element::GetPreviousSibling() const {
    if (!parent_) return nullptr;
    int i = parent_->GetChildIndex(this);
    if (i == parent_->GetNumChildren()) return nullptr;
    return i > 0 ? parent_->GetChild(i - 1) : nullptr;
}

bool Element::IsAncestorOf(const Element* element) const {
    for (const Element* e = element ? element->parent_ : nullptr; e; e = e->parent_)
        if (e == this) return true;
    return false;
}

void Element::SetOwnerDocument(ElementDocument* document) {
    owner_document_ = document;
    for (ElementPtr& child : children_) child->SetOwnerDocument(document);
}

void Element::OnTreeChanged() {
    if (owner_document_) owner_document_->DirtyLayout();
}

Element* Element::AppendChild(ElementPtr element, bool dom_element) {
    if (dom_element) return InsertBefore(std::move(element), nullptr);
    if (!element || element.get() == this || element->IsAncestorOf(this)) return nullptr;
    Element* raw = element.get();
    raw->parent_ = this;
    children_.push_back(std::move(element));
    ++num_non_dom_children_;
    raw->SetOwnerDocument(owner_document_);
    raw->DirtyStyle();
    OnChildAdd(raw);
    OnTreeChanged();
    return raw;
}

Element* Element::InsertBefore(ElementPtr element, Element* adjacent) {
    if (!element || element.get() == this || element->IsAncestorOf(this)) return nullptr;
    Element* raw = element.get();
    raw->parent_ = this;
    int index = adjacent ? GetChildIndex(adjacent) : -1;
    if (index < 0 || index >= GetNumChildren()) index = GetNumChildren();
    children_.insert(children_.begin() + index, std::move(element));
    raw->SetOwnerDocument(owner_document_);
    raw->DirtyStyle();
    OnChildAdd(raw);
    OnTreeChanged();
    return raw;
}

ElementPtr Element::RemoveChild(Element* element) {
    int index = GetChildIndex(element);
    if (index < 0) return nullptr;
    if (Context* context = GetContext()) context->OnElementDetach(element);
    ElementPtr owned = std::move(children_[static_cast<size_t>(index)]);
    children_.erase(children_.begin() + index);
    if (index >= static_cast<int>(children_.size()) + 1 - num_non_dom_children_) --num_non_dom_children_;
    OnTreeChanged();
    owned->parent_ = nullptr;
    owned->SetOwnerDocument(nullptr);
    owned->layout_ = ElementLayout();
    OnChildRemove(owned.get());
    return owned;
}

Element* Element::GetElementById(const String& id) {
    if (id.empty()) return nullptr;
    for (ElementPtr& child : children_) {
        if (child->id_ == id) return child.get();
        if (Element* found = child->GetElementById(id)) return found;
    }
    return nullptr;
}

void Element::GetElementsByTagName(ElementList& elements, const String& tag) {
    for (ElementPtr& child : children_) {
        if (child->tag_ == tag) elements.push_back(child.get());
        child->GetElementsByTagName(elements, tag);
    }
}

void Element::GetElementsByClassName(ElementList& elements, const String& class_name) {
    for (ElementPtr& child : children_) {
        if (child->IsClassSet(class_name)) elements.push_back(child.get());
        child->GetElementsByClassName(elements, class_name);
    }
}

namespace {
void CollectMatches(Element* root, const std::vector<std::shared_ptr<const Selector>>& selectors, ElementList& out,
                    bool first_only) {
    for (int i = 0; i < root->GetNumChildren(); ++i) {
        Element* child = root->GetChild(i);
        for (const auto& s : selectors)
            if (SelectorMatching::Matches(*s, *child)) {
                out.push_back(child);
                break;
            }
        if (first_only && !out.empty()) return;
        CollectMatches(child, selectors, out, first_only);
        if (first_only && !out.empty()) return;
    }
}

std::vector<std::shared_ptr<const Selector>> ParseSelectorList(const String& text) {
    std::vector<std::shared_ptr<const Selector>> out;
    for (const String& part : detail::SplitTopLevel(text, ',')) {
        auto s = SelectorMatching::Parse(part);
        if (!s) {
            Log::Message(Log::LT_WARNING, "Invalid selector '%s'", part.c_str());
            return {};
        }
        out.push_back(std::move(s));
    }
    return out;
}
}  // namespace

Element* Element::QuerySelector(const String& selector) {
    ElementList out;
    auto selectors = ParseSelectorList(selector);
    if (selectors.empty()) return nullptr;
    CollectMatches(this, selectors, out, true);
    return out.empty() ? nullptr : out.front();
}

void Element::QuerySelectorAll(ElementList& elements, const String& selector) {
    auto selectors = ParseSelectorList(selector);
    if (!selectors.empty()) CollectMatches(this, selectors, elements, false);
}

void Element::SetInnerRML(const String& rml) {
    while (GetNumChildren() > 0) RemoveChild(GetChild(GetNumChildren() - 1));
    String error;
    if (!detail::ParseRml(this, rml, error))
        Log::Message(Log::LT_WARNING, "RML error in <%s>: %s", tag_.c_str(), error.c_str());
}

String Element::GetInnerRML() const {
    String out;
    for (int i = 0; i < GetNumChildren(); ++i) children_[static_cast<size_t>(i)]->GetRML(out);
    return out;
}

void Element::GetRML(String& content) const {
    if (const auto* text = dynamic_cast<const ElementText*>(this)) {
        content += detail::EscapeRml(text->GetText());
        return;
    }
    content += "<" + tag_;
    std::vector<std::pair<String, String>> attrs;
    for (const auto& [name, value] : attributes_) attrs.push_back({name, value.Get<String>()});
    std::sort(attrs.begin(), attrs.end());
    for (const auto& [name, value] : attrs) content += " " + name + "=\"" + detail::EscapeRml(value) + "\"";
    if (GetNumChildren() == 0) {
        content += "/>";
        return;
    }
    content += ">";
    for (int i = 0; i < GetNumChildren(); ++i) children_[static_cast<size_t>(i)]->GetRML(content);
    content += "</" + tag_ + ">";
}

// --- attributes ---------------------------------------------------------------

void Element::SetAttributeVariant(const String& name, Variant value) {
    attributes_[name] = value;
    ElementAttributes changed;
    changed.emplace(name, std::move(value));
    OnAttributeChange(changed);
}

void Element::SetAttributes(const ElementAttributes& attributes) {
    if (attributes.empty()) return;
    for (const auto& [name, value] : attributes) attributes_[name] = value;
    OnAttributeChange(attributes);
}

const Variant* Element::GetAttribute(const String& name) const {
    auto it = attributes_.find(name);
    return it == attributes_.end() ? nullptr : &it->second;
}

void Element::RemoveAttribute(const String& name) {
    if (!attributes_.erase(name)) return;
    ElementAttributes changed;
    changed.emplace(name, Variant());
    OnAttributeChange(changed);
}

void Element::ParseStyleAttribute(const String& text) {
    for (const String& decl : detail::SplitTopLevel(text, ';')) {
        if (decl.empty()) continue;
        size_t colon = decl.find(':');
        if (colon == String::npos || !StyleSheetSpecification::ParsePropertyDeclaration(
                                         local_properties_, decl.substr(0, colon), decl.substr(colon + 1)))
            Log::Message(Log::LT_WARNING, "Invalid style declaration '%s' on <%s>", decl.c_str(), tag_.c_str());
    }
}

void Element::OnAttributeChange(const ElementAttributes& changed) {
    for (const auto& [name, value] : changed) {
        bool removed = value.GetType() == Variant::NONE;
        if (name == "id") {
            id_ = removed ? String() : value.Get<String>();
        } else if (name == "class") {
            classes_ = detail::SplitWhitespace(removed ? String() : value.Get<String>());
        } else if (name == "style") {
            if (!removed) ParseStyleAttribute(value.Get<String>());
        } else if (name == "disabled") {
            SetPseudoClass("disabled", !removed);
        } else if (name.size() > 2 && name.compare(0, 2, "on") == 0 && !removed) {
            if (EventListener* listener = Factory::InstanceEventListener(value.Get<String>(), this))
                AddEventListener(name.substr(2), listener);
        }
    }
    DirtyStyle();
}

// --- classes and pseudo-classes ---------------------------------------------------

void Element::SetClass(const String& class_name, bool activate) {
    auto it = std::find(classes_.begin(), classes_.end(), class_name);
    if (activate == (it != classes_.end())) return;
    if (activate) classes_.push_back(class_name);
    else classes_.erase(it);
    attributes_["class"] = Variant(GetClassNames());
    DirtyStyle();
}

bool Element::IsClassSet(const String& class_name) const {
    return std::find(classes_.begin(), classes_.end(), class_name) != classes_.end();
}

void Element::SetClassNames(const String& class_names) { SetAttributeVariant("class", Variant(class_names)); }

String Element::GetClassNames() const {
    String out;
    for (const String& c : classes_) out += (out.empty() ? "" : " ") + c;
    return out;
}

void Element::SetPseudoClass(const String& pseudo_class, bool activate) {
    auto it = std::find(pseudo_classes_.begin(), pseudo_classes_.end(), pseudo_class);
    if (activate == (it != pseudo_classes_.end())) return;
    if (activate) pseudo_classes_.push_back(pseudo_class);
    else pseudo_classes_.erase(it);
    DirtyStyle();
}

bool Element::IsPseudoClassSet(const String& pseudo_class) const {
    return std::find(pseudo_classes_.begin(), pseudo_classes_.end(), pseudo_class) != pseudo_classes_.end();
}

// --- style ---------------------------------------------------------------------

bool Element::SetProperty(const String& name, const String& value) {
    PropertyDictionary parsed;
    if (!StyleSheetSpecification::ParsePropertyDeclaration(parsed, name, value)) {
        Log::Message(Log::LT_WARNING, "Invalid property '%s: %s' on <%s>", name.c_str(), value.c_str(), tag_.c_str());
        return false;
    }
    for (const auto& [id, p] : parsed.GetProperties()) local_properties_.SetProperty(id, p);
    DirtyStyle();
    return true;
}

bool Element::SetProperty(PropertyId id, const Property& property) {
    const PropertyDefinition* def = StyleSheetSpecification::GetProperty(id);
    if (!def) return false;
    Property p = property;
    p.definition = def;
    local_properties_.SetProperty(id, p);
    DirtyStyle();
    return true;
}

void Element::RemoveProperty(const String& name) {
    PropertyId id = StyleSheetSpecification::GetPropertyId(name);
    if (id != PropertyId::Invalid) {
        RemoveProperty(id);
        return;
    }
    // A shorthand removes its properties.
    PropertyDictionary parsed;
    static const char* probe_values[] = {"0", "auto", "none", "0 black"};
    for (const char* probe : probe_values)
        if (StyleSheetSpecification::ParsePropertyDeclaration(parsed, name, probe)) break;
    for (const auto& [pid, p] : parsed.GetProperties()) RemoveProperty(pid);
}

void Element::RemoveProperty(PropertyId id) {
    if (!local_properties_.GetProperty(id)) return;
    local_properties_.RemoveProperty(id);
    DirtyStyle();
}

const Property* Element::GetLocalProperty(const String& name) const {
    return GetLocalProperty(StyleSheetSpecification::GetPropertyId(name));
}

const Property* Element::GetProperty(PropertyId id) {
    size_t index = static_cast<size_t>(id);
    if (index == 0 || index >= kNumPropertyIds) return nullptr;
    EnsureStyle();
    return &specified_[index];
}

const Property* Element::GetProperty(const String& name) {
    return GetProperty(StyleSheetSpecification::GetPropertyId(name));
}

const Style::ComputedValues& Element::GetComputedValues() {
    EnsureStyle();
    return computed_;
}

void Element::DirtyStyle() {
    style_dirty_ = true;
    for (ElementPtr& child : children_) child->DirtyStyle();
    // The layout is redone only when a recomputed value moves boxes (EnsureStyle).
    if (owner_document_) owner_document_->DirtyStyleOfSome();
}

// --- focus and interaction ---------------------------------------------------------

bool Element::Focus(bool focus_visible) {
    Context* context = GetContext();
    if (!context) return false;
    if (GetComputedValues().focus() == Style::Focus::None) return false;
    if (IsPseudoClassSet("disabled") || !IsVisible(true)) return false;
    if (!context->SetFocus(this)) return false;
    SetPseudoClass("focus-visible", focus_visible);
    return true;
}

void Element::Blur() {
    Context* context = GetContext();
    if (context && context->GetFocusElement() == this) context->SetFocus(nullptr);
}

Element* Element::GetFocusLeafNode() {
    Context* context = GetContext();
    Element* focus = context ? context->GetFocusElement() : nullptr;
    return focus && (focus == this || IsAncestorOf(focus)) ? focus : this;
}

void Element::Click() { DispatchEvent(EventId::Click, {}); }

bool Element::IsVisible(bool include_ancestors) {
    for (Element* e = this; e; e = e->parent_) {
        const Style::ComputedValues& v = e->GetComputedValues();
        if (v.display() == Style::Display::None || v.visibility() != Style::Visibility::Visible) return false;
        if (!include_ancestors) break;
    }
    return true;
}

// --- events --------------------------------------------------------------------

void Element::AddEventListener(const String& event, EventListener* listener, bool in_capture_phase) {
    AddEventListener(EventSpecificationInterface::GetOrInsert(event).id, listener, in_capture_phase);
}

void Element::AddEventListener(EventId id, EventListener* listener, bool in_capture_phase) {
    if (!listener) return;
    for (const ListenerEntry& e : listeners_)
        if (e.id == id && e.listener.get() == listener && e.in_capture_phase == in_capture_phase) return;
    listeners_.push_back({id, listener->GetObserverPtr(), in_capture_phase});
    listener->OnAttach(this);
}

void Element::RemoveEventListener(const String& event, EventListener* listener, bool in_capture_phase) {
    RemoveEventListener(EventSpecificationInterface::GetOrInsert(event).id, listener, in_capture_phase);
}

void Element::RemoveEventListener(EventId id, EventListener* listener, bool in_capture_phase) {
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
        if (it->id == id && it->listener.get() == listener && it->in_capture_phase == in_capture_phase) {
            listeners_.erase(it);
            if (listener) listener->OnDetach(this);
            return;
        }
    }
}

bool Element::DispatchEvent(const String& type, const Dictionary& parameters) {
    const EventSpecification& spec = EventSpecificationInterface::GetOrInsert(type);
    return detail::DispatchEvent(this, spec.id, spec.type, parameters);
}

bool Element::DispatchEvent(EventId id, const Dictionary& parameters) {
    const EventSpecification& spec = EventSpecificationInterface::Get(id);
    return detail::DispatchEvent(this, spec.id, spec.type, parameters);
}

void ElementText::SetText(const String& text) {
    if (text == text_) return;
    text_ = text;
    if (ElementDocument* doc = GetOwnerDocument()) doc->DirtyLayout();
}

}  // namespace Rml
