#include "game/engine/object_types.h"

#include <vector>

#include "game/core/fault.h"
#include "game/core/heap.h"
#include "game/core/loader.h"
#include "game/core/main_loop.h"
#include "game/core/memory.h"
#include "game/core/stages.h"
#include "game/engine/frame_textures.h"
#include "game/engine/overlays.h"
#include "game/objects/object.h"
#include "game/objects/render_records.h"
#include "game/objects/slot_list.h"
#include "game/objects/type_data.h"
#include "game/objects/walks.h"

namespace game::engine {

namespace {

void fail(Guest& g, s32 line) { g.call(core::fn::game_assert_fail, kEngineAssertFile, line); }

void rom_read(Guest& g, GuestAddr dst, u32 rom, u32 size) {
    g.call(core::fn::call_indirect3, dst, rom, size, core::fn::rom_read_segmented.vram);
}

TypeRegistry current_registry(Guest& g) { return g.view<TypeRegistry>(g.get(var::type_registry)); }

TypeDescriptor descriptor(Guest& g, GuestAddr d) { return g.view<TypeDescriptor>(d); }

// The pairs of a per-type data request and their loaders, in load order.
constexpr u32 kTypeDataPairs = 3;

// A placement cell: its count and its 16-byte records, each with a type id first.
constexpr u32 kPlacementRecordSize = 16;
// The holding block's record that received the player object.
constexpr u32 kHoldingPlayerHolderOffset = 0x78;
// A holding record's list of held objects.
constexpr u32 kHoldingHeldOffset = 0x04;

// The ROM header of an extra block: the payload's size, then the payload.
constexpr u32 kRomBlockHeaderSize = 8;

}  // namespace

static void type_data_buffers_free(Guest& g, GuestAddr request) {
    for (u32 i = 0; i < kTypeDataPairs; ++i) g.call(core::fn::heap_free, g.read_u32(request + 8 * i + 4));
}
GAME_ENTRY(80050AFC, type_data_buffers_free)

static void type_data_load(Guest& g, u16 type_id, GuestAddr request) {
    const GuestAddr loaders[kTypeDataPairs] = {objects::fn::type_data_load_first.vram,
                                               objects::fn::type_data_load_second.vram,
                                               objects::fn::type_data_load_third.vram};
    for (u32 i = 0; i < kTypeDataPairs; ++i) {
        const GuestAddr size_word = request + 8 * i, rom_word = size_word + 4;
        const u32 rom = g.read_u32(rom_word);
        if (rom == 0) continue;
        const u32 size = g.read_u32(size_word);
        const GuestAddr header = g.call(core::fn::heap_alloc_high, size);
        g.write_u32(rom_word, header);
        // The game copies the header unchecked; with the heap exhausted that
        // copy would land at address 0. The pair is left without a block.
        if (header == 0) continue;
        rom_read(g, header, rom, size);
        g.call_address<void(u32, u32, u32)>(loaders[i], type_id, g.read_u16(header), g.read_u32(header + 8));
    }
}
GAME_ENTRY(80050B38, type_data_load)

static s16 rom_read_u16(Guest& g, u32 rom) {
    GuestFrame frame(g, 0x20);
    const GuestAddr buffer = frame.at(0x18);  // 8-byte aligned, as the ROM copy needs
    rom_read(g, buffer, rom, 2);
    return g.read_s16(buffer);
}
GAME_ENTRY(80050C48, rom_read_u16)

static GuestAddr object_type_table_find(Guest& g, u16 type_id) {
    for (u32 i = 0; i < kObjectTypeTableSearched; ++i) {
        const ObjectTypeEntry entry = g.view<ObjectTypeEntry>(kObjectTypeTable, i);
        if (entry.id() == type_id) return entry.addr();
    }
    fail(g, kTypeNotInTableLine);
    return 0;
}
GAME_ENTRY(80050C8C, object_type_table_find)

static GuestAddr rom_block_load(Guest& g, u32 rom) {
    GuestFrame frame(g, 0x28);
    const GuestAddr header = frame.at(0x18);  // 8-byte aligned, as the ROM copy needs
    rom_read(g, header, rom, kRomBlockHeaderSize);
    const u32 size = g.read_u32(header);
    const GuestAddr block = g.call(core::fn::heap_alloc_high, size);
    if (block == 0) return 0;
    rom_read(g, block, rom + kRomBlockHeaderSize, size);
    return block;
}
GAME_ENTRY(80050CF0, rom_block_load)

static void type_descriptor_free_blocks(Guest& g, GuestAddr d) {
    const TypeDescriptor desc = descriptor(g, d);
    g.call(core::fn::heap_free, desc.extra_block_a());
    g.call(core::fn::heap_free, desc.extra_block_b());
    desc.set_extra_block_a(0);
    desc.set_extra_block_b(0);
}
GAME_ENTRY(80050D74, type_descriptor_free_blocks)

static u32 type_descriptor_load_block_a(Guest& g, GuestAddr d) {
    const TypeDescriptor desc = descriptor(g, d);
    desc.set_extra_block_a(g.call(fn::rom_block_load, desc.extra_block_a()));
    if (desc.extra_block_a() == 0) fail(g, kBlockALine);
    return 1;
}
GAME_ENTRY(80050DB0, type_descriptor_load_block_a)

static u32 type_descriptor_load_block_b(Guest& g, GuestAddr d) {
    const TypeDescriptor desc = descriptor(g, d);
    desc.set_extra_block_b(g.call(fn::rom_block_load, desc.extra_block_b()));
    if (desc.extra_block_b() == 0) fail(g, kBlockBLine);
    return 1;
}
GAME_ENTRY(80050DF8, type_descriptor_load_block_b)

static u32 type_descriptor_load(Guest& g, GuestAddr d, u16 type_id) {
    const GuestAddr entry = g.call(fn::object_type_table_find, type_id);
    if (entry == 0) return 1;  // the lookup asserted
    const TypeDescriptor desc = descriptor(g, d);
    const u32 rom = g.view<ObjectTypeEntry>(entry).descriptor_rom();
    if (rom == 0) {
        desc.set_render_kind(objects::kRenderKindNone);
        return 1;
    }
    rom_read(g, d, rom, kDescriptorRomSize);
    if (desc.extra_block_a() != 0) g.call(fn::type_descriptor_load_block_a, d);
    if (desc.extra_block_b() != 0) g.call(fn::type_descriptor_load_block_b, d);
    return 1;
}
GAME_ENTRY(80050E40, type_descriptor_load)

static GuestAddr type_descriptor_alloc(Guest& g) {
    const GuestAddr d = g.call(core::fn::heap_alloc_high, TypeDescriptor::kSize);
    if (d == 0) return 0;
    g.call(core::fn::fill_bytes, d, TypeDescriptor::kSize, 0u);
    descriptor(g, d).set_type_id(kNoTypeId);
    return d;
}
GAME_ENTRY(80050EE0, type_descriptor_alloc)

// Fills empty slots first; may make fewer than asked when the slots run out.
static u32 type_registry_alloc_descriptors(Guest& g, GuestAddr registry, s32 wanted) {
    const TypeRegistry r = g.view<TypeRegistry>(registry);
    for (u32 i = 0; i < kRegistrySlots && wanted > 0; ++i) {
        if (r.slots(i) != 0) continue;
        const GuestAddr d = g.call(fn::type_descriptor_alloc);
        if (d == 0) return 0;
        r.set_slots(i, d);
        r.set_count(static_cast<u8>(r.count() + 1));
        --wanted;
    }
    return 1;
}
GAME_ENTRY(80050F2C, type_registry_alloc_descriptors)

// An insertion sort: equal ids keep their slot order.
static void type_registry_sort(Guest& g, GuestAddr registry) {
    const TypeRegistry r = g.view<TypeRegistry>(registry);
    const u32 count = r.count();
    std::vector<GuestAddr> sorted;
    sorted.reserve(count);
    for (u32 i = 0; i < kRegistrySlots && sorted.size() < count; ++i) {
        const GuestAddr d = r.slots(i);
        if (d == 0) continue;
        sorted.push_back(d);
        r.set_slots(i, 0);
    }
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        const GuestAddr d = sorted[i];
        const u16 id = descriptor(g, d).type_id();
        std::size_t j = i;
        for (; j > 0 && descriptor(g, sorted[j - 1]).type_id() > id; --j) sorted[j] = sorted[j - 1];
        sorted[j] = d;
    }
    for (std::size_t i = 0; i < sorted.size(); ++i) r.set_slots(static_cast<u32>(i), sorted[i]);
}
GAME_ENTRY(80050FCC, type_registry_sort)

