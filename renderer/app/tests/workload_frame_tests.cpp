#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "shared_frame_state.h"
#include "workload_frame.h"

namespace Vexa {
namespace {

constexpr uint32_t kColor = 0x100000;
constexpr uint32_t kDepth = 0x200000;

// Logs every call, one line each, with what the test needs to tell them apart.
class RecordingFrameServices final : public FrameServices {
public:
    explicit RecordingFrameServices(std::vector<std::string>& log, SharedFrameState& shared) : log_(log), shared_(shared) {}
    void setupVertexJob(Workload&, float previousWeight, float weight, const VertexPassSources& vertexSources) override {
        sources = vertexSources;
        log_.push_back("vertex job " + std::to_string(previousWeight) + " " + std::to_string(weight));
    }
    void vertexInputs(Workload&, VertexInterpolationJobContext&) override { log_.push_back("vertex interpolation"); }
    void resetStorageToLatest(Framebuffer& framebuffer) override {
        log_.push_back("reset storage " + std::to_string(framebuffer.address));
    }
    bool resizeTarget(RenderTarget& target, uint32_t width, uint32_t height) override {
        const bool grows = width > target.width || height > target.height;
        target.width = std::max(target.width, width);
        target.height = std::max(target.height, height);
        return grows;
    }
    void setupResolveTarget(RenderTarget& target, uint32_t width, uint32_t height) override {
        target.width = width;
        target.height = height;
        log_.push_back("resolve target " + std::to_string(width) + "x" + std::to_string(height));
    }
    void computeTargetSize(uint32_t width, uint32_t height, float scale[2], uint32_t& targetWidth,
                           uint32_t& targetHeight) override {
        targetWidth = static_cast<uint32_t>(width * scale[0]);
        targetHeight = static_cast<uint32_t>(height * scale[1]);
    }
    void prepareOperations(const std::vector<FramebufferOperation>& operations, const float*,
                           std::unordered_set<RenderTarget*>&) override {
        log_.push_back("prepare operations " + std::to_string(operations.size()));
    }
    void incrementTextureLock() override { log_.push_back("texture lock"); }
    void decrementTextureLock() override { log_.push_back("texture unlock"); }
    void copyTextureCacheState() override { log_.push_back("texture state"); }
    void clearTexturePoolUsage() override { log_.push_back("pool usage"); }
    void resetOperationCount() override { log_.push_back("operation count"); }
    void resetFrame(bool, float renderScale) override { log_.push_back("reset frame " + std::to_string(renderScale)); }
    void prepareFramebufferPair(uint32_t pairIndex, const FramebufferPair&, const PairTargets& targets, const OutputFrame&,
                                bool, uint32_t& drawLimit) override {
        // The loaned interpolation target is what the shown framebuffer draws into now.
        const bool loaned = shared_.renderTargetManager->loans.size() == 1 &&
                            shared_.renderTargetManager->loans.begin()->second == targets.colorTarget;
        preparedTargets.push_back(targets);
        log_.push_back("pair " + std::to_string(pairIndex) + " limit " + std::to_string(drawLimit) +
                       (loaned ? " into interpolation target " + std::to_string(targets.targetNumber) : "") + " " +
                       std::to_string(targets.targetWidth) + "x" + std::to_string(targets.targetHeight));
        drawLimit -= std::min(drawLimit, 1u);
    }
    bool prepareDrawTextures(Workload&) override {
        log_.push_back("draw textures");
        return true;
    }
    void submitBufferUploads(Workload&, const UploadTarget* tiles) override {
        log_.push_back("submit uploads");
        rdpTiles = tiles;
    }
    void recordUploads(const std::vector<BufferUploader*>& uploaders, VertexInterpolationJob*, Workload&) override {
        log_.push_back("record uploads " + std::to_string(uploaders.size()));
        uploads = uploaders;
    }
    void recordOperations(Workload&, uint32_t, const std::vector<FramebufferOperation>& operations) override {
        if (!operations.empty()) log_.push_back("record operations " + std::to_string(operations.size()));
    }
    void updateTargets(Workload&, uint32_t, const PairTargets&) override { log_.push_back("update targets"); }
    void recordFramebufferPair(uint32_t pairIndex) override { log_.push_back("record pair " + std::to_string(pairIndex)); }
    void resolveInto(RenderTarget&, RenderTarget&) override { log_.push_back("resolve"); }
    void waitForUploaders() override { log_.push_back("wait uploaders"); }
    void nextFrame() override { log_.push_back("next frame"); }
    void releaseDummyTargets() override {}

