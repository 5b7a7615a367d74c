// The shader library on Mesa's software Vulkan device under validation (any
// message fails the test): which entries `create` and `setup` make, with which
// target formats and sample counts, the sampler table, and the holders' sets.
#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "descriptor_sets.h"
#include "pass_through_device.h"
#include "shader_cache.h"
#include "shader_library.h"
#include "vulkan_test_support.h"

namespace Vexa {
namespace {

using vorne::RenderFormat;

struct EntryCase {
    const char* name;
    ShaderRecord ShaderLibrary::*entry;
};

// Every entry either table makes whatever the multisampling.
const std::vector<EntryCase>& alwaysMade() {
    static const std::vector<EntryCase> entries = {
        {"bicubicScaling", &ShaderLibrary::bicubicScaling},
        {"boxFilter", &ShaderLibrary::boxFilter},
        {"lightingCompose", &ShaderLibrary::lightingCompose},
        {"fbChangesClear", &ShaderLibrary::fbChangesClear},
        {"fbChangesDrawColor", &ShaderLibrary::fbChangesDrawColor},
        {"fbChangesDrawDepth", &ShaderLibrary::fbChangesDrawDepth},
        {"fbChangesCompare", &ShaderLibrary::fbChangesCompare},
        {"fbChangesFull", &ShaderLibrary::fbChangesFull},
        {"fbReinterpret", &ShaderLibrary::fbReinterpret},
        {"rdramWrite", &ShaderLibrary::rdramWrite},
        {"rdramWriteDirect", &ShaderLibrary::rdramWriteDirect},
        {"rdramWriteDirectMS", &ShaderLibrary::rdramWriteDirectMS},
        {"textureResample", &ShaderLibrary::textureResample},
        {"histogramAverage", &ShaderLibrary::histogramAverage},
        {"histogramClear", &ShaderLibrary::histogramClear},
        {"histogramSet", &ShaderLibrary::histogramSet},
        {"idle", &ShaderLibrary::idle},
        {"luminanceHistogram", &ShaderLibrary::luminanceHistogram},
        {"rayTracingPostProcess", &ShaderLibrary::rayTracingPostProcess},
        {"rspModify", &ShaderLibrary::rspModify},
        {"rspProcess", &ShaderLibrary::rspProcess},
        {"rspSmoothNormal", &ShaderLibrary::rspSmoothNormal},
        {"rspVertexTestZ", &ShaderLibrary::rspVertexTestZ},
        {"rspVertexTestZMS", &ShaderLibrary::rspVertexTestZMS},
        {"rspWorld", &ShaderLibrary::rspWorld},
        {"renderTargetCopyDepth", &ShaderLibrary::renderTargetCopyDepth},
        {"renderTargetCopyColor", &ShaderLibrary::renderTargetCopyColor},
        {"textureDecode", &ShaderLibrary::textureDecode},
        {"textureCopy", &ShaderLibrary::textureCopy},
        {"videoInterfaceLinear", &ShaderLibrary::videoInterfaceLinear},
        {"videoInterfaceNearest", &ShaderLibrary::videoInterfaceNearest},
        {"videoInterfacePixelScaling", &ShaderLibrary::videoInterfacePixelScaling},
    };
    return entries;
}

const std::vector<EntryCase>& multisampledOnly() {
    static const std::vector<EntryCase> entries = {
        {"renderTargetCopyColorMS", &ShaderLibrary::renderTargetCopyColorMS},
        {"renderTargetCopyDepthMS", &ShaderLibrary::renderTargetCopyDepthMS},
        {"textureCopyMS", &ShaderLibrary::textureCopyMS},
    };
    return entries;
}

Multisampling samples(uint32_t count) {
    Multisampling multisampling;
    multisampling.sampleCount = count;
    return multisampling;
}

class ShaderLibraryTest : public vorne::test::VulkanTest {
protected:
    void SetUp() override {
        VulkanTest::SetUp();
        recording_ = std::make_unique<test::PassThroughDevice>(*device_);
    }
    void TearDown() override {
        recording_.reset();
        VulkanTest::TearDown();
    }

