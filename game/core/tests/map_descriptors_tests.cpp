// Map descriptors with the real loader and heap over a synthetic ROM (a
// console thread, the runtime's PI DMA, compressed parts), the overlay
// manager's shared tile images, and the loaders' assertions on a plain fixture.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "cmpr_encoder.h"
#include "game/core/fault.h"
#include "game/core/functions.h"
#include "game/core/heap.h"
#include "game/core/loader.h"
#include "game/core/map_descriptors.h"
#include "game/core/tilemaps.h"
#include "game/engine/functions.h"
#include "game/engine/object_types.h"
#include "game/engine/overlays.h"
#include "game/gfx/debug.h"
#include "game/objects/functions.h"
#include "game/testing/fixture.h"
#include "game/testing/threaded_fixture.h"
#include "kestro/rom.h"

namespace game::core {
namespace {

using testing::AssertCall;
using testing::GuestFixture;
using testing::ThreadedFixture;

constexpr GuestAddr kMain = 0x80300000u, kMainEntry = 0x80380000u, kMainStack = 0x80320000u;
constexpr GuestAddr kInstA = 0x80340000u, kInstB = 0x80340100u;

// A cartridge of map data in segment 5, big-endian, each block 16-byte aligned.
class MapRom {
public:
    static constexpr u32 kBase = 5u << 24;
    std::vector<u8> bytes = std::vector<u8>(0x20000, 0);

    // Places data and answers its segmented address; compressed blocks get
    // the "CMPR" header.
    u32 add(const std::vector<u8>& data, bool compressed = false) {
        const std::vector<u8> stored = compressed ? cmprtest::compress(data) : data;
        const u32 at = next_;
        std::copy(stored.begin(), stored.end(), bytes.begin() + at);
        next_ = (next_ + static_cast<u32>(stored.size()) + 15) & ~15u;
        last_stored_ = static_cast<u32>(stored.size());
        return kBase | at;
    }
    u32 last_stored() const { return last_stored_; }
    // A part record naming data: its size, the bytes stored, its address.
    u32 add_part(const std::vector<u8>& data, bool compressed = false) {
        const u32 rom = add(data, compressed);
        return add(words({static_cast<u32>(data.size()), last_stored_, rom}));
    }
    static std::vector<u8> words(std::initializer_list<u32> ws) {
        std::vector<u8> out;
        for (u32 w : ws)
            for (int k = 0; k < 4; ++k) out.push_back(static_cast<u8>(w >> (24 - 8 * k)));
        return out;
    }
    static std::vector<u8> pattern(u32 size, u8 seed) {
        std::vector<u8> out(size);
        for (u32 i = 0; i < size; ++i) out[i] = static_cast<u8>(seed + 7 * i);
        return out;
    }

private:
    u32 next_ = 0x1000;
    u32 last_stored_ = 0;
};

// The descriptor's ROM bytes: the (size, address) pairs from +0x1C.
struct DescriptorParts {
    u32 header_size = 0, header = 0, images_size = 0, images = 0, palette_size = 0, palette = 0;
    u32 values_size = 0, values = 0, grid_size = 0, grid = 0, composition_size = 0, composition = 0;
    u32 strip_size = 0, strip = 0, attributes_size = 0, attributes = 0;
};
std::vector<u8> descriptor_bytes(const DescriptorParts& s) {
    std::vector<u8> out(0x1C, 0);
    const std::vector<u8> pairs = MapRom::words({s.header_size, s.header, s.images_size, s.images, s.palette_size, s.palette,
                                                 s.values_size, s.values, s.grid_size, s.grid, s.composition_size,
                                                 s.composition, s.strip_size, s.strip, s.attributes_size, s.attributes});
    out.insert(out.end(), pairs.begin(), pairs.end());
    out.resize(100, 0);
    return out;
}

struct DescriptorLoadTest : ::testing::Test {
    ThreadedFixture fx;
    Guest& g = fx.guest();
    MapRom rom;
    std::vector<u32> allocations;                  // sizes asked of heap_alloc_high
    std::vector<GuestAddr> frees;                  // non-zero blocks given to heap_free
    std::vector<std::pair<GuestAddr, u32>> reads;  // destination and ROM address of every read

