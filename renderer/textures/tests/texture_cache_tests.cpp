// The texture cache on the recording device: what each batch creates, records
// and submits, its lock counting and eviction, and its threads under load.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "command_worker.h"
#include "interpreter_state.h"
#include "recording_device.h"
#include "shader_library.h"
#include "texture_cache.h"

namespace Vexa {
namespace {

using Lines = std::vector<std::string>;

std::string id(const vorne::RenderTexture* texture) { return "#" + std::to_string(test::recordedId(texture)); }

class TextureCacheRecordingTest : public ::testing::Test {
protected:
    TextureCacheRecordingTest()
        : log_(std::make_shared<test::RecordingLog>()),
          device_(test::makeRecordingDevice(log_)),
          direct_(device_.get(), "Texture Direct", vorne::RenderCommandListType::DIRECT),
          copy_(device_.get(), "Texture Copy", vorne::RenderCommandListType::COPY),
          library_(false, false),
          cache_(std::make_unique<TextureCache>(&direct_, &copy_, 1, &library_)),
          tmem_(4096) {
        for (size_t i = 0; i < tmem_.size(); i++) tmem_[i] = uint8_t(i * 7);
    }

    // Queues `requests` at once, so that they form one batch, and waits for them.
    void uploadBatch(std::vector<TextureUpload> requests) {
        {
            std::lock_guard<std::mutex> lock(cache_->uploadMutex);
            for (TextureUpload& request : requests) cache_->uploadQueue.push_back(std::move(request));
        }
        cache_->uploadQueueChanged.notify_all();
        cache_->waitForUploadQueue();
    }
    // One batch of `count` 8 x 8 requests (hashes from `first`).
    void uploadBatch(uint64_t first, uint32_t count, bool decode = true, uint64_t frame = 0) {
        std::vector<TextureUpload> requests(count);
        for (uint32_t i = 0; i < count; i++) {
            requests[i] = request(first + i, 8, 8, decode);
            requests[i].creationFrame = frame;
        }
        uploadBatch(std::move(requests));
    }
    TextureUpload request(uint64_t hash, uint32_t width, uint32_t height, bool decode, bool withBytes = true) {
        TextureUpload upload;
        upload.hash = hash;
        upload.width = width;
        upload.height = height;
        upload.decodeTMEM = decode;
        if (withBytes) upload.bytesTMEM = tmem_;
        return upload;
    }

    // The cached texture of `hash`, used in `frame`.
    const LoadedTexture* cached(uint64_t hash, uint64_t frame = 0) {
        uint32_t index = 0;
        return cache_->useTexture(hash, frame, index) ? cache_->getTexture(index) : nullptr;
    }

