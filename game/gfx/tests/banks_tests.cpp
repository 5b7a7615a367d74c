// Frame banks: relocation after loading and drawing a frame at a position,
// centred, or part by part as quads.
#include <gtest/gtest.h>

#include <array>
#include <tuple>
#include <vector>

#include "display_list.h"
#include "game/gfx/functions.h"
#include "game/testing/fixture.h"

namespace {

using namespace game;
using namespace game::gfx;
using namespace game::gfx::testing;

constexpr GuestAddr kAssumed = 0x80300000;
constexpr GuestAddr kBank = 0x80310000;
constexpr GuestAddr kFrameList = 0x80250000;
// The drawing tests' usual list would lie on the bank.
constexpr GuestAddr kBankList = 0x80360000;

struct PartSpec {
    GuestAddr image;
    u8 width, height;
    s8 x, y;
    std::array<s8, 8> corners;
};

// A bank of frames as stored for the assumed base 0x80300000, loaded at
// kBank: entries at +0x40, parts from +0x80. Part images are given as they
// read once the bank is relocated.
struct BankTest : DrawingTest {
    std::vector<u32> address_words;  // offsets of the words relocation moves

    BankTest() { g.write_u32(kCursor, kBankList); }

    void plant_bank(const std::vector<std::vector<PartSpec>>& frames, u8 format = 2, u8 size = 1) {
        const FrameBank bank = g.view<FrameBank>(kBank);
        bank.set_format(format);
        bank.set_texel_size(size);
        bank.set_frame_count(static_cast<u8>(frames.size()));
        bank.set_tlut_mode(0x8000);
        bank.set_palette(kAssumed + 0x1000);
        bank.set_extra(kAssumed + 0x2000);
        bank.set_frames(kAssumed + 0x40);
        address_words = {0x0C, 0x10, 0x14};
        u32 part_at = 0x80;
        for (u32 i = 0; i < frames.size(); ++i) {
            const FrameEntry e = g.view<FrameEntry>(kBank + 0x40, i);
            e.set_part_count(static_cast<u8>(frames[i].size()));
            e.set_parts(kAssumed + part_at);
            address_words.push_back(0x40 + 8 * i + 4);
            for (const PartSpec& s : frames[i]) {
                const FramePart p = g.view<FramePart>(kBank + part_at);
                p.set_image(s.image - (kBank - kAssumed));
                p.set_width(s.width);
                p.set_height(s.height);
                p.set_x(s.x);
                p.set_y(s.y);
                for (u32 k = 0; k < 8; ++k) p.set_corners(k, s.corners[k]);
                address_words.push_back(part_at);
                part_at += FramePart::kSize;
            }
        }
    }
    void relocate() { fx.call(fn::frame_bank_relocate_call, kBank, kAssumed); }
};

TEST_F(BankTest, RelocationMovesEveryStoredAddressAndNothingElse) {
    plant_bank({{{kBank + 0x4000, 16, 24, -8, 4, {}}, {kBank + 0x5000, 8, 8, 0, 0, {}}},
                {},
                {{kBank + 0x6000, 32, 32, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}}}});
    const std::vector<u8> before = fx.bytes(kBank, 0x80 + 3 * FramePart::kSize);
    relocate();
    std::vector<u8> expected = before;
    for (const u32 offset : address_words) {
        u32 word = 0;
        for (u32 b = 0; b < 4; ++b) word = word << 8 | expected[offset + b];
        word += 0x10000;
        for (u32 b = 0; b < 4; ++b) expected[offset + b] = static_cast<u8>(word >> (24 - 8 * b));
    }
    EXPECT_EQ(fx.bytes(kBank, static_cast<u32>(expected.size())), expected);
    EXPECT_EQ(g.view<FramePart>(kBank + 0x90).image(), kBank + 0x5000);
}

TEST_F(BankTest, AFramesOwnListRunsFirstAndAsksForTheSetUpAgain) {
    auto& scaled = fx.fake(fn::texture_draw_scaled);
    plant_bank({{{kImage, 16, 16, 0, 0, {}}}});
    relocate();
    fx.call(fn::draw_frame_at_call, kBank, kCursor, 10, 20, 1.0f, 1.0f, 0u, kFrameList);
    EXPECT_TRUE(commands_are(g, kBankList, cursor(), {{0x06000000, kFrameList}}));
    EXPECT_EQ(g.get(var::walk_setup_pending), 1u);
    EXPECT_EQ(scaled.calls().size(), 1u);

    g.set(var::walk_setup_pending, 0u);
    g.write_u32(kCursor, kBankList);
    fx.call(fn::draw_frame_at, kBank, kCursor, 10, 20, 1.0f, 1.0f, 0u, 0u);
    EXPECT_EQ(cursor(), kBankList) << "without a list only the parts draw";
    EXPECT_EQ(g.get(var::walk_setup_pending), 0u);
    EXPECT_EQ(scaled.calls().size(), 2u);
}

