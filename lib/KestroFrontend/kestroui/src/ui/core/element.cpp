#include "kestroui/ui/core/element.h"

#include "uicore/context.h"
#include "uicore/element_document.h"

namespace kestroui {

Element::Element(ResourceId id, Rml::Element* element) : Style(id), element_(element) {}

Element::~Element() = default;

void Element::set_id(const std::string& id) {
    element_->SetId(id);
}

const std::string& Element::get_id() const {
    return element_->GetId();
}

void Element::handle_event(const Event& event) {
    process_event(event);
}

void Element::process_event(const Event&) {}

Document::Document(ResourceId id, Rml::ElementDocument* document) : Element(id, document) {}

Document::~Document() {
    auto* document = static_cast<Rml::ElementDocument*>(get_rml_element());
    if (Rml::Context* context = document->GetContext()) context->UnloadDocument(document);
}

} // namespace kestroui