    std::unique_ptr<test::PassThroughDevice> recording_;
};

TEST_F(ShaderLibraryTest, MultisamplingOffMakesEverySingleSampledEntry) {
    ShaderLibrary library(false, false);
    library.create(interface_.get(), recording_.get());
    library.setup(interface_.get(), recording_.get(), samples(1));
    for (const EntryCase& e : alwaysMade()) {
        SCOPED_TRACE(e.name);
        EXPECT_NE((library.*e.entry).pipeline, nullptr);
        EXPECT_NE((library.*e.entry).layout, nullptr);
    }
    for (const EntryCase& e : multisampledOnly()) {
        EXPECT_EQ((library.*e.entry).pipeline, nullptr) << e.name;
    }
    for (ShaderRecord* e : {&library.fbChangesDrawColor, &library.fbChangesDrawDepth, &library.rayTracingPostProcess}) {
        EXPECT_EQ(recording_->findGraphics(e->pipeline.get())->sampleCount, 1u);
    }
    // The texture arrays of the compose pass need descriptor indexing.
    EXPECT_EQ(library.rayTracingCompose.pipeline != nullptr, device_->get_capabilities().descriptorIndexing);
    for (const std::string& entry : recording_->shaderEntries) {
        EXPECT_TRUE(entry == "VSMain" || entry == "PSMain" || entry == "CSMain") << entry;
    }
}

TEST_F(ShaderLibraryTest, SampleCountChangesReplaceOnlyTheMultisampledCopies) {
    ShaderLibrary library(false, false);
    library.create(interface_.get(), recording_.get());
    library.setup(interface_.get(), recording_.get(), samples(4));
    std::vector<const vorne::RenderPipeline*> four;
    for (const EntryCase& e : multisampledOnly()) {
        SCOPED_TRACE(e.name);
        ASSERT_NE((library.*e.entry).pipeline, nullptr);
        EXPECT_NE((library.*e.entry).layout, nullptr);
        four.push_back((library.*e.entry).pipeline.get());
    }
    EXPECT_EQ(recording_->findGraphics(library.renderTargetCopyColorMS.pipeline.get())->sampleCount, 4u);
    EXPECT_EQ(recording_->findGraphics(library.renderTargetCopyDepthMS.pipeline.get())->sampleCount, 4u);
    EXPECT_EQ(recording_->findGraphics(library.fbChangesDrawColor.pipeline.get())->sampleCount, 4u);
    // The shader resolve writes a single-sampled target.
    EXPECT_EQ(recording_->findGraphics(library.textureCopyMS.pipeline.get())->sampleCount, 1u);
    EXPECT_EQ(recording_->findGraphics(library.renderTargetCopyColor.pipeline.get())->sampleCount, 1u);
    const vorne::RenderPipeline* copyBeforeEight = library.textureCopy.pipeline.get();

    library.setup(interface_.get(), recording_.get(), samples(8));
    std::vector<const vorne::RenderPipeline*> eight;
    for (size_t i = 0; i < multisampledOnly().size(); i++) {
        const ShaderRecord& entry = library.*multisampledOnly()[i].entry;
        EXPECT_NE(entry.pipeline.get(), four[i]) << multisampledOnly()[i].name;
        eight.push_back(entry.pipeline.get());
    }
    EXPECT_EQ(recording_->findGraphics(library.renderTargetCopyDepthMS.pipeline.get())->sampleCount, 8u);
    EXPECT_EQ(library.textureCopy.pipeline.get(), copyBeforeEight);  // made by create only

    library.setup(interface_.get(), recording_.get(), samples(1));
    for (size_t i = 0; i < multisampledOnly().size(); i++) {
        EXPECT_EQ((library.*multisampledOnly()[i].entry).pipeline.get(), eight[i]) << multisampledOnly()[i].name;
    }
    EXPECT_EQ(recording_->findGraphics(library.fbChangesDrawDepth.pipeline.get())->sampleCount, 1u);
}

TEST_F(ShaderLibraryTest, TargetFormatsFollowTheColourPrecision) {
    struct FormatCase {
        const char* name;
        ShaderRecord ShaderLibrary::*entry;
        bool renderTarget;  // else: a fixed format
        RenderFormat fixed;
        RenderFormat depth;
    };
    const FormatCase cases[] = {
        {"textureCopy", &ShaderLibrary::textureCopy, true, {}, RenderFormat::UNKNOWN},
        {"fbChangesDrawColor", &ShaderLibrary::fbChangesDrawColor, true, {}, RenderFormat::UNKNOWN},
        {"fbChangesDrawDepth", &ShaderLibrary::fbChangesDrawDepth, true, {}, RenderFormat::D32_FLOAT},
        {"renderTargetCopyColor", &ShaderLibrary::renderTargetCopyColor, true, {}, RenderFormat::UNKNOWN},
        {"renderTargetCopyDepth", &ShaderLibrary::renderTargetCopyDepth, true, {}, RenderFormat::D32_FLOAT},
        {"rayTracingPostProcess", &ShaderLibrary::rayTracingPostProcess, true, {}, RenderFormat::UNKNOWN},
        {"lightingCompose", &ShaderLibrary::lightingCompose, false, RenderFormat::R32G32B32A32_FLOAT, RenderFormat::UNKNOWN},
        {"videoInterfaceLinear", &ShaderLibrary::videoInterfaceLinear, false, RenderFormat::B8G8R8A8_UNORM,
         RenderFormat::UNKNOWN},
        {"videoInterfaceNearest", &ShaderLibrary::videoInterfaceNearest, false, RenderFormat::B8G8R8A8_UNORM,
         RenderFormat::UNKNOWN},
        {"videoInterfacePixelScaling", &ShaderLibrary::videoInterfacePixelScaling, false, RenderFormat::B8G8R8A8_UNORM,
         RenderFormat::UNKNOWN},
    };
    for (bool hdr : {false, true}) {
        ShaderLibrary library(hdr, false);
        library.create(interface_.get(), recording_.get());
        library.setup(interface_.get(), recording_.get(), samples(1));
        const RenderFormat target = hdr ? RenderFormat::R16G16B16A16_UNORM : RenderFormat::R8G8B8A8_UNORM;
        for (const FormatCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (hdr ? " HDR" : ""));
            const auto* record = recording_->findGraphics((library.*c.entry).pipeline.get());
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->colorFormat, c.renderTarget ? target : c.fixed);
            EXPECT_EQ(record->depthFormat, c.depth);
            EXPECT_EQ(record->depthWrite, c.depth != RenderFormat::UNKNOWN);
        }
        EXPECT_TRUE(recording_->findGraphics(library.lightingCompose.pipeline.get())->blend);
        EXPECT_FALSE(recording_->findGraphics(library.textureCopy.pipeline.get())->blend);
    }
}

