// Command workers on the software Vulkan device, under the validation layer.
#include <cstring>

#include "command_worker.h"
#include "vulkan_test_support.h"

namespace Vexa {
namespace {

class CommandWorkerTest : public vorne::test::VulkanTest {};

TEST_F(CommandWorkerTest, EmptyScopeSubmitsAndReturns) {
    CommandWorker worker(device_.get(), "Framebuffer Graphics", vorne::RenderCommandListType::DIRECT);
    EXPECT_EQ(worker.name, "Framebuffer Graphics");
    EXPECT_EQ(worker.device, device_.get());
    for (int i = 0; i < 3; ++i) {
        CommandListScope scope(&worker);
    }
}

TEST_F(CommandWorkerTest, CopyRecordedInAScopeIsVisibleAfterIt) {
    for (auto type : {vorne::RenderCommandListType::DIRECT, vorne::RenderCommandListType::COPY}) {
        CommandWorker worker(device_.get(), "Texture Copy", type);
        vorne::RenderBufferDesc desc;
        desc.size = 256;
        desc.heapType = vorne::RenderHeapType::UPLOAD;
        std::unique_ptr<vorne::RenderBuffer> source = device_->create_buffer(desc);
        desc.heapType = vorne::RenderHeapType::READBACK;
        std::unique_ptr<vorne::RenderBuffer> target = device_->create_buffer(desc);
        std::vector<uint32_t> words(64);
        for (uint32_t i = 0; i < 64; ++i) words[i] = 0xC0DE0000u + i;
        void* mapped = source->map();
        ASSERT_NE(mapped, nullptr);
        std::memcpy(mapped, words.data(), 256);
        source->unmap();
        {
            CommandListScope scope(&worker);
            worker.commandList->copy_buffer_region({target.get(), 0}, {source.get(), 0}, 256);
            const vorne::RenderBufferBarrier toHost = {target.get(), vorne::RenderBufferAccess::READ};
            worker.commandList->barriers(vorne::RenderBarrierStages::COPY, &toHost, 1, nullptr, 0);
        }
        EXPECT_EQ(vorne::test::read_words(*target, 64), words);
    }
}

}  // namespace
}  // namespace Vexa
