// The shared guest data of the graphics library sits where the game's code and
// data expect it, and drawing code takes its data from the buffer in use
// without running into the display list.
#include <gtest/gtest.h>

#include "display_list.h"
#include "game/core/graphics.h"
#include "game/core/input.h"
#include "game/core/scheduler.h"
#include "game/gfx/buffers.h"
#include "game/testing/fixture.h"

namespace {

using namespace game;
using namespace game::gfx;

struct Offset {
    const char* field;
    u32 actual, expected;
};

void expect_offsets(std::initializer_list<Offset> table) {
    for (const Offset& o : table) EXPECT_EQ(o.actual, o.expected) << o.field;
}

TEST(GfxRecords, TheBufferHeaderHasTheGamesLayout) {
    EXPECT_EQ(GfxBuffer::kSize, 105336u);
    EXPECT_EQ(kGfxBuffers + GfxBuffer::kSize, 0x801ADC38u);  // the second buffer
    expect_offsets({{"busy", GfxBuffer::busy_offset, 0x000},
                    {"index", GfxBuffer::index_offset, 0x004},
                    {"list_start", GfxBuffer::list_start_offset, 0x008},
                    {"data_top", GfxBuffer::data_top_offset, 0x00C},
                    {"format", GfxBuffer::format_offset, 0x010},
                    {"texel_size", GfxBuffer::texel_size_offset, 0x011},
                    {"width", GfxBuffer::width_offset, 0x012},
                    {"height", GfxBuffer::height_offset, 0x014},
                    {"desc_half", GfxBuffer::desc_half_offset, 0x016},
                    {"color_image", GfxBuffer::color_image_offset, 0x018},
                    {"z_image", GfxBuffer::z_image_offset, 0x01C},
                    {"frame_record", GfxBuffer::frame_record_offset, 0x020},
                    {"scissor", GfxBuffer::scissor_offset, 0x024},
                    {"segments", GfxBuffer::segments_offset, 0x02C},
                    {"projection", GfxBuffer::projection_offset, 0x070},
                    {"viewport", GfxBuffer::viewport_offset, 0x0B0},
                    {"segments_list", GfxBuffer::segments_list_offset, 0x0C0},
                    {"color_image_list", GfxBuffer::color_image_list_offset, 0x150},
                    {"z_image_list", GfxBuffer::z_image_list_offset, 0x168},
                    {"scissor_list", GfxBuffer::scissor_list_offset, 0x180},
                    {"full_scissor_list", GfxBuffer::full_scissor_list_offset, 0x198},
                    {"fill_inclusive_list", GfxBuffer::fill_inclusive_list_offset, 0x1B0},
                    {"fill_list", GfxBuffer::fill_list_offset, 0x1C8},
                    {"display list", kListOffset, 0x1E0}});
    // The segments sub-list: a sync, 16 segment commands and the end.
    EXPECT_EQ(GfxBuffer::segments_list_count, 18u);
    EXPECT_EQ(GfxBuffer::fill_list_offset + GfxBuffer::fill_list_count * GfxCommand::kSize, kListOffset);
}

TEST(GfxRecords, TheFrameDescriptorAndTheSmallRecordsHaveTheGamesLayout) {
    EXPECT_EQ(FrameDesc::kSize, 120u);
    expect_offsets({{"format", FrameDesc::format_offset, 0x04},
                    {"texel_size", FrameDesc::texel_size_offset, 0x05},
                    {"width", FrameDesc::width_offset, 0x06},
                    {"height", FrameDesc::height_offset, 0x08},
                    {"header_half", FrameDesc::header_half_offset, 0x0A},
                    {"color_image", FrameDesc::color_image_offset, 0x0C},
                    {"z_image", FrameDesc::z_image_offset, 0x10},
                    {"frame_record", FrameDesc::frame_record_offset, 0x14},
                    {"scissor", FrameDesc::scissor_offset, 0x18},
                    {"projection", FrameDesc::projection_offset, 0x20},
                    {"perspective_norm", FrameDesc::perspective_norm_offset, 0x60},
                    {"viewport", FrameDesc::viewport_offset, 0x68},
                    {"microcode 3D flag", MicrocodeEntry::wants_3d_setup_offset, 0x01},
                    {"microcode text", MicrocodeEntry::text_offset, 0x04},
                    {"microcode data", MicrocodeEntry::data_offset, 0x08},
                    {"draw-list record", DrawListEntry::record_offset, 0x4},
                    {"draw record drawer", DrawRecordHead::drawer_offset, 0x04},
                    {"draw record flags", DrawRecordHead::flags_offset, 0x08},
                    {"draw record frame", DrawRecordHead::frame_offset, 0x09}});
    EXPECT_EQ(MicrocodeEntry::kSize, 12u);
    EXPECT_EQ(DrawListEntry::kSize, 8u);
}

TEST(GfxRecords, TheSystemRecordsTheLibraryReadsHaveTheGamesLayout) {
    using game::core::FrameRecord;
    using game::core::FrameTiming;
    using game::core::PadState;
    EXPECT_EQ(FrameRecord::kSize, 32u);
    expect_offsets({{"frame image", FrameRecord::framebuffer_offset, 0x00},
                    {"frame format", FrameRecord::image_format_offset, 0x08},
                    {"frame texel size", FrameRecord::bytes_per_pixel_offset, 0x09},
                    {"frame width", FrameRecord::width_offset, 0x0A},
                    {"frame height", FrameRecord::height_offset, 0x0C},
                    {"frame minimum retraces", FrameRecord::min_retraces_offset, 0x14},
                    {"timing meter row", FrameTiming::meter_row_offset, 0x58},
                    {"timing meter counters", FrameTiming::meter_counters_offset, 0x60},
                    {"timing meter table", FrameTiming::meter_table_offset, 0x80},
                    {"pad buttons held", PadState::buttons_offset, 0x00},
                    {"pad buttons pressed", PadState::pressed_offset, 0x0C}});
    EXPECT_EQ(game::core::var::frame_timing.addr + FrameTiming::meter_table_offset, 0x8010DA90u);
    EXPECT_EQ(PadState::kSize, 24u);
}

struct GfxBufferTest : ::testing::Test {
    game::testing::GuestFixture fx;
    Guest& g = fx.guest();
};

TEST_F(GfxBufferTest, ViewsReadAndWriteTheGuestBytesAtTheGamesAddresses) {
    const GuestAddr second = kGfxBuffers + GfxBuffer::kSize;
    const GfxBuffer buffer = g.view<GfxBuffer>(kGfxBuffers, 1);
    buffer.set_width(320);
    buffer.set_scissor(3, 240);
    buffer.set_segments(13, 0x001ADC38);
    buffer.fill_list(1).set_w0(0xF6000000);
    EXPECT_EQ(g.read_u16(second + 0x12), 320);
    EXPECT_EQ(g.read_u16(second + 0x2A), 240);
    EXPECT_EQ(g.read_u32(second + 0x2C + 13 * 4), 0x001ADC38u);
    EXPECT_EQ(g.read_u32(second + 0x1D0), 0xF6000000u);

    g.get(var::cpu_segment_table).set_base(15, 0x00400000);
    EXPECT_EQ(g.read_u32(0x800FB014), 0x00400000u);
    g.view<MicrocodeEntry>(kMicrocodeTable, 1).set_data(0x800B0000);
    EXPECT_EQ(g.read_u32(0x800A9A30 + 12 + 8), 0x800B0000u);
    g.set(var::min_retraces, 2);
    EXPECT_EQ(fx.bytes(0x800A8520, 4), (std::vector<u8>{2, 0, 0, 0}));
}

TEST_F(GfxBufferTest, DataIsCarvedFromTheTopUntilItWouldReachTheList) {
    const GuestAddr buffer = kGfxBuffers + GfxBuffer::kSize;
    const GuestAddr end = buffer + GfxBuffer::kSize;
    g.set(var::buffer_in_use, buffer);
    g.view<GfxBuffer>(buffer).set_data_top(end);
    const GuestAddr list = buffer + kListOffset;

    EXPECT_EQ(alloc_list_data(g, 64, list), end - 64);
    EXPECT_EQ(alloc_list_data(g, 16, list), end - 80);
    EXPECT_EQ(g.read_u32(buffer + 0x0C), end - 80);

    // Blocks that would reach below the cursor the caller will reach are refused.
    const GuestAddr reach = end - 80 - 64;
    EXPECT_EQ(alloc_list_data(g, 65, reach), 0u);
    EXPECT_EQ(g.read_u32(buffer + 0x0C), end - 80);
    EXPECT_EQ(alloc_list_data(g, 0xFFFFFFC0u, reach), 0u);  // a size past address 0
    EXPECT_EQ(g.read_u32(buffer + 0x0C), end - 80);
    EXPECT_EQ(alloc_list_data(g, 64, reach), reach);  // meeting the list exactly still fits
    EXPECT_EQ(g.read_u32(buffer + 0x0C), reach);
    EXPECT_EQ(alloc_list_data(g, 8, reach), 0u);
    // The first buffer was never touched.
    EXPECT_EQ(g.read_u32(kGfxBuffers + 0x0C), 0u);
}

TEST_F(GfxBufferTest, TheListCheckNamesEachMismatchWithItsOpcode) {
    const GuestAddr list = 0x80200000;
    g.write_u32(list, 0xE7000000);
    g.write_u32(list + 4, 0);
    g.write_u32(list + 8, 0xB8000000);
    g.write_u32(list + 12, 0);
    using game::gfx::testing::commands_are;
    EXPECT_TRUE(commands_are(g, list, list + 16, {{0xE7000000, 0}, {0xB8000000, 0}}));

    const ::testing::AssertionResult wrong = commands_are(g, list, list + 16, {{0xE7000000, 0}, {0xDF000000, 0}});
    EXPECT_FALSE(wrong);
    EXPECT_NE(std::string(wrong.message()).find("command 1: (0xB8000000, 0x00000000) ENDDL"), std::string::npos)
        << wrong.message();
    const ::testing::AssertionResult shorter = commands_are(g, list, list + 8, {{0xE7000000, 0}, {0xB8000000, 0}});
    EXPECT_FALSE(shorter);
    EXPECT_NE(std::string(shorter.message()).find("command 1: nothing, expected (0xB8000000, 0x00000000) ENDDL"),
              std::string::npos)
        << shorter.message();
    EXPECT_FALSE(commands_are(g, list, list + 12, {}));
}

}  // namespace
