#include "application_paths.h"

#include "platform/folders.h"

namespace Vexa {

std::filesystem::path ApplicationPaths::localDataFolder(const std::string& appId) {
    const std::filesystem::path base = platform::local_app_data_folder();
    if (base.empty()) return {};
    return base / appId;
}

void ApplicationPaths::setDataFolder(const std::filesystem::path& folder) {
    dataFolder = folder;
    configurationFile.clear();
    imguiIniFile.clear();
    if (!dataFolder.empty()) {
        configurationFile = dataFolder / "vexa.json";
        imguiIniFile = dataFolder / "vexa-imgui.ini";
    }
}

void ApplicationPaths::createDataFolder() const {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(dataFolder, error);
    if (error && status.type() != std::filesystem::file_type::not_found) {
        throw std::filesystem::filesystem_error("status", dataFolder, error);
    }
    if (std::filesystem::is_directory(status)) return;
    std::filesystem::create_directories(dataFolder, error);
    if (error) throw std::filesystem::filesystem_error("create_directories", dataFolder, error);
}

}  // namespace Vexa
