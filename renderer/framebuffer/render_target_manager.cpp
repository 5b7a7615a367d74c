#include "render_target_manager.h"

#include <xxhash.h>

namespace Vexa {

uint64_t RenderTargetKey::hash() const { return XXH3_64bits(this, sizeof *this); }

RenderTarget& RenderTargetManager::get(const RenderTargetKey& key, bool ownedOnly) {
    const uint64_t hash = key.hash();
    if (!ownedOnly) {
        const auto loan = loans.find(hash);
        if (loan != loans.end()) return *loan->second;
    }
    std::unique_ptr<RenderTarget>& target = targets[hash];
    if (target == nullptr) target = std::make_unique<RenderTarget>(key.address, key.usage, multisampling, usesHDR);
    return *target;
}

FramebufferObjectCache::Entry& FramebufferObjectCache::get(const FramebufferObjectKey& key, RenderTarget* colorTarget,
                                                           RenderTarget* depthTarget) {
    Entry& entry = entries[XXH3_64bits(&key, sizeof key)];
    if (entry.colorTarget != nullptr || entry.depthTarget != nullptr) return entry;
    entry.key = key;
    entry.colorTarget = colorTarget;
    entry.depthTarget = depthTarget;
    entry.colorGeneration = colorTarget != nullptr ? colorTarget->textureGeneration : 0;
    entry.depthGeneration = depthTarget != nullptr ? depthTarget->textureGeneration : 0;
    const vorne::RenderTexture* color = colorTarget != nullptr ? colorTarget->texture.get() : nullptr;
    vorne::RenderFramebufferDesc desc;
    desc.colorAttachments = &color;
    desc.colorAttachmentsCount = color != nullptr ? 1 : 0;
    desc.depthAttachment = depthTarget != nullptr ? depthTarget->texture.get() : nullptr;
    entry.framebuffer = device->create_framebuffer(desc);
    entry.readOnlyDepthFramebuffer.reset();
    if (depthTarget != nullptr) {
        desc.depthAttachmentReadOnly = true;
        entry.readOnlyDepthFramebuffer = device->create_framebuffer(desc);
    }
    return entry;
}

void FramebufferObjectCache::eraseTarget(const RenderTarget* target) {
    for (auto it = entries.begin(); it != entries.end();) {
        if (it->second.colorTarget == target || it->second.depthTarget == target) {
            it = entries.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace Vexa
