#include "kestroui/ui/shown_contexts.h"

#include <algorithm>

#include "kestroui/program_config.h"
#include "kestroui/ui/core/element.h"
#include "kestroui/ui/ui_state.h"
#include "uicore/context.h"
#include "uicore/element_document.h"

namespace kestroui {

namespace {

// The topmost shown context that takes the mouse, or null; the UI mutex is held.
ContextId topmost_mouse_context(const UiState& state) {
    for (auto it = state.shown_contexts.rbegin(); it != state.shown_contexts.rend(); ++it) {
        if (it->id.captures_mouse()) return it->id;
    }
    return ContextId::null();
}

// Focus handlers change the context's elements, so the context is open
// meanwhile; a caller inside another context (a prompt's button hiding its
// prompt) has that one closed for the time.
void focus_in(ContextId context, Element* element) {
    const ContextId previous = try_close_current_context();
    context.open();
    element->focus();
    context.close();
    if (previous != ContextId::null()) previous.open();
}

// Reopens on destruction the context the calling thread had open.
class ReopenAfter {
public:
    ReopenAfter() : closed_(try_close_current_context()) {}
    ~ReopenAfter() {
        if (closed_ != ContextId::null()) closed_.open();
    }
    ReopenAfter(const ReopenAfter&) = delete;
    ReopenAfter& operator=(const ReopenAfter&) = delete;

private:
    ContextId closed_;
};

}  // namespace

void show_context(ContextId context) {
    ReopenAfter reopen;
    std::lock_guard lock(get_ui_mutex());
    UiState* state = get_ui_state();
    if (state == nullptr) return;
    const bool already = std::any_of(state->shown_contexts.begin(), state->shown_contexts.end(),
                                     [&](const ShownContext& shown) { return shown.id == context; });
    if (already) message_box("Attemped to show the same context twice");
    Rml::ElementDocument* document = context.get_document();
    state->shown_contexts.push_back({context, document});
    if (document != nullptr) {
        document->PullToFront();
        document->Show(Rml::ModalFlag::None, Rml::FocusFlag::Auto);
    }
    if (!state->mouse_active) {
        if (Element* autofocus = context.get_autofocus_element()) focus_in(context, autofocus);
    }
}

void hide_context(ContextId context) {
    ContextId topmost;
    {
        std::lock_guard lock(get_ui_mutex());
        if (get_ui_state() == nullptr) return;
        topmost = topmost_mouse_context(*get_ui_state());
    }
    {
        ReopenAfter reopen;
        std::lock_guard lock(get_ui_mutex());
        UiState* state = get_ui_state();
        if (state == nullptr) return;
        const size_t before = state->shown_contexts.size();
        std::erase_if(state->shown_contexts, [&](const ShownContext& shown) { return shown.id == context; });
        if (state->shown_contexts.size() == before) message_box("Attemped to hide a context that isn't shown");
        if (Rml::ElementDocument* document = context.get_document()) document->Hide();
    }
    if (!(topmost == context)) return;
    std::lock_guard lock(get_ui_mutex());
    UiState* state = get_ui_state();
    if (state == nullptr) return;
    const ContextId below = topmost_mouse_context(*state);
    if (below == ContextId::null()) return;
    Element* remembered = below.get_last_focused_element();
    if (remembered != nullptr && remembered->get_focus_state() == 1) {
        focus_in(below, remembered);
    } else if (Element* autofocus = below.get_autofocus_element()) {
        focus_in(below, autofocus);
    }
}

void hide_all_contexts() {
    std::lock_guard lock(get_ui_mutex());
    UiState* state = get_ui_state();
    if (state == nullptr) return;
    for (const ShownContext& shown : state->shown_contexts) {
        if (shown.document != nullptr) shown.document->Hide();
    }
    state->shown_contexts.clear();
}

bool is_context_shown(ContextId context) {
    std::lock_guard lock(get_ui_mutex());
    const UiState* state = get_ui_state();
    return state != nullptr && std::any_of(state->shown_contexts.begin(), state->shown_contexts.end(),
                                           [&](const ShownContext& shown) { return shown.id == context; });
}

bool is_context_capturing_input() {
    std::lock_guard lock(get_ui_mutex());
    const UiState* state = get_ui_state();
    return state != nullptr && std::any_of(state->shown_contexts.begin(), state->shown_contexts.end(),
                                           [](const ShownContext& shown) { return shown.id.captures_input(); });
}

bool is_context_capturing_mouse() {
    std::lock_guard lock(get_ui_mutex());
    const UiState* state = get_ui_state();
    return state != nullptr && !(topmost_mouse_context(*state) == ContextId::null());
}

}  // namespace kestroui
