// Tile-copy ids, the preparation of copy and reinterpretation operations and
// what their recording puts into a command list, on the recording device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "command_worker.h"
#include "framebuffer_manager.h"
#include "rdram_snapshot_buffer.h"
#include "recording_device.h"
#include "render_target_manager.h"
#include "shader_library.h"

namespace Vexa {
namespace {

constexpr uint32_t kAddress = 0x20000;
constexpr uint32_t kOther = 0x80000;

LoadRegion regionOf(uint32_t address, uint32_t left, uint32_t top, uint32_t width, uint32_t height) {
    LoadRegion region{};
    region.address = address;
    region.siz = 2;
    region.left = left;
    region.top = top;
    region.right = left + width;
    region.bottom = top + height;
    region.lineWidth = width;
    region.ditherPattern = 2;
    return region;
}

FramebufferOperation copyOperation(uint64_t id, const LoadRegion& region) {
    FramebufferOperation operation;
    makeCreateTileCopyOperation(operation, id, region);
    return operation;
}

FramebufferOperation reinterpretOperation(uint64_t source, uint64_t destination, uint8_t srcSiz, uint8_t dstSiz) {
    ReinterpretTileFields fields;
    fields.srcTileId = source;
    fields.srcSiz = srcSiz;
    fields.dstTileId = destination;
    fields.dstSiz = dstSiz;
    fields.dstFmt = 2;
    fields.texelShift[0] = 3;
    fields.texelMask[0] = 0xFFFFFFFC;
    FramebufferOperation operation;
    makeReinterpretTileOperation(operation, fields);
    return operation;
}

class TileCopyTest : public ::testing::Test {
protected:
    TileCopyTest()
        : log_(std::make_shared<test::RecordingLog>()),
          device_(test::makeRecordingDevice(log_)),
          worker_(device_.get(), "Framebuffer Graphics", vorne::RenderCommandListType::DIRECT),
          library_(false, false) {
        Framebuffer& framebuffer = manager_.get(kAddress, 2, 320, 240);
        framebuffer.lastUse = Framebuffer::Color;
        manager_.get(kOther, 2, 64, 64).lastUse = Framebuffer::Color;
        log_->clear();
    }

    void prepare(const std::vector<FramebufferOperation>& operations, float scale = 1.0f) {
        const float scales[4] = {scale, scale, 0.0f, 0.0f};
        manager_.prepareOperations(&worker_, operations, scales, targets_, &resized_);
    }
    void record(const std::vector<FramebufferOperation>& operations) {
        manager_.recordOperations(&worker_, pool_, snapshots_, &library_, nullptr, operations, targets_, 0, 0);
    }
    size_t count(const std::string& prefix) const { return log_->linesStartingWith(prefix).size(); }
    template <class T>
    static std::string ref(const T* object) {
        return "#" + std::to_string(test::recordedId(object));
    }
    // Word `index` of the last push-constant block of that kind.
    uint32_t pushedWord(const std::string& kind, size_t index) const {
        const std::string line = log_->linesStartingWith(kind).back();
        std::istringstream words(line.substr(line.find('[') + 1));
        std::string word;
        for (size_t i = 0; i <= index; i++) words >> word;
        return uint32_t(std::stoul(word, nullptr, 16));
    }

