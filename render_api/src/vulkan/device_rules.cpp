#include "device_rules.h"

#include <bit>

namespace vorne {

int device_type_score(VkPhysicalDeviceType type) {
    switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: return 4;
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: return 3;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: return 2;
    case VK_PHYSICAL_DEVICE_TYPE_CPU: return 1;
    case VK_PHYSICAL_DEVICE_TYPE_OTHER: return 0;
    default: return -1;
    }
}

int choose_physical_device(const PhysicalDeviceCandidate* candidates, uint32_t count, std::string_view preferredName) {
    int chosen = -1;
    int bestScore = 0;
    for (uint32_t i = 0; i < count; i++) {
        const int score = device_type_score(candidates[i].type);
        if (score < 0) {
            continue;
        }
        const bool nameMatches = candidates[i].name == preferredName;
        if (score > bestScore || nameMatches) {
            chosen = static_cast<int>(i);
            bestScore = score;
            if (nameMatches) {
                break;
            }
        }
    }
    return chosen;
}

QueueFamilyChoice choose_queue_families(const VkQueueFamilyProperties* families, uint32_t count) {
    static const VkQueueFlags kNeeded[3] = {
        VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT | VK_QUEUE_TRANSFER_BIT,
        VK_QUEUE_COMPUTE_BIT | VK_QUEUE_TRANSFER_BIT,
        VK_QUEUE_TRANSFER_BIT,
    };
    QueueFamilyChoice choice;
    choice.used.assign(count, false);
    for (uint32_t slot = 0; slot < 3; slot++) {
        int current = -1;
        for (uint32_t i = 0; i < count; i++) {
            if ((families[i].queueFlags & kNeeded[slot]) != kNeeded[slot]) {
                continue;
            }
            if (current < 0) {
                current = static_cast<int>(i);
                continue;
            }
            const VkQueueFamilyProperties& best = families[current];
            const int bits = std::popcount(families[i].queueFlags);
            const int bestBits = std::popcount(best.queueFlags);
            bool take = false;
            if (bits < bestBits) {
                take = true;
            } else if (bits == bestBits) {
                if (families[i].queueCount > best.queueCount) {
                    take = true;
                } else if (choice.used[current] && !choice.used[i]) {
                    take = true;
                }
            }
            if (take) {
                current = static_cast<int>(i);
            }
        }
        const uint32_t family = current < 0 ? 0 : static_cast<uint32_t>(current);
        choice.familyIndices[slot] = family;
        if (family < count) {
            choice.used[family] = true;
        }
    }
    return choice;
}

uint32_t queue_create_count(const VkQueueFamilyProperties& family) { return family.queueCount < 4 ? family.queueCount : 4; }

std::vector<std::string> missing_extensions(const char* const* required, uint32_t requiredCount,
                                            const std::vector<std::string>& available) {
    std::vector<std::string> missing;
    for (uint32_t i = 0; i < requiredCount; i++) {
        bool found = false;
        for (const std::string& name : available) {
            if (name == required[i]) {
                found = true;
                break;
            }
        }
        if (!found) {
            missing.emplace_back(required[i]);
        }
    }
    return missing;
}

EnabledDeviceFeatures decide_enabled_features(const DeviceFeatureReport& report) {
    EnabledDeviceFeatures enabled;
    enabled.raytracing = report.accelerationStructure && report.rayTracingPipeline;
    enabled.descriptorIndexing = report.descriptorBindingPartiallyBound && report.descriptorBindingVariableDescriptorCount &&
                                 report.runtimeDescriptorArray;
    enabled.scalarBlockLayout = report.scalarBlockLayout;
    enabled.presentWait = report.presentId && report.presentWait;
    enabled.robustness2 = report.nullDescriptor;
    enabled.memoryModel = report.vulkanMemoryModel;
    enabled.bufferDeviceAddress = report.bufferDeviceAddress;
    enabled.portabilitySubset = report.portabilitySubsetExtension;
    return enabled;
}

}  // namespace vorne
