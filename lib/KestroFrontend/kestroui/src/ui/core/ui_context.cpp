#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kestro/errors.h"
#include "kestroui/program_config.h"
#include "kestroui/ui/core/context_id.h"
#include "kestroui/ui/core/document.h"
#include "kestroui/ui/core/element.h"
#include "kestroui/ui/core/slot_map.h"
#include "kestroui/ui/ui_state.h"
#include "uicore/context.h"
#include "uicore/core.h"
#include "uicore/element_document.h"

namespace kestroui {

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFF;
constexpr std::uint32_t kElementFlag = 0x40000000;
constexpr std::uint32_t kLookupMask = 0x3FFFFFFF;  // lookups ignore bits 30 and 31

void (*g_hide_all_contexts)() = nullptr;

enum ContextError : std::uint32_t {
    kOpenWhileOpen = 0,
    kOpenInvalid = 1,
    kCloseNoneOpen = 2,
    kCloseOther = 3,
    kCurrentNoneOpen = 5,
    kCreateNoneOpen = 6,
    kCreateOther = 7,
    kUpdateNoneOpen = 8,
    kUpdateOther = 9,
    kTextNoneOpen = 10,
    kTextOther = 11,
    kDestroyNoneOpen = 14,
    kDestroyOther = 15,
    kDestroyMissing = 16,
    kDocumentInvalid = 17,
    kGetAutofocusInvalid = 18,
    kSetAutofocusInvalid = 19,
    kInternal = 20,
};

constexpr const char* kContextErrors[] = {
    "Attempted to open a UI context without closing another UI context",
    "Attempted to open an invalid UI context",
    "Attempted to close a UI context without one being open",
    "Attempted to close a different UI context than the one that's open",
    "Attempted to destroy an invalid UI element",
    "Attempted to get the current UI context with no UI context open",
    "Attempted to create a UI resource with no open UI context",
    "Attempted to create a UI resource in a different UI context than the one that's open",
    "Attempted to update a UI element with no open UI context",
    "Attempted to update a UI element in a different UI context than the one that's open",
    "Attempted to set the text of a UI element with no open UI context",
    "Attempted to set the text of a UI element in a different UI context than the one that's open",
    "Attempted to get a UI resource with no open UI context",
    "Failed to get a UI resource from the current open UI context",
    "Attempted to destroy a UI resource with no open UI context",
    "Attempted to destroy a UI resource in a different UI context than the one that's open",
    "Attempted to destroy a UI resource that doesn't exist in the current context",
    "Attempted to get the document of an invalid UI context",
    "Attempted to get the autofocus element of an invalid UI context",
    "Attempted to set the autofocus element of an invalid UI context",
    "Internal error in UI context",
};

using ResourceMap = SlotMap<std::unique_ptr<Style>>;

std::uint32_t reserve_slot(ResourceMap& resources) {
    const auto id = resources.insert();
    if (!id) context_error(kInternal);
    return *id;
}

// One context. Records never move (slot map pages stay put), so pointers to
// them stay valid while the UI runs.
struct ContextData {
    explicit ContextData(Rml::ElementDocument* document_)
        : document(document_), root_id{reserve_slot(resources)}, root_element(root_id, document_) {
        // The root's id is a live resource too: a plain wrapper around the
        // document stands in its slot; the root itself lives here.
        *resources.get(root_id.slot_id) = std::make_unique<Element>(root_id, document_);
    }

