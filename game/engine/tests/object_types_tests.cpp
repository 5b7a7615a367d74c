// The object type registry on a synthetic type table with descriptor data,
// extra blocks and render-data headers in a test ROM: collecting, registering,
// sorting, resolving handlers through overlay and main-segment entries,
// releasing, and the assertions. Render data loading and release and the
// texture set-up are stand-ins at their vrams.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "engine_fixture.h"
#include "game/core/heap.h"
#include "game/core/main_loop.h"
#include "game/engine/frame_textures.h"
#include "game/engine/object_types.h"
#include "game/engine/overlays.h"
#include "game/objects/object.h"
#include "game/objects/render_data.h"
#include "game/objects/render_records.h"
#include "game/objects/type_data.h"
#include "game/section_rows.h"

namespace {

using namespace game;
using namespace game::engine;
using engine_test::kRomBase;
using game::testing::AssertCall;

constexpr GuestAddr kRegistryWord = 0x800F84D4u;
constexpr GuestAddr kRegistry = kTypeRegistries;
constexpr GuestAddr kStage = 0x80190000u;
constexpr GuestAddr kGridCellWord = 0x80190100u, kCell = 0x80190200u, kPlacements = 0x80190300u;
constexpr GuestAddr kHolding = 0x801A0000u, kHolder = 0x801A0100u, kHeldEntries = 0x801A0200u;
constexpr GuestAddr kMainEntry = 0x80400100u;  // a type entry in the main segment
constexpr u32 kOverlayRom = kRomBase + 0x8000, kOtherOverlayRom = kRomBase + 0x9000;
constexpr u32 kOverlayVram = 0x80700000u, kOverlaySize = 0x400;
constexpr u32 kExtraBlocks = kRomBase + 0x6000;
// Render-data kinds whose entry loaders the planted table names.
constexpr s16 kLoaderKindA = 1, kLoaderKindB = 2;

// Handlers the entries give: a mark of the entry plus the type id they read.
constexpr GuestAddr kOverlayHandlers = 0x80500000u, kMainHandlers = 0x80510000u;

struct TypeSetup {
    bool descriptor_data = true;
    u8 render_kind = 2;
    u32 overlay_rom = 0;  // 0: the entry is in the main segment
    u32 block_a = 0;      // payload sizes of the extra blocks; 0 = none
    u32 block_b = 0;
    s16 loader_kind = kLoaderKindA;
};

struct RegistryTest : ::testing::Test, engine_test::EngineFixture {
    game::testing::Fake<u32(GuestAddr, u16)>& render_data_load = fx.fake(objects::fn::render_data_load);
    game::testing::Fake<u32(GuestAddr, u8, s16, GuestAddr, GuestAddr, s16, s16, GuestAddr)>& texture_setup =
        fx.fake(objects::fn::texture_setup_by_format).returns(1u);
    game::testing::Fake<void(GuestAddr)>& render_data_release = fx.fake(fn::render_data_release);
    u32 table_entries = 0;
    u32 extra_bytes = 0;
    u32 next_block = 0;
    std::vector<u16> stage_ids;
    std::vector<u16> stage_list;

