// The one place where the UI meets the renderer application: handing it the hooks.
#include "application.h"
#include "kestroui/ui/ui_state.h"

namespace kestroui {

void install_render_hooks() { Vexa::setRenderHooks(render_hook_init, render_hook_draw, render_hook_deinit); }

}  // namespace kestroui
