// Asynchronous loads: claiming a slot, one chunk per frame, completion with
// its reply, and the loads' work of each frame.
#include "game/audio/async_loads.h"

#include "game/arith.h"
#include "game/audio/caches.h"
#include "game/audio/driver.h"
#include "game/audio/fonts.h"
#include "game/audio/loading.h"
#include "game/audio/reverb.h"
#include "game/audio/sample_dma.h"
#include "game/audio/slow_loads.h"
#include "game/audio/tables.h"

namespace game::audio {

namespace {

AsyncLoad slot_view(const Guest& g, GuestAddr slot) { return g.view<AsyncLoad>(slot); }

bool free_slot_exists(const Guest& g) {
    for (u32 k = 0; k < kAsyncLoadCount; ++k)
        if (g.view<AsyncLoad>(kAsyncLoads, k).state() == 0) return true;
    return false;
}

void post(Guest& g, GuestAddr queue, u32 message) { g.call(game::os::fn::send_message, queue, message, os::kNoBlock); }

void create_slot_queue(Guest& g, const AsyncLoad s) {
    g.call(game::os::fn::create_message_queue, s.queue_addr(), s.queue_slot_addr(), 1);
}

// The data is in memory: the status of the entry becomes final, a font is
// relocated against its banks (loaded now) with its marked samples preloaded,
// and the requester hears the encoded word.
void complete(Guest& g, const AsyncLoad s) {
    const u32 encoded = s.encoded();
    const u32 type = (encoded >> 16) & 0xFF, id = (encoded >> 8) & 0xFF, status = encoded & 0xFF;
    if (type == kKindSequences) {
        g.call(fn::audio_sequence_status_set, id, status);
    } else if (type == kKindFonts) {
        g.call(fn::audio_font_status_set, id, status);
        const FontInfo info = g.view<FontInfo>(g.get(var::font_info_ptr), id);
        GuestFrame frame(g, 0x40);
        const BankReloc reloc = g.view<BankReloc>(frame.at(0x20));
        const u32 banks[2] = {info.bank1(), info.bank2()};
        for (u32 k = 0; k < 2; ++k) {
            reloc.set_bank_id(k, banks[k]);
            reloc.set_medium(k, kMediumRam);
            reloc.set_base(k, banks[k] == kNoId ? 0u : g.call(fn::audio_load_bank, banks[k], reloc.medium_addr(k)));
        }
        g.call(fn::audio_font_relocate_and_preload, id, s.ram(), reloc.addr(), kPreloadAsync);
    } else if (type == kKindSampleBanks) {
        g.call(fn::audio_bank_status_set, id, status);
    }
    s.set_state(0);
    post(g, s.reply_queue(), encoded);
}

// A chunk that could not be started ends its load: the slot is free, the entry
// is not loaded (its memory no search finds) and the requester hears nothing.
void abandon(Guest& g, const AsyncLoad s) {
    const u32 encoded = s.encoded();
    const u32 type = (encoded >> 16) & 0xFF, id = (encoded >> 8) & 0xFF;
    if (type < kKindCount) {
        set_load_status(g, type, id, kLoadStatusNone);
        audio_cache_forget(g, type, id, s.ram());
    }
    s.set_state(0);
}

}  // namespace

// A bank that cannot be loaded now answers 0 at once.
static void audio_load_bank_async(Guest& g, u32 bank, u32 chunks, u32 message_byte, GuestAddr reply) {
    const u32 real = g.call(fn::audio_real_id, kKindSampleBanks, bank);
    if (g.call(fn::audio_load_entry_async, kKindSampleBanks, real, chunks, message_byte, reply) == 0) post(g, reply, 0);
}
GAME_ENTRY(80006B14, audio_load_bank_async)

static void audio_load_sequence_fonts_async(Guest& g, u32 sequence, u32 chunks, u32 message_byte, GuestAddr reply) {
    const FontList fonts = sequence_font_list(g, g.call(fn::audio_real_id, kKindSequences, sequence));
    for (u32 i = 0; i < fonts.count; ++i) {
        const u32 font = g.call(fn::audio_real_id, kKindFonts, u32{g.read_u8(fonts.first + i)});
        g.call(fn::audio_load_entry_async, kKindFonts, font, chunks, message_byte, reply);
    }
}
GAME_ENTRY(80006B78, audio_load_sequence_fonts_async)

static GuestAddr audio_load_entry_async(Guest& g, u32 type, u32 id, u32 chunks, u32 message_byte, GuestAddr reply) {
    if (!audio_id_in_range(g, type, id)) return 0;
    if (g.read_u8(load_status_array(type) + id) == kLoadStatusLoading) return 0;
    const GuestAddr cached = g.call(fn::audio_load_search, type, id);
    if (cached != 0) {
        set_load_status(g, type, id, kLoadStatusLoaded);
        post(g, reply, message_byte << 24);
        return cached;
    }
    // Without a free slot the load could not go on: nothing is allocated.
    if (!free_slot_exists(g)) return 0;
    const AudioTableEntry entry = table_entry(g, g.call(fn::audio_table_by_type, type), id);
    const u32 size = (entry.size() + 15u) & ~15u;
    const u8 policy = entry.cache_policy();
    const GuestAddr ram = allocate_for_entry(g, type, id, policy, size);
    if (ram == 0) return 0;
    const u32 encoded = async_encoded(message_byte, type, id, loaded_status(policy));
    g.call(fn::audio_async_slot_claim, entry.address(), ram, size, u32{entry.medium()}, chunks, reply, encoded);
    set_load_status(g, type, id, kLoadStatusLoading);
    return ram;
}
GAME_ENTRY(800078B4, audio_load_entry_async)

static void audio_load_step(Guest& g, u32 reset_state) {
    g.call(fn::audio_slow_loads_process, reset_state);
    g.call(fn::audio_preload_complete, reset_state);
    g.call(fn::audio_async_slots_process, reset_state);
}
GAME_ENTRY(80007B44, audio_load_step)

static GuestAddr audio_async_slot_claim(Guest& g, u32 device, GuestAddr ram, u32 size, u32 medium, u32 chunks,
                                        GuestAddr reply, u32 encoded) {
    for (u32 k = 0; k < kAsyncLoadCount; ++k) {
        const AsyncLoad s = g.view<AsyncLoad>(kAsyncLoads, k);
        if (s.state() != 0) continue;
        s.set_state(1);
        s.set_ram(ram);
        s.set_next_ram(ram);
        s.set_device(device);
        s.set_remaining(size);
        u32 chunk = kAsyncDefaultChunk;
        if (chunks != 0) {
            const s32 share = div_s32_checked(static_cast<s32>(size), static_cast<s32>(chunks), 0x80008668u);
            chunk = static_cast<u32>(share + 255) & ~255u;
            if (chunk == 0) chunk = 256;
        }
        s.set_chunk(chunk);
        s.set_delay(kAsyncLoadDelay);
        s.set_medium(static_cast<u8>(medium));
        s.set_reply_queue(reply);
        s.set_encoded(encoded);
        create_slot_queue(g, s);
        return s.addr();
    }
    return 0;
}
GAME_ENTRY(80008668, audio_async_slot_claim)

static void audio_async_slots_process(Guest& g, u32 reset_state) {
    if (g.get(var::stop_counter) == 1) return;
    for (u32 k = 0; k < kAsyncLoadCount; ++k) {
        const AsyncLoad s = g.view<AsyncLoad>(kAsyncLoads, k);
        if (s.state() == 1) g.call(fn::audio_async_slot_process, s.addr(), reset_state);
    }
}
GAME_ENTRY(8000877C, audio_async_slots_process)

// Every chunk in flight has a message coming: a started transfer's own, or
// the one a medium-1 chunk (which moves nothing) posts for itself; a chunk that
// starts nothing ends the load. So a reset's wait always returns.
static void audio_async_slot_process(Guest& g, GuestAddr slot, u32 reset_state) {
    const AsyncLoad s = slot_view(g, slot);
    if (s.delay() > 1) {
        s.set_delay(static_cast<u8>(s.delay() - 1));
        return;
    }
    if (s.delay() == 1) {
        s.set_delay(0);
    } else if (reset_state != 0) {
        g.call(game::os::fn::recv_message, s.queue_addr(), 0u, os::kBlock);
        s.set_state(0);
        return;
    } else if (g.call(game::os::fn::recv_message, s.queue_addr(), 0u, os::kNoBlock) == -1) {
        return;
    }

    if (s.remaining() == 0) {
        complete(g, s);
        return;
    }
    const u32 n = s.remaining() < s.chunk() ? s.remaining() : s.chunk();
    if (s.medium() == kMediumOne) {
        g.call(fn::audio_async_chunk_medium1, slot, n);
        post(g, s.queue_addr(), 0);
    } else {
        set_dma_started(true);
        g.call(fn::audio_async_chunk_transfer, slot, n);
        if (!dma_started()) {
            abandon(g, s);
            return;
        }
    }
    if (s.remaining() < s.chunk()) {
        s.set_remaining(0);
    } else {
        s.set_device(s.device() + s.chunk());
        s.set_next_ram(s.next_ram() + s.chunk());
        s.set_remaining(s.remaining() - s.chunk());
    }
}
GAME_ENTRY(80008800, audio_async_slot_process)

static void audio_async_chunk_transfer(Guest& g, GuestAddr slot, u32 bytes) {
    const AsyncLoad s = slot_view(g, slot);
    const u32 size = (bytes + 15u) & ~15u;
    g.call(fn::audio_cache_invalidate, s.next_ram(), size);
    create_slot_queue(g, s);
    g.call(fn::audio_dma_start, s.request_addr(), 0u, 0u, s.device(), s.next_ram(), size, s.queue_addr(), u32{s.medium()});
}
GAME_ENTRY(80008A58, audio_async_chunk_transfer)

// Medium 1 has no device: its chunks move nothing.
static void audio_async_chunk_medium1(Guest&, GuestAddr, u32) {}
GAME_ENTRY(80008AE8, audio_async_chunk_medium1)

}  // namespace game::audio
