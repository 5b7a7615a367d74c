// Recording and running work through vorne on a real driver, under validation:
// clears, draws, dispatches, copies, descriptor sets, framebuffers and timestamps.
#include <atomic>
#include <cstring>

#include "shaders/fill_comp.h"
#include "shaders/triangle_frag.h"
#include "shaders/triangle_vert.h"
#include "vorne/render_builders.h"
#include "vorne/vulkan/vulkan_commands.h"
#include "vorne/vulkan/vulkan_descriptors.h"
#include "vorne/vulkan/vulkan_pipelines.h"
#include "vorne/vulkan/vulkan_resources.h"
#include "vulkan_test_support.h"

namespace vorne {
namespace {

using test::capture_stderr;
using test::read_words;
using test::record_texture_readback;
using test::Submitter;
using test::TableHook;

constexpr uint32_t kSize = 32;

uint32_t rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

RenderTextureDesc target_desc(uint32_t size = kSize, RenderFormat format = RenderFormat::R8G8B8A8_UNORM,
                              RenderTextureFlags flags = RenderTextureFlags::RENDER_TARGET) {
    RenderTextureDesc desc;
    desc.dimension = RenderTextureDimension::TEXTURE_2D;
    desc.width = size;
    desc.height = size;
    desc.format = format;
    desc.flags = flags;
    return desc;
}

RenderBufferDesc buffer_desc(uint64_t size, RenderHeapType heap, RenderBufferFlags flags) {
    RenderBufferDesc desc;
    desc.size = size;
    desc.heapType = heap;
    desc.flags = flags;
    return desc;
}

std::unique_ptr<RenderFramebuffer> framebuffer_for(RenderDevice& device, const RenderTexture* color,
                                                   const RenderTexture* depth = nullptr) {
    RenderFramebufferDesc desc;
    desc.colorAttachments = color != nullptr ? &color : nullptr;
    desc.colorAttachmentsCount = color != nullptr ? 1 : 0;
    desc.depthAttachment = depth;
    return device.create_framebuffer(desc);
}

// Counts the render passes a device's command lists begin.
std::atomic<int> g_renderPassBegins{0};
PFN_vkCmdBeginRenderPass g_beginRenderPass = nullptr;
void VKAPI_PTR counting_begin_render_pass(VkCommandBuffer buffer, const VkRenderPassBeginInfo* info,
                                          VkSubpassContents contents) {
    g_renderPassBegins++;
    g_beginRenderPass(buffer, info, contents);
}

// Keeps the last buffer-to-image region recorded.
VkBufferImageCopy g_lastUpload = {};
PFN_vkCmdCopyBufferToImage g_copyBufferToImage = nullptr;
void VKAPI_PTR recording_copy_buffer_to_image(VkCommandBuffer buffer, VkBuffer src, VkImage dst, VkImageLayout layout,
                                              uint32_t count, const VkBufferImageCopy* regions) {
    g_lastUpload = regions[0];
    g_copyBufferToImage(buffer, src, dst, layout, count, regions);
}

// Keeps the descriptor writes made.
struct RecordedWrite {
    uint32_t binding;
    uint32_t element;
    VkDescriptorType type;
    VkDeviceSize offset;
    VkDeviceSize range;
};
std::vector<RecordedWrite> g_writes;
PFN_vkUpdateDescriptorSets g_updateDescriptorSets = nullptr;
void VKAPI_PTR recording_update_descriptor_sets(VkDevice device, uint32_t count, const VkWriteDescriptorSet* writes,
                                                uint32_t copyCount, const VkCopyDescriptorSet* copies) {
    for (uint32_t i = 0; i < count; i++) {
        RecordedWrite w = {writes[i].dstBinding, writes[i].dstArrayElement, writes[i].descriptorType, 0, 0};
        if (writes[i].pBufferInfo != nullptr) {
            w.offset = writes[i].pBufferInfo->offset;
            w.range = writes[i].pBufferInfo->range;
        }
        g_writes.push_back(w);
    }
    g_updateDescriptorSets(device, count, writes, copyCount, copies);
}

class RenderingTest : public test::VulkanTest {
protected:
    void SetUp() override {
        VulkanTest::SetUp();
        if (device_ != nullptr) {
            submitter_ = std::make_unique<Submitter>(*device_);
        }
    }
    void TearDown() override {
        submitter_.reset();
        VulkanTest::TearDown();
    }

    RenderCommandList& list() { return *submitter_->list; }

    std::unique_ptr<RenderShader> shader(const uint32_t* words, size_t bytes) {
        return device_->create_shader(words, bytes, "main", RenderShaderFormat::SPIRV);
    }

