#pragma once
// Overlay loading: an overlay's image is read from the cartridge into a high
// heap block, the runtime is told that the overlay's functions now live
// there, and the image's addresses are patched from its relocation section.
#include "game/entry.h"
#include "game/record.h"

namespace game::core {

// The relocation section at the end of an overlay's image (big-endian words);
// the image's last word is the section's size, counted back from the end.
#define GAME_CORE_OVERLAY_RELOCS_FIELDS(FIELD, ARRAY) \
    FIELD(text_size, u32, 0x00)                       \
    FIELD(data_size, u32, 0x04)                       \
    FIELD(rodata_size, u32, 0x08)                     \
    FIELD(bss_size, u32, 0x0C)                        \
    FIELD(count, u32, 0x10)
KESTRO_RECORD(OverlayRelocs, 0x14, GAME_CORE_OVERLAY_RELOCS_FIELDS);

// A relocation word: section (1 text, 2 data, 3 read-only data) in bits 31-30,
// type in bits 29-24, offset within the section in bits 23-0.
inline constexpr u32 kRelocWord32 = 2;
inline constexpr u32 kRelocJump26 = 4;
inline constexpr u32 kRelocHi16 = 5;
inline constexpr u32 kRelocLo16 = 6;

#define GAME_CORE_OVERLAY_FUNCTIONS(X)                                        \
    X(80081430, 0x26C, relocate_overlay, void(GuestAddr, GuestAddr, u32))     \
    X(8008169C, 0xA8, load_overlay_image, u32(u32, u32, u32, u32, GuestAddr)) \
    X(80081744, 0x5C, load_overlay, GuestAddr(u32, u32, u32, u32))
GAME_CORE_OVERLAY_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::core
