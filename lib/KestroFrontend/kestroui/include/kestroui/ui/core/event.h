#pragma once
// A UI event delivered to an element: its type and a typed payload. An
// element's events mask has the bit 1 << type for each type it takes.
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "kestroui/ui/style_types.h"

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

// The bit of an events mask that takes the type.
constexpr std::uint32_t event_bit(EventType type) { return 1u << static_cast<std::uint32_t>(type); }

enum class DragPhase : std::uint32_t { Start = 1, Move = 2, End = 3 };
// The UI core's button numbers.
enum class MouseButton : std::uint32_t { Left = 0, Right = 1, Middle = 2 };

// The UI's menu actions; 0 means none.
enum class MenuAction : std::uint32_t {
    None = 0,
    Accept = 1,
    Apply = 2,
    Back = 3,
    Toggle = 4,
    TabLeft = 5,
    TabRight = 6,
};

struct EventClick {
    float x = 0;
    float y = 0;
};
struct EventFocus {
    bool active = false;
};
struct EventHover {
    bool active = false;
};
// active: the element is now enabled.
struct EventEnable {
    bool active = false;
};
struct EventDrag {
    float x = 0;
    float y = 0;
    DragPhase phase = DragPhase::Start;
};
struct EventText {
    std::string text;
};
struct EventNavigate {
    NavDirection direction = NavDirection::Up;
};
struct EventMouseButton {
    float x = 0;
    float y = 0;
    MouseButton button = MouseButton::Left;
    bool pressed = false;
};
struct EventMenuAction {
    MenuAction action = MenuAction::None;
};

// The payload alternatives in their fixed order; Update carries none.
using EventPayload = std::variant<EventClick, EventFocus, EventHover, EventEnable, EventDrag, EventText, EventNavigate,
                                  EventMouseButton, EventMenuAction, std::monostate>;

struct Event {
    EventType type = EventType::None;
    EventPayload variant = std::monostate{};

    static Event click(float x, float y) { return {EventType::Click, EventClick{x, y}}; }
    static Event focus(bool active) { return {EventType::Focus, EventFocus{active}}; }
    static Event hover(bool active) { return {EventType::Hover, EventHover{active}}; }
    static Event enable(bool active) { return {EventType::Enable, EventEnable{active}}; }
    static Event drag(float x, float y, DragPhase phase) { return {EventType::Drag, EventDrag{x, y, phase}}; }
    static Event text(std::string text) { return {EventType::Text, EventText{std::move(text)}}; }
    static Event update() { return {EventType::Update, std::monostate{}}; }
    static Event navigate(NavDirection direction) { return {EventType::Navigate, EventNavigate{direction}}; }
    static Event mouse_button(float x, float y, MouseButton button, bool pressed) {
        return {EventType::MouseButton, EventMouseButton{x, y, button, pressed}};
    }
    static Event menu_action(MenuAction action) { return {EventType::MenuAction, EventMenuAction{action}}; }
};

// A guest function an element calls back for each of its events: the UI
// context it runs in, its vram and the guest userdata handed back to it.
struct GuestCallback {
    std::uint32_t context = 0xFFFFFFFF;
    std::uint32_t function = 0;
    std::uint32_t userdata = 0;
};

}  // namespace kestroui