    RegistryTest() {
        fx.call(fn::type_registry_init, kRegistryWord);
        g.write_u32(kTypeEntryLoaders + 4 * kLoaderKindA, fn::type_entry_loader.vram);
        g.write_u32(kTypeEntryLoaders + 4 * kLoaderKindB, fn::type_entry_loader_3.vram);
        // The render-data loader of the entry kind: the header's kind, and a
        // copy of the header as the entry record.
        render_data_load.will([](Guest& guest, GuestAddr rd, u16 id) -> u32 {
            const GuestAddr entry = guest.call(fn::object_type_table_find, id);
            for (u32 i = 0; i < objects::RenderData::kSize; i += 4) guest.write_u32(rd + i, 0);
            const objects::RenderData r = guest.view<objects::RenderData>(rd);
            r.set_kind(guest.call(fn::rom_read_u16, guest.view<ObjectTypeEntry>(entry).render_data_rom()));
            return guest.call(core::fn::alloc_by_id_into, r.entry_addr(), id);
        });
        fx.fake_raw(kMainEntry, [](Guest& guest) {
            const u16 id = guest.read_u16(static_cast<u32>(guest.ctx->r[kestro::kA0]));
            kestro::set_reg_u32(*guest.ctx, kestro::kV0, kMainHandlers + id);
        });
        for (u32 rom_start : {kOverlayRom, kOtherOverlayRom})
            overlay_entries[rom_start] = [](Guest& guest, GuestAddr id_addr) {
                return kOverlayHandlers + guest.read_u16(id_addr);
            };
        // The stage: one placement cell and the id list, both empty so far.
        g.write_u32(kStage + 4 + 0x5C, kGridCellWord);
        g.write_u32(kGridCellWord, kCell);
        g.write_u32(kCell + 4, kPlacements);
        set_stage({}, {});
        g.write_u32(kHolding + 0x78, 0);
    }

    static u32 descriptor_rom(u16 id) { return kRomBase + 0x1000 + 0x40 * (id & 0x7Fu); }
    static u32 header_rom(u16 id) { return kRomBase + 0x4000 + 0x20 * (id & 0x7Fu); }

    // A type's table entry, descriptor data, extra blocks and render-data header.
    void plant_type(u16 id, const TypeSetup& setup = {}) {
        const ObjectTypeEntry e = g.view<ObjectTypeEntry>(kObjectTypeTable, table_entries++);
        e.set_id(id);
        e.set_render_data_rom(header_rom(id));
        const u32 d = descriptor_rom(id);
        if (setup.descriptor_data) {
            e.set_descriptor_rom(d);
            for (u32 i = 0; i < kDescriptorRomSize; ++i) rom.put_u8(d + i, static_cast<u8>(id + 3 * i));
            rom.put_u8(d, setup.render_kind);
            rom.put_u32(d + 0x30, setup.block_a != 0 ? extra_block(setup.block_a) : 0);
            rom.put_u32(d + 0x34, setup.block_b != 0 ? extra_block(setup.block_b) : 0);
        }
        const u32 h = header_rom(id);
        rom.put_u16(h, static_cast<u16>(setup.loader_kind));
        rom.put_u8(h + 4, setup.overlay_rom != 0 ? 1 : 0);
        if (setup.overlay_rom != 0) {
            rom.put_u32(h + 8, setup.overlay_rom);
            rom.put_u32(h + 12, setup.overlay_rom + kOverlaySize);
            rom.put_u32(h + 16, kOverlayVram);
            rom.put_u32(h + 20, kOverlayVram + kOverlaySize);
        } else {
            rom.put_u32(h + 8, kMainEntry);
        }
    }
    // An extra block in the ROM: its 8-byte header, then the payload.
    u32 extra_block(u32 size) {
        const u32 at = kExtraBlocks + extra_bytes;
        rom.put_u32(at, size);
        for (u32 i = 0; i < size; ++i) rom.put_u8(at + 8 + i, static_cast<u8>(0x50 + extra_bytes + i));
        extra_bytes += 8 + size + 8;
        return at;
    }
    void set_stage(std::vector<u16> placements, std::vector<u16> list) {
        g.write_u16(kCell, static_cast<u16>(placements.size()));
        for (u32 i = 0; i < placements.size(); ++i) g.write_u16(kPlacements + 16 * i, placements[i]);
        list.push_back(kNoTypeId);
        for (u32 i = 0; i < list.size(); ++i) g.write_u16(kStage + 0x64 + 2 * i, list[i]);
    }
    // A held object of the given type (with children of the given types) in the player's holder.
    void hold(u16 type, std::vector<u16> children) {
        g.write_u32(kHolding + 0x78, kHolder);
        const auto make = [&](u16 t) {
            const objects::GameObject o = g.view<objects::GameObject>(objects::kStaticBlocks, next_block++);
            o.set_magic(objects::kObjectMagic);
            o.set_id(static_cast<u32>(t) << 16);
            return o;
        };
        const objects::GameObject parent = make(type);
        for (u16 c : children) {
            const objects::GameObject child = make(c);
            parent.set_children(static_cast<u32>(parent.child_count()), child.addr());
            parent.set_child_count(static_cast<s16>(parent.child_count() + 1));
            child.set_parent(parent.addr());
        }
        fx.call(objects::fn::slot_list_init, kHolder + 4, kHeldEntries, 20);
        fx.call(objects::fn::slot_list_push, kHolder + 4, parent.addr());
    }

