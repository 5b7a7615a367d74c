// The CPU half of the framebuffer renderer: everything a pair needs before it
// is recorded. The pair's draws are not turned into instructions yet, so a
// prepared pair carries its parameters, descriptor sets, viewport and targets
// and records only its target barriers.
#include <cstring>

#include "framebuffer_renderer.h"

namespace Vexa {

uint32_t FramebufferRenderer::prepareFramebufferPair(const FramebufferPairInputs& inputs) {
    FramebufferPairRecord& record = addPreparedPair();
    const float scaleX = inputs.resolutionScale[0];
    const float scaleY = inputs.resolutionScale[1];
    FramebufferParams params;
    params.resolution[0] = float(inputs.targetWidth) / scaleX;
    params.resolution[1] = float(inputs.targetHeight) / scaleY;
    params.resolutionScale[0] = scaleX;
    params.resolutionScale[1] = scaleY;
    params.horizontalMisalignment = inputs.horizontalMisalignment;
    std::memcpy(record.paramsBuffer->map(), &params, sizeof(params));
    record.paramsBuffer->unmap();

    const RenderTarget* color = inputs.targets != nullptr ? inputs.targets->colorTarget : nullptr;
    const RenderTarget* depth = inputs.targets != nullptr ? inputs.targets->depthTarget : nullptr;
    const vorne::RenderTexture* colorTexture = color != nullptr ? color->getResolvedTexture() : colorDummy.get();
    const vorne::RenderTextureView* colorView = color != nullptr ? color->getResolvedTextureView() : colorDummyView.get();
    const bool realDepth = depth != nullptr && depth->texture != nullptr;
    for (FramebufferPairDescriptorSet* set : {record.depthReadSet.get(), record.depthWriteSet.get()}) {
        const bool reads = set == record.depthReadSet.get() && realDepth;
        set->set->set_buffer(set->FbParams, record.paramsBuffer.get(), sizeof(params));
        set->set->set_texture(set->gBackgroundColor, colorTexture, vorne::RenderTextureLayout::SHADER_READ, colorView);
        set->set->set_texture(set->gBackgroundDepth, reads ? depth->texture.get() : depthDummy.get(),
                              vorne::RenderTextureLayout::DEPTH_READ,
                              reads ? depth->textureView.get() : depthDummyView.get());
    }
    record.targets = inputs.targets;
    record.viewport = {0.0f, 0.0f, scaleX * float(inputs.nativeWidth), float(inputs.targetHeight), 0.0f, 1.0f};
    return 0;
}

}  // namespace Vexa
