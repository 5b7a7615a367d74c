#pragma once
// The two kinds of code handle a code mod gets while it loads, and their
// creation. A mod whose file name ends in ".offline.nkm" brings its code
// translated ahead of time, as the shared library of the same path with the
// extension ".so"; every other code mod is translated while it loads.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kestro/mod_code_handle.h"
#include "kestro/mod_context.h"

namespace N64Kestro {
struct LiveGeneratorOutput;
}

namespace kestro::mods {

// The runtime entry points every code handle is given.
struct ModRuntimeFunctions {
    std::uint32_t base_event_index = 0;
    void (*trigger_event)(std::uint8_t* rdram, GuestCpuContext* ctx, std::uint32_t event_index) = nullptr;
    TranslatedFunc* (*get_function)(std::uint32_t vram) = nullptr;
    void (*status_write)(GuestCpuContext* ctx, std::uint64_t value) = nullptr;
    std::uint64_t (*status_read)(GuestCpuContext* ctx) = nullptr;
    void (*switch_error)(const char* function, std::uint32_t vram, std::uint32_t table_vram) = nullptr;
    void (*do_break)(std::uint32_t vram) = nullptr;
    std::uint32_t* section_addresses = nullptr;  // the runtime's section base table
};

// The runtime's own entries, with the given base event index.
ModRuntimeFunctions runtime_functions(std::uint32_t base_event_index);

// Code translated ahead of time into a shared library, which exports
// "kestro_api_version", one function per mod function (its export name, else
// "mod_func_" and its index) and the variables the runtime wires it through.
class DynamicLibraryCodeHandle final : public ModCodeHandle {
public:
    DynamicLibraryCodeHandle(const std::filesystem::path& path, const N64Kestro::SymbolContext& context,
                             const ModRuntimeFunctions& functions);
    bool good() override;
    std::int32_t get_api_version() override;
    void set_imported_function(std::size_t import_index, GenericFunction function) override;
    CodeModLoadError populate_reference_symbols(const N64Kestro::SymbolContext& context, std::string& detail) override;
    std::uint32_t get_base_event_index() override;
    void set_local_section_address(std::size_t section_index, std::uint32_t address) override;
    GenericFunction get_function_handle(std::size_t function_index) override;

private:
    bool good_ = false;
    NativeLibrary library_;
    std::vector<TranslatedFunc*> functions_;
    TranslatedFunc** imported_funcs_ = nullptr;
    TranslatedFunc** reference_symbol_funcs_ = nullptr;
    std::uint32_t* base_event_index_ = nullptr;
    std::uint32_t* section_addresses_ = nullptr;
};

// Code translated from the mod's MIPS code while it loads. Calls of imports
// and of game functions go through call sites that are pointed at their
// targets once those are known (set_imported_function,
// populate_reference_symbols).
class LiveKestroilerCodeHandle final : public ModCodeHandle {
public:
    // `use_runtime_section_table`: the code addresses its own sections
    // through the runtime's section base table (game code translated again)
    // instead of an array of the handle's own.
    LiveKestroilerCodeHandle(const N64Kestro::SymbolContext& context, const ModRuntimeFunctions& functions,
                             std::unordered_map<std::size_t, std::size_t> entry_hooks,
                             std::unordered_map<std::size_t, std::size_t> return_hooks,
                             std::vector<std::uint64_t> section_index_remap, bool use_runtime_section_table);
    ~LiveKestroilerCodeHandle() override;
    bool good() override;
    std::int32_t get_api_version() override;
    void set_imported_function(std::size_t import_index, GenericFunction function) override;
    CodeModLoadError populate_reference_symbols(const N64Kestro::SymbolContext& context, std::string& detail) override;
    std::uint32_t get_base_event_index() override;
    void set_local_section_address(std::size_t section_index, std::uint32_t address) override;
    GenericFunction get_function_handle(std::size_t function_index) override;

private:
    std::uint32_t base_event_index_ = 0;
    std::unique_ptr<N64Kestro::LiveGeneratorOutput> output_;
    bool good_ = false;
    std::unique_ptr<std::uint32_t[]> section_addresses_;
};

}  // namespace kestro::mods

namespace kestro {

// Makes the code handle of opened mod `mod_index` (a code mod placed in
// guest memory), loads the native libraries its manifest lists and registers
// its functions at their loaded vrams. 0, or the code with `detail`.
mods::CodeModLoadError create_mod_code_handle(ModContext& context, std::size_t mod_index, std::uint32_t base_event_index,
                                              std::string& detail);

// What the translated code calls until the mod API's events and hooks are
// built: each records its calls, in order.
struct ModServiceCall {
    std::uint64_t value = 0;  // the global event index or the hook slot
};
const std::vector<ModServiceCall>& recorded_event_triggers();
const std::vector<ModServiceCall>& recorded_hook_runs();
void clear_recorded_mod_service_calls();
void kestro_trigger_event(std::uint8_t* rdram, GuestCpuContext* ctx, std::uint32_t event_index);
void run_hook(std::uint8_t* rdram, GuestCpuContext* ctx, std::size_t hook_slot);

}  // namespace kestro
