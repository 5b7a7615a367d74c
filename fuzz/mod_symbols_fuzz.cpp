// A mod's symbol file ("mod_syms.bin") of any contents, read against a code
// image of 256 bytes. Whatever it holds, the reader either refuses it or
// gives a record whose indices all name something that exists.
#include <cstdlib>
#include <vector>

#include "fuzz_support.h"
#include "kestro/mod_symbols.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<std::uint8_t> image(256, 0);
    static const kestro::mods::GameSectionsByRom games = {{0x1000, 0}, {0x2000, 1}};
    N64Kestro::SymbolContext out;
    const auto result = kestro::mods::parse_mod_symbols({data, size}, image, games, out);
    if (result != kestro::mods::ModSymbolsResult::SymbolsParsed) return 0;
    for (const auto& [vram, indices] : out.functions_by_vram) {
        for (const std::size_t i : indices) {
            if (i >= out.functions.size() || out.functions[i].vram != vram) std::abort();
        }
    }
    for (const auto& f : out.functions) {
        if (f.section_index >= out.sections.size() || 4 * f.words.size() != f.size) std::abort();
    }
    for (const auto& s : out.sections) {
        for (std::size_t j = 1; j < s.relocs.size(); j++) {
            if (s.relocs[j].address < s.relocs[j - 1].address) std::abort();
        }
    }
    for (const auto& imp : out.imports) {
        if (imp.dependency_index >= out.dependencies.size()) std::abort();
    }
    for (const auto& c : out.callbacks) {
        if (c.function_index >= out.functions.size() || c.dependency_event_index >= out.dependency_events.size())
            std::abort();
    }
    for (const std::uint32_t e : out.exports) {
        if (e >= out.functions.size()) std::abort();
    }
    return 0;
}