TEST_F(ShaderLibraryTest, SamplersFollowTheSamplerTable) {
    using Mode = vorne::RenderTextureAddressMode;
    ShaderLibrary library(false, false);
    library.create(interface_.get(), recording_.get());
    // Nearest first, then linear; each set in member order.
    ASSERT_EQ(recording_->samplers.size(), 20u);
    const Mode modes[3] = {Mode::WRAP, Mode::MIRROR, Mode::CLAMP};
    for (size_t i = 0; i < 20; i++) {
        SCOPED_TRACE(i);
        const vorne::RenderSamplerDesc& d = recording_->samplers[i];
        const bool linear = i >= 10;
        const size_t member = i % 10;
        const vorne::RenderFilter filter = linear ? vorne::RenderFilter::LINEAR : vorne::RenderFilter::NEAREST;
        EXPECT_EQ(d.minFilter, filter);
        EXPECT_EQ(d.magFilter, filter);
        EXPECT_EQ(d.mipmapMode, vorne::RenderMipmapMode::LINEAR);
        EXPECT_EQ(d.addressU, member == 9 ? Mode::BORDER : modes[member / 3]);
        EXPECT_EQ(d.addressV, member == 9 ? Mode::BORDER : modes[member % 3]);
        EXPECT_EQ(d.addressW, Mode::CLAMP);
        EXPECT_EQ(d.mipLODBias, -0.25f);
        EXPECT_EQ(d.maxAnisotropy, 16u);
        // Not for the border pair, which only the video output samples.
        EXPECT_EQ(d.anisotropyEnabled, linear && member != 9);
        EXPECT_FALSE(d.comparisonEnabled);
        EXPECT_EQ(d.comparisonFunc, vorne::RenderComparisonFunction::NEVER);
        EXPECT_EQ(d.borderColor, vorne::RenderBorderColor::OPAQUE_BLACK);
        EXPECT_EQ(d.minLOD, 0.0f);
        EXPECT_EQ(d.maxLOD, FLT_MAX);
        EXPECT_EQ(d.shaderVisibility, vorne::RenderShaderVisibility::ALL);
    }
    EXPECT_NE(library.nearestSamplers.borderBorder, nullptr);
    EXPECT_NE(library.linearSamplers.wrapWrap, nullptr);
}