static GuestAddr type_registry_find(Guest& g, u16 type_id) {
    const TypeRegistry r = current_registry(g);
    // An empty registry: the game would compare against the null slot 0.
    if (r.count() == 0) return 0;
    s32 lo = 0, hi = r.count() - 1;
    while (lo < hi) {
        const s32 mid = (lo + hi) >> 1;
        if (descriptor(g, r.slots(static_cast<u32>(mid))).type_id() < type_id) lo = mid + 1;
        else hi = mid;
    }
    if (descriptor(g, r.slots(static_cast<u32>(lo))).type_id() != type_id) return 0;
    return r.slots_addr(static_cast<u32>(lo));
}
GAME_ENTRY(80051100, type_registry_find)

static GuestAddr object_type_get_descriptor(Guest& g, u16 type_id) {
    if (type_id == kNoTypeId) {
        fail(g, kGetDescriptorNoIdLine);
        return 0;
    }
    const GuestAddr slot = g.call(fn::type_registry_find, type_id);
    if (slot == 0) {
        fail(g, kGetDescriptorUnknownLine);
        return 0;
    }
    return g.read_u32(slot);
}
GAME_ENTRY(80051194, object_type_get_descriptor)

static u32 type_registry_contains(Guest& g, u16 type_id) {
    const TypeRegistry r = current_registry(g);
    u32 seen = 0;
    for (u32 i = 0; i < kRegistrySlots && seen < r.count(); ++i) {
        const GuestAddr d = r.slots(i);
        if (d == 0) continue;
        ++seen;
        if (descriptor(g, d).type_id() == type_id) return 1;
    }
    return 0;
}
GAME_ENTRY(80051200, type_registry_contains)

