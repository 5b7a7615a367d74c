#include "game/engine/overlays.h"

#include "game/core/fault.h"
#include "game/core/heap.h"
#include "game/core/loader.h"
#include "game/core/memory.h"
#include "game/core/overlay.h"

namespace game::engine {

namespace {

void fail(Guest& g, s32 line) { g.call(core::fn::game_assert_fail, kEngineAssertFile, line); }

GuestAddr list_addr() { return var::overlay_list.addr; }

// Lookup modes of overlay_table_find.
constexpr u32 kByKey = 0;
constexpr u32 kByAddress = 1;

}  // namespace

static void overlay_manager_init(Guest& g) {
    g.call(core::fn::fill_bytes, kOverlayRecords, kOverlayRecordCount * LoadedOverlay::kSize, 0u);
    g.call(objects::fn::slot_list_init, list_addr(), kOverlayListEntries, static_cast<s32>(kOverlayRecordCount));
}
GAME_ENTRY(800505F0, overlay_manager_init)

static u32 overlay_match_rom_start(Guest& g, GuestAddr record, u32 key) {
    if (record == 0) return fail(g, kMatchRomStartLine), 0;
    return g.view<LoadedOverlay>(record).key() == key ? 1 : 0;
}
GAME_ENTRY(80050634, overlay_match_rom_start)

static u32 overlay_match_address(Guest& g, GuestAddr record, GuestAddr address) {
    if (record == 0) return fail(g, kMatchAddressLine), 0;
    return g.view<LoadedOverlay>(record).address() == address ? 1 : 0;
}
GAME_ENTRY(80050674, overlay_match_address)

static GuestAddr overlay_table_find(Guest& g, u32 value, u32 by_address) {
    const u32 predicate = by_address != 0 ? fn::overlay_match_address.vram : fn::overlay_match_rom_start.vram;
    return g.call(objects::fn::slot_list_find, list_addr(), predicate, value);
}
GAME_ENTRY(800506B4, overlay_table_find)

static u32 overlay_record_add_ref(Guest& g, GuestAddr record, GuestAddr address) {
    const LoadedOverlay r = g.view<LoadedOverlay>(record);
    u32 stored = 0;
    if (r.address() == 0) {
        r.set_address(address);
        stored = 1;
    }
    r.set_ref_count(static_cast<u8>(r.ref_count() + 1));
    return stored;
}
GAME_ENTRY(80050720, overlay_record_add_ref)

static u32 overlay_record_drop_ref(Guest& g, GuestAddr record) {
    const LoadedOverlay r = g.view<LoadedOverlay>(record);
    if (r.ref_count() == 1) {
        g.call(core::fn::fill_u16, record, LoadedOverlay::kSize, 0u);
        return 1;
    }
    r.set_ref_count(static_cast<u8>(r.ref_count() - 1));
    return 0;
}
GAME_ENTRY(8005074C, overlay_record_drop_ref)

static u32 overlay_register(Guest& g, u32 key, GuestAddr address) {
    const s32 index = g.call(objects::fn::slot_list_first_empty_index, list_addr());
    if (index == objects::kNoIndex) {
        fail(g, kOverlayRegisterLine);
        return 1;
    }
    const GuestAddr record = kOverlayRecords + LoadedOverlay::kSize * static_cast<u32>(index);
    g.call(objects::fn::slot_list_set, list_addr(), static_cast<s16>(index), record);
    g.view<LoadedOverlay>(record).set_key(key);
    g.call(fn::overlay_record_add_ref, record, address);
    return 1;
}
GAME_ENTRY(80050790, overlay_register)

static GuestAddr overlay_record_acquire(Guest& g, GuestAddr record) {
    const LoadedOverlay r = g.view<LoadedOverlay>(record);
    g.call(fn::overlay_record_add_ref, record, r.address());
    return r.address();
}
GAME_ENTRY(80050820, overlay_record_acquire)

static GuestAddr overlay_acquire_or_register(Guest& g, u32 key, GuestAddr address) {
    const GuestAddr record = g.call(fn::overlay_table_find, key, kByKey);
    if (record != 0) return g.call(fn::overlay_record_acquire, record);
    g.call(fn::overlay_register, key, address);
    return 0;
}
GAME_ENTRY(80050848, overlay_acquire_or_register)

static u32 overlay_unref_by_address(Guest& g, GuestAddr address) {
    if ((address & objects::kSegmentOffsetHighBits) != 0) {
        fail(g, kOverlayUnrefLine);
        return 0;
    }
    const GuestAddr record = g.call(fn::overlay_table_find, address, kByAddress);
    // An address no record holds: the game never passes one, and the record
    // it would drop is the null one. Nobody lets go of anything.
    if (record == 0) return 0;
    if (g.call(fn::overlay_record_drop_ref, record) == 0) return 0;
    const s32 index = g.call(objects::fn::slot_list_index_of, list_addr(), record);
    g.call(objects::fn::slot_list_take, list_addr(), static_cast<s16>(index));
    const objects::SlotList list = g.get(var::overlay_list);
    list.set_count(static_cast<s16>(list.count() - 1));
    return 1;
}
GAME_ENTRY(80050894, overlay_unref_by_address)

static void overlay_release(Guest& g, GuestAddr word) {
    const GuestAddr address = g.read_u32(word);
    if (address == 0) return;
    if (g.call(fn::overlay_unref_by_address, address) != 0) g.call(core::fn::heap_free, address);
    g.write_u32(word, 0);
}
GAME_ENTRY(80050928, overlay_release)

static GuestAddr overlay_address_of(Guest& g, u32 key) {
    const GuestAddr record = g.call(fn::overlay_table_find, key, kByKey);
    // An unknown key: the game never asks for one, and the record it would
    // read is the null one.
    if (record == 0) return 0;
    return g.view<LoadedOverlay>(record).address();
}
GAME_ENTRY(80050970, overlay_address_of)

static u32 overlay_load_once(Guest& g, GuestAddr dst, u32 rom, u32 size) {
    if (g.call(fn::overlay_acquire_or_register, rom, dst) != 0) return 0;
    g.call(core::fn::call_indirect3, dst, rom, size, core::fn::rom_read_segmented.vram);
    return 1;
}
GAME_ENTRY(80050994, overlay_load_once)

static u32 overlay_rebind_address(Guest& g, GuestAddr old_address, GuestAddr new_address) {
    const GuestAddr record = g.call(fn::overlay_table_find, old_address, kByAddress);
    if (record == 0) return 0;
    g.view<LoadedOverlay>(record).set_address(new_address);
    return 1;
}
GAME_ENTRY(800509EC, overlay_rebind_address)

// overlay_release on a copy in the argument's home slot: the caller's word
// keeps its value.
static void overlay_release_by_address(Guest& g, GuestAddr address) {
    GuestFrame frame(g, 0x18);
    const GuestAddr word = frame.at(0x18);
    g.write_u32(word, address);
    g.call(fn::overlay_release, word);
}
GAME_ENTRY(80050A2C, overlay_release_by_address)

static GuestAddr get_overlay(Guest& g, GuestAddr descriptor) {
    const OverlayDescriptor d = g.view<OverlayDescriptor>(descriptor);
    const GuestAddr record = g.call(fn::overlay_table_find, d.rom_start(), kByKey);
    if (record != 0) return g.call(fn::overlay_record_acquire, record);
    const GuestAddr address = g.call(core::fn::load_overlay, d.rom_start(), d.rom_end(), d.vram_start(), d.vram_end());
    g.call(fn::type_overlay_list_note_range, d.vram_start(), d.vram_end());
    if (address == 0) {
        g.call(core::fn::heap_record_stats, 0u, d.rom_end() - d.rom_start());
        fail(g, kOverlayLoadLine);
        return 0;
    }
    g.call(fn::overlay_register, d.rom_start(), address);
    return address;
}
GAME_ENTRY(80050A50, get_overlay)

static void type_overlay_list_clear(Guest& g) {
    g.set(var::type_overlay_count, 0);
    g.call(core::fn::fill_bytes, kTypeOverlayLines, kTypeOverlayLineCount * TypeOverlayLine::kSize, 0u);
}
GAME_ENTRY(8005160C, type_overlay_list_clear)

static void type_overlay_list_add(Guest& g, GuestAddr address, u16 type_id) {
    const u32 count = g.get(var::type_overlay_count);
    if (count >= kTypeOverlayLineCount) return;
    const TypeOverlayLine line = g.view<TypeOverlayLine>(kTypeOverlayLines, count);
    line.set_address(address);
    line.set_type_id(type_id);
    g.set(var::type_overlay_count, count + 1);
}
GAME_ENTRY(80051640, type_overlay_list_add)

// Only while the count leaves a line free: a full list keeps its last line.
static void type_overlay_list_note_range(Guest& g, u32 vram_start, u32 vram_end) {
    const u32 count = g.get(var::type_overlay_count);
    if (count >= kTypeOverlayLineCount) return;
    const TypeOverlayLine line = g.view<TypeOverlayLine>(kTypeOverlayLines, count);
    line.set_vram_start(vram_start);
    line.set_vram_end(vram_end);
}
GAME_ENTRY(80051684, type_overlay_list_note_range)

static u32 type_overlay_list_walk(Guest& g) {
    const u32 count = g.get(var::type_overlay_count);
    u32 i = 1;
    while (i < count) ++i;
    return i;
}
GAME_ENTRY(800516A8, type_overlay_list_walk)

}  // namespace game::engine
