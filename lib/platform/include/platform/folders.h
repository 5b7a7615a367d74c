#pragma once
// Well-known folders of the user's session.
#include <filesystem>

namespace platform {

// The folder where programs keep their per-user data: $XDG_DATA_HOME when it
// holds an absolute path, else the home folder's ".local/share". Empty when
// neither can be found. Nothing is created.
std::filesystem::path local_app_data_folder();

}  // namespace platform
