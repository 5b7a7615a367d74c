#include "kestroui/program_config.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/folders.h"
#include "platform/message_box.h"

namespace kestroui::programconfig {

namespace {

std::string g_program_name;
std::string g_program_id;

}  // namespace

void set_program_name(const std::string& name) { g_program_name = name; }

const std::string& get_program_name() {
    if (g_program_name.empty())
        throw std::runtime_error("Program name has not been set. Run kestroui::programconfig::set_program_name(...) first.");
    return g_program_name;
}

void set_program_id(const std::string& id) { g_program_id = id; }

const std::string& get_program_id() {
    if (g_program_id.empty())
        throw std::runtime_error("Program ID has not been set. Run kestroui::programconfig::set_program_id(...) first.");
    return g_program_id;
}

}  // namespace kestroui::programconfig

namespace kestroui {

std::filesystem::path get_app_folder_path() {
    if (const char* chosen = std::getenv("APP_FOLDER_PATH"); chosen != nullptr && *chosen != '\0')
        return std::filesystem::absolute(chosen);
    // The throwing form: a marker that cannot be tested (no permission to look
    // into the folder, say) must not silently move the player's data.
    if (std::filesystem::exists("portable.txt")) return std::filesystem::current_path();

    const std::filesystem::path local_data = platform::local_app_data_folder();
    if (local_data.empty()) return {};
    return local_data / programconfig::get_program_id();
}

std::filesystem::path get_asset_path(const char* name) { return std::filesystem::path("assets") / name; }

void message_box(const char* text) {
    platform::show_error_box(programconfig::get_program_name().c_str(), text);
    std::printf("[ERROR] %s\n", text);
    std::fflush(stdout);
}

}  // namespace kestroui
