#include "N64Kestro/testing/assemble.h"

#include <algorithm>
#include <stdexcept>

namespace N64Kestro::harness {

std::uint32_t i_type(std::uint32_t op, unsigned rs, unsigned rt, std::int32_t imm) {
    return (op << 26) | (rs << 21) | (rt << 16) | (static_cast<std::uint32_t>(imm) & 0xFFFF);
}

std::uint32_t r_type(unsigned rs, unsigned rt, unsigned rd, unsigned sa, std::uint32_t funct) {
    return (rs << 21) | (rt << 16) | (rd << 11) | (sa << 6) | funct;
}

HandMod::HandMod(std::size_t image_size) {
    ctx.sections.resize(1);
    ctx.sections[0].vram = kHandBase;
    ctx.sections[0].size = static_cast<std::uint32_t>(image_size);
    ctx.sections[0].relocatable = true;
    ctx.sections[0].name = "mod_section_0";
    ctx.rom.assign(image_size, 0);
}

void HandMod::put_word(std::uint32_t offset, std::uint32_t word) {
    if (offset + 4 > ctx.rom.size()) throw std::out_of_range("word outside the hand-made image");
    for (int i = 0; i < 4; i++) ctx.rom[offset + i] = static_cast<std::uint8_t>(word >> (24 - 8 * i));
}

std::size_t HandMod::add_function(const std::vector<std::uint32_t>& code) {
    const std::size_t index = ctx.functions.size();
    SymbolFunction& f = ctx.functions.emplace_back();
    f.vram = kHandBase + next_offset_;
    f.image_offset = next_offset_;
    f.size = static_cast<std::uint32_t>(4 * code.size());
    for (const std::uint32_t w : code) {
        put_word(next_offset_, w);
        f.words.push_back(__builtin_bswap32(w));
        next_offset_ += 4;
    }
    ctx.functions_by_vram[f.vram].push_back(index);
    return index;
}

void HandMod::add_reloc(const SymbolReloc& reloc) {
    auto& relocs = ctx.sections[0].relocs;
    relocs.insert(std::upper_bound(relocs.begin(), relocs.end(), reloc,
                                   [](const SymbolReloc& a, const SymbolReloc& b) { return a.address < b.address; }),
                  reloc);
}

std::vector<Instruction> HandMod::instructions(std::size_t function) const {
    const SymbolFunction& f = ctx.functions.at(function);
    std::vector<Instruction> out;
    for (std::size_t i = 0; i < f.words.size(); i++) {
        out.push_back(decode(__builtin_bswap32(f.words[i]), f.vram + 4 * static_cast<std::uint32_t>(i)));
    }
    return out;
}

}  // namespace N64Kestro::harness
