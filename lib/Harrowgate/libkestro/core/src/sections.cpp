#include "kestro/sections.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "kestro/guest_memory.h"

namespace kestro {

std::uint32_t* section_addresses = nullptr;
FunctionMap g_function_map;

namespace {

struct LoadedSection {
    std::uint32_t load_vram;
    std::uint64_t position;
};

SectionTableSpan g_sections{nullptr, 0, 0};
ExtraSectionSpan g_extra{nullptr, 0};
std::vector<std::uint32_t> g_base_table;
std::vector<LoadedSection> g_loaded;
std::unordered_map<std::uint32_t, std::uint16_t> g_rom_map;

// The always-loaded table and the 0xFFFE map; nothing fills them in this game.
SectionTableSpan g_static_sections{nullptr, 0, 0};
std::unordered_map<std::uint32_t, std::uint16_t> g_static_rom_map;
std::unordered_map<std::uint32_t, TranslatedFunc*> g_section_fffe;
constexpr std::uint16_t kSectionFFFE = 0xFFFE;

ByteSpan g_patch_data{nullptr, 0};

const SectionInfo* section_at(std::size_t position) {
    return position < g_sections.count ? &g_sections.table[position] : nullptr;
}

const SectionFunc* find_entry(const SectionInfo& s, std::uint32_t offset) {
    if (offset >= s.size) return nullptr;
    for (std::uint64_t i = 0; i < s.num_funcs; ++i)
        if (s.funcs[i].offset == offset) return &s.funcs[i];
    return nullptr;
}

}  // namespace

void register_overlay_sections(const SectionTableSpan& sections, const ExtraSectionSpan& extra) {
    g_sections = sections;
    g_extra = extra;
}

const SectionTableSpan& registered_sections() { return g_sections; }

void init_overlays() {
    g_function_map.clear();
    g_loaded.clear();
    g_rom_map.clear();
    g_base_table.assign(g_sections.total_sections, 0);
    section_addresses = g_base_table.data();

    std::sort(g_sections.table, g_sections.table + g_sections.count,
              [](const SectionInfo& a, const SectionInfo& b) { return a.rom_addr < b.rom_addr; });
    for (std::size_t i = 0; i < g_sections.count; ++i) {
        const SectionInfo& s = g_sections.table[i];
        if (s.index < g_base_table.size()) g_base_table[s.index] = s.ram_addr;
        g_rom_map[s.rom_addr] = static_cast<std::uint16_t>(i);
    }
    for (std::size_t i = 0; i < g_static_sections.count; ++i) {
        const SectionInfo& s = g_static_sections.table[i];
        for (std::uint64_t f = 0; f < s.num_funcs; ++f) g_function_map.set(s.ram_addr + s.funcs[f].offset, s.funcs[f].func);
    }
}

void load_overlays(std::uint32_t rom, std::uint32_t vram, std::uint32_t size) {
    SectionInfo* begin = g_sections.table;
    SectionInfo* end = begin + g_sections.count;
    const std::uint32_t rom_end = rom + size;
    SectionInfo* first =
        std::lower_bound(begin, end, rom, [](const SectionInfo& s, std::uint32_t value) { return s.rom_addr < value; });
    SectionInfo* last = std::partition_point(
        begin, end, [rom_end](const SectionInfo& s) { return static_cast<std::uint32_t>(s.rom_addr + s.size) <= rom_end; });
    // A range strictly inside one section makes the searches cross: nothing lies
    // wholly inside it, so nothing is loaded.
    if (last <= first) return;

    for (SectionInfo* s = first; s != last; ++s) {
        const std::uint32_t load_vram = vram + (s->rom_addr - rom);
        for (std::uint64_t f = 0; f < s->num_funcs; ++f)
            g_function_map.set(load_vram + s->funcs[f].offset, s->funcs[f].func);
        g_loaded.push_back({load_vram, static_cast<std::uint64_t>(s - begin)});
        if (s->index < g_base_table.size()) g_base_table[s->index] = load_vram;
    }
}

void unload_overlays(std::uint32_t vram, std::uint32_t size) {
    for (std::size_t i = 0; i < g_loaded.size();) {
        const LoadedSection entry = g_loaded[i];
        const SectionInfo& s = g_sections.table[entry.position];
        const std::uint32_t sec_end = entry.load_vram + static_cast<std::uint32_t>(s.size);
        if (entry.load_vram < static_cast<std::uint32_t>(vram + size) && sec_end > vram) {
            for (std::uint64_t f = 0; f < s.num_funcs; ++f) g_function_map.erase(entry.load_vram + s.funcs[f].offset);
            if (s.index < g_base_table.size() && g_base_table[s.index] == entry.load_vram)
                g_base_table[s.index] = s.ram_addr;
            g_loaded.erase(g_loaded.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

void report_missing_function(std::uint32_t vram) {
    std::fprintf(stderr, "Failed to find function at 0x%08X\n", vram);
    std::fflush(stdout);
    std::exit(1);
}

void set_function_at_vram(std::uint32_t vram, TranslatedFunc* func) { g_function_map.set(vram, func); }

TranslatedFunc* get_function_in_section(std::uint16_t position, std::uint32_t offset) {
    if (position == kSectionFFFE) {
        if (offset < 0x8F000000u || offset > 0x8FFFFFFFu) return nullptr;
        auto it = g_section_fffe.find(offset);
        return it == g_section_fffe.end() ? nullptr : it->second;
    }
    const SectionInfo* s = section_at(position);
    if (!s) return nullptr;
    const SectionFunc* e = find_entry(*s, offset);
    return e ? e->func : nullptr;
}

TranslatedFunc* get_function_by_section_rom(std::uint32_t section_rom, std::uint32_t vram) {
    auto it = g_rom_map.find(section_rom);
    if (it == g_rom_map.end()) return nullptr;
    return get_function_in_section(it->second, vram - g_sections.table[it->second].ram_addr);
}

const std::unordered_map<std::uint32_t, std::uint16_t>& get_section_rom_map() { return g_rom_map; }

std::uint32_t get_section_ram_address(std::uint16_t position) { return g_sections.table[position].ram_addr; }

RelocSpan get_section_relocs(std::uint16_t position) {
    const SectionInfo* s = section_at(position);
    if (!s) return {nullptr, 0};
    return {s->relocs, static_cast<std::size_t>(s->num_relocs)};
}

bool get_section_function_entry(std::uint16_t position, std::uint32_t offset, SectionFunc* out) {
    const SectionInfo* s = section_at(position);
    if (!s) return false;
    const SectionFunc* e = find_entry(*s, offset);
    if (!e) return false;
    *out = *e;
    return true;
}

std::unordered_map<TranslatedFunc*, FunctionIndexEntry> build_function_index() {
    std::unordered_map<TranslatedFunc*, FunctionIndexEntry> static_index;
    for (std::size_t i = 0; i < g_static_sections.count; ++i) {
        const SectionInfo& s = g_static_sections.table[i];
        for (std::uint64_t f = 0; f < s.num_funcs; ++f) static_index[s.funcs[f].func] = {i, static_cast<std::size_t>(f)};
    }
    std::unordered_map<TranslatedFunc*, FunctionIndexEntry> result;
    if (static_index.empty()) return result;
    for (std::size_t i = 0; i < g_sections.count; ++i) {
        const SectionInfo& s = g_sections.table[i];
        for (std::uint64_t f = 0; f < s.num_funcs; ++f) {
            auto it = static_index.find(s.funcs[f].func);
            if (it != static_index.end()) result[it->first] = it->second;
        }
    }
    return result;
}

const std::unordered_map<std::uint32_t, std::uint16_t>& get_static_section_map() { return g_static_rom_map; }

std::uint32_t get_static_section_ram_address(std::size_t index) {
    return index < g_static_sections.count ? g_static_sections.table[index].ram_addr : static_cast<std::uint32_t>(-1);
}

std::uint32_t get_static_section_rom_address(std::size_t index) {
    return index < g_static_sections.count ? g_static_sections.table[index].rom_addr : static_cast<std::uint32_t>(-1);
}

const SectionFunc* get_static_section_function(std::size_t index, std::size_t function) {
    if (index >= g_static_sections.count) return nullptr;
    const SectionInfo& s = g_static_sections.table[index];
    return function < s.num_funcs ? &s.funcs[function] : nullptr;
}

bool get_static_section_function_entry(std::size_t index, std::uint32_t offset, SectionFunc* out) {
    if (index >= g_static_sections.count) return false;
    const SectionFunc* e = find_entry(g_static_sections.table[index], offset);
    if (!e) return false;
    *out = *e;
    return true;
}

RelocSpan get_static_section_span(std::size_t index) {
    if (index >= g_static_sections.count) return {nullptr, 0};
    const SectionInfo& s = g_static_sections.table[index];
    return {s.relocs, static_cast<std::size_t>(s.num_relocs)};
}

ByteSpan get_patch_data_span() { return g_patch_data; }

void copy_patch_data_to_rdram(std::uint8_t* rdram, std::uint32_t addr) {
    for (std::size_t i = 0; i < g_patch_data.size; ++i)
        write_u8(rdram, addr + static_cast<std::uint32_t>(i), g_patch_data.data[i]);
}

}  // namespace kestro