    u32 register_scene() { return fx.call(fn::object_types_register, kRegistryWord, kStage, kHolding); }
    TypeRegistry registry() { return g.view<TypeRegistry>(kRegistry); }
    TypeDescriptor slot(u32 i) { return g.view<TypeDescriptor>(registry().slots(i)); }
    std::vector<u16> registered_ids() {
        std::vector<u16> ids;
        for (u32 i = 0; i < kRegistrySlots; ++i)
            if (registry().slots(i) != 0) ids.push_back(slot(i).type_id());
        return ids;
    }
    std::vector<u16> collected() {
        std::vector<u16> ids;
        const GuestAddr start = g.get(var::collect_start);
        for (s32 i = 0; i < g.get(var::collect_count); ++i) ids.push_back(g.read_u16(start + 2u * static_cast<u32>(i)));
        return ids;
    }
    // A descriptor planted by hand (outside the heap) with an id.
    GuestAddr hand_descriptor(u32 n, u16 id) {
        const GuestAddr d = 0x80170000u + TypeDescriptor::kSize * n;
        g.view<TypeDescriptor>(d).set_type_id(id);
        return d;
    }
};

TEST_F(RegistryTest, TheCollectorTakesEachNeededIdOnce) {
    // 0x4050 is registered already and is skipped wherever it appears.
    registry().set_slots(0, hand_descriptor(0, 0x4050));
    registry().set_count(1);
    set_stage({0x4010, 0x4011, kNoTypeId, 0x4010, 0x4050}, {0x4011, 0x4012, 0x4050});
    hold(0x4012, {0x4013, 0x4010});
    const GuestAddr list = 0x80160000u;
    EXPECT_EQ(fx.call(fn::type_collect_needed, list, kStage + 4, kHolder), 4);
    EXPECT_EQ(collected(), (std::vector<u16>{0x4010, 0x4011, 0x4012, 0x4013}));
    EXPECT_EQ(g.get(var::collect_write), list + 8);
    EXPECT_EQ(fx.call(fn::type_collect_id, kNoTypeId), 0u);
    EXPECT_EQ(fx.call(fn::type_collect_id, u16{0x4013}), 0u);
    EXPECT_EQ(fx.call(fn::type_collect_id, u16{0x4020}), 1u);
}

TEST_F(RegistryTest, RegistrationLoadsSortsAndResolvesEveryNewType) {
    plant_type(0x4030, {.overlay_rom = kOverlayRom, .block_a = 12});
    plant_type(0x4021, {.overlay_rom = kOverlayRom, .block_b = 20, .loader_kind = kLoaderKindB});
    plant_type(0x4025, {});
    plant_type(0x4002, {.descriptor_data = false});
    set_stage({0x4030, 0x4021}, {0x4025, 0x4002});
    EXPECT_EQ(register_scene(), 1u);

    EXPECT_EQ(registry().count(), 4);
    EXPECT_EQ(registered_ids(), (std::vector<u16>{0x4002, 0x4021, 0x4025, 0x4030}));
    // Handlers: the overlay's entry for the overlay's types, the main-segment entry for the others.
    EXPECT_EQ(slot(0).handler(), kMainHandlers + 0x4002);
    EXPECT_EQ(slot(1).handler(), kOverlayHandlers + 0x4021);
    EXPECT_EQ(slot(2).handler(), kMainHandlers + 0x4025);
    EXPECT_EQ(slot(3).handler(), kOverlayHandlers + 0x4030);
    // One overlay load for both of its types, one holder each.
    EXPECT_EQ(load_overlay.call_count(), 1u);
    const GuestAddr overlay = slot(1).overlay_address();
    EXPECT_EQ(slot(3).overlay_address(), overlay);
    EXPECT_EQ(slot(1).in_overlay(), 1);
    EXPECT_EQ(slot(2).in_overlay(), 0);
    EXPECT_EQ(slot(2).overlay_address(), 0u);
    const LoadedOverlay record = g.view<LoadedOverlay>(fx.call(fn::overlay_table_find, kOverlayRom, 0u));
    EXPECT_EQ(record.address(), overlay);
    EXPECT_EQ(record.ref_count(), 2);
    EXPECT_EQ(g.get(var::type_overlay_count), 2u);
    // The descriptor data: the ROM's 60 bytes, with the extra blocks' payloads loaded.
    const TypeDescriptor t4030 = slot(3);
    std::vector<u8> expected = rom.bytes(descriptor_rom(0x4030), 0x30);
    EXPECT_EQ(fx.bytes(t4030.addr(), 0x30), expected);
    ASSERT_TRUE(in_use(t4030.extra_block_a()));
    EXPECT_EQ(fx.bytes(t4030.extra_block_a(), 12), rom.bytes(kExtraBlocks + 8, 12));
    EXPECT_EQ(t4030.extra_block_b(), 0u);
    EXPECT_EQ(fx.bytes(slot(1).extra_block_b(), 20), rom.bytes(kExtraBlocks + 28 + 8, 20));
    // No descriptor data: render kind 7 and the rest of the 60 bytes zero.
    EXPECT_EQ(slot(0).render_kind(), objects::kRenderKindNone);
    EXPECT_EQ(fx.bytes(slot(0).addr() + 1, 0x3B), std::vector<u8>(0x3B, 0));
    // Render data loaded for each, no texture set-up for render kind 2 and 7.
    EXPECT_EQ(render_data_load.call_count(), 4u);
    EXPECT_EQ(texture_setup.call_count(), 0u);
    EXPECT_EQ(slot(1).render_data().kind(), kLoaderKindB);
}

TEST_F(RegistryTest, TheLastReleaseOfTwoOverlayTypesFreesTheOverlay) {
    plant_type(0x4030, {.overlay_rom = kOverlayRom});
    plant_type(0x4021, {.overlay_rom = kOverlayRom});
    set_stage({0x4030, 0x4021}, {});
    register_scene();
    const GuestAddr overlay = slot(0).overlay_address();
    const GuestAddr slot0 = registry().slots_addr(0), slot1 = registry().slots_addr(1);
    fx.call(fn::type_descriptor_release, slot0);
    EXPECT_TRUE(in_use(overlay));
    EXPECT_EQ(g.read_u32(slot0), 0u);
    fx.call(fn::type_descriptor_release, slot1);
    EXPECT_FALSE(in_use(overlay));
    EXPECT_EQ(fx.call(fn::overlay_table_find, kOverlayRom, 0u), 0u);
    EXPECT_EQ(render_data_release.call_count(), 2u);
}

TEST_F(RegistryTest, FrozenDescriptorsSurviveAndHolesAreFilledFirst) {
    for (u16 id : {0x4005, 0x4001, 0x4004, 0x4002, 0x4003}) plant_type(id, {});
    set_stage({0x4005, 0x4001, 0x4004, 0x4002, 0x4003}, {});
    register_scene();
    ASSERT_EQ(registered_ids(), (std::vector<u16>{0x4001, 0x4002, 0x4003, 0x4004, 0x4005}));
    slot(0).set_frozen(1);
    slot(2).set_frozen(1);
    slot(4).set_frozen(1);
    const GuestAddr block_before = registry().slots(1);
    const u32 used = heap_used();
    fx.call(fn::object_types_release_unfrozen, kRegistry);
    EXPECT_EQ(registry().count(), 3);
    EXPECT_EQ(registry().slots(1), 0u);
    EXPECT_EQ(registry().slots(3), 0u);
    EXPECT_LT(heap_used(), used);
    EXPECT_FALSE(in_use(block_before));

    // The allocation fills the two holes before any slot behind the last descriptor.
    EXPECT_EQ(fx.call(fn::type_registry_alloc_descriptors, kRegistry, 2), 1u);
    EXPECT_NE(registry().slots(1), 0u);
    EXPECT_NE(registry().slots(3), 0u);
    EXPECT_EQ(registry().slots(5), 0u);
    EXPECT_EQ(slot(1).type_id(), kNoTypeId);
    EXPECT_EQ(registry().count(), 5);
}

TEST_F(RegistryTest, ANewSceneRegistersOnlyItsNewTypesIntoTheHoles) {
    for (u16 id : {0x4010, 0x4020, 0x4030, 0x4040, 0x4050, 0x4015, 0x4045}) plant_type(id, {});
    set_stage({0x4010, 0x4020, 0x4030, 0x4040, 0x4050}, {});
    register_scene();
    slot(1).set_frozen(1);
    slot(3).set_frozen(1);
    slot(4).set_frozen(1);
    const GuestAddr kept = registry().slots(3);
    fx.call(fn::object_types_release_unfrozen, kRegistry);
    set_stage({0x4045, 0x4020}, {0x4015});
    register_scene();
    EXPECT_EQ(registered_ids(), (std::vector<u16>{0x4015, 0x4020, 0x4040, 0x4045, 0x4050}));
    EXPECT_EQ(registry().count(), 5);
    EXPECT_EQ(registry().slots(2), kept);
    EXPECT_EQ(slot(3).handler(), kMainHandlers + 0x4045);
    EXPECT_EQ(render_data_load.call_count(), 7u);
}

TEST_F(RegistryTest, ASceneOfRegisteredTypesChangesNothing) {
    plant_type(0x4010, {});
    set_stage({0x4010}, {0x4010});
    register_scene();
    const std::vector<u8> before = fx.bytes(kRegistry, TypeRegistry::kSize);
    const u32 used = heap_used();
    EXPECT_EQ(register_scene(), 1u);
    EXPECT_EQ(g.get(var::collect_count), 0);
    EXPECT_EQ(fx.bytes(kRegistry, TypeRegistry::kSize), before);
    EXPECT_EQ(heap_used(), used);
    EXPECT_EQ(render_data_load.call_count(), 1u);
}

TEST_F(RegistryTest, KindsZeroAndOneSetTheirTextureUp) {
    plant_type(0x4010, {.render_kind = 0, .block_a = 4});
    plant_type(0x4011, {.render_kind = 1});
    set_stage({0x4010, 0x4011}, {});
    register_scene();
    ASSERT_EQ(texture_setup.call_count(), 2u);
    const TypeDescriptor d = slot(0);
    const objects::RenderData rd = d.render_data();
    EXPECT_EQ(texture_setup.calls()[0], std::make_tuple(rd.texture(), d.texture_format(), rd.stride(), rd.image(),
                                                        rd.palette(), rd.width(), rd.height(), d.extra_block_a()));
    EXPECT_NE(d.extra_block_a(), 0u);

    // A failed set-up gives 0 and skips the map word.
    const GuestAddr fresh = hand_descriptor(0, 0x4010);
    g.view<TypeDescriptor>(fresh).set_render_kind(0);
    texture_setup.returns(0u);
    const GuestAddr word = 0x80160000u;
    g.write_u32(word, fresh);
    EXPECT_EQ(fx.call(fn::type_descriptor_load_render_data, word), 0u);
}

TEST_F(RegistryTest, TextureBlockRenderDataKeepsTheMapWord) {
    const GuestAddr d = hand_descriptor(0, 0x4010);
    const GuestAddr info = 0x80168000u;
    g.write_u32(info + 0x24, 0xCAFEF00Du);
    render_data_load.will([info](Guest& guest, GuestAddr rd, u16) -> u32 {
        guest.view<objects::RenderData>(rd).set_kind(objects::kRenderDataTextureBlocks);
        guest.view<objects::RenderData>(rd).set_map_info(info);
        return 1;
    });
    const GuestAddr word = 0x80160000u;
    g.write_u32(word, d);
    EXPECT_EQ(fx.call(fn::type_descriptor_load_render_data, word), 1u);
    EXPECT_EQ(g.view<TypeDescriptor>(d).map_word(), 0xCAFEF00Du);
}

TEST_F(RegistryTest, SortingKeepsEqualIdsInTheirOrder) {
    const u16 ids[] = {5, 3, 5, 1, 3};
    for (u32 i = 0; i < 5; ++i) registry().set_slots(2 * i, hand_descriptor(i, ids[i]));
    registry().set_count(5);
    fx.call(fn::type_registry_sort, kRegistry);
    const GuestAddr base = hand_descriptor(0, 5);
    const auto d = [&](u32 n) { return base + TypeDescriptor::kSize * n; };
    std::vector<GuestAddr> slots;
    for (u32 i = 0; i < 10; ++i) slots.push_back(registry().slots(i));
    EXPECT_EQ(slots, (std::vector<GuestAddr>{d(3), d(1), d(4), d(0), d(2), 0, 0, 0, 0, 0}));
}

TEST_F(RegistryTest, FindAgreesWithLowerBound) {
    std::mt19937 rng(53);
    EXPECT_EQ(fx.call(fn::type_registry_find, u16{0x4000}), 0u);  // an empty registry
    for (int round = 0; round < 40; ++round) {
        const u32 n = 1 + rng() % kRegistrySlots;
        std::vector<u16> ids(n);
        for (u16& id : ids) id = static_cast<u16>(0x4000 + rng() % 300);
        std::sort(ids.begin(), ids.end());
        for (u32 i = 0; i < kRegistrySlots; ++i) registry().set_slots(i, i < n ? hand_descriptor(i, ids[i]) : 0);
        registry().set_count(static_cast<u8>(n));
        for (int q = 0; q < 20; ++q) {
            const u16 id = static_cast<u16>(0x4000 + rng() % 310);
            const auto it = std::lower_bound(ids.begin(), ids.end(), id);
            const GuestAddr expected =
                it != ids.end() && *it == id ? registry().slots_addr(static_cast<u32>(it - ids.begin())) : 0;
            ASSERT_EQ(fx.call(fn::type_registry_find, id), expected) << n << " " << id;
            ASSERT_EQ(fx.call(fn::type_registry_contains, id), expected != 0 ? 1u : 0u);
        }
    }
}

TEST_F(RegistryTest, ApplyingToNoDescriptorsCallsNothing) {
    registry().set_slots(0, hand_descriptor(0, 0x4001));
    EXPECT_EQ(
        fx.call(fn::type_descriptors_apply_unfrozen, fn::type_descriptor_release.vram, registry().slots_addr(0), u8{0}), 0);
    EXPECT_NE(registry().slots(0), 0u);
}

TEST_F(RegistryTest, ReleaseByIdReleasesARegisteredType) {
    plant_type(0x4010, {.block_a = 8});
    set_stage({0x4010}, {});
    register_scene();
    const u32 used = heap_used();
    fx.call(fn::type_release_by_id, u16{0x4011});
    EXPECT_EQ(heap_used(), used);
    fx.call(fn::type_release_by_id, u16{0x4010});
    EXPECT_EQ(registry().slots(0), 0u);
    EXPECT_LT(heap_used(), used);
    EXPECT_EQ(registry().count(), 1);  // the count is the caller's
}

TEST_F(RegistryTest, TheInitPointsAtThePlayersRegistry) {
    g.write_u32(kRegistryWord + 8, 0x1234);
    g.get(core::var::game_state).set_selected_player_slot(1);
    fx.call(fn::type_registry_init, kRegistryWord);
    EXPECT_EQ(g.read_u32(kRegistryWord), kTypeRegistries + 664);
    EXPECT_EQ(g.read_u32(kRegistryWord + 8), 0u);
}

TEST_F(RegistryTest, RomReadsOfAHalfwordAndABlock) {
    rom.put_u16(kRomBase + 0x100, 0x8001);
    EXPECT_EQ(fx.call(fn::rom_read_u16, kRomBase + 0x100), -32767);
    const u32 block = extra_block(10);
    const GuestAddr b = fx.call(fn::rom_block_load, block);
    ASSERT_TRUE(in_use(b));
    EXPECT_EQ(fx.bytes(b, 10), rom.bytes(block + 8, 10));
    rom.put_u32(block, 0x01000000);  // more than the heap holds
    EXPECT_EQ(fx.call(fn::rom_block_load, block), 0u);
    EXPECT_EQ(std::get<0>(rom.reads[0]) % 8, 0u);
    EXPECT_EQ(std::get<0>(rom.reads[1]) % 8, 0u);
}

TEST_F(RegistryTest, PerTypeDataRequestsLoadThroughTheirHeaders) {
    // Pair 0 and 2 name ROM headers {count, -, elements}; pair 1 is empty.
    const GuestAddr request = 0x80160000u;
    const u32 header0 = kRomBase + 0x7000, header2 = kRomBase + 0x7100;
    rom.put_u16(header0, 2);
    rom.put_u32(header0 + 8, kRomBase + 0x7200);
    rom.put_u16(header2, 3);
    rom.put_u32(header2 + 8, kRomBase + 0x7300);
    g.write_u32(request + 0x00, 16);
    g.write_u32(request + 0x04, header0);
    g.write_u32(request + 0x10, 12);
    g.write_u32(request + 0x14, header2);
    const u32 used = heap_used();
    fx.call(fn::type_data_load, u16{0x4010}, request);
    const objects::TypeDataRecord r =
        g.view<objects::TypeDataRecord>(objects::kTypeDataTable, 0x4010 - objects::kFirstDataType);
    EXPECT_EQ(r.first_count(), 2);
    EXPECT_EQ(fx.bytes(r.first(), 52), rom.bytes(kRomBase + 0x7200, 52));
    EXPECT_EQ(r.second(), 0u);
    EXPECT_EQ(r.third_count(), 3);
    EXPECT_EQ(fx.bytes(g.read_u32(request + 4), 16), rom.bytes(header0, 16));
    EXPECT_EQ(g.read_u32(request + 0x0C), 0u);
    fx.call(fn::type_data_buffers_free, request);
    fx.call(objects::fn::type_data_free, 0x4010u);
    EXPECT_EQ(heap_used(), used);
}

TEST_F(RegistryTest, WithTheHeapExhaustedAPerTypeDataHeaderIsNotLoaded) {
    const GuestAddr request = 0x80160000u;
    g.write_u32(request + 0x00, 16);
    g.write_u32(request + 0x04, kRomBase + 0x7000);
    fx.call(core::fn::heap_alloc_low, fx.call(core::fn::heap_free_bytes) - 16);
    fx.call(fn::type_data_load, u16{0x4010}, request);
    EXPECT_EQ(g.read_u32(request + 4), 0u);
    EXPECT_TRUE(rom.reads.empty());
    EXPECT_EQ(fx.call(objects::fn::type_data_get_first, 0x4010u), 0u);
}

TEST_F(RegistryTest, BrokenInvariantsAssertWithTheirLines) {
    struct Case {
        std::string what;
        std::function<void()> run;
        s32 line;
    };
    const Case cases[] = {
        {"get with no id", [&] { fx.call(fn::object_type_get_descriptor, kNoTypeId); }, kGetDescriptorNoIdLine},
        {"get an unregistered type", [&] { fx.call(fn::object_type_get_descriptor, u16{0x4444}); },
         kGetDescriptorUnknownLine},
        {"render data of an unassigned descriptor",
         [&] {
             g.write_u32(0x80160000u, hand_descriptor(0, kNoTypeId));
             fx.call(fn::type_descriptor_load_render_data, 0x80160000u);
         },
         kRenderDataUnassignedLine},
        {"a type outside the table", [&] { fx.call(fn::object_type_table_find, u16{0x4777}); }, kTypeNotInTableLine},
        {"fewer descriptors without handler than announced",
         [&] {
             registry().set_slots(0, hand_descriptor(0, 0x4001));
             g.view<TypeDescriptor>(registry().slots(0)).set_handler(0x80001000u);
             fx.call(fn::object_types_resolve_handlers, registry().slots_addr(0), 1);
         },
         kHandlersMissingLine},
        {"an entry without handler",
         [&] {
             plant_type(0x4010, {});
             fx.fake_raw(kMainEntry, [](Guest& guest) { kestro::set_reg_u32(*guest.ctx, kestro::kV0, 0); });
             set_stage({0x4010}, {});
             register_scene();
         },
         kNoHandlerLine},
        {"block a not loaded",
         [&] {
             plant_type(0x4010, {.block_a = 4});
             rom.put_u32(kExtraBlocks, 0x01000000);
             fx.call(fn::type_descriptor_load, hand_descriptor(0, 0x4010), u16{0x4010});
         },
         kBlockALine},
        {"block b not loaded",
         [&] {
             plant_type(0x4010, {.block_b = 4});
             rom.put_u32(kExtraBlocks, 0x01000000);
             fx.call(fn::type_descriptor_load, hand_descriptor(0, 0x4010), u16{0x4010});
         },
         kBlockBLine},
        {"more than 164 new types",
         [&] {
             std::vector<u16> ids;
             for (u16 i = 0; i < 165; ++i) ids.push_back(static_cast<u16>(0x4100 + i));
             set_stage(ids, {});
             register_scene();
         },
         kTooManyTypesLine},
        {"no heap for a descriptor",
         [&] {
             set_stage({0x4010}, {});
             fx.call(core::fn::heap_alloc_low, fx.call(core::fn::heap_free_bytes) - 16);
             register_scene();
         },
         kNoDescriptorLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.run();
        const std::vector<AssertCall> asserts = fx.take_asserts();
        ASSERT_FALSE(asserts.empty());
        EXPECT_EQ(asserts.front(), (AssertCall{kEngineAssertFile, c.line}));
        // A fresh registry and heap for the next case.
        fx.call(core::fn::heap_init);
        fx.call(fn::type_registry_init, kRegistryWord);
        table_entries = 0;
        extra_bytes = 0;
    }
}

// Every row's MIPS size is the distance to the next function of the object
// and engine code.
TEST(EngineSectionRows, SizesAreTheGapsToTheNextFunction) {
    std::ifstream in(GAME_OBJECTS_VRAMS_FILE);
    ASSERT_TRUE(in) << GAME_OBJECTS_VRAMS_FILE;
    std::vector<u32> vrams;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) vrams.push_back(static_cast<u32>(std::stoul(line, nullptr, 16)));
    for (const kestro::SectionFunc& row : section0_functions()) {
        const u32 vram = kMainSegmentVram + row.offset;
        SCOPED_TRACE(game::testing::hex(vram));
        const auto it = std::lower_bound(vrams.begin(), vrams.end(), vram);
        ASSERT_TRUE(it != vrams.end() && *it == vram && it + 1 != vrams.end());
        EXPECT_EQ(row.size, *(it + 1) - vram);
    }
}

}  // namespace
