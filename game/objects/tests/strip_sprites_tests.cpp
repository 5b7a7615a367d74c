// Frame texture strips: the scale step, the object-sprite records of 4- and
// 8-bit images, set-up with and without a placement list on the real heap,
// and releasing the buffers.
#include <gtest/gtest.h>

#include "game/core/heap.h"
#include "game/gfx/strips.h"
#include "game/objects/strip_sprites.h"
#include "manager_fixture.h"

namespace {

using namespace objects_test;

constexpr GuestAddr kTexture = 0x80220000u, kPlacements = 0x80220100u, kStrips = 0x80220200u;

struct StripTest : ::testing::Test, ManagerFixture {
    StripTest() : ManagerFixture(false) {
        fx.call(core::fn::heap_init);
        g.set(kScaleBandHigh, 1.01f);
        g.set(kScaleBandLow, 0.99f);
    }
    gfx::StripImage texture() { return g.view<gfx::StripImage>(kTexture); }
    bool in_use(GuestAddr p) {
        return fx.call(core::fn::heap_is_block, p) != 0 && g.view<core::HeapBlock>(p - 16).in_use() != 0;
    }
};

TEST_F(StripTest, ScaleSteps) {
    const struct {
        f32 scale;
        s32 step;
    } cases[] = {{1.0f, 1024}, {2.0f, 512}, {3.0f, 341}, {0.5f, 2048}, {1.005f, 1024}, {0.995f, 1024}, {1.02f, 1003}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(fx.call(fn::scale_to_step_1024, c.scale), c.step);
    }
}

TEST_F(StripTest, RecordsOfFourAndEightBitImages) {
    const struct {
        u8 size;
        u16 load_size, stride;
    } cases[] = {{0, 15, 4}, {1, 31, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.size});
        texture().set_strips(kStrips);
        texture().set_width(64);
        texture().set_height(16);
        texture().set_format(2);
        texture().set_size(c.size);
        fx.call(fn::strip_sprite_build, kTexture, 1u, 0x80300000u, s32{-3}, s32{20}, 2.0f, 1.0f);
        const gfx::StripEntry r = g.view<gfx::StripEntry>(kStrips, 1);
        EXPECT_EQ(r.load_type(), kStripLoadType);
        EXPECT_EQ(r.load_image(), 0x80300000u);
        EXPECT_EQ(r.load_status_flag(), 0x80300000u);
        EXPECT_EQ(r.load_status_mask(), 0xFFFFFFFFu);
        EXPECT_EQ(r.load_size(), c.load_size);
        EXPECT_EQ(r.load_line(), 63);
        EXPECT_EQ(r.image_stride(), c.stride);
        EXPECT_EQ(r.image_width(), 2048);
        EXPECT_EQ(r.image_height(), 512);
        EXPECT_EQ(r.sprite_x(), -12);
        EXPECT_EQ(r.sprite_y(), 80);
        EXPECT_EQ(r.scale_x(), 512);
        EXPECT_EQ(r.scale_y(), 1024);
        EXPECT_EQ(r.image_format(), 2);
        EXPECT_EQ(r.image_size(), c.size);
    }
    fx.call(fn::strip_sprite_set_position, kStrips, 1u, s32{5}, s32{-6});
    fx.call(fn::strip_sprite_set_scale, kStrips, 1u, 3.0f, 0.5f);
    fx.call(fn::strip_sprite_set_image, kStrips, 1u, 0x80310000u);
    const gfx::StripEntry r = g.view<gfx::StripEntry>(kStrips, 1);
    EXPECT_EQ(r.sprite_x(), 20);
    EXPECT_EQ(r.sprite_y(), -24);
    EXPECT_EQ(r.scale_x(), 341);
    EXPECT_EQ(r.scale_y(), 2048);
    EXPECT_EQ(r.load_image(), 0x80310000u);
    EXPECT_EQ(r.load_status_flag(), 0x80310000u);
}

TEST_F(StripTest, PlacementListsMakeTheirOwnStrips) {
    g.write_u8(kPlacements, 0);  // no strips: a block of the header alone
    EXPECT_EQ(fx.call(fn::frame_texture_setup_ci8, kTexture, 64u, 16u, s16{64}, 0x80300000u, 0x80301000u, kPlacements), 1u);
    EXPECT_EQ(texture().strip_count(), 0);
    const GuestAddr header = texture().palette_object();
    ASSERT_TRUE(in_use(header));
    EXPECT_EQ(texture().strips(), header + kStripHeaderSize);  // an empty strip buffer after the header
    EXPECT_EQ(texture().palette(), 0x80301000u);

    g.write_u8(kPlacements, 2);
    const GuestAddr e1 = kPlacements + 4 + 20;
    g.write_u32(e1, 7);
    g.write_u32(e1 + 4, 9);
    g.write_f32(e1 + 8, 1.0f);
    g.write_f32(e1 + 12, 2.0f);
    g.write_u16(e1 + 0x10, 3);  // source row 3
    EXPECT_EQ(fx.call(fn::frame_texture_setup_i8, kTexture, 64u, 16u, s16{64}, 0x80300000u, GuestAddr{0}, kPlacements), 1u);
    EXPECT_EQ(texture().strip_count(), 2);
    const gfx::StripEntry r = g.view<gfx::StripEntry>(texture().strips(), 1);
    EXPECT_EQ(r.load_image(), 0x80300000u + 3 * 64);
    EXPECT_EQ(r.sprite_x(), 28);
    EXPECT_EQ(r.scale_y(), 512);
    EXPECT_EQ(r.image_format(), kFormatIntensity);
    EXPECT_EQ(texture().strips(), texture().palette_object() + kStripHeaderSize);

    // Releasing frees the one block of both buffers; without buffers it only clears them.
    const GuestAddr block = texture().palette_object();
    fx.call(fn::frame_texture_release_buffers, kTexture);
    EXPECT_FALSE(in_use(block));
    EXPECT_EQ(texture().strips(), 0u);
    EXPECT_EQ(texture().palette_object(), 0u);
    fx.call(fn::frame_texture_release_buffers, kTexture);
    EXPECT_EQ(texture().strips(), 0u);
}

TEST_F(StripTest, WithoutAListTheLibraryDividesTheImage) {
    EXPECT_EQ(fx.call(fn::frame_texture_setup_ci4, kTexture, 64u, 16u, s16{32}, 0x80300000u, 0x80301000u, GuestAddr{0}), 1u);
    EXPECT_NE(texture().strip_count(), 0);
    EXPECT_TRUE(in_use(texture().palette_object()));
    EXPECT_EQ(texture().format(), kFormatColourIndexed);
    EXPECT_EQ(texture().size(), kPixel4);
    fx.fake(core::fn::heap_alloc_high).returns(0u);
    EXPECT_EQ(fx.call(fn::frame_texture_setup_ia16, kTexture, 64u, 16u, s16{128}, 0x80300000u, GuestAddr{0}, GuestAddr{0}),
              0u);
}

}  // namespace
