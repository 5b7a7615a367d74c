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

bool load_and_translate(LoadedMod& mod, const std::vector<std::uint8_t>& image) {
    disable_decoder_pseudos();
    std::uint8_t* mem = guest_rdram();
    mod.section_addresses.clear();
    for (const auto& s : mod.ctx.sections) {
        mod.section_addresses.push_back(s.vram);
        for (std::uint32_t i = 0; i < s.size + s.bss_size; i++) {
            const std::uint64_t at = std::uint64_t{s.image_offset} + i;
            kestro::mem_u8_ref(mem, s.vram + i) = i < s.size && at < image.size() ? image[at] : 0;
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
    for (std::size_t i = 0; i < mod.ctx.functions.size(); i++) mod.by_vram[mod.ctx.functions[i].vram] = mod.out.functions[i];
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
