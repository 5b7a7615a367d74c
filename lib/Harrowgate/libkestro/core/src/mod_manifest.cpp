#include "kestro/mod_manifest.h"

#include <nlohmann/json.hpp>

#include "kestro/mod_config_schema.h"

namespace kestro::mods {

namespace {

using nlohmann::json;

ModOpenError get_manifest_string(const json& object, const char* key, bool required, std::string& out,
                                 std::string& error_param, const std::string& default_value = {}) {
    auto it = object.find(key);
    if (it == object.end()) {
        if (required) {
            error_param = key;
            return ModOpenError::ManifestFieldMissing;
        }
        out = default_value;
        return ModOpenError::Good;
    }
    if (!it->is_string()) {
        error_param = key;
        return ModOpenError::ManifestFieldTypeIncorrect;
    }
    out = it->get<std::string>();
    return ModOpenError::Good;
}

ModOpenError get_manifest_version(const json& object, const char* key, Version& out, ModOpenError invalid_code,
                                  std::string& error_param) {
    std::string text;
    if (ModOpenError e = get_manifest_string(object, key, true, text, error_param); e != ModOpenError::Good) return e;
    if (!parse_version(text, out)) {
        error_param = text;
        return invalid_code;
    }
    return ModOpenError::Good;
}

bool read_string_list(const json& value, std::vector<std::string>& out) {
    out.clear();
    if (!value.is_array()) return false;
    for (const json& element : value) {
        if (!element.is_string()) {
            out.clear();
            return false;
        }
        out.push_back(element.get<std::string>());
    }
    return true;
}

ModOpenError get_manifest_string_list(const json& object, const char* key, bool required, std::vector<std::string>& out,
                                      std::string& error_param) {
    auto it = object.find(key);
    if (it == object.end()) {
        if (!required) return ModOpenError::Good;
        error_param = key;
        return ModOpenError::ManifestFieldMissing;
    }
    if (!read_string_list(*it, out)) {
        error_param = key;
        return ModOpenError::ManifestFieldTypeIncorrect;
    }
    return ModOpenError::Good;
}

ModOpenError get_manifest_bool(const json& object, const char* key, bool default_value, bool& out,
                               std::string& error_param) {
    auto it = object.find(key);
    if (it == object.end()) {
        out = default_value;
        return ModOpenError::Good;
    }
    if (!it->is_boolean()) {
        error_param = key;
        return ModOpenError::ManifestFieldTypeIncorrect;
    }
    out = it->get<bool>();
    return ModOpenError::Good;
}

bool is_identifier_char(char c, bool first) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    return letter || (!first && c >= '0' && c <= '9');
}

bool is_dependency_id(const std::string& id) {
    if (id == "*" || id == ".") return true;
    if (id.empty()) return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        if (!is_identifier_char(id[i], i == 0)) return false;
    }
    return true;
}

ModOpenError read_dependencies(const json& object, const char* key, bool optional, ModManifest& manifest,
                               std::string& error_param) {
    std::vector<std::string> texts;
    if (ModOpenError e = get_manifest_string_list(object, key, false, texts, error_param); e != ModOpenError::Good) {
        return e;
    }
    for (const std::string& text : texts) {
        ModDependency dependency;
        if (!parse_mod_dependency_string(text, dependency)) {
            error_param = text;
            return ModOpenError::DependencyStringInvalid;
        }
        dependency.optional = optional;
        manifest.dependencies_by_id.emplace(dependency.mod_id, manifest.dependencies.size());
        manifest.dependencies.push_back(std::move(dependency));
    }
    return ModOpenError::Good;
}

}  // namespace

bool parse_mod_dependency_string(const std::string& text, ModDependency& out) {
    const std::size_t colon = text.find(':');
    const std::string id = text.substr(0, colon);
    if (!is_dependency_id(id)) return false;
    Version version{0, 0, 0, {}};
    if (colon != std::string::npos && !parse_version(std::string_view(text).substr(colon + 1), version)) return false;
    out.mod_id = id;
    out.version = std::move(version);
    return true;
}

ModOpenError parse_mod_manifest(ModManifest& manifest, std::span<const std::uint8_t> bytes, std::string& error_param,
                                config::Config* config) {
    const json document = json::parse(bytes.begin(), bytes.end(), nullptr, false, false);
    if (document.is_discarded()) return ModOpenError::ManifestParseFailed;
    if (!document.is_object()) return ModOpenError::ManifestSchemaInvalid;

    std::string game_id;
    if (ModOpenError e = get_manifest_string(document, "game_id", true, game_id, error_param); e != ModOpenError::Good) {
        return e;
    }
    manifest.mod_game_ids.push_back(std::move(game_id));
    const std::pair<const char*, std::string*> strings[] = {
        {"id", &manifest.mod_id},
        {"display_name", &manifest.display_name},
        {"description", &manifest.description},
        {"short_description", &manifest.short_description},
    };
    for (const auto& [key, out] : strings) {
        const bool required = out == &manifest.mod_id || out == &manifest.display_name;
        if (ModOpenError e = get_manifest_string(document, key, required, *out, error_param); e != ModOpenError::Good) {
            return e;
        }
    }
    if (ModOpenError e =
            get_manifest_version(document, "version", manifest.version, ModOpenError::VersionStringInvalid, error_param);
        e != ModOpenError::Good) {
        return e;
    }
    if (ModOpenError e = get_manifest_string_list(document, "authors", true, manifest.authors, error_param);
        e != ModOpenError::Good) {
        return e;
    }
    if (ModOpenError e = get_manifest_version(document, "minimum_kestro_version", manifest.minimum_kestro_version,
                                              ModOpenError::MinimumVersionStringInvalid, error_param);
        e != ModOpenError::Good) {
        return e;
    }
    if (ModOpenError e = get_manifest_bool(document, "enabled_by_default", true, manifest.enabled_by_default, error_param);
        e != ModOpenError::Good) {
        return e;
    }
    if (ModOpenError e = get_manifest_bool(document, "custom_gamemode", false, manifest.custom_gamemode, error_param);
        e != ModOpenError::Good) {
        return e;
    }
    if (ModOpenError e = read_dependencies(document, "dependencies", false, manifest, error_param);
        e != ModOpenError::Good) {
        return e;
    }
    if (ModOpenError e = read_dependencies(document, "optional_dependencies", true, manifest, error_param);
        e != ModOpenError::Good) {
        return e;
    }
    if (auto libraries = document.find("native_libraries"); libraries != document.end()) {
        if (!libraries->is_object()) {
            error_param = "native_libraries";
            return ModOpenError::ManifestFieldTypeIncorrect;
        }
        // Object members come in ascending key order.
        for (const auto& [name, exports] : libraries->items()) {
            NativeLibraryManifest library{name, {}};
            if (!read_string_list(exports, library.exports)) {
                error_param = "native_libraries";
                return ModOpenError::ManifestFieldTypeIncorrect;
            }
            manifest.native_libraries.push_back(std::move(library));
        }
    }
    auto schema = document.find("config_schema");
    if (schema == document.end()) return ModOpenError::Good;
    return parse_mod_config_schema(*schema, config, error_param);
}

}  // namespace kestro::mods
