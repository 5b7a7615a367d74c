#include "vi_output.h"

#include <algorithm>
#include <cmath>

#include "descriptor_sets.h"
#include "display_options.h"

namespace Vexa {

VIOutput::VIOutput() = default;
VIOutput::~VIOutput() = default;

bool VIOutput::computeRects(uint32_t windowWidth, uint32_t windowHeight, const VI& vi, const float scale[2],
                            uint32_t downsampleFactor, bool removeBlackBorders, bool fill, vorne::RenderViewport& viewport,
                            vorne::RenderRect& scissor) {
    viewport = vorne::RenderViewport();
    scissor = vorne::RenderRect();
    // The console's full frame includes its borders unless they are removed.
    const VI::Size image = vi.imageSize();
    const float baseWidth = static_cast<float>(removeBlackBorders ? image.width : 320);
    const float baseHeight = static_cast<float>(removeBlackBorders ? image.height : 240);
    const float factor = static_cast<float>(std::max(downsampleFactor, 1u));
    const float outputWidth = scale[0] * baseWidth / factor;
    const float outputHeight = scale[1] * baseHeight / factor;
    const float W = static_cast<float>(windowWidth);
    const float H = static_cast<float>(windowHeight);
    if (!(outputWidth > 0.0f) || !(outputHeight > 0.0f) || W <= 0.0f || H <= 0.0f) return false;
    const float pixelX = outputWidth / baseWidth;
    const float pixelY = outputHeight / baseHeight;

    float factorX, factorY;
    if (fill) {
        factorX = W / outputWidth;
        factorY = H / outputHeight;
    } else {
        // Pillar boxes when the window is wider than the picture, else letter boxes.
        factorX = factorY = outputWidth / outputHeight < W / H ? H / outputHeight : W / outputWidth;
    }
    auto mapX = [&](float x) { return (x - outputWidth / 2.0f) * factorX + W / 2.0f; };
    auto mapY = [&](float y) { return (y - outputHeight / 2.0f) * factorY + H / 2.0f; };

    const VI::Rect crop = vi.cropRect();
    const VI::Rect display = vi.displayRect();
    const float cropWidth = crop.right - crop.left;
    const float cropHeight = crop.bottom - crop.top;
    const float left = mapX(crop.left * baseWidth * pixelX);
    const float top = mapY(crop.top * baseHeight * pixelY);
    const float right = mapX(crop.right * baseWidth * pixelX);
    const float bottom = mapY(crop.bottom * baseHeight * pixelY);
    viewport.x = left;
    viewport.y = top;
    viewport.width = right - left;
    viewport.height = bottom - top;
    scissor.left = static_cast<int32_t>(std::lroundf(mapX(display.left * baseWidth * pixelX)));
    scissor.top = static_cast<int32_t>(std::lroundf(mapY(display.top * baseHeight * pixelY)));
    scissor.right = static_cast<int32_t>(std::lroundf(mapX(display.right * baseWidth * pixelX)));
    scissor.bottom = static_cast<int32_t>(std::lroundf(mapY(display.bottom * baseHeight * pixelY)));
    // The first column and the first two lines of the base image never show.
    if (cropWidth * baseWidth > 0.0f && cropHeight * baseHeight > 0.0f) {
        scissor.left = std::max(scissor.left,
                                static_cast<int32_t>(std::lroundf(viewport.x + viewport.width / (cropWidth * baseWidth))));
        scissor.top =
            std::max(scissor.top,
                     static_cast<int32_t>(std::lroundf(viewport.y + 2.0f * viewport.height / (cropHeight * baseHeight))));
    }
    return true;
}

VideoInterfaceCB VIOutput::computeConstants(const OutputDrawContext& context) {
    VideoInterfaceCB constants{};
    const VI::Size image = context.vi->imageSize();
    const float factor = static_cast<float>(std::max(context.downsampleFactor, 1u));
    const float videoWidth = static_cast<float>(image.width) * context.scale[0] / factor;
    const float videoHeight = static_cast<float>(image.height) * context.scale[1] / factor;
    constants.videoResolution[0] = videoWidth;
    constants.videoResolution[1] = videoHeight;
    constants.textureResolution[0] = static_cast<float>(context.textureWidth);
    constants.textureResolution[1] = static_cast<float>(context.textureHeight);
    constants.gamma = context.vi->gamma();
    constants.centerFraction = 1.0f;
    constants.sideBrightness = 1.0f;
    if (context.hybridDimming && videoWidth > 0.0f && videoHeight > 0.0f) {
        // The 4:3 middle of the picture stays bright.
        constants.centerFraction = std::min(1.0f, 1.3333334f / (videoWidth / videoHeight));
        constants.sideBrightness = hybridDimming();
    }
    constants.screenFilter = static_cast<uint32_t>(screenFilter());
    float stretch = 1.0f;
    if (image.height > 0 && videoHeight > 0.0f && image.width > 0) {
        const float imageAspect = static_cast<float>(image.width) / static_cast<float>(image.height);
        stretch = std::max(1.0f, (videoWidth / videoHeight) / imageAspect);
    }
    constants.sourceResolution[0] = static_cast<float>(image.width) * stretch;
    // Interlaced pictures: the console's lines are half the image's.
    constants.sourceResolution[1] = static_cast<float>(image.height > 300 ? image.height / 2 : image.height);
    return constants;
}

void VIOutput::draw(const OutputDrawContext& context) {
    if (context.texture == nullptr || context.vi == nullptr || context.shaderLibrary == nullptr) return;
    if (!context.vi->isVisible()) return;
    vorne::RenderViewport viewport;
    vorne::RenderRect scissor;
    uint32_t windowWidth = context.outputWidth;
    uint32_t windowHeight = context.outputHeight;
    if (windowWidth == 0 && windowHeight == 0 && context.swapChain != nullptr) {
        windowWidth = context.swapChain->get_width();
        windowHeight = context.swapChain->get_height();
    }
    if (!computeRects(windowWidth, windowHeight, *context.vi, context.scale, context.downsampleFactor,
                      context.removeBlackBorders, context.fill, viewport, scissor)) {
        return;
    }
    const ShaderLibrary& library = *context.shaderLibrary;
    const ShaderRecord* record = &library.videoInterfaceLinear;
    const vorne::RenderSampler* sampler = library.linearSamplers.borderBorder.get();
    if (context.filtering == 0) {
        record = &library.videoInterfaceNearest;
        sampler = library.nearestSamplers.borderBorder.get();
    } else if (context.filtering == 2) {
        record = &library.videoInterfacePixelScaling;
    }
    if (descriptorSet_ == nullptr || sampler_ != sampler) {
        descriptorSet_ = std::make_unique<VIOutputDescriptorSet>(sampler, context.device);
        sampler_ = sampler;
    }
    descriptorSet_->set->set_texture(descriptorSet_->gInput, context.texture, vorne::RenderTextureLayout::SHADER_READ);

    const VideoInterfaceCB constants = computeConstants(context);
    vorne::RenderCommandList* list = context.commandList;
    list->set_viewports(&viewport);
    list->set_scissors(&scissor);
    list->set_pipeline(record->pipeline.get());
    list->set_graphics_pipeline_layout(record->layout.get());
    list->set_graphics_descriptor_set(descriptorSet_->set.get(), 0);
    list->set_graphics_push_constants(0, &constants, 0, sizeof(constants));
    list->draw_instanced(3, 1, 0, 0);
}

}  // namespace Vexa