    DescriptorLoadTest() {
        fx.enter(section0_functions());
        fx.enter(objects::section0_functions());
        fx.enter(engine::section0_functions());
        fx.fake(gfx::fn::debug_register_queue);
        fx.fake_raw(fn::rom_read_segmented.vram, [this](Guest& c) {
            reads.emplace_back(kestro::reg_u32(*c.ctx, kestro::kA0), kestro::reg_u32(*c.ctx, kestro::kA1));
            func_8006758C(c.rdram, c.ctx);
        });
        fx.fake_raw(fn::heap_alloc_high.vram, [this](Guest& c) {
            allocations.push_back(kestro::reg_u32(*c.ctx, kestro::kA0));
            func_80064DD0(c.rdram, c.ctx);
        });
        fx.fake_raw(fn::heap_free.vram, [this](Guest& c) {
            if (kestro::reg_u32(*c.ctx, kestro::kA0) != 0) frees.push_back(kestro::reg_u32(*c.ctx, kestro::kA0));
            func_80064E84(c.rdram, c.ctx);
        });
        fx.call(fn::heap_init);
        fx.call(engine::fn::overlay_manager_init);
        g.write_u32(kSegmentBases + 4 * 5, 0);
    }
    ~DescriptorLoadTest() override { kestro::set_rom_image({}); }

