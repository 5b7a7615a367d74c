#include "vorne/vulkan/vulkan_memory.h"

#include <algorithm>
#include <bit>
#include <map>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "memory_types.h"

namespace vorne {

MemoryTypePreferences memory_type_preferences(const VmaAllocationCreateInfo& info) {
    MemoryTypePreferences prefs;
    prefs.required = info.requiredFlags;
    prefs.preferred = info.preferredFlags;
    if (info.usage == VMA_MEMORY_USAGE_AUTO) {
        const bool sequentialWrite = (info.flags & VMA_ALLOCATION_CREATE_HOST_ACCESS_SEQUENTIAL_WRITE_BIT) != 0;
        const bool random = (info.flags & VMA_ALLOCATION_CREATE_HOST_ACCESS_RANDOM_BIT) != 0;
        if (random) {
            // Read back by the CPU: cached memory reads fast.
            prefs.required |= VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
            prefs.preferred |= VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
        } else if (sequentialWrite) {
            // Written once by the CPU and read by the GPU: uncached system memory,
            // unless the caller asked for device-local memory itself.
            prefs.required |= VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
            prefs.notPreferred |= VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
            if (((prefs.required | prefs.preferred) & VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT) == 0) {
                prefs.notPreferred |= VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
            }
        } else {
            prefs.preferred |= VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
            prefs.notPreferred |= VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
        }
    }
    prefs.notPreferred &= ~(prefs.required | prefs.preferred);
    return prefs;
}

int find_memory_type(const VkPhysicalDeviceMemoryProperties& properties, uint32_t memoryTypeBits,
                     const VmaAllocationCreateInfo& info) {
    if (info.memoryTypeBits != 0) {
        memoryTypeBits &= info.memoryTypeBits;
    }
    const MemoryTypePreferences prefs = memory_type_preferences(info);
    int best = -1;
    int bestCost = 0;
    for (uint32_t i = 0; i < properties.memoryTypeCount; i++) {
        if ((memoryTypeBits & (1u << i)) == 0) {
            continue;
        }
        const VkMemoryPropertyFlags flags = properties.memoryTypes[i].propertyFlags;
        if ((flags & prefs.required) != prefs.required) {
            continue;
        }
        const int cost = std::popcount(prefs.preferred & ~flags) + std::popcount(prefs.notPreferred & flags);
        if (best < 0 || cost < bestCost) {
            best = static_cast<int>(i);
            bestCost = cost;
        }
    }
    return best;
}

}  // namespace vorne

namespace {

constexpr VkDeviceSize kDefaultBlockSize = 64ull << 20;

VkDeviceSize align_up(VkDeviceSize value, VkDeviceSize alignment) {
    return alignment <= 1 ? value : (value + alignment - 1) / alignment * alignment;
}

// One VkDeviceMemory: either a dedicated allocation for one resource, or a block
// shared by several (with a list of free ranges, offset -> size).
struct MemoryBlock {
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkDeviceSize size = 0;
    uint32_t memoryType = 0;
    VmaPool pool = nullptr;
    bool dedicated = false;
    std::map<VkDeviceSize, VkDeviceSize> freeRanges;
    uint32_t allocationCount = 0;
    uint32_t mapCount = 0;
    void* mapped = nullptr;
};

}  // namespace

struct VmaAllocation_T {
    MemoryBlock* block = nullptr;
    VkDeviceSize offset = 0;
    VkDeviceSize size = 0;      // what the resource asked for
    VkDeviceSize reserved = 0;  // what it holds of the block
    uint32_t mapCount = 0;
};

struct VmaPool_T {
    VmaPoolCreateInfo info = {};
    VkDeviceSize blockSize = 0;
    std::vector<MemoryBlock*> blocks;
};