    std::shared_ptr<test::RecordingLog> log_;
    std::unique_ptr<vorne::RenderDevice> device_;
    CommandWorker direct_;
    CommandWorker copy_;
    ShaderLibrary library_;  // not created: its pipelines are recorded as none
    std::unique_ptr<TextureCache> cache_;
    std::vector<uint8_t> tmem_;
};

TEST_F(TextureCacheRecordingTest, ABatchIsOneCopySubmissionThatSignalsTheDecodeSubmission) {
    log_->clear();
    uploadBatch(1, 3);
    const Lines submissions = log_->linesStartingWith("execute_command_lists");
    ASSERT_EQ(submissions.size(), 2u) << "one copy and one direct submission for three textures";
    const std::string semaphore = "#" + std::to_string(test::recordedId(cache_->uploadSemaphore.get()));
    const std::string copyQueue = "#" + std::to_string(test::recordedId(copy_.commandQueue.get()));
    const std::string directQueue = "#" + std::to_string(test::recordedId(direct_.commandQueue.get()));
    const std::string fence = "#" + std::to_string(test::recordedId(direct_.commandFence.get()));
    EXPECT_EQ(submissions[0], "execute_command_lists " + copyQueue + " #" +
                                  std::to_string(test::recordedId(copy_.commandList.get())) + " signal " + semaphore +
                                  " fence none");
    EXPECT_EQ(submissions[1], "execute_command_lists " + directQueue + " #" +
                                  std::to_string(test::recordedId(direct_.commandList.get())) + " wait " + semaphore +
                                  " fence " + fence);
    const Lines lines = log_->lines();
    const auto directSubmission = std::find(lines.begin(), lines.end(), submissions[1]);
    ASSERT_NE(directSubmission, lines.end());
    EXPECT_EQ(*(directSubmission + 1), "wait_for_command_fence " + directQueue + " " + fence)
        << "the batch is published only after the GPU finished it";
    for (uint64_t hash = 1; hash <= 3; hash++) EXPECT_NE(cached(hash), nullptr) << hash;
}

TEST_F(TextureCacheRecordingTest, UploadBuffersAndDecodeSetsGrowToTheLargestBatch) {
    struct Case {
        uint32_t batch;
        size_t expected;
    };
    const Case cases[] = {{2, 2}, {5, 5}, {1, 5}};
    uint64_t hash = 1;
    size_t before = 0;
    for (const Case& c : cases) {
        log_->clear();
        uploadBatch(hash, c.batch);
        hash += c.batch;
        EXPECT_EQ(cache_->tmemUploadBuffers.size(), c.expected) << "batch of " << c.batch;
        EXPECT_EQ(cache_->decodeDescriptorSets.size(), c.expected) << "batch of " << c.batch;
        // Only the missing positions are made.
        EXPECT_EQ(log_->linesStartingWith("create_buffer").size(), c.expected - before) << "batch of " << c.batch;
        EXPECT_EQ(log_->linesStartingWith("create_descriptor_set").size(), c.expected - before) << "batch of " << c.batch;
        before = c.expected;
    }
}

TEST_F(TextureCacheRecordingTest, TMEMBytesAreCopiedIntoAOneRowTextureOrNotAtAll) {
    struct Case {
        const char* name;
        bool withBytes;
        const char* tmemTexture;
        size_t copies;
    };
    const Case cases[] = {
        {"all of TMEM", true, "1d 4096x1 depth 1 mips 1 samples 1 format 51 flags 0x0", 1},
        {"no bytes", false, "1d 1x1 depth 1 mips 1 samples 1 format 51 flags 0x0", 0},
    };
    uint64_t hash = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_->clear();
        uploadBatch({request(hash, 16, 4, true, c.withBytes)});
        const LoadedTexture* texture = cached(hash++);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(log_->linesStartingWith("create_texture " + id(texture->tmem.get())),
                  Lines{"create_texture " + id(texture->tmem.get()) + " " + c.tmemTexture});
        const Lines copies = log_->linesStartingWith("copy_texture_region");
        ASSERT_EQ(copies.size(), c.copies);
        if (c.copies == 1) {
            const std::string buffer = "#" + std::to_string(test::recordedId(cache_->tmemUploadBuffers[0].get()));
            EXPECT_EQ(copies[0], "copy_texture_region texture " + id(texture->tmem.get()) + " mip 0 layer 0 buffer " +
                                     buffer + " format 51 4096x1x1 row 4096 offset 0 0 0 0");
        }
        EXPECT_EQ(log_->linesStartingWith("map").size(), c.copies);
        EXPECT_EQ(texture->bytesTMEM.size(), c.withBytes ? 4096u : 0u);
        EXPECT_EQ(texture->format, 20u) << "decoded";
        EXPECT_NE(texture->texture, nullptr) << "decoded even without bytes";
    }
}

TEST_F(TextureCacheRecordingTest, AQueuedRequestKeepsACopyOfAtMostAllOfTMEM) {
    struct Case {
        const char* name;
        bool pointer;
        int32_t count;
        size_t kept;
    };
    const Case cases[] = {
        {"all of TMEM", true, 4096, 4096}, {"no pointer", false, 4096, 0},       {"no bytes", true, 0, 0},
        {"a negative count", true, -1, 0}, {"more than TMEM", true, 5000, 4096},
    };
    std::vector<uint8_t> bytes(5000, 0x5A);
    uint64_t hash = 1;
    for (const Case& c : cases) {
        cache_->queueTextureUpload(hash, 0, c.pointer ? bytes.data() : nullptr, c.count, 8, 8, 0, {}, false);
        cache_->waitForUploadQueue();
        const LoadedTexture* texture = cached(hash++);
        ASSERT_NE(texture, nullptr) << c.name;
        EXPECT_EQ(texture->bytesTMEM, std::vector<uint8_t>(c.kept, 0x5A)) << c.name;
    }
}

TEST_F(TextureCacheRecordingTest, DecodingDispatchesEightByEightGroupsWithTheTilesConstants) {
    LoadTile tile;
    tile.fmt = 2;
    tile.siz = 1;
    tile.tmem = 64;
    tile.line = 5;
    tile.palette = 3;
    TextureUpload decoded = request(1, 37, 20, true);
    decoded.creationFrame = 7;
    decoded.loadTile = tile;
    decoded.tlut = 0xC000;
    log_->clear();
    uploadBatch({decoded, request(2, 8, 8, false)});  // the second only raw TMEM: no dispatch
    EXPECT_EQ(log_->linesStartingWith("dispatch"), Lines{"dispatch 5 3 1"});
    EXPECT_EQ(log_->linesStartingWith("set_compute_push_constants"),
              Lines{"set_compute_push_constants 0 0 32 [0x25 0x14 0x2 0x1 0x200 0x28 0xc000 0x3]"});
    const LoadedTexture* texture = cached(1);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(
        log_->linesStartingWith("create_texture " + id(texture->texture.get())),
        Lines{"create_texture " + id(texture->texture.get()) + " 2d 37x20 depth 1 mips 1 samples 1 format 20 flags 0xc"});
    EXPECT_EQ(texture->creationFrame, 7u);
    EXPECT_EQ(texture->loadTile, tile);
    EXPECT_EQ(texture->tlut, 0xC000u);
    const LoadedTexture* raw = cached(2);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->format, 51u);
    EXPECT_EQ(raw->texture, nullptr);
    // The decoded texture ends readable by shaders, the TMEM texture too.
    const Lines barriers = log_->linesStartingWith("barriers");
    ASSERT_EQ(barriers.size(), 3u) << "copy, dispatch and final barriers";
    EXPECT_EQ(barriers[2], "barriers stages 0x3 texture " + id(texture->texture.get()) + " 2");
}

