#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "configurations.h"
#include "display_list_harness.h"
#include "full_sync.h"
#include "present_record.h"
#include "rdp.h"
#include "rsp.h"
#include "texture_tracker.h"
#include "user_configuration.h"
#include "vi_pictures.h"

namespace Vexa {
namespace {

constexpr uint32_t kColor = 0x100000;
constexpr uint32_t kOneCycle = 0x00000000;
constexpr uint32_t kTwoCycle = 0x00100000;
constexpr uint32_t kCopy = 0x00200000;
constexpr uint32_t kForceBlend = 1u << 14;
// Colour input A of the second cycle is TEXEL0: a 1-cycle combiner that samples texture 0.
constexpr uint64_t kTexel0Combine = 1u << 5;

// Blender inputs of one cycle, placed for cycle 0 or 1.
uint32_t blend(uint32_t cycle, uint32_t p, uint32_t a, uint32_t m, uint32_t b) {
    const uint32_t shift = cycle == 0 ? 0 : 2;
    return p << (30 - shift) | a << (26 - shift) | m << (22 - shift) | b << (18 - shift);
}
constexpr uint32_t kCombined = 0, kFramebuffer = 1, kBlendColor = 2;
constexpr uint32_t kCombinedAlpha = 0, kFogAlpha = 1, kShadeAlpha = 2, kZero = 3;
constexpr uint32_t kOneMinusA = 0, kOne = 2;

// A tracker that keeps the TMEM each request saw.
class RecordingTracker final : public TextureTracker {
public:
    uint64_t requestTile(const std::array<uint8_t, 4096>& tmem, const TileDescriptor&, uint16_t, uint16_t,
                         uint32_t) override {
        seen.push_back(tmem);
        regions.push_back({0, 0});
        return seen.size();
    }
    uint64_t requestTMEMRegion(const std::array<uint8_t, 4096>& tmem, uint32_t offset, uint32_t length, uint16_t, uint16_t,
                               uint32_t) override {
        seen.push_back(tmem);
        regions.push_back({offset, length});
        return 1000 + seen.size();
    }
    void requestById(uint16_t, uint16_t, uint64_t id) override { ids.push_back(id); }
    void forgetReleased(const std::vector<uint64_t>& released) override { forgotten = released; }
    void dumpTexture(uint64_t hash, const std::array<uint8_t, 4096>&, const TileDescriptor&, uint16_t, uint16_t, uint32_t,
                     const std::filesystem::path& folder) override {
        dumped.push_back(hash);
        dumpFolder = folder;
    }

    std::vector<std::array<uint8_t, 4096>> seen;
    std::vector<std::pair<uint32_t, uint32_t>> regions;
    std::vector<uint64_t> ids;
    std::vector<uint64_t> forgotten;
    std::vector<uint64_t> dumped;
    std::filesystem::path dumpFolder;
};

// Logs how the full sync drives the rendering at once.
class LoggingImmediateRenderer final : public ImmediateRenderer {
public:
    explicit LoggingImmediateRenderer(std::vector<std::string>& log) : log_(log) {}
    void beginFrame(Workload& w) override { log_.push_back("render at once " + std::to_string(w.workloadId)); }
    void restartFrame() override { log_.push_back("restart"); }
    void renderPairsUpTo(uint32_t last) override { log_.push_back("render to " + std::to_string(last)); }
    void endFrame() override { log_.push_back("end"); }

private:
    std::vector<std::string>& log_;
};

// A tracker whose hash is the first TMEM byte: equal loads give equal hashes.
class ContentTracker final : public TextureTracker {
public:
    uint64_t requestTile(const std::array<uint8_t, 4096>& tmem, const TileDescriptor&, uint16_t, uint16_t,
                         uint32_t) override {
        return tmem[0] + 1u;
    }
    uint64_t requestTMEMRegion(const std::array<uint8_t, 4096>& tmem, uint32_t, uint32_t, uint16_t, uint16_t,
                               uint32_t) override {
        return tmem[0] + 1u;
    }
    void requestById(uint16_t, uint16_t, uint64_t) override {}
    void forgetReleased(const std::vector<uint64_t>&) override {}
    void dumpTexture(uint64_t hash, const std::array<uint8_t, 4096>&, const TileDescriptor&, uint16_t, uint16_t, uint32_t,
                     const std::filesystem::path&) override {
        dumped.push_back(hash);
    }
    std::vector<uint64_t> dumped;
};

// The cases of the table tests reach into the fixture: its members are public.
class FullSyncTest : public ::testing::Test {
public:
    FullSyncTest() : memory_(0x400000) {
        state_.rdram = RDRAM(memory_.data(), memory_.size());
        state_.userConfig = &user_;
        state_.enhancementConfig = &enhancement_;
        state_.emulatorConfig = &emulator_;
        emulator_.renderToRAM = false;
        rdp().setColorImage(0, 2, 320, kColor);
    }
    RDP& rdp() { return *state_.rdp; }
    // The workload the last full sync handed over.
    const Workload& handedOver() { return state_.workloads->workloads[state_.workloads->lastWorkloadIndex()]; }
    // Tile 0 as 16-bit RGBA, 32 x 32 texels at TMEM 0, masks as given.
    void textureTile(uint8_t masks = 5, uint16_t uls = 0, uint16_t lrs = 31 * 4) {
        rdp().setTile(0, 0, 2, 8, 0, 0, 0, 0, 5, masks, 0, 0);
        rdp().setTileSize(0, uls, 0, lrs, 31 * 4);
    }
    void texturedRect(int16_t dsdx = 1024, int16_t dtdy = 1024) {
        rdp().setCombine(kTexel0Combine);
        rdp().texRect(0, 0, 64, 64, 0, 0, 0, dsdx, dtdy, false);
    }
    uint32_t firstFlags() {
        const Workload& w = handedOver();
        return w.shaderDescriptions.empty() ? 0xFFFFFFFF : w.shaderDescriptions[0].flags;
    }