static u32 u16_list_contains(Guest& g, GuestAddr list, s32 count, u16 value) {
    for (s32 i = 0; i < count; ++i)
        if (g.read_u16(list + 2u * static_cast<u32>(i)) == value) return 1;
    return 0;
}
GAME_ENTRY(80051258, u16_list_contains)

static void type_collect_begin(Guest& g, GuestAddr list) {
    g.set(var::collect_count, 0);
    g.set(var::collect_start, list);
    g.set(var::collect_write, list);
}
GAME_ENTRY(80051348, type_collect_begin)

static u32 type_collect_id(Guest& g, u16 type_id) {
    if (type_id == kNoTypeId) return 0;
    if (g.call(fn::type_registry_contains, type_id) != 0) return 0;
    if (g.call(fn::u16_list_contains, g.get(var::collect_start), g.get(var::collect_count), type_id) != 0) return 0;
    const GuestAddr write = g.get(var::collect_write);
    g.write_u16(write, type_id);
    g.set(var::collect_write, write + 2);
    g.set(var::collect_count, g.get(var::collect_count) + 1);
    return 1;
}
GAME_ENTRY(80051368, type_collect_id)

static u32 type_collect_object(Guest& g, GuestAddr obj) {
    return g.call(fn::type_collect_id, objects::id_type(g.view<objects::GameObject>(obj).id()));
}
GAME_ENTRY(800513F8, type_collect_object)

static s32 type_collect_needed(Guest& g, GuestAddr list, GuestAddr grid, GuestAddr holder) {
    g.call(fn::type_collect_begin, list);
    // The grid is the stage record's header; the stage's own type ids follow its cells word.
    const core::StageRecord stage = g.view<core::StageRecord>(grid - core::kStageHeaderOffset);
    const GuestAddr cell = g.read_u32(stage.cells());
    const s16 placements = g.read_s16(cell);
    const GuestAddr records = g.read_u32(cell + 4);
    for (s32 i = 0; i < placements; ++i) {
        const u16 id = g.read_u16(records + kPlacementRecordSize * static_cast<u32>(i));
        if (id != kNoTypeId) g.call(fn::type_collect_id, id);
    }
    for (GuestAddr p = stage.cells_addr() + 4;; p += 2) {
        const u16 id = g.read_u16(p);
        if (id == kNoTypeId) break;
        g.call(fn::type_collect_id, id);
    }
    if (holder != 0) {
        const objects::SlotList held = g.view<objects::SlotList>(holder + kHoldingHeldOffset);
        g.call(objects::fn::slot_list_apply, held.entries(), held.count(), objects::fn::object_walk_pre_order.vram,
               fn::type_collect_object.vram);
    }
    return g.get(var::collect_count);
}
GAME_ENTRY(80051418, type_collect_needed)

