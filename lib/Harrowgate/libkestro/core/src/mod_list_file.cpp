#include "kestro/mod_list_file.h"

#include <fstream>
#include <optional>

#include <nlohmann/json.hpp>

#include "kestro/files.h"

namespace kestro::mods {

namespace {

std::optional<nlohmann::json> parse_text(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    nlohmann::json document = nlohmann::json::parse(*text, nullptr, false, false);
    if (document.is_discarded()) return std::nullopt;
    return document;
}

}  // namespace

bool json_get_string_array(const nlohmann::json& value, std::vector<std::string>& out) {
    if (!value.is_array()) return false;
    out.clear();
    for (const nlohmann::json& element : value) {
        if (!element.is_string()) {
            out.clear();
            return false;
        }
        out.push_back(element.get<std::string>());
    }
    return true;
}

bool read_mod_list_config(const std::filesystem::path& path, std::string& latest_game_mode,
                          std::unordered_set<std::string>& enabled_ids, std::vector<std::string>& mod_order_ids) {
    // Only regular files of a sane size are read: a folder, a pipe or a
    // device in the file's place gives the backup, then no list.
    std::optional<nlohmann::json> document = parse_text(read_app_file_text(path));
    if (!document) document = parse_text(read_app_file_text(append_path_suffix(path, ".bak")));
    if (!document) return false;
    if (!document->is_object()) return true;

    if (auto it = document->find("enabled_mods"); it != document->end()) {
        std::vector<std::string> ids;
        if (json_get_string_array(*it, ids)) enabled_ids.insert(ids.begin(), ids.end());
    }
    if (auto it = document->find("mod_order"); it != document->end()) {
        if (!json_get_string_array(*it, mod_order_ids)) mod_order_ids.clear();
    }
    if (auto it = document->find("latest_game_mode"); it != document->end()) {
        latest_game_mode = it->is_string() ? it->get<std::string>() : std::string();
    }
    return true;
}

bool write_mod_list_config(const std::filesystem::path& path, const std::string& latest_game_mode,
                           const std::unordered_set<std::string>& enabled_ids,
                           const std::vector<std::string>& mod_order_ids) {
    nlohmann::json document = nlohmann::json::object();
    document["enabled_mods"] = nlohmann::json::array();
    for (const std::string& id : enabled_ids) document["enabled_mods"].push_back(id);
    document["mod_order"] = mod_order_ids;
    document["latest_game_mode"] = latest_game_mode;

    std::ofstream stream;
    open_temp_output(stream, path);
    if (!stream.is_open()) return false;
    // ASCII only, as most JSON tools write it: ids with other characters are
    // escaped rather than stored as raw UTF-8.
    stream << document.dump(4, ' ', true);
    stream.flush();
    const bool written = stream.good();
    stream.close();
    if (!written || stream.fail()) {
        std::error_code ec;
        std::filesystem::remove(append_path_suffix(path, ".temp"), ec);
        return false;
    }
    return commit_temp_output(path);
}

}  // namespace kestro::mods
