// Strip images cut into load-and-draw objects, and the frame-sync wait.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "display_list.h"
#include "game/gfx/functions.h"
#include "game/os_bridges.h"
#include "game/testing/fixture.h"

namespace {

using namespace game;
using namespace game::gfx;
using namespace game::gfx::testing;
namespace fn = game::gfx::fn;

constexpr GuestAddr kRecord = 0x80320000;
constexpr GuestAddr kStrips = 0x80321000;
constexpr GuestAddr kPaletteObject = 0x80330000;
constexpr u8 kPattern = 0xA5;

struct StripTest : DrawingTest {
    StripTest() {
        fx.plant_bytes(kStrips, std::vector<u8>(0x8000, kPattern));
        fx.plant_bytes(kPaletteObject, std::vector<u8>(PaletteObject::kSize + 8, kPattern));
    }
    void init(u32 width, u32 height, s32 x, s32 y, u32 format, u32 size, GuestAddr image = kImage) {
        fx.call(fn::strip_image_init, kRecord, width, height, x, y, format, size, image);
    }
    StripImage record() const { return g.view<StripImage>(kRecord); }
    StripEntry strip(u32 i) const { return g.view<StripEntry>(kStrips, i); }
    std::pair<u32, u32> sizes() {
        constexpr GuestAddr kOut = 0x80340000;
        fx.call(fn::strip_image_sizes, kRecord, kOut, kOut + 4);
        return {g.read_u32(kOut), g.read_u32(kOut + 4)};
    }
    bool untouched(GuestAddr at, u32 count) { return fx.bytes(at, count) == std::vector<u8>(count, kPattern); }
};

TEST_F(StripTest, AWideColourIndexedImageIsCutIntoStripsThatShareARow) {
    init(320, 20, 160, 120, 2, 1);
    EXPECT_EQ(record().strip_count(), 4);
    EXPECT_EQ(sizes(), std::make_pair(192u, 24u));
    fx.call(fn::strip_image_attach, kRecord, kStrips, kPaletteObject);

    const struct {
        u32 offset;
        u16 sprite_y, rows, tmem_size;
    } expected[] = {{0, 0x01B8, 6, 0xEF}, {0x640, 0x01CC, 6, 0xEF}, {0xC80, 0x01E0, 6, 0xEF}, {0x12C0, 0x01F4, 5, 0xC7}};
    for (u32 i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const StripEntry e = strip(i);
        EXPECT_EQ(e.load_type(), 0x00001033u);
        EXPECT_EQ(e.load_image(), 0x0C000000u + expected[i].offset);
        EXPECT_EQ(e.load_tmem(), 0);
        EXPECT_EQ(e.load_size(), expected[i].tmem_size);
        EXPECT_EQ(e.load_line(), 0x34);
        EXPECT_EQ(e.load_status_id(), 0);
        EXPECT_EQ(e.load_status_flag(), 0xFFFFFFFFu);
        EXPECT_EQ(e.load_status_mask(), 0u);
        EXPECT_EQ(e.sprite_x(), 160 * 4 - 320 * 2);
        EXPECT_EQ(e.scale_x(), 0x0400);
        EXPECT_EQ(e.image_width(), 320 << 5);
        EXPECT_EQ(static_cast<u16>(e.sprite_y()), expected[i].sprite_y);
        EXPECT_EQ(e.scale_y(), 0x0400);
        EXPECT_EQ(e.image_height(), expected[i].rows << 5);
        EXPECT_EQ(e.image_stride(), 0x28);
        EXPECT_EQ(e.image_tmem(), 0);
        EXPECT_EQ(e.image_format(), 2);
        EXPECT_EQ(e.image_size(), 1);
        EXPECT_EQ(e.image_palette(), 0);
        EXPECT_EQ(e.image_flags(), 0);
        // The two padding halfwords keep what the buffer held.
        EXPECT_TRUE(untouched(kStrips + 48 * i + 0x1E, 2)) << "+0x1E";
        EXPECT_TRUE(untouched(kStrips + 48 * i + 0x26, 2)) << "+0x26";
    }
    EXPECT_TRUE(untouched(kStrips + 192, 48)) << "nothing past the fourth strip";
    // No palette set: a palette object of one colour.
    const PaletteObject p = g.view<PaletteObject>(kPaletteObject);
    EXPECT_EQ(std::make_tuple(p.type(), p.image(), p.tmem(), p.colours_less_one(), p.pad(), p.status_id(), p.status_flag(),
                              p.status_mask()),
              std::make_tuple(0x30u, 0x0B000000u, u16{0x100}, u16{0}, u16{0}, u16{0}, 0xFFFFFFFFu, 0u));
}

TEST_F(StripTest, TheStripRuleOverImageShapes) {
    const struct {
        const char* what;
        u32 width, height, format, size;
        std::vector<std::tuple<u32, u16, u16>> strips;  // first row, rows, TMEM size
        u16 line;
    } cases[] = {
        {"64 x 64 16-bit", 64, 64, 0, 2, {{0, 32, 0x1FF}, {31, 32, 0x1FF}, {62, 2, 0x1F}}, 0x80},
        {"32 x 16 16-bit", 32, 16, 0, 2, {{0, 16, 0x7F}}, 0x100},
        {"two rows", 32, 2, 0, 2, {{0, 2, 0xF}}, 0x100},
        {"4-bit, 64 wide",
         64,
         300,
         2,
         0,
         {{0, 64, 0xFF}, {63, 64, 0xFF}, {126, 64, 0xFF}, {189, 64, 0xFF}, {252, 48, 0xBF}},
         0x200},
        {"height 1", 320, 1, 2, 1, {}, 0},
        {"height 0", 320, 0, 2, 1, {}, 0},
        // Out of range: narrower than one 64-bit word, or fewer than two rows per strip.
        {"width 0", 0, 40, 0, 2, {}, 0},
        {"8-bit, 7 wide", 7, 40, 2, 1, {}, 0},
        {"16-bit, 3 wide", 3, 40, 0, 2, {}, 0},
        {"16-bit, 1100 wide", 1100, 40, 0, 2, {}, 0},
        {"colour-indexed 8-bit, 1100 wide", 1100, 40, 2, 1, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fx.plant_bytes(kStrips, std::vector<u8>(0x400, kPattern));
        init(c.width, c.height, 100, 50, c.format, c.size);
        EXPECT_EQ(record().strip_count(), c.strips.size());
        EXPECT_EQ(sizes().first, 48 * c.strips.size());
        fx.call(fn::strip_image_attach, kRecord, kStrips, 0u);
        for (u32 i = 0; i < c.strips.size(); ++i) {
            const auto [first, rows, tmem] = c.strips[i];
            const u32 row_bytes = ((c.width << c.size) + 1) >> 1;
            EXPECT_EQ(strip(i).load_image(), 0x0C000000u + first * row_bytes) << i;
            EXPECT_EQ(strip(i).image_height(), rows << 5) << i;
            EXPECT_EQ(strip(i).load_size(), tmem) << i;
            EXPECT_EQ(strip(i).load_line(), c.line) << i;
            EXPECT_EQ(strip(i).sprite_y(), static_cast<s16>(50 * 4 - c.height * 2 + first * 4)) << i;
        }
        EXPECT_TRUE(untouched(kStrips + 48 * c.strips.size(), 48)) << "nothing past the last strip";
    }
}

TEST_F(StripTest, AnImageOfMoreStripsThanTheCountHoldsWritesOnlyTheStoredCount) {
    // 320 x 1501 colour-indexed 8-bit: 300 strips of 6 rows, stored as 300 mod 256.
    init(320, 1501, 160, 120, 2, 1);
    ASSERT_EQ(record().strip_count(), 300 % 256);
    EXPECT_EQ(sizes().first, 44u * 48);
    fx.call(fn::strip_image_attach, kRecord, kStrips, 0u);
    EXPECT_EQ(strip(43).load_image(), 0x0C000000u + 43 * 5 * 320);
    EXPECT_TRUE(untouched(kStrips + 44 * 48, 48 * 8));
}

TEST_F(StripTest, InitialisingClearsTheRecordAndStoresItsArguments) {
    fx.plant_bytes(kRecord, std::vector<u8>(StripImage::kSize + 4, 0xEE));
    init(32, 16, -20, 300, 0, 2, 0x80250000);
    const StripImage r = record();
    EXPECT_EQ(r.image(), 0x80250000u);
    EXPECT_EQ(std::make_tuple(r.format(), r.size(), r.width(), r.height(), r.x(), r.y()),
              std::make_tuple(u8{0}, u8{2}, u16{32}, u16{16}, s16{-20}, s16{300}));
    EXPECT_EQ(std::make_tuple(r.lookup_bits(), r.palette(), r.colours_less_one(), r.strips(), r.palette_object()),
              std::make_tuple(u16{0}, 0u, u8{0}, 0u, 0u));
    EXPECT_EQ(r.strip_count(), 1);
    EXPECT_EQ(fx.bytes(kRecord + StripImage::kSize, 4), std::vector<u8>(4, 0xEE)) << "nothing past the record";
}

TEST_F(StripTest, ThePaletteCountIsStoredLessOneAndReachesThePaletteObject) {
    const struct {
        u32 colours;
        u8 stored;
    } cases[] = {{16, 15}, {256, 255}, {1, 0}, {0, 0}};
    for (const auto& c : cases) {
        init(32, 16, 0, 0, 2, 0);
        fx.call(fn::strip_image_set_palette, kRecord, kPalette, 0x12345u, c.colours);
        EXPECT_EQ(record().palette(), kPalette);
        EXPECT_EQ(record().lookup_bits(), 0x2345) << "the look-up bits keep their low 16 bits";
        EXPECT_EQ(record().colours_less_one(), c.stored) << c.colours;
        fx.call(fn::strip_image_attach, kRecord, 0u, kPaletteObject);
        EXPECT_EQ(g.view<PaletteObject>(kPaletteObject).colours_less_one(), c.stored) << c.colours;
        EXPECT_TRUE(untouched(kPaletteObject + PaletteObject::kSize, 8));
    }
}

TEST_F(StripTest, TheWindowRebuildsTheStripsOnlyWhenItMoves) {
    init(320, 20, 160, 120, 2, 1);
    fx.call(fn::strip_image_attach, kRecord, kStrips, kPaletteObject);
    auto& build = fx.fake(fn::strip_image_build);
    auto& palette = fx.fake(fn::strip_image_build_palette);
    fx.call(fn::strip_image_set_window, kRecord, 160, 120);
    EXPECT_TRUE(build.calls().empty()) << "the stored position builds nothing";
    fx.call(fn::strip_image_set_window, kRecord, 160, 121);
    EXPECT_EQ(build.calls(), (std::vector<std::tuple<GuestAddr>>{{kRecord}}));
    EXPECT_EQ(std::make_pair(record().x(), record().y()), std::make_pair(s16{160}, s16{121}));
    EXPECT_TRUE(palette.calls().empty()) << "the palette object is not rewritten";
    // Without a strip buffer, or without an image, the position is stored and nothing built.
    record().set_strips(0);
    fx.call(fn::strip_image_set_window, kRecord, 10, 20);
    record().set_strips(kStrips);
    record().set_image(kNoStripImage);
    fx.call(fn::strip_image_set_window, kRecord, 30, 40);
    EXPECT_EQ(build.calls().size(), 1u);
    EXPECT_EQ(std::make_pair(record().x(), record().y()), std::make_pair(s16{30}, s16{40}));
}

TEST_F(StripTest, TheWindowsStripsMoveWithTheCentre) {
    init(320, 20, 160, 120, 2, 1);
    fx.call(fn::strip_image_attach, kRecord, kStrips, 0u);
    fx.call(fn::strip_image_set_window, kRecord, 10, -30);
    EXPECT_EQ(strip(0).sprite_x(), 10 * 4 - 640);
    EXPECT_EQ(strip(3).sprite_y(), -30 * 4 - 40 + 15 * 4);
}

TEST_F(StripTest, RebuildingAnAbsentImageWritesOnlyThePaletteObject) {
    init(320, 20, 160, 120, 2, 1, kNoStripImage);
    fx.call(fn::strip_image_attach, kRecord, kStrips, kPaletteObject);
    EXPECT_TRUE(untouched(kStrips, 192));
    EXPECT_EQ(g.view<PaletteObject>(kPaletteObject).type(), 0x30u);
}

TEST_F(StripTest, ThePaletteLoadPassesTheColourCount) {
    auto& load = fx.fake(fn::load_palette_colours_if_changed);
    init(32, 16, 0, 0, 2, 0);
    fx.call(fn::strip_image_set_palette, kRecord, kPalette, 0u, 16u);
    fx.call(fn::strip_image_load_palette, kRecord, kCursor);
    EXPECT_EQ(load.calls(), (std::vector<std::tuple<GuestAddr, GuestAddr, s32>>{{kCursor, kPalette, 16}}));
}

TEST_F(StripTest, TheFrameSyncWaitBlocksOnItsQueueAndDiscardsTheMessage) {
    auto& receive = fx.fake(os::fn::recv_message).returns(0);
    fx.call(fn::sync_frame_message);
    EXPECT_EQ(receive.calls(), (std::vector<std::tuple<GuestAddr, GuestAddr, u32>>{{0x8010D850, 0, 1}}));
}

TEST_F(StripTest, TheFrameSyncQueueIsEmptyWithoutAValidMessage) {
    const os::GuestMessageQueue queue = g.view<os::GuestMessageQueue>(kFrameSyncQueue);
    queue.set_capacity(1);
    for (const auto& [count, empty] : {std::pair{0, 1u}, std::pair{1, 0u}}) {
        queue.set_valid_count(count);
        EXPECT_EQ(fx.call(fn::frame_sync_empty), empty) << count;
    }
}

}  // namespace