    std::vector<BufferUploader*> uploads;
    std::vector<PairTargets> preparedTargets;
    VertexPassSources sources;
    const UploadTarget* rdpTiles = nullptr;

private:
    std::vector<std::string>& log_;
    SharedFrameState& shared_;
};

class WorkloadFrameTest : public ::testing::Test {
public:
    WorkloadFrameTest() : shared_(std::make_unique<RenderTargetManager>()) {
        makeRenderer();
        settings_.resolutionScale[0] = 2.0f;
        settings_.resolutionScale[1] = 2.0f;
        // Two pairs: a depth-tested 3D pass into the shown framebuffer, then an overlay.
        addPair(kColor, kDepth, true, 2);
        addPair(0x300000, 0, false, 1);
        workload_.framebufferPairs[1].discards = {0x400000};
        FramebufferOperation operation;
        workload_.framebufferPairs[1].endOperations.push_back(operation);
        workload_.viImageHeight = 240;
        frame_.workload = &workload_;
        frame_.settings = &settings_;
        frame_.limits = workload_.debuggerLimits;
    }
    // A frame renderer with game frames of its own.
    void makeRenderer() {
        auto services = std::make_unique<RecordingFrameServices>(log_, shared_);
        services_ = services.get();
        FrameRendererParts parts;
        parts.shared = &shared_;
        parts.workloads = slots_.get();
        parts.matchingUploader = &matchingUploader_;
        parts.textureUploader = &textureUploader_;
        renderer_ = std::make_unique<WorkloadFrameRenderer>(parts, std::move(services));
    }
    void addPair(uint32_t color, uint32_t depth, bool depthTested, uint32_t draws) {
        workload_.framebufferPairs.emplace_back();
        FramebufferPair& pair = workload_.framebufferPairs.back();
        pair.colorAddress = color;
        pair.colorSiz = 2;
        pair.colorWidth = 320;
        pair.depthAddress = depth;
        pair.depthCompare = depthTested;
        pair.drawColorRect = FixedRect(0, 0, 320 * 4, 240 * 4);
        pair.drawDepthRect = depthTested ? pair.drawColorRect : FixedRect();
        workload_.drawCallCount += draws;
    }

