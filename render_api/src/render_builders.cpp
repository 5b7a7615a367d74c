#include "vorne/render_builders.h"

namespace vorne {

DescriptorSetComposer::DescriptorSetComposer() { reset(); }

void DescriptorSetComposer::reset() {
    samplerArrays.clear();
    ranges.clear();
    setDesc = RenderDescriptorSetDesc();
    descriptorCount = 0;
    open = true;
}

uint32_t DescriptorSetComposer::add_range(RenderDescriptorRangeType type, uint32_t count, uint32_t binding) {
    DescriptorRangeDesc range;
    range.type = type;
    range.count = count;
    range.binding = binding;
    ranges.push_back(range);
    setDesc.descriptorRangesCount++;
    const uint32_t first = descriptorCount;
    descriptorCount += count;
    return first;
}

uint32_t DescriptorSetComposer::add_immutable_sampler(uint32_t binding, const RenderSampler* const* samplers,
                                                      uint32_t count) {
    samplerArrays.emplace_back(samplers, samplers + count);
    DescriptorRangeDesc range;
    range.type = RenderDescriptorRangeType::SAMPLER;
    range.count = count;
    range.binding = binding;
    range.immutableSampler = samplerArrays.back().data();
    ranges.push_back(range);
    setDesc.descriptorRangesCount++;
    const uint32_t first = descriptorCount;
    descriptorCount += count;
    return first;
}

void DescriptorSetComposer::end(bool lastRangeIsBoundless, uint32_t boundlessRangeSize) {
    setDesc.descriptorRanges = ranges.empty() ? nullptr : ranges.data();
    setDesc.lastRangeIsBoundless = lastRangeIsBoundless;
    setDesc.boundlessRangeSize = boundlessRangeSize;
    open = false;
}

void PipelineLayoutBuilder::begin(bool isLocal, bool allowInputLayout) {
    pushConstantRanges.clear();
    samplerArrays.clear();
    descriptorRanges.clear();
    descriptorSetDescs.clear();
    descriptorRangeIndexPerSet.clear();
    rootDescriptorDescs.clear();
    layoutDesc = RenderPipelineLayoutDesc();
    layoutDesc.isLocal = isLocal;
    layoutDesc.allowInputLayout = allowInputLayout;
    open = true;
}

void PipelineLayoutBuilder::add_push_constant(uint32_t binding, uint32_t set, uint32_t offset, uint32_t size,
                                              RenderShaderStageFlags stageFlags) {
    RenderPushConstantRange range;
    range.binding = binding;
    range.set = set;
    range.offset = offset;
    range.size = size;
    range.stageFlags = stageFlags;
    pushConstantRanges.push_back(range);
    layoutDesc.pushConstantRangesCount++;
}

uint32_t PipelineLayoutBuilder::add_descriptor_set(const RenderDescriptorSetDesc& desc) {
    descriptorRangeIndexPerSet.push_back(static_cast<uint32_t>(descriptorRanges.size()));
    descriptorSetDescs.push_back(desc);
    for (uint32_t i = 0; i < desc.descriptorRangesCount; i++) {
        DescriptorRangeDesc range = desc.descriptorRanges[i];
        if (range.immutableSampler != nullptr) {
            samplerArrays.emplace_back(range.immutableSampler, range.immutableSampler + range.count);
            range.immutableSampler = samplerArrays.back().data();
        }
        descriptorRanges.push_back(range);
    }
    const uint32_t index = layoutDesc.descriptorSetDescsCount;
    layoutDesc.descriptorSetDescsCount++;
    return index;
}

void PipelineLayoutBuilder::add_root_descriptor(uint32_t shaderRegister, uint32_t registerSpace,
                                                RenderRootDescriptorType type) {
    RenderRootDescriptorDesc root;
    root.shaderRegister = shaderRegister;
    root.registerSpace = registerSpace;
    root.type = type;
    rootDescriptorDescs.push_back(root);
    layoutDesc.rootDescriptorDescsCount++;
}

void PipelineLayoutBuilder::end() {
    for (size_t i = 0; i < descriptorSetDescs.size(); i++) {
        const uint32_t first = descriptorRangeIndexPerSet[i];
        descriptorSetDescs[i].descriptorRanges = first < descriptorRanges.size() ? &descriptorRanges[first] : nullptr;
    }
    if (layoutDesc.pushConstantRangesCount != 0) {
        layoutDesc.pushConstantRanges = pushConstantRanges.data();
    }
    if (layoutDesc.descriptorSetDescsCount != 0) {
        layoutDesc.descriptorSetDescs = descriptorSetDescs.data();
    }
    if (layoutDesc.rootDescriptorDescsCount != 0) {
        layoutDesc.rootDescriptorDescs = rootDescriptorDescs.data();
    }
    open = false;
}

}  // namespace vorne