    std::mutex mutex;  // held by the thread that has the context open
    ResourceMap resources;
    Rml::ElementDocument* document;
    ResourceId root_id;
    Document root_element;
    Element* autofocus_element = nullptr;
    std::vector<Element*> loose_elements;
    std::unordered_set<std::uint32_t> pending_updates;
    struct PendingText {
        std::string text;
        std::uint32_t id;
    };
    std::vector<PendingText> pending_texts;
    bool captures_input = true;
    bool captures_mouse = true;
};

struct Registry {
    std::recursive_mutex mutex;  // guards contexts and document_contexts
    SlotMap<ContextData> contexts;
    std::unordered_map<Rml::ElementDocument*, ContextId> document_contexts;
};

Registry& registry() {
    // Never destroyed: threads may still close contexts during exit.
    static Registry* instance = new Registry();
    return *instance;
}

thread_local std::uint32_t t_opened_context_id = kNone;
thread_local ContextData* t_opened_context = nullptr;

ContextData* find_context(ContextId id) { return registry().contexts.get(id.slot_id & kLookupMask); }

// The thread's open context when it is `id`; the first error when none is
// open, the second when another one is.
ContextData& require_open(ContextId id, std::uint32_t none_open, std::uint32_t other_open) {
    if (!t_opened_context) context_error(none_open);
    if (t_opened_context_id != id.slot_id) context_error(other_open);
    return *t_opened_context;
}

Rml::ElementDocument* placeholder_document() {
    static Rml::ElementDocument* document = new Rml::ElementDocument("");
    return document;
}

// Destroys the elements that no live element manages (each takes its managed
// subtree along), so that no element outlives the context's open state.
void destroy_remaining_elements(ContextData& context, ContextId id) {
    std::unordered_set<const Element*> managed;
    std::vector<ResourceId> roots;
    context.resources.for_each([&](std::uint32_t, std::unique_ptr<Style>& resource) {
        if (!resource || !resource->is_element() || static_cast<Element*>(resource.get())->is_shim()) return;
        for (const Element* child : static_cast<Element*>(resource.get())->get_children()) managed.insert(child);
    });
    context.resources.for_each([&](std::uint32_t, std::unique_ptr<Style>& resource) {
        if (!resource || !resource->is_element()) return;
        auto* element = static_cast<Element*>(resource.get());
        if (!element->is_shim() && !managed.contains(element)) roots.push_back(element->get_resource_id());
    });
    for (const ResourceId root : roots) id.destroy_resource(root);
}

}  // namespace

void context_error(std::uint32_t index) {
    const char* message = index < std::size(kContextErrors) ? kContextErrors[index] : "Unknown UI context error";
    message_box(("Fatal error in mod - " + std::string(message) + ".").c_str());
    kestro::fatal_exit("lib\\KestroFrontend\\kestroui\\src\\core\\ui_context", 171, "context_error", 1);
}

void ContextId::open() const {
    if (t_opened_context) context_error(kOpenWhileOpen);
    ContextData* context;
    {
        std::lock_guard guard(registry().mutex);
        context = find_context(*this);
    }
    if (!context) context_error(kOpenInvalid);
    // The UI mutex first, as the draw hook takes them: a thread with a context
    // open keeps the frame from drawing its half-changed elements.
    get_ui_mutex().lock();
    // The registry's lock is never held while waiting for a context.
    context->mutex.lock();
    t_opened_context = context;
    t_opened_context_id = slot_id;
}

void ContextId::close() const {
    if (!t_opened_context) context_error(kCloseNoneOpen);
    if (t_opened_context_id != slot_id) context_error(kCloseOther);
    ContextData* context = t_opened_context;
    t_opened_context = nullptr;
    t_opened_context_id = kNone;
    context->mutex.unlock();
    get_ui_mutex().unlock();
}

bool ContextId::open_if_not_already() const {
    if (t_opened_context && t_opened_context_id == slot_id) return false;
    open();
    return true;
}

ContextId try_close_current_context() {
    if (!t_opened_context) return ContextId::null();
    const ContextId id{t_opened_context_id};
    id.close();
    return id;
}

ContextId get_current_context() {
    if (!t_opened_context) context_error(kCurrentNoneOpen);
    return ContextId{t_opened_context_id};
}

ResourceId ContextId::create_resource_id(bool is_element) const {
    ContextData& context = require_open(*this, kCreateNoneOpen, kCreateOther);
    const std::uint32_t id = reserve_slot(context.resources);
    return ResourceId{is_element ? ((id & kLookupMask) | kElementFlag) : id};
}

Style* ContextId::add_resource(ResourceId id, std::unique_ptr<Style> resource) const {
    ContextData& context = require_open(*this, kCreateNoneOpen, kCreateOther);
    std::unique_ptr<Style>* slot = context.resources.get(id.slot_id & kLookupMask);
    // Only ids reserved in this context are stored.
    if (!slot) context_error(kCreateOther);
    const bool is_element = resource->is_element();
    *slot = std::move(resource);
    Style* stored = slot->get();
    if (is_element) {
        auto* element = static_cast<Element*>(stored);
        element->set_id(std::string(element->get_type_name()) + "-" + std::to_string(id.slot_id));
        context.pending_updates.insert(id.slot_id);
    }
    return stored;
}

