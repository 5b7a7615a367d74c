#pragma once
// UI contexts: independent pieces of the UI (the launcher, the settings
// modal, the shared prompt), each one UI-core document with the tree of
// elements and styles built inside it. Everything a context owns (elements
// and styles, its resources) is addressed by a versioned 32-bit id instead of
// a pointer, so a stale id is detected instead of followed.
//
// Code works on a context only with it open on its thread: open, work,
// close. A thread has at most one context open, and a context is open on at
// most one thread (another thread's open waits). Misuse is a fatal context
// error that ends the program.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace Rml {
class ElementDocument;
}

namespace kestroui {

class Style;
class Element;
class Document;

// Bits 0-11 the slot, 12-19 the page, 20-29 the version, bit 30 set for
// elements; 0xFFFFFFFF for none.
struct ResourceId {
    std::uint32_t slot_id = 0xFFFFFFFF;
    bool operator==(const ResourceId&) const = default;
};

struct ContextId {
    std::uint32_t slot_id = 0xFFFFFFFF;
    bool operator==(const ContextId&) const = default;

    static ContextId null() { return ContextId{}; }

    // Opening and closing on the calling thread.
    void open() const;
    void close() const;
    // False when this context is already the thread's open one (the caller
    // must then not close it); otherwise opens it and returns true.
    bool open_if_not_already() const;

    // Resources; the context must be the thread's open one.

    // Reserves an empty slot; the element flag is set for elements.
    ResourceId create_resource_id(bool is_element) const;
    // Stores the object in the reserved slot; an element is named after its
    // type and id and gets one update at the next frame.
    Style* add_resource(ResourceId id, std::unique_ptr<Style> resource) const;
    // Every widget is made this way: T's constructor takes the id first.
    template <typename T, typename... Args>
    T* create_element(Args&&... args) const {
        const ResourceId id = create_resource_id(true);
        return static_cast<T*>(add_resource(id, std::make_unique<T>(id, std::forward<Args>(args)...)));
    }
    // A plain element with the tag under the parent.
    Element* create_tagged_element(Element* parent, std::uint32_t events_mask, const char* tag, bool can_set_text) const;
    void destroy_resource(ResourceId id) const;
    void destroy_element(Element* element) const;
    // An element made directly under a wrapper element, destroyed at teardown.
    void add_loose_element(Element* element) const;
    // The live resource with the id, or null.
    Style* get_resource(ResourceId id) const;

    // Questions by id; no open context needed.
    // Whether the context exists (was made and not destroyed since).
    bool exists() const;
    Rml::ElementDocument* get_document() const;
    Document* get_root_element() const;
    // The element the root remembers as last focused.
    Element* get_last_focused_element() const;
    Element* get_autofocus_element() const;
    void set_autofocus_element(Element* element) const;
    bool captures_input() const;
    bool captures_mouse() const;
    // The element of this context that has UI-core focus, or null.
    Element* get_focused_element() const;

    // The per-frame work; the context must be the thread's open one.

    // The element gets one update event at the next process_updates, however
    // often it is queued before.
    void queue_element_update(ResourceId id) const;
    // The element's inner RML becomes the text at the next process_updates;
    // every call gives one replacement, in call order.
    void queue_set_text(Element* element, std::string text) const;
    // Delivers the queued updates, then the queued texts (also those queued
    // by the update handlers).
    void process_updates() const;
};

// Closes the thread's open context and returns it, or null when none is open.
ContextId try_close_current_context();
// The thread's open context; a context error when none is open.
ContextId get_current_context();

// Registers a document (null: the shared placeholder document) as a new context.
ContextId create_context_from_document(Rml::ElementDocument* document);
// The context registered for the document, or null.
ContextId get_context_from_document(Rml::ElementDocument* document);

// A new context on an empty, hidden document of the UI's "main" UI-core
// context, whose relative paths resolve inside "assets".
ContextId create_context();
// Destroys every context and resource; the contexts' documents leave their
// UI-core context.
void destroy_all_contexts();
// What hides every shown context before the teardown; nothing until set.
void set_hide_all_contexts_hook(void (*hook)());

// An empty "body" document of the UI-core context "main". Throws
// std::runtime_error when that context does not exist.
Rml::ElementDocument* create_empty_document();

// The fatal report: a message box "Fatal error in mod - <message>.", then the
// fatal exit with status 1. Indices above 20 give "Unknown UI context error".
[[noreturn]] void context_error(std::uint32_t index);

}  // namespace kestroui
