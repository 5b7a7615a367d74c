// A mod's "mod.json" of any contents, its "config_schema" included, read into
// a manifest and a config of the mod's options.
#include "fuzz_support.h"
#include "kestro/mod_manifest.h"
#include "kestroui/config/config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kestro::mods::ModManifest manifest;
    kestro::config::Config config;
    std::string error_param;
    kestro::mods::parse_mod_manifest(manifest, {data, size}, error_param, &config);
    return 0;
}
