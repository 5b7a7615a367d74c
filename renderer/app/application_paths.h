#pragma once
// The renderer's data folder and the files that live in it.
#include <filesystem>
#include <string>

namespace Vexa {

struct ApplicationPaths {
    std::filesystem::path dataFolder;
    std::filesystem::path configurationFile;  // "vexa.json"
    std::filesystem::path imguiIniFile;       // "vexa-imgui.ini"

    // The user's local data folder joined with the application id; empty when
    // the system names no such folder.
    static std::filesystem::path localDataFolder(const std::string& appId);

    // Stores the folder and, when it is not empty, derives the file paths.
    void setDataFolder(const std::filesystem::path& folder);
    bool isEmpty() const { return dataFolder.empty(); }

    // Creates the data folder with its missing parents; an existing folder stays
    // as it is. Other failures throw std::filesystem::filesystem_error naming
    // "status" or "create_directories".
    void createDataFolder() const;
};

}  // namespace Vexa
