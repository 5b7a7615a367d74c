// Collision bodies made from the type's per-type data with the real heap,
// their terrain probes (set-up, scaling, release) and the probe refresh
// before each terrain step.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/core/heap.h"
#include "game/engine/collision_bodies.h"
#include "game/engine/terrain_probes.h"
#include "game/objects/collision.h"
#include "game/objects/frame_queries.h"
#include "game/objects/type_data.h"
#include "terrain_fixture.h"

namespace {

using namespace engine_test;
namespace fn = game::engine::fn;
using engine::CollisionBody;
using engine::CollisionRecord;
using engine::ProbeEntry;

inline constexpr u16 kType = 0x4010;
inline constexpr GuestAddr kFirst = 0x80330000;  // the type's per-type blocks
inline constexpr GuestAddr kSecond = 0x80330100;
inline constexpr GuestAddr kThird = 0x80330200;
inline constexpr GuestAddr kStepFunctions = 0x80340000;  // the terrain-step table's functions
inline constexpr GuestAddr kProbeHook = 0x80340100;

objects::TypeDataRecord type_data(Guest& g, u16 type) {
    return g.view<objects::TypeDataRecord>(objects::kTypeDataTable + 24u * (type - objects::kFirstDataType));
}

struct CollisionBodyTest : ::testing::Test, TerrainFixture {
    std::vector<std::string> log;
    u32 alloc_calls = 0;
    u32 fail_alloc_at = 0;  // the low-heap allocation that fails (1 = the first), 0 = none

    CollisionBodyTest() {
        // The box loaders copy the type's first element, as the carrier code does.
        fx.fake(objects::fn::collision_record_load_box).will([this](Guest& guest, GuestAddr obj, GuestAddr word) {
            log.push_back("load_box");
            const GuestAddr record = guest.read_u32(word);
            guest.view<CollisionRecord>(record).set_box_source(kFirst);
            for (u32 i = 0; i < objects::kFirstElementSize; ++i) guest.write_u8(record + 4 + i, guest.read_u8(kFirst + i));
        });
        fx.fake(objects::fn::collision_record_load_carrier_box).will([this](Guest&, GuestAddr, GuestAddr) {
            log.push_back("load_carrier_box");
        });
        fx.fake_raw(core::fn::heap_alloc_low.vram, [this](Guest& guest) {
            if (++alloc_calls == fail_alloc_at) return kestro::set_reg_u32(*guest.ctx, kestro::kV0, 0);
            core::func_80064D1C(guest.rdram, guest.ctx);
        });
        for (u32 i = 0; i < 16; ++i) g.write_u32(engine::kTerrainStepTable + 4 * i, kStepFunctions + 0x10 * i);
        // Leave garbage in the heap, so that what the code clears is seen cleared.
        const GuestAddr dirty = fx.call(core::fn::heap_alloc_low, 0x1000u);
        for (u32 i = 0; i < 0x1000; i += 4) g.write_u32(dirty + i, 0xA5A5A5A5u);
        fx.call(core::fn::heap_free, dirty);
        alloc_calls = 0;
        baseline = heap_used();
    }
    u32 baseline = 0;  // what the heap holds before any body

