// Banded texture drawing and the queue-name registry.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "display_list.h"
#include "game/gfx/functions.h"
#include "game/testing/fixture.h"

namespace {

using namespace game;
using namespace game::gfx;
using namespace game::gfx::testing;

using Load = std::tuple<GuestAddr, u32, u32, s32, s32, u32>;  // image, format, size, width, rows, palette
using Quad = std::tuple<s32, s32, s32, s32>;                  // x, y, width, height

struct BandedTest : DrawingTest {
    using LoadFake = game::testing::Fake<void(GuestAddr, GuestAddr, u32, u32, s32, s32, u32)>;
    using QuadFake = game::testing::Fake<void(GuestAddr, s32, s32, s32, s32)>;
    LoadFake* load = nullptr;
    QuadFake* quad = nullptr;

    // The callees are stand-ins, put in place after the library's own functions.
    BandedTest() {
        load = &fx.fake(fn::gfx_load_texture_if_changed);
        quad = &fx.fake(fn::tex_quad_draw);
    }
    std::vector<Load> loads() const {
        std::vector<Load> out;
        for (const auto& [cursor, image, format, size, width, rows, palette] : load->calls())
            out.emplace_back(image, format, size, width, rows, palette);
        return out;
    }
    std::vector<Quad> quads() const {
        std::vector<Quad> out;
        for (const auto& [cursor, x, y, w, h] : quad->calls()) out.emplace_back(x, y, w, h);
        return out;
    }
};

TEST_F(BandedTest, TallImagesAreDrawnInBandsThatShareARow) {
    // 320 x 20 colour-indexed 8-bit: 320 row bytes, 6 rows per band.
    fx.call(fn::texture_draw_banded, kCursor, kImage, 2u, 1u, 320, 20, 7, 30);
    EXPECT_EQ(loads(), (std::vector<Load>{{kImage, 2, 1, 320, 6, 0},
                                          {kImage + 1600, 2, 1, 320, 6, 0},
                                          {kImage + 3200, 2, 1, 320, 6, 0},
                                          {kImage + 4800, 2, 1, 320, 5, 0}}));
    EXPECT_EQ(quads(), (std::vector<Quad>{{7, 30, 319, 5}, {7, 35, 319, 5}, {7, 40, 319, 5}, {7, 45, 319, 4}}));
}

TEST_F(BandedTest, BandsOfA16BitImageStartAtTheRowsThatTheBudgetGives) {
    // 64 x 64 16-bit: 128 row bytes, 32 rows per band.
    fx.call(fn::texture_draw_banded, kCursor, kImage, 0u, 2u, 64, 64, 0, 0);
    EXPECT_EQ(loads(),
              (std::vector<Load>{
                  {kImage, 0, 2, 64, 32, 0}, {kImage + 31 * 128, 0, 2, 64, 32, 0}, {kImage + 62 * 128, 0, 2, 64, 2, 0}}));
    EXPECT_EQ(quads(), (std::vector<Quad>{{0, 0, 63, 31}, {0, 31, 63, 31}, {0, 62, 63, 1}}));
}

TEST_F(BandedTest, AnImageWithinTheBudgetIsOneQuadOfItsFullSize) {
    fx.call(fn::texture_draw_banded, kCursor, kImage, 2u, 1u, 64, 20, 3, 4);
    EXPECT_EQ(loads(), (std::vector<Load>{{kImage, 2, 1, 64, 20, 0}}));
    EXPECT_EQ(quads(), (std::vector<Quad>{{3, 4, 64, 20}}));
    // The callees append through a copy of the cursor that is stored back.
    EXPECT_EQ(g.read_u32(kCursor), kList);
}

TEST_F(BandedTest, ImagesWhoseRowsTakeMoreThanHalfTheBudgetAreNotDrawn) {
    const struct {
        u32 format, size;
        s32 width, height;
    } cases[] = {{2, 1, 1100, 4}, {0, 2, 1100, 3}, {0, 3, 2000, 2}};
    for (const auto& c : cases) {
        fx.call(fn::texture_draw_banded, kCursor, kImage, c.format, c.size, c.width, c.height, 0, 0);
        EXPECT_TRUE(loads().empty()) << c.width;
        EXPECT_TRUE(quads().empty()) << c.width;
        EXPECT_EQ(g.read_u32(kCursor), kList);
    }
}

TEST_F(BandedTest, TheQueueRegistryHoldsAHundredNames) {
    EXPECT_EQ(fx.call(fn::debug_queue_name, 0x8010D850u), kUnnamedQueue);
    for (u32 i = 0; i < 101; ++i) fx.call(fn::debug_register_queue, 0x80100000u + 0x20 * i, 0x800B1000u + 0x10 * i);
    EXPECT_EQ(g.get(var::queue_name_count), 100);
    EXPECT_EQ(fx.call(fn::debug_queue_name, 0x80100000u), 0x800B1000u);
    EXPECT_EQ(fx.call(fn::debug_queue_name, 0x80100000u + 0x20 * 99), 0x800B1000u + 0x10 * 99);
    EXPECT_EQ(fx.call(fn::debug_queue_name, 0x80100000u + 0x20 * 100), kUnnamedQueue);  // the 101st was ignored
    EXPECT_EQ(g.read_u32(kQueueNames + 8 * 100), 0u);
    // The first registration of a queue wins.
    fx.call(fn::debug_queues_clear);
    fx.call(fn::debug_register_queue, 0x80100000u, 0x800B2000u);
    fx.call(fn::debug_register_queue, 0x80100000u, 0x800B3000u);
    EXPECT_EQ(fx.call(fn::debug_queue_name, 0x80100000u), 0x800B2000u);
    fx.call(fn::debug_queues_clear);
    EXPECT_EQ(g.get(var::queue_name_count), 0);
    EXPECT_EQ(fx.call(fn::debug_queue_name, 0x80100000u), kUnnamedQueue);
}

}  // namespace
