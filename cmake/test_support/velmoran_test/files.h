#pragma once
// File helpers shared by the tests: whole-file reads and throw-away folders.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace velmoran_test {

// The whole file as text ("" when it cannot be read).
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes. With `enter`, it is also the current folder while
// it lives.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix, bool enter = false) {
        std::string templ = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        path_ = mkdtemp(templ.data());
        if (enter) {
            old_cwd_ = std::filesystem::current_path();
            std::filesystem::current_path(path_);
        }
    }
    ~TempFolder() {
        if (!old_cwd_.empty()) std::filesystem::current_path(old_cwd_);
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_, old_cwd_;
};

}  // namespace velmoran_test
