// The buffer uploader on Mesa's software Vulkan device under validation: how
// targets grow, which ranges reach the GPU buffer, what the record calls record,
// and that its thread always stops.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "buffer_uploader.h"
#include "command_worker.h"
#include "vorne/vulkan/vulkan_device.h"
#include "vulkan_test_support.h"

namespace Vexa {
namespace {

std::atomic<int> g_barriers{0};
std::atomic<int> g_copies{0};
PFN_vkCmdPipelineBarrier g_pipelineBarrier = nullptr;
PFN_vkCmdCopyBuffer g_copyBuffer = nullptr;

void VKAPI_PTR countingBarrier(VkCommandBuffer buffer, VkPipelineStageFlags src, VkPipelineStageFlags dst,
                               VkDependencyFlags flags, uint32_t memoryCount, const VkMemoryBarrier* memory,
                               uint32_t bufferCount, const VkBufferMemoryBarrier* buffers, uint32_t imageCount,
                               const VkImageMemoryBarrier* images) {
    g_barriers++;
    g_pipelineBarrier(buffer, src, dst, flags, memoryCount, memory, bufferCount, buffers, imageCount, images);
}

void VKAPI_PTR countingCopy(VkCommandBuffer buffer, VkBuffer src, VkBuffer dst, uint32_t count,
                            const VkBufferCopy* regions) {
    g_copies++;
    g_copyBuffer(buffer, src, dst, count, regions);
}

std::vector<uint8_t> bytes(size_t size, uint8_t seed) {
    std::vector<uint8_t> result(size);
    for (size_t i = 0; i < size; i++) result[i] = uint8_t(seed + i * 7);
    return result;
}

class BufferUploaderTest : public vorne::test::VulkanTest {
protected:
    void SetUp() override {
        VulkanTest::SetUp();
        worker_ = std::make_unique<CommandWorker>(device_.get(), "Uploads", vorne::RenderCommandListType::DIRECT);
        uploader_ = std::make_unique<BufferUploader>(device_.get());
    }
    void TearDown() override {
        uploader_.reset();
        worker_.reset();
        VulkanTest::TearDown();
    }

    // Submits, waits, records the three steps and a copy of the GPU buffer's
    // first `readSize` bytes, runs the list and returns those bytes.
    std::vector<uint8_t> upload(const std::vector<BufferUpload>& uploads, UploadTarget& target, uint64_t readSize) {
        uploader_->submit(worker_.get(), uploads);
        uploader_->waitForIdle();
        vorne::RenderCommandList& list = *worker_->commandList;
        list.begin();
        uploader_->recordPreCopyBarriers(worker_.get());
        uploader_->recordCopies(worker_.get());
        uploader_->recordPostCopyBarriers(worker_.get());
        vorne::RenderBufferDesc desc;
        desc.size = readSize;
        desc.heapType = vorne::RenderHeapType::READBACK;
        auto readback = device_->create_buffer(desc);
        const vorne::RenderBufferBarrier toSource = {target.gpuBuffer.get(), vorne::RenderBufferAccess::READ};
        list.barriers(vorne::RenderBarrierStages::COPY, &toSource, 1, nullptr, 0);
        list.copy_buffer_region({readback.get(), 0}, {target.gpuBuffer.get(), 0}, readSize);
        const vorne::RenderBufferBarrier toHost = {readback.get(), vorne::RenderBufferAccess::READ};
        list.barriers(vorne::RenderBarrierStages::COPY, &toHost, 1, nullptr, 0);
        list.end();
        worker_->execute();
        worker_->wait();
        const auto* mapped = static_cast<const uint8_t*>(readback->map());
        std::vector<uint8_t> result(mapped, mapped + readSize);
        readback->unmap();
        return result;
    }

    BufferUpload request(const std::vector<uint8_t>& data, uint64_t begin, uint64_t end, uint64_t stride,
                         UploadTarget& target) {
        BufferUpload u;
        u.data = data.data();
        u.begin = begin;
        u.end = end;
        u.stride = stride;
        u.bufferFlags = vorne::RenderBufferFlags::STORAGE | vorne::RenderBufferFlags::FORMATTED;
        u.viewFormats = {vorne::RenderFormat::R32_UINT};
        u.target = &target;
        return u;
    }

