#pragma once
// Descriptor-set shapes as pure functions: descriptor types, pool sizes, the flat
// index lists, and the conversion of timestamps.
#include <cstdint>
#include <vector>

#include <volk.h>

#include "vorne/render_descriptions.h"
#include "vorne/vulkan/vulkan_descriptors.h"

namespace vorne {

VkDescriptorType to_vk_descriptor_type(RenderDescriptorRangeType type);

// Adds `count` descriptors of `type` to the table.
void add_pool_size(DescriptorPoolSizeTable& table, VkDescriptorType type, uint32_t count);

// The descriptor counts a set's pool needs. A boundless last range contributes
// only its variable count (boundlessRangeSize, at least 1), which is returned in
// `variableCount` (0 when the set is not boundless).
void descriptor_pool_sizes(const RenderDescriptorSetDesc& desc, DescriptorPoolSizeTable& table, uint32_t* variableCount);

// For every descriptor of the set, the flat index of its range's first descriptor
// and the range's position.
void descriptor_index_lists(const RenderDescriptorSetDesc& desc, std::vector<uint32_t>& indexBases,
                            std::vector<uint32_t>& bindingIndices);

// Nanoseconds per timestamp tick in 16.16 fixed point.
uint64_t timestamp_multiplier(float timestampPeriod);

// ticks x multiplier >> 16, on the full 128-bit product.
uint64_t timestamp_to_nanoseconds(uint64_t ticks, uint64_t multiplier);

}  // namespace vorne
