#include "kestro/patch_context.h"

#include <cstring>
#include <string>

namespace kestro::mods {

namespace {

// The range [first, end) of a section's entries in a list of `count`, when
// the first indices run forwards and stay inside the list.
bool entry_range(std::uint64_t first, std::uint64_t next_first, std::size_t count) {
    return first <= next_first && next_first <= count;
}

bool check(const HookedFunctionSet& d, std::span<const std::uint8_t> image) {
    for (std::size_t i = 0; i < d.sections.size(); i++) {
        const HookedSectionEntry& s = d.sections[i];
        const bool last = i + 1 == d.sections.size();
        const std::uint64_t functions_end = last ? d.functions.size() : d.sections[i + 1].first_function;
        const std::uint64_t relocs_end = last ? d.relocations.size() : d.sections[i + 1].first_reloc;
        if (!entry_range(s.first_function, functions_end, d.functions.size())) return false;
        if (!entry_range(s.first_reloc, relocs_end, d.relocations.size())) return false;
        for (std::uint64_t k = s.first_function; k < functions_end; k++) {
            const HookedFunctionEntry& f = d.functions[k];
            if (std::uint64_t{s.rom} + f.offset + f.size > image.size()) return false;
        }
        for (std::uint64_t k = s.first_reloc; k < relocs_end; k++) {
            if (std::uint64_t{s.rom} + d.relocations[k].offset + 4 > image.size()) return false;
        }
    }
    return true;
}

}  // namespace

bool build_patch_context(N64Kestro::SymbolContext& out, const HookedFunctionSet& d, std::span<const std::uint8_t> image) {
    out = N64Kestro::SymbolContext{};
    if (!check(d, image)) return false;
    out.rom.assign(image.begin(), image.end());
    out.sections.resize(d.sections.size());
    out.section_functions.resize(d.sections.size());
    out.functions.resize(d.functions.size());
    for (std::size_t i = 0; i < d.sections.size(); i++) {
        const HookedSectionEntry& in = d.sections[i];
        const bool last = i + 1 == d.sections.size();
        const std::uint64_t functions_end = last ? d.functions.size() : d.sections[i + 1].first_function;
        const std::uint64_t relocs_end = last ? d.relocations.size() : d.sections[i + 1].first_reloc;
        N64Kestro::SymbolSection& s = out.sections[i];
        s.image_offset = in.rom;
        s.vram = in.vram;
        s.size = 0;  // the extent of a game section is not known here
        s.name = "patch_section_" + std::to_string(i);
        s.relocatable = in.relocatable;
        for (std::uint64_t k = in.first_function; k < functions_end; k++) {
            const HookedFunctionEntry& f = d.functions[k];
            N64Kestro::SymbolFunction& fn = out.functions[k];
            fn.vram = in.vram + f.offset;
            fn.image_offset = in.rom + f.offset;
            fn.size = f.size;
            fn.words.resize(f.size / 4);
            if (!fn.words.empty()) std::memcpy(fn.words.data(), image.data() + fn.image_offset, 4 * fn.words.size());
            fn.name = "patch_function_" + std::to_string(k);
            fn.section_index = static_cast<std::uint16_t>(i);
            out.section_functions[i].push_back(k);
            out.functions_by_vram[fn.vram].push_back(k);
        }
        for (std::uint64_t k = in.first_reloc; k < relocs_end; k++) {
            const HookedRelocEntry& r = d.relocations[k];
            N64Kestro::SymbolReloc& reloc = s.relocs.emplace_back();
            reloc.address = in.vram + r.offset;
            reloc.target_offset = r.target_offset;
            reloc.target_section = static_cast<std::uint16_t>(r.target_section);
            reloc.symbol_index = reloc.target_section == N64Kestro::EventSectionIndex ? r.target_offset : 0;
            reloc.type = static_cast<std::uint8_t>(r.type);
            reloc.reference_symbol = true;
        }
    }
    return true;
}

}  // namespace kestro::mods