    std::unique_ptr<CommandWorker> worker_;
    std::unique_ptr<BufferUploader> uploader_;
};

TEST(UploadCapacity, HalfAgainAtLeast256InStepsOf256) {
    const struct {
        uint64_t need, capacity;
    } cases[] = {{0, 256}, {100, 256}, {171, 256}, {172, 512}, {256, 512}, {1600, 2560}, {4096, 6144}};
    for (const auto& c : cases) EXPECT_EQ(uploadCapacity(c.need), c.capacity) << c.need;
}

TEST_F(BufferUploaderTest, FirstRequestGrowsTheTargetAndUploadsEveryElement) {
    const std::vector<uint8_t> data = bytes(1600, 3);
    UploadTarget target;
    // `begin` 40 does not matter for new buffers: they are filled from element 0.
    const std::vector<uint8_t> gpu = upload({request(data, 40, 100, 16, target)}, target, 1600);
    EXPECT_EQ(target.capacity, 2560u);
    EXPECT_EQ(target.formattedViews.size(), 1u);
    EXPECT_EQ(gpu, data);

    UploadTarget small;
    const std::vector<uint8_t> hundred = bytes(100, 9);
    EXPECT_EQ(upload({request(hundred, 0, 100, 1, small)}, small, 100), hundred);
    EXPECT_EQ(small.capacity, 256u);
}

TEST_F(BufferUploaderTest, RequestWithinCapacityCopiesOnlyItsRange) {
    const std::vector<uint8_t> first = bytes(1600, 1);
    const std::vector<uint8_t> second = bytes(1600, 100);
    UploadTarget target;
    upload({request(first, 0, 100, 16, target)}, target, 1600);
    const vorne::RenderBuffer* buffer = target.gpuBuffer.get();
    const std::vector<uint8_t> gpu = upload({request(second, 50, 100, 16, target)}, target, 1600);
    EXPECT_EQ(target.gpuBuffer.get(), buffer);
    std::vector<uint8_t> expected(first.begin(), first.begin() + 800);
    expected.insert(expected.end(), second.begin() + 800, second.end());
    EXPECT_EQ(gpu, expected);
}

TEST_F(BufferUploaderTest, RequestsWithoutDataRecordNothing) {
    const std::vector<uint8_t> data = bytes(256, 5);
    UploadTarget target;
    upload({request(data, 0, 16, 16, target)}, target, 256);
    const uint64_t capacity = target.capacity;
    auto& vulkan = static_cast<vorne::VulkanDevice&>(*device_);
    vorne::test::TableHook<PFN_vkCmdPipelineBarrier> barrierHook(vulkan.table.vkCmdPipelineBarrier, countingBarrier);
    vorne::test::TableHook<PFN_vkCmdCopyBuffer> copyHook(vulkan.table.vkCmdCopyBuffer, countingCopy);
    g_pipelineBarrier = barrierHook.original();
    g_copyBuffer = copyHook.original();
    g_barriers = 0;
    g_copies = 0;

    BufferUpload empty = request(data, 8, 8, 16, target);
    BufferUpload noData = request(data, 0, 16, 16, target);
    noData.data = nullptr;
    uploader_->submit(worker_.get(), {empty, noData});
    uploader_->waitForIdle();
    worker_->commandList->begin();
    uploader_->recordPreCopyBarriers(worker_.get());
    uploader_->recordCopies(worker_.get());
    uploader_->recordPostCopyBarriers(worker_.get());
    worker_->commandList->end();
    worker_->execute();
    worker_->wait();
    EXPECT_EQ(g_barriers, 0);
    EXPECT_EQ(g_copies, 0);
    EXPECT_EQ(target.capacity, capacity);
}

TEST_F(BufferUploaderTest, DestroyingNeverHangs) {
    // Right after construction, while the thread may not have started yet.
    for (int i = 0; i < 200; i++) BufferUploader uploader(device_.get());
    // While idle after a batch.
    const std::vector<uint8_t> data = bytes(64, 2);
    for (int i = 0; i < 20; i++) {
        UploadTarget target;
        BufferUploader uploader(device_.get());
        uploader.submit(worker_.get(), {request(data, 0, 4, 16, target)});
        uploader.waitForIdle();
    }
}

}  // namespace
}  // namespace Vexa
