#include <deque>
#include <mutex>

#include "internal.h"

namespace Rml {

Event::Event(Element* target, EventId id, const String& type, const Dictionary& parameters, bool interruptible)
    : target_(target), id_(id), type_(type), parameters_(parameters), interruptible_(interruptible) {}

namespace {

struct SpecRegistry {
    std::mutex mutex;
    std::deque<EventSpecification> specs;  // indexed by id; a deque keeps references stable
    std::unordered_map<String, EventId> by_name;

    SpecRegistry() {
        using D = DefaultActionPhase;
        auto add = [&](EventId id, const char* type, bool interruptible, bool bubbles, D phase) {
            specs.resize(std::max(specs.size(), static_cast<size_t>(id) + 1));
            specs[static_cast<size_t>(id)] = {id, type, interruptible, bubbles, phase};
            by_name[type] = id;
        };
        add(EventId::Invalid, "invalid", false, false, D::None);
        add(EventId::Mousedown, "mousedown", true, true, D::TargetAndBubble);
        add(EventId::Mouseup, "mouseup", true, true, D::TargetAndBubble);
        add(EventId::Click, "click", true, true, D::TargetAndBubble);
        add(EventId::Dblclick, "dblclick", true, true, D::TargetAndBubble);
        add(EventId::Mouseover, "mouseover", true, true, D::None);
        add(EventId::Mouseout, "mouseout", true, true, D::None);
        add(EventId::Mousemove, "mousemove", true, true, D::None);
        add(EventId::Mousescroll, "mousescroll", true, true, D::None);
        add(EventId::Focus, "focus", false, false, D::Target);
        add(EventId::Blur, "blur", false, false, D::Target);
        add(EventId::Keydown, "keydown", true, true, D::TargetAndBubble);
        add(EventId::Keyup, "keyup", true, true, D::TargetAndBubble);
        add(EventId::Textinput, "textinput", true, true, D::TargetAndBubble);
        add(EventId::Change, "change", false, true, D::None);
        add(EventId::Submit, "submit", true, true, D::None);
        add(EventId::Dragstart, "dragstart", true, true, D::None);
        add(EventId::Drag, "drag", true, true, D::None);
        add(EventId::Dragend, "dragend", true, true, D::None);
        add(EventId::Dragover, "dragover", true, true, D::None);
        add(EventId::Dragout, "dragout", true, true, D::None);
        add(EventId::Dragdrop, "dragdrop", true, true, D::None);
        add(EventId::Scroll, "scroll", true, false, D::None);
        add(EventId::Resize, "resize", false, false, D::None);
        add(EventId::Load, "load", false, false, D::None);
        add(EventId::Unload, "unload", false, false, D::None);
        add(EventId::Show, "show", false, false, D::None);
        add(EventId::Hide, "hide", false, false, D::None);
    }
};

SpecRegistry& Registry() {
    static SpecRegistry registry;
    return registry;
}

enum class ListenerPhase { Capture, Target, Bubble };

// Calls the element's listeners for the phase; stops when the element dies or
// immediate propagation is stopped.
void CallListeners(Element* element, Event& event, ListenerPhase phase,
                   const std::vector<std::pair<EventId, std::pair<ObserverPtr<EventListener>, bool>>>& listeners) {
    ObserverPtr<Element> alive = element->GetObserverPtr();
    for (const auto& [id, entry] : listeners) {
        if (id != event.GetId()) continue;
        bool capture = entry.second;
        if (phase == ListenerPhase::Capture && !capture) continue;
        if (phase == ListenerPhase::Bubble && capture) continue;
        EventListener* listener = entry.first.get();
        if (!listener) continue;
        event.SetCurrentElement(element);
        listener->ProcessEvent(event);
        if (!alive || !event.IsImmediatePropagating()) return;
    }
}

}  // namespace

const EventSpecification& EventSpecificationInterface::GetOrInsert(const String& type) {
    SpecRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.by_name.find(type);
    if (it != r.by_name.end()) return r.specs[static_cast<size_t>(it->second)];
    EventId id = static_cast<EventId>(r.specs.size());
    r.specs.push_back({id, type, true, true, DefaultActionPhase::None});
    r.by_name[type] = id;
    return r.specs.back();
}

const EventSpecification& EventSpecificationInterface::Get(EventId id) {
    SpecRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    size_t index = static_cast<size_t>(id);
    return r.specs[index < r.specs.size() ? index : 0];
}

// Event dispatch; a friend of Element to read its listener list.
class EventDispatcher {
public:
    using Snapshot = std::vector<std::pair<EventId, std::pair<ObserverPtr<EventListener>, bool>>>;
    static Snapshot Listeners(const Element* e) {
        Snapshot out;
        out.reserve(e->listeners_.size());
        for (const auto& l : e->listeners_) out.push_back({l.id, {l.listener, l.in_capture_phase}});
        return out;
    }
};

namespace detail {

bool DispatchEvent(Element* target, EventId id, const String& type, const Dictionary& parameters) {
    if (!target) return false;
    const EventSpecification spec = EventSpecificationInterface::Get(id);
    Event event(target, id, type, parameters, spec.interruptible);

    std::vector<ObserverPtr<Element>> path;  // target first
    for (Element* e = target; e; e = e->GetParentNode()) path.push_back(e->GetObserverPtr());

    event.SetPhase(EventPhase::Capture);
    for (size_t i = path.size(); i-- > 1 && event.IsPropagating();)
        if (Element* e = path[i].get()) CallListeners(e, event, ListenerPhase::Capture, EventDispatcher::Listeners(e));

    if (event.IsPropagating()) {
        if (Element* e = path[0].get()) {
            event.SetPhase(EventPhase::Target);
            CallListeners(e, event, ListenerPhase::Target, EventDispatcher::Listeners(e));
        }
    }
    if (spec.default_action_phase != DefaultActionPhase::None)
        if (Element* e = path[0].get()) {
            event.SetPhase(EventPhase::Target);
            event.SetCurrentElement(e);
            e->ProcessDefaultAction(event);
        }

    if (spec.bubbles) {
        event.SetPhase(EventPhase::Bubble);
        for (size_t i = 1; i < path.size() && event.IsPropagating(); ++i) {
            Element* e = path[i].get();
            if (!e) continue;
            CallListeners(e, event, ListenerPhase::Bubble, EventDispatcher::Listeners(e));
            if (spec.default_action_phase == DefaultActionPhase::TargetAndBubble && event.IsPropagating()) {
                if (Element* still = path[i].get()) {
                    event.SetCurrentElement(still);
                    still->ProcessDefaultAction(event);
                }
            }
        }
    }
    return event.IsPropagating();
}

}  // namespace detail
}  // namespace Rml
