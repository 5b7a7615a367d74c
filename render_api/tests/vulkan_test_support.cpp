#include "vulkan_test_support.h"

#include "vorne/vulkan/vulkan_commands.h"
#include "vorne/vulkan/vulkan_resources.h"

#include <dlfcn.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vorne::test {

namespace {

// The tests run on Mesa's software driver unless whoever runs them names another.
[[maybe_unused]] const bool software_driver_chosen = [] {
#ifdef VELMORAN_SOFTWARE_VULKAN_ICD
    setenv("VK_ICD_FILENAMES", VELMORAN_SOFTWARE_VULKAN_ICD, 0);
#endif
    return true;
}();

std::string& log_path() {
    static std::string path;
    return path;
}

std::streamoff& log_offset() {
    static std::streamoff offset = 0;
    return offset;
}

std::string& log_folder() {
    static std::string folder;
    return folder;
}

void remove_log_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(log_folder(), ignored);
}

// The loader unloads the driver and the layers when an instance goes away; memory
// they still reach from their own globals then looks leaked to LeakSanitizer.
// Keeping them loaded for the whole process leaves only real leaks to report.
void pin_driver_and_layer() {
    if (const char* driverList = std::getenv("VK_ICD_FILENAMES")) {
        std::ifstream in(std::string(driverList).substr(0, std::string(driverList).find(':')));
        std::stringstream text;
        text << in.rdbuf();
        const std::string json = text.str();
        const size_t key = json.find("\"library_path\"");
        const size_t open = key == std::string::npos ? key : json.find('"', json.find(':', key) + 1);
        const size_t close = open == std::string::npos ? open : json.find('"', open + 1);
        if (close != std::string::npos) {
            dlopen(json.substr(open + 1, close - open - 1).c_str(), RTLD_NOW | RTLD_NODELETE);
        }
    }
    dlopen("libVkLayer_khronos_validation.so", RTLD_NOW | RTLD_NODELETE);
}

}  // namespace

void enable_validation() {
    if (!log_path().empty()) {
        return;
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vorne-validation-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    log_folder() = folder.string();
    std::atexit(remove_log_folder);
    std::at_quick_exit(remove_log_folder);
    // The driver's window-system code may write to a display socket whose peer
    // has gone; that must fail the write, not end the test without its report
    // and with its log folder left behind.
    std::signal(SIGPIPE, SIG_IGN);
    log_path() = (folder / "messages.txt").string();
    std::remove(log_path().c_str());
    const std::string settings = (folder / "vk_layer_settings.txt").string();
    std::ofstream out(settings);
    out << "khronos_validation.debug_action = VK_DBG_LAYER_ACTION_LOG_MSG\n";
    out << "khronos_validation.report_flags = error,warn,perf\n";
    out << "khronos_validation.log_filename = " << log_path() << "\n";
    out << "khronos_validation.enable_message_limit = false\n";
    // Thread-safety checks are off by default; the multi-threaded tests want them.
    out << "khronos_validation.disables =\n";
    out.close();
    pin_driver_and_layer();
    setenv("VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation", 1);
    setenv("VK_LAYER_SETTINGS_PATH", settings.c_str(), 1);
}

std::string take_validation_messages() {
    std::ifstream in(log_path());
    if (!in) {
        return "";
    }
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    if (end <= log_offset()) {
        return "";
    }
    in.seekg(log_offset());
    std::string text(static_cast<size_t>(end - log_offset()), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    log_offset() = end;
    return text;
}

std::string run_command(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return "";
    }
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
        output.append(buffer, n);
    }
    pclose(pipe);
    return output;
}

std::unique_ptr<RenderInterface> VulkanTest::interface_;
std::unique_ptr<RenderDevice> VulkanTest::device_;

void VulkanTest::SetUpTestSuite() {
    enable_validation();
    interface_ = create_vulkan_interface();
    if (interface_ != nullptr) {
        device_ = interface_->create_device("");
    }
}

void VulkanTest::TearDownTestSuite() {
    device_.reset();
    interface_.reset();
    const std::string messages = take_validation_messages();
    if (!messages.empty()) {
        ADD_FAILURE() << "validation messages while tearing down:\n" << messages;
    }
}

void VulkanTest::SetUp() {
    ASSERT_NE(interface_, nullptr) << "no Vulkan instance (is the validation layer installed?)";
    ASSERT_NE(device_, nullptr) << "no Vulkan device";
    take_validation_messages();
}

void VulkanTest::TearDown() {
    const std::string messages = take_validation_messages();
    EXPECT_TRUE(messages.empty()) << "validation messages:\n" << messages;
}

Submitter::Submitter(RenderDevice& device, RenderCommandListType type) {
    queue = device.create_command_queue(type);
    list = queue->create_command_list();
    fence = device.create_command_fence();
}

void Submitter::run() {
    list->end();
    const RenderCommandList* lists[] = {list.get()};
    queue->execute_command_lists(lists, 1, nullptr, 0, nullptr, 0, fence.get());
    queue->wait_for_command_fence(fence.get());
}

std::unique_ptr<RenderBuffer> record_texture_readback(RenderDevice& device, RenderCommandList& list,
                                                      const RenderTexture& texture, uint32_t bytesPerPixel, bool depth) {
    const auto& vkTexture = static_cast<const VulkanTexture&>(texture);
    RenderBufferDesc desc;
    desc.size = uint64_t(vkTexture.desc.width) * vkTexture.desc.height * bytesPerPixel;
    desc.heapType = RenderHeapType::READBACK;
    std::unique_ptr<RenderBuffer> buffer = device.create_buffer(desc);
    const RenderTextureBarrier toSource = {&texture, RenderTextureLayout::COPY_SOURCE};
    list.barriers(RenderBarrierStages::COPY, nullptr, 0, &toSource, 1);
    // The back end has no texture-to-buffer copy; the test records it directly.
    VkBufferImageCopy region = {};
    region.imageSubresource = {
        depth ? VkImageAspectFlags(VK_IMAGE_ASPECT_DEPTH_BIT) : VkImageAspectFlags(VK_IMAGE_ASPECT_COLOR_BIT), 0, 0, 1};
    region.imageExtent = {vkTexture.desc.width, vkTexture.desc.height, 1};
    auto& vkList = static_cast<VulkanCommandList&>(list);
    vkTexture.device->table.vkCmdCopyImageToBuffer(vkList.vk, vkTexture.handle, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                                   static_cast<VulkanBuffer*>(buffer.get())->handle, 1, &region);
    const RenderBufferBarrier toHost = {buffer.get(), RenderBufferAccess::READ};
    list.barriers(RenderBarrierStages::COPY, &toHost, 1, nullptr, 0);
    return buffer;
}

std::vector<uint32_t> read_words(RenderBuffer& buffer, size_t count) {
    const auto* words = static_cast<const uint32_t*>(buffer.map());
    std::vector<uint32_t> result;
    if (words != nullptr) {
        result.assign(words, words + count);
        buffer.unmap();
    }
    return result;
}

}  // namespace vorne::test
