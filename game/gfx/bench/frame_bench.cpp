// A whole frame through the graphics library's frame builder, called by vram:
// two hundred draw-list entries (strip sprites, object sprites and frames of a
// frame bank) become one display list. The reference writes the same command
// words through the same guest accessors in a plain loop. Goal: within 10x.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "game/core/graphics.h"
#include "game/core/scheduler.h"
#include "game/gfx/functions.h"
#include "game/memory_map.h"
#include "kestro/guest_memory.h"
#include "velmoran_bench/goal.h"

namespace {

using namespace game;
using namespace game::gfx;

constexpr GuestAddr kBuffer = kGfxBuffers;
constexpr GuestAddr kStart = kBuffer + kListOffset;
constexpr GuestAddr kDesc = 0x80340000;
constexpr GuestAddr kEntries = 0x80341000;
constexpr GuestAddr kRecords = 0x80350000;  // 0x40 apart
constexpr GuestAddr kStrip = 0x80343000;
constexpr GuestAddr kBank = 0x80343100;
constexpr GuestAddr kFrames = 0x80343200;
constexpr GuestAddr kParts = 0x80343300;
constexpr GuestAddr kSet = 0x80343400;
constexpr GuestAddr kSprites = 0x80343500;
constexpr GuestAddr kFrameRecord = 0x80346000;
constexpr GuestAddr kTask = 0x80347000;
constexpr GuestAddr kCopy = 0x80380000;  // where the reference writes
constexpr u32 kEntryCount = 200;

// The frame pool and the scheduler stand in: the frame begins in the first
// buffer, the pool and the task pool always have a record, submissions go
// nowhere.
void frame_begin(std::uint8_t* rdram, kestro::GuestCpuContext* ctx) {
    const Guest g{rdram, ctx};
    const GfxBuffer b = g.view<GfxBuffer>(kBuffer);
    g.set(var::buffer_in_use, kBuffer);
    b.set_busy(1);
    b.set_list_start(kStart);
    b.set_data_top(kBuffer + GfxBuffer::kSize);
    g.write_u32(static_cast<GuestAddr>(ctx->r[kestro::kA0]), kStart);
}
void take_frame(std::uint8_t*, kestro::GuestCpuContext* ctx) { kestro::set_reg_u32(*ctx, kestro::kV0, kFrameRecord); }
void take_task(std::uint8_t*, kestro::GuestCpuContext* ctx) { kestro::set_reg_u32(*ctx, kestro::kV0, kTask); }
void nothing(std::uint8_t*, kestro::GuestCpuContext*) {}

struct World {
    std::uint8_t* rdram = kestro::reserve_guest_memory();
    kestro::GuestCpuContext ctx;
    Guest g{rdram, &ctx};
    std::vector<std::uint32_t> words;  // the frame's list, as built
    GuestAddr end = 0;

    World() {
        kestro::init_context(ctx);
        kestro::set_reg_u32(ctx, kestro::kSp, 0x807FFF00);
        for (const kestro::SectionFunc& row : section0_functions())
            kestro::set_function_at_vram(kMainSegmentVram + row.offset, row.func);
        kestro::set_function_at_vram(core::fn::gfx_frame_begin.vram, frame_begin);
        kestro::set_function_at_vram(core::fn::take_free_frame.vram, take_frame);
        kestro::set_function_at_vram(core::fn::gfx_task_take.vram, take_task);
        kestro::set_function_at_vram(core::fn::gfx_task_prepare.vram, nothing);
        kestro::set_function_at_vram(core::fn::gfx_task_submit_with.vram, nothing);
        kestro::set_function_at_vram(core::fn::task_submit_type5.vram, nothing);
        for (u32 words_per_row = 1; words_per_row <= 32; ++words_per_row)
            g.write_u16(kDxtTable + 2 * words_per_row, static_cast<u16>((words_per_row + 2047) / words_per_row));
        for (u32 i = 0; i < 2; ++i) {
            const MicrocodeEntry e = g.view<MicrocodeEntry>(kMicrocodeTable, i);
            e.set_wants_3d_setup(static_cast<u8>(i));
            e.set_text(0x80200000 + 0x1000 * i);
            e.set_data(0x80210000 + 0x1000 * i);
        }
        g.set(kDefaultNear, -1.0f);
        g.set(kDefaultFar, 1.0f);
        g.set(var::frame_desc, kDesc);
        g.call(fn::frame_desc_set_defaults, kDesc);
        const core::FrameRecord frame = g.view<core::FrameRecord>(kFrameRecord);
        frame.set_framebuffer(0x80600000);
        frame.set_bytes_per_pixel(2);
        frame.set_width(320);
        frame.set_height(240);
        plant_drawables();
        build();
        for (GuestAddr p = kStart; p < end; p += 4) words.push_back(g.read_u32(p));
    }

