#pragma once
// Pairs of textures that receive RDRAM images decoded on the GPU: the values
// and an 8-bit mask of the pixels that changed. Entries are kept for the
// pool's life and handed out again, the lowest free id first, so that a game
// rewriting one framebuffer every frame reuses the same GPU objects.
#include <cstdint>
#include <map>
#include <memory>

#include "descriptor_sets.h"
#include "vorne/render_interface.h"

namespace Vexa {

class CommandWorker;

struct PooledTexture {
    uint64_t id = 0;
    uint32_t depth = 0;  // 1: depth values
    uint32_t width = 0;  // multiples of 32
    uint32_t height = 0;
    vorne::RenderFormat format = vorne::RenderFormat::UNKNOWN;  // of `valueTexture`
    std::unique_ptr<vorne::RenderTexture> valueTexture;
    std::unique_ptr<vorne::RenderTexture> maskTexture;
    // Both textures for the draws that paint the changes into a target ...
    std::unique_ptr<RDRAMUploadDrawDescriptorSet> readDescriptorSet;
    // ... and for the decoding pass that writes them.
    std::unique_ptr<RDRAMUploadOutputDescriptorSet> writeDescriptorSet;
};

// Used by its owner's thread; `release` also by the present thread under the
// lock that guards the owner.
class TexturePool {
public:
    // A free entry of this kind, format and rounded size, marked in use, or a
    // new one. Without a worker the entry has no GPU objects (CPU-only runs).
    PooledTexture& useTexture(CommandWorker* worker, bool depth, uint32_t width, uint32_t height, bool usesHDR);
    PooledTexture* find(uint64_t id);
    void release(uint64_t id);
    void clearUsage();

    // Dimensions rounded up to a multiple of 32 (0 stays 0).
    static uint32_t roundedSize(uint32_t size) { return ((size - 1) & ~31u) + 32; }

    struct Entry {
        PooledTexture texture;
        bool inUse = false;
    };
    uint64_t nextId = 1;
    std::map<uint64_t, Entry> entries;
};

}  // namespace Vexa
