#include "platform/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace platform {

namespace {

// $HOME, or the home folder of the user's account when HOME is not set.
std::filesystem::path home_folder() {
    if (const char* home = std::getenv("HOME"); home && home[0] != '\0') return home;

    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0) size = 16384;
    std::vector<char> buf(static_cast<std::size_t>(size));
    passwd pw{};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_dir &&
        result->pw_dir[0] != '\0') {
        return result->pw_dir;
    }
    return {};
}

}  // namespace

std::filesystem::path local_app_data_folder() {
    // A relative value is not usable: it would depend on the current folder.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return xdg;
    const std::filesystem::path home = home_folder();
    if (home.empty()) return {};
    return home / ".local" / "share";
}

}  // namespace platform
