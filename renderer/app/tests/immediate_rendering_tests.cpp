// Frames rendered at once: display lists run through the interpreter and its
// full sync, with the renderer's GPU side replaced by services that log what
// they are asked to do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "command_worker.h"
#include "configurations.h"
#include "gbi_assembler.h"
#include "immediate_rendering.h"
#include "recording_device.h"
#include "user_configuration.h"

namespace Vexa {
namespace {

using testing::WalkHarness;
namespace rdp = testing::rdp;
namespace f3dex2 = testing::f3dex2;

constexpr uint32_t kMemory = 0x400000;
constexpr uint32_t kList = 0x8000;
constexpr uint32_t kFirst = 0x100000;
constexpr uint32_t kSecond = 0x140000;
constexpr uint32_t kThird = 0x180000;
constexpr uint32_t kFillMode = 0x00300000;
constexpr uint32_t kDepthUpdate = 0x20;  // other-mode low: the draw writes depth
// The renderer's extended commands ride on F3DEX2's no-op; 0x03 is routed to them.
constexpr uint32_t kExtendedMagic = 0xE0565861;
constexpr uint32_t kRouted = 0x03;
constexpr uint32_t kSetExtendedRDRAM = 44;
constexpr uint32_t kExtendedAddress = 0x80000000;

std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

std::string name(const RenderTarget& target) { return hex(target.id) + (target.usage == RenderTarget::Depth ? "z" : "c"); }

// Logs every call as a line; targets grow as asked without GPU objects.
class LoggingServices final : public ImmediateServices {
public:
    explicit LoggingServices(std::vector<std::string>& log) : log_(log) {}

    void lockTextures() override { ++locks; }
    void unlockTextures() override { --locks; }
    void clearTexturePoolUsage() override {}
    void beginCommandList() override { log_.push_back("begin"); }
    void resetFrame(float) override {}
    void nextFramebufferPair() override { log_.push_back("next pair"); }
    void resetStorageToLatest(Framebuffer&) override {}
    bool resizeTarget(RenderTarget& target, uint32_t width, uint32_t height) override {
        if (target.width >= width && target.height >= height) return false;
        target.width = std::max(target.width, width);
        target.height = std::max(target.height, height);
        log_.push_back("grow " + name(target));
        return true;
    }
    void setupDepth(RenderTarget& target, uint32_t width, uint32_t height) override {
        target.width = width;
        target.height = height;
    }
    void eraseFramebufferObjects(RenderTarget& target) override { log_.push_back("forget objects " + name(target)); }
    void clearColor(RenderTarget& target) override { log_.push_back("clear " + name(target)); }
    void clearDepth(RenderTarget& target) override { log_.push_back("clear " + name(target)); }
    void copyFromTarget(RenderTarget& destination, RenderTarget& source, uint32_t x, uint32_t y, uint32_t width,
                        uint32_t height) override {
        log_.push_back("copy " + name(source) + " to " + name(destination) + " " + std::to_string(x) + "," +
                       std::to_string(y) + " " + std::to_string(width) + "x" + std::to_string(height));
    }
    void uploadRows(Workload&, Framebuffer&, RenderTarget& target, uint32_t, uint8_t, uint32_t, uint32_t firstRow,
                    uint32_t rows) override {
        log_.push_back("rows " + name(target) + " " + std::to_string(firstRow) + "+" + std::to_string(rows));
    }
    void resetOperationCount() override {}
    void prepareOperations(const std::vector<FramebufferOperation>& operations,
                           std::unordered_set<RenderTarget*>& resized) override {
        // A tile copy that needs a larger target grows it here.
        if (!operations.empty() && growOnOperations != nullptr) {
            growOnOperations->width *= 2;
            resized.insert(growOnOperations);
        }
    }
    void recordOperations(Workload&, uint32_t, const std::vector<FramebufferOperation>&) override {}
    void recordFramebufferPair(Workload&, uint32_t pairIndex, const ImmediatePair&) override {
        log_.push_back("record pair " + std::to_string(pairIndex));
    }
    void waitForTextureUploads() override {}
    void prepareDrawTextures(Workload&, uint32_t, uint32_t) override {}
    void submitDrawCalls(Workload&, uint32_t firstDraw, uint32_t endDraw) override {
        log_.push_back("draw calls " + std::to_string(firstDraw) + "-" + std::to_string(endDraw));
    }
    void submitBufferUploads(Workload&) override {}
    void recordUploads(Workload&, const std::vector<GroupUploader>& uploaders, bool vertexProcessing) override {
        log_.push_back("uploads " + std::to_string(uploaders.size()) + (vertexProcessing ? " with vertices" : ""));
    }
    void recordTargetBarriers(uint32_t counter) override { log_.push_back("barriers " + std::to_string(counter)); }
    void recordReadback(Framebuffer& framebuffer, RenderTarget&, uint32_t width, uint32_t firstRow, uint32_t endRow, uint8_t,
                        uint32_t) override {
        log_.push_back("read " + hex(framebuffer.address) + " " + std::to_string(width) + " rows " +
                       std::to_string(firstRow) + "-" + std::to_string(endRow));
    }
    void submitAndWait() override {
        log_.push_back("submit");
        locksAtSubmit.push_back(locks);
    }
    void writeReadback(Framebuffer& framebuffer, uint8_t*, size_t, uint32_t width, uint32_t firstRow,
                       uint32_t endRow) override {
        log_.push_back("write " + hex(framebuffer.address) + " " + std::to_string(width) + " rows " +
                       std::to_string(firstRow) + "-" + std::to_string(endRow));
    }

