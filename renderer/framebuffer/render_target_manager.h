#pragma once
// The render targets of framebuffers, by RDRAM address, width, pixel size and
// usage, made on first request with the multisampling and colour precision of
// that time; a thread may lend a target of its own under a key for a while.
// And the framebuffer objects that bind a colour and a depth target together,
// kept per pair of targets so that a pair drawn again reuses them.
// Neither store locks: the threads sharing an instance take turns.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "render_target.h"

namespace Vexa {

struct RenderTargetKey {
    uint32_t address = 0;
    uint32_t width = 0;
    uint32_t siz = 0;
    uint32_t usage = 0;

    RenderTargetKey() = default;
    RenderTargetKey(uint32_t address, uint32_t width, uint32_t siz, uint32_t usage)
        : address(address), width(width), siz(siz), usage(usage) {}
    bool isEmpty() const { return width == 0 || usage == 0; }
    // XXH3-64 of the 16 bytes: the identity in both stores.
    uint64_t hash() const;
};
static_assert(sizeof(RenderTargetKey) == 16);

class RenderTargetManager {
public:
    virtual ~RenderTargetManager() = default;

    // The lent target of the key unless `ownedOnly`, else the manager's own,
    // made (without textures) when missing.
    RenderTarget& get(const RenderTargetKey& key, bool ownedOnly);
    // Lends `target` under the key until `erase`; the manager never deletes it.
    void insert(const RenderTargetKey& key, RenderTarget* target) { loans[key.hash()] = target; }
    void erase(const RenderTargetKey& key) { loans.erase(key.hash()); }
    // Deletes the owned targets; loans stay.
    virtual void destroyAll() { targets.clear(); }
    // For targets made from now on.
    virtual void setMultisampling(const vorne::RenderMultisampling& value) { multisampling = value; }
    virtual void setUsesHDR(bool value) { usesHDR = value; }

    std::unordered_map<uint64_t, std::unique_ptr<RenderTarget>> targets;
    std::unordered_map<uint64_t, RenderTarget*> loans;
    vorne::RenderMultisampling multisampling;
    bool usesHDR = false;
};

// Colour target key, depth target key (zero when absent) and the caller's tag.
struct FramebufferObjectKey {
    RenderTargetKey color;
    RenderTargetKey depth;
    uint32_t tag = 0;
};
static_assert(sizeof(FramebufferObjectKey) == 36);

class FramebufferObjectCache {
public:
    struct Entry {
        FramebufferObjectKey key;
        RenderTarget* colorTarget = nullptr;
        RenderTarget* depthTarget = nullptr;
        std::unique_ptr<vorne::RenderFramebuffer> framebuffer;
        std::unique_ptr<vorne::RenderFramebuffer> readOnlyDepthFramebuffer;  // with a depth target only
        uint64_t colorGeneration = 0;
        uint64_t depthGeneration = 0;
    };

    explicit FramebufferObjectCache(vorne::RenderDevice* device) : device(device) {}

    // The entry of the key, made on first use with these targets; an existing
    // entry is returned as it is.
    Entry& get(const FramebufferObjectKey& key, RenderTarget* colorTarget, RenderTarget* depthTarget);
    // Erases every entry that binds `target`, as colour or as depth.
    void eraseTarget(const RenderTarget* target);
    void clear() { entries.clear(); }

    vorne::RenderDevice* device;
    std::unordered_map<uint64_t, Entry> entries;
};

}  // namespace Vexa
