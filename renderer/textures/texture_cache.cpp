#include "texture_cache.h"

#include <algorithm>
#include <cstring>

#include "command_worker.h"
#include "shader_library.h"
#include "thread_utilities.h"

namespace Vexa {

namespace {

using vorne::RenderTextureLayout;

constexpr vorne::RenderBarrierStages kGraphicsAndCompute =
    vorne::RenderBarrierStages::GRAPHICS | vorne::RenderBarrierStages::COMPUTE;

// Debug names count every texture of their kind the process made (by every
// cache's upload thread).
std::atomic<uint64_t> tmemTextureCounter{0};
std::atomic<uint64_t> decodedTextureCounter{0};

}  // namespace

TextureCache::TextureCache(CommandWorker* directWorker, CommandWorker* copyWorker, uint32_t streamWorkerCount,
                           const ShaderLibrary* shaderLibrary)
    : shaderLibrary(shaderLibrary),
      streamWorkerCount(streamWorkerCount),
      directWorker(directWorker),
      copyWorker(copyWorker) {
    vorne::RenderDevice* device = copyWorker->device;
    loaderCommandList = copyWorker->commandQueue->create_command_list();
    loaderCommandFence = device->create_command_fence();
    uploadSemaphore = device->create_command_semaphore();
    vorne::RenderPoolDesc pool;
    pool.heapType = vorne::RenderHeapType::UPLOAD;
    pool.minBlockCount = 0;
    pool.maxBlockCount = 0;
    pool.useLinearAlgorithm = true;
    pool.allowOnlyBuffers = true;
    uploadPool = device->create_pool(pool);
    // Running before the thread starts, so that a cache destroyed at once
    // still stops it.
    uploadThreadRunning.exchange(true);
    uploadThread = std::make_unique<std::thread>(&TextureCache::uploadThreadLoop, this);
}

TextureCache::~TextureCache() {
    if (uploadThread != nullptr) {
        {
            std::lock_guard<std::mutex> lock(uploadMutex);
            uploadThreadRunning.exchange(false);
        }
        uploadQueueChanged.notify_all();
        uploadThread->join();
        uploadThread.reset();
    }
    // Buffers go before the pool that holds them.
    decodeDescriptorSets.clear();
    tmemUploadBuffers.clear();
    uploadPool.reset();
    uploadSemaphore.reset();
    loaderCommandFence.reset();
    loaderCommandList.reset();
}

void TextureCache::setMemoryBudget(uint64_t bytes) {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    memoryBudget = bytes;
}

// Texture packs are not read yet: the cache only keeps the list of sources.
void TextureCache::loadReplacementDirectories(const std::vector<ReplacementDirectory>& directories) {
    replacementDirectories = directories;
    singleDirectory = false;
}

void TextureCache::loadReplacementDirectory(const ReplacementDirectory& directory) {
    loadReplacementDirectories({directory});
    singleDirectory = true;
}

void TextureCache::clearReplacements() {
    replacementDirectories.clear();
    singleDirectory = false;
}

bool TextureCache::useTexture(uint64_t hash, uint64_t frame, uint32_t& index) {
    TextureMap::UseResult result;
    std::lock_guard<std::mutex> lock(textureMapMutex);
    const bool found = textureMap.use(hash, frame, result);
    index = result.index;
    return found;
}

bool TextureCache::useTextureForDraw(uint64_t hash, uint64_t frame, TextureMap::UseResult& result) {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    return textureMap.use(hash, frame, result);
}

const LoadedTexture* TextureCache::getTexture(uint32_t index) {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    // Callers such as the inspector pass indices of their own.
    return index < textureMap.textures.size() ? textureMap.textures[index] : nullptr;
}

bool TextureCache::evictTextures(uint64_t frame, std::vector<uint64_t>& evicted) {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    return textureMap.evict(frame, evicted);
}

void TextureCache::incrementLock() {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    lockCounter++;
}

void TextureCache::decrementLock() {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    lockCounter--;
    if (lockCounter == 0) {
        for (LoadedTexture* texture : textureMap.evictedTextures) delete texture;
        textureMap.evictedTextures.clear();
    }
}

void TextureCache::queueTextureUpload(uint64_t hash, uint64_t creationFrame, const uint8_t* bytes, int32_t byteCount,
                                      uint32_t width, uint32_t height, uint32_t tlut, const LoadTile& loadTile,
                                      bool decode) {
    TextureUpload upload;
    upload.hash = hash;
    upload.creationFrame = creationFrame;
    upload.width = width;
    upload.height = height;
    upload.tlut = tlut;
    upload.loadTile = loadTile;
    // TMEM holds 4,096 bytes, and so does each upload buffer.
    if (bytes != nullptr && byteCount > 0)
        upload.bytesTMEM.assign(bytes, bytes + std::min<int32_t>(byteCount, TMEMHasher::kTMEMBytes));
    upload.decodeTMEM = decode;
    {
        std::lock_guard<std::mutex> lock(uploadMutex);
        uploadQueue.push_back(std::move(upload));
    }
    uploadQueueChanged.notify_all();
}

void TextureCache::waitForUploadQueue() {
    std::unique_lock<std::mutex> lock(uploadMutex);
    uploadQueueFinished.wait(lock, [this] { return uploadQueue.empty(); });
}

void TextureCache::uploadThreadLoop() {
    setCurrentThreadName("Vexa Texture");
    std::vector<TextureUpload> batch;
    while (uploadThreadRunning.load()) {
        {
            std::unique_lock<std::mutex> lock(uploadMutex);
            uploadQueueChanged.wait(lock, [this] { return !uploadThreadRunning.load() || !uploadQueue.empty(); });
            // Copied, not moved: producers keep appending while the batch runs.
            batch = uploadQueue;
        }
        if (batch.empty()) continue;

        std::vector<std::unique_ptr<LoadedTexture>> textures = uploadBatch(batch);
        {
            // Visible to draws only now that the GPU has finished with them.
            std::lock_guard<std::mutex> lock(textureMapMutex);
            for (size_t i = 0; i < batch.size(); i++) {
                const uint64_t creationFrame = textures[i]->creationFrame;
                textureMap.add(batch[i].hash, creationFrame, textures[i].release());
            }
        }
        {
            std::lock_guard<std::mutex> lock(uploadMutex);
            uploadQueue.erase(uploadQueue.begin(), uploadQueue.begin() + static_cast<std::ptrdiff_t>(batch.size()));
        }
        batch.clear();
        uploadQueueFinished.notify_all();
    }
}

std::vector<std::unique_ptr<LoadedTexture>> TextureCache::uploadBatch(const std::vector<TextureUpload>& batch) {
    const size_t count = batch.size();
    vorne::RenderDevice* copyDevice = copyWorker->device;
    vorne::RenderDevice* directDevice = directWorker->device;
    {
        std::lock_guard<std::mutex> lock(uploadBuffersMutex);
        vorne::RenderBufferDesc desc;
        desc.size = TMEMHasher::kTMEMBytes;
        desc.heapType = vorne::RenderHeapType::UPLOAD;
        while (tmemUploadBuffers.size() < count) tmemUploadBuffers.push_back(uploadPool->create_buffer(desc));
    }
    while (decodeDescriptorSets.size() < count) {
        decodeDescriptorSets.push_back(std::make_unique<TextureDecodeDescriptorSet>(directDevice));
    }

    std::vector<std::unique_ptr<LoadedTexture>> textures;
    std::vector<vorne::RenderTextureBarrier> copyBarriers;
    vorne::RenderCommandList& copyList = *copyWorker->commandList;
    copyList.begin();
    for (size_t i = 0; i < count; i++) {
        const TextureUpload& request = batch[i];
        auto texture = std::make_unique<LoadedTexture>();
        texture->creationFrame = request.creationFrame;
        texture->width = request.width;
        texture->height = request.height;
        texture->tlut = request.tlut;
        texture->loadTile = request.loadTile;
        texture->bytesTMEM = request.bytesTMEM;
        texture->decodeTMEM = request.decodeTMEM;
        texture->format = static_cast<uint32_t>(vorne::RenderFormat::R8_UINT);
        vorne::RenderTextureDesc desc;
        desc.dimension = vorne::RenderTextureDimension::TEXTURE_1D;
        desc.width = std::max<uint32_t>(static_cast<uint32_t>(request.bytesTMEM.size()), 1);
        desc.height = 1;
        desc.format = vorne::RenderFormat::R8_UINT;
        texture->tmem = copyDevice->create_texture(desc);
        texture->tmem->set_name("Texture Cache TMEM #" + std::to_string(tmemTextureCounter++));
        if (!request.bytesTMEM.empty()) {
            vorne::RenderBuffer& buffer = *tmemUploadBuffers[i];
            void* mapped = buffer.map();
            std::memcpy(mapped, request.bytesTMEM.data(), request.bytesTMEM.size());
            buffer.unmap();
        }
        copyBarriers.push_back({texture->tmem.get(), RenderTextureLayout::COPY_DEST});
        textures.push_back(std::move(texture));
    }
    copyList.barriers(vorne::RenderBarrierStages::COPY, nullptr, 0, copyBarriers.data(),
                      static_cast<uint32_t>(copyBarriers.size()));

    std::vector<vorne::RenderTextureBarrier> dispatchBarriers;
    std::vector<vorne::RenderTextureBarrier> finalBarriers;
    for (size_t i = 0; i < count; i++) {
        const TextureUpload& request = batch[i];
        LoadedTexture& texture = *textures[i];
        if (!request.bytesTMEM.empty()) {
            const uint32_t bytes = static_cast<uint32_t>(request.bytesTMEM.size());
            vorne::RenderTextureCopyLocation destination;
            destination.type = vorne::RenderTextureCopyType::SUBRESOURCE;
            destination.texture = texture.tmem.get();
            vorne::RenderTextureCopyLocation source;
            source.type = vorne::RenderTextureCopyType::PLACED_FOOTPRINT;
            source.buffer = tmemUploadBuffers[i].get();
            source.format = vorne::RenderFormat::R8_UINT;
            source.width = bytes;
            source.height = 1;
            source.depth = 1;
            source.rowWidth = bytes;
            source.offset = 0;
            copyList.copy_texture_region(destination, source);
        }
        dispatchBarriers.push_back({texture.tmem.get(), RenderTextureLayout::SHADER_READ});
        if (request.decodeTMEM) {
            texture.format = static_cast<uint32_t>(vorne::RenderFormat::R8G8B8A8_UNORM);
            vorne::RenderTextureDesc desc;
            desc.dimension = vorne::RenderTextureDimension::TEXTURE_2D;
            // A texture has at least one texel; an empty request leaves it unwritten.
            desc.width = std::max<uint32_t>(request.width, 1);
            desc.height = std::max<uint32_t>(request.height, 1);
            desc.format = vorne::RenderFormat::R8G8B8A8_UNORM;
            desc.flags = vorne::RenderTextureFlags::STORAGE | vorne::RenderTextureFlags::UNORDERED_ACCESS;
            texture.texture = directDevice->create_texture(desc);
            texture.texture->set_name("Texture Cache RGBA32 #" + std::to_string(decodedTextureCounter++));
            TextureDecodeDescriptorSet& set = *decodeDescriptorSets[i];
            set.set->set_texture(set.TMEM, texture.tmem.get(), RenderTextureLayout::SHADER_READ);
            set.set->set_texture(set.gOutput, texture.texture.get(), RenderTextureLayout::GENERAL);
            dispatchBarriers.push_back({texture.texture.get(), RenderTextureLayout::GENERAL});
        }
    }
    copyList.end();
    const vorne::RenderCommandList* copyLists[] = {&copyList};
    vorne::RenderCommandSemaphore* semaphores[] = {uploadSemaphore.get()};
    copyWorker->commandQueue->execute_command_lists(copyLists, 1, nullptr, 0, semaphores, 1, nullptr);

    vorne::RenderCommandList& directList = *directWorker->commandList;
    directList.begin();
    directList.barriers(kGraphicsAndCompute, nullptr, 0, dispatchBarriers.data(),
                        static_cast<uint32_t>(dispatchBarriers.size()));
    for (size_t i = 0; i < count; i++) {
        const TextureUpload& request = batch[i];
        if (!request.decodeTMEM) continue;
        const LoadTile& tile = request.loadTile;
        const TextureDecodeCB constants = {
            {request.width, request.height},      tile.fmt,     tile.siz,    static_cast<uint32_t>(tile.tmem) * 8,
            static_cast<uint32_t>(tile.line) * 8, request.tlut, tile.palette};
        directList.set_pipeline(shaderLibrary->textureDecode.pipeline.get());
        directList.set_compute_pipeline_layout(shaderLibrary->textureDecode.layout.get());
        directList.set_compute_push_constants(0, &constants, 0, sizeof constants);
        directList.set_compute_descriptor_set(decodeDescriptorSets[i]->set.get(), 0);
        directList.dispatch((request.width + 7) / 8, (request.height + 7) / 8, 1);
        finalBarriers.push_back({textures[i]->texture.get(), RenderTextureLayout::SHADER_READ});
    }
    if (!finalBarriers.empty()) {
        directList.barriers(kGraphicsAndCompute, nullptr, 0, finalBarriers.data(),
                            static_cast<uint32_t>(finalBarriers.size()));
    }
    directList.end();
    const vorne::RenderCommandList* directLists[] = {&directList};
    directWorker->commandQueue->execute_command_lists(directLists, 1, semaphores, 1, nullptr, 0,
                                                      directWorker->commandFence.get());
    directWorker->wait();
    return textures;
}

}  // namespace Vexa