    int32_t locks = 0;
    std::vector<int32_t> locksAtSubmit;
    RenderTarget* growOnOperations = nullptr;

private:
    std::vector<std::string>& log_;
};

// The 320 x 240 depth target of the image at `address` as it is once it
// exists on the GPU (it has a texture), made on a device that only records
// what it is asked; every target of the manager goes before the device does.
class DepthTargetOnDevice {
public:
    DepthTargetOnDevice(RenderTargetManager& targets, uint32_t address)
        : targets_(targets),
          device_(test::makeRecordingDevice(std::make_shared<test::RecordingLog>())),
          worker_(device_.get(), "Framebuffer Graphics", vorne::RenderCommandListType::DIRECT) {
        targets.get(RenderTargetKey(address, 320, 2, RenderTarget::Depth), false).setupDepth(&worker_, 320, 240);
    }
    ~DepthTargetOnDevice() { targets_.destroyAll(); }
    DepthTargetOnDevice(const DepthTargetOnDevice&) = delete;
    DepthTargetOnDevice& operator=(const DepthTargetOnDevice&) = delete;

private:
    RenderTargetManager& targets_;
    std::unique_ptr<vorne::RenderDevice> device_;
    CommandWorker worker_;
};

class ImmediateRenderingTest : public ::testing::Test {
protected:
    ImmediateRenderingTest() : harness_(kMemory, {7}) {
        InterpreterState& state = harness_.state;
        state.emulatorConfig = &emulator_;
        state.enhancementConfig = &enhancement_;
        state.userConfig = &user_;
        emulator_.renderToRAM = false;
        auto services = std::make_unique<LoggingServices>(log_);
        services_ = services.get();
        auto renderer = std::make_unique<ImmediatePairRenderer>(state, std::move(services));
        renderer_ = renderer.get();
        state.immediateRenderer = std::move(renderer);
    }

    // One pair per image: a fill of rows [top, bottom) and columns [0, right).
    struct Image {
        uint32_t address;
        uint32_t siz;
        uint32_t right = 320;
        uint32_t bottom = 240;
        uint32_t top = 0;
        uint32_t depth = 0;  // drawn with depth writes into this image when not 0
    };
    // Runs the display list drawing `images`; the frame ends with its full
    // sync unless `sync` is false.
    void draw(std::initializer_list<Image> images, bool sync = true, const testing::List& prefix = {}) {
        std::vector<testing::List> parts{prefix};
        for (const Image& image : images) {
            parts.push_back(rdp::setOtherMode(kFillMode, image.depth != 0 ? kDepthUpdate : 0));
            if (image.depth != 0) parts.push_back(rdp::setDepthImage(image.depth));
            parts.push_back(rdp::setColorImage(0, image.siz, 320, image.address));
            // Fill rectangles cover their lower-right pixel: the edges are inclusive.
            parts.push_back(rdp::fillRect(0, image.top * 4, (image.right - 1) * 4, (image.bottom - 1) * 4));
        }
        if (sync) parts.push_back(rdp::fullSync());
        parts.push_back(f3dex2::endDisplayList());
        testing::List all;
        for (const testing::List& part : parts) all.insert(all.end(), part.begin(), part.end());
        testing::put(harness_, kList, all);
        harness_.task(kList);
    }
    // A frame over the same images first, so that none of them is new (a
    // new image makes its pair wait for the ones before).
    void drawTwice(std::initializer_list<Image> images, bool sync = true) {
        draw(images);
        log_.clear();
        draw(images, sync);
    }
    std::vector<std::string> linesStartingWith(const std::string& prefix) const {
        std::vector<std::string> lines;
        for (const std::string& line : log_) {
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        }
        return lines;
    }
    // The pairs recorded in each submitted group.
    std::vector<std::vector<std::string>> groups() const {
        std::vector<std::vector<std::string>> result(1);
        for (const std::string& line : log_) {
            if (line == "submit") {
                result.emplace_back();
            } else if (line.rfind("record pair ", 0) == 0) {
                result.back().push_back(line.substr(12));
            }
        }
        result.pop_back();
        return result;
    }
    // The log's lines that start with any of `prefixes`, in order.
    std::vector<std::string> linesStartingWith(std::initializer_list<std::string> prefixes) const {
        std::vector<std::string> lines;
        for (const std::string& line : log_) {
            for (const std::string& prefix : prefixes) {
                if (line.rfind(prefix, 0) == 0) {
                    lines.push_back(line);
                    break;
                }
            }
        }
        return lines;
    }
    size_t indexOf(const std::string& line) const {
        return static_cast<size_t>(std::find(log_.begin(), log_.end(), line) - log_.begin());
    }

