// Synchronous loads: a sequence, a font or a sample bank is looked up in the
// caches, else given memory by its cache policy and read from its medium in
// 1024-byte pieces, each waited for; and the loads and discards built on that
// (the fonts and data of a sequence, starting a sequence on a player, the
// samples of an instrument).
#include "game/audio/loading.h"

#include "game/audio/caches.h"
#include "game/audio/driver.h"
#include "game/audio/fonts.h"
#include "game/audio/instruments.h"
#include "game/audio/players.h"
#include "game/audio/reverb.h"
#include "game/audio/sample_cache.h"
#include "game/audio/sample_dma.h"
#include "game/audio/sequence_tick.h"
#include "game/audio/tables.h"
#include "game/os_bridges.h"

namespace game::audio {

namespace {

u32 round_up16(u32 size) { return (size + 15u) & ~15u; }

}  // namespace

void set_load_status(Guest& g, u32 type, u32 id, u32 status) {
    switch (type) {
    case kKindSequences: g.call(fn::audio_sequence_status_set, id, status); break;
    case kKindFonts: g.call(fn::audio_font_status_set, id, status); break;
    case kKindSampleBanks: g.call(fn::audio_bank_status_set, id, status); break;
    default: break;
    }
}

GuestAddr allocate_for_entry(Guest& g, u32 type, u32 id, u8 policy, u32 size) {
    switch (policy) {
    case kPolicyPermanent: return g.call(fn::audio_permanent_alloc, type, id, size);
    case kPolicyPersistent: return g.call(fn::audio_cache_alloc, type, size, kCachePersistent, id);
    case kPolicyTemporary: return g.call(fn::audio_cache_alloc, type, size, kCacheTwoSided, id);
    case kPolicyEither:
    case kPolicyStaysOnMedium: return g.call(fn::audio_cache_alloc, type, size, kCacheEither, id);
    default: return 0;
    }
}

bool transfer_now(Guest& g, u32 device, GuestAddr ram, u32 size, u32 medium, u16 medium_param) {
    set_dma_started(true);
    if (medium == kMediumOne) g.call(fn::audio_dma_medium1, device, ram, size, u32{medium_param});
    else g.call(fn::audio_dma_sync, device, ram, size, medium);
    return dma_started();
}

u8 loaded_status(u8 policy) { return policy == kPolicyPermanent ? kLoadStatusPermanent : kLoadStatusLoaded; }

// Stores the last font id, or 255 for none.
static void audio_load_sequence_fonts(Guest& g, u32 sequence, GuestAddr last) {
    const FontList fonts = sequence_font_list(g, g.call(fn::audio_real_id, kKindSequences, sequence));
    u32 font = kNoId;
    for (u32 i = 0; i < fonts.count; ++i) {
        font = g.read_u8(fonts.first + i);
        g.call(fn::audio_load_font, font);
    }
    g.write_u32(last, font);
}
GAME_ENTRY(8000684C, audio_load_sequence_fonts)

static void audio_load_sequence_assets(Guest& g, u32 sequence, u32 flags) {
    const u32 real = g.call(fn::audio_real_id, kKindSequences, sequence);
    if ((flags & 2u) != 0) {
        GuestFrame frame(g, 0x20);
        g.call(fn::audio_load_sequence_fonts, real, frame.at(0x1C));
    }
    if ((flags & 1u) != 0) g.call(fn::audio_load_sequence, real);
}
GAME_ENTRY(800068F8, audio_load_sequence_assets)

// Copies a relocated sample that lies on a medium into the persistent sample
// cache; the header then names the copy.
static s32 audio_load_sample(Guest& g, GuestAddr header, u32 owner) {
    if (header == 0) return 0;
    const u32 word = g.read_u32(header);
    const u32 medium = sample_medium(word);
    if ((word & kSampleRelocated) == 0 || medium == kMediumRam) return 0;
    const u32 size = word & kSampleSizeMask;
    const u32 device = g.read_u32(header + 4);
    const GuestAddr ram = g.call(fn::audio_persistent_sample_alloc, size, owner, device, medium);
    if (ram == 0) return -1;
    const u16 medium_param = g.view<AudioTableHeader>(g.get(var::sample_bank_table_ptr)).medium_param();
    // Bytes that did not arrive leave the sample on its medium, where it still plays from.
    if (!transfer_now(g, device, ram, size, medium, medium_param)) return -1;
    g.write_u32(header, word & ~kSampleMediumMask);
    g.write_u32(header + 4, ram);
    return 0;
}
GAME_ENTRY(80006960, audio_load_sample)

static s32 audio_load_instrument_samples(Guest& g, u32 font, u32 instrument, u32 drum) {
    constexpr u32 kDrums = 127;
    if (instrument < kDrums) {
        const GuestAddr record = g.call(fn::audio_instrument_get, font, instrument);
        if (record == 0) return -1;
        if (g.read_u8(record + 1) != 0) g.call(fn::audio_load_sample, g.read_u32(record + 0x08), font);
        g.call(fn::audio_load_sample, g.read_u32(record + 0x10), font);
        if (g.read_u8(record + 2) != 127) g.call(fn::audio_load_sample, g.read_u32(record + 0x18), font);
    } else if (instrument == kDrums) {
        const GuestAddr record = g.call(fn::audio_drum_get, font, drum);
        if (record == 0) return -1;
        g.call(fn::audio_load_sample, g.read_u32(record + 4), font);
    }
    return 0;
}
GAME_ENTRY(80006A44, audio_load_instrument_samples)

// Fonts that the permanent cache holds stay, with their status.
static void audio_discard_sequence_fonts(Guest& g, u32 sequence) {
    const FontList fonts = sequence_font_list(g, g.call(fn::audio_real_id, kKindSequences, sequence));
    for (u32 i = 0; i < fonts.count; ++i) {
        const u32 font = g.call(fn::audio_real_id, kKindFonts, u32{g.read_u8(fonts.first + i)});
        if (g.call(fn::audio_permanent_search, kKindFonts, font) != 0) continue;
        g.call(fn::audio_discard_cached_font, font);
        g.call(fn::audio_font_status_set, font, u32{kLoadStatusNone});
    }
}
GAME_ENTRY(80006CA8, audio_discard_sequence_fonts)

// The font's cache entries stop matching searches (their memory is reused by
// later allocations) and its notes stop.
static void audio_discard_cached_font(Guest& g, u32 font) {
    const TableCache c = table_cache(g, kKindFonts);
    const s32 wanted = static_cast<s32>(font);
    if (c.two_sided().side0().id() == wanted) c.two_sided().side0().set_id(-1);
    else if (c.two_sided().side1().id() == wanted) c.two_sided().side1().set_id(-1);
    for (s32 i = 0; i < c.persistent_count() && static_cast<u32>(i) < kPersistentItemCount; ++i) {
        const CacheItem item = c.persistent_items(static_cast<u32>(i));
        if (item.id() == wanted) item.set_id(-1);
    }
    g.call(fn::audio_font_discard, font);
}
GAME_ENTRY(80006D64, audio_discard_cached_font)

namespace {

// The start shared by both entries: nothing starts while the engine stops, and
// only the players the driver record holds can start. The answer is whether
// the player now plays: a sequence whose data could not be loaded leaves it
// disabled (the game enabled it on a null script).
s32 start_sequence(Guest& g, u32 player, u32 sequence, s32 skip_ticks) {
    if (g.get(var::stop_counter) != 0) return 0;
    if (player >= static_cast<u32>(kMaxSequencePlayers)) return 0;
    const SequencePlayer p = g.view<SequencePlayer>(sequence_player(player));
    p.set_skip_ticks(skip_ticks);
    g.call(fn::seq_player_init_sequence, player, sequence);
    return (p.flags() & kPlayerEnabled) != 0 ? 1 : 0;
}

}  // namespace

static s32 seq_start(Guest& g, u32 player, u32 sequence, u32 /*unused*/) { return start_sequence(g, player, sequence, 0); }
GAME_ENTRY(80006E0C, seq_start)

static s32 seq_start_skip_ticks(Guest& g, u32 player, u32 sequence, u32 ticks) {
    return start_sequence(g, player, sequence, static_cast<s32>(ticks));
}
GAME_ENTRY(80006E5C, seq_start_skip_ticks)

static void seq_player_init_sequence(Guest& g, u32 player, u32 sequence) {
    if (player >= static_cast<u32>(kMaxSequencePlayers)) return;
    const SequencePlayer p = g.view<SequencePlayer>(sequence_player(player));
    const u32 real = g.call(fn::audio_real_id, kKindSequences, sequence);
    g.call(fn::seq_player_disable, p.addr());

    const FontList fonts = sequence_font_list(g, real);
    u32 default_font = kNoId;
    for (u32 i = 0; i < fonts.count; ++i) {
        default_font = g.read_u8(fonts.first + i);
        g.call(fn::audio_load_font, default_font);
    }
    const GuestAddr data = g.call(fn::audio_load_sequence, real);
    // Without its data the player stays disabled rather than run a null script.
    if (data == 0) return;

    g.call(fn::seq_player_reset, p.addr());
    p.set_sequence_id(static_cast<u8>(real));
    p.set_default_font(static_cast<u8>(default_font));
    p.set_flags(static_cast<u8>((p.flags() | kPlayerEnabled) & ~kPlayerFinished));
    p.set_sequence_data(data);
    p.script().set_pc(data);
    p.script().set_depth(0);
    p.set_delay(0);
    g.call(fn::seq_player_skip_ticks, p.addr());
}
GAME_ENTRY(80006EB4, seq_player_init_sequence)

static GuestAddr audio_load_sequence(Guest& g, u32 sequence) {
    return g.call(fn::audio_load_entry_unflagged, kKindSequences, g.call(fn::audio_real_id, kKindSequences, sequence));
}
GAME_ENTRY(80006FE0, audio_load_sequence)

// A bank under policy 4 stays on its medium, and so does one that no memory
// could be had for: the fonts then read its samples from there.
static GuestAddr audio_load_bank(Guest& g, u32 bank, GuestAddr medium) {
    const u32 real = g.call(fn::audio_real_id, kKindSampleBanks, bank);
    if (!audio_id_in_range(g, kKindSampleBanks, real)) return 0;
    const GuestAddr cached = g.call(fn::audio_load_search, kKindSampleBanks, real);
    if (cached != 0) {
        g.call(fn::audio_bank_status_set, real, u32{kLoadStatusLoaded});
        g.write_u32(medium, kMediumRam);
        return cached;
    }
    const AudioTableEntry entry = table_entry(g, g.get(var::sample_bank_table_ptr), real);
    if (entry.cache_policy() != kPolicyStaysOnMedium) {
        GuestFrame frame(g, 0x28);
        const GuestAddr loaded = g.call(fn::audio_load_entry, kKindSampleBanks, real, frame.at(0x24));
        if (loaded != 0) {
            g.write_u32(medium, kMediumRam);
            return loaded;
        }
    }
    g.write_u32(medium, entry.medium());
    return entry.address();
}
GAME_ENTRY(80007014, audio_load_bank)

// A font read now is relocated against its banks and its marked samples loaded;
// one found in a cache was relocated when it was read.
static GuestAddr audio_load_font(Guest& g, u32 font) {
    const u32 real = g.call(fn::audio_real_id, kKindFonts, font);
    if (!audio_id_in_range(g, kKindFonts, real)) return 0;
    const FontInfo info = g.view<FontInfo>(g.get(var::font_info_ptr), real);
    GuestFrame frame(g, 0x50);
    const BankReloc reloc = g.view<BankReloc>(frame.at(0x28));
    const GuestAddr flag = frame.at(0x44);
    const u32 banks[2] = {info.bank1(), info.bank2()};
    for (u32 k = 0; k < 2; ++k) {
        reloc.set_bank_id(k, banks[k]);
        reloc.set_medium(k, 0);
        reloc.set_base(k, banks[k] == kNoId ? 0u : g.call(fn::audio_load_bank, banks[k], reloc.medium_addr(k)));
    }
    const GuestAddr data = g.call(fn::audio_load_entry, kKindFonts, real, flag);
    if (data == 0) return 0;
    if (g.read_u32(flag) == 1) g.call(fn::audio_font_relocate_and_preload, real, data, reloc.addr(), 0u);
    return data;
}
GAME_ENTRY(800070EC, audio_load_font)

static GuestAddr audio_load_entry(Guest& g, u32 type, u32 id, GuestAddr flag) {
    if (!audio_id_in_range(g, type, id)) return 0;
    const GuestAddr cached = g.call(fn::audio_load_search, type, id);
    if (cached != 0) {
        g.write_u32(flag, 0);
        set_load_status(g, type, id, kLoadStatusLoaded);
        return cached;
    }

    const GuestAddr table = g.call(fn::audio_table_by_type, type);
    const AudioTableEntry entry = table_entry(g, table, id);
    const u32 size = round_up16(entry.size());
    const u8 policy = entry.cache_policy();
    const GuestAddr ram = allocate_for_entry(g, type, id, policy, size);
    if (ram == 0) return 0;

    g.write_u32(flag, 1);
    if (!transfer_now(g, entry.address(), ram, size, entry.medium(), g.view<AudioTableHeader>(table).medium_param())) {
        // The bytes never came: a failed load, whose item no search may find.
        audio_cache_forget(g, type, id, ram);
        return 0;
    }
    set_load_status(g, type, id, loaded_status(policy));
    return ram;
}
GAME_ENTRY(800071C8, audio_load_entry)

static GuestAddr audio_load_search(Guest& g, u32 type, u32 id) {
    const GuestAddr permanent = g.call(fn::audio_permanent_search, type, id);
    if (permanent != 0) return permanent;
    return g.call(fn::audio_cache_search, type, kCacheEither, id);
}
GAME_ENTRY(800073F8, audio_load_search)

namespace {

// One piece: started, then waited for; false when it did not start.
bool dma_piece(Guest& g, u32 device, GuestAddr ram, u32 size, u32 medium) {
    set_dma_started(true);
    g.call(fn::audio_dma_start, kSyncDmaRequest, 1u, 0u, device, ram, size, kSyncDmaQueue.queue, medium);
    if (!dma_started()) return false;
    g.call(game::os::fn::recv_message, kSyncDmaQueue.queue, 0u, os::kBlock);
    return true;
}

}  // namespace

// A piece that does not start ends the transfer at once (the flag of
// dma_started tells the caller), instead of waiting for a message that never comes.
static void audio_dma_sync(Guest& g, u32 device, GuestAddr ram, u32 size, u32 medium) {
    u32 left = round_up16(size);
    g.call(fn::audio_cache_invalidate, ram, left);
    while (left >= kSyncDmaPiece) {
        if (!dma_piece(g, device, ram, kSyncDmaPiece, medium)) return;
        device += kSyncDmaPiece;
        ram += kSyncDmaPiece;
        left -= kSyncDmaPiece;
    }
    if (left != 0) dma_piece(g, device, ram, left, medium);
}
GAME_ENTRY(80007674, audio_dma_sync)

// Medium 1 has no device: its transfers move nothing.
static void audio_dma_medium1(Guest&, u32, GuestAddr, u32, u32) {}
GAME_ENTRY(80007798, audio_dma_medium1)

static GuestAddr audio_load_entry_unflagged(Guest& g, u32 type, u32 id) {
    GuestFrame frame(g, 0x20);
    return g.call(fn::audio_load_entry, type, id, frame.at(0x1C));
}
GAME_ENTRY(80007894, audio_load_entry_unflagged)

}  // namespace game::audio
