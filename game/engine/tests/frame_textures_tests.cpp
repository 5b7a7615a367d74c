// Frame textures and sprite-sheet render data with the real heap: records and
// texels from the heap's high end, release by kind, the sheet loader's paths
// by type, ROM keys resolved through the overlay manager, images composed
// from pieces and frames appended to a grown block.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "engine_fixture.h"
#include "game/core/tile_images.h"
#include "game/core/tilemaps.h"
#include "game/engine/frame_textures.h"
#include "game/engine/overlays.h"
#include "game/engine/texture_blocks.h"
#include "game/gfx/strips.h"
#include "game/objects/render_data.h"
#include "game/objects/strip_sprites.h"

namespace {

using namespace game;
using namespace game::engine;

constexpr GuestAddr kRd = 0x80220000u;
constexpr GuestAddr kResource = 0x80220100u, kLayout = 0x80220200u, kPieces = 0x80220300u;
constexpr GuestAddr kTable = 0x80220400u;

struct FrameTextureTest : ::testing::Test, engine_test::EngineFixture {
    game::testing::Fake<void(GuestAddr)>& buffers = fx.fake(objects::fn::frame_texture_release_buffers);
    game::testing::Fake<void(GuestAddr)>& tilemap_release = fx.fake(core::fn::tilemap_release);
    game::testing::Fake<u32(GuestAddr, u16, u32)>& tilemap_open =
        fx.fake(core::fn::tilemap_open).will([](Guest& gg, GuestAddr instance, u16, u32) -> u32 {
            gg.write_u32(instance, kResource);
            return 1;
        });
    game::testing::Fake<void(GuestAddr, GuestAddr, GuestAddr, GuestAddr, GuestAddr)>& compose =
        fx.fake(core::fn::compose_tile_image);
    game::testing::Fake<void(GuestAddr, GuestAddr, GuestAddr, GuestAddr, s32, GuestAddr)>& compose_frames =
        fx.fake(core::fn::tilemap_compose_tiles);
    SheetData sheet() { return g.view<SheetData>(kRd); }
    // A block of the heap's high end holding `bytes`.
    GuestAddr heap_block(u32 bytes) { return fx.call(core::fn::heap_alloc_high, bytes); }
};

TEST_F(FrameTextureTest, RecordsAndTexelsComeFromTheHeapsHighEnd) {
    const GuestAddr texture = fx.call(fn::frame_texture_alloc);
    ASSERT_NE(texture, 0u);
    EXPECT_TRUE(in_use(texture));
    EXPECT_EQ(fx.bytes(texture, gfx::StripImage::kSize), std::vector<u8>(gfx::StripImage::kSize, 0));
    const GuestAddr texels = fx.call(fn::frame_texels_alloc, 100u, 28u);
    EXPECT_TRUE(in_use(texels));
    EXPECT_LT(texels, texture);  // from the top down

    fx.plant_bytes(texels, {1, 2, 3, 4, 5, 6, 7, 8});
    fx.call(fn::frame_texture_copy, texture, texels);
    EXPECT_EQ(fx.bytes(texture, gfx::StripImage::kSize), fx.bytes(texels, gfx::StripImage::kSize));

    fx.call(fn::frame_texture_free, GuestAddr{0});
    EXPECT_EQ(buffers.call_count(), 0u);
    fx.call(fn::frame_texture_free, texture);
    EXPECT_EQ(buffers.calls(), (std::vector<std::tuple<GuestAddr>>{{texture}}));
    EXPECT_FALSE(in_use(texture));
    fx.call(fn::frame_texels_free, texels);
    EXPECT_FALSE(in_use(texels));

    fx.fake(core::fn::heap_alloc_high).returns(0u);
    EXPECT_EQ(fx.call(fn::frame_texture_alloc), 0u);
    EXPECT_EQ(fx.call(fn::frame_texels_alloc, 1u, 2u), 0u);
    EXPECT_EQ(fx.take_asserts(),
              (std::vector<game::testing::AssertCall>{{0, kFrameTextureAllocLine}, {0, kFrameTexelsAllocLine}}));
}

TEST_F(FrameTextureTest, ReleaseByKind) {
    auto& blocks = fx.fake(fn::texture_block_table_free);
    g.write_u32(kRenderDataReleases + 0, fn::render_data_release_blocks.vram);
    g.write_u32(kRenderDataReleases + 4, fn::render_data_release_entry.vram);
    g.write_u32(kRenderDataReleases + 8, fn::render_data_release_sheet.vram);

    // Kind 3 is left exactly as it is.
    for (u32 i = 0; i < 18; ++i) g.write_u32(kRd + 4 * i, 0x01010101u * i);
    sheet().set_kind(objects::kRenderDataNone);
    const std::vector<u8> before = fx.bytes(kRd, 72);
    fx.call(fn::render_data_release, kRd);
    EXPECT_EQ(fx.bytes(kRd, 72), before);

    sheet().set_kind(0);
    fx.call(fn::render_data_release, kRd);
    EXPECT_EQ(blocks.calls(), (std::vector<std::tuple<GuestAddr>>{{kRd + 4}}));
    EXPECT_EQ(sheet().kind(), objects::kRenderDataNone);
    EXPECT_EQ(fx.bytes(kRd + 4, 68), std::vector<u8>(68, 0));

    const GuestAddr entry = heap_block(24);
    g.write_u32(kRd + 4, entry);
    sheet().set_kind(1);
    fx.call(fn::render_data_release, kRd);
    EXPECT_FALSE(in_use(entry));
    EXPECT_EQ(sheet().kind(), objects::kRenderDataNone);
}

TEST_F(FrameTextureTest, ReleasingASheetFreesOnlyWhatItOwns) {
    u32 key = 0x0F000000u;  // each overlay image its own ROM key
    const struct {
        const char* name;
        u8 listed;
        bool overlay;
        bool image_freed;
    } cases[] = {{"heap image", 0, false, true}, {"overlay image", 0, true, false}, {"listed image", 1, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GuestAddr image = heap_block(64), texture = fx.call(fn::frame_texture_alloc);
        key += 0x100;
        if (c.overlay) {
            // Held by the sheet and one other holder.
            fx.call(fn::overlay_register, key, image);
            fx.call(fn::overlay_acquire_or_register, key, image);
        }
        sheet().set_images_listed(c.listed);
        sheet().set_image(image);
        sheet().set_texture(texture);
        fx.call(fn::render_data_release_sheet, kRd);
        EXPECT_EQ(in_use(image), !c.image_freed);
        if (c.overlay) {
            // The sheet's hold is let go; the other holder keeps the block.
            const GuestAddr record = fx.call(fn::overlay_table_find, key, 0u);
            ASSERT_NE(record, 0u);
            EXPECT_EQ(g.view<LoadedOverlay>(record).ref_count(), 1u);
            EXPECT_EQ(g.view<LoadedOverlay>(record).address(), image);
        }
        EXPECT_EQ(sheet().image(), c.listed == 1 ? image : 0u);
        EXPECT_FALSE(in_use(texture));
        EXPECT_EQ(sheet().texture(), 0u);
        EXPECT_EQ(std::get<0>(tilemap_release.calls().back()), kRd + 4);
    }
}

TEST_F(FrameTextureTest, LoadingASheetTakesThePathOfItsType) {
    const SheetLayout layout = g.view<SheetLayout>(kLayout);
    layout.set_width(64);
    layout.set_height(48);
    layout.set_image_size(0, 32);
    layout.set_image_size(1, 16);
    // The palette's ROM key names a block the overlay manager holds; the
    // lookups are counted on their way to the real manager.
    fx.call(fn::overlay_register, 0x8F000120u, 0x80280120u);
    u32 lookups = 0;
    fx.fake_raw(fn::overlay_address_of.vram, [&](Guest& gg) {
        ++lookups;
        func_80050970(gg.rdram, gg.ctx);
    });
    auto& frames = fx.fake(fn::render_data_sheet_frames).returns(1u);
    auto& image = fx.fake(fn::render_data_sheet_image).returns(1u);

    // No layout: loaded, with nothing set.
    EXPECT_EQ(fx.call(fn::render_data_load_sheet, kRd, u16{0x8123}), 1u);
    EXPECT_EQ(sheet().width(), 0);
    EXPECT_EQ(frames.call_count() + image.call_count(), 0u);

    g.write_u32(kResource + kResourceLayoutOffset, kLayout);
    sheet().set_palette_data(0x8F000120u);  // a ROM key
    EXPECT_EQ(fx.call(fn::render_data_load_sheet, kRd, u16{0x8123}), 1u);
    EXPECT_EQ(sheet().width(), 64);
    EXPECT_EQ(sheet().height(), 48);
    EXPECT_EQ(sheet().image_size(0), 32);
    EXPECT_EQ(sheet().image_size(1), 16);
    EXPECT_EQ(sheet().stride(), 64 * 48);
    EXPECT_EQ(sheet().palette_data(), 0x80280120u);
    EXPECT_EQ(sheet().palette(), 0x80280120u);
    EXPECT_EQ(frames.call_count(), 1u);
    EXPECT_EQ(image.call_count(), 0u);
    EXPECT_EQ(fx.call(fn::render_data_load_sheet, kRd, u16{0x4123}), 1u);
    EXPECT_EQ(image.call_count(), 1u);
    EXPECT_EQ(lookups, 1u);  // the resolved palette is an ordinary address now

    image.returns(0u);
    EXPECT_EQ(fx.call(fn::render_data_load_sheet, kRd, u16{0x4123}), 0u);
    EXPECT_EQ(fx.take_asserts(), (std::vector<game::testing::AssertCall>{{0, kSheetLoadLine}}));
    tilemap_open.returns(0u);
    EXPECT_EQ(fx.call(fn::render_data_load_sheet, kRd, u16{0x4123}), 0u);
    EXPECT_EQ(image.call_count(), 2u);
}

TEST_F(FrameTextureTest, TheImagePathListedResolvedOrComposed) {
    fx.call(fn::overlay_register, 0x0F000040u, 0x80280040u);
    sheet().set_image_size(0, 32);
    sheet().set_image_size(1, 16);
    sheet().set_compose_extra(0x77u);

    sheet().set_images_listed(1);
    sheet().set_image_index(2);
    g.write_u32(sheet().image_data_addr() + 8, 0x802A0000u);
    EXPECT_EQ(fx.call(fn::render_data_sheet_image, kRd), 1u);
    EXPECT_EQ(sheet().image(), 0x802A0000u);
    EXPECT_TRUE(in_use(sheet().texture()));

    sheet().set_images_listed(0);
    sheet().set_image_data(0x0F000040u);
    fx.call(fn::render_data_sheet_image, kRd);
    EXPECT_EQ(sheet().image(), 0x80280040u);
    EXPECT_EQ(sheet().image_data(), 0u);

    // Pieces in a heap block: composed into a new block of 32 x 16 bytes.
    const GuestAddr pieces = heap_block(100);
    sheet().set_image_data(pieces);
    fx.call(fn::render_data_sheet_image, kRd);
    const GuestAddr composed = sheet().image();
    EXPECT_TRUE(in_use(composed));
    EXPECT_EQ(compose.calls(), (std::vector<std::tuple<GuestAddr, GuestAddr, GuestAddr, GuestAddr, u32>>{
                                   {composed, kRd + 0x30, kRd + 0x0A, pieces, 0x77u}}));
    EXPECT_EQ(sheet().image_data(), pieces);  // kept: no overlay named it
    EXPECT_TRUE(in_use(pieces));

    // Pieces that an overlay record holds: it now names the image, the pieces go.
    fx.call(fn::overlay_register, 0x0F000200u, pieces);
    fx.call(fn::render_data_sheet_image, kRd);
    EXPECT_FALSE(in_use(pieces));
    EXPECT_EQ(sheet().image_data(), 0u);
    EXPECT_EQ(fx.call(fn::overlay_address_of, 0x0F000200u), sheet().image());
}

TEST_F(FrameTextureTest, FramesInPiecesAreAppendedToTheGrownBlock) {
    const GuestAddr data = heap_block(100);
    fx.call(fn::overlay_register, 0x0F000300u, data);  // the data is an overlay's block
    const GuestAddr packed = heap_block(40);
    fx.plant_bytes(data, {9, 8, 7, 6});
    sheet().set_image_data(data);
    sheet().set_pieces(kPieces);
    sheet().set_piece_size(0, 4);
    sheet().set_piece_size(1, 8);
    sheet().set_palette_data(0x802B0000u);
    const SheetPieces p = g.view<SheetPieces>(kPieces);
    p.set_data_size(100);
    p.set_count(2);
    p.set_packed(packed);
    EXPECT_EQ(fx.call(fn::render_data_sheet_frames, kRd), 1u);
    const GuestAddr grown = sheet().image_data();
    EXPECT_TRUE(in_use(grown));
    EXPECT_EQ(fx.bytes(grown, 4), (std::vector<u8>{9, 8, 7, 6}));
    EXPECT_EQ(fx.call(fn::overlay_address_of, 0x0F000300u), grown);  // the record follows the block
    EXPECT_EQ(compose_frames.calls(), (std::vector<std::tuple<GuestAddr, GuestAddr, GuestAddr, GuestAddr, s32, u32>>{
                                          {grown + 100, grown, kRd + 0x0A, packed, 2, 0x802B0000u}}));
    EXPECT_EQ(p.data_size(), 100u + 4 * 8 * 2);
    EXPECT_EQ(p.packed(), 0u);
    EXPECT_FALSE(in_use(packed));
    // Nothing left in pieces, or no data at all: nothing to do.
    EXPECT_EQ(fx.call(fn::render_data_sheet_frames, kRd), 1u);
    sheet().set_image_data(0);
    EXPECT_EQ(fx.call(fn::render_data_sheet_frames, kRd), 1u);
    EXPECT_EQ(compose_frames.call_count(), 1u);

    fx.fake(core::fn::heap_realloc).returns(0u);
    sheet().set_image_data(data);
    p.set_packed(packed);
    fx.call(fn::render_data_sheet_compose, kRd + 4);
    EXPECT_EQ(sheet().image_data(), 0u);
    EXPECT_EQ(fx.take_asserts(), (std::vector<game::testing::AssertCall>{{0, kSheetComposeLine}}));
}

}  // namespace
