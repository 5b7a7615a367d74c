#include <cstdio>
#include <system_error>

#include "kestro/file_names.h"
#include "kestro/mod_config_schema.h"
#include "kestro/mod_context.h"
#include "kestro/mod_manifest.h"
#include "kestroui/config/config.h"

namespace kestro {

namespace mods {

bool parse_mod_config_storage(const std::string& mod_id, config::Config& config) {
    return config.load_config(config::make_mod_config_validator(mod_id));
}

}  // namespace mods

mods::ModOpenError ModContext::open_mod_from_path(const std::filesystem::path& path, std::string& error_param,
                                                  const std::vector<std::size_t>& content_types, bool requires_manifest) {
    namespace fs = std::filesystem;
    mods::ModManifest manifest;
    manifest.mod_path = path;
    error_param.clear();
    std::error_code ec;
    if (!fs::exists(path, ec) || ec) return mods::ModOpenError::ModDoesNotExist;
    const fs::file_status status = fs::status(path, ec);
    if (ec) return mods::ModOpenError::ErrorReadingModFiles;
    mods::ModOpenError error = mods::ModOpenError::Good;
    if (fs::is_regular_file(status)) {
        manifest.file_handle = std::make_unique<mods::ZipModFileHandle>(path, error);
    } else if (fs::is_directory(status)) {
        manifest.file_handle = std::make_unique<mods::LooseModFileHandle>(path, error);
    } else {
        return mods::ModOpenError::NotFileOrFolder;
    }
    if (error != mods::ModOpenError::Good) return error;
    return open_mod(std::move(manifest), error_param, content_types, requires_manifest);
}

mods::ModOpenError ModContext::open_mod_from_bytes(std::span<const std::uint8_t> bytes, std::string& error_param,
                                                   const std::vector<std::size_t>& content_types, bool requires_manifest) {
    mods::ModManifest manifest;
    mods::ModOpenError error = mods::ModOpenError::Good;
    manifest.file_handle = std::make_unique<mods::ZipModFileHandle>(bytes, error);
    if (error != mods::ModOpenError::Good) return mods::ModOpenError::InvalidZipFile;
    return open_mod(std::move(manifest), error_param, content_types, requires_manifest);
}

mods::ModOpenError ModContext::open_mod(mods::ModManifest&& manifest, std::string& error_param,
                                        const std::vector<std::size_t>& content_types, bool requires_manifest) {
    config::Config config;
    bool has_manifest = false;
    const std::vector<std::uint8_t> manifest_bytes = manifest.file_handle->read_file("mod.json", has_manifest);
    if (has_manifest) {
        const mods::ModOpenError error = mods::parse_mod_manifest(manifest, manifest_bytes, error_param, &config);
        if (error != mods::ModOpenError::Good) return error;
    } else if (requires_manifest) {
        return mods::ModOpenError::MissingManifest;
    } else {
        manifest.mod_id = manifest.mod_path.stem().string();
        manifest.display_name = manifest.mod_id;
        manifest.authors = {"Unknown"};
        manifest.version = Version{0, 0, 0, {}};
        manifest.minimum_kestro_version = Version{0, 0, 0, {}};
        manifest.enabled_by_default = true;
        manifest.custom_gamemode = false;
        manifest.mod_game_ids.resize(game_indices_.size());
        for (const auto& [game_id, index] : game_indices_) manifest.mod_game_ids[index] = game_id;
    }

    // The id stays seen even when the mod is refused below, so a later mod
    // with the same id in this scan is a duplicate.
    if (!opened_mod_ids_.insert(manifest.mod_id).second) {
        error_param = manifest.mod_id;
        return mods::ModOpenError::DuplicateModFound;
    }
    std::vector<std::size_t> games;
    for (const std::string& game_id : manifest.mod_game_ids) {
        const std::optional<std::size_t> game = get_game_index(game_id);
        if (!game) {
            error_param = game_id;
            return mods::ModOpenError::DifferentGame;
        }
        games.push_back(*game);
    }

    std::vector<std::size_t> carried;
    auto examine = [&](std::size_t type) {
        if (type < content_types_.size() && manifest.file_handle->file_exists(content_types_[type].content_filename)) {
            carried.push_back(type);
        }
    };
    if (!content_types.empty()) {
        for (std::size_t type : content_types) examine(type);
    } else {
        for (std::size_t type = 0; type < content_types_.size(); ++type) examine(type);
    }

    config.set_id(manifest.mod_id);
    config.set_mod_version(to_string(manifest.version));
    if (is_plain_file_name(manifest.mod_id)) {
        // A stored file that is missing or refused leaves the schema defaults.
        mods::parse_mod_config_storage(manifest.mod_id, config);
    } else {
        std::fprintf(stderr, "[Warn] Mod \"%s\" has an id that cannot name a file: its settings are not stored\n",
                     manifest.mod_id.c_str());
    }

    bool has_thumbnail = false;
    std::vector<std::uint8_t> thumbnail = manifest.file_handle->read_file("thumb.dds", has_thumbnail);
    if (!has_thumbnail) thumbnail = manifest.file_handle->read_file("thumb.png", has_thumbnail);

    add_opened_mod(std::move(manifest), std::move(config), std::move(games), std::move(carried), std::move(thumbnail));
    return mods::ModOpenError::Good;
}

}  // namespace kestro
