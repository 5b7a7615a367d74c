#include "N64Kestro/testing/live_run.h"

#include "kestro/errors.h"
#include "kestro/guest_memory.h"

namespace N64Kestro::harness {

namespace {

// The mod whose functions get_function looks up: the one last called.
const LoadedMod* g_current = nullptr;

kestro::TranslatedFunc* lookup(std::uint32_t vram) {
    const auto it = g_current->by_vram.find(vram);
    return it == g_current->by_vram.end() ? nullptr : it->second;
}

void status_write(kestro::GuestCpuContext* c, std::uint64_t v) {
    kestro::cop0_status_write(c, static_cast<std::uint32_t>(v));
}

}  // namespace

std::uint8_t* guest_rdram() { return kestro::reserve_guest_memory(); }

std::vector<std::uint32_t> moved_load_addresses(const SymbolContext& ctx) {
    std::vector<std::uint32_t> out;
    for (std::size_t s = 0; s < ctx.sections.size(); s++) {
        out.push_back(ctx.sections[s].vram + 0x00200000u + 0x10000u * static_cast<std::uint32_t>(s));
    }
    return out;
}

bool load_and_translate(LoadedMod& mod, const std::vector<std::uint8_t>& image) {
    disable_decoder_pseudos();
    std::uint8_t* mem = guest_rdram();
    mod.section_addresses.clear();
    const auto& sections = mod.ctx.sections;
    for (std::size_t n = 0; n < sections.size(); n++) {
        const SymbolSection& s = sections[n];
        const std::uint32_t load = n < mod.load_addresses.size() ? mod.load_addresses[n] : s.vram;
        mod.section_addresses.push_back(load);
        if (load != s.vram) {
            for (std::uint32_t i = 0; i < s.size + s.bss_size; i++) kestro::mem_u8_ref(mem, s.vram + i) = 0xA5;
        }
    }
    for (std::size_t n = 0; n < sections.size(); n++) {
        const SymbolSection& s = sections[n];
        for (std::uint32_t i = 0; i < s.size + s.bss_size; i++) {
            const std::uint64_t at = std::uint64_t{s.image_offset} + i;
            kestro::mem_u8_ref(mem, mod.section_addresses[n] + i) = i < s.size && at < image.size() ? image[at] : 0;
        }
    }
    // Words holding addresses inside the mod's own sections follow them.
    for (std::size_t n = 0; n < sections.size(); n++) {
        for (const SymbolReloc& r : sections[n].relocs) {
            if (r.type != 2 || r.reference_symbol || r.target_section >= sections.size()) continue;
            const std::uint32_t at = mod.section_addresses[n] + (r.address - sections[n].vram);
            const std::uint32_t moved = mod.section_addresses[r.target_section] - sections[r.target_section].vram;
            kestro::mem_u32_ref(mem, at) += moved;
        }
    }
    mod.ctx.rom = image;
    LiveGeneratorInputs in;
    in.cop0_status_write = status_write;
    in.cop0_status_read = kestro::cop0_status_read;
    in.switch_error = kestro::switch_error;
    in.do_break = kestro::do_break;
    in.get_function = lookup;
    in.reference_section_addresses = mod.game_sections.data();
    in.section_addresses = mod.section_addresses.data();
    g_current = &mod;
    mod.out = live_translate_mod(mod.ctx, in);
    if (!mod.out.good) return false;
    mod.by_vram.clear();
    for (std::size_t i = 0; i < mod.ctx.functions.size(); i++) {
        const SymbolFunction& f = mod.ctx.functions[i];
        const std::uint32_t moved = mod.section_addresses[f.section_index] - sections[f.section_index].vram;
        mod.by_vram[f.vram + moved] = mod.out.functions[i];
    }
    return true;
}

kestro::GuestCpuContext fresh_context() {
    kestro::GuestCpuContext c;
    kestro::init_context(c);
    c.r[kestro::kSp] = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(kStackTop)));
    return c;
}

void call_function(const LoadedMod& mod, std::size_t index, kestro::GuestCpuContext& ctx) {
    g_current = &mod;
    mod.out.functions.at(index)(guest_rdram(), &ctx);
}

}  // namespace N64Kestro::harness
