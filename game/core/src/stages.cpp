// Stage records: the pool of eleven records and the scratch record, the loader
// that reads a stage's header and entries from the ROM, the lookup of an entry
// and the resolution of the entries' object types.
#include "game/core/stages.h"

#include <algorithm>

#include "game/block_ops.h"
#include "game/core/fault.h"
#include "game/core/heap.h"
#include "game/core/loader.h"
#include "game/core/main_loop.h"
#include "game/core/memory.h"
#include "game/core/play_modes.h"
#include "game/core/scenes.h"
#include "game/engine/object_types.h"
#include "game/engine/view.h"

namespace game::core {

namespace {

StageRecord pool_record(const Guest& g, u32 index) { return g.view<StageRecord>(g.read_u32(kStagePool + 4 * index)); }

// Reads `size` bytes of the ROM at a segmented address, as the game reads
// every part of a stage.
// Where the header keeps the segmented address of its cell table.
constexpr u32 kHeaderCellTableOffset = StageRecord::cells_offset - kStageHeaderOffset;

void read_rom(Guest& g, GuestAddr dst, u32 rom, u32 size) {
    g.call(fn::call_indirect3, dst, rom, size, fn::rom_read_segmented.vram);
}

}  // namespace

// --- the pool ------------------------------------------------------------------------------

static s32 stage_pool_highest_used(Guest& g) {
    for (s32 i = static_cast<s32>(kStagePoolSize) - 1; i >= 0; --i)
        if (pool_record(g, static_cast<u32>(i)).area() != kFreeArea) return i;
    return -1;
}
GAME_ENTRY(8006D360, stage_pool_highest_used)

static s32 stage_pool_used_count(Guest& g) { return g.call(fn::stage_pool_highest_used) + 1; }
GAME_ENTRY(8006D420, stage_pool_used_count)

// For a header whose cell table was built on the heap: frees every cell's
// entries, the cell and the table, and clears the header.
static void stage_record_free_cells(Guest& g, GuestAddr header) {
    const StageRecord record = g.view<StageRecord>(header - kStageHeaderOffset);
    const u32 cells = u32{record.cell_rows()} * record.cell_columns();
    const GuestAddr table = record.cells();
    for (u32 i = 0; i < cells; ++i) {
        const GuestAddr cell = g.read_u32(table + 4 * i);
        g.call(fn::heap_free, g.view<StageCell>(cell).entries());
        g.call(fn::heap_free, cell);
    }
    g.call(fn::heap_free, table);
    guest_fill_bytes(g.rdram, header, kStageHeaderSize, 0);
}
GAME_ENTRY(8006D46C, stage_record_free_cells)

static void stage_record_clear(Guest& g, GuestAddr record_addr) {
    const StageRecord record = g.view<StageRecord>(record_addr);
    guest_fill_bytes(g.rdram, record_addr, StageRecord::kSize, 0);
    record.set_cell_table(record.cell_addr());
    record.cell().set_entries(record.entries_addr(0));
    record.set_area(kFreeArea);
    record.set_cells(record.cell_table_addr());
}
GAME_ENTRY(8006D508, stage_record_clear)

// The record after the highest one in use; holes below it are not reused.
static GuestAddr stage_pool_next_free(Guest& g) {
    const s32 used = g.call(fn::stage_pool_used_count);
    return used == static_cast<s32>(kStagePoolSize) ? 0 : pool_record(g, static_cast<u32>(used)).addr();
}
GAME_ENTRY(8006D554, stage_pool_next_free)

// A resident stage takes the next pool record; every other stage, and a
// resident one when the pool is full, gets the scratch record, cleared.
static GuestAddr stage_record_take(Guest& g, u8 resident) {
    if (resident == 1) {
        if (const GuestAddr record = g.call(fn::stage_pool_next_free); record != 0) {
            g.view<StageRecord>(record).set_resident(1);
            return record;
        }
    }
    g.call(fn::stage_record_clear, kScratchStageRecord);
    return kScratchStageRecord;
}
GAME_ENTRY(8006D59C, stage_record_take)

// The first scene change of the game releases before any stage was entered,
// when the current record is still 0: the game read its bytes at address 0,
// here a null record is not released.
static u32 stage_record_release(Guest& g, GuestAddr record_addr) {
    if (record_addr == 0) return 0;
    const StageRecord record = g.view<StageRecord>(record_addr);
    if (record.area() == kFreeArea || record.resident() != 0) return 0;
    record.set_area(kFreeArea);
    return 1;
}
GAME_ENTRY(8006D5F0, stage_record_release)

static void stage_pool_release_unused(Guest& g, GuestAddr list_addr) {
    const auto list = g.view<objects::SlotList>(list_addr);
    for (u32 i = 0; i < kStagePoolSize; ++i) {
        const StageRecord record = g.view<StageRecord>(g.read_u32(list.entries() + 4 * i));
        if (record.area() != kFreeArea && g.call(fn::stage_record_release, record.addr()) != 0)
            list.set_count(static_cast<s16>(list.count() - 1));
    }
}
GAME_ENTRY(8006D630, stage_pool_release_unused)

static void stage_records_release(Guest& g, GuestAddr block_addr) {
    const StageBlock block = g.view<StageBlock>(block_addr);
    g.call(fn::stage_record_release, block.current_record());
    g.call(fn::stage_pool_release_unused, block.pool_addr());
}
GAME_ENTRY(8006D6B4, stage_records_release)

static u32 stage_record_has_id(Guest& g, GuestAddr record, GuestAddr area) {
    return g.view<StageRecord>(record).area() == g.read_u8(area) ? 1 : 0;
}
GAME_ENTRY(8006D6E4, stage_record_has_id)

static GuestAddr stage_pool_find(Guest& g, u8 area) {
    GuestFrame frame(g, 0x20);
    const GuestAddr key = frame.at(0x18);
    g.write_u8(key, area);
    return g.call(objects::fn::slot_list_find, var::stage_block.addr + StageBlock::pool_offset, fn::stage_record_has_id.vram,
                  key);
}
GAME_ENTRY(8006D6F8, stage_pool_find)

static void stage_record_set_resident(Guest& g, u8 area, u32 value) {
    if (const GuestAddr record = g.call(fn::stage_pool_find, area); record != 0)
        g.view<StageRecord>(record).set_resident(value == 1 ? 1 : 0);
}
GAME_ENTRY(8006D72C, stage_record_set_resident)

static void stage_pool_set_resident_all(Guest& g, u32 value) {
    for (u32 i = 0; i < kStagePoolSize; ++i) {
        const StageRecord record = pool_record(g, i);
        if (record.area() != kFreeArea) g.call(fn::stage_record_set_resident, record.area(), value);
    }
}
GAME_ENTRY(8006D774, stage_pool_set_resident_all)

// --- loading -----------------------------------------------------------------------------

// Reads the header at `rom` into the record's body and its one cell's entries
// after it. The game read count x 12 bytes even for a negative count; no
// entries are read for a count of 0 or less (the count is stored as it is).
static u32 stage_record_load(Guest& g, GuestAddr body, u32 rom) {
    const StageRecord record = g.view<StageRecord>(body - kStageHeaderOffset);
    GuestFrame frame(g, 0x150);
    const GuestAddr header = frame.at(0x18);
    const GuestAddr first_cell = frame.at(0x130);
    const GuestAddr cell_addr = frame.at(0x138);
    const StageCell cell = g.view<StageCell>(cell_addr);

    const GuestAddr link = record.cells();
    read_rom(g, header, rom, kStageHeaderSize);
    g.call(fn::copy_u16, body, header, kStageHeaderSize);
    record.set_cells(link);
    read_rom(g, first_cell, g.read_u32(header + kHeaderCellTableOffset), 4);
    read_rom(g, cell_addr, g.read_u32(first_cell), StageCell::kSize);

    const GuestAddr buffer = g.call(fn::heap_alloc_low, kStageEntryBufferBytes);
    if (buffer == 0) {
        g.call(fn::game_assert_fail, kStageBufferFile, kStageBufferLine);
        return 1;  // the assertion never returns on the console
    }
    const s16 count = cell.count();
    if (count >= kStageEntryLimit) {
        g.call(fn::game_assert_fail, kStageEntryCountFile, kStageEntryCountLine);
        return 1;
    }
    if (count > 0) read_rom(g, buffer, cell.entries(), static_cast<u32>(count) * kStageEntryRomSize);
    guest_fill_bytes(g.rdram, record.entries_addr(0), StageRecord::entries_count * StageEntry::kSize, 0);
    for (s32 i = 0; i < count; ++i) {
        const GuestAddr from = buffer + static_cast<u32>(i) * kStageEntryRomSize;
        const StageEntry entry = record.entries(static_cast<u32>(i));
        entry.set_id(g.read_u32(from));
        g.write_u32(entry.x_addr(), g.read_u32(from + 4));
        g.write_u32(entry.y_addr(), g.read_u32(from + 8));
    }
    record.cell().set_count(count);
    g.call(fn::heap_free, buffer);
    return 1;
}
GAME_ENTRY(8006D85C, stage_record_load)

// A stage already in the pool is used as it is; any other is read from the ROM.
static u32 stage_load(Guest& g, GuestAddr block_addr, u8 area) {
    const StageBlock block = g.view<StageBlock>(block_addr);
    GuestAddr record_addr = g.call(fn::stage_pool_find, area);
    if (record_addr == 0) {
        const auto entry = g.view<StageTableEntry>(block.stage_table(), area);
        record_addr = g.call(fn::stage_record_take, entry.resident());
        g.call(fn::stage_record_load, record_addr + kStageHeaderOffset, entry.header());
        const GameState state = g.get(var::game_state);
        // A destination selected for a stage that is not loaded can only be
        // reached through a handed-over one.
        if (is_destination_mode(state.play_mode()) &&
            g.view<HoldingQueueHandover>(state.holding_queue()).destination_pending() != 1 &&
            state.selected_destination() != 0) {
            g.call(fn::game_assert_fail, kStageNotLoadedFile, kStageNotLoadedLine);
            return 1;  // the assertion never returns on the console
        }
        g.view<StageRecord>(record_addr).set_area(area);
    }
    block.set_current_record(record_addr);
    return 1;
}
GAME_ENTRY(8006DA0C, stage_load)

static GuestAddr stage_find_entry(Guest& g, GuestAddr cell_addr, u32 id) {
    const StageCell cell = g.view<StageCell>(cell_addr);
    for (s32 i = 0; i < cell.count(); ++i) {
        const StageEntry entry = g.view<StageEntry>(cell.entries(), static_cast<u32>(i));
        if (entry.id() == id) return entry.addr();
    }
    return 0;
}
GAME_ENTRY(8006DAF4, stage_find_entry)

// The game walked (rows x columns) cells from the record's one cell, reading
// past it for a header whose counts multiply to more than 1; at most that
// cell is walked.
static void stage_resolve_entry_types(Guest& g, GuestAddr /*block*/) {
    const StageRecord stage = g.view<StageRecord>(g.get(engine::var::stage_record));
    const u32 cells = std::min(u32{stage.cell_rows()} * stage.cell_columns(), 1u);
    const GuestAddr first = g.read_u32(stage.cells());
    for (u32 c = 0; c < cells; ++c) {
        const StageCell cell = g.view<StageCell>(first, c);
        for (s32 i = 0; i < cell.count(); ++i) {
            const StageEntry entry = g.view<StageEntry>(cell.entries(), static_cast<u32>(i));
            const u16 type = static_cast<u16>(entry.id() >> 16);
            if (type == kNoEntryType) continue;
            const GuestAddr descriptor = g.call(engine::fn::object_type_get_descriptor, type);
            if (descriptor == 0) {
                g.call(fn::game_assert_fail, kStageEntryTypeFile, kStageEntryTypeLine);
                return;  // the assertion never returns on the console
            }
            entry.set_descriptor(descriptor);
        }
    }
}
GAME_ENTRY(8006DE24, stage_resolve_entry_types)

static void stage_block_init(Guest& g, GuestAddr block_addr) {
    const StageBlock block = g.view<StageBlock>(block_addr);
    g.call(fn::fill_u16, block_addr, StageBlock::kSize, 0u);
    block.set_stage_table(kStageTable);
    g.call(fn::fill_u16, kStagePool, 4 * kStagePoolSize, 0u);
    g.call(objects::fn::slot_list_init, block.pool_addr(), kStagePool, static_cast<s32>(kStagePoolSize));
    for (u32 k = 0; k < kStagePoolSize; ++k) {
        const GuestAddr record = kStagePoolRecords + StageRecord::kSize * k;
        g.call(fn::stage_record_clear, record);
        g.call(objects::fn::slot_list_set, block.pool_addr(), static_cast<s16>(k), record);
    }
}
GAME_ENTRY(8006DF14, stage_block_init)

}  // namespace game::core
