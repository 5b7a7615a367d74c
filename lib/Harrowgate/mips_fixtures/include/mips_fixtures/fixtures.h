#pragma once
// Test support for code mods: a reader of the big-endian ELF files that the
// MIPS toolchain links, a byte-level writer of symbol files (also for broken
// ones), and the converter that turns a linked mod image plus a small side
// description into "mod_binary.bin" and "mod_syms.bin".
//
// The fixtures built with the project (see kernels/): "c_O0" and "c_O2" (the C
// kernels) and "asm" (the assembly kernels).
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace mips_fixtures {

// --- ELF -------------------------------------------------------------------

struct ElfSymbol {
    std::string name;
    std::uint32_t value = 0;
    std::uint32_t size = 0;
    std::uint8_t type = 0;  // 1 object, 2 function, 3 section
    std::uint16_t section = 0;
};

struct ElfReloc {
    std::uint32_t offset = 0;  // address of the relocated word
    std::uint32_t symbol = 0;  // index into the symbol table
    std::uint8_t type = 0;
};

struct ElfSection {
    std::string name;
    std::uint32_t type = 0;
    std::uint32_t flags = 0;
    std::uint32_t addr = 0;
    std::uint32_t size = 0;
    std::uint32_t info = 0;
    std::vector<std::uint8_t> bytes;  // empty for sections without file bytes
    std::vector<ElfReloc> relocs;     // the relocations that apply to this section
};

inline constexpr std::uint32_t kShtProgbits = 1;
inline constexpr std::uint32_t kShtNobits = 8;
inline constexpr std::uint32_t kShfAlloc = 2;
inline constexpr std::uint32_t kShfExec = 4;

struct ElfFile {
    std::vector<ElfSection> sections;
    std::vector<ElfSymbol> symbols;

    // Reads a 32-bit big-endian ELF file; throws std::runtime_error when it
    // cannot.
    static ElfFile load(const std::filesystem::path& path);
    const ElfSymbol* symbol(const std::string& name) const;
    // The big-endian word at a linked address of an allocated section.
    std::uint32_t word_at(std::uint32_t address) const;
};

// --- the symbol file, byte by byte ------------------------------------------

// A name in the symbol file: its text (placed in the string data), or a raw
// start and size pair when `raw` is set.
struct Name {
    Name() = default;
    Name(const char* t) : text(t) {}
    Name(std::string t) : text(std::move(t)) {}
    static Name at(std::uint32_t start, std::uint32_t size) {
        Name n;
        n.raw = true;
        n.start = start;
        n.size = size;
        return n;
    }
    std::string text;
    bool raw = false;
    std::uint32_t start = 0;
    std::uint32_t size = 0;
};

struct SymbolFileWriter {
    struct Function {
        std::uint32_t offset = 0, size = 0;
    };
    struct Reloc {
        std::uint32_t offset = 0;
        std::uint8_t type = 0;
        std::uint32_t target_offset = 0;  // or import / event index
        std::uint32_t target_section = 0;
    };
    struct Section {
        std::uint32_t flags = 0, image_offset = 0, vram = 0, size = 0, bss_size = 0;
        std::vector<Function> functions;
        std::vector<Reloc> relocs;
    };
    struct Import {
        Name name;
        std::uint32_t dependency = 0;
    };
    struct Export {
        std::uint32_t function = 0;
        Name name;
    };
    struct Words4 {
        std::uint32_t a = 0, b = 0, c = 0, d = 0;
    };

    std::vector<Section> sections;
    std::vector<Name> dependencies;
    std::vector<Import> imports;
    std::vector<Import> dependency_events;
    std::vector<Words4> replacements;
    std::vector<Export> exports;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> callbacks;  // {dependency event, function}
    std::vector<Name> events;
    std::vector<Words4> hooks;

    std::uint32_t version = 1;
    // Header counts written instead of the real ones (index: sections,
    // dependencies, imports, dependency events, replacements, exports,
    // callbacks, events, hooks), and the string data size field.
    std::optional<std::uint32_t> count_override[9];
    std::optional<std::uint32_t> string_size_override;
    // Bytes of string data in front of the names (raw names may point there).
    std::string string_prefix;

    std::vector<std::uint8_t> bytes() const;
};

// Writes a little-endian u32 into a byte buffer.
void put_u32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value);

// --- the mod side description and the converter -----------------------------

// What a linked image does not say: one line per item, '#' starts a comment.
//   game ROM VRAM SIZE            a game section (symbols inside it are references)
//   dependency ID
//   import SYMBOL DEPENDENCY      a symbol that is another mod's function
//   dependency_event DEPENDENCY NAME
//   event SYMBOL                  a symbol that is the mod's own event
//   export SYMBOL
//   callback DEPENDENCY EVENT FUNCTION
//   replace FUNCTION ROM VRAM FLAGS
//   hook FUNCTION ROM VRAM FLAGS
struct ModDescription {
    struct GameSection {
        std::uint32_t rom, vram, size;
    };
    std::vector<GameSection> game_sections;
    std::vector<std::string> dependencies;
    std::vector<std::pair<std::string, std::string>> imports;            // {symbol, dependency}
    std::vector<std::pair<std::string, std::string>> dependency_events;  // {dependency, name}
    std::vector<std::string> events;
    std::vector<std::string> exports;
    struct Callback {
        std::string dependency, event, function;
    };
    std::vector<Callback> callbacks;
    struct Patch {
        std::string function;
        std::uint32_t rom, vram, flags;
    };
    std::vector<Patch> replacements;
    std::vector<Patch> hooks;

    // Throws std::runtime_error on an unreadable file or a bad line.
    static ModDescription load(const std::filesystem::path& path);
};

inline constexpr std::uint32_t kModBase = 0x81000000u;

// How the converter lays the mod out, beyond what the linked image says.
struct ConvertOptions {
    // The sections' bytes in the image in reverse order with gaps between
    // them, so no section's image offset follows from its vram.
    bool shuffle_image = false;
    // Each section's relocations written in reverse address order.
    bool reverse_relocs = false;
};

struct ConvertedMod {
    std::vector<std::uint8_t> binary;   // mod_binary.bin
    std::vector<std::uint8_t> symbols;  // mod_syms.bin
    // Game section ROM address -> section index, for the symbol reader.
    std::unordered_map<std::uint32_t, std::uint16_t> game_sections;
    // The ELF symbol name of every function, in function-index order.
    std::vector<std::string> function_names;
    ElfFile elf;
};

// Turns a linked mod image into the mod's two files; throws std::runtime_error
// on what it cannot express (an unknown relocation type, a target nowhere).
ConvertedMod convert(ElfFile elf, const ModDescription& description, const ConvertOptions& options = {});

// --- the fixtures built with the project --------------------------------------

// False when the MIPS toolchain was missing at configure time.
bool available();
std::filesystem::path elf_path(const std::string& fixture);
// "c_O0", "c_O2" or "asm", converted with its description.
ConvertedMod load_fixture(const std::string& fixture, const ConvertOptions& options = {});
std::filesystem::path kernels_folder();
// The toolchain's readelf and objdump, the tests' independent view.
std::string readelf_program();
std::string objdump_program();
// Runs a shell command; its standard output.
std::string run_command(const std::string& command);
// objdump -s of one section of a fixture: its words by address.
std::map<std::uint32_t, std::uint32_t> objdump_section_words(const std::string& fixture, const std::string& section);
// The kernels as a static o32 program and the command that runs it under
// qemu-mips-static ("" when either is missing).
std::string qemu_kernels_command();

}  // namespace mips_fixtures