    GameObject typed_object(u32 i, f32 sx = 1.0f, f32 sy = 1.0f, f32 sz = 1.0f) {
        const GameObject o = object(i, u32{kType} << 16 | i);
        o.set_scale(0, sx);
        o.set_scale(1, sy);
        o.set_scale(2, sz);
        return o;
    }
    // The type's three blocks: box (list requests 1, 0, 3), carrier box, and
    // the probes given as (x, y, z) triples followed by the terrain mode.
    void plant_blocks(bool box, bool carrier, const std::vector<s16>& probes, u16 mode) {
        const objects::TypeDataRecord t = type_data(g, kType);
        t.set_first_count(box ? 1 : 0);
        t.set_first(box ? kFirst : 0);
        g.write_u16(kFirst + 0x0C, 1);
        g.write_u16(kFirst + 0x0E, 0);
        g.write_u16(kFirst + 0x10, 3);
        t.set_second_count(carrier ? 1 : 0);
        t.set_second(carrier ? kSecond : 0);
        t.set_third_count(static_cast<s32>(probes.size() / 3) + 1);
        t.set_third(kThird);
        for (std::size_t i = 0; i < probes.size(); ++i)
            g.write_u16(kThird + 2 * static_cast<u32>(i), static_cast<u16>(probes[i]));
        g.write_u16(kThird + 2 * static_cast<u32>(probes.size()), mode);
    }
    CollisionBody body(const GameObject& o) { return g.view<CollisionBody>(o.body()); }
    CollisionRecord record(const GameObject& o) { return g.view<CollisionRecord>(body(o).record()); }
    std::vector<f32> floats(GuestAddr array, s32 n) {
        std::vector<f32> v;
        for (s32 i = 0; i < n; ++i) v.push_back(g.read_f32(array + 4 * static_cast<u32>(i)));
        return v;
    }
};

TEST_F(CollisionBodyTest, ATypeWithoutDataGetsAZeroedRecordWithItsScale) {
    const GameObject o = typed_object(0);
    ASSERT_EQ(fx.call(fn::object_collision_body_create, o.addr()), 1u);
    ASSERT_NE(o.body(), 0u);
    ASSERT_NE(body(o).record(), 0u);
    for (u32 i = 4; i < CollisionBody::kSize; ++i) EXPECT_EQ(g.read_u8(o.body() + i), 0u) << i;
    for (u32 i = 0; i < CollisionRecord::kSize; i += 4)
        EXPECT_EQ(g.read_u32(body(o).record() + i), i == CollisionRecord::scale_offset ? o.scale_addr(0) : 0u) << i;
    fx.call(objects::fn::object_collision_enable, o.addr());
    for (u32 n = 0; n < 4; ++n) EXPECT_EQ(collision_list(n).count(), 0) << "list " << n;
    EXPECT_TRUE(log.empty());
}

TEST_F(CollisionBodyTest, ThreeBlocksGiveBoxCarrierBoxAndProbes) {
    plant_blocks(true, true, {8, -16, 0, -4, 2, 6}, 0x0243);
    const GameObject o = typed_object(0, 2.0f, 0.5f, 1.0f);
    ASSERT_EQ(fx.call(fn::object_collision_body_create, o.addr()), 1u);
    const CollisionRecord r = record(o);
    EXPECT_EQ(log, (std::vector<std::string>{"load_box", "load_carrier_box"}));
    EXPECT_EQ(r.box_active(), 1u);
    EXPECT_EQ(r.is_carrier(), 1u);
    ASSERT_EQ(r.probe_count(), 2);  // the last element is the terrain mode
    EXPECT_EQ(r.probe_model(), kThird);
    EXPECT_EQ(floats(r.probe_x(), 2), (std::vector<f32>{16.0f, -8.0f}));
    EXPECT_EQ(floats(r.probe_y(), 2), (std::vector<f32>{-8.0f, 1.0f}));
    EXPECT_EQ(floats(r.probe_z(), 2), (std::vector<f32>{0.0f, 6.0f}));
    for (u32 i = 0; i < 2 * ProbeEntry::kSize; ++i) EXPECT_EQ(g.read_u8(r.probes() + i), 0u) << i;
    EXPECT_EQ(r.terrain_mode(), 0x0243u);
    EXPECT_EQ(r.terrain_step(), kStepFunctions + 0x30);
    EXPECT_EQ(r.terrain_step_alt(), kStepFunctions + 0x30);
    // The requests copied with the box enter the object into lists 0 and 3, the carrier into list 2.
    fx.call(objects::fn::object_collision_enable, o.addr());
    EXPECT_EQ(std::vector<s16>({collision_list(0).count(), collision_list(1).count(), collision_list(2).count(),
                                collision_list(3).count()}),
              (std::vector<s16>{1, 0, 1, 1}));
    // Freeing leaves the lists and gives every block back.
    const u32 before = heap_used();
    fx.call(fn::object_collision_body_free, o.addr());
    EXPECT_EQ(o.body(), 0u);
    for (u32 n = 0; n < 4; ++n) EXPECT_EQ(collision_list(n).count(), 0) << "list " << n;
    EXPECT_LT(heap_used(), before);
    EXPECT_EQ(heap_used(), baseline);
}

TEST_F(CollisionBodyTest, AFailedAllocationFreesEverythingAgain) {
    plant_blocks(true, false, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 0x0001);
    // Allocations in order: body, record, probe_x, probe_y, probe_z, probe entries.
    const char* names[] = {"body", "record", "probe_x", "probe_y", "probe_z", "probe entries"};
    for (u32 at = 1; at <= 6; ++at) {
        SCOPED_TRACE(names[at - 1]);
        const GameObject o = typed_object(at);
        alloc_calls = 0;
        fail_alloc_at = at;
        EXPECT_EQ(fx.call(fn::object_collision_body_create, o.addr()), 0u);
        EXPECT_EQ(o.body(), 0u);
        EXPECT_EQ(heap_used(), baseline);
        EXPECT_EQ(alloc_calls, at);
    }
    fail_alloc_at = 0;
    EXPECT_EQ(fx.call(fn::object_collision_body_create, typed_object(7).addr()), 1u);
}

TEST_F(CollisionBodyTest, AThirdBlockOfOneElementGivesNoProbes) {
    plant_blocks(false, false, {}, 0x0005);
    const GameObject o = typed_object(0);
    ASSERT_EQ(fx.call(fn::object_collision_body_create, o.addr()), 1u);
    EXPECT_EQ(record(o).probe_count(), 0);
    EXPECT_EQ(record(o).terrain_mode(), 0x0005u);
    EXPECT_EQ(record(o).terrain_step(), kStepFunctions + 0x50);
    fx.call(fn::object_collision_body_free, o.addr());
    EXPECT_EQ(heap_used(), baseline);
}

TEST_F(CollisionBodyTest, RenewalReplacesTheRecordAndNeedsABody) {
    const GameObject bare = typed_object(0);
    EXPECT_EQ(fx.call(fn::object_collision_body_renew, bare.addr()), 1u);
    EXPECT_EQ(bare.body(), 0u);
    EXPECT_EQ(heap_used(), baseline);

    const GameObject o = typed_object(1);
    ASSERT_EQ(fx.call(fn::object_collision_body_create, o.addr()), 1u);
    const GuestAddr old_record = body(o).record();
    body(o).set_terrain_layer(2);
    plant_blocks(true, false, {}, 0x0002);
    ASSERT_EQ(fx.call(fn::object_collision_body_renew, o.addr()), 1u);
    EXPECT_NE(body(o).record(), old_record);
    EXPECT_EQ(body(o).terrain_layer(), 2u);  // the body is not cleared
    EXPECT_EQ(record(o).box_active(), 1u);
    // The old record was not freed, as the game leaves it.
    EXPECT_TRUE(in_use(old_record));

    fail_alloc_at = alloc_calls + 1;
    EXPECT_EQ(fx.call(fn::object_collision_body_renew, o.addr()), 0u);
    EXPECT_EQ(o.body(), 0u);
}

TEST_F(CollisionBodyTest, DroppingTheRecordKeepsTheBody) {
    plant_blocks(true, false, {}, 0);
    const GameObject o = typed_object(0);
    ASSERT_EQ(fx.call(fn::object_collision_body_create, o.addr()), 1u);
    fx.call(objects::fn::object_collision_enable, o.addr());
    fx.call(fn::object_collision_record_drop, o.addr());
    EXPECT_NE(o.body(), 0u);
    EXPECT_EQ(body(o).record(), 0u);
    EXPECT_EQ(collision_list(0).count(), 0);
    // A second drop and the terrain callback find nothing to do.
    fx.call(fn::object_collision_record_drop, o.addr());
    fx.call(fn::object_collision_callback, o.addr());
    fx.call(fn::object_collision_body_free, o.addr());
    EXPECT_EQ(heap_used(), baseline);
}

TEST_F(CollisionBodyTest, SetUpFromTheTypeCopiesTheListRequests) {
    const GameObject bare = typed_object(0);
    fx.call(fn::object_collision_setup_from_type, bare.addr());  // no body: nothing happens

    plant_blocks(true, false, {4, 4, 4}, 0x0001);
    const GameObject o = typed_object(1);
    ASSERT_EQ(fx.call(fn::object_collision_body_create, o.addr()), 1u);
    const CollisionRecord r = record(o);
    r.set_list0_request(0);
    r.set_list3_request(0);
    r.set_box_active(0);
    g.write_u16(kFirst + 0x0E, 7);            // the type now asks for list 1 too
    g.write_u16(kThird + 6, 0x0004);          // and another terrain mode
    type_data(g, kType).set_second_count(1);  // and has a carrier box
    fx.call(fn::object_collision_setup_from_type, o.addr());
    EXPECT_EQ(r.list0_request(), 1);
    EXPECT_EQ(r.list1_request(), 7);
    EXPECT_EQ(r.list3_request(), 3);
    EXPECT_EQ(r.box_active(), 1u);
    EXPECT_EQ(r.is_carrier(), 1u);
    EXPECT_EQ(r.terrain_mode(), 0x0004u);
    EXPECT_EQ(r.terrain_step(), kStepFunctions + 0x40);
    EXPECT_EQ(r.terrain_step_alt(), kStepFunctions + 0x40);
    for (u32 n = 0; n < 4; ++n) EXPECT_EQ(collision_list(n).count(), 0) << "nothing is entered";
}

TEST_F(CollisionBodyTest, RescalingCompounds) {
    plant_blocks(false, false, {8, -16, 0}, 0);
    const GameObject o = typed_object(0, 2.0f, 2.0f, 2.0f);
    ASSERT_EQ(fx.call(fn::object_collision_body_create, o.addr()), 1u);
    fx.call(fn::collision_probes_rescale, o.addr());
    fx.call(fn::collision_probes_rescale, o.addr());
    const CollisionRecord r = record(o);
    EXPECT_EQ(floats(r.probe_x(), 1), std::vector<f32>{64.0f});  // model x 2, then x 4
    EXPECT_EQ(floats(r.probe_y(), 1), std::vector<f32>{-128.0f});
    // Scaling from the model starts again from the shorts.
    o.set_scale(0, 0.5f);
    fx.call(fn::collision_probes_scale_from_shorts, o.addr());
    EXPECT_EQ(floats(r.probe_x(), 1), std::vector<f32>{4.0f});
    EXPECT_EQ(floats(r.probe_y(), 1), std::vector<f32>{-32.0f});
}

TEST_F(CollisionBodyTest, StatusOneHundredThreeChoosesTheTerrainStep) {
    std::vector<std::pair<GuestAddr, u32>> hook_calls;
    fx.fake_raw(kProbeHook, [&](Guest& guest) {
        hook_calls.emplace_back(static_cast<u32>(guest.ctx->r[kestro::kA0]), static_cast<u32>(guest.ctx->r[kestro::kA1]));
    });
    const struct {
        const char* what;
        u16 setup_flags;
        GuestAddr hook_word;
        GuestAddr step;
        std::size_t hook_calls;
    } cases[] = {
        {"0x200 asks the object and leaves the step", 0x0300, kProbeHook, 0, 1},
        {"0x200 without a function asks nobody", 0x0200, 0, 0, 0},
        {"0x100 clears the step", 0x0100, kProbeHook, 0, 0},
        {"neither takes the table's step", 0x0000, kProbeHook, kStepFunctions + 0x60, 0},
    };
    plant_blocks(true, false, {1, 1, 1}, 0x0016);
    u32 i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g.write_u16(kFirst + 0x1C - 4, c.setup_flags);  // copied to record +0x1C with the box
        const GameObject o = typed_object(i++);
        o.set_status(engine::kStatusProbeSetup);
        o.set_probe_setup_hook(c.hook_word);
        const std::size_t calls_before = hook_calls.size();
        ASSERT_EQ(fx.call(fn::object_collision_body_create, o.addr()), 1u);
        EXPECT_EQ(record(o).setup_flags(), c.setup_flags);
        EXPECT_EQ(record(o).terrain_step(), c.step);
        EXPECT_EQ(record(o).terrain_step_alt(), kStepFunctions + 0x60);
        ASSERT_EQ(hook_calls.size() - calls_before, c.hook_calls);
        if (c.hook_calls != 0) {
            EXPECT_EQ(hook_calls.back(), std::make_pair(o.addr(), u32{103}));
        }
    }
}

