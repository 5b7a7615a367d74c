// Factory: makes elements by tag (through registered element instancers) and event
// listeners for event attributes (through the registered listener instancer).
#pragma once

#include "uicore/element.h"

namespace Rml {

class ElementInstancer {
public:
    virtual ~ElementInstancer() = default;
    virtual ElementPtr InstanceElement(Element* parent, const String& tag, const XMLAttributes& attributes) = 0;
    virtual void ReleaseElement(Element* element) { delete element; }
};

template <typename T>
class ElementInstancerGeneric : public ElementInstancer {
public:
    ElementPtr InstanceElement(Element*, const String& tag, const XMLAttributes&) override { return ElementPtr(new T(tag)); }
};

class Factory {
public:
    // `instancer` is not owned and must outlive its use. Replaces an earlier one.
    static void RegisterElementInstancer(const String& name, ElementInstancer* instancer);
    static ElementInstancer* GetElementInstancer(const String& tag);
    // Makes an element for `tag` ("#text" makes an ElementText) with the attributes set.
    static ElementPtr InstanceElement(Element* parent, const String& instancer, const String& tag,
                                      const XMLAttributes& attributes);

    static void RegisterEventListenerInstancer(EventListenerInstancer* instancer);
    static EventListener* InstanceEventListener(const String& value, Element* element);

    // Drops every registration (Rml::Shutdown).
    static void Shutdown();
};

}  // namespace Rml
