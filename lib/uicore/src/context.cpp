#include <algorithm>
#include <cmath>
#include <functional>

#include "internal.h"

namespace Rml {

namespace {
constexpr int kDragThreshold = 3;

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
}  // namespace

Context::Context(const String& name, Vector2i dimensions) : name_(name), dimensions_(dimensions) {}

Context::~Context() {
  UnloadAllDocuments();
  closed_documents_.clear();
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
  for (auto& d : documents_) d->DirtyStyle();
}

bool Context::Update() {
  std::vector<ObserverPtr<Element>> docs;
  for (auto& d : documents_) docs.push_back(d->GetObserverPtr());
  // Element hooks first: they may change style and content.
  std::function<void(Element*)> update = [&](Element* e) {
    ObserverPtr<Element> alive = e->GetObserverPtr();
    e->OnUpdate();
    if (!alive) return;
    for (int i = 0; i < e->GetNumChildren(); ++i) update(e->GetChild(i));
  };
  for (auto& d : docs)
    if (Element* e = d.get()) update(e);
  for (auto& d : documents_) d->UpdateDocument();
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
      if (d->IsLayoutDirty()) d->UpdateLayout();
  }
  if (mouse_active_) UpdateHover(0);
  return true;
}

bool Context::Render() { return true; }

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
  return index >= 0 && index < static_cast<int>(documents_.size()) ? documents_[static_cast<size_t>(index)].get() : nullptr;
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

void Context::GenerateKeyEventParameters(Dictionary& p, Input::KeyIdentifier key, int modifiers) const {
  p["key_identifier"] = Variant(static_cast<int>(key));
  p["ctrl_key"] = Variant((modifiers & Input::KM_CTRL) ? 1 : 0);
  p["shift_key"] = Variant((modifiers & Input::KM_SHIFT) ? 1 : 0);
  p["alt_key"] = Variant((modifiers & Input::KM_ALT) ? 1 : 0);
  p["meta_key"] = Variant((modifiers & Input::KM_META) ? 1 : 0);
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

bool Context::ProcessKeyDown(Input::KeyIdentifier key, int modifiers) {
  Element* target = focus_.get();
  if (!target) {
    ElementDocument* modal = GetTopModalDocument();
    target = modal ? modal : (documents_.empty() ? nullptr : documents_.back().get());
  }
  if (!target) return true;
  Dictionary p;
  GenerateKeyEventParameters(p, key, modifiers);
  if (!target->DispatchEvent(EventId::Keydown, p)) return false;

  // Default keyboard navigation: tab order, and explicit nav-* selectors.
  ElementDocument* document = target->GetOwnerDocument();
  if (!document) return true;
  if (key == Input::KI_TAB) {
    Element* next = document->FindNextTabElement(focus_.get(), !(modifiers & Input::KM_SHIFT));
    if (next) next->Focus(true);
    return false;
  }
  PropertyId nav = key == Input::KI_UP ? PropertyId::NavUp
                   : key == Input::KI_DOWN ? PropertyId::NavDown
                   : key == Input::KI_LEFT ? PropertyId::NavLeft
                   : key == Input::KI_RIGHT ? PropertyId::NavRight
                                            : PropertyId::Invalid;
  if (nav != PropertyId::Invalid && focus_.get()) {
    const Property* p = focus_.get()->GetProperty(nav);
    if (p && p->unit == Unit::STRING) {
      if (Element* next = document->QuerySelector(p->Get<String>())) {
        next->Focus(true);
        return false;
      }
    }
  }
  return true;
}

bool Context::ProcessKeyUp(Input::KeyIdentifier key, int modifiers) {
  Element* target = focus_.get();
  if (!target) target = documents_.empty() ? nullptr : documents_.back().get();
  if (!target) return true;
  Dictionary p;
  GenerateKeyEventParameters(p, key, modifiers);
  return target->DispatchEvent(EventId::Keyup, p);
}

bool Context::ProcessTextInput(const String& text) {
  Element* target = focus_.get();
  if (!target) return true;
  Dictionary p;
  p["text"] = Variant(text);
  return target->DispatchEvent(EventId::Textinput, p);
}

void Context::UpdateHover(int modifiers) {
  Element* new_hover = GetElementAtPoint(Vector2f(float(mouse_position_.x), float(mouse_position_.y)));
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

bool Context::ProcessMouseMove(int x, int y, int modifiers) {
  mouse_position_ = {x, y};
  mouse_active_ = true;
  UpdateHover(modifiers);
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
    active_ = target;
    active_chain_ = ChainOf(hover);
    for (auto& p : active_chain_) p.get()->SetPseudoClass("active", true);
    // Focus the nearest element that takes it.
    for (Element* e = hover; e; e = e->GetParentNode())
      if (e->Focus()) break;
    drag_ = {};
    drag_started_ = false;
    for (Element* e = target.get(); e; e = e->GetParentNode())
      if (e->GetComputedValues().drag() != Style::Drag::None) {
        drag_ = e->GetObserverPtr();
        mouse_down_position_ = mouse_position_;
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
      if (Element* target = CommonAncestor(hover, active)) target->DispatchEvent(EventId::Click, p);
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
  // Scroll the nearest ancestor that can scroll in that direction.
  constexpr float kLineHeight = 40.0f;
  for (Element* e = hover_.get(); e; e = e->GetParentNode()) {
    const auto& v = e->GetComputedValues();
    if (v.overflow_y() != Style::Overflow::Auto && v.overflow_y() != Style::Overflow::Scroll) continue;
    float before = e->GetScrollTop();
    CancelSmoothScroll(e);
    e->SetScrollTop(before + wheel_delta * kLineHeight);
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

void Context::StartSmoothScroll(Element* element, Vector2f target) {
  CancelSmoothScroll(element);
  if (element) smooth_scrolls_.push_back({element->GetObserverPtr(), target});
}

void Context::CancelSmoothScroll(Element* element) {
  smooth_scrolls_.erase(std::remove_if(smooth_scrolls_.begin(), smooth_scrolls_.end(),
                                       [&](const SmoothScroll& s) { return !s.element || s.element.get() == element; }),
                        smooth_scrolls_.end());
}

bool Context::IsMouseInteracting() const { return hover_.get() != nullptr || active_.get() != nullptr; }

}  // namespace Rml
