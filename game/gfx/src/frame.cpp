// The frame set-up of the graphics library.
#include "game/gfx/frame.h"

#include "game/arith.h"
#include "game/block_ops.h"
#include "game/core/events.h"
#include "game/core/graphics.h"
#include "game/core/scheduler.h"
#include "game/gfx/buffers.h"
#include "game/gfx/dbgtext.h"
#include "game/gfx/draw_records.h"
#include "game/gfx/kind8.h"
#include "game/gfx/matrix.h"
#include "game/gfx/memory.h"
#include "game/gfx/projection.h"
#include "game/gfx/video.h"

namespace game::gfx {

namespace {

constexpr u32 kPipeSync = 0xE7000000u;
constexpr u32 kEndList = 0xB8000000u;
constexpr u32 kCallList = 0x06000000u;
constexpr u32 kPhysicalBase = 0x80000000u;
constexpr u32 kSegmentBuffer = 13;
constexpr u32 kSegmentZImage = 14;
constexpr u32 kSegmentColorImage = 15;

// Addresses through segment 13, the buffer in use.
constexpr u32 in_buffer(u32 offset) { return kBufferSegment + offset; }

void set_command(const GfxCommand& c, u32 w0, u32 w1) {
    c.set_w0(w0);
    c.set_w1(w1);
}

// A sub-list of three commands: pipe sync, the one command, end of list.
void set_sub_list(const Guest& g, GuestAddr at, u32 w0, u32 w1) {
    set_command(g.view<GfxCommand>(at, 0), kPipeSync, 0);
    set_command(g.view<GfxCommand>(at, 1), w0, w1);
    set_command(g.view<GfxCommand>(at, 2), kEndList, 0);
}

// A screen coordinate in 10.2, as the scissor commands take it.
u32 quarter_pixels(u32 v) { return static_cast<u32>(trunc_to_s32(static_cast<f32>(v) * 4.0f)) & 0xFFFu; }

FrameDesc frame_desc(const Guest& g) { return g.view<FrameDesc>(g.get(var::frame_desc)); }

}  // namespace

static void gfx_fill_buffer_lists(Guest& g) {
    const FrameDesc d = frame_desc(g);
    const GuestAddr buffer = g.get(var::buffer_in_use);
    const GfxBuffer b = g.view<GfxBuffer>(buffer);
    guest_copy_ascending(g.rdram, b.viewport_addr(0), d.viewport_addr(0), 16);
    guest_copy_ascending(g.rdram, b.projection_addr(0), d.projection_addr(0), 64);
    guest_copy_ascending(g.rdram, b.format_addr(), d.format_addr(), 20);
    guest_copy_ascending(g.rdram, b.scissor_addr(0), d.scissor_addr(0), 8);
    set_sub_list(g, b.scissor_list_addr(0), 0xED000000u | quarter_pixels(b.scissor(0)) << 12 | quarter_pixels(b.scissor(1)),
                 quarter_pixels(b.scissor(2)) << 12 | quarter_pixels(b.scissor(3)));
    set_sub_list(g, b.full_scissor_list_addr(0), 0xED000000u, quarter_pixels(b.width()) << 12 | quarter_pixels(b.height()));
    set_sub_list(g, b.z_image_list_addr(0), 0xFE000000u, 0x0E000000u);
    set_sub_list(
        g, b.color_image_list_addr(0),
        0xFF000000u | (u32{b.format()} & 7u) << 21 | (u32{b.texel_size()} & 3u) << 19 | ((u32{b.width()} - 1) & 0xFFFu),
        0x0F000000u);
    const CpuSegmentTable table = g.get(var::cpu_segment_table);
    table.set_base(kSegmentColorImage, d.color_image() - kPhysicalBase);
    table.set_base(kSegmentZImage, d.z_image() - kPhysicalBase);
    table.set_base(kSegmentBuffer, buffer - kPhysicalBase);
    set_command(b.segments_list(0), kPipeSync, 0);
    for (u32 i = 0; i < 16; ++i) {
        b.set_segments(i, table.base(i));
        set_command(b.segments_list(i + 1), 0xBC000006u | (4 * i) << 8, table.base(i));
    }
    set_command(b.segments_list(17), kEndList, 0);
    const u32 w = d.width();
    const u32 h = d.height();
    set_sub_list(g, b.fill_list_addr(0), 0xF6000000u | (w & 0x3FFu) << 14 | (h & 0x3FFu) << 2, 0);
    set_sub_list(g, b.fill_inclusive_list_addr(0), 0xF6000000u | ((w - 1) & 0x3FFu) << 14 | ((h - 1) & 0x3FFu) << 2, 0);
}
GAME_ENTRY(80075830, gfx_fill_buffer_lists)

static void gfx_rsp_setup(Guest& g, GuestAddr cursor) {
    const GuestAddr buffer = g.get(var::buffer_in_use);
    g.get(var::cpu_segment_table).set_base(kSegmentBuffer, buffer - kPhysicalBase);
    ListWriter list(g, cursor);
    list.add(kPipeSync, 0);
    list.add(0xBC003406u, buffer);  // segment 13, as the game addresses the buffer
    list.add(kCallList, in_buffer(GfxBuffer::segments_list_offset));
    const MicrocodeEntry ucode = g.view<MicrocodeEntry>(kMicrocodeTable, g.get(var::cursor_microcode));
    if (ucode.wants_3d_setup() != 0) {
        list.add(0x03800010u, in_buffer(GfxBuffer::viewport_offset));
        list.add(0x01030040u, in_buffer(GfxBuffer::projection_offset));
        list.add(0xBC00000Eu, frame_desc(g).perspective_norm());
        list.add(0x01020040u, kFixedIdentity);  // the modelview
        list.add(0xBB000001u, 0x80008000u);     // texture on, scale 0x8000 by 0x8000
        list.add(0xB6000000u, 0x001F3205u);     // clear the geometry mode
        list.add(0xBC000404u, 2);               // the clip ratio
        list.add(0xBC000C04u, 2);
        list.add(0xBC001404u, 0xFFFE);
        list.add(0xBC001C04u, 0xFFFE);
    }
    list.add(kCallList, in_buffer(GfxBuffer::scissor_list_offset));
    list.add(0xBA000018u, 0x0035C1A0u);
    list.add(0xB9000003u, 7);
    list.add(0xB900031Du, 7);
    list.close();
}
GAME_ENTRY(80075DAC, gfx_rsp_setup)

static void gfx_rdp_setup(Guest& g, GuestAddr cursor) {
    ListWriter list(g, cursor);
    list.add(kCallList, in_buffer(GfxBuffer::scissor_list_offset));
    list.add(0xF9000000u, 3);  // blend colour, alpha 3
    if (frame_desc(g).z_image() != 0) list.add(kCallList, in_buffer(GfxBuffer::z_image_list_offset));
    list.add(kCallList, in_buffer(GfxBuffer::color_image_list_offset));
    list.close();
    g.set(var::tmem_image, GuestAddr{0});
    g.set(var::tmem_palette, GuestAddr{0});
}
GAME_ENTRY(80075FDC, gfx_rdp_setup)

// The z image is cleared as a colour image of the frame's width; the caller's
// next call of the colour-image sub-list sets the colour image back.
static void gfx_clear_zbuffer(Guest& g, GuestAddr cursor) {
    const FrameDesc d = frame_desc(g);
    if (d.z_image() == 0) return;
    ListWriter list(g, cursor);
    list.add(kPipeSync, 0);
    list.add(0xFF100000u | ((u32{d.width()} - 1) & 0xFFFu), d.z_image());
    list.add(kCallList, in_buffer(GfxBuffer::full_scissor_list_offset));
    list.add(0xBA000018u, 0x00300000u);  // fill cycle
    list.add(0xB9000003u, 0);
    list.add(0xB900031Du, 0);
    list.add(0xF7000000u, 0xFFFCFFFCu);  // the farthest depth
    list.add(kCallList, in_buffer(GfxBuffer::fill_inclusive_list_offset));
    list.add(kCallList, in_buffer(GfxBuffer::scissor_list_offset));
    list.close();
}
GAME_ENTRY(80076070, gfx_clear_zbuffer)

// The first close of a frame takes the frame record it is drawn into and fills
// the buffer header for it; a later close (after a CPU callback split) keeps
// them. Every close submits the list section since the last as one graphics
// task, which starts in the microcode the section started in.
static void gfx_frame_end(Guest& g, GuestAddr cursor) {
    ListWriter list(g, cursor);
    list.add(0xE9000000u, 0);  // full sync
    list.add(kEndList, 0);
    const FrameDesc d = frame_desc(g);
    const GfxBuffer buffer = g.view<GfxBuffer>(g.get(var::buffer_in_use));
    if (d.color_image() == 0) {
        const core::FrameRecord frame = g.view<core::FrameRecord>(g.call(core::fn::take_free_frame));
        d.set_frame_record(frame.addr());
        frame.set_min_retraces(g.get(var::min_retraces));
        d.set_format(frame.image_format());
        d.set_texel_size(frame.bytes_per_pixel());
        d.set_width(frame.width());
        d.set_height(frame.height());
        d.set_color_image(frame.framebuffer());
        guest_copy_ascending(g.rdram, buffer.format_addr(), d.format_addr(), 20);
        g.call(fn::gfx_fill_buffer_lists);
    }
    const GuestAddr task = g.call(core::fn::gfx_task_take, buffer.addr());
    g.call(core::fn::gfx_task_prepare, task, g.get(var::task_microcode));
    g.call(core::fn::gfx_task_submit_with, task, g.get(var::task_list_start));
    g.write_u32(cursor, (list.at() + 15) & ~15u);  // the next section starts 16-byte aligned
}
GAME_ENTRY(80076190, gfx_frame_end)

// The new microcode needs its segments again, and its 3D set-up when it asks.
static void gfx_select_microcode(Guest& g, GuestAddr cursor, u32 index) {
    if (index == g.get(var::cursor_microcode)) return;
    const MicrocodeEntry ucode = g.view<MicrocodeEntry>(kMicrocodeTable, index);
    ListWriter list(g, cursor);
    list.add(0xB4000000u, ucode.data());
    list.add(0xAF0007FFu, ucode.text());
    list.close();
    g.set(var::cursor_microcode, index);
    g.call(fn::gfx_rsp_setup, cursor);
}
GAME_ENTRY(800762E8, gfx_select_microcode)

// The list so far becomes a graphics task, the callback a CPU task after it,
// and the list goes on in a new section of the same buffer.
static void gfx_run_cpu_callback(Guest& g, GuestAddr record, GuestAddr cursor) {
    const CursorCopy copy(g, cursor);
    g.call(fn::gfx_frame_end, copy.addr());
    const GuestAddr task = g.call(core::fn::gfx_task_take, g.get(var::buffer_in_use));
    g.call(core::fn::cpu_task_submit, task, g.view<CallbackItem>(record).function(), record);
    g.set(var::task_microcode, g.get(var::cursor_microcode));
    g.set(var::task_list_start, g.read_u32(copy.addr()));
    g.call(fn::gfx_rsp_setup, copy.addr());
    copy.close();
}
GAME_ENTRY(800765B0, gfx_run_cpu_callback)

// One frame: the other graphics buffer, its set-up, the draw list, the screen
// message, the close; then the frame-end task, which gives the buffer back
// even when the halted system built no list.
static void gfx_build_frame(Guest& g) {
    g.set(var::task_microcode, 0u);
    g.set(var::cursor_microcode, 0u);
    GuestFrame frame(g, 0x20);
    const GuestAddr cursor = frame.at(0x1C);
    g.call(core::fn::gfx_frame_begin, cursor);
    if (g.get(core::var::reset_state) == 0) {
        g.set(var::task_list_start, g.read_u32(cursor));
        g.call(fn::gfx_rsp_setup, cursor);
        g.call(fn::gfx_rdp_setup, cursor);
        if (frame_desc(g).z_image() != 0) g.call(fn::gfx_clear_zbuffer, cursor);
        ListWriter list(g, cursor);
        list.add(kCallList, in_buffer(GfxBuffer::color_image_list_offset));
        list.close();
        g.set(var::tmem_image, GuestAddr{0});
        g.set(var::tmem_palette, GuestAddr{0});
        g.call(fn::gfx_draw_list_walk, cursor);
        if (g.call(fn::screen_message_is_shown, var::screen_message.addr) != 0)
            g.call(fn::gfx_draw_screen_message, var::screen_message.addr, cursor);
        g.call(fn::gfx_frame_end, cursor);
    }
    g.call(core::fn::task_submit_type5, g.call(core::fn::gfx_task_take, g.get(var::buffer_in_use)));
}
GAME_ENTRY(80076828, gfx_build_frame)

static void frame_desc_set_defaults(Guest& g, GuestAddr desc) {
    g.call(fn::zero_bytes, desc, s32{FrameDesc::kSize});
    GuestFrame frame(g, 0x68);
    const GuestAddr ortho = frame.at(0x20);
    g.call(fn::mtx_ortho, ortho, 0.0f, 320.0f, 240.0f, 0.0f, g.get(kDefaultNear), g.get(kDefaultFar), 1.0f);
    const FrameDesc d = g.view<FrameDesc>(desc);
    guest_copy_ascending(g.rdram, d.projection_addr(0), ortho, 64);
    d.set_perspective_norm(0xFFFF);
    const u8 flags[4] = {0, 0, 0, 1};
    for (u32 i = 0; i < 4; ++i) d.set_flags(i, flags[i]);
    d.set_format(0);
    d.set_texel_size(2);
    d.set_width(320);
    d.set_height(240);
    d.set_color_image(0);
    d.set_z_image(0);
    const u16 scissor[4] = {0, 0, 320, 240};
    for (u32 i = 0; i < 4; ++i) d.set_scissor(i, scissor[i]);
    const s16 viewport[8] = {640, 480, 511, 0, 640, 480, 511, 0};
    for (u32 i = 0; i < 8; ++i) d.set_viewport(i, viewport[i]);
    g.set(var::frame_state, 0u);
    g.set(var::min_retraces, u8{1});
}
GAME_ENTRY(8007691C, frame_desc_set_defaults)

static void gfx_init(Guest& g, GuestAddr desc) {
    g.set(var::frame_desc, desc);
    g.set(var::draw_list, GuestAddr{0});
    g.set(var::draw_list_count, 0);
    g.call(fn::frame_desc_set_defaults, desc);
    g.call(fn::zero_bytes, kGfxBuffers, static_cast<s32>(GfxBuffer::kSize * kGfxBufferCount));
    g.call(fn::gfx_colour_a_init, var::start_color_a.addr);
    g.call(fn::gfx_colour_b_init, var::start_color_b.addr);
    g.call(fn::vi_params_init, var::vi_mode.addr);
    g.call(fn::screen_message_init, var::screen_message.addr);
}
GAME_ENTRY(80076AA0, gfx_init)

namespace {
void put_colour(const Guest& g, GuestAddr at, u8 r, u8 gr, u8 b, u8 a) {
    g.write_u8(at, r);
    g.write_u8(at + 1, gr);
    g.write_u8(at + 2, b);
    g.write_u8(at + 3, a);
}
}  // namespace

static void gfx_colour_b_init(Guest& g, GuestAddr at) { put_colour(g, at, 155, 255, 55, 255); }
GAME_ENTRY(80076B20, gfx_colour_b_init)

static void gfx_colour_a_init(Guest& g, GuestAddr at) { put_colour(g, at, 150, 200, 250, 255); }
GAME_ENTRY(80078E40, gfx_colour_a_init)

// Prints the message's text in white at character cell (2, 26) through a
// text printer on this routine's frame.
static void gfx_draw_screen_message(Guest& g, GuestAddr message, GuestAddr cursor) {
    GuestFrame frame(g, 0x48);
    const GuestAddr state = frame.at(0x18);
    g.call(fn::dbgtext_init, state);
    g.call(fn::dbgtext_begin, state, g.read_u32(cursor));
    g.call(fn::dbgtext_set_cell, state, 2, 26);
    g.call(fn::dbgtext_set_color, state, 255u, 255u, 255u, 255u);
    g.call(fn::dbgtext_printf, state, kScreenMessageFormat, g.view<ScreenMessage>(message).text(), 0u);
    const GuestAddr end = g.call(fn::dbgtext_end, state);
    g.call(fn::dbgtext_noop, state);
    g.write_u32(cursor, end);
}
GAME_ENTRY(80079060, gfx_draw_screen_message)

}  // namespace game::gfx
