#pragma once
// Shown UI contexts: drawn in the order they were shown, the last on top. The
// list lives in the UI state under the UI mutex; with no UI state the queries
// answer false.
#include "kestroui/ui/core/context_id.h"

namespace kestroui {

// Pulls the context's document to the front; in navigation mode its autofocus
// element takes the focus. Showing a shown context is reported in an error box.
void show_context(ContextId context);
// Hides it; when it was the topmost context taking the mouse, the next such
// context gets its remembered focus back. Hiding a context that is not shown
// is reported in an error box.
void hide_context(ContextId context);
// Hides every shown context; no focus moves.
void hide_all_contexts();
bool is_context_shown(ContextId context);
// Whether any shown context keeps input (or the mouse) from the game.
bool is_context_capturing_input();
bool is_context_capturing_mouse();

}  // namespace kestroui
