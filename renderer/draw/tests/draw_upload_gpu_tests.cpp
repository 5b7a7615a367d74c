// A workload's draw data reaching its GPU buffers on Mesa's software Vulkan
// device under validation: what each batch sends, read back from the buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "buffer_uploader.h"
#include "command_worker.h"
#include "vulkan_test_support.h"
#include "workload.h"

namespace Vexa {
namespace {

class DrawUploadTest : public vorne::test::VulkanTest {
protected:
    void SetUp() override {
        VulkanTest::SetUp();
        worker_ = std::make_unique<CommandWorker>(device_.get(), "Draw Data", vorne::RenderCommandListType::DIRECT);
        uploader_ = std::make_unique<BufferUploader>(device_.get());
        workload_ = std::make_unique<Workload>();
        workload_->begin(1);
    }
    void TearDown() override {
        workload_.reset();
        uploader_.reset();
        worker_.reset();
        VulkanTest::TearDown();
    }

    // One batch as the full sync sends it, with the copies recorded and run.
    void sendBatch(bool refreshRanges = true) {
        if (refreshRanges) workload_->updateUploadRanges();
        workload_->uploadDrawData(worker_.get(), *uploader_);
        uploader_->waitForIdle();
        workload_->advanceUploadRanges();
        worker_->commandList->begin();
        uploader_->recordPreCopyBarriers(worker_.get());
        uploader_->recordCopies(worker_.get());
        uploader_->recordPostCopyBarriers(worker_.get());
        worker_->commandList->end();
        worker_->execute();
        worker_->wait();
    }

    // The first `size` bytes of a GPU buffer of the workload.
    std::vector<uint8_t> read(uint32_t buffer, uint64_t size) {
        vorne::RenderBuffer* source = workload_->gpuBuffers[buffer].gpuBuffer.get();
        vorne::RenderBufferDesc desc;
        desc.size = size;
        desc.heapType = vorne::RenderHeapType::READBACK;
        std::unique_ptr<vorne::RenderBuffer> readback = device_->create_buffer(desc);
        vorne::RenderCommandList& list = *worker_->commandList;
        list.begin();
        const vorne::RenderBufferBarrier toCopy = {source, vorne::RenderBufferAccess::READ};
        list.barriers(vorne::RenderBarrierStages::COPY, &toCopy, 1, nullptr, 0);
        list.copy_buffer_region({readback.get(), 0}, {source, 0}, size);
        const vorne::RenderBufferBarrier toHost = {readback.get(), vorne::RenderBufferAccess::READ};
        list.barriers(vorne::RenderBarrierStages::COPY, &toHost, 1, nullptr, 0);
        list.end();
        worker_->execute();
        worker_->wait();
        const auto* mapped = static_cast<const uint8_t*>(readback->map());
        std::vector<uint8_t> bytes(mapped, mapped + size);
        readback->unmap();
        return bytes;
    }

    template <typename T>
    static std::vector<uint8_t> bytesOf(const std::vector<T>& list) {
        std::vector<uint8_t> bytes(list.size() * sizeof(T));
        if (!bytes.empty()) std::memcpy(bytes.data(), list.data(), bytes.size());
        return bytes;
    }

    template <typename T>
    void expectBuffer(uint32_t buffer, const std::vector<T>& list, const char* name) {
        ASSERT_NE(workload_->gpuBuffers[buffer].gpuBuffer, nullptr) << name;
        EXPECT_EQ(read(buffer, list.size() * sizeof(T)), bytesOf(list)) << name;
    }