void ContextId::destroy_resource(ResourceId id) const {
    ContextData& context = require_open(*this, kDestroyNoneOpen, kDestroyOther);
    std::unique_ptr<Style>* slot = context.resources.get(id.slot_id & kLookupMask);
    if (!slot || !*slot) context_error(kDestroyMissing);
    // Free the slot first: destroying an element destroys its children
    // through this context, which then finds the parent's slot free.
    if ((*slot)->is_element()) context.root_element.forget_element(static_cast<Element*>(slot->get()));
    std::unique_ptr<Style> resource = std::move(*slot);
    context.resources.erase(id.slot_id & kLookupMask);
    resource.reset();
}

void ContextId::destroy_element(Element* element) const { destroy_resource(element->get_resource_id()); }

Element* ContextId::create_tagged_element(Element* parent, std::uint32_t events_mask, const char* tag,
                                          bool can_set_text) const {
    return create_element<Element>(parent, events_mask, std::string(tag), can_set_text);
}

void ContextId::add_loose_element(Element* element) const {
    ContextData& context = require_open(*this, kCreateNoneOpen, kCreateOther);
    context.loose_elements.push_back(element);
}

Style* ContextId::get_resource(ResourceId id) const {
    ContextData& context = require_open(*this, kCreateNoneOpen, kCreateOther);
    std::unique_ptr<Style>* slot = context.resources.get(id.slot_id & kLookupMask);
    return slot ? slot->get() : nullptr;
}

bool ContextId::exists() const {
    std::lock_guard guard(registry().mutex);
    return find_context(*this) != nullptr;
}

Rml::ElementDocument* ContextId::get_document() const {
    std::lock_guard guard(registry().mutex);
    ContextData* context = find_context(*this);
    if (!context) context_error(kDocumentInvalid);
    return context->document;
}

Document* ContextId::get_root_element() const {
    std::lock_guard guard(registry().mutex);
    ContextData* context = find_context(*this);
    if (!context) context_error(kDocumentInvalid);
    return &context->root_element;
}

Element* ContextId::get_last_focused_element() const { return get_root_element()->get_last_focused_element(); }

Element* ContextId::get_autofocus_element() const {
    std::lock_guard guard(registry().mutex);
    ContextData* context = find_context(*this);
    if (!context) context_error(kGetAutofocusInvalid);
    return context->autofocus_element;
}

void ContextId::set_autofocus_element(Element* element) const {
    std::lock_guard guard(registry().mutex);
    ContextData* context = find_context(*this);
    if (!context) context_error(kSetAutofocusInvalid);
    context->autofocus_element = element;
}

bool ContextId::captures_input() const {
    std::lock_guard guard(registry().mutex);
    ContextData* context = find_context(*this);
    return context && context->captures_input;
}

bool ContextId::captures_mouse() const {
    std::lock_guard guard(registry().mutex);
    ContextData* context = find_context(*this);
    return context && context->captures_mouse;
}

ContextId create_context_from_document(Rml::ElementDocument* document) {
    const bool placeholder = document == nullptr;
    if (placeholder) document = placeholder_document();
    Registry& r = registry();
    std::lock_guard guard(r.mutex);
    const auto id = r.contexts.insert(document);
    if (!id) context_error(kInternal);
    const ContextId context{*id};
    if (!placeholder) r.document_contexts.try_emplace(document, context);
    return context;
}

ContextId get_context_from_document(Rml::ElementDocument* document) {
    Registry& r = registry();
    std::lock_guard guard(r.mutex);
    const auto it = r.document_contexts.find(document);
    return it != r.document_contexts.end() ? it->second : ContextId::null();
}

Element* ContextId::get_focused_element() const {
    ContextData& context = require_open(*this, kCreateNoneOpen, kCreateOther);
    Rml::ElementDocument* document = get_document();
    Rml::Context* ui_context = document ? document->GetContext() : nullptr;
    const Rml::Element* focused = ui_context ? ui_context->GetFocusElement() : nullptr;
    if (!focused) return nullptr;
    Element* found = nullptr;
    context.resources.for_each([&](std::uint32_t, std::unique_ptr<Style>& resource) {
        if (found || !resource || !resource->is_element()) return;
        auto* element = static_cast<Element*>(resource.get());
        if (element->get_id() == focused->GetId()) found = element;
    });
    return found;
}