static u32 type_descriptor_load_render_data(Guest& g, GuestAddr descriptor_word) {
    const GuestAddr d = g.read_u32(descriptor_word);
    const TypeDescriptor desc = descriptor(g, d);
    if (desc.type_id() == kNoTypeId) {
        fail(g, kRenderDataUnassignedLine);
        return 0;
    }
    const objects::RenderData rd = desc.render_data();
    g.call(objects::fn::render_data_load, rd.addr(), desc.type_id());
    if (desc.render_kind() == 0 || desc.render_kind() == 1) {
        if (g.call(objects::fn::texture_setup_by_format, rd.texture(), desc.texture_format(), rd.stride(), rd.image(),
                   rd.palette(), rd.width(), rd.height(), desc.extra_block_a()) == 0)
            return 0;
    }
    if (rd.kind() == objects::kRenderDataTextureBlocks && rd.map_info() != 0)
        desc.set_map_word(g.read_u32(rd.map_info() + 0x24));
    return 1;
}
GAME_ENTRY(80051504, type_descriptor_load_render_data)

static GuestAddr type_entry_locate(Guest& g, GuestAddr d, GuestAddr entry_flag) {
    const TypeDescriptor desc = descriptor(g, d);
    desc.set_in_overlay(g.read_u8(entry_flag));
    if (desc.in_overlay() == 0) {
        desc.set_overlay_address(0);
        return g.read_u32(entry_flag + 4);
    }
    desc.set_overlay_address(g.call(fn::get_overlay, entry_flag + 4));
    g.call(fn::type_overlay_list_add, desc.overlay_address(), desc.type_id());
    return desc.overlay_address();
}
GAME_ENTRY(800516D0, type_entry_locate)

namespace {
GuestAddr entry_loader(Guest& g, GuestAddr d) {
    return g.call(fn::type_entry_locate, d, descriptor(g, d).render_data().entry() + TypeEntryRecord::in_overlay_offset);
}
}  // namespace

// Three copies the ROM's loader table names by render-data kind.
static GuestAddr type_entry_loader(Guest& g, GuestAddr d) { return entry_loader(g, d); }
GAME_ENTRY(80051734, type_entry_loader)

static GuestAddr type_entry_loader_2(Guest& g, GuestAddr d) { return entry_loader(g, d); }
GAME_ENTRY(80051758, type_entry_loader_2)

static GuestAddr type_entry_loader_3(Guest& g, GuestAddr d) { return entry_loader(g, d); }
GAME_ENTRY(8005177C, type_entry_loader_3)

static GuestAddr object_type_resolve_handler(Guest& g, GuestAddr d, u16 type_id) {
    GuestFrame frame(g, 0x20);
    const GuestAddr id_word = frame.at(0x1A);  // the overlay's entry reads the id through its address
    g.write_u16(id_word, type_id);
    const s16 kind = descriptor(g, d).render_data().kind();
    const GuestAddr loader = g.read_u32(kTypeEntryLoaders + 4u * static_cast<u32>(kind));
    const GuestAddr entry = g.call_address<GuestAddr(GuestAddr)>(loader, d);
    if (entry == 0) return 0;
    return g.call_address<GuestAddr(GuestAddr)>(entry, id_word);
}
GAME_ENTRY(800517A0, object_type_resolve_handler)

static u32 type_descriptor_assign(Guest& g, GuestAddr d, u16 type_id) {
    GuestFrame frame(g, 0x18);
    const GuestAddr descriptor_word = frame.at(0x18);  // the argument's home slot
    g.write_u32(descriptor_word, d);
    descriptor(g, d).set_type_id(type_id);
    g.call(fn::type_descriptor_load, d, type_id);
    return g.call(fn::type_descriptor_load_render_data, descriptor_word) != 0 ? 1 : 0;
}
GAME_ENTRY(800517F4, type_descriptor_assign)

static s32 type_registry_assign_new(Guest& g, GuestAddr registry, GuestAddr ids, s32 count) {
    const TypeRegistry r = g.view<TypeRegistry>(registry);
    s32 assigned = 0;
    for (u32 i = 0; i < kRegistrySlots && count > 0; ++i) {
        const GuestAddr d = r.slots(i);
        if (d == 0) break;
        if (descriptor(g, d).type_id() != kNoTypeId) continue;
        g.call(fn::type_descriptor_assign, d, g.read_u16(ids));
        ids += 2;
        --count;
        ++assigned;
    }
    return assigned;
}
GAME_ENTRY(80051838, type_registry_assign_new)

