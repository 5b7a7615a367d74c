#include <mutex>

#include "internal.h"
#include "painting.h"

namespace Rml {

namespace {
struct FactoryState {
    std::unordered_map<String, ElementInstancer*> instancers;
    EventListenerInstancer* listener_instancer = nullptr;
};

FactoryState& State() {
    static FactoryState state;
    return state;
}

ElementInstancerGeneric<Element> default_instancer;
ElementInstancerGeneric<ElementText> text_instancer;
}  // namespace

void Factory::RegisterElementInstancer(const String& name, ElementInstancer* instancer) {
    if (instancer) State().instancers[name] = instancer;
    else State().instancers.erase(name);
}

ElementInstancer* Factory::GetElementInstancer(const String& tag) {
    auto& map = State().instancers;
    auto it = map.find(tag);
    if (it != map.end()) return it->second;
    if (tag == "#text") return &text_instancer;
    if (ElementInstancer* built_in = detail::BuiltInInstancer(tag)) return built_in;
    if (ElementInstancer* picture = detail::PictureInstancer(tag)) return picture;
    return &default_instancer;
}

ElementPtr Factory::InstanceElement(Element* parent, const String& instancer, const String& tag,
                                    const XMLAttributes& attributes) {
    ElementPtr element = GetElementInstancer(instancer)->InstanceElement(parent, tag, attributes);
    if (!element) return nullptr;
    element->SetAttributes(attributes);
    detail::NotifyElementCreate(element.get());
    return element;
}

void Factory::RegisterEventListenerInstancer(EventListenerInstancer* instancer) { State().listener_instancer = instancer; }

EventListener* Factory::InstanceEventListener(const String& value, Element* element) {
    EventListenerInstancer* instancer = State().listener_instancer;
    return instancer ? instancer->InstanceEventListener(value, element) : nullptr;
}

void Factory::Shutdown() {
    State().instancers.clear();
    State().listener_instancer = nullptr;
}

}  // namespace Rml
