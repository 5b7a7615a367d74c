// Render data: loading through the ROM's loader table (and the two loaders of
// the object system), the extent handlers behind the render-kind table, the
// frame selection of a sprite sheet and the dispatch to the texture set-ups.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "game/core/heap.h"
#include "game/engine/object_types.h"
#include "game/engine/texture_blocks.h"
#include "game/objects/render_data.h"
#include "manager_fixture.h"

namespace {

using namespace objects_test;

constexpr GuestAddr kRd = 0x80220000u;
constexpr GuestAddr kEntry = 0x80220100u, kHeader = 0x80220200u, kTable = 0x80230000u;
constexpr GuestAddr kLoader = 0x80410000u, kSetup = 0x80410010u;
constexpr u32 kHeaderRom = 0x05001230u;

struct RenderDataTest : ::testing::Test, ManagerFixture {
    game::testing::Fake<GuestAddr(u16)>& find = fx.fake(engine::fn::object_type_table_find).returns(kEntry);
    game::testing::Fake<s16(u32)>& kind = fx.fake(engine::fn::rom_read_u16).returns(s16{2});
    RenderDataTest() : ManagerFixture(false) {
        g.view<engine::ObjectTypeEntry>(kEntry).set_render_data_rom(kHeaderRom);
        g.write_u32(kRenderDataLoaders + 4 * 0, fn::render_data_load_texture_blocks.vram);
        g.write_u32(kRenderDataLoaders + 4 * 1, fn::render_data_load_entry.vram);
        g.write_u32(kRenderDataLoaders + 4 * 2, kLoader);
        g.write_u32(kExtentHandlers + 4 * 0, fn::extent_from_s16_2c.vram);
        g.write_u32(kExtentHandlers + 4 * 1, fn::extent_from_s16_30.vram);
        g.write_u32(kExtentHandlers + 4 * 3, fn::extent_from_u8_10.vram);
    }
    RenderData rd() { return g.view<RenderData>(kRd); }
};

TEST_F(RenderDataTest, LoadingClearsTheRecordAndRunsTheKindsLoader) {
    std::vector<std::pair<GuestAddr, u32>> loader_calls;
    u32 answer = 7;
    fx.fake_raw(kLoader, [&](Guest& gg) {
        loader_calls.emplace_back(static_cast<u32>(gg.ctx->r[kestro::kA0]), static_cast<u32>(gg.ctx->r[kestro::kA1]));
        EXPECT_EQ(gg.read_u32(kRd + 0x40), 0u);  // cleared before the loader runs
        kestro::set_reg_u32(*gg.ctx, kestro::kV0, answer);
    });
    g.write_u32(kRd + 0x40, 0xDEADBEEFu);
    EXPECT_EQ(fx.call(fn::render_data_load, kRd, u16{0x4123}), 7u);
    EXPECT_EQ(rd().kind(), 2);
    EXPECT_EQ(loader_calls, (std::vector<std::pair<GuestAddr, u32>>{{kRd, 0x4123}}));
    EXPECT_EQ(std::get<0>(kind.calls()[0]), kHeaderRom);
    EXPECT_EQ(std::get<0>(find.calls()[0]), 0x4123);

    answer = 0;  // a loader that fails
    EXPECT_EQ(fx.call(fn::render_data_load, kRd, u16{0x4123}), 0u);
    g.view<engine::ObjectTypeEntry>(kEntry).set_render_data_rom(0);  // no header
    EXPECT_EQ(fx.call(fn::render_data_load, kRd, u16{0x4123}), 0u);
    find.returns(0);  // a type missing from the table: no header either
    EXPECT_EQ(fx.call(fn::render_data_load, kRd, u16{0x4124}), 0u);
    EXPECT_EQ(loader_calls.size(), 2u);
    EXPECT_EQ(fx.take_asserts(),
              (std::vector<game::testing::AssertCall>{{kRenderDataNotLoadedText, kRenderDataNotLoadedLine},
                                                      {kRenderDataNoHeaderText, kRenderDataNoHeaderLine},
                                                      {kRenderDataNoHeaderText, kRenderDataNoHeaderLine}}));
}

// The texture-block kind takes its base size from the texture header.
TEST_F(RenderDataTest, TextureBlocksGiveTheBaseSizeThroughTheExtentTable) {
    kind.returns(s16{0});
    auto& blocks = fx.fake(engine::fn::texture_block_table_load).will([](Guest& gg, GuestAddr set, u16) {
        gg.write_u32(set, kHeader);
        gg.write_u16(set + 4, 3);
        gg.write_u32(set + 8, kTable);
    });
    const engine::TextureHeader header = g.view<engine::TextureHeader>(kHeader);
    header.set_base_width(24);
    header.set_base_height(40);
    EXPECT_EQ(fx.call(fn::render_data_load, kRd, u16{0x4123}), 1u);
    EXPECT_EQ(std::get<0>(blocks.calls()[0]), rd().entry_addr());
    EXPECT_EQ(rd().base_w8(), 24);
    EXPECT_EQ(rd().base_h8(), 40);
    EXPECT_EQ(rd().palette(), kTable + 0x20000);
    EXPECT_EQ(fx.call(fn::render_kind_extent, kRd, u8{3}, 0u), 24);
    EXPECT_EQ(fx.call(fn::render_kind_extent, kRd, u8{3}, 1u), 40);
}

TEST_F(RenderDataTest, TheEntryKindPassesOnTheAllocationsAnswer) {
    kind.returns(s16{1});
    auto& alloc = fx.fake(core::fn::alloc_by_id_into).returns(1u);
    EXPECT_EQ(fx.call(fn::render_data_load, kRd, u16{0x4123}), 1u);
    EXPECT_EQ(alloc.calls(), (std::vector<std::tuple<GuestAddr, u16>>{{kRd + 4, 0x4123}}));
    alloc.returns(0u);
    EXPECT_EQ(fx.call(fn::render_data_load_entry, kRd, u16{0x4123}), 0u);
}

TEST_F(RenderDataTest, ExtentHandlersReadTheirFieldPairs) {
    g.write_u16(kRd + 0x2C, 64);
    g.write_u16(kRd + 0x2E, static_cast<u16>(-16));
    g.write_u16(kRd + 0x30, 512);
    g.write_u16(kRd + 0x32, 48);
    const struct {
        u8 render_kind;
        u32 axis;
        s16 extent;
    } cases[] = {{0, 0, 64}, {0, 1, -16}, {1, 0, 512}, {1, 1, 48}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int{c.render_kind} << " " << c.axis);
        EXPECT_EQ(fx.call(fn::render_kind_extent, kRd, c.render_kind, c.axis), c.extent);
    }
}

