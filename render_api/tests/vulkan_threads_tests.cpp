// Pipelines made on several threads at once, and submissions to two queues from
// several threads, under validation with its thread-safety checks on.
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "shaders/fill_comp.h"
#include "shaders/triangle_frag.h"
#include "shaders/triangle_vert.h"
#include "vorne/render_builders.h"
#include "vorne/vulkan/vulkan_commands.h"
#include "vorne/vulkan/vulkan_pipelines.h"
#include "vulkan_test_support.h"

namespace vorne {
namespace {

class ThreadsTest : public test::VulkanTest {};

TEST_F(ThreadsTest, PipelinesFromEightThreadsAtOnce) {
    std::unique_ptr<RenderShader> vertex =
        device_->create_shader(k_triangle_vert, sizeof(k_triangle_vert), "main", RenderShaderFormat::SPIRV);
    std::unique_ptr<RenderShader> pixel =
        device_->create_shader(k_triangle_frag, sizeof(k_triangle_frag), "main", RenderShaderFormat::SPIRV);
    std::unique_ptr<RenderShader> fill =
        device_->create_shader(k_fill_comp, sizeof(k_fill_comp), "main", RenderShaderFormat::SPIRV);

    constexpr int kThreads = 8;
    constexpr int kPerThread = 6;
    std::atomic<int> made{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([&, t] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            for (int i = 0; i < kPerThread; i++) {
                // Each thread builds its own layouts too: they are made concurrently as well.
                DescriptorSetComposer composer;
                composer.add_range(RenderDescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER, 1, 0);
                composer.end();
                PipelineLayoutBuilder builder;
                builder.begin();
                builder.add_push_constant(0, 0, 0, 16, RenderShaderStageFlags::PIXEL | RenderShaderStageFlags::COMPUTE);
                builder.add_descriptor_set(composer.setDesc);
                builder.end();
                std::unique_ptr<RenderPipelineLayout> layout = device_->create_pipeline_layout(builder.layoutDesc);

                const RenderSpecConstant multiplier = {0, uint32_t(t * kPerThread + i)};
                RenderComputePipelineDesc compute;
                compute.pipelineLayout = layout.get();
                compute.computeShader = fill.get();
                compute.specConstants = &multiplier;
                compute.specConstantsCount = 1;
                std::unique_ptr<RenderPipeline> computePipeline = device_->create_compute_pipeline(compute);

                const RenderInputSlot slot = {0, 8, RenderInputSlotClassification::PER_VERTEX_DATA};
                RenderInputElement element;
                element.format = RenderFormat::R32G32_FLOAT;
                RenderGraphicsPipelineDesc graphics;
                graphics.pipelineLayout = layout.get();
                graphics.vertexShader = vertex.get();
                graphics.pixelShader = pixel.get();
                graphics.renderTargetFormat[0] = (i % 2 == 0) ? RenderFormat::R8G8B8A8_UNORM : RenderFormat::B8G8R8A8_UNORM;
                graphics.renderTargetCount = 1;
                graphics.primitiveTopology =
                    (t % 2 == 0) ? RenderPrimitiveTopology::TRIANGLE_LIST : RenderPrimitiveTopology::TRIANGLE_STRIP;
                graphics.inputSlots = &slot;
                graphics.inputSlotsCount = 1;
                graphics.inputElements = &element;
                graphics.inputElementsCount = 1;
                std::unique_ptr<RenderPipeline> graphicsPipeline = device_->create_graphics_pipeline(graphics);

                if (static_cast<VulkanPipeline*>(computePipeline.get())->handle != VK_NULL_HANDLE &&
                    static_cast<VulkanPipeline*>(graphicsPipeline.get())->handle != VK_NULL_HANDLE) {
                    made += 2;
                }
            }
        });
    }
    go = true;
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(made.load(), kThreads * kPerThread * 2);
}

TEST_F(ThreadsTest, SubmissionsToTwoQueuesFromFourThreads) {
    std::unique_ptr<RenderCommandQueue> queues[2] = {device_->create_command_queue(RenderCommandListType::DIRECT),
                                                     device_->create_command_queue(RenderCommandListType::COMPUTE)};
    const auto* first = static_cast<VulkanCommandQueue*>(queues[0].get());
    const auto* second = static_cast<VulkanCommandQueue*>(queues[1].get());
    if (first->familyIndex == second->familyIndex && vulkan_device().queues[first->familyIndex].size() == 1) {
        // One VkQueue: both queues share its record and its lock.
        EXPECT_EQ(first->queue, second->queue);
        EXPECT_EQ(first->queue->virtualQueues.size(), 2u);
    }

    constexpr int kThreads = 4;
    constexpr int kRounds = 25;
    std::atomic<int> correct{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([&, t] {
            // Each thread owns its list, fence and buffers; only the queues are shared.
            std::unique_ptr<RenderCommandList> lists[2] = {queues[0]->create_command_list(),
                                                           queues[1]->create_command_list()};
            std::unique_ptr<RenderCommandFence> fence = device_->create_command_fence();
            RenderBufferDesc uploadDesc;
            uploadDesc.size = 256;
            uploadDesc.heapType = RenderHeapType::UPLOAD;
            std::unique_ptr<RenderBuffer> upload = device_->create_buffer(uploadDesc);
            RenderBufferDesc readbackDesc = uploadDesc;
            readbackDesc.heapType = RenderHeapType::READBACK;
            std::unique_ptr<RenderBuffer> readback = device_->create_buffer(readbackDesc);
            for (int round = 0; round < kRounds; round++) {
                const int q = (t + round) % 2;
                const uint32_t value = uint32_t(t * 1000 + round);
                auto* words = static_cast<uint32_t*>(upload->map());
                for (int i = 0; i < 64; i++) {
                    words[i] = value;
                }
                upload->unmap();
                RenderCommandList& list = *lists[q];
                list.begin();
                list.copy_buffer(readback.get(), upload.get());
                const RenderBufferBarrier toHost = {readback.get(), RenderBufferAccess::READ};
                list.barriers(RenderBarrierStages::COPY, &toHost, 1, nullptr, 0);
                list.end();
                const RenderCommandList* submitted[] = {&list};
                queues[q]->execute_command_lists(submitted, 1, nullptr, 0, nullptr, 0, fence.get());
                queues[q]->wait_for_command_fence(fence.get());
                const auto* result = static_cast<const uint32_t*>(readback->map());
                if (result[0] == value && result[63] == value) {
                    correct++;
                }
                readback->unmap();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(correct.load(), kThreads * kRounds);
}

TEST_F(ThreadsTest, FenceIsReadyAgainAfterAWait) {
    test::Submitter submitter(*device_);
    for (int i = 0; i < 3; i++) {
        submitter.list->begin();
        submitter.run();
        const auto* fence = static_cast<VulkanCommandFence*>(submitter.fence.get());
        EXPECT_EQ(vulkan_device().table.vkGetFenceStatus(vulkan_device().vk, fence->vk), VK_NOT_READY);
    }
}

}  // namespace
}  // namespace vorne
