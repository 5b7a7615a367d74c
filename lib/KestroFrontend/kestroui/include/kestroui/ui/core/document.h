#pragma once
// The root element of a context, on its UI-core document: it fills the
// screen, heads the context's navigation tree and remembers the last focused
// and the last hovered focus target, so that focus can come back when the
// context is shown again or the player leaves the mouse for keys.
#include <cstdint>

#include "kestroui/ui/core/element.h"

namespace kestroui {

class Document : public Element {
public:
    Document(ResourceId id, Rml::ElementDocument* document);
    ~Document() override;
    std::string_view get_type_name() const override { return "Document"; }
    const std::string& get_debug_name() const { return debug_name_; }

    // Clears the records that point to the element; called before it dies.
    void forget_element(const Element* element);
    // Remembers the element as hovered when it is a focus target.
    void record_hovered_element(Element* element);
    // Remembers the context's focused element at the next update.
    void queue_focus_record();

    Element* get_last_focused_element() const { return last_focused_; }
    Element* get_last_hovered_element() const { return last_hovered_; }

    // Moves the focus on an arrow key through the navigation containers;
    // true when the key was handled (and stopped).
    bool handle_navigation_event(Rml::Event& event) override;

protected:
    void process_event(const Event& event) override;

private:
    Element* last_focused_ = nullptr;
    Element* last_hovered_ = nullptr;
    bool focus_record_pending_ = false;
    std::string debug_name_;
};

}  // namespace kestroui
