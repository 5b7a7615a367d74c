// Relocating an asset table to its ROM segment.
#include "game/audio/tables.h"

namespace game::audio {

// Entries in the cartridge ROM become absolute device addresses; aliases (size
// 0) and entries on other media keep theirs.
static void audio_table_relocate(Guest& g, GuestAddr table, u32 rom_base, u32 medium_param) {
    const AudioTableHeader header = g.view<AudioTableHeader>(table);
    header.set_medium_param(static_cast<u16>(medium_param));
    header.set_rom_base(rom_base);
    for (u32 id = 0; id < header.count(); ++id) {
        const AudioTableEntry entry = table_entry(g, table, id);
        if (entry.size() != 0 && entry.medium() == kMediumCartridge) entry.set_address(entry.address() + rom_base);
    }
}
GAME_ENTRY(800067EC, audio_table_relocate)

}  // namespace game::audio
