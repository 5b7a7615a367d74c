#pragma once
// The decisions a Vulkan device makes while it is created, as pure functions of
// what the driver reports: which physical device, which queue families, which
// optional features get enabled.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <volk.h>

namespace vorne {

// Rank of a physical device type: discrete 4, integrated 3, virtual 2, CPU 1,
// other 0; -1 for types Vulkan does not define (such devices are skipped).
int device_type_score(VkPhysicalDeviceType type);

struct PhysicalDeviceCandidate {
    VkPhysicalDeviceType type;
    std::string_view name;
};

// In enumeration order, a device is taken when it ranks above the best so far or
// when its name equals the preferred name exactly; a name match ends the search.
// Returns the index taken last, or -1 when none was taken.
int choose_physical_device(const PhysicalDeviceCandidate* candidates, uint32_t count, std::string_view preferredName);

enum QueueFamilySlot : uint32_t { QUEUE_FAMILY_DIRECT = 0, QUEUE_FAMILY_COMPUTE = 1, QUEUE_FAMILY_COPY = 2 };

struct QueueFamilyChoice {
    uint32_t familyIndices[3] = {0, 0, 0};  // direct, compute, copy
    std::vector<bool> used;                 // one entry per family
};

// For each of direct, compute and copy: among the families with the needed bits,
// the one with the fewest bits set, then the most queues, then one not chosen yet.
QueueFamilyChoice choose_queue_families(const VkQueueFamilyProperties* families, uint32_t count);

// Queues created for one family: all of them, at most 4.
uint32_t queue_create_count(const VkQueueFamilyProperties& family);

// The names of `required` that `available` lacks, in the order of `required`.
std::vector<std::string> missing_extensions(const char* const* required, uint32_t requiredCount,
                                            const std::vector<std::string>& available);

// Feature bits as the driver reported them; false where the structure was not
// queried because its extension is missing.
struct DeviceFeatureReport {
    bool accelerationStructure = false;
    bool rayTracingPipeline = false;
    bool descriptorBindingPartiallyBound = false;
    bool descriptorBindingVariableDescriptorCount = false;
    bool runtimeDescriptorArray = false;
    bool scalarBlockLayout = false;
    bool presentId = false;
    bool presentWait = false;
    bool nullDescriptor = false;
    bool vulkanMemoryModel = false;
    bool bufferDeviceAddress = false;
    bool portabilitySubsetExtension = false;
};

struct EnabledDeviceFeatures {
    bool raytracing = false;
    bool descriptorIndexing = false;
    bool scalarBlockLayout = false;
    bool presentWait = false;  // present id and present wait together
    bool robustness2 = false;  // enabled for its null descriptors
    bool memoryModel = false;
    bool bufferDeviceAddress = false;
    bool portabilitySubset = false;
};

EnabledDeviceFeatures decide_enabled_features(const DeviceFeatureReport& report);

}  // namespace vorne
