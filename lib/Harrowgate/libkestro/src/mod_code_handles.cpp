#include "kestro/mod_code_handles.h"

#include <cstdio>
#include <mutex>

#include "N64Kestro/live_generator.h"
#include "kestro/errors.h"
#include "kestro/function_lookup.h"
#include "kestro/mod_handle.h"
#include "kestro/sections.h"
#include "tidewright/idle_loop.h"

namespace kestro {

namespace {

std::mutex g_calls_mutex;
std::vector<ModServiceCall> g_event_triggers;
std::vector<ModServiceCall> g_hook_runs;

TranslatedFunc* lookup(std::uint32_t vram) { return get_function(vram); }
void status_write(GuestCpuContext* ctx, std::uint64_t value) { cop0_status_write(ctx, static_cast<std::uint32_t>(value)); }

std::string reference_detail(std::uint16_t section, std::uint32_t offset) {
    char text[64];
    std::snprintf(text, sizeof text, "section: %x func offset: 0x%x", static_cast<unsigned>(section), offset);
    return text;
}

}  // namespace

const std::vector<ModServiceCall>& recorded_event_triggers() { return g_event_triggers; }
const std::vector<ModServiceCall>& recorded_hook_runs() { return g_hook_runs; }
void clear_recorded_mod_service_calls() {
    std::lock_guard lock(g_calls_mutex);
    g_event_triggers.clear();
    g_hook_runs.clear();
}

void kestro_trigger_event(std::uint8_t*, GuestCpuContext*, std::uint32_t event_index) {
    std::lock_guard lock(g_calls_mutex);
    g_event_triggers.push_back({event_index});
}

void run_hook(std::uint8_t*, GuestCpuContext*, std::size_t hook_slot) {
    std::lock_guard lock(g_calls_mutex);
    g_hook_runs.push_back({hook_slot});
}

}  // namespace kestro