static void object_types_resolve_handlers(Guest& g, GuestAddr slots, s32 count) {
    if (count == 0) return;
    for (u32 i = 0; i < kRegistrySlots; ++i) {
        const GuestAddr d = g.read_u32(slots + 4 * i);
        if (d == 0) continue;
        const TypeDescriptor desc = descriptor(g, d);
        if (desc.handler() != 0) continue;
        desc.set_handler(g.call(fn::object_type_resolve_handler, d, desc.type_id()));
        if (desc.handler() == 0) {
            fail(g, kNoHandlerLine);
            return;
        }
        if (--count == 0) return;
    }
    fail(g, kHandlersMissingLine);
}
GAME_ENTRY(800518F8, object_types_resolve_handlers)

static u32 object_types_register(Guest& g, GuestAddr registry_word, GuestAddr stage, GuestAddr holding) {
    GuestFrame frame(g, 0x1120);
    const GuestAddr ids = frame.at(0x18);
    for (u32 i = 0; i < kCollectListLength; ++i) g.write_u16(ids + 2 * i, kNoTypeId);
    const GuestAddr registry = g.read_u32(registry_word);
    const GuestAddr holder = holding != 0 ? g.read_u32(holding + kHoldingPlayerHolderOffset) : 0;
    const s32 n = g.call(fn::type_collect_needed, ids, stage + core::kStageHeaderOffset, holder);
    if (n > kMaxNewTypes) {
        fail(g, kTooManyTypesLine);
        return 1;
    }
    if (g.call(fn::type_registry_alloc_descriptors, registry, n) == 0) {
        fail(g, kNoDescriptorLine);
        return 1;
    }
    const s32 assigned = g.call(fn::type_registry_assign_new, registry, ids, n);
    g.call(fn::type_registry_sort, registry);
    g.call(fn::type_overlay_list_clear);
    g.call(fn::object_types_resolve_handlers, registry + TypeRegistry::slots_offset, assigned);
    g.call(fn::type_overlay_list_walk);
    return 1;
}
GAME_ENTRY(800519C0, object_types_register)

static u8 type_descriptors_apply_unfrozen(Guest& g, GuestAddr function, GuestAddr slots, u8 count) {
    u32 seen = 0, calls = 0;
    for (u32 i = 0; i < kRegistrySlots && seen < count; ++i) {
        const GuestAddr slot = slots + 4 * i;
        const GuestAddr d = g.read_u32(slot);
        if (d == 0) continue;
        ++seen;
        if (descriptor(g, d).frozen() != 0) continue;
        g.call_address<void(GuestAddr)>(function, slot);
        ++calls;
    }
    return static_cast<u8>(count - calls);
}
GAME_ENTRY(80051AC0, type_descriptors_apply_unfrozen)

static u32 type_descriptor_release(Guest& g, GuestAddr slot) {
    const GuestAddr d = g.read_u32(slot);
    const TypeDescriptor desc = descriptor(g, d);
    g.call(fn::type_descriptor_free_blocks, d);
    g.call(fn::render_data_release, desc.render_data_addr());
    if (desc.in_overlay() == 1) g.call(fn::overlay_release_by_address, desc.overlay_address());
    g.call(core::fn::heap_free, d);
    g.write_u32(slot, 0);
    return 1;
}
GAME_ENTRY(80051B48, type_descriptor_release)

static void type_release_by_id(Guest& g, u16 type_id) {
    const GuestAddr slot = g.call(fn::type_registry_find, type_id);
    if (slot != 0 && g.read_u32(slot) != 0) g.call(fn::type_descriptor_release, slot);
}
GAME_ENTRY(80051BAC, type_release_by_id)

static void object_types_release_unfrozen(Guest& g, GuestAddr registry) {
    const TypeRegistry r = g.view<TypeRegistry>(registry);
    r.set_count(g.call(fn::type_descriptors_apply_unfrozen, fn::type_descriptor_release.vram, r.slots_addr(0), r.count()));
}
GAME_ENTRY(80051BE8, object_types_release_unfrozen)

static void type_registry_init(Guest& g, GuestAddr block) {
    g.call(core::fn::fill_bytes, block, kTypeRegistryBlockSize, 0u);
    const u32 slot = g.get(core::var::game_state).selected_player_slot();
    g.write_u32(block, kTypeRegistries + TypeRegistry::kSize * slot);
}
GAME_ENTRY(80051C24, type_registry_init)

}  // namespace game::engine