TEST_F(CollisionBodyTest, FreeingProbesSkipsAMissingArray) {
    plant_blocks(false, false, {1, 2, 3, 4, 5, 6}, 0);
    const GameObject o = typed_object(0);
    ASSERT_EQ(fx.call(fn::object_collision_body_create, o.addr()), 1u);
    const CollisionRecord r = record(o);
    fx.call(fn::probe_floats_free, o.body(), 1);
    EXPECT_EQ(r.probe_y(), 0u);
    auto& frees = fx.fake(core::fn::heap_free);
    const std::vector<GuestAddr> arrays{r.probe_x(), r.probe_z(), r.probes()};
    fx.call(fn::collision_probes_free, o.body());
    std::vector<GuestAddr> freed;
    for (const auto& [p] : frees.calls()) freed.push_back(p);
    EXPECT_EQ(freed, arrays);
    EXPECT_EQ(r.probe_x() | r.probe_y() | r.probe_z() | r.probes(), 0u);
    EXPECT_EQ(r.probe_count(), 2);
}

// --- the probe refresh ---------------------------------------------------------

struct ProbeRefreshTest : CollisionBodyTest {
    GameObject o = typed_object(0);
    std::vector<GuestAddr> mirrored;  // objects whose frame is mirrored

    ProbeRefreshTest() {
        fx.fake(objects::fn::object_frame_is_mirrored).will([this](Guest&, GuestAddr obj) -> u32 {
            return std::find(mirrored.begin(), mirrored.end(), obj) != mirrored.end() ? 1 : 0;
        });
        g.set(engine::kFetchMirroredFactor, -1.0f);
        g.set(engine::kFetchPlainFactor, 1.0f);
        plant_grid(8, 8);
        // Probes at (8, 0), (0, -16) and (-8, 0), model order.
        plant_blocks(false, false, {8, 0, 0, 0, -16, 0, -8, 0, 0}, 0);
        EXPECT_EQ(fx.call(fn::object_collision_body_create, o.addr()), 1u);
        o.set_pos(0, 40.0f);
        o.set_pos(1, 40.0f);
        map_object().set_world_pos(2, 100.0f);
        o.set_pos(2, 100.0f);
        for (s32 y = 0; y < 8; ++y)
            for (s32 x = 0; x < 8; ++x) set_cell(x, y, static_cast<u16>(0x0100 * y + x));
    }
    ProbeEntry entry(u32 i) { return g.view<ProbeEntry>(record(o).probes(), i); }
    std::vector<u16> tiles() { return {entry(0).tile(), entry(1).tile(), entry(2).tile()}; }
    // Refreshes the probes by both roads: the point sampler and the rectangle fetch.
    void refresh(bool by_rectangle) {
        if (by_rectangle) fx.call(fn::object_probe_at_world_position, o.addr(), o.body());
        else fx.call(fn::object_update_terrain_probes, o.addr(), o.body());
    }
};