TEST_F(BankTest, PartsAtAPositionAreScaledAboutTheirOffsets) {
    using Scaled = std::tuple<GuestAddr, GuestAddr, u32, u32, s32, s32, f32, f32, f32, f32>;
    auto& scaled = fx.fake(fn::texture_draw_scaled);
    plant_bank({{{kImage, 4, 4, 0, 0, {}}}, {{kImage + 0x100, 16, 24, -8, 4, {}}, {kImage + 0x200, 8, 2, 3, -5, {}}}}, 0, 2);
    relocate();
    fx.call(fn::draw_frame_at, kBank, kCursor, 100, 50, 2.0f, 2.0f, 1u, 0u);
    ASSERT_EQ(scaled.calls().size(), 2u);
    // The parts append through a copy of the cursor on the guest stack.
    EXPECT_NE(std::get<0>(scaled.calls()[0]), kCursor);
    auto without_cursor = [](Scaled c) {
        std::get<0>(c) = 0;
        return c;
    };
    EXPECT_EQ(without_cursor(scaled.calls()[0]), (Scaled{0, kImage + 0x100, 0, 2, 16, 24, 84.0f, 58.0f, 2.0f, 2.0f}));
    EXPECT_EQ(without_cursor(scaled.calls()[1]), (Scaled{0, kImage + 0x200, 0, 2, 8, 2, 106.0f, 40.0f, 2.0f, 2.0f}));
}

TEST_F(BankTest, CentredPartsAreDrawnAroundTheirOffsetsThroughTheBandedDrawer) {
    auto& banded = fx.fake(fn::texture_draw_banded);
    plant_bank({{{kImage, 16, 24, 0, 0, {}}, {kImage + 0x400, 7, 5, 10, -3, {}}}});
    relocate();
    fx.call(fn::draw_frame_centered_call, kBank, kCursor, 0u, kFrameList);
    EXPECT_TRUE(commands_are(g, kBankList, cursor(), {{0x06000000, kFrameList}}));
    ASSERT_EQ(banded.calls().size(), 2u);
    const auto& [c0, image0, format0, size0, w0, h0, x0, y0] = banded.calls()[0];
    EXPECT_EQ(std::make_tuple(image0, format0, size0, w0, h0, x0, y0), std::make_tuple(kImage, 2u, 1u, 16, 24, -8, -12));
    const auto& [c1, image1, format1, size1, w1, h1, x1, y1] = banded.calls()[1];
    EXPECT_EQ(std::make_tuple(image1, w1, h1, x1, y1), std::make_tuple(kImage + 0x400, 7, 5, 7, -5));
}

TEST_F(BankTest, AFrameWithoutPartsDrawsNothing) {
    auto& scaled = fx.fake(fn::texture_draw_scaled);
    auto& banded = fx.fake(fn::texture_draw_banded);
    plant_bank({{}});
    relocate();
    fx.call(fn::draw_frame_at, kBank, kCursor, 1, 2, 1.0f, 1.0f, 0u, 0u);
    fx.call(fn::draw_frame_centered, kBank, kCursor, 0u, 0u);
    EXPECT_EQ(cursor(), kBankList);
    EXPECT_TRUE(scaled.calls().empty());
    EXPECT_TRUE(banded.calls().empty());
}

struct QuadPartTest : BankTest {
    const GuestAddr buffer = kGfxBuffers;
    const GuestAddr top = kGfxBuffers + GfxBuffer::kSize;
    const GuestAddr list = kGfxBuffers + kListOffset;
    QuadPartTest() {
        g.set(var::buffer_in_use, buffer);
        g.view<GfxBuffer>(buffer).set_data_top(top);
        g.write_u32(kCursor, list);
        plant_bank({{{kImage, 20, 10, 0, 0, {-4, -2, 16, -2, 16, 8, -4, 8}}}});
        relocate();
    }
    GuestAddr part() const { return g.view<FrameEntry>(kBank + 0x40).parts(); }
};

TEST_F(QuadPartTest, APartBecomesFourVerticesAndTwoTriangles) {
    g.view<Vertex>(top - 64).set_flag(0x1234);
    fx.call(fn::draw_frame_part_quad, part(), kCursor, 0u, 2u);
    // The texture load (20 x 10 16-bit, one block) comes first.
    const std::vector<Command> commands = commands_between(g, list, cursor());
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[commands.size() - 2], (Command{0x0400103F, top - 64}));
    EXPECT_EQ(commands.back(), (Command{0xB1000204, 0x00000406}));
    EXPECT_EQ(g.get(var::tmem_image), kImage);
    std::vector<s16> vertices;
    for (u32 k = 0; k < 4; ++k) {
        const Vertex v = g.view<Vertex>(top - 64, k);
        vertices.insert(vertices.end(), {v.x(), v.y(), v.z(), v.s(), v.t()});
    }
    EXPECT_EQ(vertices, (std::vector<s16>{-4, -2, 0, 0, 0, 16, -2, 0, 640, 0, 16, 8, 0, 640, 320, -4, 8, 0, 0, 320}));
    EXPECT_EQ(g.view<Vertex>(top - 64).flag(), 0x1234) << "flag and colours are not written";
}

TEST_F(QuadPartTest, WithoutRoomForItsVerticesAPartAppendsOnlyItsLoad) {
    auto& load = fx.fake(fn::gfx_load_texture_if_changed);
    g.write_u32(kCursor, top - 64 - 8);
    fx.call(fn::draw_frame_part_quad, part(), kCursor, 0u, 2u);
    EXPECT_EQ(load.calls().size(), 1u);
    EXPECT_EQ(cursor(), top - 64 - 8);
    EXPECT_EQ(g.view<GfxBuffer>(buffer).data_top(), top);
}

}  // namespace
