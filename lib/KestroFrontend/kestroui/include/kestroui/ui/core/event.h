#pragma once
// A UI event delivered to an element: its type (the bit 1 << type of an
// element's events mask takes it).
#include <cstdint>

namespace kestroui {

enum class EventType : std::uint32_t {
    None = 0,
    Click = 1,
    Focus = 2,
    Hover = 3,
    Enable = 4,
    Drag = 5,
    Text = 6,
    Update = 7,
    Navigate = 8,
    MouseButton = 9,
    MenuAction = 10,
};

struct Event {
    EventType type = EventType::None;
};

} // namespace kestroui
