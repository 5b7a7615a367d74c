#include <algorithm>
#include <cmath>

#include "painting.h"

namespace Rml {

Context::Context(const String& name, Vector2i dimensions) : name_(name), dimensions_(dimensions) {}

Context::~Context() {
    UnloadAllDocuments();
    closed_documents_.clear();
    detail::ForgetPaintCache(this);
}

void Context::SetDimensions(Vector2i dimensions) {
    if (dimensions == dimensions_) return;
    dimensions_ = dimensions;
    DirtyAllDocuments();
}

void Context::SetDensityIndependentPixelRatio(float ratio) {
    if (ratio == dp_ratio_ || !(ratio > 0)) return;
    dp_ratio_ = ratio;
    DirtyAllDocuments();
}

void Context::DirtyAllDocuments() {
    // The viewport and the pixel ratio reach every length and the initial containing block.
    for (auto& d : documents_) {
        d->DirtyStyle();
        d->DirtyLayout();
    }
}

namespace {
// Element hooks first: they may change style and content, and even remove
// elements (a removed element's subtree is left alone).
void RunUpdateHooks(Element* e) {
    ObserverPtr<Element> alive = e->GetObserverPtr();
    e->OnUpdate();
    if (!alive) return;
    for (int i = 0; i < e->GetNumChildren(true); ++i) RunUpdateHooks(e->GetChild(i));
}
}  // namespace

bool Context::Update() {
    // The documents open when the update starts, in their order then.
    std::vector<ObserverPtr<Element>> documents;
    documents.reserve(documents_.size());
    for (auto& d : documents_) documents.push_back(d->GetObserverPtr());
    for (auto& d : documents)
        if (Element* e = d.get()) RunUpdateHooks(e);
    // Only what was marked out of date is redone; the element under the pointer may
    // change only when boxes moved.
    bool moved = false;
    for (auto& d : documents_) moved = d->UpdateDocument() || moved;
    closed_documents_.clear();

    // Smooth scrolling closes most of the remaining distance every 1/16 s.
    double now = GetSystemInterface()->GetElapsedTime();
    float dt = last_update_time_ < 0 ? 0.0f : static_cast<float>(now - last_update_time_);
    last_update_time_ = now;
    if (!smooth_scrolls_.empty()) {
        float keep = std::exp(-16.0f * std::max(dt, 0.0f));
        std::vector<SmoothScroll> running;
        for (SmoothScroll& s : smooth_scrolls_) {
            Element* e = s.element.get();
            if (!e) continue;
            Vector2f current{e->GetScrollLeft(), e->GetScrollTop()};
            Vector2f next = s.target + (current - s.target) * keep;
            bool done = std::fabs(next.x - s.target.x) < 0.5f && std::fabs(next.y - s.target.y) < 0.5f;
            if (done) next = s.target;
            e->SetScrollLeft(next.x);
            e->SetScrollTop(next.y);
            if (!done && s.element) running.push_back(s);
        }
        smooth_scrolls_ = std::move(running);
        for (auto& d : documents_)
            if (d->IsLayoutDirty()) {
                d->UpdateLayout();
                moved = true;
            }
    }
    if (mouse_active_ && moved) UpdateHover(0);
    return true;
}

bool Context::Render() { return detail::RenderContext(this); }

ElementDocument* Context::CreateDocument(const String& instancer_name) {
    auto document = std::make_unique<ElementDocument>(instancer_name);
    document->context_ = this;
    ElementDocument* raw = document.get();
    documents_.push_back(std::move(document));
    detail::NotifyDocumentLoad(raw);
    return raw;
}

void Context::UnloadDocument(ElementDocument* document) {
    auto it = std::find_if(documents_.begin(), documents_.end(), [&](const auto& p) { return p.get() == document; });
    if (it == documents_.end()) return;
    OnElementDetach(document);
    // Deleted at the next update: the caller may be inside one of its handlers.
    closed_documents_.push_back(std::move(*it));
    documents_.erase(it);
    detail::NotifyDocumentUnload(document);
    document->DispatchEvent(EventId::Unload, {});
}

void Context::UnloadAllDocuments() {
    while (!documents_.empty()) UnloadDocument(documents_.back().get());
}

ElementDocument* Context::GetDocument(int index) const {
    return index >= 0 && index < static_cast<int>(documents_.size()) ? documents_[static_cast<size_t>(index)].get()
                                                                     : nullptr;
}

ElementDocument* Context::GetDocument(const String& id) const {
    for (auto& d : documents_)
        if (d->GetId() == id) return d.get();
    return nullptr;
}

void Context::PullDocumentToFront(ElementDocument* document) {
    auto it = std::find_if(documents_.begin(), documents_.end(), [&](const auto& p) { return p.get() == document; });
    if (it == documents_.end()) return;
    std::rotate(it, it + 1, documents_.end());
}

void Context::PushDocumentToBack(ElementDocument* document) {
    auto it = std::find_if(documents_.begin(), documents_.end(), [&](const auto& p) { return p.get() == document; });
    if (it == documents_.end()) return;
    std::rotate(documents_.begin(), it, it + 1);
}

ElementDocument* Context::GetTopModalDocument() const {
    for (auto it = documents_.rbegin(); it != documents_.rend(); ++it)
        if ((*it)->IsModal() && (*it)->IsVisible()) return it->get();
    return nullptr;
}

bool Context::SetFocus(Element* element) {
    Element* old = focus_.get();
    if (element == old) return true;
    if (element) {
        ElementDocument* modal = GetTopModalDocument();
        if (modal && element->GetOwnerDocument() != modal) return false;
    }
    focus_ = element ? element->GetObserverPtr() : ObserverPtr<Element>();
    if (old) {
        old->SetPseudoClass("focus", false);
        old->SetPseudoClass("focus-visible", false);
        old->DispatchEvent(EventId::Blur, {});
    }
    if (Element* e = focus_.get()) {
        e->SetPseudoClass("focus", true);
        e->DispatchEvent(EventId::Focus, {});
    }
    return true;
}

void Context::OnElementDetach(Element* element) {
    auto inside = [&](Element* e) { return e && (e == element || element->IsAncestorOf(e)); };
    if (inside(focus_.get())) {
        focus_.get()->SetPseudoClass("focus", false);
        focus_ = {};
    }
    if (inside(hover_.get())) hover_ = {};
    if (inside(active_.get())) active_ = {};
    if (inside(drag_.get())) {
        drag_ = {};
        drag_started_ = false;
    }
    auto prune = [&](std::vector<ObserverPtr<Element>>& chain, const char* pseudo) {
        for (auto& p : chain)
            if (inside(p.get())) {
                p.get()->SetPseudoClass(pseudo, false);
                p = {};
            }
    };
    prune(hover_chain_, "hover");
    prune(active_chain_, "active");
}

void Context::AddOverlay(Element* element) {
    if (!element) return;
    RemoveOverlay(element);
    overlays_.push_back(element->GetObserverPtr());
}

void Context::RemoveOverlay(Element* element) {
    overlays_.erase(std::remove_if(overlays_.begin(), overlays_.end(),
                                   [&](const ObserverPtr<Element>& o) { return !o || o.get() == element; }),
                    overlays_.end());
}

ElementList Context::GetOverlays(const ElementDocument* document) const {
    ElementList out;
    for (const auto& o : overlays_)
        if (Element* e = o.get(); e && e->GetOwnerDocument() == document) out.push_back(e);
    return out;
}

void Context::StartSmoothScroll(Element* element, Vector2f target) {
    CancelSmoothScroll(element);
    if (element) smooth_scrolls_.push_back({element->GetObserverPtr(), target});
}

void Context::CancelSmoothScroll(Element* element) {
    smooth_scrolls_.erase(std::remove_if(smooth_scrolls_.begin(), smooth_scrolls_.end(),
                                         [&](const SmoothScroll& s) { return !s.element || s.element.get() == element; }),
                          smooth_scrolls_.end());
}

}  // namespace Rml
