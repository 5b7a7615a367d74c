#pragma once
// The symbol file of a code mod ("mod_syms.bin", version 1) and the record it
// is read into. The record describes the mod's code image ("mod_binary.bin"):
// its sections with their functions and relocations, the imports from other
// mods, the events it listens to and declares, the game functions it replaces
// or hooks and the functions it exports. The mod loader places the sections in
// guest memory and hands the record to the live translator or to a native
// library's code handle; those add their own members to it.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace N64Kestro {

// Target sections of relocations that name no section.
inline constexpr std::uint16_t EventSectionIndex = 0xFFFC;
inline constexpr std::uint16_t ImportSectionIndex = 0xFFFD;
inline constexpr std::uint16_t AbsoluteSectionIndex = 0xFFFE;

struct SymbolReloc {
    std::uint32_t address = 0;         // section vram + offset of the relocated word
    std::uint32_t target_offset = 0;   // offset inside the target section
    std::uint32_t symbol_index = 0;    // import or event index for those targets
    std::uint16_t target_section = 0;  // own section, game section index, or one of the two above
    std::uint8_t type = 0;             // 2 word, 4 jump target, 5 high half, 6 low half
    bool reference_symbol = false;     // the target lies outside the mod's own sections
};
static_assert(sizeof(SymbolReloc) == 16);

struct SymbolSection {
    std::uint32_t image_offset = 0;
    std::uint32_t vram = 0;
    std::uint32_t size = 0;
    std::uint32_t bss_size = 0;
    std::vector<SymbolReloc> relocs;
    std::string name;
    bool relocatable = false;
    bool fixed_address = false;
    bool globally_loaded = false;
    // The address of the section's global offset table, for position-
    // independent code (never set for a mod read from a symbol file).
    std::optional<std::uint32_t> got_ram_addr;
};

struct SymbolFunction {
    std::uint32_t vram = 0;
    std::uint32_t image_offset = 0;
    std::uint32_t size = 0;  // bytes
    // The instructions as little-endian reads of the big-endian image: each
    // word holds its instruction byte-reversed. Filled only once the image is
    // known to hold them, so a bad size never allocates.
    std::vector<std::uint32_t> words;
    std::string name;  // empty unless the function is exported
    std::uint16_t section_index = 0;
    // Text written before an instruction of the translation's text stream,
    // by instruction index (-1: the function's start).
    std::map<std::int32_t, std::string> text_hooks;
};

struct SymbolImport {
    std::string name;
    std::uint16_t section_index = ImportSectionIndex;
    std::uint32_t offset = 0;
    bool is_function = true;
    std::uint64_t dependency_index = 0;
};

struct SymbolDependencyEvent {
    std::uint64_t dependency_index = 0;
    std::string name;
};

struct SymbolEvent {
    std::string name;
    std::uint16_t section_index = EventSectionIndex;
    std::uint32_t offset = 0;
    bool is_function = true;
};

struct SymbolCallback {
    std::uint64_t function_index = 0;
    std::uint64_t dependency_event_index = 0;
};

// A mod function that replaces a game function.
struct SymbolReplacement {
    std::uint32_t function_index = 0;
    std::uint32_t original_section_rom = 0;
    std::uint32_t original_vram = 0;
    std::uint32_t flags = 0;  // bit 0: may replace a function the program's own patches replace
};

// A mod function run when a game function is entered (or returns, flag bit 0).
struct SymbolHook {
    std::uint32_t function_index = 0;
    std::uint32_t original_section_rom = 0;
    std::uint32_t original_vram = 0;
    std::uint32_t flags = 0;
};

inline constexpr std::uint32_t kReplacementForce = 1u;
inline constexpr std::uint32_t kHookAtReturn = 1u;

// The in-memory form of a code mod's symbols and code words.
struct SymbolContext {
    std::vector<SymbolSection> sections;
    std::vector<SymbolFunction> functions;
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> functions_by_vram;
    // Per section, the indices of its functions in order.
    std::vector<std::vector<std::size_t>> section_functions;

    std::vector<std::string> dependencies;
    std::unordered_map<std::string, std::size_t> dependency_index_by_id;
    // Per dependency, in dependency order.
    std::vector<std::unordered_map<std::string, std::size_t>> import_index_by_name;
    std::vector<std::unordered_map<std::string, std::size_t>> dependency_event_index_by_name;

    std::vector<SymbolImport> imports;
    std::vector<SymbolDependencyEvent> dependency_events;
    std::vector<SymbolReplacement> replacements;
    std::vector<std::uint32_t> exports;  // function index per export entry
    std::vector<SymbolCallback> callbacks;
    std::vector<SymbolEvent> events;
    std::unordered_map<std::string, std::size_t> event_index_by_name;
    std::vector<SymbolHook> hooks;

    // The code image the sections come from (mod_binary.bin); the loader
    // keeps it here for the translator, which reads jump tables from it.
    std::vector<std::uint8_t> rom;

    // Section numbers that relocations name, replaced before translation.
    std::unordered_map<std::uint16_t, std::uint16_t> section_index_replacements;
    bool trace_mode = false;  // the text stream gets a trace line per function

    // Switches the loader sets for the translator (see the translator's front end).
    bool calls_through_lookup = false;  // jal without a symbol calls through the function lookup
    bool all_sections_relocatable = false;
    bool ignore_jal_addends = true;
};

}  // namespace N64Kestro

namespace kestro::mods {

enum class ModSymbolsResult : std::uint32_t {
    SymbolsParsed = 0,
    NotSymbolFile = 1,
    UnsupportedSymbolVersion = 2,
    SymbolFileCorrupt = 3,
    FunctionOutsideBinary = 4,
};

// Game sections by ROM address, giving each one's index in the section table.
using GameSectionsByRom = std::unordered_map<std::uint32_t, std::uint16_t>;

// Reads a whole symbol file and fills every function's code words from the
// code image. The record is emptied first and again after any failure.
ModSymbolsResult parse_mod_symbols(std::span<const std::uint8_t> symbol_file, std::span<const std::uint8_t> binary,
                                   const GameSectionsByRom& game_sections_by_rom, N64Kestro::SymbolContext& out);

// Reads a version-1 symbol file (functions get their sizes, not their words). Prints the reason of a
// failure on stdout, one line, and returns false.
bool parse_mod_symbols_v1(std::span<const std::uint8_t> symbol_file, const GameSectionsByRom& game_sections_by_rom,
                          N64Kestro::SymbolContext& out);

}  // namespace kestro::mods
