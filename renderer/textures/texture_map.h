#pragma once
// Every texture the texture cache holds, by TMEM hash: a small stable index per
// texture for draws and descriptor tables, the replacement drawn in its place,
// and a least-recently-used list by frame stamps from which old textures are
// evicted. Evicted textures wait in `evictedTextures` until no frame in flight
// can sample them. Used under the texture cache's map mutex.
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "loaded_texture.h"

namespace Vexa {

// The replacement map's reference counts of the streamed images that index
// slots point to.
class ReplacementReferences {
public:
    virtual ~ReplacementReferences() = default;
    virtual void retainStreamedTexture(LoadedTexture* texture) = 0;
    virtual void releaseStreamedTexture(LoadedTexture* texture) = 0;
};

// Counts references per texture until texture packs are loaded by a
// replacement map of their own.
class CountingReplacementReferences : public ReplacementReferences {
public:
    void retainStreamedTexture(LoadedTexture* texture) override { references[texture]++; }
    void releaseStreamedTexture(LoadedTexture* texture) override { references[texture]--; }
    std::unordered_map<const LoadedTexture*, int32_t> references;
};

class TextureMap {
public:
    struct Size {
        float width = 0.0f;
        float height = 0.0f;
        float mipLevels = 0.0f;
    };
    struct Scale {
        float x = 1.0f;
        float y = 1.0f;
    };
    struct Access {
        uint32_t index = 0;
        uint64_t frame = 0;
    };
    struct UseResult {
        uint32_t index = 0;
        Scale scale;
        Size size;
        bool hasReplacement = false;
        bool hasMipmaps = false;
        bool halfShift = false;
    };
    // FNV-1a-64 over the hash's 8 bytes, least significant first.
    struct HashBucket {
        size_t operator()(uint64_t hash) const;
    };

    TextureMap();
    ~TextureMap();
    TextureMap(const TextureMap&) = delete;
    TextureMap& operator=(const TextureMap&) = delete;

    // Takes ownership of `texture` under a free or new index. A hash already
    // present keeps its texture; the new one goes to `evictedTextures`.
    void add(uint64_t hash, uint64_t creationFrame, LoadedTexture* texture);
    // Sets the replacement drawn for `hash`; nothing when it is not cached.
    void replace(uint64_t hash, LoadedTexture* replacement, bool halfShift, bool countedUse);
    // Marks the texture used in `frame`; false (index 0) when not cached.
    bool use(uint64_t hash, uint64_t frame, UseResult& result);
    // Evicts textures unused for longer than their keep-alive, from the least
    // recently used on; their hashes are listed back to front.
    bool evict(uint64_t frame, std::vector<uint64_t>& evicted);

    bool hasBit(const std::vector<uint32_t>& bits, uint32_t index) const {
        return (bits[index >> 5] >> (index & 31) & 1) != 0;
    }

    std::unordered_map<uint64_t, uint32_t, HashBucket> indexByHash;
    std::vector<LoadedTexture*> textures;
    std::vector<Size> textureSizes;
    std::vector<LoadedTexture*> replacementTextures;
    std::vector<Size> replacementSizes;
    std::vector<uint32_t> halfShiftBits;
    std::vector<uint32_t> countedUseBits;
    std::vector<Scale> replacementScales;
    std::vector<uint64_t> hashes;
    std::vector<uint32_t> freeIndices;
    std::vector<uint32_t> versions;
    std::vector<uint64_t> creationFrames;
    uint32_t globalVersion = 0;
    std::list<Access> accessList;
    std::vector<std::list<Access>::iterator> accessIterators;
    std::vector<LoadedTexture*> evictedTextures;
    std::unique_ptr<ReplacementReferences> replacementMap;
    bool replacementsEnabled = true;

private:
    static void setBit(std::vector<uint32_t>& bits, uint32_t index, bool value);
    uint32_t takeIndex();
};

}  // namespace Vexa