    // Names the descriptor for an id in the object type table.
    void add_map(u32 index, u16 id, const DescriptorParts& parts) {
        const engine::ObjectTypeEntry e = g.view<engine::ObjectTypeEntry>(engine::kObjectTypeTable, index);
        e.set_id(id);
        e.set_render_data_rom(rom.add(descriptor_bytes(parts)));
    }
    // Runs the body on a console thread with the loader started.
    void run(std::function<void(Guest&)> body) {
        kestro::set_rom_image(std::vector<u8>(rom.bytes));
        fx.fake_raw(kMainEntry, [this, body](Guest& c) {
            c.call(fn::start_loader_thread);
            allocations.clear();
            frees.clear();
            reads.clear();
            body(c);
            fx.park();
        });
        fx.start_thread(kMain, 3, kMainEntry, 0, kMainStack, 10);
        ASSERT_TRUE(fx.wait_parked());
        EXPECT_TRUE(fx.end());
    }
    std::vector<u8> guest_bytes(GuestAddr at, u32 n) { return fx.bytes(at, n); }
};

TEST_F(DescriptorLoadTest, TheFirstFourPartsShareOneBlockAtMultiplesOfEight) {
    const std::vector<u8> header = MapRom::pattern(10, 1), images = MapRom::pattern(20, 2);
    const std::vector<u8> values = MapRom::pattern(8, 3), palette = MapRom::pattern(6, 4);
    DescriptorParts parts{.header_size = 10,
                          .header = rom.add(header),
                          .images_size = 20,
                          .images = rom.add(images),
                          .palette_size = 6,
                          .palette = rom.add(palette),
                          .values_size = 8,
                          .values = rom.add(values)};
    add_map(0, 0x8123, parts);
    GuestAddr d = 0;
    run([&](Guest& c) { d = c.call(fn::tilemap_descriptor_open, u16{0x8123}); });
    ASSERT_NE(d, 0u);
    EXPECT_EQ(allocations, (std::vector<u32>{100, 54})) << "the descriptor, then the parts block";
    const MapDescriptor desc = g.view<MapDescriptor>(d);
    const GuestAddr block = desc.header();
    EXPECT_EQ(desc.id(), 0x8123);
    EXPECT_EQ(desc.images(), block + 16);
    EXPECT_EQ(desc.values(), block + 40);
    EXPECT_EQ(desc.palette(), block + 48);
    EXPECT_EQ(guest_bytes(block, 10), header);
    EXPECT_EQ(guest_bytes(block + 16, 20), images);
    EXPECT_EQ(guest_bytes(block + 40, 8), values);
    EXPECT_EQ(guest_bytes(block + 48, 6), palette);
}

TEST_F(DescriptorLoadTest, WithoutPartsOnlyTheDescriptorIsMadeAndFreed) {
    add_map(0, 0x8001, {});
    u32 used_before = 0, used_after = 0;
    GuestAddr d = 0;
    run([&](Guest& c) {
        used_before = c.call(fn::heap_used_bytes);
        d = c.call(fn::tilemap_descriptor_open, u16{0x8001});
        c.call(fn::tilemap_descriptor_release, d);
        used_after = c.call(fn::heap_used_bytes);
    });
    EXPECT_EQ(allocations, (std::vector<u32>{100}));
    EXPECT_EQ(frees, (std::vector<GuestAddr>{d}));
    EXPECT_EQ(used_after, used_before);
}

TEST_F(DescriptorLoadTest, CompositionEntriesAreTenBytes) {
    // The part records, as a descriptor's table load leaves them in memory.
    constexpr GuestAddr kParts = 0x80230000u, kLayers = 0x80230100u;
    const std::vector<u32> sizes = {50, 55};
    for (u32 i = 0; i < sizes.size(); ++i) {
        const u32 data = rom.add(MapRom::pattern(sizes[i], static_cast<u8>(i)));
        const MapPart p = g.view<MapPart>(kParts, i);
        p.set_size(sizes[i]);
        p.set_read_size(sizes[i]);
        p.set_rom(data);
    }
    run([&](Guest& c) {
        for (u32 i = 0; i < sizes.size(); ++i)
            c.call(fn::layer_load_composition, kLayers + TilemapLayer::kSize * i, kParts + MapPart::kSize * i);
    });
    for (u32 i = 0; i < sizes.size(); ++i) {
        const TilemapLayer layer = g.view<TilemapLayer>(kLayers, i);
        EXPECT_EQ(layer.composition_count(), 5) << sizes[i];
        EXPECT_EQ(guest_bytes(layer.composition(), sizes[i]), MapRom::pattern(sizes[i], static_cast<u8>(i)));
    }
}

// Two instances of one map with a layer: the shared tile images and palette
// are read once and held by both; the last release gives the heap back whole.
TEST_F(DescriptorLoadTest, InstancesOfOneMapShareTheirImagesUntilTheLastRelease) {
    const std::vector<u8> images = MapRom::pattern(512, 5), palette = MapRom::pattern(32, 6);
    std::vector<u8> strip(512);
    for (u32 i = 0; i < strip.size(); ++i) strip[i] = static_cast<u8>(i / 3);  // compresses
    const u32 images_part = rom.add_part(images);
    const DescriptorParts parts{.header_size = 12,
                                .header = rom.add(MapRom::words({0, 16u << 16 | 16u, 256u << 16 | 256u})),
                                .images_size = 12,
                                .images = images_part,
                                .palette_size = 12,
                                .palette = rom.add_part(palette),
                                .values_size = 12,
                                .values = rom.add_part(MapRom::pattern(64, 7)),
                                .grid_size = 12,
                                .grid = rom.add_part({0, 0, 0, 0}),
                                .composition_size = 12,
                                .composition = rom.add_part(MapRom::pattern(20, 8)),
                                .strip_size = 12,
                                .strip = rom.add_part(strip, true),
                                .attributes_size = 12,
                                .attributes = rom.add_part({1, 2, 3, 4})};
    add_map(0, 0x8040, parts);
    u32 used_before = 0, used_open = 0, used_one = 0, used_after = 0;
    u32 opened_a = 0, opened_b = 0;
    bool images_kept = false;
    GuestAddr shared_images = 0, images_b = 0, palette_a = 0, palette_b = 0;
    std::size_t image_reads = 0;
    run([&](Guest& c) {
        used_before = c.call(fn::heap_used_bytes);
        opened_a = c.call(fn::tilemap_open, kInstA, u16{0x8040}, 3u);
        opened_b = c.call(fn::tilemap_open, kInstB, u16{0x8040}, 4u);
        used_open = c.call(fn::heap_used_bytes);
        const TilemapInstance a = c.view<TilemapInstance>(kInstA), b = c.view<TilemapInstance>(kInstB);
        shared_images = a.images();
        images_b = b.images();
        palette_a = a.palette();
        palette_b = b.palette();
        image_reads = static_cast<std::size_t>(std::count_if(reads.begin(), reads.end(), [&](const auto& r) {
            return r.second == c.view<MapPart>(c.view<MapDescriptor>(a.descriptor()).images()).rom();
        }));
        c.call(fn::tilemap_release, kInstA);
        used_one = c.call(fn::heap_used_bytes);
        images_kept = c.call(fn::heap_is_block, shared_images) != 0 &&
                      c.view<HeapBlock>(shared_images - HeapBlock::kSize).in_use() != 0;
        c.call(fn::tilemap_release, kInstB);
        used_after = c.call(fn::heap_used_bytes);
    });
    EXPECT_EQ(opened_a, 1u);
    EXPECT_EQ(opened_b, 1u);
    EXPECT_EQ(image_reads, 1u) << "the second instance finds the images registered";
    EXPECT_EQ(images_b, shared_images);
    EXPECT_EQ(palette_b, palette_a);
    EXPECT_EQ(guest_bytes(shared_images, 512), images);
    EXPECT_LT(used_one, used_open);
    EXPECT_TRUE(images_kept) << "the second instance still holds the images";
    EXPECT_EQ(used_after, used_before) << "every block goes back, the attributes too";
    EXPECT_TRUE(std::find(frees.begin(), frees.end(), shared_images) != frees.end());

    const TilemapInstance a = g.view<TilemapInstance>(kInstA);
    EXPECT_EQ(a.images(), 0u) << "the release clears the shared words";
    EXPECT_EQ(a.tag(), 3);
    EXPECT_EQ(a.value_count(), 32);
    EXPECT_EQ(std::make_tuple(a.tile_width(), a.tile_height()), std::make_tuple(s16{16}, s16{16}));
    const TilemapLayer layer = g.view<TilemapLayer>(a.layer());
    EXPECT_EQ(layer.composition_count(), 2);
    EXPECT_EQ(layer.stride(), 2);
}

// --- the loaders' checks, on a plain fixture --------------------------------------------

struct LoaderChecksTest : ::testing::Test {
    GuestFixture fx;
    Guest& g = fx.guest();
    static constexpr GuestAddr kInst = 0x80200000u, kDescriptor = 0x80200100u, kLayer = 0x80200200u;
    static constexpr GuestAddr kPart = 0x80200300u, kSet = 0x80201230u;
    testing::Fake<void(GuestAddr, u32, u32)>* reads = nullptr;