    // A 32 x 16 colour-indexed strip image, a bank of one frame of two 16 x 16
    // parts, a set of four object sprites; entries of the three kinds in turn.
    void plant_drawables() {
        const StripImage s = g.view<StripImage>(kStrip);
        s.set_image(0x80400000);
        s.set_format(kFormatColorIndexed);
        s.set_size(1);
        s.set_lookup_bits(0x8000);
        s.set_width(32);
        s.set_height(16);
        s.set_palette(0x80408000);
        s.set_colours_less_one(255);
        const FrameBank b = g.view<FrameBank>(kBank);
        b.set_texel_size(2);
        b.set_tlut_mode(0x8000);
        b.set_frames(kFrames);
        g.view<FrameEntry>(kFrames).set_part_count(2);
        g.view<FrameEntry>(kFrames).set_parts(kParts);
        for (u32 j = 0; j < 2; ++j) {
            const FramePart p = g.view<FramePart>(kParts, j);
            p.set_image(0x80410000 + 0x200 * j);
            p.set_width(16);
            p.set_height(16);
            p.set_x(static_cast<s8>(-8 + 16 * static_cast<s32>(j)));
        }
        const ObjSpriteSet set = g.view<ObjSpriteSet>(kSet);
        set.set_texture(0x80420000);
        set.set_tlut_mode(0x8000);
        set.set_sprite_count(4);
        set.set_sprites(kSprites);
        for (u32 i = 0; i < kEntryCount; ++i) {
            const GuestAddr r = kRecords + 0x40 * i;
            const DrawListEntry e = g.view<DrawListEntry>(kEntries, i);
            e.set_record(r);
            const f32 x = static_cast<f32>(i % 20) * 16.0f, y = static_cast<f32>(i / 20) * 24.0f;
            switch (i % 3) {
            case 0: {
                e.set_kind(kKindStripSprite);
                g.call(fn::draw_record_init_kind3, r, kStrip, 0u);
                const StripSpriteRecord rec = g.view<StripSpriteRecord>(r);
                rec.set_x(x);
                rec.set_y(y);
                rec.set_scale_x(1.5f);
                break;
            }
            case 1: {
                e.set_kind(kKindObjSprites);
                g.call(fn::draw_record_init_kind5, r, kSet);
                const ObjSpritesRecord rec = g.view<ObjSpritesRecord>(r);
                rec.set_x(x);
                rec.set_y(y);
                break;
            }
            default: {
                e.set_kind(kKindFrameSprite);
                g.call(fn::draw_record_init_kind6, r, kBank);
                const FrameSpriteRecord rec = g.view<FrameSpriteRecord>(r);
                rec.set_x(x);
                rec.set_y(y);
                break;
            }
            }
        }
        g.set(var::draw_list, kEntries);
        g.set(var::draw_list_count, static_cast<s32>(kEntryCount));
    }

    // As the graphics thread does: each frame takes a frame record again.
    void build() {
        g.view<FrameDesc>(kDesc).set_color_image(0);
        g.call(fn::gfx_build_frame);
        // The list runs from its start to its close: full sync, end of list.
        GuestAddr p = kStart;
        while (g.read_u32(p) != 0xB8000000u || g.read_u32(p - 8) != 0xE9000000u) p += 8;
        end = p + 8;
    }
};

void BM_BuildFrame(benchmark::State& state) {
    World w;
    state.counters["commands"] = static_cast<double>(w.words.size() / 2);
    velmoran_bench::measure_against(
        state, 10.0,
        [&] {
            w.g.view<FrameDesc>(kDesc).set_color_image(0);
            w.g.call(fn::gfx_build_frame);
        },
        [&] {
            GuestAddr p = kCopy;
            for (const std::uint32_t word : w.words) {
                w.g.write_u32(p, word);
                p += 4;
            }
            benchmark::ClobberMemory();
        },
        8);
}
VELMORAN_GOAL_BENCHMARK(BM_BuildFrame);

}  // namespace
