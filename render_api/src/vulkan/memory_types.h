#pragma once
// Choice of a memory type for an allocation request, kept apart from the allocator
// so that it can be checked against made-up memory layouts.
#include <volk.h>

#include "vorne/vulkan/vulkan_memory.h"

namespace vorne {

struct MemoryTypePreferences {
    VkMemoryPropertyFlags required = 0;
    VkMemoryPropertyFlags preferred = 0;
    VkMemoryPropertyFlags notPreferred = 0;
};

// What a request asks of its memory. Host access is only read with the AUTO usage;
// mapped memory must be host-coherent because callers never flush.
MemoryTypePreferences memory_type_preferences(const VmaAllocationCreateInfo& info);

// The allowed type that has every required flag and the fewest preferred flags
// missing plus unwanted flags present (the lowest index on a tie); -1 when none.
int find_memory_type(const VkPhysicalDeviceMemoryProperties& properties, uint32_t memoryTypeBits,
                     const VmaAllocationCreateInfo& info);

}  // namespace vorne