bool sameDescription(const vorne::RenderDescriptorSetDesc& a, const vorne::RenderDescriptorSetDesc& b) {
    if (a.descriptorRangesCount != b.descriptorRangesCount || a.lastRangeIsBoundless != b.lastRangeIsBoundless ||
        a.boundlessRangeSize != b.boundlessRangeSize) {
        return false;
    }
    for (uint32_t i = 0; i < a.descriptorRangesCount; i++) {
        const vorne::DescriptorRangeDesc& x = a.descriptorRanges[i];
        const vorne::DescriptorRangeDesc& y = b.descriptorRanges[i];
        if (x.type != y.type || x.count != y.count || x.binding != y.binding ||
            (x.immutableSampler == nullptr) != (y.immutableSampler == nullptr) ||
            (x.immutableSampler != nullptr && x.immutableSampler[0] != y.immutableSampler[0])) {
            return false;
        }
    }
    return true;
}

TEST_F(ShaderLibraryTest, HoldersWithADeviceDescribeTheSameSetAndOwnIt) {
    ShaderLibrary library(false, false);
    library.create(interface_.get(), device_.get());
    vorne::RenderDevice* device = device_.get();
    auto check = [](const DescriptorSetHolder& withDevice, const DescriptorSetHolder& without) {
        EXPECT_TRUE(sameDescription(withDevice.description(), without.description()));
        EXPECT_NE(withDevice.set, nullptr);
        EXPECT_EQ(without.set, nullptr);
    };
    check(RDRAMUploadDecodeDescriptorSet(device), RDRAMUploadDecodeDescriptorSet(nullptr));
    check(VertexProcessorInputDescriptorSet(device), VertexProcessorInputDescriptorSet(nullptr));
    check(RasterDrawDescriptorSet(library, false, device), RasterDrawDescriptorSet(library, false, nullptr));
    check(FramebufferPairDescriptorSet(device), FramebufferPairDescriptorSet(nullptr));
    check(VIOutputDescriptorSet(library.nearestSamplers.borderBorder.get(), device),
          VIOutputDescriptorSet(library.nearestSamplers.borderBorder.get(), nullptr));
    check(PostProcessDescriptorSet(library, device), PostProcessDescriptorSet(library, nullptr));

    // The raster set embeds the library's nine addressed samplers of each filter.
    const RasterDrawDescriptorSet raster(library, false, nullptr);
    const auto linear = library.linearSamplers.addressed();
    const auto nearest = library.nearestSamplers.addressed();
    for (uint32_t i = 0; i < 9; i++) {
        EXPECT_EQ(raster.description().descriptorRanges[6 + i].immutableSampler[0], linear[i]);
        EXPECT_EQ(raster.description().descriptorRanges[15 + i].immutableSampler[0], nearest[i]);
    }
}

TEST_F(ShaderLibraryTest, MultisamplingChangeRebuildsLibraryAndCache) {
    ShaderLibrary library(false, false);
    library.create(interface_.get(), device_.get());
    library.setup(interface_.get(), device_.get(), samples(1));
    const auto [compilers, pipelines] = ShaderCache::threadCounts(4);
    ShaderCache cache(compilers, pipelines);
    const vorne::RenderShaderFormat format = interface_->get_capabilities().shaderFormat;
    cache.setup(device_.get(), format, &library, samples(1));
    cache.submitShaderDescription({1, 2, 3, 4, 5});
    const RasterUbershader* before = cache.getUbershader();
    ASSERT_NE(before, nullptr);

    // The order the application follows when the antialiasing level changes.
    cache.waitForIdle();
    cache.clear();
    library.setup(interface_.get(), device_.get(), samples(4));
    cache.setup(device_.get(), format, &library, samples(4));
    cache.stopUbershaderThreads();
    EXPECT_NE(library.renderTargetCopyColorMS.pipeline, nullptr);
    EXPECT_NE(cache.getUbershader(), nullptr);
    EXPECT_EQ(cache.compiledShaderCount(), 0u);
}

}  // namespace
}  // namespace Vexa