    std::unique_ptr<CommandWorker> worker_;
    std::unique_ptr<BufferUploader> uploader_;
    std::unique_ptr<Workload> workload_;
};

// Distinct bytes in every element.
template <typename T>
void fill(std::vector<T>& list, size_t count, uint8_t seed) {
    list.resize(count);
    auto* bytes = reinterpret_cast<uint8_t*>(list.data());
    for (size_t i = 0; i < count * sizeof(T); i++) bytes[i] = uint8_t(seed + i * 13);
}

TEST_F(DrawUploadTest, EveryBufferHoldsItsArrayAfterTheBatch) {
    DrawData& d = workload_->drawData;
    fill(d.positions, 7, 1);
    fill(d.positionDeltas, 7, 2);
    fill(d.texcoords, 7, 3);
    fill(d.texcoordDeltas, 7, 4);
    fill(d.colors, 7, 5);
    fill(d.viewProjIndices, 7, 6);
    fill(d.worldIndices, 7, 7);
    fill(d.fogIndices, 7, 8);
    fill(d.lightIndices, 7, 9);
    fill(d.lightCounts, 7, 10);
    fill(d.lookAtIndices, 7, 11);
    fill(d.faceIndices, 9, 12);
    fill(d.modifyOverrides, 3, 13);
    fill(workload_->drawParameters, 2, 14);
    fill(workload_->shaderDescriptions, 2, 15);
    fill(workload_->gpuTiles, 3, 16);
    fill(d.viewports, 2, 17);
    fill(d.fogs, 2, 18);
    fill(d.lights, 2, 19);
    fill(d.lookAts, 2, 20);
    fill(d.rectPositions, 6, 21);
    fill(d.rectTexcoords, 6, 22);
    fill(d.rectColors, 6, 23);
    sendBatch();

    namespace B = DrawBuffer;
    expectBuffer(B::Positions, d.positions, "positions");
    expectBuffer(B::PositionDeltas, d.positionDeltas, "position deltas");
    expectBuffer(B::Texcoords, d.texcoords, "texcoords");
    expectBuffer(B::TexcoordDeltas, d.texcoordDeltas, "texcoord deltas");
    expectBuffer(B::Colors, d.colors, "colours");
    expectBuffer(B::ViewProjIndices, d.viewProjIndices, "view-projection indices");
    expectBuffer(B::WorldIndices, d.worldIndices, "world indices");
    expectBuffer(B::FogIndices, d.fogIndices, "fog indices");
    expectBuffer(B::LightIndices, d.lightIndices, "light indices");
    expectBuffer(B::LightCounts, d.lightCounts, "light counts");
    expectBuffer(B::LookAtIndices, d.lookAtIndices, "look-at indices");
    expectBuffer(B::FaceIndices, d.faceIndices, "face indices");
    expectBuffer(B::ModifyEntries, d.modifyOverrides, "modify entries");
    expectBuffer(B::DrawParameters, workload_->drawParameters, "RDP parameters");
    expectBuffer(B::ShaderDescriptions, workload_->shaderDescriptions, "render parameters");
    expectBuffer(B::RDPTiles, workload_->gpuTiles, "RDP tiles");
    expectBuffer(B::Viewports, d.viewports, "viewports");
    expectBuffer(B::Fogs, d.fogs, "fogs");
    expectBuffer(B::Lights, d.lights, "lights");
    expectBuffer(B::LookAts, d.lookAts, "look-ats");
    expectBuffer(B::RawPositions, d.rectPositions, "raw positions");
    expectBuffer(B::RawTexcoords, d.rectTexcoords, "raw texcoords");
    expectBuffer(B::RawColors, d.rectColors, "raw colours");
    EXPECT_EQ(vorne::test::take_validation_messages(), "");
}

TEST_F(DrawUploadTest, LaterBatchesSendOnlyWhatTheirRangesCover) {
    std::vector<uint16_t>& indices = workload_->drawData.fogIndices;
    fill(indices, 20, 40);
    sendBatch();
    ASSERT_EQ(workload_->gpuBuffers[DrawBuffer::FogIndices].capacity, 256u);
    const std::vector<uint16_t> sent = indices;

    // An element changed after its batch is not sent again; appended ones are.
    indices[0] = 0xBEEF;
    indices.push_back(0x1234);
    indices.push_back(0x5678);
    sendBatch();
    std::vector<uint16_t> expected = sent;
    expected.push_back(0x1234);
    expected.push_back(0x5678);
    expectBuffer(DrawBuffer::FogIndices, expected, "appended elements only");

    // A range whose end was not refreshed sends nothing.
    indices.push_back(0x9ABC);
    sendBatch(false);
    expectBuffer(DrawBuffer::FogIndices, expected, "stale range");

    // Outgrowing the buffer sends the whole array from element 0.
    indices.resize(200, 0x4242);
    sendBatch();
    EXPECT_EQ(workload_->gpuBuffers[DrawBuffer::FogIndices].capacity, 768u);
    expectBuffer(DrawBuffer::FogIndices, indices, "new buffer");
    EXPECT_EQ(vorne::test::take_validation_messages(), "");
}

}  // namespace
}  // namespace Vexa
