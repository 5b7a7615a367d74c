#include "kestro/mod_context.h"

namespace kestro {

// Reading mod archives and manifests is not available yet: every candidate is
// reported as unreadable, so no mod is silently dropped.
mods::ModOpenError ModContext::open_mod_from_path(const std::filesystem::path& path, std::string& error_param,
                                                  const std::vector<std::size_t>&, bool) {
    error_param.clear();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return mods::ModOpenError::ModDoesNotExist;
    error_param = "mod files cannot be read yet";
    return mods::ModOpenError::ErrorReadingModFiles;
}

mods::ModOpenError ModContext::open_mod_from_memory(std::span<const std::uint8_t>, std::string& error_param,
                                                    const std::vector<std::size_t>&, bool) {
    error_param = "mod files cannot be read yet";
    return mods::ModOpenError::InvalidZipFile;
}

} // namespace kestro