struct VmaAllocator_T {
    VmaVulkanFunctions fn = {};
    VkDevice device = VK_NULL_HANDLE;
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
    VmaAllocatorCreateFlags flags = 0;
    VkPhysicalDeviceMemoryProperties memoryProperties = {};
    VkDeviceSize granularity = 1;
    VkDeviceSize blockSize = kDefaultBlockSize;
    uint32_t maxDedicated = 0;
    uint32_t dedicatedCount = 0;
    std::mutex mutex;
    std::unordered_set<MemoryBlock*> blocks;  // every live VkDeviceMemory, owned
    std::vector<MemoryBlock*> sharedBlocks;   // blocks outside pools that hold several resources
};

namespace {

VkDeviceSize block_size_for_type(const VmaAllocator_T& a, uint32_t memoryType) {
    const uint32_t heap = a.memoryProperties.memoryTypes[memoryType].heapIndex;
    const VkDeviceSize heapSize = a.memoryProperties.memoryHeaps[heap].size;
    // Small heaps get small blocks so that one block never takes most of them.
    if (heapSize != 0 && heapSize / 8 < a.blockSize) {
        return std::max<VkDeviceSize>(heapSize / 8, 1ull << 20);
    }
    return a.blockSize;
}

VkResult allocate_block(VmaAllocator_T& a, uint32_t memoryType, VkDeviceSize size, VmaPool pool, bool dedicated,
                        MemoryBlock** out) {
    // More than the whole heap can never succeed; the driver is not asked.
    const uint32_t heap = a.memoryProperties.memoryTypes[memoryType].heapIndex;
    if (size > a.memoryProperties.memoryHeaps[heap].size) {
        return VK_ERROR_OUT_OF_DEVICE_MEMORY;
    }
    VkMemoryAllocateInfo info = {VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    info.allocationSize = size;
    info.memoryTypeIndex = memoryType;
    VkMemoryAllocateFlagsInfo flagsInfo = {VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_FLAGS_INFO};
    if ((a.flags & VMA_ALLOCATOR_CREATE_BUFFER_DEVICE_ADDRESS_BIT) != 0) {
        flagsInfo.flags = VK_MEMORY_ALLOCATE_DEVICE_ADDRESS_BIT;
        info.pNext = &flagsInfo;
    }
    VkDeviceMemory memory = VK_NULL_HANDLE;
    const VkResult result = a.fn.vkAllocateMemory(a.device, &info, nullptr, &memory);
    if (result != VK_SUCCESS) {
        return result;
    }
    auto* block = new MemoryBlock();
    block->memory = memory;
    block->size = size;
    block->memoryType = memoryType;
    block->pool = pool;
    block->dedicated = dedicated;
    a.blocks.insert(block);
    if (dedicated) {
        a.dedicatedCount++;
    } else {
        block->freeRanges.emplace(0, size);
        if (pool == nullptr) {
            a.sharedBlocks.push_back(block);
        }
    }
    *out = block;
    return VK_SUCCESS;
}

void free_block(VmaAllocator_T& a, MemoryBlock* block) {
    if (block->mapped != nullptr) {
        a.fn.vkUnmapMemory(a.device, block->memory);
    }
    a.fn.vkFreeMemory(a.device, block->memory, nullptr);
    if (block->dedicated) {
        a.dedicatedCount--;
    } else {
        auto& list = block->pool != nullptr ? block->pool->blocks : a.sharedBlocks;
        list.erase(std::remove(list.begin(), list.end(), block), list.end());
    }
    a.blocks.erase(block);
    delete block;
}

// First fit; returns false when the block has no room.
bool place_in_block(MemoryBlock& block, VkDeviceSize size, VkDeviceSize alignment, VkDeviceSize* offset) {
    for (auto it = block.freeRanges.begin(); it != block.freeRanges.end(); ++it) {
        const VkDeviceSize start = it->first;
        const VkDeviceSize end = it->first + it->second;
        const VkDeviceSize aligned = align_up(start, alignment);
        if (aligned + size > end) {
            continue;
        }
        block.freeRanges.erase(it);
        if (aligned > start) {
            block.freeRanges.emplace(start, aligned - start);
        }
        if (aligned + size < end) {
            block.freeRanges.emplace(aligned + size, end - (aligned + size));
        }
        *offset = aligned;
        return true;
    }
    return false;
}

void release_from_block(MemoryBlock& block, VkDeviceSize offset, VkDeviceSize size) {
    auto inserted = block.freeRanges.emplace(offset, size).first;
    auto next = std::next(inserted);
    if (next != block.freeRanges.end() && inserted->first + inserted->second == next->first) {
        inserted->second += next->second;
        block.freeRanges.erase(next);
    }
    if (inserted != block.freeRanges.begin()) {
        auto prev = std::prev(inserted);
        if (prev->first + prev->second == inserted->first) {
            prev->second += inserted->second;
            block.freeRanges.erase(inserted);
        }
    }
}

VkResult allocate_memory(VmaAllocator_T& a, const VkMemoryRequirements& requirements,
                         const VmaAllocationCreateInfo& createInfo, VkDeviceSize minAlignment, VmaAllocation* out) {
    uint32_t memoryType = 0;
    VmaPool pool = createInfo.pool;
    if (pool != nullptr) {
        memoryType = pool->info.memoryTypeIndex;
        if ((requirements.memoryTypeBits & (1u << memoryType)) == 0) {
            return VK_ERROR_FEATURE_NOT_PRESENT;
        }
    } else {
        const int found = vorne::find_memory_type(a.memoryProperties, requirements.memoryTypeBits, createInfo);
        if (found < 0) {
            return VK_ERROR_FEATURE_NOT_PRESENT;
        }
        memoryType = static_cast<uint32_t>(found);
    }

    const VkDeviceSize alignment = std::max({requirements.alignment, minAlignment, a.granularity,
                                             pool != nullptr ? pool->info.minAllocationAlignment : VkDeviceSize(1)});
    const VkDeviceSize reserved = align_up(requirements.size, a.granularity);

    std::lock_guard<std::mutex> lock(a.mutex);
    MemoryBlock* block = nullptr;
    VkDeviceSize offset = 0;
    const bool wantsDedicated = (createInfo.flags & VMA_ALLOCATION_CREATE_DEDICATED_MEMORY_BIT) != 0;
    if (pool == nullptr) {
        const VkDeviceSize blockSize = block_size_for_type(a, memoryType);
        if (wantsDedicated || a.dedicatedCount < a.maxDedicated || reserved > blockSize / 2) {
            const VkResult result = allocate_block(a, memoryType, requirements.size, nullptr, true, &block);
            if (result != VK_SUCCESS) {
                return result;
            }
        } else {
            for (MemoryBlock* candidate : a.sharedBlocks) {
                if (candidate->memoryType == memoryType && place_in_block(*candidate, reserved, alignment, &offset)) {
                    block = candidate;
                    break;
                }
            }
            if (block == nullptr) {
                const VkResult result = allocate_block(a, memoryType, blockSize, nullptr, false, &block);
                if (result != VK_SUCCESS) {
                    return result;
                }
                place_in_block(*block, reserved, alignment, &offset);
            }
        }
    } else {
        for (MemoryBlock* candidate : pool->blocks) {
            if (place_in_block(*candidate, reserved, alignment, &offset)) {
                block = candidate;
                break;
            }
        }
        if (block == nullptr) {
            if (pool->info.maxBlockCount != 0 && pool->blocks.size() >= pool->info.maxBlockCount) {
                return VK_ERROR_OUT_OF_DEVICE_MEMORY;
            }
            const VkDeviceSize size = std::max(pool->blockSize, reserved);
            const VkResult result = allocate_block(a, memoryType, size, pool, false, &block);
            if (result != VK_SUCCESS) {
                return result;
            }
            pool->blocks.push_back(block);
            place_in_block(*block, reserved, alignment, &offset);
        }
    }
    block->allocationCount++;
    VmaAllocation allocation = new VmaAllocation_T();
    allocation->block = block;
    allocation->offset = offset;
    allocation->size = requirements.size;
    allocation->reserved = block->dedicated ? requirements.size : reserved;
    *out = allocation;
    return VK_SUCCESS;
}

void free_memory(VmaAllocator_T& a, VmaAllocation allocation) {
    std::lock_guard<std::mutex> lock(a.mutex);
    MemoryBlock* block = allocation->block;
    if (allocation->mapCount != 0) {
        block->mapCount -= allocation->mapCount;
        if (block->mapCount == 0 && block->mapped != nullptr) {
            a.fn.vkUnmapMemory(a.device, block->memory);
            block->mapped = nullptr;
        }
    }
    block->allocationCount--;
    if (!block->dedicated) {
        release_from_block(*block, allocation->offset, allocation->reserved);
    }
    // Pools keep the blocks they were asked to keep; everything else goes back
    // to the driver as soon as it is empty.
    const bool keep = block->pool != nullptr && block->pool->blocks.size() <= block->pool->info.minBlockCount;
    if (block->allocationCount == 0 && !keep) {
        free_block(a, block);
    }
    delete allocation;
}

void fill_info(const VmaAllocation allocation, VmaAllocationInfo* info) {
    if (info == nullptr) {
        return;
    }
    *info = VmaAllocationInfo();
    if (allocation == nullptr) {
        return;
    }
    info->memoryType = allocation->block->memoryType;
    info->deviceMemory = allocation->block->memory;
    info->offset = allocation->offset;
    info->size = allocation->size;
}

}  // namespace

VkResult vmaCreateAllocator(const VmaAllocatorCreateInfo* pCreateInfo, VmaAllocator* pAllocator) {
    auto* a = new VmaAllocator_T();
    a->fn = *pCreateInfo->pVulkanFunctions;
    a->device = pCreateInfo->device;
    a->physicalDevice = pCreateInfo->physicalDevice;
    a->flags = pCreateInfo->flags;
    a->fn.vkGetPhysicalDeviceMemoryProperties(a->physicalDevice, &a->memoryProperties);
    VkPhysicalDeviceProperties properties;
    a->fn.vkGetPhysicalDeviceProperties(a->physicalDevice, &properties);
    a->granularity = std::max<VkDeviceSize>(properties.limits.bufferImageGranularity, 1);
    if (pCreateInfo->preferredLargeHeapBlockSize != 0) {
        a->blockSize = pCreateInfo->preferredLargeHeapBlockSize;
    }
    a->maxDedicated = pCreateInfo->maxDedicatedAllocations != 0 ? pCreateInfo->maxDedicatedAllocations
                                                                : properties.limits.maxMemoryAllocationCount / 2;
    *pAllocator = a;
    return VK_SUCCESS;
}

void vmaDestroyAllocator(VmaAllocator allocator) {
    if (allocator == nullptr) {
        return;
    }
    // Whatever is left (pools kept empty blocks) goes back to the driver.
    for (MemoryBlock* block : allocator->blocks) {
        if (block->mapped != nullptr) {
            allocator->fn.vkUnmapMemory(allocator->device, block->memory);
        }
        allocator->fn.vkFreeMemory(allocator->device, block->memory, nullptr);
        delete block;
    }
    delete allocator;
}

void vmaGetMemoryProperties(VmaAllocator allocator, const VkPhysicalDeviceMemoryProperties** ppMemoryProperties) {
    *ppMemoryProperties = &allocator->memoryProperties;
}

VkResult vmaFindMemoryTypeIndex(VmaAllocator allocator, uint32_t memoryTypeBits,
                                const VmaAllocationCreateInfo* pAllocationCreateInfo, uint32_t* pMemoryTypeIndex) {
    const int found = vorne::find_memory_type(allocator->memoryProperties, memoryTypeBits, *pAllocationCreateInfo);
    if (found < 0) {
        return VK_ERROR_FEATURE_NOT_PRESENT;
    }
    *pMemoryTypeIndex = static_cast<uint32_t>(found);
    return VK_SUCCESS;
}

VkResult vmaCreatePool(VmaAllocator allocator, const VmaPoolCreateInfo* pCreateInfo, VmaPool* pPool) {
    *pPool = nullptr;
    if (pCreateInfo->memoryTypeIndex >= allocator->memoryProperties.memoryTypeCount ||
        (pCreateInfo->maxBlockCount != 0 && pCreateInfo->minBlockCount > pCreateInfo->maxBlockCount)) {
        return VK_ERROR_INITIALIZATION_FAILED;
    }
    auto* pool = new VmaPool_T();
    pool->info = *pCreateInfo;
    pool->blockSize =
        pCreateInfo->blockSize != 0 ? pCreateInfo->blockSize : block_size_for_type(*allocator, pCreateInfo->memoryTypeIndex);
    std::lock_guard<std::mutex> lock(allocator->mutex);
    for (size_t i = 0; i < pCreateInfo->minBlockCount; i++) {
        MemoryBlock* block = nullptr;
        const VkResult result =
            allocate_block(*allocator, pCreateInfo->memoryTypeIndex, pool->blockSize, pool, false, &block);
        if (result != VK_SUCCESS) {
            while (!pool->blocks.empty()) {
                free_block(*allocator, pool->blocks.back());
            }
            delete pool;
            return result;
        }
        pool->blocks.push_back(block);
    }
    *pPool = pool;
    return VK_SUCCESS;
}

void vmaDestroyPool(VmaAllocator allocator, VmaPool pool) {
    if (pool == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> lock(allocator->mutex);
    while (!pool->blocks.empty()) {
        free_block(*allocator, pool->blocks.back());
    }
    delete pool;
}

VkResult vmaCreateBufferWithAlignment(VmaAllocator allocator, const VkBufferCreateInfo* pBufferCreateInfo,
                                      const VmaAllocationCreateInfo* pAllocationCreateInfo, VkDeviceSize minAlignment,
                                      VkBuffer* pBuffer, VmaAllocation* pAllocation, VmaAllocationInfo* pAllocationInfo) {
    *pBuffer = VK_NULL_HANDLE;
    *pAllocation = nullptr;
    fill_info(nullptr, pAllocationInfo);
    VkResult result = allocator->fn.vkCreateBuffer(allocator->device, pBufferCreateInfo, nullptr, pBuffer);
    if (result != VK_SUCCESS) {
        *pBuffer = VK_NULL_HANDLE;
        return result;
    }
    VkMemoryRequirements requirements;
    allocator->fn.vkGetBufferMemoryRequirements(allocator->device, *pBuffer, &requirements);
    result = allocate_memory(*allocator, requirements, *pAllocationCreateInfo, minAlignment, pAllocation);
    if (result == VK_SUCCESS) {
        result = allocator->fn.vkBindBufferMemory(allocator->device, *pBuffer, (*pAllocation)->block->memory,
                                                  (*pAllocation)->offset);
        if (result != VK_SUCCESS) {
            free_memory(*allocator, *pAllocation);
        }
    }
    if (result != VK_SUCCESS) {
        allocator->fn.vkDestroyBuffer(allocator->device, *pBuffer, nullptr);
        *pBuffer = VK_NULL_HANDLE;
        *pAllocation = nullptr;
        return result;
    }
    fill_info(*pAllocation, pAllocationInfo);
    return VK_SUCCESS;
}

VkResult vmaCreateBuffer(VmaAllocator allocator, const VkBufferCreateInfo* pBufferCreateInfo,
                         const VmaAllocationCreateInfo* pAllocationCreateInfo, VkBuffer* pBuffer, VmaAllocation* pAllocation,
                         VmaAllocationInfo* pAllocationInfo) {
    return vmaCreateBufferWithAlignment(allocator, pBufferCreateInfo, pAllocationCreateInfo, 1, pBuffer, pAllocation,
                                        pAllocationInfo);
}

void vmaDestroyBuffer(VmaAllocator allocator, VkBuffer buffer, VmaAllocation allocation) {
    if (buffer != VK_NULL_HANDLE) {
        allocator->fn.vkDestroyBuffer(allocator->device, buffer, nullptr);
    }
    if (allocation != nullptr) {
        free_memory(*allocator, allocation);
    }
}

VkResult vmaCreateImage(VmaAllocator allocator, const VkImageCreateInfo* pImageCreateInfo,
                        const VmaAllocationCreateInfo* pAllocationCreateInfo, VkImage* pImage, VmaAllocation* pAllocation,
                        VmaAllocationInfo* pAllocationInfo) {
    *pImage = VK_NULL_HANDLE;
    *pAllocation = nullptr;
    fill_info(nullptr, pAllocationInfo);
    VkResult result = allocator->fn.vkCreateImage(allocator->device, pImageCreateInfo, nullptr, pImage);
    if (result != VK_SUCCESS) {
        *pImage = VK_NULL_HANDLE;
        return result;
    }
    VkMemoryRequirements requirements;
    allocator->fn.vkGetImageMemoryRequirements(allocator->device, *pImage, &requirements);
    result = allocate_memory(*allocator, requirements, *pAllocationCreateInfo, 1, pAllocation);
    if (result == VK_SUCCESS) {
        result = allocator->fn.vkBindImageMemory(allocator->device, *pImage, (*pAllocation)->block->memory,
                                                 (*pAllocation)->offset);
        if (result != VK_SUCCESS) {
            free_memory(*allocator, *pAllocation);
        }
    }
    if (result != VK_SUCCESS) {
        allocator->fn.vkDestroyImage(allocator->device, *pImage, nullptr);
        *pImage = VK_NULL_HANDLE;
        *pAllocation = nullptr;
        return result;
    }
    fill_info(*pAllocation, pAllocationInfo);
    return VK_SUCCESS;
}

void vmaDestroyImage(VmaAllocator allocator, VkImage image, VmaAllocation allocation) {
    if (image != VK_NULL_HANDLE) {
        allocator->fn.vkDestroyImage(allocator->device, image, nullptr);
    }
    if (allocation != nullptr) {
        free_memory(*allocator, allocation);
    }
}

VkResult vmaMapMemory(VmaAllocator allocator, VmaAllocation allocation, void** ppData) {
    *ppData = nullptr;
    std::lock_guard<std::mutex> lock(allocator->mutex);
    MemoryBlock* block = allocation->block;
    const VkMemoryPropertyFlags flags = allocator->memoryProperties.memoryTypes[block->memoryType].propertyFlags;
    if ((flags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) == 0) {
        return VK_ERROR_MEMORY_MAP_FAILED;
    }
    if (block->mapped == nullptr) {
        const VkResult result =
            allocator->fn.vkMapMemory(allocator->device, block->memory, 0, VK_WHOLE_SIZE, 0, &block->mapped);
        if (result != VK_SUCCESS) {
            block->mapped = nullptr;
            return result;
        }
    }
    block->mapCount++;
    allocation->mapCount++;
    *ppData = static_cast<char*>(block->mapped) + allocation->offset;
    return VK_SUCCESS;
}

void vmaUnmapMemory(VmaAllocator allocator, VmaAllocation allocation) {
    std::lock_guard<std::mutex> lock(allocator->mutex);
    MemoryBlock* block = allocation->block;
    if (allocation->mapCount == 0) {
        return;
    }
    allocation->mapCount--;
    block->mapCount--;
    if (block->mapCount == 0) {
        allocator->fn.vkUnmapMemory(allocator->device, block->memory);
        block->mapped = nullptr;
    }
}

void vmaGetAllocationInfo(VmaAllocator allocator, VmaAllocation allocation, VmaAllocationInfo* pAllocationInfo) {
    std::lock_guard<std::mutex> lock(allocator->mutex);
    fill_info(allocation, pAllocationInfo);
}

uint32_t vmaGetDeviceMemoryCount(VmaAllocator allocator) {
    std::lock_guard<std::mutex> lock(allocator->mutex);
    return static_cast<uint32_t>(allocator->blocks.size());
}

VmaPool vmaGetAllocationPool(VmaAllocation allocation) { return allocation != nullptr ? allocation->block->pool : nullptr; }
