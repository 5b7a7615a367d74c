#pragma once
// "mods.json": the mods the player enabled, the order of the mods and the game
// mode started last, kept from one run to the next. One JSON object with the
// members "enabled_mods" (array of ids), "latest_game_mode" (string) and
// "mod_order" (array of ids), written with its keys sorted and an indentation
// of 4 spaces through the backup-safe write.
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace kestro::mods {

// Reads the file, or its ".bak" copy when the file cannot be opened or parsed.
// False, touching no output, when neither parses. A root that is not an object
// reads as success with nothing in it. "enabled_mods" ids are inserted when it
// is an array of strings; a "mod_order" replaces mod_order_ids (empty unless
// an array of strings); a "latest_game_mode" of another type than string makes it
// empty, an absent one keeps it.
bool read_mod_list_config(const std::filesystem::path& path, std::string& latest_game_mode,
                          std::unordered_set<std::string>& enabled_ids, std::vector<std::string>& mod_order_ids);

// True when the new file is in place; on failure the old file is kept.
bool write_mod_list_config(const std::filesystem::path& path, const std::string& latest_game_mode,
                           const std::unordered_set<std::string>& enabled_ids,
                           const std::vector<std::string>& mod_order_ids);

// Fills `out` from an array of strings. A value that is not an array leaves
// `out` as it was; an array with another element type leaves it empty. True
// only for an array of strings (an empty one included).
bool json_get_string_array(const nlohmann::json& value, std::vector<std::string>& out);

}  // namespace kestro::mods
