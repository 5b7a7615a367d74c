#pragma once
// Elements in a laid-out UI context of the UI core for the element tests: a
// shown context on the context "main", elements that log the events they take,
// and mouse and key input through the UI core.
#include <string>
#include <vector>

#include "kestroui/ui/core/context_id.h"
#include "kestroui/ui/core/document.h"
#include "kestroui/ui/core/element.h"
#include "ui_test_support.h"
#include "uicore/input.h"

namespace kestroui_test {

// "name:event" entries in the order the elements took them.
using EventLog = std::vector<std::string>;

inline std::string describe(const kestroui::Event& event) {
    using kestroui::EventType;
    switch (event.type) {
    case EventType::Click: return "click";
    case EventType::Focus: return std::get<kestroui::EventFocus>(event.variant).active ? "focus" : "blur";
    case EventType::Hover: return std::get<kestroui::EventHover>(event.variant).active ? "over" : "out";
    case EventType::Enable: return std::get<kestroui::EventEnable>(event.variant).active ? "enabled" : "disabled";
    case EventType::Drag:
        return "drag" + std::to_string(static_cast<int>(std::get<kestroui::EventDrag>(event.variant).phase));
    case EventType::Text: return "text " + std::get<kestroui::EventText>(event.variant).text;
    case EventType::Update: return "update";
    case EventType::Navigate:
        return "nav" + std::to_string(static_cast<int>(std::get<kestroui::EventNavigate>(event.variant).direction));
    case EventType::MouseButton: {
        const auto& b = std::get<kestroui::EventMouseButton>(event.variant);
        return std::string(b.pressed ? "down" : "up") + std::to_string(static_cast<int>(b.button));
    }
    case EventType::MenuAction:
        return "action" + std::to_string(static_cast<int>(std::get<kestroui::EventMenuAction>(event.variant).action));
    default: return "?";
    }
}

// A "div" that logs every event but updates; it may consume navigation keys.
class Recorder : public kestroui::Element {
public:
    Recorder(kestroui::ResourceId id, Element* parent, std::uint32_t mask, std::string name, EventLog* log,
             bool can_set_text = false)
        : Element(id, parent, mask, "div", can_set_text), name_(std::move(name)), log_(log) {}
    std::string_view get_type_name() const override { return "Recorder"; }
    bool handle_navigation_event(Rml::Event&) override { return consume_navigation; }

    bool consume_navigation = false;
    std::vector<kestroui::Event> events;
    // The thread's open context while the last event was delivered.
    kestroui::ContextId context_during_event;

protected:
    void process_event(const kestroui::Event& event) override {
        if (event.type == kestroui::EventType::Update) return;
        events.push_back(event);
        if (log_) log_->push_back(name_ + ":" + describe(event));
        context_during_event = kestroui::try_close_current_context();
        if (context_during_event != kestroui::ContextId::null()) context_during_event.open();
    }

private:
    std::string name_;
    EventLog* log_;
};

// A shown context on "main" (400x300), open on the test's thread.
class ElementTest : public UiCoreTest {
protected:
    void SetUp() override {
        start("", {400, 300});
        ui = kestroui::create_context();
        ui.get_document()->Show();
        ui.open();
        root = ui.get_root_element();
    }
    void TearDown() override {
        kestroui::try_close_current_context();
        kestroui::destroy_all_contexts();
        UiCoreTest::TearDown();
    }

    // A block of the given size (pixels) under the parent.
    Recorder* add(kestroui::Element* parent, std::uint32_t mask, const std::string& name, float width = 100,
                  float height = 40) {
        auto* element = ui.create_element<Recorder>(parent, mask, name, &log);
        element->set_width(width, kestroui::Unit::Px);
        element->set_height(height, kestroui::Unit::Px);
        return element;
    }

    void layout() { context->Update(); }
    // Moves the mouse to the element's centre.
    void hover(kestroui::Element* element) {
        layout();
        Rml::Element* e = element->get_rml_element();
        context->ProcessMouseMove(static_cast<int>(e->GetAbsoluteLeft() + e->GetOffsetWidth() / 2),
                                  static_cast<int>(e->GetAbsoluteTop() + e->GetOffsetHeight() / 2), 0);
    }
    void click(kestroui::Element* element, int button = 0) {
        hover(element);
        context->ProcessMouseButtonDown(button, 0);
        context->ProcessMouseButtonUp(button, 0);
    }
    void key(Rml::Input::KeyIdentifier key) {
        context->ProcessKeyDown(key, 0);
        context->ProcessKeyUp(key, 0);
    }

    kestroui::ContextId ui;
    kestroui::Document* root = nullptr;
    EventLog log;
};

}  // namespace kestroui_test
