// Tile behaviour: the handler table's dispatch by group and kind, the angle
// handlers, and the tile reaction that scales and pushes the next move by
// the reaction tables (classes beyond the tables read the data behind them).
#include <gtest/gtest.h>

#include <vector>

#include "game/engine/tile_dispatch.h"
#include "probe_fixture.h"

namespace {

using namespace engine_test;
namespace fn = game::engine::fn;
using objects::MotionBlock;

constexpr GuestAddr kHandlers = 0x80370000;  // 16 stand-in handlers, 16 bytes apart

struct TileDispatchTest : ::testing::Test, ProbeFixture {
    std::vector<std::pair<u32, u32>> handled;  // (handler word, a0)

    TileDispatchTest() {
        for (u32 w = 0; w < 16; ++w) {
            g.write_u32(engine::kTileHandlerTable + 4 * w, kHandlers + 16 * w);
            fx.fake_raw(kHandlers + 16 * w, [this, w](Guest& guest) {
                handled.emplace_back(w, static_cast<u32>(guest.ctx->r[kestro::kA0]));
                game::abi::write_result<f32>(*guest.ctx, static_cast<f32>(w) + 0.5f);
            });
        }
        // The reaction tables and the ROM data behind them: the float of word i is 1 + i / 256.
        for (u32 i = 0; i < 200; ++i) g.write_f32(engine::kReactScaleX + 4 * i, 1.0f + static_cast<f32>(i) / 256.0f);
        g.set(engine::kReactAngleUpper, 45.0f);
        g.set(engine::kReactAngleLower, -45.0f);
    }
    // The float the game reads at word `i` after the first table's start.
    static f32 word(u32 i) { return 1.0f + static_cast<f32>(i) / 256.0f; }
    MotionBlock motion() { return obj.motion(); }
    void reset_move(f32 angle) {
        for (u32 i = 0; i < 3; ++i) {
            motion().set_move_scale(i, 2.0f);
            motion().set_move_add(i, 0.25f);
        }
        motion().set_ground_angle(angle);
    }
    std::vector<f32> move() {
        const MotionBlock m = motion();
        return {m.move_scale(0), m.move_scale(1), m.move_scale(2), m.move_add(0), m.move_add(1), m.move_add(2)};
    }
};

TEST_F(TileDispatchTest, TheHandlerIsWordFourTimesGroupPlusKind) {
    struct Case {
        u32 code;
        s32 group;
        u32 word;
    };
    const Case cases[] = {{0x00C5, 1, 7}, {0x0047, 0, 1}, {0x0012, 2, 8}, {0x0180, 3, 14}, {0x12345, 3, 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        handled.clear();
        EXPECT_EQ(fx.call(fn::tile_code_dispatch, c.code, c.group), static_cast<f32>(c.word) + 0.5f);
        EXPECT_EQ(handled, (std::vector<std::pair<u32, u32>>{{c.word, c.code & 0xFFFF}}));
    }
}

TEST_F(TileDispatchTest, TheAngleHandlersGiveTheirAnglesAndTheTablesEntry) {
    for (u32 i = 0; i < 64; ++i) g.write_f32(engine::kTileAngleTable + 4 * i, static_cast<f32>(i) * 2.0f);
    EXPECT_EQ(fx.call(fn::tile_angle_from_table, 0x0047u), 14.0f);
    EXPECT_EQ(fx.call(fn::tile_angle_from_table, 0xFFC7u), 14.0f);
    EXPECT_EQ(fx.call(fn::tile_angle_zero, 0x0047u), 0.0f);
    EXPECT_EQ(fx.call(fn::tile_angle_180, 0x0047u), 180.0f);
    EXPECT_EQ(fx.call(fn::tile_angle_minus_90, 0x0047u), -90.0f);
    EXPECT_EQ(fx.call(fn::tile_angle_90, 0x0047u), 90.0f);
    // Through the table, as the push-outs ask for a tile's angle.
    g.write_u32(engine::kTileHandlerTable + 4 * 1, fn::tile_angle_from_table.vram);
    EXPECT_EQ(fx.call(fn::tile_code_dispatch, 0x0047u, 0), 14.0f);
}

TEST_F(TileDispatchTest, NoTileAndClasses7And8LeaveTheObjectAlone) {
    auto& sin = fx.fake(core::fn::sin_deg);
    for (const u32 code : {0x0000u, 0xFFFFu, 0x3A00u, 0x3F12u, 0x4100u, 0x4712u, 0x13A00u}) {
        SCOPED_TRACE(code);
        reset_move(60.0f);
        fx.call(fn::object_react_to_tile, obj.addr(), kBody, code, 0);
        EXPECT_EQ(move(), (std::vector<f32>{2.0f, 2.0f, 2.0f, 0.25f, 0.25f, 0.25f}));
    }
    EXPECT_EQ(sin.call_count(), 0u);
}

// Words of the tables: x factor [row][in_class2][class] at 0, y and z factor
// 68 words on, push [level][class] 136 words on; 17 classes per line.
TEST_F(TileDispatchTest, TheTilesClassRowAndGroundAngleSelectTheFactorsAndThePush) {
    struct Case {
        u32 code;
        s32 row;
        u8 in_class2;
        f32 angle;
        u32 line;   // row * 2 + in_class2
        u32 level;  // 1 within the angle bounds
    };
    const Case cases[] = {
        {0x0812, 0, 0, 0.0f, 0, 1},    // class 1
        {0x1812, 1, 0, 45.0f, 2, 1},   // class 3, the upper bound itself
        {0x2012, 0, 1, -45.0f, 1, 1},  // class 4, the lower bound
        {0x8012, 1, 1, 60.0f, 3, 0},   // class 16
        {0x2812, 0, 0, -50.0f, 0, 0},  // class 5
        {0xA012, 1, 1, 0.0f, 3, 1},    // class 20: beyond the tables, read as the game does
        {0xF812, 1, 1, 90.0f, 3, 0},   // class 31
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const u32 cls = c.code >> 11;
        g.view<engine::CollisionBody>(kBody).set_in_class2(c.in_class2);
        reset_move(c.angle);
        fx.call(fn::object_react_to_tile, obj.addr(), kBody, c.code, c.row);
        const f32 s = c.level == 1 ? 1.0f : host_sin(c.angle);
        const f32 x = word(c.line * 17 + cls), yz = word(68 + c.line * 17 + cls);
        EXPECT_EQ(move(), (std::vector<f32>{x * 2.0f, 2.0f * yz, yz * 2.0f, word(136 + c.level * 17 + cls) * s + 0.25f,
                                            0.25f, 0.25f}));
    }
}

TEST_F(TileDispatchTest, TwoReactionsBeforeAMoveMultiplyTwice) {
    reset_move(0.0f);
    fx.call(fn::object_react_to_tile, obj.addr(), kBody, 0x0812u, 0);
    fx.call(fn::object_react_to_tile, obj.addr(), kBody, 0x0812u, 0);
    const f32 x = word(1), yz = word(68 + 1), push = word(136 + 17 + 1);
    EXPECT_EQ(move(),
              (std::vector<f32>{x * (x * 2.0f), 2.0f * yz * yz, yz * (yz * 2.0f), push + (push + 0.25f), 0.25f, 0.25f}));
}

}  // namespace