    std::vector<uint8_t> memory_;
    UserConfiguration user_;
    EnhancementConfiguration enhancement_;
    EmulatorConfiguration emulator_;
    testing::WalkState state_;
};

TEST_F(FullSyncTest, AFrameWithoutDrawsIsHandedOverAndTheExtendedValuesReset) {
    state_.setExtendedFactor(2.0f);
    state_.setRefreshRate(30);
    state_.setRenderToRAM(0);
    state_.setExtendedPixelPair(8, 12);
    state_.setExtendedOpcode(0x12);
    state_.inspectorCamera.enabled = true;
    state_.inspectorCamera.groupIndex = 2;
    state_.fullSync();

    EXPECT_EQ(state_.workloads->lastWorkloadIndex(), 0u);
    const Workload& w = handedOver();
    EXPECT_EQ(w.workloadId, 1u);
    // The workload draws with the free camera as it was at the hand-over.
    EXPECT_TRUE(w.inspectorCamera.enabled);
    EXPECT_EQ(w.inspectorCamera.groupIndex, 2u);
    EXPECT_EQ(w.gameFrameRate, 30u);
    EXPECT_FLOAT_EQ(w.renderScale, 2.0f);
    EXPECT_FLOAT_EQ(w.texcoordPeriod[0], 2.0f);
    EXPECT_FALSE(w.paused);
    EXPECT_FLOAT_EQ(state_.extendedFactor, 1.0f);
    EXPECT_EQ(state_.refreshRate, 0xFFFF);
    EXPECT_EQ(state_.renderToRAM, 0xFF);
    EXPECT_EQ(state_.extendedOpcode, 0);
    EXPECT_FLOAT_EQ(state_.texcoordPeriod[0], 8092.0f);
    EXPECT_EQ(state_.frameCounter, 1u);
    EXPECT_EQ(state_.workload().frameNumber, 0u);  // the next slot, stamped with the frame it starts

    // The next frame without its own rate takes the VI estimate (none yet).
    state_.fullSync();
    EXPECT_EQ(handedOver().workloadId, 2u);
    EXPECT_EQ(handedOver().gameFrameRate, 0u);
}

TEST_F(FullSyncTest, PendingOperationsWithoutAPairOpenOneForTheColourImage) {
    FramebufferOperation operation;
    operation.address = kColor;
    state_.pendingFramebufferOperations.push_back(operation);
    state_.pendingDiscards.push_back(0x300000);
    state_.fullSync();
    const Workload& w = handedOver();
    ASSERT_EQ(w.framebufferPairs.size(), 1u);
    EXPECT_EQ(w.framebufferPairs[0].colorAddress, kColor);
    EXPECT_EQ(w.framebufferPairs[0].colorWidth, 320);
    EXPECT_EQ(w.framebufferPairs[0].endOperations.size(), 1u);
    EXPECT_EQ(w.framebufferPairs[0].discards, std::vector<uint32_t>{0x300000});
    EXPECT_TRUE(state_.pendingFramebufferOperations.empty());
}

TEST_F(FullSyncTest, DrawsGetTheirIndexStartsParametersAndDescriptions) {
    std::vector<ShaderDescription> submitted;
    state_.submitShaderDescription = [&](const ShaderDescription& d) { submitted.push_back(d); };
    rdp().setPrimColor(0, 0, 0xFF000000);
    rdp().texRect(0, 0, 64, 64, 0, 0, 0, 1024, 1024, false);
    rdp().setOtherMode(0x00300000, 0);  // fill mode: drawn, never specialised
    rdp().fillRect(0, 0, 64, 64);
    rdp().setOtherMode(kOneCycle, 0);
    rdp().texRect(0, 0, 32, 32, 0, 0, 0, 1024, 1024, false);
    state_.fullSync();
    const Workload& w = handedOver();
    ASSERT_EQ(w.shaderDescriptions.size(), 3u);
    ASSERT_EQ(w.drawParameters.size(), 3u);
    EXPECT_FLOAT_EQ(w.drawParameters[0].primColor[0], 1.0f);
    const auto& draws = w.framebufferPairs[0].projections[0].drawCalls;
    EXPECT_EQ(draws[0].rasterIndexStart, 0u);
    EXPECT_EQ(draws[1].rasterIndexStart, 6u);
    EXPECT_EQ(draws[2].rasterIndexStart, 12u);
    EXPECT_EQ(submitted.size(), 2u);
    EXPECT_EQ(w.shaderDescriptions[1].otherModeH, 0x00300000u);
}

TEST_F(FullSyncTest, RectanglesAreUpscaledByTheUserSetting) {
    struct Case {
        UserConfiguration::Upscale2D setting;
        int16_t dsdx, dtdy;
        uint32_t extendedFlags;
        bool upscaled;
    } cases[] = {
        {UserConfiguration::Upscale2D::ScaledOnly, 1024, -1024, 0, false},  // 1:1 either way
        {UserConfiguration::Upscale2D::ScaledOnly, 2048, 1024, 0, true},
        {UserConfiguration::Upscale2D::ScaledOnly, 1024, 1024, 1, true},
        {UserConfiguration::Upscale2D::All, 1024, 1024, 0, true},
        {UserConfiguration::Upscale2D::Original, 2048, 2048, 0, false},
        {UserConfiguration::Upscale2D::Original, 1024, 1024, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.setting) * 100 + c.dsdx / 1024 * 10 + static_cast<int>(c.extendedFlags));
        user_.upscale2D = c.setting;
        rdp().extendedFlags = c.extendedFlags;
        state_.markDrawAttribute(DrawAttribute::ExtendedFlags);
        rdp().texRect(0, 0, 64, 64, 0, 0, 0, c.dsdx, c.dtdy, false);
        state_.fullSync();
        EXPECT_EQ((firstFlags() & ShaderFlag::Upscaled) != 0, c.upscaled);
        EXPECT_NE(firstFlags() & ShaderFlag::Rectangle, 0u);
    }
}

TEST_F(FullSyncTest, ShaderFlagsFollowTheModesAndSettings) {
    struct Case {
        const char* name;
        std::function<void(FullSyncTest&)> setup;
        uint32_t mask;
        uint32_t expected;
    } cases[] = {
        {"three-point filtering", [](FullSyncTest&) {}, ShaderFlag::LinearFiltering, 0},
        {"bilinear without three-point", [](FullSyncTest& t) { t.user_.threePointFiltering = false; },
         ShaderFlag::LinearFiltering, ShaderFlag::LinearFiltering},
        {"extended bilinear", [](FullSyncTest& t) { t.rdp().extendedFlags = 2 << 1; }, ShaderFlag::LinearFiltering,
         ShaderFlag::LinearFiltering},
        {"HDR and four samples",
         [](FullSyncTest& t) {
             t.state_.usesHDR = true;
             t.state_.sampleCountShift = 2;
         },
         ShaderFlag::HDR | 3u << ShaderFlag::SampleCountShift, ShaderFlag::HDR | 2u << ShaderFlag::SampleCountShift},
        {"LOD scaled by the option",
         [](FullSyncTest& t) {
             t.enhancement_.scaleLOD = true;
             t.rdp().setOtherMode(1u << 16, 0);
         },
         ShaderFlag::ScaleLOD, ShaderFlag::ScaleLOD},
        {"LOD scaled by the extended flag",
         [](FullSyncTest& t) {
             t.rdp().extendedFlags = 8;
             t.rdp().setOtherMode(1u << 16, 0);
         },
         ShaderFlag::ScaleLOD, ShaderFlag::ScaleLOD},
        {"LOD off", [](FullSyncTest& t) { t.enhancement_.scaleLOD = true; }, ShaderFlag::ScaleLOD, 0},
        {"texel 0 read", [](FullSyncTest&) {}, ShaderFlag::UsesTexel0 | ShaderFlag::UsesTexel1, ShaderFlag::UsesTexel0},
        // One tile clamped in S (mask 0), wrapping in T: its modes stand for both tiles.
        {"one tile", [](FullSyncTest& t) { t.textureTile(0); }, 0xFFu << ShaderFlag::Tile0ModesShift,
         (0x2u << ShaderFlag::Tile0ModesShift) | (0x2u << ShaderFlag::Tile1ModesShift)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user_ = UserConfiguration();
        enhancement_ = EnhancementConfiguration();
        state_.usesHDR = false;
        state_.sampleCountShift = 0;
        rdp().extendedFlags = 0;
        rdp().setOtherMode(kOneCycle, 0);
        textureTile();
        c.setup(*this);
        state_.markDrawAttribute(DrawAttribute::ExtendedFlags);
        texturedRect();
        state_.fullSync();
        EXPECT_EQ(firstFlags() & c.mask, c.expected);
    }
}

TEST(TileShaderFlags, TwoTilesUnderLODAgreeOrAreMarkedDifferent) {
    struct Case {
        const char* name;
        bool lod;
        uint8_t secondFormat;
        uint8_t overflow;
        uint8_t fromFramebuffer;
        uint32_t expected;
        bool sync;
    } cases[] = {
        // Tile 0 clamps in S (mode 2, sampler 7); tile 1 mirrors (mode 1, sampler 4).
        {"LOD off: each tile its own", false, 0, 0, 0,
         2u << ShaderFlag::Tile0ModesShift | 1u << ShaderFlag::Tile1ModesShift | 7u << ShaderFlag::Tile0SamplerShift |
             4u << ShaderFlag::Tile1SamplerShift,
         false},
        {"LOD on, tiles differ", true, 2, 0, 0, ShaderFlag::DifferentTiles, false},
        {"overflow and a framebuffer without its copy", true, 2, 1, 1, ShaderFlag::DifferentTiles | ShaderFlag::TMEMOverflow,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Workload w;
        w.textureTiles.resize(2);
        w.gpuTiles.resize(2);
        w.gpuTiles[0].cms = 2;
        w.gpuTiles[0].nativeSampler = 7;
        w.gpuTiles[1].cms = 1;
        w.gpuTiles[1].nativeSampler = 4;
        w.gpuTiles[1].fmt = c.secondFormat;
        w.textureTiles[1].tmemOverflow = c.overflow;
        w.textureTiles[1].fromFramebuffer = c.fromFramebuffer;
        DrawCall draw;
        draw.textureTileCount = 2;
        draw.otherModeH = c.lod ? 1u << 16 : 0;
        FramebufferPair pair;
        EXPECT_EQ(tileShaderFlags(w, draw, pair), c.expected);
        EXPECT_EQ(pair.syncRequired, c.sync);
    }
    // Agreeing tiles under LOD repeat tile 0's modes and sampler.
    Workload w;
    w.textureTiles.resize(2);
    w.gpuTiles.resize(2);
    for (GpuTile& tile : w.gpuTiles) {
        tile.cms = 2;
        tile.nativeSampler = 7;
    }
    DrawCall draw;
    draw.textureTileCount = 2;
    draw.otherModeH = 1u << 16;
    FramebufferPair pair;
    EXPECT_EQ(tileShaderFlags(w, draw, pair), 2u << ShaderFlag::Tile0ModesShift | 2u << ShaderFlag::Tile1ModesShift |
                                                  7u << ShaderFlag::Tile0SamplerShift | 7u << ShaderFlag::Tile1SamplerShift);
}

TEST_F(FullSyncTest, TheTextureFilterOptionPointSamplesHalfScaleRectangles) {
    setTextureFilterOption(true);
    rdp().setOtherMode(0x2000, 0);  // bilinear
    texturedRect(512, 1024);
    state_.fullSync();
    setTextureFilterOption(false);
    EXPECT_EQ(handedOver().shaderDescriptions[0].otherModeH & 0x3000, 0u);
    EXPECT_EQ(handedOver().framebufferPairs[0].projections[0].drawCalls[0].otherModeH & 0x3000, 0x2000u);
}

TEST(BlenderAnalysis, FastPathsAndApproximations) {
    struct Case {
        const char* name;
        uint32_t otherModeH, otherModeL;
        bool fastPath;
        uint32_t approximation;
    } cases[] = {
        {"one cycle without force blend", kOneCycle, blend(0, kFramebuffer, kCombinedAlpha, kCombined, kOne), true, 0},
        {"copy mode", kCopy, kForceBlend | blend(0, kFramebuffer, kCombinedAlpha, kCombined, kOne), true, 0},
        {"passthrough", kOneCycle, kForceBlend | blend(0, kFramebuffer, kZero, kCombined, kOne), true, 0},
        {"alpha blend", kOneCycle, kForceBlend | blend(0, kCombined, kCombinedAlpha, kFramebuffer, kOneMinusA), true, 0},
        {"overflow reading the framebuffer", kOneCycle,
         kForceBlend | blend(0, kFramebuffer, kCombinedAlpha, kCombined, kOne), false, 0},
        {"overflow without the framebuffer", kOneCycle, kForceBlend | blend(0, kBlendColor, kShadeAlpha, kCombined, kOne),
         true, 0},
        {"second cycle adds the framebuffer", kTwoCycle,
         kForceBlend | blend(0, kCombined, kCombinedAlpha, kCombined, kOneMinusA) |
             blend(1, kFramebuffer, kCombinedAlpha, kCombined, kOne),
         false, 0},
        {"both cycles blend the framebuffer", kTwoCycle,
         kForceBlend | blend(0, kCombined, kCombinedAlpha, kFramebuffer, kOneMinusA) |
             blend(1, kCombined, kCombinedAlpha, kFramebuffer, kOneMinusA),
         false, 1},
        {"fog then the framebuffer", kTwoCycle,
         kForceBlend | blend(0, kBlendColor, kFogAlpha, kFramebuffer, kOneMinusA) |
             blend(1, kCombined, kShadeAlpha, kFramebuffer, kOneMinusA),
         false, 2},
        {"two cycles, only the first used", kTwoCycle,
         blend(0, kCombined, kCombinedAlpha, kCombined, kOneMinusA) |
             blend(1, kFramebuffer, kCombinedAlpha, kCombined, kOne),
         true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BlenderAnalysis result = analyzeBlender(c.otherModeH, c.otherModeL);
        EXPECT_EQ(result.fastPath, c.fastPath);
        EXPECT_EQ(result.approximation, c.approximation);
    }
}

TEST_F(FullSyncTest, BlenderAndTileMessagesOnlyInDeveloperMode) {
    for (const bool developer : {false, true}) {
        SCOPED_TRACE(developer);
        user_.developerMode = developer;
        // A clamped tile (mask 0) whose left edge lies right of its right edge.
        textureTile(0, 40, 20);
        rdp().setOtherMode(kOneCycle, kForceBlend | blend(0, kFramebuffer, kCombinedAlpha, kCombined, kOne));
        texturedRect();
        // Approximation 1: no message.
        rdp().setOtherMode(kTwoCycle, kForceBlend | blend(0, kCombined, kCombinedAlpha, kFramebuffer, kOneMinusA) |
                                          blend(1, kCombined, kCombinedAlpha, kFramebuffer, kOneMinusA));
        rdp().texRect(0, 0, 64, 64, 0, 0, 0, 1024, 1024, false);
        state_.fullSync();
        std::vector<std::string> messages;
        for (const WorkloadMessage& m : handedOver().messages) messages.push_back(m.text.substr(0, 40));
        const std::vector<std::string> expected = developer
                                                      ? std::vector<std::string>{"Texture tile #0: The tile uses horizonta",
                                                                                 "Texture tile #1: The tile uses horizonta",
                                                                                 "Unable to provide a fast rendering path "}
                                                      : std::vector<std::string>{};
        EXPECT_EQ(messages, expected);
        if (developer) {
            EXPECT_EQ(handedOver().messages[2].kind, 2u);
            EXPECT_EQ(handedOver().messages[2].values[2], 0u);  // pair, projection and draw 0
        }
    }
}

TEST_F(FullSyncTest, ATileCopyNarrowerThanTheSampledRangeFallsBackToTMEM) {
    // The rectangle samples 16 texels of each axis.
    for (const uint16_t copyWidth : {8, 64}) {
        SCOPED_TRACE(copyWidth);
        textureTile();
        texturedRect();
        state_.flush();
        TextureTile& tile = state_.workload().textureTiles.at(0);
        tile.usesTileCopy = 1;
        tile.textureId = 77;
        tile.tileCopyWidth = copyWidth;
        tile.tileCopyHeight = 64;
        tile.tmemOverflow = 1;
        state_.fullSync();
        const TextureTile& done = handedOver().textureTiles.at(0);
        EXPECT_EQ(done.usesTileCopy, copyWidth >= 16 ? 1 : 0);
        if (copyWidth >= 16) {
            EXPECT_EQ(done.tmemOverflow, 0);
        }
    }
}

TEST_F(FullSyncTest, EachDrawsTexturesSeeTheTMEMOfTheLoadsBeforeIt) {
    RecordingTracker tracker;
    state_.textureTracker = &tracker;
    for (uint32_t i = 0; i < 0x2000; ++i) memory_[0x10000 + i] = static_cast<uint8_t>(i * 7 + 3);
    // Two draws, each after a load of its own part of the image; the second
    // tile samples more than TMEM holds (mask 12).
    rdp().setTextureImage(0, 2, 32, 0x10000);
    textureTile();
    rdp().loadTile(0, 0, 0, 31 * 4, 15 * 4);
    texturedRect();
    rdp().setTextureImage(0, 2, 32, 0x11000);
    rdp().setTile(0, 0, 2, 8, 0, 0, 0, 0, 5, 12, 0, 0);
    rdp().setTileSize(0, 0, 0, 4095 * 4, 31 * 4);
    rdp().loadTile(0, 0, 0, 31 * 4, 15 * 4);
    rdp().texRect(0, 0, 32, 32, 0, 0, 0, 1024, 1024, false);
    state_.fullSync();

    // The same loads executed on their own give the TMEM each request saw.
    testing::WalkState reference;
    reference.rdram = state_.rdram;
    const Workload& w = handedOver();
    ASSERT_EQ(w.loadOperations.size(), 2u);
    ASSERT_EQ(tracker.seen.size(), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        reference.rdp->executeLoad(w.loadOperations[i]);
        EXPECT_EQ(tracker.seen[i], reference.rdp->tmem) << i;
    }
    EXPECT_EQ(tracker.regions[0], (std::pair<uint32_t, uint32_t>{0, 0}));
    EXPECT_EQ(tracker.regions[1], (std::pair<uint32_t, uint32_t>{0, 4096}));
    EXPECT_EQ(w.textureTiles[0].textureId, 1u);
    EXPECT_EQ(w.textureTiles[1].textureId, 1002u);

    // Released textures are forgotten by the tracker.
    state_.collectReleasedTextures = [](std::vector<uint64_t>& released) {
        released = {5, 6};
        return true;
    };
    state_.fullSync();
    EXPECT_EQ(tracker.forgotten, (std::vector<uint64_t>{5, 6}));
}

TEST_F(FullSyncTest, AReinterpretationKeyIsMadeOncePerFrame) {
    textureTile();
    texturedRect();
    state_.markDrawAttribute(DrawAttribute::Texture);  // the second draw takes its own tile record
    texturedRect();
    state_.flush();
    for (TextureTile& tile : state_.workload().textureTiles) {
        tile.usesTileCopy = 1;
        tile.reinterpret = 1;
        tile.textureId = 9;
        tile.tileCopyWidth = 32;
        tile.tileCopyHeight = 32;
        tile.tileCopySiz = 3;
    }
    state_.fullSync();
    const Workload& w = handedOver();
    ASSERT_EQ(w.textureTiles.size(), 2u);
    EXPECT_EQ(w.textureTiles[0].textureId, w.textureTiles[1].textureId);
    EXPECT_NE(w.textureTiles[0].textureId, 9u);
    EXPECT_EQ(w.framebufferPairs[0].endOperations.size(), 1u);
    EXPECT_EQ(w.framebufferPairs[0].endOperations[0].kind, FramebufferOperation::ReinterpretTile);
}

TEST_F(FullSyncTest, FramesReadBackAreRenderedAtOnce) {
    std::vector<std::string> calls;
    state_.immediateRenderer = std::make_unique<LoggingImmediateRenderer>(calls);
    auto rendered = [&] { return std::count(calls.begin(), calls.end(), "render at once 0"); };
    state_.fullSync();
    EXPECT_EQ(rendered(), 0);
    state_.setRenderToRAM(1);
    state_.fullSync();
    EXPECT_EQ(rendered(), 1);
    // An 8-bit colour image is read back whatever the setting.
    rdp().setColorImage(0, 1, 320, kColor);
    rdp().setOtherMode(0x00300000, 0);
    rdp().fillRect(0, 0, 64, 64);
    state_.fullSync();
    EXPECT_EQ(rendered(), 2);
}

TEST_F(FullSyncTest, ADumpFolderDumpsEachHashOnce) {
    ContentTracker tracker;
    state_.textureTracker = &tracker;
    // Three draws over images at three addresses, two of them equal: 0x11 0x11 0x22.
    const uint8_t images[3] = {0x11, 0x11, 0x22};
    for (uint32_t i = 0; i < 3; ++i) std::fill_n(memory_.begin() + 0x10000 + i * 0x1000, 0x800, images[i]);
    textureTile();
    auto drawAll = [&] {
        for (uint32_t i = 0; i < 3; ++i) {
            rdp().setTextureImage(0, 2, 32, 0x10000 + i * 0x1000);
            rdp().loadTile(0, 0, 0, 31 * 4, 15 * 4);
            texturedRect();
        }
        state_.fullSync();
    };
    drawAll();
    EXPECT_TRUE(tracker.dumped.empty());  // no folder: no dump

    state_.textureDumpFolder = "dumps";
    drawAll();
    drawAll();
    EXPECT_EQ(tracker.dumped, (std::vector<uint64_t>{0x12, 0x23}));
    EXPECT_EQ(state_.dumpedTextureHashes, (std::set<uint64_t>{0x12, 0x23}));
}

TEST_F(FullSyncTest, TheFramesBuffersAreUploadedBeforeTheHandOver) {
    std::vector<std::string> calls;
    state_.uploadDrawData = [&](Workload& w) { calls.push_back("upload " + std::to_string(w.shaderDescriptions.size())); };
    state_.setupVertexJob = [&](Workload&) { calls.push_back("vertex job"); };
    state_.recordIndexCounts = [&](Workload&) { calls.push_back("index counts"); };
    state_.finishUploads = [&] { calls.push_back("finish uploads"); };
    state_.immediateRenderer = std::make_unique<LoggingImmediateRenderer>(calls);
    rdp().setOtherMode(0x00300000, 0);
    rdp().fillRect(0, 0, 64, 64);
    state_.fullSync();
    EXPECT_EQ(calls, (std::vector<std::string>{"upload 1", "index counts", "finish uploads"}));

    calls.clear();
    state_.setRenderToRAM(1);
    state_.fullSync();
    // Rendered at once before it gets its id: the workload thread never sees it half done.
    EXPECT_EQ(calls, (std::vector<std::string>{"upload 0", "vertex job", "index counts", "render at once 0", "render to 0",
                                               "end"}));
    EXPECT_EQ(state_.checkFramebuffers, 1);

    // A frame that asks to be rendered at once with nothing to render it still
    // reaches the GPU before the hand-over, without a vertex job of its own.
    calls.clear();
    state_.immediateRenderer.reset();
    state_.setRenderToRAM(1);
    state_.fullSync();
    EXPECT_EQ(calls, (std::vector<std::string>{"upload 0", "index counts", "finish uploads"}));
}

TEST_F(FullSyncTest, LightsAreEstimatedForPerspectiveProjectionsWhenOn) {
    std::vector<uint32_t> estimated;
    state_.estimateLight = [&](Projection& projection) { estimated.push_back(projection.kind); };
    Workload& w = state_.workload();
    w.addFramebufferPair(kColor, 0, 2, 320, 0);
    w.framebufferPairs[0].addProjection(Projection::Perspective, 0);
    w.framebufferPairs[0].addProjection(Projection::Rectangle, 0);
    w.framebufferPairs[0].addProjection(Projection::Perspective, 1);
    state_.fullSync();
    EXPECT_TRUE(estimated.empty());

    state_.lightEstimation = true;
    Workload& next = state_.workload();
    next.addFramebufferPair(kColor, 0, 2, 320, 0);
    next.framebufferPairs[0].addProjection(Projection::Perspective, 0);
    next.framebufferPairs[0].addProjection(Projection::Rectangle, 0);
    state_.fullSync();
    EXPECT_EQ(estimated, (std::vector<uint32_t>{Projection::Perspective}));
}

TEST_F(FullSyncTest, PresentEarlyShowsTheNewestPairARecentVIScans) {
    enhancement_.presentationMode = EnhancementConfiguration::Presentation::PresentEarly;
    // The addresses the screen updates forced by the full sync presented.
    std::vector<uint32_t> shown;
    auto collectShown = [&](uint64_t presentsBefore) {
        if (state_.presentCounter == presentsBefore) return;
        const PresentRecord& record = state_.presents->records[state_.presents->lastIndex()];
        shown.push_back(record.vi.framebufferAddress());
    };
    // The VI scanned 0x200000 two updates ago and scans 0x100000 now (16-bit, 320 wide).
    state_.viSnapshots.push(testing::visiblePicture(0x200000), 320);
    state_.viSnapshots.push(testing::visiblePicture(0x100000), 320);
    ASSERT_EQ(state_.viSnapshots.latest().framebufferAddress(), 0x100000u);

    struct Case {
        std::vector<uint32_t> pairs;  // colour addresses, 320 wide and 16-bit unless 0x300000 (640 wide)
        bool rdramView;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {{0x100000, 0x200000}, false, {0x200000}},  // the newest pair a recent VI scans
        {{0x200000, 0x100000}, false, {0x100000}},
        {{0x100000, 0x300000}, false, {0x100000}},  // a pair no VI scans is passed over
        {{0x300000}, false, {}},
        {{0x100000}, true, {}},  // the present thread shows RDRAM itself
    };
    for (const Case& c : cases) {
        shown.clear();
        std::atomic<bool> rdramView{c.rdramView};
        state_.rdramViewSwitch = &rdramView;
        rdp().setOtherMode(0x00300000, 0);
        for (uint32_t address : c.pairs) {
            rdp().setColorImage(0, 2, address == 0x300000 ? 640 : 320, address);
            rdp().fillRect(0, 0, 64, 64);
        }
        const uint64_t presentsBefore = state_.presentCounter;
        state_.fullSync();
        collectShown(presentsBefore);
        EXPECT_EQ(shown, c.expected) << c.pairs.size() << " " << c.rdramView;
        state_.rdramViewSwitch = nullptr;
    }
}

// Both rings: the hand-over blocks while every free slot is taken and goes on
// as soon as the consumer completes one.
template <typename Ring>
void checkHandOver(Ring& ring, uint32_t freeSlots, uint32_t firstTaken) {
    ring.attachConsumer();
    for (uint32_t i = 0; i < freeSlots; ++i) ring.advance();
    std::atomic<bool> handedOver{false};
    std::thread producer([&] {
        ring.advance();
        handedOver = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(handedOver.load());
    uint32_t index = 99;
    ASSERT_TRUE(ring.takeNext(index));
    EXPECT_EQ(index, firstTaken);
    ring.complete();
    producer.join();
    EXPECT_TRUE(handedOver.load());
    EXPECT_EQ(ring.lastIndex(), freeSlots);
    EXPECT_TRUE(ring.newerWaits());
    ring.stop();
    EXPECT_FALSE(ring.takeNext(index));
}

TEST(HandOverRing, TheWorkloadHandOverWaitsForTheConsumerToFreeASlot) {
    WorkloadRing ring;
    EXPECT_EQ(ring.lastWorkloadIndex(), 3u);  // nothing written yet: slot 0 follows slot 3
    checkHandOver(ring, 2, 0);
}

TEST(HandOverRing, ThePresentHandOverWaitsForTheConsumerToFreeASlot) {
    PresentRing ring;
    checkHandOver(ring, 3, 0);
}

TEST(HandOverRing, RepeatingMakesTheLastSlotTheNextAgain) {
    WorkloadRing ring;
    ring.attachConsumer();
    ring.advanceToNextWorkload();
    uint32_t index = 99;
    ASSERT_TRUE(ring.takeNext(index));
    EXPECT_EQ(index, 0u);
    ring.repeatLastWorkload();
    ASSERT_TRUE(ring.takeNext(index));
    EXPECT_EQ(index, 0u);
}

}  // namespace
}  // namespace Vexa
