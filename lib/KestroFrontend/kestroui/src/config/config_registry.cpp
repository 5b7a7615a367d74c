#include "kestroui/config/config_registry.h"

#include <deque>
#include <stdexcept>

namespace kestroui::config {

namespace {

// A deque keeps references to earlier configs valid while more are added.
std::deque<kestro::config::Config> g_configs;
bool g_loaded = false;

} // namespace

kestro::config::Config& register_config(const std::string& name, const std::string& id, bool requires_confirmation) {
    if (find_config(id)) throw std::runtime_error("A config with ID '" + id + "' has already been added.");
    return g_configs.emplace_back(name, id, requires_confirmation);
}

kestro::config::Config* find_config(const std::string& id) {
    for (kestro::config::Config& config : g_configs) {
        if (config.id == id) return &config;
    }
    return nullptr;
}

kestro::config::Config& get_config(const std::string& id) {
    kestro::config::Config* config = find_config(id);
    if (!config) throw std::runtime_error("Could not find config with ID '" + id + "'.");
    return *config;
}

void finalize() {
    if (g_loaded) throw std::runtime_error("Configurations have already been loaded.");
    for (kestro::config::Config& config : g_configs) config.load_config();
    g_loaded = true;
}

bool configs_loaded() {
    return g_loaded;
}

} // namespace kestroui::config
