#pragma once
// The game's picture in the window: the VI image scaled into a swap-chain
// image, centred with pillar or letter boxes (or stretched in fill mode), with
// gamma, the screen filter and the dimmed sides of the hybrid aspect mode.
#include <memory>

#include "present_queue.h"
#include "shader_library.h"

namespace Vexa {

class VIOutputDescriptorSet;

class VIOutput {
public:
    VIOutput();
    ~VIOutput();

    // The output viewport and scissor in the swap chain; false (and empty
    // rectangles) when the image or the window has no size.
    static bool computeRects(uint32_t windowWidth, uint32_t windowHeight, const VI& vi, const float scale[2],
                             uint32_t downsampleFactor, bool removeBlackBorders, bool fill, vorne::RenderViewport& viewport,
                             vorne::RenderRect& scissor);
    // The pixel shader's push constants for one draw.
    static VideoInterfaceCB computeConstants(const OutputDrawContext& context);
    // Records the output into the context's command list; nothing without a
    // source texture or a visible image (the cleared frame stays).
    void draw(const OutputDrawContext& context);

private:
    std::unique_ptr<VIOutputDescriptorSet> descriptorSet_;
    const vorne::RenderSampler* sampler_ = nullptr;
};

}  // namespace Vexa
