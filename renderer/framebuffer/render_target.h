#pragma once
// The GPU side of one game framebuffer: the texture its pixels are drawn into
// at the output resolution, with what it takes to clear it, resolve it when it
// is multisampled and give it a framebuffer object. A target is a colour or a
// depth target for its whole life; it never shrinks.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "descriptor_sets.h"
#include "render_target_formats.h"
#include "vorne/render_interface.h"

namespace Vexa {

class CommandWorker;
class ShaderLibrary;
struct PooledTexture;

class RenderTarget {
public:
    enum Usage : uint32_t { Color = 1, Depth = 2 };

    RenderTarget(uint32_t id, uint32_t usage, const vorne::RenderMultisampling& multisampling, bool usesHDR);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    static vorne::RenderFormat colorBufferFormat(bool usesHDR) { return RenderTargetFormats::colorBufferFormat(usesHDR); }
    static vorne::RenderFormat depthBufferFormat() { return RenderTargetFormats::depthBufferFormat(); }

    void releaseTextures();
    // Grows the target to cover `newWidth` x `newHeight`; true when its
    // textures were recreated (every framebuffer object made of them is gone).
    bool resize(CommandWorker* worker, uint32_t newWidth, uint32_t newHeight);
    void setupColor(CommandWorker* worker, uint32_t newWidth, uint32_t newHeight);
    void setupDepth(CommandWorker* worker, uint32_t newWidth, uint32_t newHeight);
    void setupDummy(CommandWorker* worker);
    void clearColor(CommandWorker* worker);
    void clearDepth(CommandWorker* worker);
    // Converts `source` over the pixel rectangle (x, y, w, h): a depth target
    // into this colour target or a colour target into this depth target (a
    // framebuffer drawn as one and used as the other). Any other pairing
    // records nothing.
    void copyFromTarget(CommandWorker* worker, RenderTarget* source, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                        const ShaderLibrary& library);
    // Paints the changed pixels of an RDRAM image decoded into `pooled`
    // (`width` x `height` native pixels from row `firstRow`) at the target's
    // resolution scale, keeping the image's aspect ratio.
    void copyFromChanges(CommandWorker* worker, const PooledTexture& pooled, uint32_t width, uint32_t height,
                         uint32_t firstRow, const ShaderLibrary& library);
    // Resolves `source` (multisampled) into this target over the area both
    // cover, and takes over its scale and misalignment.
    void resolveFromTarget(CommandWorker* worker, RenderTarget* source, const ShaderLibrary& library);
    // Resolves `texture` into `resolvedTexture` when something was written
    // since the last resolve.
    void resolveTarget(CommandWorker* worker, const ShaderLibrary& library);
    // Draws the multisampled texture bound in `descriptorSet` (of
    // `sourceWidth` x `sourceHeight` pixels) into the resolved texture, or into
    // `texture` when there is none, over (x, y, w, h), pixel for pixel.
    void shaderResolve(CommandWorker* worker, TextureDescriptorSet& descriptorSet, uint32_t x, uint32_t y, uint32_t w,
                       uint32_t h, uint32_t sourceWidth, uint32_t sourceHeight, const ShaderLibrary& library);
    // Resolves, then shrinks the image by `downsampleMultiplier` into
    // `downsampledTexture` (box filter).
    void downsampleTarget(CommandWorker* worker, const ShaderLibrary& library);
    // Where `copyFromChanges` places `width` x `height` native pixels from
    // row `firstRow` at `scale`.
    static vorne::RenderViewport changesViewport(const float scale[2], uint32_t width, uint32_t height, uint32_t firstRow);

    void markForResolve() { resolvePending = true; }
    vorne::RenderTexture* getResolvedTexture() const {
        return resolvedTexture != nullptr ? resolvedTexture.get() : texture.get();
    }
    vorne::RenderTextureView* getResolvedTextureView() const {
        return resolvedTexture != nullptr ? resolvedTextureView.get() : textureView.get();
    }
    bool isEmpty() const { return texture == nullptr; }

    std::unique_ptr<vorne::RenderTexture> texture;
    std::unique_ptr<vorne::RenderTexture> resolvedTexture;
    std::unique_ptr<vorne::RenderTextureView> textureView;
    std::unique_ptr<vorne::RenderTextureView> resolvedTextureView;
    std::unique_ptr<vorne::RenderTexture> downsampledTexture;
    uint32_t downsampledFactor = 0;
    std::unique_ptr<vorne::RenderTexture> dummyTexture;
    std::unique_ptr<vorne::RenderFramebuffer> textureFramebuffer;
    std::unique_ptr<vorne::RenderFramebuffer> resolvedFramebuffer;
    std::unique_ptr<TargetCopyDescriptorSet> copyDescriptorSet;
    std::unique_ptr<TextureDescriptorSet> tileCopyDescriptorSet;
    std::unique_ptr<TextureDescriptorSet> resolveDescriptorSet;
    std::unique_ptr<DownsampleDescriptorSet> downsampleDescriptorSet;
    std::unique_ptr<RDRAMReadbackTextureDescriptorSet> readbackDescriptorSet;
    vorne::RenderMultisampling multisampling;
    vorne::RenderFormat format = vorne::RenderFormat::UNKNOWN;
    uint32_t id = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t textureGeneration = 0;
    uint32_t usage = Color;
    float resolutionScale[4] = {1.0f, 1.0f, 0.0f, 0.0f};  // x, y and two copied along
    uint32_t downsampleMultiplier = 1;
    int32_t misalignX = 0;
    uint32_t invMisalignX = 0;
    bool resolvePending = false;
    bool usesHDR = false;

private:
    std::unique_ptr<vorne::RenderTexture> createTexture(CommandWorker* worker, uint32_t sampleCount,
                                                        vorne::RenderFormat textureFormat, vorne::RenderTextureFlags flags,
                                                        const vorne::RenderClearValue* clearValue) const;
    void ensureTextureFramebuffer(CommandWorker* worker);
    // The layouts this target's textures take to be drawn into, added to
    // `barriers`; sets up the dummy of a depth target.
    void addWriteBarriers(CommandWorker* worker, std::vector<vorne::RenderTextureBarrier>& barriers);
};

}  // namespace Vexa
