#pragma once
// One opened mod as the mod context keeps it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kestro/mod_code_handle.h"
#include "kestro/mod_manifest.h"
#include "kestro/mod_records.h"
#include "kestro/mod_symbols.h"
#include "kestroui/config/config.h"

namespace kestro {

struct ModHandle {
    mods::ModManifest manifest;
    // Schema from the manifest, values from the mod's file in "mod_config".
    config::Config config;
    // Indices into the context's content types of the files this mod has.
    std::vector<std::size_t> content_type_indices;
    // The thumbnail image file as read; empty when the mod has none.
    std::vector<std::uint8_t> thumbnail;
    // Where the loader placed each of the mod's code sections in guest memory.
    std::vector<std::uint32_t> section_load_addresses;
    // Game indices of the games the mod is for.
    std::vector<std::size_t> game_indices;
    // Every one of the mod's content types may be switched while a game runs
    // (also true when it has none).
    bool runtime_toggleable = true;

    // The mod's native code, made while it loads; null before.
    std::unique_ptr<mods::ModCodeHandle> code_handle;
    // The mod's symbols and code words, for the translator.
    std::unique_ptr<N64Kestro::SymbolContext> translator_context = std::make_unique<N64Kestro::SymbolContext>();
    // Exported name -> function index; declared event name -> local event index.
    std::unordered_map<std::string, std::size_t> exported_functions;
    std::unordered_map<std::string, std::size_t> event_indices;
    // The exports of the native libraries the manifest lists, and those
    // libraries (each load appends them again; they go with the record).
    std::unordered_map<std::string, TranslatedFunc*> native_exports;
    std::vector<std::unique_ptr<mods::NativeLibrary>> loaded_native_libraries;

    bool is_for_game(std::size_t game_index) const;

    // Loads one native library the manifest lists, from beside the mod, and
    // takes its exports into native_exports: 7 (file name), 22 or 23 (file
    // name and version), 20 (an export already taken) or 8 ("name:export"),
    // with the detail in `detail`.
    mods::CodeModLoadError load_native_library(const mods::NativeLibraryManifest& library, std::string& detail);
    // An exported function of the mod's code or of its native libraries.
    bool find_export(const std::string& name, mods::GenericFunction& out) const;
    // The global index of an event the mod declares.
    bool find_event(const std::string& name, std::uint64_t& out) const;
    mods::ModDetails get_details() const;
};

}  // namespace kestro