    std::shared_ptr<test::RecordingLog> log_;
    std::unique_ptr<vorne::RenderDevice> device_;
    CommandWorker worker_;
    ShaderLibrary library_;
    FramebufferManager manager_;
    RenderTargetManager targets_;
    TexturePool pool_;
    RDRAMSnapshotBuffer snapshots_;
    std::unordered_set<RenderTarget*> resized_;
};

TEST_F(TileCopyTest, IdsAreReusedBySizeButNeverTwiceInAFrame) {
    EXPECT_EQ(manager_.acquireTileCopyId(16, 16), 1u) << "the first id";
    EXPECT_EQ(manager_.acquireTileCopyId(16, 16), 2u) << "1 was handed out in this frame";
    manager_.tileCopies[4].id = 4;
    manager_.tileCopies[4].lastFrame = manager_.frameCounter;
    manager_.tileCopies[4].acquiredWidth = manager_.tileCopies[4].acquiredHeight = 32;
    EXPECT_EQ(manager_.acquireTileCopyId(20, 30), 5u) << "after the largest";
    manager_.resetFrameMaps();
    // The next frame: sizes rounding to the same 32 x 32 take the old entries,
    // each once.
    std::vector<uint64_t> handedOut{manager_.acquireTileCopyId(1, 32)};
    EXPECT_EQ(manager_.tileCopies[handedOut[0]].width, 1u);
    EXPECT_EQ(manager_.tileCopies[handedOut[0]].height, 32u);
    EXPECT_EQ(manager_.acquireTileCopyId(64, 16), 6u) << "no entry of 64 x 32";
    for (int i = 0; i < 3; i++) handedOut.push_back(manager_.acquireTileCopyId(31, 31));
    std::sort(handedOut.begin(), handedOut.end());
    EXPECT_EQ(handedOut, (std::vector<uint64_t>{1, 2, 4, 5}));
    EXPECT_EQ(manager_.acquireTileCopyId(32, 32), 7u);
}

TEST_F(TileCopyTest, UnusedCopiesAreDroppedWithTheirTextures) {
    const uint64_t kept = manager_.acquireTileCopyId(8, 8);
    const uint64_t sampled = manager_.acquireTileCopyId(8, 8);
    const uint64_t dropped = manager_.acquireTileCopyId(8, 8);
    prepare({copyOperation(kept, regionOf(kAddress, 0, 0, 8, 8)), copyOperation(sampled, regionOf(kAddress, 8, 8, 8, 8)),
             copyOperation(dropped, regionOf(kAddress, 8, 0, 8, 8))});
    ASSERT_NE(manager_.tileCopies[dropped].texture, nullptr);
    for (uint64_t frame = 0; frame < FramebufferManager::kTileCopyKeepFrames; frame++) {
        manager_.resetFrameState();
        prepare({copyOperation(kept, regionOf(kAddress, 0, 0, 8, 8))});
        ASSERT_NE(manager_.findTileCopy(sampled), nullptr) << "drawn every frame";
    }
    EXPECT_EQ(manager_.tileCopies.size(), 3u);
    manager_.resetFrameState();
    EXPECT_EQ(manager_.tileCopies.size(), 2u);
    EXPECT_EQ(manager_.tileCopies.count(dropped), 0u);
    EXPECT_EQ(manager_.findTileCopy(dropped), nullptr);
    manager_.clearTileCopies();
    EXPECT_TRUE(manager_.tileCopies.empty());
}

TEST_F(TileCopyTest, CopiesGetTexturesRoundedTo32AtTheRenderScale) {
    struct Case {
        LoadRegion region;
        float scale;
        uint32_t left, top, width, height, textureWidth, textureHeight;
    };
    const Case cases[] = {
        {regionOf(kAddress, 0, 0, 1, 1), 1.0f, 0, 0, 1, 1, 32, 32},
        {regionOf(kAddress, 5, 7, 33, 1), 1.0f, 5, 7, 33, 1, 64, 32},
        {regionOf(kAddress, 4, 2, 16, 16), 2.0f, 8, 4, 32, 32, 32, 32},
    };
    uint64_t id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(id);
        prepare({copyOperation(id, c.region)}, c.scale);
        const TileCopy& entry = manager_.tileCopies[id];
        EXPECT_EQ(entry.left, c.left);
        EXPECT_EQ(entry.top, c.top);
        EXPECT_EQ(entry.width, c.width);
        EXPECT_EQ(entry.height, c.height);
        EXPECT_EQ(entry.textureWidth, c.textureWidth);
        EXPECT_EQ(entry.textureHeight, c.textureHeight);
        EXPECT_EQ(entry.origin[0], c.left);
        EXPECT_EQ(entry.ditherPattern, 2u);
        EXPECT_EQ(entry.textureNew, 1);
        EXPECT_NE(entry.framebuffer, nullptr);
        const std::vector<std::string> made = log_->linesStartingWith("create_texture " + ref(entry.texture.get()));
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0], "create_texture " + ref(entry.texture.get()) + " 2d " + std::to_string(c.textureWidth) + "x" +
                               std::to_string(c.textureHeight) + " depth 1 mips 1 samples 1 format 20 flags 0xd");
        id++;
    }
    // The framebuffer's colour target was made at the largest scale it was asked for.
    RenderTarget& color = targets_.get({kAddress, 320, 2, RenderTarget::Color}, false);
    EXPECT_EQ(color.width, 640u);
    EXPECT_EQ(color.height, 480u);
    EXPECT_EQ(color.resolutionScale[0], 2.0f);
    EXPECT_EQ(resized_.count(&color), 1u);
    EXPECT_EQ(manager_.tileCopies[3].colorPrepared, 1);
    // Again at the same scale: nothing grows, the texture stays.
    const vorne::RenderTexture* texture = manager_.tileCopies[3].texture.get();
    prepare({copyOperation(3, cases[2].region)}, 2.0f);
    EXPECT_EQ(manager_.tileCopies[3].colorPrepared, 0);
    EXPECT_EQ(manager_.tileCopies[3].texture.get(), texture);
    // A copy of a framebuffer this manager does not hold is skipped.
    prepare({copyOperation(9, regionOf(0x300000, 0, 0, 8, 8))});
    EXPECT_EQ(manager_.tileCopies[9].skip, 1);
    log_->clear();
    record({copyOperation(9, regionOf(0x300000, 0, 0, 8, 8))});
    EXPECT_EQ(count("draw_instanced"), 0u);
}

