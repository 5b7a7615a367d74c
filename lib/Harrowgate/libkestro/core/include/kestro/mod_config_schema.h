#pragma once
// The "config_schema" of a mod's "mod.json": the mod's own settings, each
// becoming an option of the mod's config, with options that are disabled or
// hidden while another option holds certain values. Bad content never throws:
// it gives an opening code and names the offending key in `error_param`.
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "kestro/mod_errors.h"

namespace kestro::config {
class Config;
}

namespace kestro::mods {

// Reads every option into `config` (null only validates them, without the
// dependencies between options, which need the config). Options read before
// a failure stay in the config.
ModOpenError parse_mod_config_schema(const nlohmann::json& schema, config::Config* config, std::string& error_param);

// One option object: {"id", "name", "description", "type" ("Enum", "Number",
// "String" or "Bool"), the type's keys}. Appended to `config` when given; an
// id the config already holds fails with ConfigSchemaFieldTypeIncorrect "id".
ModOpenError parse_mod_config_option(const nlohmann::json& option, config::Config* config, std::string& error_param);

// Loads the mod's stored settings from "mod_config/<id>.json" into `config`
// (which holds the schema, the id and the version). A file of another mod
// (its "mod_id" differs, letter case included) or without a "storage"
// object is refused: false, and the defaults stay. A missing file is fine.
bool parse_mod_config_storage(const std::string& mod_id, config::Config& config);

}  // namespace kestro::mods