TEST_F(RenderDataTest, SelectingAFrameMovesTheSharedTexturesImage) {
    constexpr GuestAddr kTexture = 0x80220300u;
    rd().set_texture(kTexture);
    rd().set_image(0x80300000u);
    rd().set_frame_bytes(512);
    fx.call(fn::render_data_select_frame, kRd, u8{3});
    EXPECT_EQ(g.read_u32(kTexture), 0x80300000u + 1536);
    fx.call(fn::render_data_select_frame, kRd, u8{0});
    EXPECT_EQ(g.read_u32(kTexture), 0x80300000u);
}

TEST_F(RenderDataTest, TextureSetUpsAreCalledByFormat) {
    using Args = std::tuple<GuestAddr, s32, s32, s32, GuestAddr, GuestAddr, GuestAddr>;
    std::vector<Args> calls;
    fx.fake_raw(kSetup, [&](Guest& gg) {
        const u32 sp = static_cast<u32>(gg.ctx->r[kestro::kSp]);
        const auto r = [&](int reg) { return static_cast<u32>(gg.ctx->r[reg]); };
        calls.emplace_back(r(kestro::kA0), static_cast<s32>(r(kestro::kA1)), static_cast<s32>(r(kestro::kA2)),
                           static_cast<s32>(r(kestro::kA3)), gg.read_u32(sp + 0x10), gg.read_u32(sp + 0x14),
                           gg.read_u32(sp + 0x18));
        kestro::set_reg_u32(*gg.ctx, kestro::kV0, 5);
    });
    g.write_u32(kTextureSetups + 4 * 6, kSetup);
    EXPECT_EQ(fx.call(fn::texture_setup_by_format, GuestAddr{0}, u8{6}, s16{8}, 0x80300000u, 0x80301000u, s16{64}, s16{16},
                      0x80302000u),
              1u);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(fx.call(fn::texture_setup_by_format, 0x80220300u, u8{6}, s16{-8}, 0x80300000u, 0x80301000u, s16{64}, s16{16},
                      0x80302000u),
              5u);
    EXPECT_EQ(calls, (std::vector<Args>{{0x80220300u, 64, 16, -8, 0x80300000u, 0x80301000u, 0x80302000u}}));
}

}  // namespace
