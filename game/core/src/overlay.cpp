// Overlay loading and relocation.
#include "game/core/overlay.h"

#include "game/core/heap.h"
#include "game/core/loader.h"
#include "game/gfx/memory.h"
#include "game/memory_map.h"
#include "game/os_bridges.h"
#include "kestro/sections.h"

namespace game::core {

namespace {

constexpr u32 kRelocSectionShift = 30;
constexpr u32 kRelocTypeShift = 24;
constexpr u32 kRelocOffsetMask = 0xFFFFFF;
constexpr u32 kSegmentWindowBits = 0x0F000000;  // an address outside the 16 MB window at 0x80000000

s32 low_half(u32 instruction) { return static_cast<s16>(instruction & 0xFFFF); }

}  // namespace

// Patches every address of an overlay linked at `link` and loaded at `load`.
// Relocations the section does not support safely are skipped: a word outside
// the loaded sections, and a low half with no high half before it.
static void relocate_overlay(Guest& g, GuestAddr load, GuestAddr header, u32 link) {
    const OverlayRelocs h = g.view<OverlayRelocs>(header);
    const u32 bases[4] = {0, load, load + h.text_size(), load + h.text_size() + h.data_size()};
    const u32 end = bases[3] + h.rodata_size();
    GuestAddr pending[32] = {};  // the high half of each register
    u32 unpatched[32] = {};      // and its instruction before any patching
    for (u32 i = 0; i < h.count(); ++i) {
        const GuestAddr at = header + OverlayRelocs::kSize + 4 * i;
        if (at < kRdramStart || at >= kRdramEnd) break;
        const u32 reloc = g.read_u32(at);
        const u32 p = bases[reloc >> kRelocSectionShift] + (reloc & kRelocOffsetMask);
        if (p < load || p >= end || (p & 3) != 0) continue;
        const u32 word = g.read_u32(p);
        switch ((reloc >> kRelocTypeShift) & 0x3F) {
        case kRelocWord32:
            if ((word & kSegmentWindowBits) == 0) g.write_u32(p, word - link + load);
            break;
        case kRelocJump26: g.write_u32(p, (word & 0xFC000000u) | ((((word << 2) - link + load) & 0x0FFFFFFFu) >> 2)); break;
        case kRelocHi16: {
            const u32 r = (word >> 16) & 31;
            pending[r] = p;
            unpatched[r] = word;
            break;
        }
        case kRelocLo16: {
            const u32 r = (word >> 21) & 31;
            const GuestAddr upper = pending[r];
            if (upper == 0) break;
            if ((((g.read_u32(upper) << 16) + static_cast<u32>(low_half(word))) & kSegmentWindowBits) != 0) break;
            const u32 a = (unpatched[r] << 16) + static_cast<u32>(low_half(word)) - link + load;
            const u32 high = (a >> 16) + ((a & 0x8000) != 0 ? 1 : 0);
            g.write_u32(upper, (g.read_u32(upper) & 0xFFFF0000u) | (high & 0xFFFF));
            g.write_u32(p, (word & 0xFFFF0000u) | (a & 0xFFFF));
            break;
        }
        default: break;
        }
    }
}
GAME_ENTRY(80081430, relocate_overlay)

// A relocation section whose size word points before the image's start is
// not used: nothing is patched and no BSS is cleared.
static u32 load_overlay_image(Guest& g, u32 rom_start, u32 rom_end, u32 vram_start, u32 vram_end, GuestAddr load) {
    const u32 size = vram_end - vram_start;
    const u32 image = rom_end - rom_start;
    kestro::unload_overlays(load, size);
    kestro::load_overlays(rom_start, load, image);
    g.call(fn::rom_read, load, rom_start, image);
    const u32 relocs_size = image >= 4 ? g.read_u32(load + image - 4) : 0;
    if (relocs_size >= OverlayRelocs::kSize && relocs_size <= image) {
        const GuestAddr header = load + image - relocs_size;
        g.call(fn::relocate_overlay, load, header, vram_start);
        const u32 bss = g.view<OverlayRelocs>(header).bss_size();
        if (bss != 0) g.call(gfx::fn::zero_bytes, load + image, static_cast<s32>(bss));
    }
    g.call(os::fn::noop_cache_range_a, load, size);
    g.call(os::fn::noop_cache_range_c, load, size);
    return size;
}
GAME_ENTRY(8008169C, load_overlay_image)

static GuestAddr load_overlay(Guest& g, u32 rom_start, u32 rom_end, u32 vram_start, u32 vram_end) {
    const GuestAddr load = g.call(fn::heap_alloc_high, vram_end - vram_start);
    if (load == 0) return 0;
    g.call(fn::load_overlay_image, rom_start, rom_end, vram_start, vram_end, load);
    return load;
}
GAME_ENTRY(80081744, load_overlay)

}  // namespace game::core