TEST_F(TextureCacheRecordingTest, TexturesAreNamedByTwoProcessWideCounters) {
    log_->clear();
    for (uint64_t hash = 1; hash <= 11; hash++) {
        cache_->queueTextureUpload(hash, 0, tmem_.data(), 4096, 8, 8, 0, {}, hash % 5 == 0);
    }
    cache_->waitForUploadQueue();
    std::vector<uint64_t> tmemNumbers;
    std::vector<uint64_t> decodedNumbers;
    for (const std::string& line : log_->linesStartingWith("set_name")) {
        const std::string name = line.substr(line.find("Texture"));
        const bool tmem = name.rfind("Texture Cache TMEM #", 0) == 0;
        ASSERT_TRUE(tmem || name.rfind("Texture Cache RGBA32 #", 0) == 0) << name;
        (tmem ? tmemNumbers : decodedNumbers).push_back(std::stoull(name.substr(name.find('#') + 1)));
    }
    // The counters belong to the process: under ctest, where each test has a
    // process of its own, both start at 0 here ("#0" to "#10" and "#0", "#1").
    ASSERT_EQ(tmemNumbers.size(), 11u);
    ASSERT_EQ(decodedNumbers.size(), 2u);
    for (size_t i = 1; i < tmemNumbers.size(); i++) EXPECT_EQ(tmemNumbers[i], tmemNumbers[0] + i);
    EXPECT_EQ(decodedNumbers[1], decodedNumbers[0] + 1) << "decoded textures are counted on their own";
}

TEST_F(TextureCacheRecordingTest, EvictedTexturesLiveUntilTheLastLockIsReleased) {
    uploadBatch(1, 2, true, 100);
    std::vector<std::string> destroyed;
    for (uint64_t hash : {1u, 2u}) {
        // Created at frame 100, last used at 102.
        const LoadedTexture* texture = cached(hash, 102);
        ASSERT_NE(texture, nullptr);
        destroyed.push_back("destroy " + id(texture->tmem.get()));
        destroyed.push_back("destroy " + id(texture->texture.get()));
    }
    uint32_t index = 0;
    cache_->incrementLock();
    cache_->incrementLock();
    std::vector<uint64_t> evicted;
    EXPECT_FALSE(cache_->evictTextures(109, evicted)) << "lifetime 2 keeps them 8 frames";
    EXPECT_TRUE(cache_->evictTextures(110, evicted));
    EXPECT_EQ(evicted, (std::vector<uint64_t>{1, 2}));
    EXPECT_FALSE(cache_->useTexture(1, 110, index));
    log_->clear();
    cache_->decrementLock();
    for (const std::string& line : destroyed) {
        EXPECT_TRUE(log_->linesStartingWith(line).empty()) << line << " while a frame still holds a lock";
    }
    cache_->decrementLock();
    for (const std::string& line : destroyed) EXPECT_EQ(log_->linesStartingWith(line).size(), 1u) << line;
    EXPECT_TRUE(cache_->textureMap.evictedTextures.empty());
}

