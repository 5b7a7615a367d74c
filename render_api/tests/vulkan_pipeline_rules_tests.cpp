// Descriptor-set shapes, pipeline state, recording translations and swap-chain
// arithmetic of the Vulkan back end, without a driver.
#include <gtest/gtest.h>

#include <cmath>

#include "command_rules.h"
#include "descriptor_rules.h"
#include "pipeline_rules.h"

namespace vorne {
namespace {

DescriptorRangeDesc range(RenderDescriptorRangeType type, uint32_t count, uint32_t binding) {
    DescriptorRangeDesc r;
    r.type = type;
    r.count = count;
    r.binding = binding;
    return r;
}

RenderDescriptorSetDesc set_of(const std::vector<DescriptorRangeDesc>& ranges, bool boundless = false,
                               uint32_t boundlessSize = 0) {
    RenderDescriptorSetDesc desc;
    desc.descriptorRanges = ranges.data();
    desc.descriptorRangesCount = static_cast<uint32_t>(ranges.size());
    desc.lastRangeIsBoundless = boundless;
    desc.boundlessRangeSize = boundlessSize;
    return desc;
}

uint32_t pool_count(const DescriptorPoolSizeTable& table, VkDescriptorType type) {
    for (const VkDescriptorPoolSize& size : table) {
        if (size.type == type) {
            return size.descriptorCount;
        }
    }
    return 0;
}

using RT = RenderDescriptorRangeType;

TEST(DescriptorSets, RangeTypesMapToDescriptorTypes) {
    EXPECT_EQ(to_vk_descriptor_type(RT::CONSTANT_BUFFER), VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER);
    EXPECT_EQ(to_vk_descriptor_type(RT::FORMATTED_BUFFER), VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER);
    EXPECT_EQ(to_vk_descriptor_type(RT::READ_WRITE_FORMATTED_BUFFER), VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER);
    EXPECT_EQ(to_vk_descriptor_type(RT::TEXTURE), VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE);
    EXPECT_EQ(to_vk_descriptor_type(RT::READ_WRITE_TEXTURE), VK_DESCRIPTOR_TYPE_STORAGE_IMAGE);
    EXPECT_EQ(to_vk_descriptor_type(RT::SAMPLER), VK_DESCRIPTOR_TYPE_SAMPLER);
    for (RT type : {RT::STRUCTURED_BUFFER, RT::READ_WRITE_STRUCTURED_BUFFER, RT::BYTE_ADDRESS_BUFFER,
                    RT::READ_WRITE_BYTE_ADDRESS_BUFFER}) {
        EXPECT_EQ(to_vk_descriptor_type(type), VK_DESCRIPTOR_TYPE_STORAGE_BUFFER);
    }
    EXPECT_EQ(to_vk_descriptor_type(RT::ACCELERATION_STRUCTURE), VK_DESCRIPTOR_TYPE_ACCELERATION_STRUCTURE_KHR);
    EXPECT_EQ(to_vk_descriptor_type(RT::UNKNOWN), VK_DESCRIPTOR_TYPE_MAX_ENUM);
    EXPECT_EQ(to_vk_descriptor_type(static_cast<RT>(12)), VK_DESCRIPTOR_TYPE_MAX_ENUM);
}

TEST(DescriptorSets, RangesOfOneTypeShareAPoolEntry) {
    const std::vector<DescriptorRangeDesc> ranges = {range(RT::TEXTURE, 3, 0), range(RT::SAMPLER, 1, 1),
                                                     range(RT::TEXTURE, 5, 2)};
    DescriptorPoolSizeTable table;
    uint32_t variable = 99;
    descriptor_pool_sizes(set_of(ranges), table, &variable);
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(pool_count(table, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE), 8u);
    EXPECT_EQ(pool_count(table, VK_DESCRIPTOR_TYPE_SAMPLER), 1u);
    EXPECT_EQ(variable, 0u);
}

TEST(DescriptorSets, BoundlessRangeTakesOnlyItsVariableCount) {
    const std::vector<DescriptorRangeDesc> ranges = {range(RT::SAMPLER, 2, 0), range(RT::TEXTURE, 8192, 1)};
    DescriptorPoolSizeTable table;
    uint32_t variable = 0;
    descriptor_pool_sizes(set_of(ranges, true, 0), table, &variable);
    EXPECT_EQ(variable, 1u);
    EXPECT_EQ(pool_count(table, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE), 1u);
    descriptor_pool_sizes(set_of(ranges, true, 300), table, &variable);
    EXPECT_EQ(variable, 300u);
    EXPECT_EQ(pool_count(table, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE), 300u);
    EXPECT_EQ(pool_count(table, VK_DESCRIPTOR_TYPE_SAMPLER), 2u);
}

TEST(DescriptorSets, EmptySetHasNoPoolSizes) {
    DescriptorPoolSizeTable table = {{VK_DESCRIPTOR_TYPE_SAMPLER, 1}};
    uint32_t variable = 5;
    descriptor_pool_sizes(set_of({}, true, 4), table, &variable);
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(variable, 0u);
}

TEST(DescriptorSets, FlatIndicesFindTheirRangeAndElement) {
    const std::vector<DescriptorRangeDesc> ranges = {range(RT::CONSTANT_BUFFER, 4, 0), range(RT::TEXTURE, 8, 1)};
    std::vector<uint32_t> bases;
    std::vector<uint32_t> bindings;
    descriptor_index_lists(set_of(ranges), bases, bindings);
    ASSERT_EQ(bases.size(), 12u);
    ASSERT_EQ(bindings.size(), 12u);
    EXPECT_EQ(bindings[5], 1u);
    EXPECT_EQ(5 - bases[5], 1u);
    EXPECT_EQ(bindings[3], 0u);
    EXPECT_EQ(3 - bases[3], 3u);
    EXPECT_EQ(bindings[11], 1u);
    EXPECT_EQ(11 - bases[11], 7u);
}

TEST(Timestamps, FixedPointConversion) {
    EXPECT_EQ(timestamp_to_nanoseconds(123456789, timestamp_multiplier(1.0f)), 123456789u);
    EXPECT_EQ(timestamp_to_nanoseconds(1000, timestamp_multiplier(0.5f)), 500u);
    EXPECT_EQ(timestamp_to_nanoseconds(3, timestamp_multiplier(83.333f)), 249u);
    // The product is taken on 128 bits: large tick counts do not wrap.
    EXPECT_EQ(timestamp_to_nanoseconds(1ull << 62, timestamp_multiplier(2.0f)), 1ull << 63);
}

TEST(Recording, BarrierStages) {
    using BS = RenderBarrierStages;
    EXPECT_EQ(barrier_stage_flags(BS::GRAPHICS, false, false) | VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, 0x278Eu);
    EXPECT_EQ(barrier_stage_flags(BS::GRAPHICS, true, false) | VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, 0x27CEu);
    EXPECT_EQ(barrier_stage_flags(BS::COMPUTE, true, false), VkPipelineStageFlags(VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT));
    EXPECT_EQ(barrier_stage_flags(BS::COMPUTE, false, true),
              VkPipelineStageFlags(VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT | VK_PIPELINE_STAGE_RAY_TRACING_SHADER_BIT_KHR |
                                   VK_PIPELINE_STAGE_ACCELERATION_STRUCTURE_BUILD_BIT_KHR));
    EXPECT_EQ(barrier_stage_flags(BS::COPY, false, false),
              VkPipelineStageFlags(VK_PIPELINE_STAGE_TRANSFER_BIT | VK_PIPELINE_STAGE_HOST_BIT));
    // A resource that never had a barrier adds no source stage.
    EXPECT_EQ(barrier_stage_flags(0u, true, true), 0u);
}

TEST(Recording, LayoutsAndAspects) {
    EXPECT_EQ(to_vk_image_layout(RenderTextureLayout::UNKNOWN), VK_IMAGE_LAYOUT_UNDEFINED);
    EXPECT_EQ(to_vk_image_layout(RenderTextureLayout::RESOLVE_SOURCE), VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    EXPECT_EQ(to_vk_image_layout(RenderTextureLayout::RESOLVE_DEST), VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    EXPECT_EQ(to_vk_image_layout(RenderTextureLayout::PRESENT), VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
    EXPECT_EQ(to_vk_image_layout(RenderTextureLayout::DEPTH_READ), VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL);
    EXPECT_EQ(to_vk_image_layout(11u), VK_IMAGE_LAYOUT_UNDEFINED);

    RenderTextureDesc depth;
    depth.flags = RenderTextureFlags::DEPTH_TARGET;
    depth.format = RenderFormat::D32_FLOAT_S8_UINT;
    EXPECT_EQ(texture_copy_aspect(depth), VkImageAspectFlags(VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT));
    depth.format = RenderFormat::D16_UNORM;
    EXPECT_EQ(texture_copy_aspect(depth), VkImageAspectFlags(VK_IMAGE_ASPECT_DEPTH_BIT));
    RenderTextureDesc color;
    color.format = RenderFormat::R8G8B8A8_UNORM;
    EXPECT_EQ(texture_copy_aspect(color), VkImageAspectFlags(VK_IMAGE_ASPECT_COLOR_BIT));
}

TEST(Recording, PushConstantStagesFollowTheBindPoint) {
    const VkShaderStageFlags all = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT | VK_SHADER_STAGE_COMPUTE_BIT |
                                   VK_SHADER_STAGE_RAYGEN_BIT_KHR;
    EXPECT_EQ(push_constant_stages(all, VK_PIPELINE_BIND_POINT_COMPUTE), VkShaderStageFlags(VK_SHADER_STAGE_COMPUTE_BIT));
    EXPECT_EQ(push_constant_stages(all, VK_PIPELINE_BIND_POINT_GRAPHICS),
              VkShaderStageFlags(VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT));
    EXPECT_EQ(push_constant_stages(all, VK_PIPELINE_BIND_POINT_RAY_TRACING_KHR),
              VkShaderStageFlags(VK_SHADER_STAGE_RAYGEN_BIT_KHR));
}

TEST(Recording, RectanglesBecomeOffsetAndExtent) {
    const VkRect2D rect = to_vk_rect({10, 20, 110, 70});
    EXPECT_EQ(rect.offset.x, 10);
    EXPECT_EQ(rect.offset.y, 20);
    EXPECT_EQ(rect.extent.width, 100u);
    EXPECT_EQ(rect.extent.height, 50u);
}

TEST(Recording, UploadRegions) {
    RenderTextureDesc bc;
    bc.format = RenderFormat::BC3_UNORM;
    RenderTextureCopyLocation dst;
    dst.type = RenderTextureCopyType::SUBRESOURCE;
    dst.mipLevel = 2;
    dst.arrayIndex = 1;
    RenderTextureCopyLocation src;
    src.type = RenderTextureCopyType::PLACED_FOOTPRINT;
    src.width = 30;
    src.height = 30;
    src.depth = 1;
    src.rowWidth = 30;
    src.offset = 512;
    const VkBufferImageCopy compressed = upload_region(bc, dst, src, 4, 8, 0);
    EXPECT_EQ(compressed.bufferOffset, 512u);
    EXPECT_EQ(compressed.bufferRowLength, 32u);
    EXPECT_EQ(compressed.bufferImageHeight, 32u);
    EXPECT_EQ(compressed.imageExtent.width, 30u);
    EXPECT_EQ(compressed.imageExtent.height, 30u);
    EXPECT_EQ(compressed.imageSubresource.mipLevel, 2u);
    EXPECT_EQ(compressed.imageSubresource.baseArrayLayer, 1u);
    EXPECT_EQ(compressed.imageOffset.x, 4);
    EXPECT_EQ(compressed.imageOffset.y, 8);

    RenderTextureDesc plain;
    plain.format = RenderFormat::R8G8B8A8_UNORM;
    const VkBufferImageCopy uncompressed = upload_region(plain, dst, src, 0, 0, 0);
    EXPECT_EQ(uncompressed.bufferRowLength, 30u);
    EXPECT_EQ(uncompressed.bufferImageHeight, 30u);
}

TEST(Recording, BindingTableRegions) {
    RenderShaderBindingGroupInfo rayGen = {0, 64, 64, 0};
    RenderShaderBindingGroupInfo miss = {64, 128, 64, 1};
    RenderShaderBindingGroupInfo absent = {};
    const VkStridedDeviceAddressRegionKHR r = binding_table_region(0x10000, rayGen, true);
    EXPECT_EQ(r.deviceAddress, 0x10000u);
    EXPECT_EQ(r.size, 64u);
    const VkStridedDeviceAddressRegionKHR m = binding_table_region(0x10000, miss, false);
    EXPECT_EQ(m.deviceAddress, 0x10000u + 64 + 64);
    EXPECT_EQ(m.size, 128u);
    EXPECT_EQ(binding_table_region(0x10000, absent, false).deviceAddress, 0u);
}

struct TextureCountCase {
    uint32_t requested, minimum, maximum, expected;
};

TEST(SwapChainRules, TextureCounts) {
    const TextureCountCase cases[] = {{3, 2, 8, 3}, {3, 2, 0, 2}, {1, 2, 8, 2}, {9, 2, 8, 8}, {2, 3, 3, 3}};
    for (const TextureCountCase& c : cases) {
        EXPECT_EQ(swap_chain_texture_count(c.requested, c.minimum, c.maximum), c.expected)
            << c.requested << " in [" << c.minimum << ", " << c.maximum << "]";
    }
}

TEST(SwapChainRules, PresentWaitTargets) {
    EXPECT_EQ(present_wait_target(5, 2), 4u);
    EXPECT_EQ(present_wait_target(1, 2), 0u);
    EXPECT_EQ(present_wait_target(2, 2), 1u);
    EXPECT_EQ(present_wait_target(7, 1), 7u);
    EXPECT_EQ(present_wait_target(7, 0), 0u);
}

// Pipelines.

RenderGraphicsPipelineDesc graphics_desc() {
    RenderGraphicsPipelineDesc desc;
    desc.renderTargetFormat[0] = RenderFormat::R8G8B8A8_UNORM;
    desc.renderTargetCount = 1;
    return desc;
}

TEST(GraphicsPipelines, ViewportCounts) {
    RenderGraphicsPipelineDesc desc = graphics_desc();
    desc.depthTargetFormat = RenderFormat::D32_FLOAT;
    EXPECT_EQ(graphics_viewport_count(desc), 1u);
    desc.renderTargetCount = 3;
    EXPECT_EQ(graphics_viewport_count(desc), 3u);
    desc.renderTargetCount = 0;
    EXPECT_EQ(graphics_viewport_count(desc), 1u);
    desc.depthTargetFormat = RenderFormat::UNKNOWN;
    EXPECT_EQ(graphics_viewport_count(desc), 0u);
}

TEST(GraphicsPipelines, StripsRestartPrimitives) {
    EXPECT_TRUE(topology_restarts(RenderPrimitiveTopology::TRIANGLE_STRIP));
    EXPECT_TRUE(topology_restarts(RenderPrimitiveTopology::LINE_STRIP));
    EXPECT_FALSE(topology_restarts(RenderPrimitiveTopology::TRIANGLE_LIST));
    EXPECT_FALSE(topology_restarts(RenderPrimitiveTopology::TRIANGLE_FAN));
    EXPECT_EQ(to_vk_topology(RenderPrimitiveTopology::TRIANGLE_FAN), VK_PRIMITIVE_TOPOLOGY_TRIANGLE_FAN);
    EXPECT_EQ(to_vk_topology(RenderPrimitiveTopology::UNKNOWN), VK_PRIMITIVE_TOPOLOGY_MAX_ENUM);
}

TEST(GraphicsPipelines, DepthBias) {
    RenderGraphicsPipelineDesc desc = graphics_desc();
    EXPECT_FALSE(graphics_rasterization_state(desc).depthBiasEnable);

    desc.dynamicDepthBiasEnabled = true;
    desc.depthBias = 9;
    VkPipelineRasterizationStateCreateInfo dynamicBias = graphics_rasterization_state(desc);
    EXPECT_TRUE(dynamicBias.depthBiasEnable);
    EXPECT_EQ(dynamicBias.depthBiasConstantFactor, 0.0f);
    std::vector<VkDynamicState> states;
    graphics_dynamic_states(desc, states);
    EXPECT_EQ(states, (std::vector<VkDynamicState>{VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR,
                                                   VK_DYNAMIC_STATE_DEPTH_BIAS}));

    desc.dynamicDepthBiasEnabled = false;
    desc.depthBias = 4;
    const VkPipelineRasterizationStateCreateInfo staticBias = graphics_rasterization_state(desc);
    EXPECT_TRUE(staticBias.depthBiasEnable);
    EXPECT_EQ(staticBias.depthBiasConstantFactor, 4.0f);
    graphics_dynamic_states(desc, states);
    EXPECT_EQ(states.size(), 2u);

    desc.depthBias = 0;
    desc.slopeScaledDepthBias = std::nanf("");
    EXPECT_TRUE(graphics_rasterization_state(desc).depthBiasEnable);
}

TEST(GraphicsPipelines, RasterizationAndDepthState) {
    RenderGraphicsPipelineDesc desc = graphics_desc();
    desc.cullMode = RenderCullMode::BACK;
    desc.frontFace = RenderFrontFace::COUNTER_CLOCKWISE;
    desc.depthClipEnabled = true;
    const VkPipelineRasterizationStateCreateInfo raster = graphics_rasterization_state(desc);
    EXPECT_EQ(raster.cullMode, VkCullModeFlags(VK_CULL_MODE_BACK_BIT));
    EXPECT_EQ(raster.frontFace, VK_FRONT_FACE_COUNTER_CLOCKWISE);
    EXPECT_FALSE(raster.depthClampEnable);

    desc.depthFunction = RenderComparisonFunction::GREATER_EQUAL;
    desc.stencilEnabled = true;
    desc.stencilReadMask = 0x0F;
    desc.stencilFrontFace.passOp = RenderStencilOp::INCREMENT_AND_WRAP;
    desc.stencilBackFace.failOp = RenderStencilOp::ZERO;
    const VkPipelineDepthStencilStateCreateInfo depth = graphics_depth_stencil_state(desc);
    EXPECT_EQ(depth.depthCompareOp, VK_COMPARE_OP_GREATER_OR_EQUAL);
    EXPECT_EQ(depth.front.passOp, VK_STENCIL_OP_INCREMENT_AND_WRAP);
    EXPECT_EQ(depth.back.failOp, VK_STENCIL_OP_ZERO);
    EXPECT_EQ(depth.back.compareMask, 0x0Fu);
}

TEST(GraphicsPipelines, BlendTranslations) {
    RenderBlendDesc blend;
    blend.blendEnabled = true;
    blend.srcBlend = RenderBlend::INV_BLEND_FACTOR;
    blend.dstBlend = RenderBlend::SRC_ALPHA_SAT;
    blend.blendOp = RenderBlendOperation::REV_SUBTRACT;
    blend.renderTargetWriteMask = RenderColorWriteEnable::RED | RenderColorWriteEnable::ALPHA;
    const VkPipelineColorBlendAttachmentState state = graphics_blend_attachment(blend);
    EXPECT_EQ(state.srcColorBlendFactor, VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR);
    EXPECT_EQ(state.dstColorBlendFactor, VK_BLEND_FACTOR_SRC_ALPHA_SATURATE);
    EXPECT_EQ(state.colorBlendOp, VK_BLEND_OP_REVERSE_SUBTRACT);
    EXPECT_EQ(state.colorWriteMask, VkColorComponentFlags(VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_A_BIT));
    EXPECT_EQ(to_vk_blend_factor(RenderBlend::INV_SRC1_ALPHA), VK_BLEND_FACTOR_ONE_MINUS_SRC1_ALPHA);
    EXPECT_EQ(to_vk_blend_factor(RenderBlend::UNKNOWN), VK_BLEND_FACTOR_MAX_ENUM);
    EXPECT_EQ(to_vk_logic_op(RenderLogicOperation::NOOP), VK_LOGIC_OP_NO_OP);
    EXPECT_EQ(to_vk_logic_op(RenderLogicOperation::EQUIV), VK_LOGIC_OP_EQUIVALENT);
    EXPECT_EQ(to_vk_logic_op(RenderLogicOperation::OR_INVERTED), VK_LOGIC_OP_OR_INVERTED);
    EXPECT_EQ(to_vk_logic_op(RenderLogicOperation::UNKNOWN), VK_LOGIC_OP_MAX_ENUM);
}

TEST(GraphicsPipelines, SampleLocationsSpanTheDeviceRange) {
    const VkSampleLocationEXT low = sample_location({-8, 7}, 0.0f, 0.9375f);
    EXPECT_FLOAT_EQ(low.x, 0.0f);
    EXPECT_FLOAT_EQ(low.y, 0.9375f);
    const VkSampleLocationEXT centre = sample_location({0, 0}, 0.0f, 0.9375f);
    EXPECT_FLOAT_EQ(centre.x, 0.5f);
}

TEST(PipelineLayouts, PushConstantStages) {
    using SF = RenderShaderStageFlags;
    EXPECT_EQ(to_vk_shader_stages(SF::VERTEX | SF::PIXEL),
              VkShaderStageFlags(VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT));
    EXPECT_EQ(to_vk_shader_stages(SF::COMPUTE), VkShaderStageFlags(VK_SHADER_STAGE_COMPUTE_BIT));
    EXPECT_EQ(to_vk_shader_stages(SF::INTERSECTION), 0u);
    EXPECT_EQ(to_vk_shader_stages(SF::RAYGEN | SF::MISS | SF::CALLABLE),
              VkShaderStageFlags(VK_SHADER_STAGE_RAYGEN_BIT_KHR | VK_SHADER_STAGE_MISS_BIT_KHR |
                                 VK_SHADER_STAGE_CALLABLE_BIT_KHR));
}

TEST(RaytracingPipelines, GroupsAndProgramIndices) {
    using ST = RenderRaytracingPipelineLibrarySymbolType;
    RenderRaytracingPipelineLibrarySymbol symbols[3];
    symbols[0].importName = "RayGen";
    symbols[0].type = ST::RAYGEN;
    symbols[1].importName = "Miss";
    symbols[1].type = ST::MISS;
    symbols[2].importName = "Hit";
    symbols[2].exportName = "ClosestHit";
    symbols[2].type = ST::CLOSEST_HIT;
    RenderRaytracingPipelineLibrary library;
    library.symbols = symbols;
    library.symbolsCount = 3;
    RenderRaytracingPipelineHitGroup hitGroup;
    hitGroup.hitGroupName = "HitGroup";
    hitGroup.closestHitName = "ClosestHit";
    RenderRaytracingPipelineDesc desc;
    desc.libraries = &library;
    desc.librariesCount = 1;
    desc.hitGroups = &hitGroup;
    desc.hitGroupsCount = 1;

    RaytracingLayout layout;
    build_raytracing_layout(desc, layout);
    ASSERT_EQ(layout.stages.size(), 3u);
    ASSERT_EQ(layout.groups.size(), 3u);
    EXPECT_EQ(layout.programIndices.at("RayGen"), 0u);
    EXPECT_EQ(layout.programIndices.at("Miss"), 1u);
    EXPECT_EQ(layout.programIndices.at("HitGroup"), 2u);
    EXPECT_EQ(layout.stages[2].stage, VK_SHADER_STAGE_CLOSEST_HIT_BIT_KHR);
    EXPECT_STREQ(layout.stages[2].importName, "Hit");
    EXPECT_EQ(layout.groups[1].type, VK_RAY_TRACING_SHADER_GROUP_TYPE_GENERAL_KHR);
    EXPECT_EQ(layout.groups[1].generalShader, 1u);
    EXPECT_EQ(layout.groups[2].type, VK_RAY_TRACING_SHADER_GROUP_TYPE_TRIANGLES_HIT_GROUP_KHR);
    EXPECT_EQ(layout.groups[2].closestHitShader, 2u);
    EXPECT_EQ(layout.groups[2].anyHitShader, VK_SHADER_UNUSED_KHR);
    EXPECT_EQ(layout.groups[2].intersectionShader, VK_SHADER_UNUSED_KHR);
}

}  // namespace
}  // namespace vorne
