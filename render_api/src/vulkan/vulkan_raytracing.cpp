#include <cstring>
#include <vector>

#include "raytracing_rules.h"
#include "vorne/vulkan/vulkan_device.h"
#include "vorne/vulkan/vulkan_pipelines.h"
#include "vorne/vulkan/vulkan_resources.h"
#include "vulkan_report.h"

namespace vorne {

uint32_t mesh_triangle_count(const RenderBottomLevelASMesh& mesh) {
    return mesh.indexBuffer.ref != nullptr ? mesh.indexCount / 3 : mesh.vertexCount / 3;
}

namespace {

uint64_t round_up(uint64_t value, uint64_t alignment) {
    return alignment <= 1 ? value : (value + alignment - 1) / alignment * alignment;
}

VkDeviceAddress reference_address(const RenderBufferReference& reference) {
    if (reference.ref == nullptr) {
        return 0;
    }
    return reference.ref->get_device_address() + reference.offset;
}

VkBuildAccelerationStructureFlagsKHR build_flags(bool preferFastBuild, bool preferFastTrace) {
    VkBuildAccelerationStructureFlagsKHR flags = 0;
    if (preferFastBuild) {
        flags |= VK_BUILD_ACCELERATION_STRUCTURE_PREFER_FAST_BUILD_BIT_KHR;
    }
    if (preferFastTrace) {
        flags |= VK_BUILD_ACCELERATION_STRUCTURE_PREFER_FAST_TRACE_BIT_KHR;
    }
    return flags;
}

bool build_sizes_available(const VulkanDevice& device) {
    if (device.table.vkGetAccelerationStructureBuildSizesKHR == nullptr) {
        report_message("Acceleration structures need a device with ray tracing.\n");
        return false;
    }
    return true;
}

}  // namespace

ShaderBindingTableLayout shader_binding_table_layout(const RenderShaderBindingGroups& groups, uint32_t handleSize,
                                                     uint32_t handleAlignment, uint32_t baseAlignment) {
    ShaderBindingTableLayout layout;
    layout.stride = static_cast<uint32_t>(round_up(round_up(handleSize, handleAlignment), baseAlignment));
    const RenderShaderBindingGroup* inputs[4] = {&groups.rayGen, &groups.miss, &groups.hitGroup, &groups.callable};
    RenderShaderBindingGroupInfo* outputs[4] = {&layout.groups.rayGen, &layout.groups.miss, &layout.groups.hitGroup,
                                                &layout.groups.callable};
    uint64_t offset = 0;
    for (int i = 0; i < 4; i++) {
        *outputs[i] = RenderShaderBindingGroupInfo();
        const uint32_t entries = inputs[i]->pipelineProgramsCount;
        if (entries == 0) {
            continue;
        }
        outputs[i]->offset = offset;
        outputs[i]->stride = layout.stride;
        outputs[i]->size = uint64_t(entries) * layout.stride;
        outputs[i]->startIndex = 0;
        offset += outputs[i]->size;
    }
    layout.totalSize = offset;
    layout.tableSize = round_up_256(offset);
    return layout;
}

void VulkanDevice::set_bottom_level_as_build_info(RenderBottomLevelASBuildInfo& buildInfo,
                                                  const RenderBottomLevelASMesh* meshes, uint32_t meshCount,
                                                  bool preferFastBuild, bool preferFastTrace) {
    thread_local std::vector<uint32_t> triangleCounts;
    triangleCounts.clear();

    buildInfo.buildData.resize(sizeof(VkAccelerationStructureGeometryKHR) * meshCount);
    auto* geometries = reinterpret_cast<VkAccelerationStructureGeometryKHR*>(buildInfo.buildData.data());
    uint32_t primitiveCount = 0;
    for (uint32_t i = 0; i < meshCount; i++) {
        const RenderBottomLevelASMesh& mesh = meshes[i];
        VkAccelerationStructureGeometryKHR geometry = {VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_KHR};
        geometry.geometryType = VK_GEOMETRY_TYPE_TRIANGLES_KHR;
        geometry.flags = VK_GEOMETRY_NO_DUPLICATE_ANY_HIT_INVOCATION_BIT_KHR;
        if (mesh.isOpaque) {
            geometry.flags |= VK_GEOMETRY_OPAQUE_BIT_KHR;
        }
        VkAccelerationStructureGeometryTrianglesDataKHR& triangles = geometry.geometry.triangles;
        triangles.sType = VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_TRIANGLES_DATA_KHR;
        triangles.vertexFormat = to_vk_format(mesh.vertexFormat);
        triangles.vertexData.deviceAddress = reference_address(mesh.vertexBuffer);
        triangles.vertexStride = mesh.vertexStride;
        triangles.maxVertex = mesh.vertexCount > 0 ? mesh.vertexCount - 1 : 0;
        if (mesh.indexBuffer.ref != nullptr) {
            switch (mesh.indexFormat) {
            case RenderFormat::R32_UINT: triangles.indexType = VK_INDEX_TYPE_UINT32; break;
            case RenderFormat::R16_UINT: triangles.indexType = VK_INDEX_TYPE_UINT16; break;
            case RenderFormat::R8_UINT: triangles.indexType = VK_INDEX_TYPE_UINT8_EXT; break;
            default: triangles.indexType = VK_INDEX_TYPE_MAX_ENUM; break;
            }
            triangles.indexData.deviceAddress = reference_address(mesh.indexBuffer);
        } else {
            triangles.indexType = VK_INDEX_TYPE_NONE_KHR;
        }
        std::memcpy(&geometries[i], &geometry, sizeof(geometry));
        triangleCounts.push_back(mesh_triangle_count(mesh));
        primitiveCount += triangleCounts.back();
    }
    buildInfo.meshCount = meshCount;
    buildInfo.primitiveCount = primitiveCount;
    buildInfo.preferFastBuild = preferFastBuild;
    buildInfo.preferFastTrace = preferFastTrace;
    buildInfo.scratchSize = 0;
    buildInfo.accelerationStructureSize = 0;
    if (!build_sizes_available(*this)) {
        return;
    }

    VkAccelerationStructureBuildGeometryInfoKHR info = {VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_GEOMETRY_INFO_KHR};
    info.type = VK_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL_KHR;
    info.flags = build_flags(preferFastBuild, preferFastTrace);
    info.mode = VK_BUILD_ACCELERATION_STRUCTURE_MODE_BUILD_KHR;
    info.geometryCount = meshCount;
    info.pGeometries = geometries;
    VkAccelerationStructureBuildSizesInfoKHR sizes = {VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_SIZES_INFO_KHR};
    table.vkGetAccelerationStructureBuildSizesKHR(vk, VK_ACCELERATION_STRUCTURE_BUILD_TYPE_DEVICE_KHR, &info,
                                                  triangleCounts.data(), &sizes);
    buildInfo.scratchSize = round_up_256(sizes.buildScratchSize);
    buildInfo.accelerationStructureSize = round_up_256(sizes.accelerationStructureSize);
}

void VulkanDevice::set_top_level_as_build_info(RenderTopLevelASBuildInfo& buildInfo,
                                               const RenderTopLevelASInstance* instances, uint32_t instanceCount,
                                               bool preferFastBuild, bool preferFastTrace) {
    static_assert(sizeof(VkAccelerationStructureInstanceKHR) == 64);
    buildInfo.instancesBufferData.resize(sizeof(VkAccelerationStructureInstanceKHR) * instanceCount);
    auto* records = reinterpret_cast<VkAccelerationStructureInstanceKHR*>(buildInfo.instancesBufferData.data());
    for (uint32_t i = 0; i < instanceCount; i++) {
        const RenderTopLevelASInstance& instance = instances[i];
        VkAccelerationStructureInstanceKHR record = {};
        std::memcpy(record.transform.matrix, instance.transform, sizeof(record.transform.matrix));
        record.instanceCustomIndex = instance.instanceID & 0xFFFFFF;
        record.mask = instance.instanceMask & 0xFF;
        record.instanceShaderBindingTableRecordOffset = instance.instanceContributionToHitGroupIndex & 0xFFFFFF;
        record.flags = instance.flags & 0xFF;
        record.accelerationStructureReference = reference_address(instance.bottomLevelAS);
        std::memcpy(&records[i], &record, sizeof(record));
    }
    buildInfo.instanceCount = instanceCount;
    buildInfo.preferFastBuild = preferFastBuild;
    buildInfo.preferFastTrace = preferFastTrace;
    buildInfo.scratchSize = 0;
    buildInfo.accelerationStructureSize = 0;
    if (!build_sizes_available(*this)) {
        return;
    }

    VkAccelerationStructureGeometryKHR geometry = {VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_KHR};
    geometry.geometryType = VK_GEOMETRY_TYPE_INSTANCES_KHR;
    geometry.geometry.instances.sType = VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_INSTANCES_DATA_KHR;
    geometry.geometry.instances.arrayOfPointers = VK_FALSE;
    VkAccelerationStructureBuildGeometryInfoKHR info = {VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_GEOMETRY_INFO_KHR};
    info.type = VK_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL_KHR;
    info.flags = build_flags(preferFastBuild, preferFastTrace);
    info.mode = VK_BUILD_ACCELERATION_STRUCTURE_MODE_BUILD_KHR;
    info.geometryCount = 1;
    info.pGeometries = &geometry;
    VkAccelerationStructureBuildSizesInfoKHR sizes = {VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_SIZES_INFO_KHR};
    table.vkGetAccelerationStructureBuildSizesKHR(vk, VK_ACCELERATION_STRUCTURE_BUILD_TYPE_DEVICE_KHR, &info, &instanceCount,
                                                  &sizes);
    buildInfo.scratchSize = round_up_256(sizes.buildScratchSize);
    buildInfo.accelerationStructureSize = round_up_256(sizes.accelerationStructureSize);
}

void VulkanDevice::set_shader_binding_table_info(RenderShaderBindingTableInfo& tableInfo,
                                                 const RenderShaderBindingGroups& groups, const RenderPipeline* pipeline,
                                                 RenderDescriptorSet**) {
    const auto* rtPipeline = dynamic_cast<const VulkanRaytracingPipeline*>(pipeline);
    if (rtPipeline == nullptr || rtPipeline->handle == VK_NULL_HANDLE ||
        table.vkGetRayTracingShaderGroupHandlesKHR == nullptr) {
        report_failure("vkGetRayTracingShaderGroupHandlesKHR", VK_ERROR_FEATURE_NOT_PRESENT);
        return;
    }
    const uint32_t handleSize = rtPipelineProperties.shaderGroupHandleSize;
    thread_local std::vector<uint8_t> handles;
    handles.resize(size_t(rtPipeline->groupCount) * handleSize);
    const VkResult result = table.vkGetRayTracingShaderGroupHandlesKHR(vk, rtPipeline->handle, 0, rtPipeline->groupCount,
                                                                       handles.size(), handles.data());
    if (result != VK_SUCCESS) {
        report_failure("vkGetRayTracingShaderGroupHandlesKHR", result);
        return;
    }
    const ShaderBindingTableLayout layout = shader_binding_table_layout(
        groups, handleSize, rtPipelineProperties.shaderGroupHandleAlignment, rtPipelineProperties.shaderGroupBaseAlignment);
    tableInfo.groups = layout.groups;
    tableInfo.tableBufferData.assign(layout.tableSize, 0);
    const RenderShaderBindingGroup* inputs[4] = {&groups.rayGen, &groups.miss, &groups.hitGroup, &groups.callable};
    const RenderShaderBindingGroupInfo* regions[4] = {&layout.groups.rayGen, &layout.groups.miss, &layout.groups.hitGroup,
                                                      &layout.groups.callable};
    for (int g = 0; g < 4; g++) {
        for (uint32_t j = 0; j < inputs[g]->pipelineProgramsCount; j++) {
            const uint32_t program = inputs[g]->pipelinePrograms[j];
            if (program >= rtPipeline->groupCount) {
                continue;  // not a program of this pipeline: the record stays empty
            }
            std::memcpy(tableInfo.tableBufferData.data() + regions[g]->offset + uint64_t(layout.stride) * j,
                        handles.data() + size_t(program) * handleSize, handleSize);
        }
    }
}

}  // namespace vorne