TEST_F(TextureCacheRecordingTest, TheInterpreterCollectsTheTexturesEvictedAtItsCurrentFrame) {
    InterpreterState state;
    InterpreterStateSetup parts{};
    parts.textureCache = cache_.get();
    state.setup(parts);
    ASSERT_EQ(state.textureCache, cache_.get());
    uploadBatch(1, 2, true, 100);
    std::vector<uint64_t> released;
    state.frameCounter = 107;
    EXPECT_FALSE(state.collectReleasedTextures(released));
    state.frameCounter = 108;
    EXPECT_TRUE(state.collectReleasedTextures(released));
    EXPECT_EQ(released, (std::vector<uint64_t>{1, 2}));
}

TEST_F(TextureCacheRecordingTest, GetTextureGivesNullForFreeAndUnknownIndices) {
    uploadBatch(1, 2);
    uint32_t index = 0;
    ASSERT_TRUE(cache_->useTexture(2, 0, index));
    EXPECT_EQ(cache_->getTexture(index), cache_->textureMap.textures[index]);
    std::vector<uint64_t> evicted;
    ASSERT_TRUE(cache_->evictTextures(1000, evicted));
    EXPECT_EQ(cache_->getTexture(index), nullptr) << "free after eviction";
    EXPECT_EQ(cache_->getTexture(2), nullptr) << "one past the table";
    EXPECT_EQ(cache_->getTexture(0xFFFFFFFFu), nullptr);
}

TEST_F(TextureCacheRecordingTest, ACacheDestroyedRightAfterConstructionJoinsItsThread) {
    for (int i = 0; i < 20; i++) {
        auto cache = std::make_unique<TextureCache>(&direct_, &copy_, 1, &library_);
        EXPECT_TRUE(cache->uploadThreadRunning.load());
        cache.reset();
    }
    // The fixture's own cache still works after the others came and went.
    uploadBatch(1, 1);
    EXPECT_NE(cached(1), nullptr);
}

TEST_F(TextureCacheRecordingTest, UploadsRaceWithUsesEvictionsAndLocks) {
    constexpr uint64_t kFrames = 60;
    constexpr uint64_t kPerFrame = 4;
    std::set<uint64_t> evictedHashes;
    std::thread producer([&] {
        for (uint64_t frame = 0; frame < kFrames; frame++) {
            for (uint64_t i = 0; i < kPerFrame; i++) {
                cache_->queueTextureUpload(frame * kPerFrame + i + 1, frame, tmem_.data(), 4096, 8, 8, 0, {}, i == 0);
            }
            if (frame % 10 == 9) cache_->waitForUploadQueue();
        }
    });
    std::thread consumer([&] {
        std::vector<uint64_t> evicted;
        for (uint64_t frame = 0; frame < kFrames; frame++) {
            cache_->incrementLock();
            uint32_t index = 0;
            for (uint64_t hash = 1; hash <= frame * kPerFrame; hash += 3) {
                if (cache_->useTexture(hash, frame, index)) cache_->getTexture(index);
            }
            if (cache_->evictTextures(frame, evicted)) evictedHashes.insert(evicted.begin(), evicted.end());
            cache_->decrementLock();
        }
    });
    producer.join();
    consumer.join();
    cache_->waitForUploadQueue();
    for (uint64_t hash = 1; hash <= kFrames * kPerFrame; hash++) {
        uint32_t index = 0;
        const bool cachedNow = cache_->useTexture(hash, kFrames, index);
        EXPECT_NE(cachedNow, evictedHashes.count(hash) != 0) << "hash " << hash << " is cached or was evicted";
    }
    EXPECT_EQ(cache_->lockCounter, 0);
    EXPECT_TRUE(cache_->textureMap.evictedTextures.empty());
}

}  // namespace
}  // namespace Vexa
