// Events: an Event travels from the document root down to its target (capture
// phase), is delivered at the target, and then, for bubbling events, back up to the
// root (bubble phase). Listeners are held as observer pointers, so a listener or an
// element destroyed during dispatch is skipped, never called.
#pragma once

#include "uicore/observer_ptr.h"
#include "uicore/types.h"

namespace Rml {

enum class EventId : uint16_t {
    Invalid = 0,
    Mousedown,
    Mouseup,
    Click,
    Dblclick,
    Mouseover,
    Mouseout,
    Mousemove,
    Mousescroll,
    Focus,
    Blur,
    Keydown,
    Keyup,
    Textinput,
    Change,
    Submit,
    Dragstart,
    Drag,
    Dragend,
    Dragover,
    Dragout,
    Dragdrop,
    Scroll,
    Resize,
    Load,
    Unload,
    Show,
    Hide,
    NumDefinedIds
    // Ids of event names registered at run time follow.
};

enum class EventPhase { None = 0, Capture = 1, Target = 2, Bubble = 4 };

// Which elements get ProcessDefaultAction for an event.
enum class DefaultActionPhase { None, Target, TargetAndBubble };

struct EventSpecification {
    EventId id = EventId::Invalid;
    String type;
    bool interruptible = true;
    bool bubbles = true;
    DefaultActionPhase default_action_phase = DefaultActionPhase::None;
};

namespace EventSpecificationInterface {
// The specification of a named event; unknown names are registered as bubbling,
// interruptible events without a default action.
const EventSpecification& GetOrInsert(const String& type);
const EventSpecification& Get(EventId id);
}  // namespace EventSpecificationInterface

class Event {
public:
    Event(Element* target, EventId id, const String& type, const Dictionary& parameters, bool interruptible);
    virtual ~Event() = default;

    EventId GetId() const { return id_; }
    const String& GetType() const { return type_; }
    EventPhase GetPhase() const { return phase_; }
    void SetPhase(EventPhase phase) { phase_ = phase; }
    Element* GetTargetElement() const { return target_; }
    Element* GetCurrentElement() const { return current_; }
    void SetCurrentElement(Element* e) { current_ = e; }

    bool IsPropagating() const { return !stop_propagation_; }
    void StopPropagation() {
        if (interruptible_) stop_propagation_ = true;
    }
    bool IsImmediatePropagating() const { return !stop_immediate_; }
    void StopImmediatePropagation() {
        if (interruptible_) {
            stop_propagation_ = true;
            stop_immediate_ = true;
        }
    }
    bool IsInterruptible() const { return interruptible_; }

    const Dictionary& GetParameters() const { return parameters_; }
    template <typename T>
    T GetParameter(const String& key, const T& default_value) const {
        auto it = parameters_.find(key);
        if (it == parameters_.end()) return default_value;
        return it->second.Get<T>(default_value);
    }
    const Variant* GetParameter(const String& key) const {
        auto it = parameters_.find(key);
        return it == parameters_.end() ? nullptr : &it->second;
    }

private:
    Element* target_;
    Element* current_ = nullptr;
    EventId id_;
    String type_;
    Dictionary parameters_;
    EventPhase phase_ = EventPhase::None;
    bool interruptible_;
    bool stop_propagation_ = false;
    bool stop_immediate_ = false;
};

class EventListener : public EnableObserverPtr<EventListener> {
public:
    EventListener() = default;
    EventListener(const EventListener&) = delete;
    EventListener& operator=(const EventListener&) = delete;
    virtual ~EventListener() = default;
    virtual void ProcessEvent(Event& event) = 0;
    // Told when the listener is added to or removed from an element.
    virtual void OnAttach(Element* element) {}
    virtual void OnDetach(Element* element) {}
};

// Makes listeners for event attributes written in RML ("onclick" and the like).
class EventListenerInstancer {
public:
    virtual ~EventListenerInstancer() = default;
    // `value` is the attribute's text; null means no listener.
    virtual EventListener* InstanceEventListener(const String& value, Element* element) = 0;
};

}  // namespace Rml
