#include "kestroui/ui/ui_state.h"

namespace kestroui {

void render_hook_draw(vorne::RenderCommandList*, vorne::RenderFramebuffer*) {
    std::lock_guard lock(get_ui_mutex());
}

} // namespace kestroui
