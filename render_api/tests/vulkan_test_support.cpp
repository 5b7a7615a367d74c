#include "vulkan_test_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vorne::test {

namespace {

std::string& log_path() {
    static std::string path;
    return path;
}

std::streamoff& log_offset() {
    static std::streamoff offset = 0;
    return offset;
}

} // namespace

void enable_validation() {
    if (!log_path().empty()) {
        return;
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vorne-validation-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    log_path() = (folder / "messages.txt").string();
    std::remove(log_path().c_str());
    const std::string settings = (folder / "vk_layer_settings.txt").string();
    std::ofstream out(settings);
    out << "khronos_validation.debug_action = VK_DBG_LAYER_ACTION_LOG_MSG\n";
    out << "khronos_validation.report_flags = error,warn,perf\n";
    out << "khronos_validation.log_filename = " << log_path() << "\n";
    out << "khronos_validation.enable_message_limit = false\n";
    out.close();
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

} // namespace vorne::test