    std::unique_ptr<Submitter> submitter_;
};

TEST_F(RenderingTest, ClearReadsBackTheExpectedPixels) {
    std::unique_ptr<RenderTexture> target = device_->create_texture(target_desc());
    std::unique_ptr<RenderFramebuffer> framebuffer = framebuffer_for(*device_, target.get());
    EXPECT_EQ(framebuffer->get_width(), kSize);
    EXPECT_EQ(framebuffer->get_height(), kSize);

    list().begin();
    const RenderTextureBarrier toTarget = {target.get(), RenderTextureLayout::COLOR_WRITE};
    list().barriers(RenderBarrierStages::GRAPHICS, nullptr, 0, &toTarget, 1);
    list().set_framebuffer(framebuffer.get());
    list().clear_color(0, {1.0f, 0.0f, 0.0f, 1.0f});
    const RenderRect square = {8, 8, 16, 16};
    list().clear_color(0, {0.0f, 0.0f, 1.0f, 1.0f}, &square, 1);
    std::unique_ptr<RenderBuffer> readback = record_texture_readback(*device_, list(), *target);
    submitter_->run();

    const std::vector<uint32_t> pixels = read_words(*readback, kSize * kSize);
    ASSERT_EQ(pixels.size(), kSize * kSize);
    for (uint32_t y = 0; y < kSize; y++) {
        for (uint32_t x = 0; x < kSize; x++) {
            const bool inSquare = x >= 8 && x < 16 && y >= 8 && y < 16;
            ASSERT_EQ(pixels[y * kSize + x], inSquare ? rgba(0, 0, 255, 255) : rgba(255, 0, 0, 255)) << x << "," << y;
        }
    }
}

struct TrianglePipeline {
    std::unique_ptr<RenderShader> vertex, pixel;
    std::unique_ptr<RenderPipelineLayout> layout;
    std::unique_ptr<RenderPipeline> pipeline;
};

TrianglePipeline make_triangle_pipeline(RenderDevice& device) {
    TrianglePipeline p;
    p.vertex = device.create_shader(k_triangle_vert, sizeof(k_triangle_vert), "main", RenderShaderFormat::SPIRV);
    p.pixel = device.create_shader(k_triangle_frag, sizeof(k_triangle_frag), nullptr, RenderShaderFormat::SPIRV);
    PipelineLayoutBuilder builder;
    builder.begin();
    builder.add_push_constant(0, 0, 0, 16, RenderShaderStageFlags::PIXEL);
    builder.end();
    p.layout = device.create_pipeline_layout(builder.layoutDesc);

    const RenderInputSlot slot = {0, 8, RenderInputSlotClassification::PER_VERTEX_DATA};
    RenderInputElement element;
    element.location = 0;
    element.format = RenderFormat::R32G32_FLOAT;
    RenderGraphicsPipelineDesc desc;
    desc.pipelineLayout = p.layout.get();
    desc.vertexShader = p.vertex.get();
    desc.pixelShader = p.pixel.get();
    desc.renderTargetFormat[0] = RenderFormat::R8G8B8A8_UNORM;
    desc.renderTargetCount = 1;
    desc.inputSlots = &slot;
    desc.inputSlotsCount = 1;
    desc.inputElements = &element;
    desc.inputElementsCount = 1;
    p.pipeline = device.create_graphics_pipeline(desc);
    return p;
}

TEST_F(RenderingTest, TriangleDrawReadsBackTheExpectedPixels) {
    TrianglePipeline triangle = make_triangle_pipeline(*device_);
    ASSERT_NE(static_cast<VulkanPipeline*>(triangle.pipeline.get())->handle, VK_NULL_HANDLE);
    // The upper-left half of the target.
    const float positions[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f};
    std::unique_ptr<RenderBuffer> vertices =
        device_->create_buffer(buffer_desc(sizeof(positions), RenderHeapType::UPLOAD, RenderBufferFlags::VERTEX));
    std::memcpy(vertices->map(), positions, sizeof(positions));
    vertices->unmap();
    std::unique_ptr<RenderTexture> target = device_->create_texture(target_desc());
    std::unique_ptr<RenderFramebuffer> framebuffer = framebuffer_for(*device_, target.get());

    list().begin();
    const RenderTextureBarrier toTarget = {target.get(), RenderTextureLayout::COLOR_WRITE};
    list().barriers(RenderBarrierStages::GRAPHICS, nullptr, 0, &toTarget, 1);
    list().set_framebuffer(framebuffer.get());
    list().clear_color(0, {0.0f, 0.0f, 0.0f, 1.0f});
    list().set_pipeline(triangle.pipeline.get());
    list().set_graphics_pipeline_layout(triangle.layout.get());
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    list().set_graphics_push_constants(0, green);
    const RenderViewport viewport = {0.0f, 0.0f, float(kSize), float(kSize), 0.0f, 1.0f};
    list().set_viewports(&viewport, 1);
    const RenderRect scissor = {0, 0, int32_t(kSize), int32_t(kSize)};
    list().set_scissors(&scissor, 1);
    const RenderVertexBufferView view = {{vertices.get(), 0}, sizeof(positions)};
    list().set_vertex_buffers(0, &view, 1, nullptr);
    list().draw_instanced(3, 1, 0, 0);
    std::unique_ptr<RenderBuffer> readback = record_texture_readback(*device_, list(), *target);
    submitter_->run();

    const std::vector<uint32_t> pixels = read_words(*readback, kSize * kSize);
    ASSERT_EQ(pixels.size(), kSize * kSize);
    for (uint32_t y = 0; y < kSize; y++) {
        for (uint32_t x = 0; x < kSize; x++) {
            if (x + y == kSize - 1) {
                continue;  // the diagonal edge
            }
            ASSERT_EQ(pixels[y * kSize + x], x + y < kSize - 1 ? rgba(0, 255, 0, 255) : rgba(0, 0, 0, 255)) << x << "," << y;
        }
    }
}

TEST_F(RenderingTest, DrawsAfterOneFramebufferShareOneRenderPass) {
    VulkanDevice& device = vulkan_device();
    g_renderPassBegins = 0;
    TableHook<PFN_vkCmdBeginRenderPass> hook(device.table.vkCmdBeginRenderPass, counting_begin_render_pass);
    g_beginRenderPass = hook.original();

    TrianglePipeline triangle = make_triangle_pipeline(*device_);
    std::unique_ptr<RenderTexture> target = device_->create_texture(target_desc());
    std::unique_ptr<RenderFramebuffer> framebuffer = framebuffer_for(*device_, target.get());
    const float positions[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f};
    std::unique_ptr<RenderBuffer> vertices =
        device_->create_buffer(buffer_desc(sizeof(positions), RenderHeapType::UPLOAD, RenderBufferFlags::VERTEX));
    std::memcpy(vertices->map(), positions, sizeof(positions));
    vertices->unmap();
    auto& vkList = static_cast<VulkanCommandList&>(list());

    list().begin();
    const RenderTextureBarrier toTarget = {target.get(), RenderTextureLayout::COLOR_WRITE};
    list().barriers(RenderBarrierStages::GRAPHICS, nullptr, 0, &toTarget, 1);
    list().set_framebuffer(framebuffer.get());
    list().set_pipeline(triangle.pipeline.get());
    list().set_graphics_pipeline_layout(triangle.layout.get());
    const float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    list().set_graphics_push_constants(0, color);
    const RenderViewport viewport = {0.0f, 0.0f, float(kSize), float(kSize), 0.0f, 1.0f};
    list().set_viewports(&viewport, 1);
    const RenderRect scissor = {0, 0, int32_t(kSize), int32_t(kSize)};
    list().set_scissors(&scissor, 1);
    const RenderVertexBufferView view = {{vertices.get(), 0}, sizeof(positions)};
    list().set_vertex_buffers(0, &view, 1, nullptr);
    EXPECT_EQ(vkList.activeRenderPass, VK_NULL_HANDLE);
    list().draw_instanced(3, 1, 0, 0);
    list().draw_instanced(3, 1, 0, 0);
    EXPECT_EQ(g_renderPassBegins.load(), 1);
    // Barriers without resources leave the pass open.
    list().barriers(RenderBarrierStages::GRAPHICS, nullptr, 0, nullptr, 0);
    EXPECT_NE(vkList.activeRenderPass, VK_NULL_HANDLE);
    // Setting the same framebuffer again closes the pass; the next draw reopens it.
    list().set_framebuffer(framebuffer.get());
    EXPECT_EQ(vkList.activeRenderPass, VK_NULL_HANDLE);
    list().draw_instanced(3, 1, 0, 0);
    EXPECT_EQ(g_renderPassBegins.load(), 2);
    submitter_->run();
    EXPECT_EQ(vkList.activeRenderPass, VK_NULL_HANDLE);
    EXPECT_EQ(vkList.targetFramebuffer, nullptr);
    EXPECT_EQ(vkList.activeGraphicsPipelineLayout, nullptr);
}

TEST_F(RenderingTest, ComputeDispatchWritesTheExpectedWords) {
    constexpr uint32_t kWords = 256;
    std::unique_ptr<RenderShader> fill = shader(k_fill_comp, sizeof(k_fill_comp));
    DescriptorSetComposer composer;
    EXPECT_EQ(composer.add_range(RenderDescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER, 1, 0), 0u);
    composer.end();
    std::unique_ptr<RenderDescriptorSet> set = device_->create_descriptor_set(composer.setDesc);
    PipelineLayoutBuilder builder;
    builder.begin();
    builder.add_push_constant(0, 0, 0, 4, RenderShaderStageFlags::COMPUTE);
    builder.add_descriptor_set(composer.setDesc);
    builder.end();
    std::unique_ptr<RenderPipelineLayout> layout = device_->create_pipeline_layout(builder.layoutDesc);
    const RenderSpecConstant multiplier = {0, 3};
    RenderComputePipelineDesc desc;
    desc.pipelineLayout = layout.get();
    desc.computeShader = fill.get();
    desc.specConstants = &multiplier;
    desc.specConstantsCount = 1;
    std::unique_ptr<RenderPipeline> pipeline = device_->create_compute_pipeline(desc);
    EXPECT_EQ(pipeline->get_program("anything").index, 0u);

    std::unique_ptr<RenderBuffer> words =
        device_->create_buffer(buffer_desc(kWords * 4, RenderHeapType::DEFAULT, RenderBufferFlags::STORAGE));
    std::unique_ptr<RenderBuffer> readback =
        device_->create_buffer(buffer_desc(kWords * 4, RenderHeapType::READBACK, RenderBufferFlags::NONE));
    set->set_buffer(0, words.get());

    list().begin();
    list().set_pipeline(pipeline.get());
    list().set_compute_pipeline_layout(layout.get());
    list().set_compute_descriptor_set(set.get(), 0);
    const uint32_t base = 100;
    list().set_compute_push_constants(0, &base);
    list().dispatch(kWords / 64, 1, 1);
    const RenderBufferBarrier toCopy = {words.get(), RenderBufferAccess::READ};
    list().barriers(RenderBarrierStages::COPY, &toCopy, 1, nullptr, 0);
    list().copy_buffer(readback.get(), words.get());
    const RenderBufferBarrier toHost = {readback.get(), RenderBufferAccess::READ};
    list().barriers(RenderBarrierStages::COPY, &toHost, 1, nullptr, 0);
    submitter_->run();

    const std::vector<uint32_t> result = read_words(*readback, kWords);
    ASSERT_EQ(result.size(), kWords);
    for (uint32_t i = 0; i < kWords; i++) {
        ASSERT_EQ(result[i], 100 + 3 * i) << i;
    }
}

TEST_F(RenderingTest, BufferRegionCopiesUseTheirOffsets) {
    std::unique_ptr<RenderBuffer> source =
        device_->create_buffer(buffer_desc(64, RenderHeapType::UPLOAD, RenderBufferFlags::NONE));
    std::unique_ptr<RenderBuffer> target =
        device_->create_buffer(buffer_desc(64, RenderHeapType::READBACK, RenderBufferFlags::NONE));
    auto* bytes = static_cast<uint8_t*>(source->map());
    for (int i = 0; i < 64; i++) {
        bytes[i] = uint8_t(i);
    }
    source->unmap();
    std::memset(target->map(), 0xEE, 64);
    target->unmap();
    list().begin();
    list().copy_buffer_region({target.get(), 8}, {source.get(), 16}, 4);
    const RenderBufferBarrier toHost = {target.get(), RenderBufferAccess::READ};
    list().barriers(RenderBarrierStages::COPY, &toHost, 1, nullptr, 0);
    submitter_->run();
    const std::vector<uint32_t> words = read_words(*target, 16);
    EXPECT_EQ(words[1], 0xEEEEEEEEu);
    EXPECT_EQ(words[2], 0x13121110u);
    EXPECT_EQ(words[3], 0xEEEEEEEEu);
}

TEST_F(RenderingTest, BlockCompressedUploadRoundsRowsToWholeBlocks) {
    VulkanDevice& device = vulkan_device();
    TableHook<PFN_vkCmdCopyBufferToImage> hook(device.table.vkCmdCopyBufferToImage, recording_copy_buffer_to_image);
    g_copyBufferToImage = hook.original();
    // 30 x 30 texels of BC1: 8 x 8 blocks of 8 bytes.
    std::unique_ptr<RenderTexture> texture =
        device_->create_texture(target_desc(30, RenderFormat::BC1_UNORM, RenderTextureFlags::NONE));
    ASSERT_NE(static_cast<VulkanTexture*>(texture.get())->handle, VK_NULL_HANDLE);
    std::unique_ptr<RenderBuffer> upload =
        device_->create_buffer(buffer_desc(8 * 8 * 8, RenderHeapType::UPLOAD, RenderBufferFlags::NONE));

    list().begin();
    const RenderTextureBarrier toDest = {texture.get(), RenderTextureLayout::COPY_DEST};
    list().barriers(RenderBarrierStages::COPY, nullptr, 0, &toDest, 1);
    RenderTextureCopyLocation dst;
    dst.texture = texture.get();
    dst.type = RenderTextureCopyType::SUBRESOURCE;
    RenderTextureCopyLocation src;
    src.buffer = upload.get();
    src.type = RenderTextureCopyType::PLACED_FOOTPRINT;
    src.format = RenderFormat::BC1_UNORM;
    src.width = 30;
    src.height = 30;
    src.depth = 1;
    src.rowWidth = 30;
    list().copy_texture_region(dst, src);
    submitter_->run();

    EXPECT_EQ(g_lastUpload.bufferRowLength, 32u);
    EXPECT_EQ(g_lastUpload.bufferImageHeight, 32u);
    EXPECT_EQ(g_lastUpload.imageExtent.width, 30u);
    EXPECT_EQ(g_lastUpload.imageExtent.height, 30u);
}

TEST_F(RenderingTest, TextureCopiesAndResolves) {
    RenderTextureDesc mipped = target_desc();
    mipped.mipLevels = 2;
    std::unique_ptr<RenderTexture> a = device_->create_texture(mipped);
    std::unique_ptr<RenderTexture> b = device_->create_texture(mipped);
    RenderTextureDesc multisampled = target_desc();
    multisampled.multisampling.sampleCount = 4;
    std::unique_ptr<RenderTexture> msaa = device_->create_texture(multisampled);
    std::unique_ptr<RenderTexture> resolved = device_->create_texture(target_desc());
    std::unique_ptr<RenderFramebuffer> msaaTarget = framebuffer_for(*device_, msaa.get());

    list().begin();
    const RenderTextureBarrier toTarget = {msaa.get(), RenderTextureLayout::COLOR_WRITE};
    list().barriers(RenderBarrierStages::GRAPHICS, nullptr, 0, &toTarget, 1);
    list().set_framebuffer(msaaTarget.get());
    list().clear_color(0, {0.0f, 1.0f, 1.0f, 1.0f});
    const RenderTextureBarrier copies[] = {{a.get(), RenderTextureLayout::COPY_SOURCE},
                                           {b.get(), RenderTextureLayout::COPY_DEST},
                                           {msaa.get(), RenderTextureLayout::RESOLVE_SOURCE},
                                           {resolved.get(), RenderTextureLayout::RESOLVE_DEST}};
    list().barriers(RenderBarrierStages::COPY, nullptr, 0, copies, 4);
    list().copy_texture(b.get(), a.get());
    RenderTextureCopyLocation dst;
    dst.texture = b.get();
    dst.type = RenderTextureCopyType::SUBRESOURCE;
    dst.mipLevel = 1;
    RenderTextureCopyLocation src = dst;
    src.texture = a.get();
    src.mipLevel = 0;
    const RenderBox box = {4, 4, 0, 12, 12, 1};
    list().copy_texture_region(dst, src, 2, 2, 0, &box);
    list().resolve_texture(resolved.get(), msaa.get());
    std::unique_ptr<RenderBuffer> readback = record_texture_readback(*device_, list(), *resolved);
    submitter_->run();
    const std::vector<uint32_t> pixels = read_words(*readback, kSize * kSize);
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(pixels[0], rgba(0, 255, 255, 255));
    EXPECT_EQ(pixels[kSize * kSize - 1], rgba(0, 255, 255, 255));
}

TEST_F(RenderingTest, TimestampsComeBackInOrder) {
    std::unique_ptr<RenderQueryPool> pool = device_->create_query_pool(2);
    EXPECT_EQ(pool->get_count(), 2u);
    std::unique_ptr<RenderTexture> target = device_->create_texture(target_desc());
    std::unique_ptr<RenderFramebuffer> framebuffer = framebuffer_for(*device_, target.get());
    list().begin();
    list().reset_query_pool(pool.get(), 0, 2);
    list().write_timestamp(pool.get(), 0);
    const RenderTextureBarrier toTarget = {target.get(), RenderTextureLayout::COLOR_WRITE};
    list().barriers(RenderBarrierStages::GRAPHICS, nullptr, 0, &toTarget, 1);
    list().set_framebuffer(framebuffer.get());
    list().clear_color(0, {1.0f, 1.0f, 1.0f, 1.0f});
    list().write_timestamp(pool.get(), 1);
    submitter_->run();
    pool->query_results();
    const uint64_t* results = pool->get_results();
    EXPECT_GT(results[1], 0u);
    EXPECT_LE(results[0], results[1]);
}

TEST_F(RenderingTest, DescriptorIndicesAddressRangeElements) {
    VulkanDevice& device = vulkan_device();
    TableHook<PFN_vkUpdateDescriptorSets> hook(device.table.vkUpdateDescriptorSets, recording_update_descriptor_sets);
    g_updateDescriptorSets = hook.original();
    g_writes.clear();

    DescriptorSetComposer composer;
    EXPECT_EQ(composer.add_range(RenderDescriptorRangeType::CONSTANT_BUFFER, 4, 2), 0u);
    EXPECT_EQ(composer.add_range(RenderDescriptorRangeType::STRUCTURED_BUFFER, 8, 5), 4u);
    composer.end();
    std::unique_ptr<RenderDescriptorSet> set = device_->create_descriptor_set(composer.setDesc);
    auto* vkSet = static_cast<VulkanDescriptorSet*>(set.get());
    ASSERT_NE(vkSet->vk, VK_NULL_HANDLE);

    std::unique_ptr<RenderBuffer> constants =
        device_->create_buffer(buffer_desc(256, RenderHeapType::UPLOAD, RenderBufferFlags::CONSTANT));
    std::unique_ptr<RenderBuffer> storage =
        device_->create_buffer(buffer_desc(1024, RenderHeapType::DEFAULT, RenderBufferFlags::STORAGE));
    set->set_buffer(1, constants.get());
    const RenderBufferStructuredView structured = {16, 4};
    set->set_buffer(5, storage.get(), 128, &structured);
    set->set_buffer(6, nullptr);
    std::string printed = capture_stderr([&] { set->set_buffer(12, storage.get()); });
    EXPECT_EQ(printed, "Descriptor index 12 is past the end of its set of 12 descriptors.\n");

    ASSERT_EQ(g_writes.size(), 2u);
    EXPECT_EQ(g_writes[0].binding, 2u);
    EXPECT_EQ(g_writes[0].element, 1u);
    EXPECT_EQ(g_writes[0].type, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER);
    EXPECT_EQ(g_writes[0].offset, 0u);
    EXPECT_EQ(g_writes[0].range, 256u);
    EXPECT_EQ(g_writes[1].binding, 5u);
    EXPECT_EQ(g_writes[1].element, 1u);
    EXPECT_EQ(g_writes[1].type, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER);
    EXPECT_EQ(g_writes[1].offset, 64u);
    EXPECT_EQ(g_writes[1].range, 128u);
}

TEST_F(RenderingTest, TexturesSamplersAndImmutableSamplersInSets) {
    RenderSamplerDesc samplerDesc;
    std::unique_ptr<RenderSampler> sampler = device_->create_sampler(samplerDesc);
    const RenderSampler* immutable[] = {sampler.get()};
    DescriptorSetComposer composer;
    const uint32_t textures = composer.add_range(RenderDescriptorRangeType::TEXTURE, 2, 0);
    const uint32_t samplers = composer.add_range(RenderDescriptorRangeType::SAMPLER, 1, 1);
    composer.add_immutable_sampler(2, immutable, 1);
    composer.end();
    std::unique_ptr<RenderDescriptorSet> set = device_->create_descriptor_set(composer.setDesc);
    std::unique_ptr<RenderTexture> texture = device_->create_texture(target_desc());
    RenderTextureViewDesc viewDesc;
    viewDesc.format = RenderFormat::R8G8B8A8_UNORM;
    viewDesc.dimension = RenderTextureViewDimension::TEXTURE_2D;
    std::unique_ptr<RenderTextureView> view = texture->create_texture_view(viewDesc);
    set->set_texture(textures, texture.get(), RenderTextureLayout::SHADER_READ);
    set->set_texture(textures + 1, texture.get(), RenderTextureLayout::SHADER_READ, view.get());
    set->set_sampler(samplers, sampler.get());
    set->set_acceleration_structure(0, nullptr);
}

TEST_F(RenderingTest, BoundlessRangesAllocateWhatTheyNeed) {
    if (!device_->get_capabilities().descriptorIndexing) {
        GTEST_SKIP() << "the device has no descriptor indexing";
    }
    DescriptorSetComposer composer;
    composer.add_range(RenderDescriptorRangeType::SAMPLER, 1, 0);
    const uint32_t first = composer.add_range(RenderDescriptorRangeType::TEXTURE, 8192, 1);
    composer.end(true, 16);
    std::unique_ptr<RenderDescriptorSet> set = device_->create_descriptor_set(composer.setDesc);
    ASSERT_NE(static_cast<VulkanDescriptorSet*>(set.get())->vk, VK_NULL_HANDLE);
    std::unique_ptr<RenderTexture> texture = device_->create_texture(target_desc());
    set->set_texture(first + 15, texture.get(), RenderTextureLayout::SHADER_READ);
}

TEST_F(RenderingTest, WithoutDescriptorIndexingBoundlessRangesHoldSixteen) {
    if (device_->get_capabilities().descriptorIndexing) {
        GTEST_SKIP() << "the device has descriptor indexing";
    }
    DescriptorSetComposer composer;
    composer.add_range(RenderDescriptorRangeType::SAMPLER, 1, 0);
    const uint32_t first = composer.add_range(RenderDescriptorRangeType::TEXTURE, 8192, 1);
    composer.end(true, 4);
    std::unique_ptr<RenderDescriptorSet> set = device_->create_descriptor_set(composer.setDesc);
    auto* vkSet = static_cast<VulkanDescriptorSet*>(set.get());
    ASSERT_NE(vkSet->vk, VK_NULL_HANDLE);
    ASSERT_EQ(vkSet->setLayout->setBindings.size(), 2u);
    EXPECT_EQ(vkSet->setLayout->setBindings[1].descriptorCount, 16u);

    // A pipeline layout made from the same description takes the same set.
    PipelineLayoutBuilder builder;
    builder.begin();
    builder.add_descriptor_set(composer.setDesc);
    builder.end();
    std::unique_ptr<RenderPipelineLayout> layout = device_->create_pipeline_layout(builder.layoutDesc);
    ASSERT_NE(layout, nullptr);

    std::unique_ptr<RenderTexture> texture = device_->create_texture(target_desc());
    set->set_texture(first + 15, texture.get(), RenderTextureLayout::SHADER_READ);
    const std::string printed =
        capture_stderr([&] { set->set_texture(first + 16, texture.get(), RenderTextureLayout::SHADER_READ); });
    EXPECT_EQ(printed, "Descriptor index 17 is past the end of its set of 17 descriptors.\n");
}

TEST_F(RenderingTest, EmptySetsAndFailedWrites) {
    DescriptorSetComposer composer;
    composer.end();
    std::unique_ptr<RenderDescriptorSet> empty = device_->create_descriptor_set(composer.setDesc);
    auto* vkSet = static_cast<VulkanDescriptorSet*>(empty.get());
    EXPECT_TRUE(vkSet->setLayout->setBindings.empty());
    std::unique_ptr<RenderBuffer> buffer =
        device_->create_buffer(buffer_desc(16, RenderHeapType::UPLOAD, RenderBufferFlags::CONSTANT));
    // Nothing to write into: no driver call, a message about the index.
    const std::string printed = capture_stderr([&] { empty->set_buffer(0, buffer.get()); });
    EXPECT_EQ(printed, "Descriptor index 0 is past the end of its set of 0 descriptors.\n");
}

TEST_F(RenderingTest, DepthFramebuffers) {
    std::unique_ptr<RenderTexture> depth =
        device_->create_texture(target_desc(16, RenderFormat::D32_FLOAT, RenderTextureFlags::DEPTH_TARGET));
    std::unique_ptr<RenderFramebuffer> depthOnly = framebuffer_for(*device_, nullptr, depth.get());
    auto* vkDepthOnly = static_cast<VulkanFramebuffer*>(depthOnly.get());
    EXPECT_NE(vkDepthOnly->vk, VK_NULL_HANDLE);
    EXPECT_EQ(depthOnly->get_width(), 16u);
    EXPECT_EQ(vkDepthOnly->depthAttachmentView, nullptr);

    std::unique_ptr<RenderTexture> stencil =
        device_->create_texture(target_desc(16, RenderFormat::D32_FLOAT_S8_UINT, RenderTextureFlags::DEPTH_TARGET));
    std::unique_ptr<RenderTexture> color = device_->create_texture(target_desc(16));
    std::unique_ptr<RenderFramebuffer> both = framebuffer_for(*device_, color.get(), stencil.get());
    auto* vkBoth = static_cast<VulkanFramebuffer*>(both.get());
    EXPECT_NE(vkBoth->vk, VK_NULL_HANDLE);
    ASSERT_NE(vkBoth->depthAttachmentView, nullptr);
    EXPECT_NE(vkBoth->depthAttachmentView->handle, VK_NULL_HANDLE);

    // Clear colour, depth and stencil, drawing into both attachments.
    list().begin();
    const RenderTextureBarrier barriers[] = {{color.get(), RenderTextureLayout::COLOR_WRITE},
                                             {stencil.get(), RenderTextureLayout::DEPTH_WRITE}};
    list().barriers(RenderBarrierStages::GRAPHICS, nullptr, 0, barriers, 2);
    list().set_framebuffer(both.get());
    list().clear_color(0, {0.0f, 0.0f, 0.0f, 0.0f});
    list().clear_depth(true, true, 1.0f, 0);
    list().clear_depth(true, false, 0.5f, 0);
    submitter_->run();

    RenderFramebufferDesc readOnly;
    readOnly.depthAttachment = depth.get();
    readOnly.depthAttachmentReadOnly = true;
    std::unique_ptr<RenderFramebuffer> reading = device_->create_framebuffer(readOnly);
    EXPECT_NE(static_cast<VulkanFramebuffer*>(reading.get())->vk, VK_NULL_HANDLE);
}

TEST_F(RenderingTest, GraphicsPipelinesWithDepth) {
    TrianglePipeline triangle = make_triangle_pipeline(*device_);
    RenderGraphicsPipelineDesc desc;
    desc.pipelineLayout = triangle.layout.get();
    desc.vertexShader = triangle.vertex.get();
    desc.depthTargetFormat = RenderFormat::D32_FLOAT;
    desc.depthEnabled = true;
    desc.depthWriteEnabled = true;
    desc.dynamicDepthBiasEnabled = true;
    const RenderInputSlot slot = {0, 8, RenderInputSlotClassification::PER_VERTEX_DATA};
    RenderInputElement element;
    element.format = RenderFormat::R32G32_FLOAT;
    desc.inputSlots = &slot;
    desc.inputSlotsCount = 1;
    desc.inputElements = &element;
    desc.inputElementsCount = 1;
    std::unique_ptr<RenderPipeline> depthOnly = device_->create_graphics_pipeline(desc);
    EXPECT_NE(static_cast<VulkanPipeline*>(depthOnly.get())->handle, VK_NULL_HANDLE);

    desc.pixelShader = triangle.pixel.get();
    desc.renderTargetFormat[0] = RenderFormat::R8G8B8A8_UNORM;
    desc.renderTargetCount = 1;
    desc.renderTargetBlend[0].blendEnabled = true;
    desc.renderTargetBlend[0].srcBlend = RenderBlend::SRC_ALPHA;
    desc.renderTargetBlend[0].dstBlend = RenderBlend::INV_SRC_ALPHA;
    desc.primitiveTopology = RenderPrimitiveTopology::TRIANGLE_STRIP;
    desc.cullMode = RenderCullMode::BACK;
    desc.dynamicDepthBiasEnabled = false;
    desc.depthBias = 4;
    std::unique_ptr<RenderPipeline> blended = device_->create_graphics_pipeline(desc);
    auto* vkBlended = static_cast<VulkanGraphicsPipeline*>(blended.get());
    EXPECT_NE(vkBlended->handle, VK_NULL_HANDLE);
    EXPECT_NE(vkBlended->compatiblePass, VK_NULL_HANDLE);
}

TEST_F(RenderingTest, BrokenInputsAreReportedNotPassedOn) {
    std::unique_ptr<RenderShader> bad;
    std::string printed =
        capture_stderr([&] { bad = device_->create_shader(nullptr, 0, nullptr, RenderShaderFormat::SPIRV); });
    EXPECT_EQ(printed, "vkCreateShaderModule failed with error code 0xFFFFFFFD.\n");
    RenderComputePipelineDesc desc;
    desc.computeShader = bad.get();
    std::unique_ptr<RenderPipeline> pipeline;
    printed = capture_stderr([&] { pipeline = device_->create_compute_pipeline(desc); });
    EXPECT_EQ(printed, "vkCreateComputePipelines failed with error code 0xFFFFFFFD.\n");
    // Binding the failed pipeline records nothing, nor does a draw without a framebuffer.
    list().begin();
    list().set_pipeline(pipeline.get());
    list().set_compute_push_constants(0, &desc);
    list().draw_instanced(3, 1, 0, 0);
    RenderTextureCopyLocation bufferTarget;
    bufferTarget.type = RenderTextureCopyType::PLACED_FOOTPRINT;
    RenderTextureCopyLocation textureSource;
    textureSource.type = RenderTextureCopyType::SUBRESOURCE;
    printed = capture_stderr([&] { list().copy_texture_region(bufferTarget, textureSource); });
    EXPECT_EQ(printed, "Copies from a texture into a buffer are not supported on Vulkan.\n");
    submitter_->run();
}

}  // namespace
}  // namespace vorne
