#pragma once
// Opened mods for the mod-context tests, as the mod opener would record them.
#include <filesystem>
#include <string>
#include <vector>

#include "kestro/mod_context.h"
#include "kestro/mod_handle.h"

namespace mod_test {

struct ModSetup {
    std::string id;
    std::string path;                // the mod's file or folder
    std::vector<std::string> games;  // mod game ids, registered if new
    std::vector<kestro::mods::ModDependency> dependencies = {};
    kestro::Version version{1, 0, 0, {}};
    bool custom_gamemode = false;
    std::vector<std::size_t> content_types = {};
    bool enabled_by_default = true;
    kestro::Version minimum_version{0, 0, 0, {}};
};

// A required (or optional) dependency on any version from `version` on.
inline kestro::mods::ModDependency needs(const std::string& id, kestro::Version version = {-1, -1, -1, {}},
                                         bool optional = false) {
    return {id, version, optional};
}

inline std::size_t add_mod(kestro::ModContext& context, const ModSetup& setup) {
    kestro::mods::ModManifest manifest;
    manifest.mod_path = setup.path;
    manifest.mod_id = setup.id;
    manifest.display_name = setup.id + " display";
    manifest.version = setup.version;
    manifest.custom_gamemode = setup.custom_gamemode;
    manifest.enabled_by_default = setup.enabled_by_default;
    manifest.minimum_kestro_version = setup.minimum_version;
    manifest.mod_game_ids = setup.games;
    manifest.dependencies = setup.dependencies;
    for (std::size_t i = 0; i < setup.dependencies.size(); ++i)
        manifest.dependencies_by_id[setup.dependencies[i].mod_id] = i;
    std::vector<std::size_t> games;
    for (const std::string& game : setup.games) {
        context.register_game_id(game);
        games.push_back(*context.get_game_index(game));
    }
    kestro::config::Config config;
    config.set_id(setup.id);
    config.add_bool_option("flag", "Flag", "", true, false);
    return context.add_opened_mod(std::move(manifest), std::move(config), std::move(games), setup.content_types,
                                  {0x89, 'P', 'N', 'G'});
}

}  // namespace mod_test