TEST_F(TileCopyTest, ReinterpretationsChangeTexelsPerRowOnly) {
    prepare({copyOperation(1, regionOf(kAddress, 0, 0, 16, 8))});
    struct Case {
        uint8_t srcSiz, dstSiz;
        uint32_t width;
        float sampleScale;
    };
    const Case cases[] = {{2, 1, 32, 0.5f}, {1, 2, 8, 2.0f}, {2, 2, 16, 1.0f}, {2, 0, 64, 0.25f}};
    for (const Case& c : cases) {
        prepare({reinterpretOperation(1, 2, c.srcSiz, c.dstSiz)});
        const TileCopy& destination = manager_.tileCopies[2];
        EXPECT_EQ(destination.width, c.width) << int(c.srcSiz) << " to " << int(c.dstSiz);
        EXPECT_EQ(destination.height, 8u);
        EXPECT_EQ(destination.sampleScale, c.sampleScale);
        EXPECT_EQ(destination.texelShift[0], 3u);
        EXPECT_EQ(destination.texelMask[0], 0xFFFFFFFCu);
        EXPECT_EQ(destination.texelMask[1], 0xFFFFFFFFu);
        EXPECT_EQ(destination.ditherPattern, 2u) << "from the source";
        EXPECT_EQ(destination.framebuffer, nullptr);
    }
    // A source without a texture is skipped.
    prepare({reinterpretOperation(7, 8, 2, 1)});
    EXPECT_EQ(manager_.tileCopies[7].skip, 1);
}

TEST_F(TileCopyTest, CopyDrawsAreBatchedBetweenTwoBarriers) {
    const std::vector<FramebufferOperation> operations = {
        copyOperation(1, regionOf(kAddress, 0, 0, 16, 16)), copyOperation(2, regionOf(kAddress, 16, 0, 16, 16)),
        copyOperation(3, regionOf(kOther, 0, 0, 8, 8)), copyOperation(4, regionOf(kAddress, 0, 16, 8, 8))};
    prepare(operations);
    log_->clear();
    record(operations);
    const std::vector<std::string> lines = log_->lines();
    const auto firstDraw =
        std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("draw_instanced", 0) == 0; });
    ASSERT_NE(firstDraw, lines.end());
    const auto lastDraw = std::find_if(lines.rbegin(), lines.rend(), [](const std::string& l) {
                              return l.rfind("draw_instanced", 0) == 0;
                          }).base();
    EXPECT_EQ(std::count_if(firstDraw, lastDraw, [](const std::string& l) { return l.rfind("barriers", 0) == 0; }), 0)
        << "no barrier between the copies";
    EXPECT_EQ(std::count_if(firstDraw, lastDraw, [](const std::string& l) { return l.rfind("draw_instanced 3 1", 0) == 0; }),
              4);
    // Before the draws: the new textures made writable and discarded, then the
    // one barrier of the copies: tile textures written, sources read.
    const std::string& before = *std::find_if(std::make_reverse_iterator(firstDraw), lines.rend(),
                                              [](const std::string& l) { return l.rfind("barriers", 0) == 0; });
    const TileCopy& first = manager_.tileCopies[1];
    RenderTarget& source = targets_.get({kAddress, 320, 2, RenderTarget::Color}, false);
    EXPECT_EQ(before.rfind("barriers stages 0x1 texture " + ref(first.texture.get()) + " 3", 0), 0u) << before;
    EXPECT_NE(before.find("texture " + ref(source.texture.get()) + " 2"), std::string::npos) << before;
    EXPECT_EQ(count("discard_texture"), 4u);
    const std::string after =
        *std::find_if(lastDraw, lines.end(), [](const std::string& l) { return l.rfind("barriers", 0) == 0; });
    EXPECT_EQ(after.rfind("barriers stages 0x3 texture " + ref(first.texture.get()) + " 2", 0), 0u) << after;
    // The sources' sets are bound only when the source changes: kAddress, kOther, kAddress.
    EXPECT_EQ(count("set_graphics_descriptor_set"), 3u);
    EXPECT_EQ(count("set_framebuffer " + ref(first.framebuffer.get())), 1u);
    // The second copy reads (16, 0, 16, 16) of the 320 x 240 target.
    const float expected[4] = {16.0f / 320.0f, 0.0f, 16.0f / 320.0f, 16.0f / 240.0f};
    std::vector<std::string> pushes = log_->linesStartingWith("set_graphics_push_constants");
    ASSERT_EQ(pushes.size(), 4u);
    std::ostringstream words;
    for (int i = 0; i < 4; i++) {
        uint32_t bits;
        std::memcpy(&bits, &expected[i], 4);
        words << (i == 0 ? "[0x" : " 0x") << std::hex << bits;
    }
    EXPECT_NE(pushes[1].find(words.str() + "]"), std::string::npos) << pushes[1];
    // A second recording finds the textures initialised already.
    log_->clear();
    record(operations);
    EXPECT_EQ(count("discard_texture"), 0u);
}

