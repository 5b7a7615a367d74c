#pragma once
// The texture cache: every GPU texture the renderer makes from the console's
// TMEM. The interpreter queues each new TMEM hash; the "Vexa Texture" thread
// takes the queue in batches, copies each request's TMEM into a one-row texture
// on the copy queue, decodes it into RGBA on the graphics queue when asked,
// waits for the GPU and only then publishes the textures in the texture map.
// A caller that queued uploads and then waits for the queue finds all of them
// in the map.
//
// Locks, where two are held: `textureMapMutex` before `uploadMutex`;
// `uploadBuffersMutex` is a leaf. The upload thread never holds two at once.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "descriptor_sets.h"
#include "loaded_texture.h"
#include "texture_map.h"
#include "vorne/render_interface.h"

namespace Vexa {

class CommandWorker;
class ShaderLibrary;

// A texture pack to load: the pack's folder or archive and a name.
struct ReplacementDirectory {
    std::filesystem::path path;
    std::string name;
};

// One request of the upload queue.
struct TextureUpload {
    uint64_t hash = 0;
    uint64_t creationFrame = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t tlut = 0;  // 0 none, 0x8000 RGBA16 palette, 0xC000 IA16 palette
    LoadTile loadTile;
    std::vector<uint8_t> bytesTMEM;  // all 4,096 TMEM bytes, or empty
    bool decodeTMEM = false;
};

class TextureCache {
public:
    // Starts the upload thread. The workers (graphics and copy queue of one
    // device) and the library outlive the cache.
    TextureCache(CommandWorker* directWorker, CommandWorker* copyWorker, uint32_t streamWorkerCount,
                 const ShaderLibrary* shaderLibrary);
    // Stops and joins the upload thread, then destroys everything owned,
    // textures included.
    virtual ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The application's controls of texture packs.
    virtual void setMemoryBudget(uint64_t bytes);
    virtual void loadReplacementDirectories(const std::vector<ReplacementDirectory>& directories);
    virtual void clearReplacements();
    // One source alone, whose database may then be edited.
    virtual void loadReplacementDirectory(const ReplacementDirectory& directory);
    virtual void saveReplacementDatabase() {}
    virtual void setDefaultShift(uint32_t shift) { defaultShift = shift; }
    virtual void setDefaultOperation(uint32_t operation) { defaultOperation = operation; }
    // Under the texture-map lock.
    virtual void removeUnusedDatabaseEntries() {}
    // Microseconds per streamed texture (0: none streamed yet).
    uint64_t averageStreamTime() const { return streamCount == 0 ? 0 : streamTime / streamCount; }
    // Texture pool bytes: used, cached and the limit.
    struct ReplacementStatistics {
        uint64_t usedBytes = 0;
        uint64_t cachedBytes = 0;
        uint64_t limitBytes = 0;
    };
    virtual ReplacementStatistics getReplacementStatistics() const { return {}; }
    // The loaded sources in load order; whether one source was loaded alone;
    // the loaded database's defaults (shift 0 none, 1 half; operation 0
    // preload, 1 stream, 2 stall).
    std::vector<ReplacementDirectory> replacementDirectories;
    bool singleDirectory = false;
    uint32_t defaultShift = 0;
    uint32_t defaultOperation = 1;
    std::atomic<uint64_t> streamTime{0};
    std::atomic<uint64_t> streamCount{0};

    // Marks the texture of `hash` used in `frame`; false (index 0) when it is
    // not cached.
    bool useTexture(uint64_t hash, uint64_t frame, uint32_t& index);
    bool useTextureForDraw(uint64_t hash, uint64_t frame, TextureMap::UseResult& result);
    // The texture at a map index; null for a free index or one beyond the table.
    const LoadedTexture* getTexture(uint32_t index);
    // Evicts textures unused for longer than their keep-alive; true when any
    // went, their hashes in `evicted`.
    bool evictTextures(uint64_t frame, std::vector<uint64_t>& evicted);
    // A frame that may sample cached textures holds a lock from its queueing
    // until the GPU finished it; evicted textures are destroyed only by the
    // unlock that leaves no frame holding one.
    void incrementLock();
    void decrementLock();
    // Queues a request (`bytes` null or `byteCount` 0: no TMEM copy) and wakes
    // the upload thread.
    void queueTextureUpload(uint64_t hash, uint64_t creationFrame, const uint8_t* bytes, int32_t byteCount, uint32_t width,
                            uint32_t height, uint32_t tlut, const LoadTile& loadTile, bool decode);
    // Returns once every queued request is in the texture map. The caller holds
    // no lock of the cache.
    void waitForUploadQueue();

    // Flipped by the developer key.
    std::atomic<bool> debugSwitch{false};

    const ShaderLibrary* shaderLibrary = nullptr;
    // Requests in arrival order; an entry stays until the batch that carries
    // it is published.
    std::vector<TextureUpload> uploadQueue;  // uploadMutex
    // 4,096-byte upload buffers and decode sets, one per position in a batch;
    // they grow to the largest batch and never shrink.
    std::vector<std::unique_ptr<vorne::RenderBuffer>> tmemUploadBuffers;            // uploadBuffersMutex while growing
    std::vector<std::unique_ptr<TextureDecodeDescriptorSet>> decodeDescriptorSets;  // upload thread
    std::mutex uploadMutex;
    std::condition_variable uploadQueueChanged;
    std::condition_variable uploadQueueFinished;
    std::unique_ptr<std::thread> uploadThread;
    std::atomic<bool> uploadThreadRunning{false};
    uint32_t streamWorkerCount = 0;
    TextureMap textureMap;  // textureMapMutex
    std::mutex textureMapMutex;
    CommandWorker* directWorker = nullptr;  // decoding and final transitions (graphics queue)
    CommandWorker* copyWorker = nullptr;    // TMEM copies (copy queue)
    std::unique_ptr<vorne::RenderCommandList> loaderCommandList;
    std::unique_ptr<vorne::RenderCommandFence> loaderCommandFence;
    // Orders a batch's copy submission before its decode submission on the GPU.
    std::unique_ptr<vorne::RenderCommandSemaphore> uploadSemaphore;
    std::unique_ptr<vorne::RenderPool> uploadPool;
    std::mutex uploadBuffersMutex;
    int32_t lockCounter = 0;    // textureMapMutex
    uint64_t memoryBudget = 0;  // textureMapMutex

protected:
    // For stand-ins that replace the whole cache: no GPU objects, no thread.
    TextureCache() = default;

private:
    void uploadThreadLoop();
    // Records, submits and waits for one batch; returns its textures.
    std::vector<std::unique_ptr<LoadedTexture>> uploadBatch(const std::vector<TextureUpload>& batch);
};

}  // namespace Vexa
