#pragma once
// The UI's element: a Style bound to one UI-core element. This is the form
// that wraps an existing UI-core element without owning it (the root of each
// context and the wrapper in its first resource slot).
#include <string>

#include "kestroui/ui/core/event.h"
#include "kestroui/ui/style.h"

namespace Rml {
class Element;
class ElementDocument;
} // namespace Rml

namespace kestroui {

class Element : public Style {
public:
    Element(ResourceId id, Rml::Element* element);
    ~Element() override;

    bool is_element() const override { return true; }
    // The type's name, the first part of the element's id text.
    virtual std::string get_type_name() const { return "Element"; }

    // The UI-core element's id.
    void set_id(const std::string& id);
    const std::string& get_id() const;
    Rml::Element* get_rml_element() const { return element_; }

    // Delivers an event to the element.
    void handle_event(const Event& event);

protected:
    // What the element does with an event; nothing by default.
    virtual void process_event(const Event& event);

private:
    Rml::Element* element_;
};

// The root element of a context, on its document. Destroying it removes
// the document from its UI-core context.
class Document : public Element {
public:
    Document(ResourceId id, Rml::ElementDocument* document);
    ~Document() override;
    std::string get_type_name() const override { return "Document"; }
};

} // namespace kestroui
