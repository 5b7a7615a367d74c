#include <mutex>
#include <vector>

#include "vorne/vulkan/vulkan_commands.h"
#include "vorne/vulkan/vulkan_device.h"
#include "vorne/vulkan/vulkan_swap_chain.h"
#include "vulkan_report.h"

namespace vorne {

VulkanCommandQueue::VulkanCommandQueue(VulkanDevice* device, RenderCommandListType type)
    : device(device), familyIndex(device->family_for_type(type)), type(type) {
    // Attach to the least loaded VkQueue of the family (the lowest index on a tie).
    std::lock_guard<std::mutex> lock(device->queueAttachMutex);
    std::vector<std::unique_ptr<VulkanQueue>>& records = device->queues[familyIndex];
    uint32_t best = 0;
    for (uint32_t i = 1; i < records.size(); i++) {
        if (records[i]->virtualQueues.size() < records[best]->virtualQueues.size()) {
            best = i;
        }
    }
    queue = records[best].get();
    queueIndex = best;
    if (queue->mutex == nullptr) {
        queue->mutex = std::make_unique<std::mutex>();
    }
    queue->virtualQueues.insert(this);
}

VulkanCommandQueue::~VulkanCommandQueue() {
    std::lock_guard<std::mutex> lock(device->queueAttachMutex);
    queue->virtualQueues.erase(this);
}

std::unique_ptr<RenderCommandList> VulkanCommandQueue::create_command_list() {
    return std::make_unique<VulkanCommandList>(this);
}

std::unique_ptr<RenderSwapChain> VulkanCommandQueue::create_swap_chain(const RenderSwapChainDesc& desc) {
    auto swapChain = std::make_unique<VulkanSwapChain>(this, desc);
    // A window that cannot be presented to (no surface, no format or no present
    // support) gives no swap chain at all; the constructor printed why.
    if (swapChain->surfaceFormat.format == VK_FORMAT_UNDEFINED) return nullptr;
    return swapChain;
}

void VulkanCommandQueue::execute_command_lists(const RenderCommandList* const* commandLists, uint32_t commandListCount,
                                               RenderCommandSemaphore* const* waitSemaphores, uint32_t waitSemaphoreCount,
                                               RenderCommandSemaphore* const* signalSemaphores,
                                               uint32_t signalSemaphoreCount, RenderCommandFence* signalFence) {
    thread_local std::vector<VkSemaphore> waits;
    thread_local std::vector<VkPipelineStageFlags> waitStages;
    thread_local std::vector<VkSemaphore> signals;
    thread_local std::vector<VkCommandBuffer> buffers;
    waits.clear();
    waitStages.clear();
    signals.clear();
    buffers.clear();
    for (uint32_t i = 0; i < waitSemaphoreCount; i++) {
        waits.push_back(static_cast<const VulkanCommandSemaphore*>(waitSemaphores[i])->vk);
        waitStages.push_back(VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT);
    }
    for (uint32_t i = 0; i < signalSemaphoreCount; i++) {
        signals.push_back(static_cast<const VulkanCommandSemaphore*>(signalSemaphores[i])->vk);
    }
    for (uint32_t i = 0; i < commandListCount; i++) {
        const VkCommandBuffer buffer = static_cast<const VulkanCommandList*>(commandLists[i])->vk;
        if (buffer != VK_NULL_HANDLE) {
            buffers.push_back(buffer);
        }
    }
    VkSubmitInfo submit = {VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.waitSemaphoreCount = static_cast<uint32_t>(waits.size());
    submit.pWaitSemaphores = waits.empty() ? nullptr : waits.data();
    submit.pWaitDstStageMask = waits.empty() ? nullptr : waitStages.data();
    submit.commandBufferCount = static_cast<uint32_t>(buffers.size());
    submit.pCommandBuffers = buffers.empty() ? nullptr : buffers.data();
    submit.signalSemaphoreCount = static_cast<uint32_t>(signals.size());
    submit.pSignalSemaphores = signals.empty() ? nullptr : signals.data();
    const VkFence fence = signalFence != nullptr ? static_cast<const VulkanCommandFence*>(signalFence)->vk : VK_NULL_HANDLE;
    VkResult result;
    {
        std::lock_guard<std::mutex> lock(*queue->mutex);
        result = device->table.vkQueueSubmit(queue->vk, 1, &submit, fence);
    }
    if (result != VK_SUCCESS) {
        report_failure("vkQueueSubmit", result);
    }
}

void VulkanCommandQueue::wait_for_command_fence(RenderCommandFence* fence) {
    const auto* vkFence = static_cast<const VulkanCommandFence*>(fence);
    if (vkFence == nullptr || vkFence->vk == VK_NULL_HANDLE) {
        return;
    }
    const VkResult result = device->table.vkWaitForFences(device->vk, 1, &vkFence->vk, VK_TRUE, UINT64_MAX);
    if (result != VK_SUCCESS) {
        report_failure("vkWaitForFences", result);
        return;
    }
    device->table.vkResetFences(device->vk, 1, &vkFence->vk);
}

}  // namespace vorne
