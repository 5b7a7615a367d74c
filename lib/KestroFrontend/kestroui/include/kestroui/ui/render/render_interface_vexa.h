#pragma once
// The UI's render interface on the renderer's device: RmlUi's geometry and
// textures drawn with vorne, once per presented frame, into the frame or into a
// multisampled target of its own that is composited over the frame.
#include <memory>
#include <string>
#include <vector>

namespace vorne {
class RenderInterface;
class RenderDevice;
class RenderCommandList;
class RenderFramebuffer;
}  // namespace vorne

namespace Rml {
class RenderInterface;
}

namespace kestroui {

class RmlRenderInterface_Vexa_impl;

// Owns at most one render interface; the UI state keeps one of these.
class RmlRenderInterface_Vexa {
public:
    RmlRenderInterface_Vexa();
    ~RmlRenderInterface_Vexa();
    RmlRenderInterface_Vexa(const RmlRenderInterface_Vexa&) = delete;
    RmlRenderInterface_Vexa& operator=(const RmlRenderInterface_Vexa&) = delete;

    // Builds a new interface on the device (the previous one goes afterwards).
    void init(vorne::RenderInterface* layer_interface, vorne::RenderDevice* device);
    // The interface to hand to Rml::SetRenderInterface; null when none is held.
    Rml::RenderInterface* get_rml_render_interface();
    // Opens the UI frame on the frame's command list; RmlUi draws between start and end.
    void start(vorne::RenderCommandList* list, int width, int height);
    // Closes the UI frame onto the frame's framebuffer.
    void end(vorne::RenderCommandList* list, vorne::RenderFramebuffer* framebuffer);
    // Destroys the held interface. The device must have finished every recorded frame.
    void reset();

    RmlRenderInterface_Vexa_impl* get_impl() { return impl_.get(); }

private:
    std::unique_ptr<RmlRenderInterface_Vexa_impl> impl_;
};

}  // namespace kestroui
