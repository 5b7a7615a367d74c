#include "game/objects/type_data.h"

#include "game/core/heap.h"
#include "game/core/loader.h"
#include "game/core/memory.h"

namespace game::objects {

namespace {

// The record of a type, or 0 for the type without one (index -1).
GuestAddr record_of(Guest& g, u32 type) {
    const s32 index = g.call(fn::type_data_index, type);
    if (index == kNoTypeDataIndex) return 0;
    return kTypeDataTable + TypeDataRecord::kSize * static_cast<u32>(index);
}

// One of the three loaders: count and pointer word at `pair` of the record.
void load_pair(Guest& g, u32 type, u32 count, u32 rom, u32 pair_offset, u32 element_size) {
    const GuestAddr record = record_of(g, type);
    if (record == 0) return;
    const u32 n = count & 0xFFFFu;
    const u32 size = n * element_size;
    const GuestAddr block = g.call(core::fn::heap_alloc_low, size);
    // The game copies into the block unchecked; with the heap exhausted that
    // copy would land at address 0. The pair stays empty instead.
    if (block == 0) return;
    g.call(core::fn::call_indirect3, block, rom, size, core::fn::rom_read_segmented.vram);
    g.write_u32(record + pair_offset, n);
    g.write_u32(record + pair_offset + 4, block);
}

// One of the getters: the word at `offset` of the type's record, or 0.
u32 get_word(Guest& g, u32 type, u32 offset) {
    const GuestAddr record = record_of(g, type);
    return record == 0 ? 0 : g.read_u32(record + offset);
}

void release_pair(Guest& g, GuestAddr count_word, GuestAddr block_word) {
    const GuestAddr block = g.read_u32(block_word);
    if (block != 0) g.call(core::fn::heap_free, block);
    g.write_u32(count_word, 0);
    g.write_u32(block_word, 0);
}

}  // namespace

static void type_data_table_clear(Guest& g) {
    g.call(core::fn::fill_bytes, kTypeDataTable, kTypeDataRecordCount * TypeDataRecord::kSize, 0u);
}
GAME_ENTRY(8005B940, type_data_table_clear)

static void type_data_record_release(Guest& g, GuestAddr record) {
    const TypeDataRecord r = g.view<TypeDataRecord>(record);
    release_pair(g, r.first_count_addr(), r.first_addr());
    release_pair(g, r.second_count_addr(), r.second_addr());
    release_pair(g, r.third_count_addr(), r.third_addr());
}
GAME_ENTRY(8005B96C, type_data_record_release)

static void type_data_release_all(Guest& g) {
    const GuestAddr end = kTypeDataTable + kTypeDataRecordCount * TypeDataRecord::kSize;
    for (GuestAddr r = kTypeDataTable; r != end; r += TypeDataRecord::kSize) g.call(fn::type_data_record_release, r);
}
GAME_ENTRY(8005B9E8, type_data_release_all)

static s32 type_data_index(Guest&, u32 type) { return static_cast<s32>(type & 0xFFFFu) - kFirstDataType; }
GAME_ENTRY(8005BA30, type_data_index)

static void type_data_free(Guest& g, u32 type) {
    const GuestAddr record = record_of(g, type);
    if (record != 0) g.call(fn::type_data_record_release, record);
}
GAME_ENTRY(8005BA40, type_data_free)

static void type_data_load_first(Guest& g, u32 type, u32 count, u32 rom) {
    load_pair(g, type, count, rom, TypeDataRecord::first_count_offset, kFirstElementSize);
}
GAME_ENTRY(8005BA80, type_data_load_first)

static s32 type_data_get_first_count(Guest& g, u32 type) {
    return static_cast<s32>(get_word(g, type, TypeDataRecord::first_count_offset));
}
GAME_ENTRY(8005BB28, type_data_get_first_count)

static GuestAddr type_data_get_first(Guest& g, u32 type) { return get_word(g, type, TypeDataRecord::first_offset); }
GAME_ENTRY(8005BB78, type_data_get_first)

static void type_data_load_second(Guest& g, u32 type, u32 count, u32 rom) {
    load_pair(g, type, count, rom, TypeDataRecord::second_count_offset, kSecondElementSize);
}
GAME_ENTRY(8005BBC8, type_data_load_second)

static s32 type_data_get_second_count(Guest& g, u32 type) {
    return static_cast<s32>(get_word(g, type, TypeDataRecord::second_count_offset));
}
GAME_ENTRY(8005BC68, type_data_get_second_count)

static GuestAddr type_data_get_second(Guest& g, u32 type) { return get_word(g, type, TypeDataRecord::second_offset); }
GAME_ENTRY(8005BCB8, type_data_get_second)

static void type_data_load_third(Guest& g, u32 type, u32 count, u32 rom) {
    load_pair(g, type, count, rom, TypeDataRecord::third_count_offset, kThirdElementSize);
}
GAME_ENTRY(8005BD08, type_data_load_third)

static s32 type_data_get_third_count(Guest& g, u32 type) {
    return static_cast<s32>(get_word(g, type, TypeDataRecord::third_count_offset));
}
GAME_ENTRY(8005BDA8, type_data_get_third_count)

static GuestAddr type_data_get_third(Guest& g, u32 type) { return get_word(g, type, TypeDataRecord::third_offset); }
GAME_ENTRY(8005BDF8, type_data_get_third)

}  // namespace game::objects
