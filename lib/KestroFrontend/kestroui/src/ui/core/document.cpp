#include "kestroui/ui/core/document.h"

#include <atomic>
#include <string>

#include "kestroui/ui/core/context_id.h"
#include "uicore/context.h"
#include "uicore/element_document.h"

namespace kestroui {

namespace {
std::atomic<std::uint32_t> g_document_count{0};
}  // namespace

Document::Document(ResourceId id, Rml::ElementDocument* document)
    : Element(id, document), debug_name_("Document #" + std::to_string(g_document_count++)) {
    set_shim(false);
    set_width(100, Unit::Percent);
    set_height(100, Unit::Percent);
    set_as_navigation_container(NavigationType::Vertical);
    register_event_listeners(event_bit(EventType::Focus) | event_bit(EventType::Update) | event_bit(EventType::Navigate));
}

Document::~Document() {
    auto* document = static_cast<Rml::ElementDocument*>(get_rml_element());
    if (Rml::Context* context = document->GetContext()) context->UnloadDocument(document);
}

void Document::forget_element(const Element* element) {
    if (last_focused_ == element) last_focused_ = nullptr;
    if (last_hovered_ == element) last_hovered_ = nullptr;
}

void Document::record_hovered_element(Element* element) {
    if (element->get_focus_state() == 1) last_hovered_ = element;
}

void Document::queue_focus_record() {
    if (focus_record_pending_) return;
    focus_record_pending_ = true;
    queue_update();
}

void Document::process_event(const Event& event) {
    if (event.type != EventType::Update || !focus_record_pending_) return;
    if (Element* focused = get_current_context().get_focused_element()) last_focused_ = focused;
    focus_record_pending_ = false;
}

}  // namespace kestroui
