// Probe handlers and probe calls: which probe tiles get a call, the world
// position on the caller's frame, the handlers' writes around their push-outs,
// applying a stored push, and the cancel and drop functions.
#include <gtest/gtest.h>

#include <bit>
#include <tuple>
#include <vector>

#include "game/engine/functions.h"
#include "game/engine/probe_calls.h"
#include "game/engine/probe_pushout.h"
#include "game/objects/transforms.h"
#include "probe_fixture.h"

namespace {

using namespace engine_test;
namespace fn = game::engine::fn;
using game::testing::GuestFixture;

u32 bits(f32 v) { return std::bit_cast<u32>(v); }

// A handler as the probe callers call it.
constinit game::Callee<0x80370000u, void(GuestAddr, u32, u32, GuestAddr)> handler{};
constexpr GuestAddr kRecordV = 0x80360700;  // a record laid out like a probe entry

struct ProbeCallTest : ::testing::Test, ProbeFixture {
    u32 world_positions = 0;
    std::vector<std::vector<f32>> seen_world;  // what W held at each handler call
    game::testing::Fake<void(GuestAddr, u32, u32, GuestAddr)>& handled = fx.fake(handler);

    ProbeCallTest() {
        fx.fake_raw(objects::fn::object_get_world_position.vram, [this](Guest& guest) {
            ++world_positions;
            objects::func_80047AB8(guest.rdram, guest.ctx);
        });
        handled.will([this](Guest& guest, GuestAddr, u32, u32, GuestAddr w) {
            if (on_stack(w)) seen_world.push_back({guest.read_f32(w), guest.read_f32(w + 4), guest.read_f32(w + 8)});
        });
        obj.set_pos(0, 100.0f);
        obj.set_pos(1, 50.0f);
        obj.set_pos(2, 3.0f);
    }
    // Each caller that checks the probe's tile, with probe 2.
    void call_all_checking() {
        fx.call(fn::terrain_probe_call, obj.addr(), 2, handler.vram, 1.5f);
        fx.call(fn::terrain_probe_call_alt, obj.addr(), 2, handler.vram, 1.5f);
        fx.call(fn::terrain_probe_call_with_entry, obj.addr(), 2, handler.vram);
        fx.call(fn::terrain_probe_call_then_push, obj.addr(), 2, handler.vram);
    }
    static bool on_stack(GuestAddr w) { return w < GuestFixture::kStackPointer && w >= GuestFixture::kStackPointer - 0x100; }
};

TEST_F(ProbeCallTest, TilesThatTakeNoPartInCollisionGetNoCall) {
    for (const u16 tile : {u16{0x0000}, u16{0xFFFF}, u16{0x3801}, u16{0x3F01}, u16{0x4001}, u16{0x4701}}) {
        SCOPED_TRACE(tile);
        probe(2).set_tile(tile);
        probe(2).set_hit(1);
        probe(2).set_push_x(5.0f);
        call_all_checking();
        EXPECT_EQ(handled.call_count(), 0u);
        EXPECT_EQ(world_positions, 0u);
        EXPECT_EQ(obj.pos(0), 100.0f);
    }
    for (const u16 tile : {u16{0x0101}, u16{0x2805}, u16{0x3001}, u16{0x4801}}) {
        SCOPED_TRACE(tile);
        probe(2).set_tile(tile);
        probe(2).set_hit(0);
        const std::size_t before = handled.call_count();
        call_all_checking();
        EXPECT_EQ(handled.call_count(), before + 4);
    }
}

TEST_F(ProbeCallTest, TheHandlerGetsTheArgumentAndTheWorldPositionOnTheCallersFrame) {
    probe(2).set_tile(0x0101);
    fx.call(fn::terrain_probe_call, obj.addr(), 2, handler.vram, 1.5f);
    fx.call(fn::terrain_probe_call_alt, obj.addr(), 2, handler.vram, -2.0f);
    fx.call(fn::terrain_probe_call_with_entry, obj.addr(), 2, handler.vram);
    probe(2).set_tile(0xFFFF);  // no check
    fx.call(fn::object_call_with_world_position, obj.addr(), 0x1234u, handler.vram, 0xABCDu);
    fx.call(fn::object_call_with_world_position_alt, obj.addr(), 0x5678u, handler.vram, 0xEF01u);
    ASSERT_EQ(handled.call_count(), 5u);
    const std::vector<std::tuple<u32, u32>> expected = {
        {2, bits(1.5f)}, {2, bits(-2.0f)}, {2, probe(2).addr()}, {0x1234, 0xABCD}, {0x5678, 0xEF01}};
    for (std::size_t i = 0; i < 5; ++i) {
        const auto& [o, a1, a2, w] = handled.calls()[i];
        EXPECT_EQ(o, obj.addr());
        EXPECT_EQ(std::make_tuple(a1, a2), expected[i]) << i;
        EXPECT_TRUE(on_stack(w)) << std::hex << w;
        EXPECT_EQ(seen_world[i], (std::vector<f32>{100.0f, 50.0f, 3.0f}));
    }
    EXPECT_EQ(world_positions, 5u);
}

TEST_F(ProbeCallTest, ThePushCallersApplyTheStoredPushAfterTheHandler) {
    probe(2).set_push_x(3.0f);
    probe(2).set_push_y(-2.0f);
    probe(2).set_hit(1);
    // No probing tile: only the unchecked caller calls, and an old push still applies.
    probe(2).set_tile(0xFFFF);
    fx.call(fn::terrain_probe_call_then_push, obj.addr(), 2, handler.vram);
    EXPECT_EQ(obj.pos(0), 100.0f);
    fx.call(fn::call_then_probe_push, obj.addr(), 2, handler.vram);
    EXPECT_EQ(std::make_pair(obj.pos(0), obj.pos(1)), std::make_pair(103.0f, 48.0f));
    probe(2).set_tile(0x0101);
    fx.call(fn::terrain_probe_call_then_push, obj.addr(), 2, handler.vram);
    EXPECT_EQ(std::make_pair(obj.pos(0), obj.pos(1)), std::make_pair(106.0f, 46.0f));
    ASSERT_EQ(handled.call_count(), 2u);
    for (const auto& [o, a1, a2, w] : handled.calls()) {
        EXPECT_EQ(std::make_tuple(o, a1), std::make_tuple(obj.addr(), 2u));
        EXPECT_EQ(a2, handler.vram);  // left as it was
    }
    EXPECT_EQ(world_positions, 0u);
}

TEST_F(ProbeCallTest, EveryPushWhileHitIsSetMovesTheObjectAgain) {
    probe(1).set_push_x(0.5f);
    probe(1).set_push_y(1.25f);
    probe(1).set_hit(0);
    fx.call(fn::terrain_probe_push, obj.addr(), 1);
    EXPECT_EQ(std::make_pair(obj.pos(0), obj.pos(1)), std::make_pair(100.0f, 50.0f));
    probe(1).set_hit(3);
    fx.call(fn::terrain_probe_push, obj.addr(), 1);
    fx.call(fn::terrain_probe_push, obj.addr(), 1);
    EXPECT_EQ(std::make_pair(obj.pos(0), obj.pos(1)), std::make_pair(101.0f, 52.5f));
    EXPECT_EQ(probe(1).hit(), 3u);
}

TEST_F(ProbeCallTest, CancelsNeedHitAndDropsDoNotBothClearOnlyWithoutTheFlag) {
    struct Case {
        const char* name;
        u32 vram;
        bool needs_hit;
        u16 flag;
        bool vertical;
    };
    const Case cases[] = {
        {"cancel vertical", fn::probe_cancel_vertical_push.vram, true, 0x0200, true},
        {"drop vertical", fn::probe_drop_vertical_push.vram, false, 0x0200, true},
        {"cancel horizontal", fn::probe_cancel_horizontal_push.vram, true, 0x0100, false},
        {"cancel horizontal alt", fn::probe_cancel_horizontal_push_alt.vram, true, 0x0100, false},
        {"drop horizontal", fn::probe_drop_horizontal_push.vram, false, 0x0100, false},
        {"drop horizontal alt", fn::probe_drop_horizontal_push_alt.vram, false, 0x0100, false},
    };
    for (const Case& c : cases)
        for (const u8 hit : {u8{0}, u8{1}})
            for (const u16 tile : {u16{0x0001}, static_cast<u16>(c.flag | 1), u16{0x0701}}) {
                SCOPED_TRACE(::testing::Message() << c.name << " hit " << int{hit} << " tile " << std::hex << tile);
                probe(1).set_tile(tile);
                probe(1).set_hit(hit);
                probe(1).set_push_x(4.0f);
                probe(1).set_push_y(-4.0f);
                fx.call_vram<void(GuestAddr, s32)>(c.vram, obj.addr(), 1);
                const bool clears = (tile & c.flag) == 0 && (hit != 0 || !c.needs_hit);
                EXPECT_EQ(probe(1).hit(), clears ? 0u : hit);
                EXPECT_EQ(probe(1).push_x(), clears && !c.vertical ? 0.0f : 4.0f);
                EXPECT_EQ(probe(1).push_y(), clears && c.vertical ? 0.0f : -4.0f);
            }
}

// The handlers with their push-outs replaced: what each passes and where it
// writes the result (the probe's own entry, or V).
TEST_F(ProbeCallTest, HandlersStoreTheirPushOutsResult) {
    using PushFake = game::testing::Fake<f32(GuestAddr, s32, GuestAddr)>;
    using WallFake = game::testing::Fake<f32(GuestAddr, s32, f32, GuestAddr)>;
    PushFake* pushes[] = {&fx.fake(fn::probe_push_down),  &fx.fake(fn::probe_push_up_sloped),
                          &fx.fake(fn::probe_push_up),    &fx.fake(fn::probe_push_right_flagged),
                          &fx.fake(fn::probe_push_right), &fx.fake(fn::probe_push_left_flagged),
                          &fx.fake(fn::probe_push_left)};
    for (std::size_t i = 0; i < std::size(pushes); ++i) pushes[i]->returns(static_cast<f32>(i) + 0.75f);
    WallFake& wall_right = fx.fake(fn::probe_wall_test_right).returns(1.0f);
    WallFake& wall_left = fx.fake(fn::probe_wall_test_left).returns(-1.0f);
    constexpr GuestAddr kW = 0x80360800;
    struct Case {
        const char* name;
        u32 vram;
        int push;  // index in pushes, -1 right wall, -2 left wall
        bool to_v;
        f32 x, y;  // expected, with the argument 2.0
    };
    const Case cases[] = {
        {"down", fn::probe_handler_push_down.vram, 0, false, 0.0f, 2.0f + 0.75f},
        {"down to", fn::probe_handler_push_down_to.vram, 0, true, 0.0f, 0.75f},
        {"up sloped", fn::probe_handler_push_up_sloped.vram, 1, false, 0.0f, 2.0f + 1.75f},
        {"up to", fn::probe_handler_push_up_to.vram, 2, true, 0.0f, 2.75f},
        {"right flagged", fn::probe_handler_push_right_flagged.vram, 3, false, 2.0f + 3.75f, 0.0f},
        {"wall right", fn::probe_handler_wall_test_right.vram, -1, false, 1.0f, 0.0f},
        {"right to", fn::probe_handler_push_right_to.vram, 4, true, 4.75f, 0.0f},
        {"left flagged", fn::probe_handler_push_left_flagged.vram, 5, false, 2.0f + 5.75f, 0.0f},
        {"wall left", fn::probe_handler_wall_test_left.vram, -2, false, -1.0f, 0.0f},
        {"left to", fn::probe_handler_push_left_to.vram, 6, true, 6.75f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const GuestAddr at : {probe(3).addr(), kRecordV}) {
            g.write_f32(at + 4, 9.0f);
            g.write_f32(at + 8, 9.0f);
        }
        const u32 a2 = c.to_v ? kRecordV : bits(2.0f);
        fx.call_vram<void(GuestAddr, s32, u32, GuestAddr)>(c.vram, obj.addr(), 3, a2, kW);
        const GuestAddr written = c.to_v ? kRecordV : probe(3).addr();
        const GuestAddr untouched = c.to_v ? probe(3).addr() : kRecordV;
        EXPECT_EQ(std::make_pair(g.read_f32(written + 4), g.read_f32(written + 8)), std::make_pair(c.x, c.y));
        EXPECT_EQ(std::make_pair(g.read_f32(untouched + 4), g.read_f32(untouched + 8)), std::make_pair(9.0f, 9.0f));
        if (c.push >= 0) {
            ASSERT_FALSE(pushes[c.push]->calls().empty());
            EXPECT_EQ(pushes[c.push]->calls().back(), std::make_tuple(obj.addr(), 3, kW));
        } else {
            const WallFake& wall = c.push == -1 ? wall_right : wall_left;
            ASSERT_FALSE(wall.calls().empty());
            EXPECT_EQ(wall.calls().back(), std::make_tuple(obj.addr(), 3, 2.0f, kW));
        }
    }
}

TEST_F(ProbeCallTest, AFloorHandlerOnAFreePixelStoresItsArgumentAndKeepsHit) {
    plant_grid(2, 2);
    set_cell(0, 0, 0x0106);  // shape 6 is free
    for (const u8 hit : {u8{0}, u8{1}}) {
        set_probe(0, -95.5f, -40.5f, 0x0106);
        probe(0).set_hit(hit);
        probe(0).set_push_x(3.0f);
        fx.call(fn::terrain_probe_call, obj.addr(), 0, fn::probe_handler_push_down.vram, 2.0f);
        EXPECT_EQ(probe(0).push_y(), 2.0f);
        EXPECT_EQ(probe(0).push_x(), 0.0f);
        EXPECT_EQ(probe(0).hit(), hit);
    }
}

TEST_F(ProbeCallTest, TheToHandlersWriteTheEntryTheyAreGivenThroughTheCaller) {
    plant_grid(2, 3);
    set_cell(1, 2, 0x0101);
    set_shape(1, column_shape(3, 5, 9));
    set_probe(0, 19.5f - 100.0f, 37.25f - 50.0f, 0x0101);
    probe(0).set_push_x(9.0f);
    fx.call(fn::terrain_probe_call_with_entry, obj.addr(), 0, fn::probe_handler_push_down_to.vram);
    EXPECT_EQ(std::make_pair(probe(0).push_x(), probe(0).push_y()), std::make_pair(0.0f, 4.75f));
    EXPECT_EQ(probe(0).hit(), 1u);
}

// Every function of the tile dispatch, scans, push-outs, handlers and calls
// is in the engine's table (the sizes are checked against the next function).
TEST(ProbeSectionRows, EveryVramIsRegistered) {
    EXPECT_EQ(game::testing::unregistered(
                  engine::section0_functions(),
                  {0x8004A924, 0x8004A930, 0x8004A940, 0x8004A950, 0x8004A960, 0x8004A97C, 0x8004A9C4, 0x8004AD9C,
                   0x8004AF8C, 0x8004B154, 0x8004B3F8, 0x8004B79C, 0x8004BA14, 0x8004BBD4, 0x8004BDA4, 0x8004BF6C,
                   0x8004C13C, 0x8004C318, 0x8004C4D0, 0x8004C67C, 0x8004C834, 0x8004C9F4, 0x8004CC28, 0x8004CE68,
                   0x8004CEC4, 0x8004CEF8, 0x8004CF54, 0x8004CF88, 0x8004CFE4, 0x8004D038, 0x8004D06C, 0x8004D0C8,
                   0x8004D11C, 0x8004D150, 0x8004D1F0, 0x8004D23C, 0x8004D2DC, 0x8004D328, 0x8004D3C4, 0x8004D414,
                   0x8004D470, 0x8004D4C0, 0x8004D51C, 0x8004D56C, 0x8004D5C8, 0x8004D618, 0x8004D698}),
              std::vector<u32>{});
}

}  // namespace
