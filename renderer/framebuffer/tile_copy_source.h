#pragma once
// A framebuffer manager's tile copies as the framebuffer renderer samples them.
#include <cstdint>

#include "framebuffer_manager.h"
#include "framebuffer_renderer.h"

namespace Vexa {

class ManagerTileCopies final : public TileCopySource {
public:
    explicit ManagerTileCopies(FramebufferManager& manager) : manager_(manager) {}
    // The copy's texture and sampling values, valid until the next call; null
    // for an id without a texture. A sampled copy counts as used, so it stays.
    const TileCopyTexture* findTileCopy(uint64_t id) const override;

private:
    FramebufferManager& manager_;
    mutable TileCopyTexture found_;
};

} // namespace Vexa
