#include "kestroui/ui/elements/clickable.h"

namespace kestroui {

Clickable::Clickable(ResourceId id, Element* parent, bool draggable)
    : Element(id, parent,
              event_bit(EventType::Hover) | event_bit(EventType::Enable) | event_bit(EventType::MouseButton) |
                  (draggable ? event_bit(EventType::Drag) : 0u),
              "div", false) {
    set_cursor(Cursor::Pointer);
    if (draggable) set_drag(Drag::Drag);
}

void Clickable::add_pressed_callback(std::function<void(float x, float y)> callback) {
    pressed_callbacks_.push_back(std::move(callback));
}

void Clickable::add_dragged_callback(std::function<void(float x, float y, DragPhase phase)> callback) {
    dragged_callbacks_.push_back(std::move(callback));
}

void Clickable::process_event(const Event& event) {
    switch (event.type) {
    case EventType::MouseButton: {
        const auto& button = std::get<EventMouseButton>(event.variant);
        if (!is_enabled() || button.button != MouseButton::Left || !button.pressed) return;
        for (const auto& callback : pressed_callbacks_) callback(button.x, button.y);
        break;
    }
    case EventType::Drag: {
        if (!is_enabled()) return;
        const auto& drag = std::get<EventDrag>(event.variant);
        for (const auto& callback : dragged_callbacks_) callback(drag.x, drag.y, drag.phase);
        break;
    }
    case EventType::Hover: set_style_enabled("hover", std::get<EventHover>(event.variant).active && is_enabled()); break;
    case EventType::Enable: show_enabled_state(std::get<EventEnable>(event.variant).active); break;
    default: break;
    }
}

}  // namespace kestroui