namespace kestro::mods {

ModRuntimeFunctions runtime_functions(std::uint32_t base_event_index) {
    ModRuntimeFunctions f;
    f.base_event_index = base_event_index;
    f.trigger_event = kestro_trigger_event;
    f.get_function = lookup;
    f.status_write = status_write;
    f.status_read = cop0_status_read;
    f.switch_error = switch_error;
    f.do_break = do_break;
    f.section_addresses = section_addresses;
    return f;
}

// ---- a library translated ahead of time ------------------------------------------

DynamicLibraryCodeHandle::DynamicLibraryCodeHandle(const std::filesystem::path& path,
                                                   const N64Kestro::SymbolContext& context,
                                                   const ModRuntimeFunctions& functions)
    : library_(path) {
    if (!library_.module) return;
    functions_.assign(context.functions.size(), nullptr);
    for (std::size_t i = 0; i < context.functions.size(); i++) {
        const std::string& name = context.functions[i].name;
        const std::string symbol = name.empty() ? "mod_func_" + std::to_string(i) : name;
        functions_[i] = reinterpret_cast<TranslatedFunc*>(library_.find(symbol.c_str()));
        if (!functions_[i]) return;
    }
    const auto variable = [&](const char* name) { return library_.find(name); };
    void* const imported = variable("imported_funcs");
    void* const references = variable("reference_symbol_funcs");
    void* const base = variable("base_event_index");
    void* const trigger = variable("kestro_trigger_event");
    void* const get = variable("get_function");
    void* const write = variable("cop0_status_write");
    void* const read = variable("cop0_status_read");
    void* const error = variable("switch_error");
    void* const brk = variable("do_break");
    void* const reference_sections = variable("reference_section_addresses");
    void* const sections = variable("section_addresses");
    if (!imported || !references || !base || !trigger || !get || !write || !read || !error || !brk || !reference_sections ||
        !sections) {
        return;
    }
    good_ = true;
    imported_funcs_ = static_cast<TranslatedFunc**>(imported);
    reference_symbol_funcs_ = static_cast<TranslatedFunc**>(references);
    base_event_index_ = static_cast<std::uint32_t*>(base);
    section_addresses_ = static_cast<std::uint32_t*>(sections);
    *base_event_index_ = functions.base_event_index;
    *static_cast<decltype(functions.trigger_event)*>(trigger) = functions.trigger_event;
    *static_cast<decltype(functions.get_function)*>(get) = functions.get_function;
    *static_cast<decltype(functions.status_write)*>(write) = functions.status_write;
    *static_cast<decltype(functions.status_read)*>(read) = functions.status_read;
    *static_cast<decltype(functions.switch_error)*>(error) = functions.switch_error;
    *static_cast<decltype(functions.do_break)*>(brk) = functions.do_break;
    *static_cast<std::uint32_t**>(reference_sections) = functions.section_addresses;
}

bool DynamicLibraryCodeHandle::good() { return library_.module && good_; }
std::int32_t DynamicLibraryCodeHandle::get_api_version() { return library_.api_version; }

void DynamicLibraryCodeHandle::set_imported_function(std::size_t import_index, GenericFunction function) {
    imported_funcs_[import_index] = std::get<TranslatedFunc*>(function);
}

CodeModLoadError DynamicLibraryCodeHandle::populate_reference_symbols(const N64Kestro::SymbolContext& context,
                                                                      std::string& detail) {
    std::size_t next = 0;
    for (const auto& section : context.sections) {
        for (const auto& r : section.relocs) {
            if (r.type != 4 || !r.reference_symbol || r.target_section == N64Kestro::EventSectionIndex ||
                r.target_section == N64Kestro::ImportSectionIndex) {
                continue;
            }
            TranslatedFunc* target = get_function_in_section(r.target_section, r.target_offset);
            if (!target) {
                detail = reference_detail(r.target_section, r.target_offset);
                return CodeModLoadError::ReferenceSymbolMissing;
            }
            reference_symbol_funcs_[next++] = target;
        }
    }
    return CodeModLoadError::Good;
}

std::uint32_t DynamicLibraryCodeHandle::get_base_event_index() { return *base_event_index_; }

void DynamicLibraryCodeHandle::set_local_section_address(std::size_t section_index, std::uint32_t address) {
    section_addresses_[section_index] = address;
}

GenericFunction DynamicLibraryCodeHandle::get_function_handle(std::size_t function_index) {
    return functions_[function_index];
}

// ---- code translated while the mod loads -------------------------------------------

LiveKestroilerCodeHandle::LiveKestroilerCodeHandle(const N64Kestro::SymbolContext& context,
                                                   const ModRuntimeFunctions& functions,
                                                   std::unordered_map<std::size_t, std::size_t> entry_hooks,
                                                   std::unordered_map<std::size_t, std::size_t> return_hooks,
                                                   std::vector<std::uint64_t> section_index_remap,
                                                   bool use_runtime_section_table)
    : base_event_index_(functions.base_event_index) {
    if (!use_runtime_section_table) {
        section_addresses_ = std::make_unique<std::uint32_t[]>(context.sections.size());
    }
    N64Kestro::LiveGeneratorInputs in;
    in.base_event_index = functions.base_event_index;
    in.cop0_status_write = functions.status_write;
    in.cop0_status_read = functions.status_read;
    in.switch_error = functions.switch_error;
    in.do_break = functions.do_break;
    in.get_function = functions.get_function;
    in.syscall_service = nullptr;  // mods make no system calls; the translated code reports one
    in.pause_self_service = tidewright::run_idle_thread_loop;
    in.trigger_event = functions.trigger_event;
    in.reference_section_addresses = functions.section_addresses;
    in.section_addresses = use_runtime_section_table ? functions.section_addresses : section_addresses_.get();
    in.run_hook = run_hook;
    in.entry_hook_slots = std::move(entry_hooks);
    in.return_hook_slots = std::move(return_hooks);
    in.section_index_remap = std::move(section_index_remap);
    output_ = std::make_unique<N64Kestro::LiveGeneratorOutput>(N64Kestro::live_translate_mod(context, in));
    good_ = output_->good;
}

LiveKestroilerCodeHandle::~LiveKestroilerCodeHandle() = default;

bool LiveKestroilerCodeHandle::good() { return good_; }
std::int32_t LiveKestroilerCodeHandle::get_api_version() { return 1; }

void LiveKestroilerCodeHandle::set_imported_function(std::size_t import_index, GenericFunction function) {
    N64Kestro::live_output_set_import(*output_, import_index, std::get<TranslatedFunc*>(function));
}

CodeModLoadError LiveKestroilerCodeHandle::populate_reference_symbols(const N64Kestro::SymbolContext&, std::string& detail) {
    for (std::size_t i = 0; i < N64Kestro::live_output_reference_count(*output_); i++) {
        const std::uint64_t key = N64Kestro::live_output_reference_key(*output_, i);
        const auto section = static_cast<std::uint16_t>(key & 0xFFFF);
        const auto offset = static_cast<std::uint32_t>(key >> 32);
        TranslatedFunc* target = get_function_in_section(section, offset);
        if (!target) {
            detail = reference_detail(section, offset);
            return CodeModLoadError::ReferenceSymbolMissing;
        }
        N64Kestro::live_output_set_reference(*output_, i, target);
    }
    return CodeModLoadError::Good;
}

std::uint32_t LiveKestroilerCodeHandle::get_base_event_index() { return base_event_index_; }

void LiveKestroilerCodeHandle::set_local_section_address(std::size_t section_index, std::uint32_t address) {
    if (section_addresses_) section_addresses_[section_index] = address;
}

GenericFunction LiveKestroilerCodeHandle::get_function_handle(std::size_t function_index) {
    return output_->functions[function_index];
}

}  // namespace kestro::mods

