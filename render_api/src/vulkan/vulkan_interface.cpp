#include <cstdio>
#include <mutex>

#include "device_rules.h"
#include "platform/vulkan_surface.h"
#include "vorne/vulkan/vulkan_device.h"
#include "vulkan_report.h"

namespace vorne {

namespace {

// Window surfaces need "VK_KHR_surface" plus the extension of the display
// server's surface kind; the latter are optional so that a machine without a
// display still gets an instance for off-screen work.
const char* const kRequiredInstanceExtensions[] = {"VK_KHR_surface"};

// volk keeps its entry points in globals: loading them is serialised.
std::mutex& volk_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<std::string> instance_extension_names() {
    std::vector<std::string> names;
    uint32_t count = 0;
    if (vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr) != VK_SUCCESS) {
        return names;
    }
    std::vector<VkExtensionProperties> properties(count);
    if (count != 0 && vkEnumerateInstanceExtensionProperties(nullptr, &count, properties.data()) < VK_SUCCESS) {
        return names;
    }
    properties.resize(count);
    for (const VkExtensionProperties& p : properties) {
        names.emplace_back(p.extensionName);
    }
    return names;
}

}  // namespace

VulkanInterface::VulkanInterface() {
    std::lock_guard<std::mutex> lock(volk_mutex());
    VkResult result = volkInitialize();
    if (result != VK_SUCCESS) {
        report_failure("volkInitialize", result);
        return;
    }

    appInfo = {VK_STRUCTURE_TYPE_APPLICATION_INFO};
    appInfo.pApplicationName = "vorne";
    appInfo.applicationVersion = VK_MAKE_VERSION(1, 0, 0);
    appInfo.pEngineName = "vorne";
    appInfo.engineVersion = VK_MAKE_VERSION(1, 0, 0);
    appInfo.apiVersion = VK_API_VERSION_1_2;

    const std::vector<std::string> available = instance_extension_names();
    const uint32_t requiredCount = sizeof(kRequiredInstanceExtensions) / sizeof(kRequiredInstanceExtensions[0]);
    const std::vector<std::string> missing = missing_extensions(kRequiredInstanceExtensions, requiredCount, available);
    if (!missing.empty()) {
        for (const std::string& name : missing) {
            std::fprintf(stderr, "Missing required extension: %s.\n", name.c_str());
        }
        report_message("Unable to create instance. Required extensions are missing.\n");
        return;
    }

    std::vector<const char*> enabled(kRequiredInstanceExtensions, kRequiredInstanceExtensions + requiredCount);
    uint32_t optionalCount = 0;
    const char* const* optional = platform::vulkan_surface_instance_extensions(&optionalCount);
    for (uint32_t i = 0; i < optionalCount; i++) {
        for (const std::string& name : available) {
            if (name == optional[i]) {
                enabled.push_back(optional[i]);
                break;
            }
        }
    }

    VkInstanceCreateInfo createInfo = {VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    createInfo.pApplicationInfo = &appInfo;
    createInfo.enabledExtensionCount = static_cast<uint32_t>(enabled.size());
    createInfo.ppEnabledExtensionNames = enabled.data();
    result = vkCreateInstance(&createInfo, nullptr, &instance);
    if (result != VK_SUCCESS) {
        report_failure("vkCreateInstance", result);
        instance = VK_NULL_HANDLE;
        return;
    }
    volkLoadInstanceOnly(instance);
    capabilities.shaderFormat = RenderShaderFormat::SPIRV;

    uint32_t deviceCount = 0;
    vkEnumeratePhysicalDevices(instance, &deviceCount, nullptr);
    std::vector<VkPhysicalDevice> devices(deviceCount);
    if (deviceCount != 0) {
        vkEnumeratePhysicalDevices(instance, &deviceCount, devices.data());
    }
    devices.resize(deviceCount);
    for (VkPhysicalDevice device : devices) {
        VkPhysicalDeviceProperties properties;
        vkGetPhysicalDeviceProperties(device, &properties);
        if (properties.deviceType >= VK_PHYSICAL_DEVICE_TYPE_OTHER && properties.deviceType <= VK_PHYSICAL_DEVICE_TYPE_CPU) {
            deviceNames.emplace_back(properties.deviceName);
        }
    }
}

VulkanInterface::~VulkanInterface() {
    if (instance != VK_NULL_HANDLE) {
        vkDestroyInstance(instance, nullptr);
    }
}

std::unique_ptr<RenderDevice> VulkanInterface::create_device(const std::string& preferredDeviceName) {
    auto device = std::make_unique<VulkanDevice>(this, preferredDeviceName);
    if (device->vk == VK_NULL_HANDLE) {
        return nullptr;
    }
    return device;
}

const std::vector<std::string>& VulkanInterface::get_device_names() const { return deviceNames; }

const RenderInterfaceCapabilities& VulkanInterface::get_capabilities() const { return capabilities; }

std::unique_ptr<RenderInterface> create_vulkan_interface() {
    auto renderInterface = std::make_unique<VulkanInterface>();
    if (renderInterface->instance == VK_NULL_HANDLE) {
        return nullptr;
    }
    return renderInterface;
}

}  // namespace vorne
