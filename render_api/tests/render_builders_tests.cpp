#include <gtest/gtest.h>

#include "vorne/render_builders.h"

namespace vorne {
namespace {

// Distinct addresses stand in for samplers: the builders never dereference them.
const RenderSampler* fake_sampler(uintptr_t n) { return reinterpret_cast<const RenderSampler*>(n * 16); }

TEST(DescriptorSetComposer, EmptySetPublishesNoRanges) {
    DescriptorSetComposer composer;
    composer.reset();
    composer.end();
    EXPECT_EQ(composer.setDesc.descriptorRangesCount, 0u);
    EXPECT_FALSE(composer.setDesc.lastRangeIsBoundless);
    EXPECT_EQ(composer.setDesc.boundlessRangeSize, 0u);
    EXPECT_FALSE(composer.open);
}

TEST(DescriptorSetComposer, RangesReturnTheirFirstDescriptorIndex) {
    DescriptorSetComposer composer;
    const RenderSampler* samplers[] = {fake_sampler(1)};
    EXPECT_EQ(composer.add_range(RenderDescriptorRangeType::TEXTURE, 1, 1), 0u);
    EXPECT_EQ(composer.add_immutable_sampler(2, samplers, 1), 1u);
    EXPECT_EQ(composer.add_range(RenderDescriptorRangeType::CONSTANT_BUFFER, 4, 3), 2u);
    EXPECT_EQ(composer.add_range(RenderDescriptorRangeType::TEXTURE, 8192, 4), 6u);
    composer.end(true, 100);
    ASSERT_EQ(composer.setDesc.descriptorRangesCount, 4u);
    EXPECT_EQ(composer.descriptorCount, 6u + 8192u);
    EXPECT_EQ(composer.setDesc.descriptorRanges[1].type, RenderDescriptorRangeType::SAMPLER);
    EXPECT_EQ(composer.setDesc.descriptorRanges[1].binding, 2u);
    EXPECT_TRUE(composer.setDesc.lastRangeIsBoundless);
    EXPECT_EQ(composer.setDesc.boundlessRangeSize, 100u);
}

TEST(DescriptorSetComposer, ImmutableSamplersAreCopied) {
    DescriptorSetComposer composer;
    const RenderSampler* samplers[] = {fake_sampler(1), fake_sampler(2)};
    composer.add_immutable_sampler(0, samplers, 2);
    composer.end();
    samplers[0] = fake_sampler(9);
    const DescriptorRangeDesc& range = composer.setDesc.descriptorRanges[0];
    ASSERT_NE(range.immutableSampler, nullptr);
    EXPECT_NE(range.immutableSampler, samplers);
    EXPECT_EQ(range.immutableSampler[0], fake_sampler(1));
    EXPECT_EQ(range.immutableSampler[1], fake_sampler(2));
}

TEST(DescriptorSetComposer, ResetForgetsEverything) {
    DescriptorSetComposer composer;
    composer.add_range(RenderDescriptorRangeType::TEXTURE, 3, 0);
    composer.end(true, 2);
    composer.reset();
    EXPECT_TRUE(composer.open);
    EXPECT_TRUE(composer.ranges.empty());
    EXPECT_EQ(composer.descriptorCount, 0u);
    EXPECT_EQ(composer.add_range(RenderDescriptorRangeType::SAMPLER, 1, 0), 0u);
    composer.end();
    EXPECT_EQ(composer.setDesc.descriptorRangesCount, 1u);
    EXPECT_FALSE(composer.setDesc.lastRangeIsBoundless);
}

TEST(PipelineLayoutBuilder, SetsKeepTheirRangesWhileStorageGrows) {
    DescriptorRangeDesc firstRanges[3];
    for (uint32_t i = 0; i < 3; i++) {
        firstRanges[i].type = RenderDescriptorRangeType::TEXTURE;
        firstRanges[i].count = 1;
        firstRanges[i].binding = i;
    }
    // Enough ranges in the second set to make the range vector move several times.
    std::vector<DescriptorRangeDesc> secondRanges(100);
    for (uint32_t i = 0; i < secondRanges.size(); i++) {
        secondRanges[i].type = RenderDescriptorRangeType::CONSTANT_BUFFER;
        secondRanges[i].count = 1;
        secondRanges[i].binding = 100 + i;
    }
    RenderDescriptorSetDesc first;
    first.descriptorRanges = firstRanges;
    first.descriptorRangesCount = 3;
    RenderDescriptorSetDesc second;
    second.descriptorRanges = secondRanges.data();
    second.descriptorRangesCount = static_cast<uint32_t>(secondRanges.size());

    PipelineLayoutBuilder builder;
    builder.begin();
    EXPECT_EQ(builder.add_descriptor_set(first), 0u);
    EXPECT_EQ(builder.add_descriptor_set(second), 1u);
    builder.end();

    const RenderPipelineLayoutDesc& layout = builder.layoutDesc;
    ASSERT_EQ(layout.descriptorSetDescsCount, 2u);
    EXPECT_EQ(layout.descriptorSetDescs[0].descriptorRanges, &builder.descriptorRanges[0]);
    EXPECT_EQ(layout.descriptorSetDescs[1].descriptorRanges, &builder.descriptorRanges[3]);
    EXPECT_EQ(layout.descriptorSetDescs[1].descriptorRanges[0].binding, 100u);
    EXPECT_EQ(layout.descriptorSetDescs[1].descriptorRanges[99].binding, 199u);
}

TEST(PipelineLayoutBuilder, PublishesPushConstantsRootDescriptorsAndFlags) {
    PipelineLayoutBuilder builder;
    builder.begin(true, true);
    builder.add_push_constant(0, 0, 0, 72, RenderShaderStageFlags::VERTEX);
    builder.add_push_constant(1, 0, 80, 16, RenderShaderStageFlags::COMPUTE);
    builder.add_root_descriptor(3, 1, RenderRootDescriptorType::CONSTANT_BUFFER);
    builder.end();
    const RenderPipelineLayoutDesc& layout = builder.layoutDesc;
    EXPECT_TRUE(layout.isLocal);
    EXPECT_TRUE(layout.allowInputLayout);
    ASSERT_EQ(layout.pushConstantRangesCount, 2u);
    EXPECT_EQ(layout.pushConstantRanges[0].size, 72u);
    EXPECT_EQ(layout.pushConstantRanges[1].offset, 80u);
    ASSERT_EQ(layout.rootDescriptorDescsCount, 1u);
    EXPECT_EQ(layout.rootDescriptorDescs[0].shaderRegister, 3u);
    EXPECT_EQ(layout.descriptorSetDescsCount, 0u);
    EXPECT_EQ(layout.descriptorSetDescs, nullptr);
}

TEST(PipelineLayoutBuilder, ImmutableSamplersOfAddedSetsAreCopied) {
    const RenderSampler* samplers[] = {fake_sampler(3)};
    DescriptorRangeDesc range;
    range.type = RenderDescriptorRangeType::SAMPLER;
    range.count = 1;
    range.immutableSampler = samplers;
    RenderDescriptorSetDesc set;
    set.descriptorRanges = &range;
    set.descriptorRangesCount = 1;

    PipelineLayoutBuilder builder;
    builder.begin();
    builder.add_descriptor_set(set);
    builder.end();
    samplers[0] = fake_sampler(4);
    const DescriptorRangeDesc& copied = builder.layoutDesc.descriptorSetDescs[0].descriptorRanges[0];
    EXPECT_NE(copied.immutableSampler, samplers);
    EXPECT_EQ(copied.immutableSampler[0], fake_sampler(3));
}

TEST(PipelineLayoutBuilder, BeginStartsOver) {
    PipelineLayoutBuilder builder;
    builder.begin();
    builder.add_push_constant(0, 0, 0, 16, RenderShaderStageFlags::COMPUTE);
    builder.end();
    builder.begin();
    builder.end();
    EXPECT_EQ(builder.layoutDesc.pushConstantRangesCount, 0u);
    EXPECT_EQ(builder.layoutDesc.pushConstantRanges, nullptr);
    EXPECT_TRUE(builder.pushConstantRanges.empty());
}

}  // namespace
}  // namespace vorne