namespace kestro {

mods::CodeModLoadError create_mod_code_handle(ModContext& context, std::size_t mod_index, std::uint32_t base_event_index,
                                              std::string& detail) {
    using mods::CodeModLoadError;
    ModHandle* mod = context.get_mod_handle(mod_index);
    if (!mod) return CodeModLoadError::LoadingInternalError;
    const N64Kestro::SymbolContext& symbols = *mod->translator_context;

    // A replacement of a hooked game function calls the hooks itself.
    std::unordered_map<std::size_t, std::size_t> entry_hooks, return_hooks;
    for (const N64Kestro::SymbolReplacement& r : symbols.replacements) {
        for (const bool on_return : {false, true}) {
            const auto slot = context.hook_slot_indices.find({r.original_section_rom, r.original_vram, on_return});
            if (slot == context.hook_slot_indices.end()) continue;
            (on_return ? return_hooks : entry_hooks)[r.function_index] = slot->second;
            if (context.served_hook_slots.size() <= slot->second) context.served_hook_slots.resize(slot->second + 1);
            context.served_hook_slots[slot->second] = true;
        }
    }
    const mods::ModRuntimeFunctions functions = mods::runtime_functions(base_event_index);

    const std::string file_name = mod->manifest.mod_path.filename().string();
    const std::string offline = ".offline.nkm";
    const bool is_offline = file_name.size() >= offline.size() &&
                            file_name.compare(file_name.size() - offline.size(), offline.size(), offline) == 0;
    if (is_offline) {
        if (!entry_hooks.empty() || !return_hooks.empty()) {
            detail.clear();
            return CodeModLoadError::OfflineModFunctionHooked;
        }
        std::filesystem::path library = mod->manifest.mod_path;
        library.replace_extension(".so");
        mod->code_handle = std::make_unique<mods::DynamicLibraryCodeHandle>(library, symbols, functions);
        if (!mod->code_handle->good()) {
            mod->code_handle.reset();
            detail = library.string();
            return CodeModLoadError::OfflineLibraryLoadFailed;
        }
        std::string version;
        const CodeModLoadError c = mods::check_api_version(mod->code_handle->get_api_version(), version);
        if (c != CodeModLoadError::Good) {
            const std::string name = library.filename().string();
            detail = version.empty() ? name : name + ":" + version;
            return c;
        }
    } else {
        mod->code_handle = std::make_unique<mods::LiveKestroilerCodeHandle>(
            symbols, functions, std::move(entry_hooks), std::move(return_hooks), std::vector<std::uint64_t>{}, false);
        if (!mod->code_handle->good()) {
            mod->code_handle.reset();
            detail.clear();
            return CodeModLoadError::TranslationFailed;
        }
    }

    mod->native_exports.clear();
    for (const mods::NativeLibraryManifest& library : mod->manifest.native_libraries) {
        if (const CodeModLoadError c = mod->load_native_library(library, detail); c != CodeModLoadError::Good) return c;
    }

    for (std::size_t i = 0; i < symbols.functions.size(); i++) {
        const N64Kestro::SymbolFunction& f = symbols.functions[i];
        if (f.section_index >= symbols.sections.size() || f.section_index >= mod->section_load_addresses.size()) {
            return CodeModLoadError::SymbolFileParseFailed;
        }
        const std::uint32_t vram =
            f.vram - symbols.sections[f.section_index].vram + mod->section_load_addresses[f.section_index];
        set_function_at_vram(vram, std::get<TranslatedFunc*>(mod->code_handle->get_function_handle(i)));
    }
    return CodeModLoadError::Good;
}

}  // namespace kestro