TEST_F(TileCopyTest, ReinterpretationsDispatchEightByEightGroupsWithTheirSeed) {
    const std::vector<FramebufferOperation> copies = {copyOperation(1, regionOf(kAddress, 0, 0, 20, 9))};
    prepare(copies);
    record(copies);
    const std::vector<FramebufferOperation> operations = {reinterpretOperation(1, 2, 2, 1),
                                                          reinterpretOperation(1, 3, 2, 2)};
    manager_.modificationCounter = 10;
    manager_.resetOperationCount();
    prepare(operations);
    log_->clear();
    record(operations);
    // 40 x 9 and 20 x 9 texels.
    EXPECT_EQ(log_->linesStartingWith("dispatch"), (std::vector<std::string>{"dispatch 5 2 1", "dispatch 3 2 1"}));
    EXPECT_EQ(pushedWord("set_compute_push_constants", 9), 3u + 10u) << "destination id + modification counter";
    EXPECT_EQ(count("create_texture"), 1u) << "the placeholder palette";
    EXPECT_EQ(manager_.reinterpretSetCount, 2u);
    EXPECT_EQ(manager_.reinterpretSets.size(), 2u);
    // Later pairs were stamped: the same reinterpretation gets another seed,
    // with the pooled sets and the palette made before.
    manager_.nextModificationId();
    manager_.resetOperationCount();
    log_->clear();
    record(operations);
    EXPECT_EQ(pushedWord("set_compute_push_constants", 9), 3u + 11u);
    EXPECT_EQ(count("create_texture"), 0u);
    EXPECT_EQ(count("create_descriptor_set"), 0u);
    EXPECT_EQ(manager_.reinterpretSets.size(), 2u);
}

TEST_F(TileCopyTest, AThousandFramesOfChangingLoadsKeepTheCopiesBounded) {
    // The interpreter's manager hands ids out at loads; the workload side
    // prepares each frame's operations on its own manager. With rendering to
    // RAM the interpreter prepares them too.
    for (bool renderToRAM : {false, true}) {
        SCOPED_TRACE(renderToRAM);
        FramebufferManager interpreter;
        FramebufferManager workload;
        RenderTargetManager interpreterTargets;
        for (FramebufferManager* manager : {&interpreter, &workload}) {
            manager->get(kAddress, 2, 320, 240).lastUse = Framebuffer::Color;
        }
        const float scale[4] = {2.0f, 2.0f, 0.0f, 0.0f};
        for (uint32_t frame = 0; frame < 1000; frame++) {
            std::vector<FramebufferOperation> operations;
            for (uint32_t load = 0; load < 4; load++) {
                // Regions whose size walks through many roundings.
                const uint32_t width = 1 + (frame * 37 + load * 13) % 4000;
                const uint32_t height = 1 + (frame * 11 + load * 5) % 3000;
                const uint64_t id = interpreter.acquireTileCopyId(width, height);
                operations.push_back(copyOperation(id, regionOf(kAddress, 0, 0, width, height)));
            }
            if (renderToRAM)
                interpreter.performOperations(&worker_, pool_, snapshots_, &library_, nullptr, operations,
                                              interpreterTargets, 0, 0, scale, nullptr);
            workload.resetFrameState();
            workload.prepareOperations(&worker_, operations, scale, targets_, nullptr);
            workload.recordOperations(&worker_, pool_, snapshots_, &library_, nullptr, operations, targets_, 0, 0);
            workload.resetOperationCount();
            interpreter.resetFrameMaps();
            interpreter.resetFrameState();
        }
        for (const FramebufferManager* manager : {&interpreter, &workload}) {
            const size_t textures = std::count_if(manager->tileCopies.begin(), manager->tileCopies.end(),
                                                  [](const auto& entry) { return entry.second.texture != nullptr; });
            EXPECT_LE(manager->tileCopies.size(), 4 * (FramebufferManager::kTileCopyKeepFrames + 1));
            EXPECT_LE(textures, 4 * (FramebufferManager::kTileCopyKeepFrames + 1));
        }
    }
}

}  // namespace
}  // namespace Vexa
