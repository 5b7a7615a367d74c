#pragma once
// What the mod system knows of a code mod's native code: the code handle that
// owns it (a native library, or code translated while the mod loads), the
// native libraries a mod brings, and the key of a hook slot. The handles
// themselves are made by the mod loader's layer; this header only names them,
// so that the records that own them stay in the runtime core.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>

#include "kestro/cpu_context.h"
#include "kestro/mod_errors.h"

namespace N64Kestro {
struct SymbolContext;
}

namespace kestro::mods {

// A function handed in or out of a code handle.
using GenericFunction = std::variant<TranslatedFunc*>;

// One mod's native code. Indices are never checked: callers take them from
// the symbol file the code was made from.
class ModCodeHandle {
public:
    virtual ~ModCodeHandle() = default;
    virtual bool good() = 0;
    virtual std::int32_t get_api_version() = 0;
    virtual void set_imported_function(std::size_t import_index, GenericFunction function) = 0;
    // Points the calls of game functions at them; 10 with the section and
    // offset in `detail` for one the runtime does not have.
    virtual CodeModLoadError populate_reference_symbols(const N64Kestro::SymbolContext& context, std::string& detail) = 0;
    virtual std::uint32_t get_base_event_index() = 0;
    virtual void set_local_section_address(std::size_t section_index, std::uint32_t address) = 0;
    virtual GenericFunction get_function_handle(std::size_t function_index) = 0;
};

// A native library a mod brings, loaded from an absolute path, with the
// 32-bit value of its "kestro_api_version" export (-1 when it has none).
// Freed with the record.
struct NativeLibrary {
    explicit NativeLibrary(const std::filesystem::path& path);
    ~NativeLibrary();
    NativeLibrary(const NativeLibrary&) = delete;
    NativeLibrary& operator=(const NativeLibrary&) = delete;
    // An export's address; null when the library lacks it or did not load.
    void* find(const char* name) const;

    void* module = nullptr;
    std::int32_t api_version = -1;
};

// 0 for version 1; 22 for -1 (no version export); 23 for any other, with the
// version as an unsigned 32-bit decimal in `detail`.
CodeModLoadError check_api_version(std::int32_t version, std::string& detail);

}  // namespace kestro::mods

namespace kestro {

// A hooked game function: the ROM address of its section, its vram as the
// game was linked, and whether the hooks run when it returns.
struct HookTarget {
    std::uint32_t section_rom = 0;
    std::uint32_t function_vram = 0;
    bool on_return = false;
    bool operator==(const HookTarget&) const = default;
};

struct HookTargetHash {
    std::size_t operator()(const HookTarget& t) const {
        return static_cast<std::size_t>((std::uint64_t{t.section_rom} << 32) | t.function_vram | (t.on_return ? 1u : 0u));
    }
};

}  // namespace kestro