TEST_F(ProbeRefreshTest, ProbesSampleTheTilesUnderTheirPoints) {
    for (const bool by_rectangle : {false, true}) {
        SCOPED_TRACE(by_rectangle ? "rectangle fetch" : "point sampler");
        mirrored.clear();
        refresh(by_rectangle);
        // (48, 40), (40, 24), (32, 40): tiles (3, 2), (2, 1), (2, 2).
        EXPECT_EQ(tiles(), (std::vector<u16>{0x0203, 0x0102, 0x0202}));
        mirrored.push_back(o.addr());
        refresh(by_rectangle);
        EXPECT_EQ(tiles(), (std::vector<u16>{0x0202, 0x0102, 0x0203}));
    }
}

TEST_F(ProbeRefreshTest, OnlyObjectsWithinTheDepthBandAreProbed) {
    const struct {
        f32 z;
        bool probed;
    } cases[] = {{110.0f, true}, {90.0f, true}, {110.01f, false}, {89.99f, false}};
    for (const bool by_rectangle : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.z << (by_rectangle ? " rectangle" : " point"));
            entry(0).set_tile(0x1234);
            o.set_pos(2, c.z);
            refresh(by_rectangle);
            EXPECT_EQ(entry(0).tile(), c.probed ? 0x0203u : 0xFFFFu);
            EXPECT_EQ(entry(2).tile(), c.probed ? 0x0202u : 0xFFFFu);
        }
}

