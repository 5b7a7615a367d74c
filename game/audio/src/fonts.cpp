// Fonts: relocation of loaded font data against its sample banks, and the
// preloading of the samples a font marks, at once or through the preload
// stack, whose entries load one at a time as asynchronous loads.
#include "game/audio/fonts.h"

#include "game/audio/async_loads.h"
#include "game/audio/caches.h"
#include "game/audio/driver.h"
#include "game/audio/instruments.h"
#include "game/audio/loading.h"
#include "game/audio/sample_cache.h"
#include "game/audio/tables.h"
#include "game/os_bridges.h"

namespace game::audio {

namespace {

constexpr u32 kFirstGuestAddress = 0x80000001u;

PreloadRequest preload(const Guest& g, u32 index) { return g.view<PreloadRequest>(kPreloadStack, index); }

// A listed sample is remembered while the list has room; one more stays on its
// medium, as the samples a full preload stack leaves.
void list_sample(Guest& g, GuestAddr sample) {
    const u32 count = g.get(var::used_sample_count);
    if (count >= kUsedSampleCapacity) return;
    g.write_u32(kUsedSamples + 4 * count, sample);
    g.set(var::used_sample_count, count + 1);
}

u32 sample_key(const Guest& g, GuestAddr sample) {
    const SampleHeader h = g.view<SampleHeader>(sample);
    return h.address() + (h.word() & kSampleSizeMask) + sample_medium(h.word());
}

// Starts the asynchronous load of the top request. Without a free slot nothing
// starts, and the stack then waits until a reset empties it: a stall of the
// preloads, not of the engine.
void start_top(Guest& g) {
    const PreloadRequest e = preload(g, g.get(var::preload_stack_top) - 1);
    const SampleHeader s = g.view<SampleHeader>(e.sample());
    const u32 size = s.word() & kSampleSizeMask;
    g.call(fn::audio_async_slot_claim, s.address(), e.ram(), size, sample_medium(s.word()), (size >> 12) + 1,
           kPreloadQueue.queue, e.encoded());
}

// Loads or queues the listed samples (mode 0 or 1) and starts the stack when
// it was idle before.
void preload_listed(Guest& g, u32 mode, GuestAddr reloc_addr, bool was_running) {
    const BankReloc reloc = g.view<BankReloc>(reloc_addr);
    for (u32 i = 0; i < g.get(var::used_sample_count) && g.get(var::preload_stack_top) < kPreloadStackCapacity; ++i) {
        const GuestAddr sample = g.read_u32(kUsedSamples + 4 * i);
        const SampleHeader s = g.view<SampleHeader>(sample);
        const u32 medium = sample_medium(s.word());
        u32 bank = 0;
        if (reloc.medium(0) == medium) bank = 0;
        else if (reloc.medium(1) == medium) bank = 1;
        else continue;
        const u32 size = s.word() & kSampleSizeMask;
        const GuestAddr ram = mode == kPreloadNow
                                  ? g.call(fn::audio_persistent_sample_alloc, size, reloc.bank_id(bank), s.address(), medium)
                                  : g.call(fn::audio_temp_sample_alloc, size, reloc.bank_id(bank), s.address(), medium);
        if (ram == 0) continue;
        if (mode == kPreloadNow) {
            const u16 param = g.view<AudioTableHeader>(g.get(var::sample_bank_table_ptr)).medium_param();
            // Bytes that did not arrive leave the sample on its medium.
            if (!transfer_now(g, s.address(), ram, size, medium, param)) continue;
            s.set_address(ram);
            s.set_word(with_sample_medium(s.word(), kMediumRam));
            continue;
        }
        const u32 top = g.get(var::preload_stack_top);
        const PreloadRequest r = preload(g, top);
        r.set_key(sample_key(g, sample));
        r.set_sample(sample);
        r.set_ram(ram);
        r.set_encoded((top << 24) | 0xFFFFFFu);
        r.set_done(0);
        g.set(var::preload_stack_top, top + 1);
    }
    g.set(var::used_sample_count, 0);
    if (g.get(var::preload_stack_top) != 0 && !was_running) start_top(g);
}

void relocate_sample_ref(Guest& g, GuestAddr word, GuestAddr font, GuestAddr reloc) {
    g.call(fn::audio_sample_relocate, word, font, reloc);
}

}  // namespace

static void audio_font_relocate(Guest& g, u32 font, GuestAddr data, GuestAddr reloc) {
    if (!audio_id_in_range(g, kKindFonts, font)) return;
    const FontInfo info = g.view<FontInfo>(g.get(var::font_info_ptr), font);
    const u32 drums = info.drums();
    if (g.read_u32(data) != 0 && drums != 0) {
        g.write_u32(data, data + g.read_u32(data));
        const GuestAddr list = g.read_u32(data);
        for (u32 k = 0; k < drums; ++k) {
            const u32 offset = g.read_u32(list + 4 * k);
            if (offset == 0) continue;
            const Drum d = g.view<Drum>(data + offset);
            g.write_u32(list + 4 * k, d.addr());
            if (d.relocated() != 0) continue;
            relocate_sample_ref(g, d.sample_addr(), data, reloc);
            d.set_relocated(1);
            d.set_envelope(data + d.envelope());
        }
    }
    const u32 instruments = info.instruments() >= 128 ? kMaxFontInstruments : info.instruments();
    for (u32 k = 0; k < instruments; ++k) {
        const GuestAddr slot = data + 4 + 4 * k;
        const u32 offset = g.read_u32(slot);
        if (offset == 0) continue;
        const Instrument i = g.view<Instrument>(data + offset);
        g.write_u32(slot, i.addr());
        if (i.relocated() != 0) continue;
        if (i.low_range() != 0) relocate_sample_ref(g, i.low_sample_addr(), data, reloc);
        relocate_sample_ref(g, i.normal_sample_addr(), data, reloc);
        if (i.high_range() != kNoHighSample) relocate_sample_ref(g, i.high_sample_addr(), data, reloc);
        i.set_relocated(1);
        i.set_envelope(data + i.envelope());
    }
    info.set_drum_list(g.read_u32(data));
    info.set_instrument_list(data + 4);
}
GAME_ENTRY(80007490, audio_font_relocate)

// A sample in bank 1 or 2 moves into that bank's space and takes its medium;
// a marked one that is not in RAM then is listed for preloading.
static void audio_sample_relocate(Guest& g, GuestAddr word, GuestAddr data, GuestAddr reloc_addr) {
    const u32 offset = g.read_u32(word);
    if (offset >= kFirstGuestAddress) return;
    const SampleHeader s = g.view<SampleHeader>(data + offset);
    g.write_u32(word, s.addr());
    const u32 w = s.word();
    if ((w & kSampleSizeMask) == 0 || (w & kSampleRelocated) != 0) return;
    s.set_loop(data + s.loop());
    s.set_book(data + s.book());
    const BankReloc reloc = g.view<BankReloc>(reloc_addr);
    u32 medium = sample_medium(w);
    if (medium == 0 || medium == 1) {
        s.set_address(s.address() + reloc.base(medium));
        medium = reloc.medium(medium) & 3u;
    }
    const u32 relocated = with_sample_medium(w, medium) | kSampleRelocated;
    s.set_word(relocated);
    if ((relocated & kSamplePreload) != 0 && medium != kMediumRam) list_sample(g, s.addr());
}
GAME_ENTRY(80008AFC, audio_sample_relocate)

static void audio_font_relocate_and_preload(Guest& g, u32 font, GuestAddr data, GuestAddr reloc, u32 mode) {
    const bool running = g.get(var::preload_stack_top) != 0;
    g.set(var::used_sample_count, 0);
    g.call(fn::audio_font_relocate, font, data, reloc);
    preload_listed(g, mode, reloc, running);
}
GAME_ENTRY(80008C3C, audio_font_relocate_and_preload)

// Applies one finished preload (during a reset: drops the stack), then starts
// the next pending one, dropping those whose sample changed meanwhile.
static void audio_preload_complete(Guest& g, u32 reset_state) {
    if (g.get(var::preload_stack_top) == 0) return;
    GuestFrame frame(g, 0x28);
    const GuestAddr message = frame.at(0x24);
    if (reset_state != 0) {
        g.call(game::os::fn::recv_message, kPreloadQueue.queue, message, os::kNoBlock);
        g.set(var::preload_stack_top, 0);
        return;
    }
    if (g.call(game::os::fn::recv_message, kPreloadQueue.queue, message, os::kNoBlock) == -1) return;
    const u32 index = g.read_u32(message) >> 24;
    if (index < kPreloadStackCapacity) {
        const PreloadRequest e = preload(g, index);
        if (e.done() == 0) {
            if (sample_key(g, e.sample()) == e.key()) {
                const SampleHeader s = g.view<SampleHeader>(e.sample());
                s.set_word(with_sample_medium(s.word(), kMediumRam));
                s.set_address(e.ram());
            }
            e.set_done(1);
        }
    }
    while (g.get(var::preload_stack_top) != 0) {
        const PreloadRequest top = preload(g, g.get(var::preload_stack_top) - 1);
        if (top.done() == 0 && sample_key(g, top.sample()) == top.key()) {
            start_top(g);
            break;
        }
        top.set_done(1);
        g.set(var::preload_stack_top, g.get(var::preload_stack_top) - 1);
    }
}
GAME_ENTRY(80008FF8, audio_preload_complete)

// Adds a sample unless one with the same address is listed already.
static u32 audio_sample_set_add(Guest& g, GuestAddr sample, u32 count, GuestAddr list) {
    const u32 address = g.view<SampleHeader>(sample).address();
    for (u32 i = 0; i < count; ++i)
        if (g.view<SampleHeader>(g.read_u32(list + 4 * i)).address() == address) return count;
    g.write_u32(list + 4 * count, sample);
    return count + 1;
}
GAME_ENTRY(800091B8, audio_sample_set_add)

static u32 audio_font_samples_distinct(Guest& g, u32 font, GuestAddr list) {
    u32 count = 0;
    const auto add = [&](GuestAddr sample) {
        if (sample != 0) count = g.call(fn::audio_sample_set_add, sample, count, list);
    };
    if (!audio_id_in_range(g, kKindFonts, font)) return 0;
    const FontInfo info = g.view<FontInfo>(g.get(var::font_info_ptr), font);
    for (u32 n = 0; n < info.drums(); ++n) {
        const GuestAddr record = g.call(fn::audio_drum_get, font, n);
        if (record != 0) add(g.view<Drum>(record).sample());
    }
    for (u32 n = 0; n < info.instruments(); ++n) {
        const GuestAddr record = g.call(fn::audio_instrument_get, font, n);
        if (record == 0) continue;
        const Instrument i = g.view<Instrument>(record);
        if (i.low_range() != 0) add(i.low_sample());
        if (i.high_range() != kNoHighSample) add(i.high_sample());
        add(i.normal_sample());
    }
    return count;
}
GAME_ENTRY(80009200, audio_font_samples_distinct)

static void audio_sample_mark(Guest& g, GuestAddr word) {
    const GuestAddr sample = g.read_u32(word);
    if (sample == 0) return;
    const u32 w = g.view<SampleHeader>(sample).word();
    if ((w & kSampleSizeMask) != 0 && (w & kSamplePreload) != 0 && sample_medium(w) != kMediumRam) list_sample(g, sample);
}
GAME_ENTRY(80009334, audio_sample_mark)

// The marked samples of a font relocated before (a permanent font, at every
// configuration set-up).
static void audio_font_preload_marked(Guest& g, u32 font, u32 mode, GuestAddr reloc) {
    const bool running = g.get(var::preload_stack_top) != 0;
    g.set(var::used_sample_count, 0);
    if (!audio_id_in_range(g, kKindFonts, font)) return;
    const FontInfo info = g.view<FontInfo>(g.get(var::font_info_ptr), font);
    for (u32 n = 0; n < info.instruments(); ++n) {
        const GuestAddr record = g.call(fn::audio_instrument_get, font, n);
        if (record == 0) continue;
        const Instrument i = g.view<Instrument>(record);
        if (i.low_range() != 0) g.call(fn::audio_sample_mark, i.low_sample_addr());
        if (i.high_range() != kNoHighSample) g.call(fn::audio_sample_mark, i.high_sample_addr());
        g.call(fn::audio_sample_mark, i.normal_sample_addr());
    }
    for (u32 n = 0; n < info.drums(); ++n) {
        const GuestAddr record = g.call(fn::audio_drum_get, font, n);
        if (record != 0) g.call(fn::audio_sample_mark, g.view<Drum>(record).sample_addr());
    }
    if (g.get(var::used_sample_count) == 0) return;
    preload_listed(g, mode, reloc, running);
}
GAME_ENTRY(8000938C, audio_font_preload_marked)

static void audio_preload_permanent_fonts(Guest& g) {
    GuestFrame frame(g, 0x40);
    const BankReloc reloc = g.view<BankReloc>(frame.at(0x20));
    for (s32 i = 0; i < g.get(var::permanent_pool).count() && static_cast<u32>(i) < kPermanentItemCount; ++i) {
        const CacheItem item = g.view<CacheItem>(kPermanentItems, static_cast<u32>(i));
        if (item.kind() != static_cast<s32>(kKindFonts)) continue;
        const u32 font = g.call(fn::audio_real_id, kKindFonts, static_cast<u32>(item.id()));
        if (!audio_id_in_range(g, kKindFonts, font)) continue;
        const FontInfo info = g.view<FontInfo>(g.get(var::font_info_ptr), font);
        const u32 banks[2] = {info.bank1(), info.bank2()};
        for (u32 k = 0; k < 2; ++k) {
            reloc.set_bank_id(k, kNoId);
            reloc.set_medium(k, kMediumRam);  // matches no listed sample
            if (banks[k] == kNoId) continue;
            const u32 bank = g.call(fn::audio_real_id, kKindSampleBanks, banks[k]);
            reloc.set_bank_id(k, bank);
            if (audio_id_in_range(g, kKindSampleBanks, bank))
                reloc.set_medium(k, table_entry(g, g.get(var::sample_bank_table_ptr), bank).medium());
        }
        g.call(fn::audio_font_preload_marked, font, kPreloadNow, reloc.addr());
    }
}
GAME_ENTRY(800097F0, audio_preload_permanent_fonts)

}  // namespace game::audio