    WalkHarness harness_;
    EmulatorConfiguration emulator_;
    EnhancementConfiguration enhancement_;
    UserConfiguration user_;
    std::vector<std::string> log_;
    LoggingServices* services_ = nullptr;
    ImmediatePairRenderer* renderer_ = nullptr;
};

TEST_F(ImmediateRenderingTest, WithoutRenderToRAMOnlyTheEightBitPairIsRenderedAndWrittenBack) {
    drawTwice({{kFirst, 2}, {kSecond, 1}, {kThird, 2}});
    EXPECT_EQ(groups(), (std::vector<std::vector<std::string>>{{"1"}}));
    EXPECT_EQ(linesStartingWith("read "), (std::vector<std::string>{"read 140000 320 rows 0-240"}));
    EXPECT_EQ(linesStartingWith("write "), (std::vector<std::string>{"write 140000 320 rows 0-240"}));
}

TEST_F(ImmediateRenderingTest, GroupsSplitBeforeEachPairThatNeedsTheEarlierOnesInRDRAM) {
    struct Case {
        bool copyWithGPU;
        bool syncThird;  // the third pair loads from the earlier ones' RDRAM
        std::vector<std::vector<std::string>> groups;
    };
    const Case cases[] = {
        {true, false, {{"0", "1", "2"}}},
        {true, true, {{"0", "1"}, {"2"}}},
        {false, false, {{"0"}, {"1"}, {"2"}}},
    };
    emulator_.renderToRAM = true;
    for (const Case& c : cases) {
        emulator_.copyWithGPU = c.copyWithGPU;
        log_.clear();
        drawTwice({{kFirst, 2}, {kSecond, 2}, {kThird, 2}}, false);
        auto& pairs = harness_.state.workload().framebufferPairs;
        ASSERT_EQ(pairs.size(), 3u);
        pairs[2].syncRequired = c.syncThird;
        harness_.state.fullSync();
        EXPECT_EQ(groups(), c.groups) << c.copyWithGPU << c.syncThird;
        // Every pair is written back once, after its group ran.
        EXPECT_EQ(linesStartingWith("write ").size(), 3u);
        EXPECT_LT(indexOf("submit"), indexOf("write 100000 320 rows 0-240"));
    }
}

TEST_F(ImmediateRenderingTest, AnImageNewThisFrameWaitsForThePairsBeforeIt) {
    emulator_.renderToRAM = true;
    draw({{kFirst, 2}, {kSecond, 2}});
    log_.clear();
    // The third image was never drawn before: what it samples may be the
    // earlier pairs' RDRAM, so they are rendered and written back first.
    draw({{kFirst, 2}, {kSecond, 2}, {kThird, 2}});
    EXPECT_EQ(groups(), (std::vector<std::vector<std::string>>{{"0", "1"}, {"2"}}));
    EXPECT_EQ(linesStartingWith("write "),
              (std::vector<std::string>{"write 100000 320 rows 0-240", "write 140000 320 rows 0-240",
                                        "write 180000 320 rows 0-240"}));
    EXPECT_LT(indexOf("write 140000 320 rows 0-240"), indexOf("record pair 2"));
}

TEST_F(ImmediateRenderingTest, EachPairIsPreparedBeforeItsGroupsUploadsAndRecordedBeforeItIsReadBack) {
    struct Case {
        bool copyWithGPU;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        // One group: every pair prepared, the uploads, then each pair's
        // targets recorded in turn before its readback.
        {true,
         {"record pair 0", "record pair 1", "uploads 3 with vertices", "barriers 0", "read 100000 320 rows 0-240",
          "barriers 1", "read 140000 320 rows 0-240", "submit"}},
        // A group per pair: the barrier counter starts again with each.
        {false,
         {"record pair 0", "uploads 3 with vertices", "barriers 0", "read 100000 320 rows 0-240", "submit", "record pair 1",
          "uploads 0", "barriers 0", "read 140000 320 rows 0-240", "submit"}},
    };
    emulator_.renderToRAM = true;
    for (const Case& c : cases) {
        emulator_.copyWithGPU = c.copyWithGPU;
        drawTwice({{kFirst, 2}, {kSecond, 2}});
        EXPECT_EQ(linesStartingWith({"record pair ", "uploads ", "barriers ", "read ", "submit"}), c.order) << c.copyWithGPU;
    }
}

TEST_F(ImmediateRenderingTest, ASingleRowIsReadBackOnlyUpToTheRectanglesRightEdge) {
    emulator_.renderToRAM = true;
    draw({{kFirst, 2, 100, 1}, {kSecond, 2, 100, 2}});
    EXPECT_EQ(linesStartingWith("read "),
              (std::vector<std::string>{"read 100000 100 rows 0-1", "read 140000 320 rows 0-2"}));
    EXPECT_EQ(linesStartingWith("write "),
              (std::vector<std::string>{"write 100000 100 rows 0-1", "write 140000 320 rows 0-2"}));
}

TEST_F(ImmediateRenderingTest, AColourImageLastDrawnAsDepthIsFirstFilledFromItsDepthTarget) {
    emulator_.renderToRAM = true;
    Framebuffer& earlier = harness_.state.framebufferManager->get(kFirst, 2, 320, 240);
    earlier.lastUse = Framebuffer::Depth;
    earlier.drawRect = FixedRect(4 * 8, 4 * 2, 4 * 64 + 1, 4 * 32);
    earlier.rowsLoaded = 240;
    harness_.state.checkFramebuffers = 0;  // the CPU wrote nothing since
    // The depth target holds the pixels: it has a texture.
    const DepthTargetOnDevice depth(*harness_.state.renderTargetManager, kFirst);

    draw({{kFirst, 2}});
    const size_t copy = indexOf("copy 100000z to 100000c 8,2 57x30");
    ASSERT_LT(copy, log_.size());
    EXPECT_LT(copy, indexOf("read 100000 320 rows 0-240"));
    // Copied pixels are kept: the target is not cleared, and its image now counts as colour.
    EXPECT_TRUE(linesStartingWith("clear 100000c").empty());
    EXPECT_EQ(harness_.state.framebufferManager->find(kFirst)->lastUse, static_cast<uint32_t>(Framebuffer::Color));
}

TEST_F(ImmediateRenderingTest, AnImageAnEarlierPairDrewDepthIntoIsFilledFromItsDepthTargetBeforeDrawingColour) {
    emulator_.renderToRAM = true;
    // The depth target exists on the GPU: it has a texture.
    const DepthTargetOnDevice depth(*harness_.state.renderTargetManager, kFirst);

    // The first pair writes depth into rows 8-63 of the first image (columns
    // 0-99); the second draws colour into that image.
    draw({{kSecond, 2, 100, 64, 8, kFirst}, {kFirst, 2}});
    const size_t copy = indexOf("copy 100000z to 100000c 0,8 100x56");
    ASSERT_LT(copy, log_.size());
    EXPECT_LT(indexOf("read 100000 320 rows 8-64"), copy);  // the depth rows the first pair drew
    EXPECT_LT(copy, indexOf("read 100000 320 rows 0-240"));
    EXPECT_TRUE(linesStartingWith("clear 100000c").empty());
    EXPECT_EQ(harness_.state.framebufferManager->find(kFirst)->lastUse, static_cast<uint32_t>(Framebuffer::Color));
}

TEST_F(ImmediateRenderingTest, ATargetGrownDuringTheSyncLosesItsFramebufferObjectsBeforeTheNextRecording) {
    emulator_.renderToRAM = true;
    emulator_.copyWithGPU = false;
    drawTwice({{kFirst, 2}, {kSecond, 2}}, false);
    ASSERT_EQ(harness_.state.workload().framebufferPairs.size(), 2u);
    // The second pair carries an operation whose preparation grows the first pair's target.
    FramebufferOperation operation;
    operation.address = kFirst;
    harness_.state.workload().framebufferPairs[1].startOperations.push_back(operation);
    services_->growOnOperations =
        &harness_.state.renderTargetManager->get(RenderTargetKey(kFirst, 320, 2, RenderTarget::Color), false);
    harness_.state.fullSync();
    // Forgotten after the first group recorded, before the second records.
    EXPECT_EQ(linesStartingWith("forget objects 100000c").size(), 1u);
    const size_t forget = indexOf("forget objects 100000c");
    EXPECT_LT(indexOf("record pair 0"), forget);
    EXPECT_LT(forget, indexOf("record pair 1"));
    EXPECT_LT(indexOf("record pair 1"), log_.size());
}

TEST_F(ImmediateRenderingTest, DrawCallsAreUploadedOnceAndVerticesProcessedWithTheFirstGroup) {
    emulator_.renderToRAM = true;
    emulator_.copyWithGPU = false;
    draw({{kFirst, 2}, {kSecond, 2}, {kThird, 2}});
    EXPECT_EQ(linesStartingWith("draw calls "), (std::vector<std::string>{"draw calls 0-3"}));
    EXPECT_EQ(linesStartingWith("uploads "),
              (std::vector<std::string>{"uploads 3 with vertices", "uploads 0", "uploads 0"}));
}

TEST_F(ImmediateRenderingTest, AnImageNearTheEndOfRDRAMWritesBackOnlyTheRowsThatFit) {
    emulator_.renderToRAM = true;
    const uint32_t nearEnd = kMemory - 320 * 2 * 10 - 100;  // ten whole rows fit
    draw({{nearEnd, 2}});
    EXPECT_EQ(linesStartingWith("read "), (std::vector<std::string>{"read " + hex(nearEnd) + " 320 rows 0-240"}));
    EXPECT_EQ(linesStartingWith("write "), (std::vector<std::string>{"write " + hex(nearEnd) + " 320 rows 0-10"}));
}

TEST_F(ImmediateRenderingTest, AnExtendedAddressAtTheEndOfRDRAMWritesBackOnlyTheRowsInside) {
    struct Case {
        uint32_t address;
        std::vector<std::string> written;
    };
    const uint32_t nearEnd = kMemory - 320 * 2 * 10 - 100;  // ten whole rows fit
    const uint32_t pastEnd = 0x1000000;                     // reachable only with extended addresses
    const Case cases[] = {
        {nearEnd, {"write " + hex(nearEnd) + " 320 rows 0-10"}},
        {pastEnd, {}},
    };
    emulator_.renderToRAM = true;
    const testing::List extended =
        testing::list({{{kExtendedMagic, 0x10000000 | kRouted}}, {{kRouted << 24 | kSetExtendedRDRAM, 1}}});
    for (const Case& c : cases) {
        log_.clear();
        draw({{kExtendedAddress | c.address, 2}}, true, extended);
        EXPECT_EQ(linesStartingWith("read "), (std::vector<std::string>{"read " + hex(c.address) + " 320 rows 0-240"}));
        EXPECT_EQ(linesStartingWith("write "), c.written);
    }
}

TEST_F(ImmediateRenderingTest, TheFrameCounterCheckAndTextureLockFollowWhetherTheFrameWasRenderedAtOnce) {
    InterpreterState& state = harness_.state;
    struct Case {
        bool renderToRAM;
        uint8_t checkAfter;
        size_t nextPairs;
    };
    const Case cases[] = {{false, 0, 0}, {true, 1, 1}, {false, 0, 1}};
    for (const Case& c : cases) {
        emulator_.renderToRAM = c.renderToRAM;
        state.checkFramebuffers = 0;
        const uint64_t frame = state.frameCounter;
        draw({{kFirst, 2}});
        EXPECT_EQ(state.frameCounter, frame + 1) << c.renderToRAM;
        EXPECT_EQ(state.checkFramebuffers, c.checkAfter) << c.renderToRAM;
        EXPECT_EQ(services_->locks, 0) << c.renderToRAM;
        EXPECT_EQ(linesStartingWith("next pair").size(), c.nextPairs) << c.renderToRAM;
        // The texture cache keeps its textures while the frame's GPU work runs.
        EXPECT_EQ(services_->locksAtSubmit, std::vector<int32_t>(c.renderToRAM ? 1 : 0, 1)) << c.renderToRAM;
        services_->locksAtSubmit.clear();
    }
}

}  // namespace
}  // namespace Vexa