TEST_F(ProbeRefreshTest, WithoutAReferenceObjectEveryProbeReadsNoTile) {
    for (const bool by_rectangle : {false, true}) {
        g.write_u32(kActiveEntries + 4, 0);
        entry(1).set_tile(0x0001);
        refresh(by_rectangle);
        EXPECT_EQ(tiles(), (std::vector<u16>{0xFFFF, 0xFFFF, 0xFFFF}));
    }
}

TEST_F(ProbeRefreshTest, ARefreshMovesHitIntoHitBefore) {
    for (const bool by_rectangle : {false, true})
        for (const u8 hit : {u8{0}, u8{1}}) {
            for (u32 i = 0; i < 3; ++i) {
                entry(i).set_hit(hit);
                entry(i).set_hit_before(static_cast<u8>(1 - hit));
                entry(i).set_push_x(3.0f);
                entry(i).set_push_y(-2.0f);
            }
            refresh(by_rectangle);
            for (u32 i = 0; i < 3; ++i) {
                EXPECT_EQ(entry(i).hit_before(), hit);
                EXPECT_EQ(entry(i).hit(), 0u);
                EXPECT_EQ(entry(i).push_x(), 0.0f);
                EXPECT_EQ(entry(i).push_y(), 0.0f);
            }
        }
}

