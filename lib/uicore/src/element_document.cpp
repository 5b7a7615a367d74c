#include <functional>

#include "internal.h"

namespace Rml {

ElementDocument::ElementDocument(const String& tag) : Element(tag) {
    SetOwnerDocument(this);
    // New documents start hidden until shown.
    SetProperty(PropertyId::Visibility, Property(Style::Visibility::Hidden, Unit::KEYWORD));
}

ElementDocument::~ElementDocument() = default;

void ElementDocument::ProcessHeader(const DocumentHeader* header) {
    if (!header) return;
    source_url_ = header->source;
    if (header->rcss_inline.empty()) return;
    auto container =
        style_sheets_ ? std::make_shared<StyleSheetContainer>(*style_sheets_) : std::make_shared<StyleSheetContainer>();
    for (const String& rcss : header->rcss_inline) {
        StreamMemory stream(rcss);
        stream.SetSourceURL(source_url_);
        StyleSheetContainer inline_sheet;
        inline_sheet.LoadStyleSheetContainer(&stream);
        container->MergeStyleSheetContainer(inline_sheet);
    }
    SetStyleSheetContainer(container);
}

void ElementDocument::SetStyleSheetContainer(SharedPtr<StyleSheetContainer> container) {
    style_sheets_ = std::move(container);
    DirtyStyle();
}

const StyleSheet* ElementDocument::GetStyleSheet() const {
    return style_sheets_ ? style_sheets_->GetCompiledStyleSheet() : nullptr;
}

void ElementDocument::Show(ModalFlag modal_flag, FocusFlag focus_flag) {
    if (modal_flag == ModalFlag::Modal) modal_ = true;
    else if (modal_flag == ModalFlag::None) modal_ = false;
    SetProperty(PropertyId::Visibility, Property(Style::Visibility::Visible, Unit::KEYWORD));
    PullToFront();
    DispatchEvent(EventId::Show, {});
    Context* context = GetContext();
    if (!context) return;
    Element* focus = context->GetFocusElement();
    switch (focus_flag) {
    case FocusFlag::None: break;
    case FocusFlag::Keep: break;
    case FocusFlag::Document: Focus(); break;
    case FocusFlag::Auto: {
        // Keep a focus already inside this document, else take the first element
        // marked "autofocus", else the document itself.
        if (focus && focus->GetOwnerDocument() == this) break;
        ElementList candidates;
        QuerySelectorAll(candidates, "[autofocus]");
        bool done = false;
        for (Element* e : candidates)
            if (e->Focus()) {
                done = true;
                break;
            }
        if (!done) Focus();
        break;
    }
    }
}

void ElementDocument::Hide() {
    SetProperty(PropertyId::Visibility, Property(Style::Visibility::Hidden, Unit::KEYWORD));
    modal_ = false;
    if (Context* context = GetContext()) {
        Element* focus = context->GetFocusElement();
        if (focus && (focus == this || IsAncestorOf(focus))) context->SetFocus(nullptr);
    }
    DispatchEvent(EventId::Hide, {});
}

void ElementDocument::Close() {
    if (context_) context_->UnloadDocument(this);
}

void ElementDocument::PullToFront() {
    if (context_) context_->PullDocumentToFront(this);
}

void ElementDocument::PushToBack() {
    if (context_) context_->PushDocumentToBack(this);
}

ElementPtr ElementDocument::CreateElement(const String& name) { return Factory::InstanceElement(nullptr, name, name, {}); }

ElementPtr ElementDocument::CreateTextNode(const String& text) {
    ElementPtr node = Factory::InstanceElement(nullptr, "#text", "#text", {});
    if (auto* t = dynamic_cast<ElementText*>(node.get())) t->SetText(text);
    return node;
}

namespace {
bool IsTabStop(Element* e) {
    if (dynamic_cast<ElementText*>(e)) return false;
    const auto& v = e->GetComputedValues();
    return v.tab_index() == Style::TabIndex::Auto && v.focus() == Style::Focus::Auto && e->IsVisible(true) &&
           !e->IsPseudoClassSet("disabled");
}

// A disabled element takes its subtree out of the tab order.
void CollectTabOrder(Element* e, ElementList& out) {
    for (int i = 0; i < e->GetNumChildren(); ++i) {
        Element* child = e->GetChild(i);
        if (child->GetComputedValues().display() == Style::Display::None || child->IsPseudoClassSet("disabled")) continue;
        if (IsTabStop(child)) out.push_back(child);
        CollectTabOrder(child, out);
    }
}
}  // namespace

Element* ElementDocument::FindNextTabElement(Element* current, bool forward) {
    ElementList order;
    if (IsTabStop(this)) order.push_back(this);
    CollectTabOrder(this, order);
    if (order.empty()) return nullptr;
    // Position of `current` in document order, even when it is no tab stop itself.
    ElementList all;
    all.push_back(this);
    std::function<void(Element*)> walk = [&](Element* e) {
        for (int i = 0; i < e->GetNumChildren(); ++i) {
            all.push_back(e->GetChild(i));
            walk(e->GetChild(i));
        }
    };
    walk(this);
    auto index_of = [&](Element* e) -> long {
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i] == e) return static_cast<long>(i);
        return -1;
    };
    long cur = current ? index_of(current) : -1;
    if (forward) {
        for (Element* e : order)
            if (index_of(e) > cur) return e;
        return order.front();
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (cur < 0 || index_of(*it) < cur) return *it;
    return order.back();
}

namespace {
void ComputeStyles(Element* e) {
    e->GetComputedValues();
    for (int i = 0; i < e->GetNumChildren(true); ++i) ComputeStyles(e->GetChild(i));
}
}  // namespace

void ElementDocument::UpdateStyles() {
    if (!style_dirty_) return;
    style_dirty_ = false;
    ComputeStyles(this);
}

bool ElementDocument::IsLayoutDirty() {
    UpdateStyles();
    return layout_dirty_;
}

bool ElementDocument::UpdateDocument() {
    // Style changes that move boxes mark the layout out of date as they are computed.
    UpdateStyles();
    if (!layout_dirty_) return false;
    UpdateLayout();
    return true;
}

}  // namespace Rml
