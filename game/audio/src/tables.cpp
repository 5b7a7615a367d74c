// The asset tables: relocation to their ROM segments, alias resolution, the
// fonts of a sequence, and the load status of every id.
#include "game/audio/tables.h"

#include "game/audio/caches.h"
#include "game/audio/driver.h"

namespace game::audio {

namespace {

GuestAddr table_of(const Guest& g, u32 type) {
    switch (type) {
    case kKindSequences: return g.get(var::sequence_table_ptr);
    case kKindFonts: return g.get(var::font_table_ptr);
    case kKindSampleBanks: return g.get(var::sample_bank_table_ptr);
    default: return 0;
    }
}

// Id 255 counts as loaded: it stands for no font.
u32 loaded(const Guest& g, u32 type, u32 id) {
    if (id == kNoId) return 1;
    if (!audio_id_in_range(g, type, id)) return 0;
    return g.read_u8(load_status_array(type) + id) >= kLoadStatusLoaded ? 1 : 0;
}

void set_status(Guest& g, u32 type, u32 id, u32 status) {
    if (id == kNoId || !audio_id_in_range(g, type, id)) return;
    const GuestAddr at = load_status_array(type) + id;
    if (g.read_u8(at) != kLoadStatusPermanent) g.write_u8(at, static_cast<u8>(status));
}

}  // namespace

bool audio_id_in_range(const Guest& g, u32 type, u32 id) {
    const GuestAddr table = table_of(g, type);
    return table != 0 && id < kLoadStatusCount && id < g.view<AudioTableHeader>(table).count();
}

FontList sequence_font_list(const Guest& g, u32 sequence) {
    if (!audio_id_in_range(g, kKindSequences, sequence)) return {0, 0};
    const GuestAddr map = g.get(var::sequence_font_map_ptr);
    const GuestAddr list = map + g.read_u16(map + 2 * sequence);
    return {list + 1, g.read_u8(list)};
}

static u32 audio_font_loaded(Guest& g, u32 id) { return loaded(g, kKindFonts, id); }
GAME_ENTRY(800066A8, audio_font_loaded)

static u32 audio_sequence_loaded(Guest& g, u32 id) { return loaded(g, kKindSequences, id); }
GAME_ENTRY(800066E4, audio_sequence_loaded)

static u32 audio_bank_loaded(Guest& g, u32 id) { return loaded(g, kKindSampleBanks, id); }
GAME_ENTRY(80006720, audio_bank_loaded)

static void audio_font_status_set(Guest& g, u32 id, u32 status) { set_status(g, kKindFonts, id, status); }
GAME_ENTRY(8000675C, audio_font_status_set)

static void audio_sequence_status_set(Guest& g, u32 id, u32 status) { set_status(g, kKindSequences, id, status); }
GAME_ENTRY(8000678C, audio_sequence_status_set)

static void audio_bank_status_set(Guest& g, u32 id, u32 status) { set_status(g, kKindSampleBanks, id, status); }
GAME_ENTRY(800067BC, audio_bank_status_set)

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

static GuestAddr audio_sequence_fonts(Guest& g, u32 sequence, GuestAddr count) {
    const FontList fonts = sequence_font_list(g, g.call(fn::audio_real_id, kKindSequences, sequence));
    g.write_u32(count, fonts.count);
    return fonts.count != 0 ? fonts.first : 0;
}
GAME_ENTRY(80006C40, audio_sequence_fonts)

// An alias entry (size 0) holds the id it stands for; one level is resolved.
static u32 audio_real_id(Guest& g, u32 type, u32 id) {
    const GuestAddr table = g.call(fn::audio_table_by_type, type);
    if (table == 0 || id >= g.view<AudioTableHeader>(table).count()) return id;
    const AudioTableEntry entry = table_entry(g, table, id);
    return entry.size() == 0 ? entry.address() : id;
}
GAME_ENTRY(800073BC, audio_real_id)

static GuestAddr audio_table_by_type(Guest& g, u32 type) { return table_of(g, type); }
GAME_ENTRY(8000744C, audio_table_by_type)

}  // namespace game::audio