    std::vector<std::string> log_;
    BufferUploader matchingUploader_{nullptr};
    BufferUploader textureUploader_{nullptr};
    SharedFrameState shared_;
    RecordingFrameServices* services_ = nullptr;
    std::unique_ptr<WorkloadFrameRenderer> renderer_;
    WorkloadSettings settings_;
    std::unique_ptr<WorkloadSlots> slots_ = std::make_unique<WorkloadSlots>();
    Workload& workload_ = (*slots_)[0];
    OutputFrame frame_;
};

TEST_F(WorkloadFrameTest, OneFrameRunsItsStepsInOrder) {
    // The shown framebuffer draws into interpolation target 1 for this frame.
    RenderTarget interpolationTarget(kColor, RenderTarget::Color, vorne::RenderMultisampling(), false);
    frame_.interpolationTarget = &interpolationTarget;
    frame_.targetNumber = 1;
    frame_.candidate = {kColor, 320, 2, true};
    frame_.previousWeight = 0.5f;
    frame_.weight = 1.0f;
    // The game frame before this one was matched: its world transforms and
    // vertices move between the two.
    renderer_->setWorkloads(1, 1);
    renderer_->match(1, 0);
    renderer_->setWorkloads(0, 0);
    frame_.currentGameFrame = 0;
    frame_.previousGameFrame = 1;
    frame_.matching.vertexDeltasUploaded = true;
    shared_.framebufferManager.get(0x400000, 2, 320, 240);

    renderer_->processWorkload(frame_);
    const std::vector<std::string> expected = {"vertex job 0.500000 1.000000",
                                               "vertex interpolation",
                                               "reset storage " + std::to_string(kColor),
                                               "reset storage " + std::to_string(kDepth),
                                               "prepare operations 0",
                                               "prepare operations 0",
                                               "reset storage " + std::to_string(0x300000),
                                               "resolve target 640x480",
                                               "prepare operations 0",
                                               "prepare operations 1",
                                               "texture lock",
                                               "texture state",
                                               "pool usage",
                                               "operation count",
                                               "reset frame 1.000000",
                                               "pair 0 limit 3 into interpolation target 1 640x480",
                                               "pair 1 limit 2 640x480",
                                               "draw textures",
                                               "submit uploads",
                                               "record uploads 2",
                                               "update targets",
                                               "record pair 0",
                                               "update targets",
                                               "record pair 1",
                                               "record operations 1",
                                               "wait uploaders",
                                               "texture unlock",
                                               "next frame"};
    EXPECT_EQ(log_, expected);
    // The draws' textures go first, then matching's vertex deltas (no stage
    // has an uploader without a device).
    EXPECT_EQ(services_->uploads, (std::vector<BufferUploader*>{&textureUploader_, &matchingUploader_}));
    // The loan ends with the frame; the discarded framebuffer is gone; both
    // framebuffers carry this frame's drawing.
    EXPECT_TRUE(shared_.renderTargetManager->loans.empty());
    EXPECT_EQ(shared_.framebufferManager.find(0x400000), nullptr);
    const Framebuffer* color = shared_.framebufferManager.find(kColor);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->lastUse, Framebuffer::Color);
    EXPECT_EQ(shared_.framebufferManager.find(kDepth)->lastUse, Framebuffer::Depth);
}

TEST_F(WorkloadFrameTest, TheDebuggerLimitsStopAtTheirPairAndDraw) {
    struct Case {
        int32_t pairLimit, drawLimit;
        std::vector<std::string> pairs;
    };
    const Case cases[] = {
        {-1, -1, {"pair 0 limit 3 640x480", "pair 1 limit 2 640x480"}},
        {0, -1, {"pair 0 limit 3 640x480"}},
        {-1, 0, {"pair 0 limit 1 640x480", "pair 1 limit 0 640x480"}},
    };
    for (const Case& c : cases) {
        log_.clear();
        frame_.limits.framebufferPairLimit = c.pairLimit;
        frame_.limits.drawCallLimit = c.drawLimit;
        renderer_->processWorkload(frame_);
        std::vector<std::string> pairs;
        for (const std::string& line : log_) {
            if (line.rfind("pair ", 0) == 0) pairs.push_back(line);
        }
        EXPECT_EQ(pairs, c.pairs) << c.pairLimit << " " << c.drawLimit;
    }
}

TEST_F(WorkloadFrameTest, TallImagesAreUpscaledHalfAsMuch) {
    struct Case {
        uint32_t viHeight, imageHeight;
        float scale;
        uint32_t targetHeight;
    };
    const Case cases[] = {
        {240, 240, 2.0f, 480},
        {240, 480, 2.0f, 480},  // an interlaced image: half the scale
        {0, 360, 2.0f, 360},    // no VI: 360 lines count as tall
        {240, 480, 1.5f, 720},  // below 2 the scale stays
    };
    for (const Case& c : cases) {
        workload_.viImageHeight = c.viHeight;
        workload_.framebufferPairs[0].drawColorRect = FixedRect(0, 0, 320 * 4, static_cast<int32_t>(c.imageHeight) * 4);
        settings_.resolutionScale[0] = settings_.resolutionScale[1] = c.scale;
        shared_.renderTargetManager->destroyAll();
        PairTargets targets;
        ASSERT_TRUE(renderer_->prepareFramebufferPairTargets(workload_, 0, frame_, targets));
        EXPECT_EQ(targets.targetHeight, c.targetHeight) << c.viHeight << " " << c.imageHeight;
    }
    workload_.framebufferPairs[0].drawColorRect = FixedRect();
    PairTargets targets;
    EXPECT_FALSE(renderer_->prepareFramebufferPairTargets(workload_, 0, frame_, targets));
}

TEST_F(WorkloadFrameTest, TheFrameDrawsWithWhatTheStagesRefreshedAndTheRecordedRest) {
    InterpolatedLists& lists = workload_.interpolated;
    struct Case {
        const char* name;
        float aspectScale;
        bool previousMatched;  // the game frame before this one was matched
        bool currentMatched;   // this workload's own match record is valid
        bool tileOffsets, lookAtDeltas;
        const UploadTarget *viewProj, *world, *lookAts, *tiles;
    };
    const Case cases[] = {
        {"nothing interpolated", 1.0f, false, false, false, false, nullptr, nullptr, nullptr, nullptr},
        {"a wide screen", 4.0f / 3.0f, false, false, false, false, &lists.viewProjBuffer, nullptr, nullptr, nullptr},
        {"a matched frame before", 1.0f, true, false, false, false, &lists.viewProjBuffer, &lists.worldBuffer, nullptr,
         nullptr},
        // The tile and look-at stages skip a workload without a valid match.
        {"offsets without a match", 1.0f, false, false, true, true, nullptr, nullptr, nullptr, nullptr},
        {"offsets of a match", 1.0f, false, true, true, true, nullptr, nullptr, &lists.lookAtBuffer, &lists.tileBuffer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This game frame in record 0, the one before in record 1.
        makeRenderer();
        renderer_->setWorkloads(1, 1);
        if (c.previousMatched) renderer_->match(1, 0);
        renderer_->setWorkloads(0, 0);
        if (c.currentMatched) renderer_->match(0, 1);
        frame_.currentGameFrame = 0;
        frame_.previousGameFrame = 1;
        settings_.aspectScale = c.aspectScale;
        frame_.matching = MatchResult();
        frame_.matching.tileOffsets = c.tileOffsets;
        frame_.matching.lookAtDeltas = c.lookAtDeltas;
        renderer_->processWorkload(frame_);
        EXPECT_EQ(services_->sources.viewProjTransforms, c.viewProj);
        EXPECT_EQ(services_->sources.worldTransforms, c.world);
        EXPECT_EQ(services_->sources.lookAts, c.lookAts);
        EXPECT_EQ(services_->rdpTiles, c.tiles);
    }
}

TEST_F(WorkloadFrameTest, EachTargetPairingHasFramebufferObjectsOfItsOwn) {
    // Pair 0 draws the shown framebuffer into interpolation target 2 this frame.
    RenderTarget interpolationTarget(kColor, RenderTarget::Color, vorne::RenderMultisampling(), false);
    frame_.interpolationTarget = &interpolationTarget;
    frame_.targetNumber = 2;
    frame_.candidate = {kColor, 320, 2, true};
    renderer_->processWorkload(frame_);
    ASSERT_EQ(services_->preparedTargets.size(), 2u);
    const PairTargets& shown = services_->preparedTargets[0];
    EXPECT_EQ(shown.colorTarget, &interpolationTarget);
    EXPECT_EQ(shown.objectKey.color.address, kColor);
    EXPECT_EQ(shown.objectKey.depth.address, kDepth);
    EXPECT_EQ(shown.objectKey.depth.usage, RenderTarget::Depth);
    EXPECT_EQ(shown.objectKey.tag, 2u);
    // The overlay has no depth image: its key names none, and it draws with
    // the shared depth target.
    const PairTargets& overlay = services_->preparedTargets[1];
    EXPECT_TRUE(overlay.objectKey.depth.isEmpty());
    EXPECT_EQ(overlay.objectKey.tag, 0u);
    ASSERT_NE(overlay.depthTarget, nullptr);

    // The next frame draws the shown framebuffer into its own target: other
    // objects, as the key differs.
    services_->preparedTargets.clear();
    frame_.interpolationTarget = nullptr;
    frame_.targetNumber = 0;
    renderer_->processWorkload(frame_);
    ASSERT_EQ(services_->preparedTargets.size(), 2u);
    EXPECT_NE(services_->preparedTargets[0].colorTarget, &interpolationTarget);
    EXPECT_EQ(services_->preparedTargets[0].objectKey.tag, 0u);
}

TEST_F(WorkloadFrameTest, TheSharedDepthTargetGrowsWithTheLargestPairWithoutDepth) {
    renderer_->processWorkload(frame_);
    ASSERT_EQ(services_->preparedTargets.size(), 2u);
    const RenderTarget* shared = services_->preparedTargets[1].depthTarget;
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->width, 640u);
    EXPECT_EQ(shared->height, 480u);
    // A later frame's overlay is twice as large (at scale 2): the target it
    // draws with covers it, or its framebuffer objects would not.
    FramebufferPair& overlay = workload_.framebufferPairs[1];
    overlay.colorWidth = 640;
    overlay.drawColorRect = FixedRect(0, 0, 640 * 4, 320 * 4);
    services_->preparedTargets.clear();
    renderer_->processWorkload(frame_);
    ASSERT_EQ(services_->preparedTargets.size(), 2u);
    EXPECT_EQ(services_->preparedTargets[1].depthTarget, shared);
    EXPECT_GE(shared->width, 1280u);
    EXPECT_GE(shared->height, 640u);
}

TEST_F(WorkloadFrameTest, TheOperationsOfAPairThatDrewNothingArePreparedBeforeTheyAreRecorded) {
    // The frame's last changes went into a pair that drew nothing.
    workload_.framebufferPairs.emplace_back();
    FramebufferPair& last = workload_.framebufferPairs.back();
    last.colorAddress = 0x500000;
    last.colorWidth = 320;
    last.colorSiz = 2;
    last.endOperations.resize(2);
    frame_.limits = workload_.debuggerLimits;
    renderer_->processWorkload(frame_);
    const auto at = [&](const std::string& line) { return std::find(log_.begin(), log_.end(), line) - log_.begin(); };
    ASSERT_LT(at("prepare operations 2"), static_cast<std::ptrdiff_t>(log_.size()));
    ASSERT_LT(at("record operations 2"), static_cast<std::ptrdiff_t>(log_.size()));
    EXPECT_LT(at("prepare operations 2"), at("texture lock"));
    EXPECT_LT(at("prepare operations 2"), at("record operations 2"));
    // It is not drawn.
    EXPECT_EQ(services_->preparedTargets.size(), 2u);
}

}  // namespace
}  // namespace Vexa
