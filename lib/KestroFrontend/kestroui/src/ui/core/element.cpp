#include "kestroui/ui/core/element.h"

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

Document::Document(ResourceId id, Rml::ElementDocument* document) : Element(id, document) {}

} // namespace kestroui
