#include "portable_mode.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "kestroui/program_config.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace velmoran {

namespace {

constexpr const char* kMarkerName = "portable.txt";

bool holds_marker(const fs::path& folder, bool& unknown) {
    std::error_code ec;
    const bool found = fs::exists(folder / kMarkerName, ec);
    unknown = static_cast<bool>(ec);
    return found;
}

// Whether the usual app folder already holds the player's data. A folder that
// cannot be looked into counts as holding some.
bool app_data_in_use() {
    fs::path folder;
    try {
        folder = kestroui::get_app_folder_path();
    } catch (const fs::filesystem_error&) {
        return false;
    }
    if (folder.empty()) return false;
    std::error_code ec;
    const fs::file_status status = fs::status(folder, ec);
    // Missing, unreadable, or something other than a folder: no data there.
    if (ec || !fs::is_directory(status)) return false;
    fs::directory_iterator it(folder, ec);
    return ec || it != fs::directory_iterator();
}

}  // namespace

void choose_portable_mode() {
    const std::string exe = platform::executable_path();
    if (exe.empty()) return;
    choose_portable_mode(fs::path(exe).parent_path());
}

void choose_portable_mode(const fs::path& executable_folder) {
    if (executable_folder.empty()) return;
    std::error_code ec;
    // A chosen app folder wins over every marker; none is written for it.
    if (std::getenv("APP_FOLDER_PATH")) return;

    bool unknown = false;
    if (holds_marker(executable_folder, unknown)) {
        fs::current_path(executable_folder, ec);
        return;
    }

    // A marker in the current folder already makes it the app folder.
    // When that cannot even be tested, leave everything as it is.
    const bool marker_here = holds_marker(".", unknown);
    if (marker_here || unknown) return;

    if (app_data_in_use()) return;

    std::ofstream marker(executable_folder / kMarkerName, std::ios::out | std::ios::trunc);
    // A write-protected installation keeps its data in the usual place.
    if (!marker.is_open()) return;
    marker << kPortableMarkerText;
    marker.close();
    fs::current_path(executable_folder, ec);
}

}  // namespace velmoran
