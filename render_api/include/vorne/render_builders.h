#pragma once
// Builders for descriptor-set and pipeline-layout descriptions. Each builder owns
// every array its published description points into, so it must outlive the
// creation call that reads the description.
#include <cstdint>
#include <list>
#include <vector>

#include "vorne/render_descriptions.h"

namespace vorne {

class DescriptorSetComposer {
public:
    DescriptorSetComposer();

    // Starts a new set: forgets every range and sampler copy.
    void reset();

    // Appends a range; returns the index of its first descriptor within the set,
    // which the caller later hands to the set's write operations.
    uint32_t add_range(RenderDescriptorRangeType type, uint32_t count, uint32_t binding);

    // Appends a SAMPLER range whose samplers are fixed in the layout. The sampler
    // pointers are copied, so the caller's array may change afterwards.
    uint32_t add_immutable_sampler(uint32_t binding, const RenderSampler* const* samplers, uint32_t count);

    // Publishes `setDesc`.
    void end(bool lastRangeIsBoundless = false, uint32_t boundlessRangeSize = 0);

    std::list<std::vector<const RenderSampler*>> samplerArrays;
    std::vector<DescriptorRangeDesc> ranges;
    RenderDescriptorSetDesc setDesc;
    bool open = false;
    uint32_t descriptorCount = 0;
};

class PipelineLayoutBuilder {
public:
    void begin(bool isLocal = false, bool allowInputLayout = false);
    void add_push_constant(uint32_t binding, uint32_t set, uint32_t offset, uint32_t size,
                           RenderShaderStageFlags stageFlags);
    // Copies the set description, its ranges and their sampler arrays; returns the set index.
    uint32_t add_descriptor_set(const RenderDescriptorSetDesc& desc);
    void add_root_descriptor(uint32_t shaderRegister, uint32_t registerSpace, RenderRootDescriptorType type);
    // Points the published description at the builder's arrays. Done here rather
    // than while adding because the vectors move as they grow.
    void end();

    std::vector<RenderPushConstantRange> pushConstantRanges;
    std::list<std::vector<const RenderSampler*>> samplerArrays;
    std::vector<DescriptorRangeDesc> descriptorRanges;
    std::vector<RenderDescriptorSetDesc> descriptorSetDescs;
    std::vector<uint32_t> descriptorRangeIndexPerSet;
    std::vector<RenderRootDescriptorDesc> rootDescriptorDescs;
    RenderPipelineLayoutDesc layoutDesc;
    bool open = false;
};

}  // namespace vorne