// The point sampler's probes see class-5 tiles as class 0 (the rectangle
// fetch strips the class only for objects in status 103 or 104).
TEST_F(ProbeRefreshTest, ClassFiveTilesAreSeenAsClassZero) {
    const struct {
        u16 cell, tile;
    } cases[] = {{0x2C41, 0x0441}, {0x2800, 0x0000}, {0x3041, 0x3041}, {0x2F3F, 0x073F}, {0x27FF, 0x0000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        set_cell(3, 2, c.cell);
        refresh(false);
        EXPECT_EQ(entry(0).tile(), c.tile);
    }
}

TEST_F(ProbeRefreshTest, TheStepsRefreshThenHandOverToTheTerrainStep) {
    std::vector<std::string> steps;
    fx.fake(fn::terrain_step_floor_probe0).will([&](Guest&, GuestAddr obj) {
        steps.push_back("floor_probe0 " + std::to_string(entry(0).tile()) + (obj == o.addr() ? "" : " ?"));
    });
    fx.fake(fn::terrain_step_with_responses).will([&](Guest&, GuestAddr) {
        steps.push_back("responses " + std::to_string(entry(1).tile()));
    });
    fx.fake(fn::terrain_step_with_reflection).will([&](Guest&, GuestAddr) {
        steps.push_back("reflection " + std::to_string(entry(2).tile()));
    });
    for (const GuestAddr step :
         {fn::collision_step_floor_probes.vram, fn::collision_step_probes.vram, fn::collision_step_probes_reflect.vram}) {
        for (u32 i = 0; i < 3; ++i) entry(i).set_tile(0);
        fx.call_vram<void(GuestAddr)>(step, o.addr());
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"floor_probe0 515", "responses 258", "reflection 514"}));

    // The callback runs the record's terrain step, when there is one.
    record(o).set_terrain_step(fn::collision_step_probes.vram);
    fx.call(fn::object_collision_callback, o.addr());
    EXPECT_EQ(steps.size(), 4u);
    record(o).set_terrain_step(0);
    fx.call(fn::object_collision_callback, o.addr());
    fx.call(fn::object_collision_callback, object(5, 0x40100005).addr());
    EXPECT_EQ(steps.size(), 4u);
}

}  // namespace