void ContextId::queue_element_update(ResourceId id) const {
    ContextData& context = require_open(*this, kUpdateNoneOpen, kUpdateOther);
    const std::unique_ptr<Style>* slot = context.resources.get(id.slot_id & kLookupMask);
    if (id != context.root_id && (!slot || !*slot)) context_error(kUpdateOther);
    context.pending_updates.insert(id.slot_id);
}

void ContextId::queue_set_text(Element* element, std::string text) const {
    ContextData& context = require_open(*this, kTextNoneOpen, kTextOther);
    context.pending_texts.push_back({std::move(text), element->get_resource_id().slot_id});
}

void ContextId::process_updates() const {
    ContextData& context = require_open(*this, kInternal, kInternal);
    const Event update{EventType::Update};
    const std::unordered_set<std::uint32_t> updates = std::move(context.pending_updates);
    context.pending_updates.clear();
    for (const std::uint32_t id : updates) {
        if (id == context.root_id.slot_id) {
            context.root_element.handle_event(update);
            continue;
        }
        if (!(id & kElementFlag)) continue;
        std::unique_ptr<Style>* slot = context.resources.get(id & kLookupMask);
        // Destroyed since it was queued: nothing to update.
        if (slot && *slot && (*slot)->is_element()) static_cast<Element*>(slot->get())->handle_event(update);
    }
    const std::vector<ContextData::PendingText> texts = std::move(context.pending_texts);
    context.pending_texts.clear();
    for (const ContextData::PendingText& text : texts) {
        std::unique_ptr<Style>* slot = context.resources.get(text.id & kLookupMask);
        if (slot && *slot && (*slot)->is_element())
            static_cast<Element*>(slot->get())->get_rml_element()->SetInnerRML(text.text);
    }
}

Rml::ElementDocument* create_empty_document() {
    std::lock_guard lock(get_ui_mutex());
    Rml::Context* main = Rml::GetContext("main");
    if (!main) throw std::runtime_error("The UI's \"main\" context does not exist.");
    Rml::ElementDocument* document = main->CreateDocument("body");
    // Widgets name their pictures inside the assets folder ("icons/X.svg"):
    // the document stands there, so the names resolve against it.
    Rml::DocumentHeader header;
    header.source = get_asset_path("ui.rml").generic_string();
    document->ProcessHeader(&header);
    return document;
}

ContextId create_context() {
    Rml::ElementDocument* document = create_empty_document();
    const ContextId context = create_context_from_document(document);
    context.open();
    // Relative paths in the document (icons) resolve inside the assets folder.
    Rml::DocumentHeader header;
    header.source = "assets/";
    document->ProcessHeader(&header);
    context.close();
    document->Hide();
    return context;
}

void set_hide_all_contexts_hook(void (*hook)()) { g_hide_all_contexts = hook; }

void destroy_all_contexts() {
    if (g_hide_all_contexts) g_hide_all_contexts();
    Registry& r = registry();
    std::vector<std::uint32_t> ids;
    {
        std::lock_guard guard(r.mutex);
        r.contexts.for_each([&](std::uint32_t id, ContextData&) { ids.push_back(id); });
    }
    // Each context is entered without the registry's lock held: a thread that
    // has a context open takes the registry's lock for lookups, so waiting for
    // its context while holding the registry's lock could deadlock.
    for (const std::uint32_t id : ids) {
        ContextData* context;
        {
            std::lock_guard guard(r.mutex);
            context = r.contexts.get(id);
        }
        if (!context) continue;
        context->mutex.lock();
        t_opened_context = context;
        t_opened_context_id = id;
        context->root_element.clear_children();
        const std::vector<Element*> loose = std::move(context->loose_elements);
        context->loose_elements.clear();
        for (Element* element : loose) ContextId{id}.destroy_resource(element->get_resource_id());
        destroy_remaining_elements(*context, ContextId{id});
        t_opened_context = nullptr;
        t_opened_context_id = kNone;
        context->mutex.unlock();
    }
    std::lock_guard guard(r.mutex);
    r.contexts.clear();
    r.document_contexts.clear();
}

}  // namespace kestroui
