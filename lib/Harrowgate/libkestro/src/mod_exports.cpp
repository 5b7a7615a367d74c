#include "kestro/mod_exports.h"

#include <unordered_map>

namespace kestro {

namespace {

struct Registries {
    std::unordered_map<std::string, TranslatedFunc*> plain;
    std::unordered_map<std::string, ModExportWithCaller*> with_caller;
    std::unordered_map<std::string, std::size_t> base_events;
};

Registries& registries() {
    static Registries* r = new Registries();
    return *r;
}

}  // namespace

void register_mod_export(const std::string& name, TranslatedFunc* func) { registries().plain.emplace(name, func); }

void register_mod_export_with_caller(const std::string& name, ModExportWithCaller* func) {
    registries().with_caller.emplace(name, func);
}

TranslatedFunc* find_mod_export(const std::string& name) {
    const auto& map = registries().plain;
    auto it = map.find(name);
    return it == map.end() ? nullptr : it->second;
}

ModExportWithCaller* find_mod_export_with_caller(const std::string& name) {
    const auto& map = registries().with_caller;
    auto it = map.find(name);
    return it == map.end() ? nullptr : it->second;
}

std::int64_t find_base_event(const std::string& name) {
    const auto& map = registries().base_events;
    auto it = map.find(name);
    return it == map.end() ? -1 : static_cast<std::int64_t>(it->second);
}

std::size_t get_base_event_count() { return registries().base_events.size(); }

}  // namespace kestro