    LoaderChecksTest() {
        fx.enter(section0_functions());
        fx.call(fn::heap_init);
        reads = &fx.fake(fn::rom_read_segmented);
        g.view<TilemapInstance>(kInst).set_descriptor(kDescriptor);
        g.view<MapPart>(kPart).set_size(16);
        g.view<MapPart>(kPart).set_read_size(16);
        g.view<MapPart>(kPart).set_rom(0x05000100u);
    }
};

TEST_F(LoaderChecksTest, ALoadIntoASetSlotStopsTheGame) {
    struct Case {
        const char* name;
        std::function<u32()> load;
        GuestAddr slot;
        AssertCall raised;
    };
    const MapDescriptor d = g.view<MapDescriptor>(kDescriptor);
    d.set_values(kPart);
    const TilemapLayer layer = g.view<TilemapLayer>(kLayer);
    const std::vector<Case> cases = {
        {"u16 array",
         [&] { return fx.call(fn::map_load_u16_array, kInst); },
         kInst + TilemapInstance::values_offset,
         {kValuesSetFile, kValuesSetLine}},
        {"grid",
         [&] { return fx.call(fn::layer_load_grid, kLayer, kPart); },
         layer.grid_addr(),
         {kGridSetFile, kGridSetLine}},
        {"composition",
         [&] { return fx.call(fn::layer_load_composition, kLayer, kPart); },
         layer.composition_addr(),
         {kCompositionSetFile, kCompositionSetLine}},
        {"strip",
         [&] { return fx.call(fn::layer_load_strip, kLayer, kPart); },
         layer.strip_addr(),
         {kStripSetFile, kStripSetLine}},
        {"attributes",
         [&] { return fx.call(fn::layer_load_attributes, kLayer, kPart); },
         layer.attributes_addr(),
         {kAttributesSetFile, kAttributesSetLine}},
    };
    const u32 free_before = fx.call(fn::heap_free_bytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g.write_u32(c.slot, kSet);
        c.load();
        EXPECT_EQ(fx.take_asserts(), (std::vector<AssertCall>{c.raised}));
        EXPECT_EQ(g.read_u32(c.slot), kSet);
        g.write_u32(c.slot, 0);
    }
    EXPECT_EQ(fx.call(fn::heap_free_bytes), free_before) << "nothing was allocated";
}

TEST_F(LoaderChecksTest, AbsentPartsLoadNothing) {
    EXPECT_EQ(fx.call(fn::layer_load_grid, kLayer, GuestAddr{0}), 1u);
    EXPECT_EQ(fx.call(fn::map_load_tile_images, kInst), 1u);
    EXPECT_EQ(fx.call(fn::map_load_palette, kInst), 1u);
    EXPECT_EQ(fx.call(fn::map_load_u16_array, kInst), 1u);
    EXPECT_EQ(fx.call(fn::load_part_data, GuestAddr{0}, 16u, 1u), 0u);
    EXPECT_EQ(fx.bytes(kInst + 4, TilemapInstance::kSize - 4), std::vector<u8>(TilemapInstance::kSize - 4, 0));
}

TEST_F(LoaderChecksTest, NoHeapForThePartsOrTheDataStopsTheGameWithoutReading) {
    fx.fake(fn::heap_alloc_high).returns(0u);
    const MapDescriptor d = g.view<MapDescriptor>(kDescriptor);
    d.set_header_size(12);
    d.set_header(0x05000000u);
    fx.call(fn::descriptor_load_parts, kDescriptor, u16{0x8000});
    EXPECT_EQ(fx.take_asserts(), (std::vector<AssertCall>{{kPartDataFile, kPartDataLine}}));
    EXPECT_EQ(fx.call(fn::load_part_data, kPart, 16u, 0u), 0u);
    EXPECT_EQ(fx.take_asserts(), (std::vector<AssertCall>{{kPartDataFile, kPartDataLine}}));
    d.set_values(kPart);
    fx.call(fn::map_load_u16_array, kInst);
    EXPECT_EQ(fx.take_asserts(),
              (std::vector<AssertCall>{{kPartDataFile, kPartDataLine}, {kValuesLoadFile, kValuesLoadLine}}));
    EXPECT_EQ(reads->call_count(), 0u);
}

TEST_F(LoaderChecksTest, ATileImagePartWithoutAU16ArrayStopsTheGame) {
    const MapDescriptor d = g.view<MapDescriptor>(kDescriptor);
    d.set_images_size(12);
    d.set_images(0x05000040u);
    fx.call(fn::descriptor_load_parts, kDescriptor, u16{0x8000});
    EXPECT_EQ(fx.take_asserts(), (std::vector<AssertCall>{{kDescriptorPartsFile, kDescriptorPartsLine}}));
    EXPECT_EQ(reads->call_count(), 1u);
}

}  // namespace
}  // namespace game::core
