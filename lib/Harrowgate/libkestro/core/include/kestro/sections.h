#pragma once
// Section tables of the translated code, overlays and the vram-to-function lookup.
//
// Section 0 is the resident main segment; the others are relocatable overlays
// that the game loads wherever it likes. Loading an overlay enters its functions
// at their load addresses and records where the section lives in the section
// base table, which relocated overlay code reads to form its addresses.
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "kestro/cpu_context.h"
#include "kestro/function_lookup.h"

namespace kestro {

struct SectionFunc {
    TranslatedFunc* func;
    std::uint32_t offset;  // from the section start
    std::uint32_t size;    // bytes of MIPS code; 0 marks a native OS replacement
};
static_assert(sizeof(SectionFunc) == 16);

enum class RelocType : std::uint32_t { Jump26 = 4, Hi16 = 5, Lo16 = 6 };

struct SectionReloc {
    std::uint32_t offset;  // of the relocated instruction in the section
    std::uint32_t target_offset;
    std::uint16_t target_section;
    std::uint16_t reserved;
    RelocType type;
};
static_assert(sizeof(SectionReloc) == 16);

struct SectionInfo {
    std::uint32_t rom_addr;
    std::uint32_t ram_addr;  // link vram
    std::uint64_t size;
    SectionFunc* funcs;
    std::uint64_t num_funcs;
    const SectionReloc* relocs;
    std::uint64_t num_relocs;
    std::uint64_t index;
};
static_assert(sizeof(SectionInfo) == 56);

struct SectionTableSpan {
    SectionInfo* table;
    std::size_t count;
    std::size_t total_sections;  // size of the section base table
};

// A second span handed over at registration; kept, never read.
struct ExtraSectionSpan {
    const void* data;
    std::size_t count;
};

struct RelocSpan {
    const SectionReloc* relocs;
    std::size_t count;
};

struct FunctionIndexEntry {
    std::size_t section;
    std::size_t function;
};

struct ByteSpan {
    const std::uint8_t* data;
    std::size_t size;
};

// Where each section currently lives, indexed by section index; translated
// overlay code reads it inline.
extern std::uint32_t* section_addresses;

void register_overlay_sections(const SectionTableSpan& sections, const ExtraSectionSpan& extra);
const SectionTableSpan& registered_sections();

void init_overlays();
void load_overlays(std::uint32_t rom, std::uint32_t vram, std::uint32_t size);
void unload_overlays(std::uint32_t vram, std::uint32_t size);

// get_function, find_function, set_function_at_vram and the map live in
// kestro/function_lookup.h.

TranslatedFunc* get_function_in_section(std::uint16_t position, std::uint32_t offset);
TranslatedFunc* get_function_by_section_rom(std::uint32_t section_rom, std::uint32_t vram);
const std::unordered_map<std::uint32_t, std::uint16_t>& get_section_rom_map();
std::uint32_t get_section_ram_address(std::uint16_t position);
RelocSpan get_section_relocs(std::uint16_t position);
bool get_section_function_entry(std::uint16_t position, std::uint32_t offset, SectionFunc* out);
std::unordered_map<TranslatedFunc*, FunctionIndexEntry> build_function_index();

// The always-loaded table: empty in this program, answered as such.
const std::unordered_map<std::uint32_t, std::uint16_t>& get_static_section_map();
std::uint32_t get_static_section_ram_address(std::size_t index);
std::uint32_t get_static_section_rom_address(std::size_t index);
const SectionFunc* get_static_section_function(std::size_t index, std::size_t function);
bool get_static_section_function_entry(std::size_t index, std::uint32_t offset, SectionFunc* out);
RelocSpan get_static_section_span(std::size_t index);

ByteSpan get_patch_data_span();
void copy_patch_data_to_rdram(std::uint8_t* rdram, std::uint32_t addr);

}  // namespace kestro
