// The draw records of kinds 3 to 7 and 9: their initialisers, their drawers and
// the walk over the frame's draw list; and whole frames built around the walk,
// with the scheduler's task routines and the frame pool standing in.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "display_list.h"
#include "game/core/functions.h"
#include "game/gfx/functions.h"
#include "game/testing/fixture.h"

namespace {

using namespace game;
using namespace game::gfx;
using namespace game::gfx::testing;

constexpr GuestAddr kBuffer = kGfxBuffers;
constexpr GuestAddr kStart = kBuffer + kListOffset;
constexpr GuestAddr kEnd = kBuffer + GfxBuffer::kSize;
constexpr GuestAddr kDesc = 0x80340000;
constexpr GuestAddr kEntries = 0x80341000;
constexpr GuestAddr kRecords = 0x80342000;  // 0x100 apart
constexpr GuestAddr kStrip = 0x80343000;
constexpr GuestAddr kBank = 0x80343100;
constexpr GuestAddr kFrames = 0x80343200;
constexpr GuestAddr kParts = 0x80343300;
constexpr GuestAddr kSet = 0x80343400;
constexpr GuestAddr kSprites = 0x80343500;
constexpr GuestAddr kPaletteLoad = 0x80343600;
constexpr GuestAddr kMatrix = 0x80343700;
constexpr GuestAddr kOwnList = 0x80344000;
constexpr GuestAddr kCallback = 0x80345000;  // a kind-9 function
constexpr u16 kNorm = 0x1234;

GuestAddr record_at(u32 n) { return kRecords + 0x100 * n; }

// The load of a 16- or 256-colour palette, as the palette loaders append it.
std::vector<Command> palette_load(GuestAddr palette, bool colours_256) {
    return {{0xFD100000, palette},
            {0xE8000000, 0},
            {0xF5000100, 0x07000000},
            {0xE6000000, 0},
            {0xF0000000, colours_256 ? 0x073FC000u : 0x0703C000u},
            {0xE7000000, 0}};
}
const std::vector<Command> kColours = {{0xE7000000, 0}, {0xFA000000, kWhite}, {0xFB000000, kNearBlack}};

// A guest world with the buffer in use (its list open at +0x1E0), the
// descriptor, the microcode table (entry 1 asks for the 3D set-up), a strip
// image, a frame bank of one frame of one part, a sprite set of two sprites,
// and the leaf drawers of strips and parts standing in with one marker
// command each: (0, image).
struct WalkTest : DrawingTest {
    std::vector<std::string> log;

    WalkTest() {
        for (u32 i = 0; i < 2; ++i) {
            const MicrocodeEntry e = g.view<MicrocodeEntry>(kMicrocodeTable, i);
            e.set_wants_3d_setup(static_cast<u8>(i));
            e.set_text(0x80200000 + 0x1000 * i);
            e.set_data(0x80210000 + 0x1000 * i);
        }
        g.set(var::frame_desc, kDesc);
        g.view<FrameDesc>(kDesc).set_perspective_norm(kNorm);
        g.set(var::buffer_in_use, kBuffer);
        g.view<GfxBuffer>(kBuffer).set_data_top(kEnd);
        g.write_u32(kCursor, kStart);
        g.set(var::draw_list, kEntries);
        g.set(var::cursor_microcode, 1u);

        const StripImage s = g.view<StripImage>(kStrip);
        s.set_image(0x80400000);
        s.set_format(2);
        s.set_size(1);
        s.set_lookup_bits(0x8000);
        s.set_width(32);
        s.set_height(16);
        s.set_x(100);
        s.set_y(60);
        s.set_palette(kPalette);
        s.set_colours_less_one(15);

        const FrameBank b = g.view<FrameBank>(kBank);
        b.set_format(0);
        b.set_texel_size(2);
        b.set_tlut_mode(0x8000);
        b.set_frames(kFrames);
        g.view<FrameEntry>(kFrames).set_part_count(1);
        g.view<FrameEntry>(kFrames).set_parts(kParts);
        g.view<FramePart>(kParts).set_image(0x80410000);
        g.view<FramePart>(kParts).set_width(8);
        g.view<FramePart>(kParts).set_height(8);

        const ObjSpriteSet set = g.view<ObjSpriteSet>(kSet);
        set.set_texture(0x80420000);
        set.set_tlut_mode(0x8000);
        set.set_sprite_count(2);
        set.set_sprites(kSprites);
        for (u32 i = 0; i < 2; ++i) g.write_u32(kSprites + kObjSpriteSize * i + 4, 0x80420000 + 0x800 * i);

        // Object matrices: 256 per unit of angle, sines and cosines over 32768.
        g.set(kAngleToBinary, 256.0f);
        g.set(kObjCosFactor, 1.0f / 32768);
        g.set(kObjSinFactor, 1.0f / 32768);
        g.write_u16(kSineTable, 0);
        g.write_u16(kSineTable + 2 * 0x3FF, 32767);

        fx.fake(fn::texture_draw_scaled)
            .will([this](Guest& c, GuestAddr cur, GuestAddr image, u32, u32, s32, s32, f32, f32, f32, f32) {
                marker(c, cur, image);
            });
        fx.fake(fn::texture_draw_banded)
            .will([this](Guest& c, GuestAddr cur, GuestAddr image, u32, u32, s32, s32, s32, s32) { marker(c, cur, image); });
    }

    static void marker(const Guest& c, GuestAddr cur, GuestAddr image) {
        ListWriter w(c, cur);
        w.add(0, image);
        w.close();
    }

    void set_entries(const std::vector<std::pair<u8, GuestAddr>>& entries) {
        for (u32 i = 0; i < entries.size(); ++i) {
            const DrawListEntry e = g.view<DrawListEntry>(kEntries, i);
            e.set_kind(entries[i].first);
            e.set_record(entries[i].second);
        }
        g.set(var::draw_list_count, static_cast<s32>(entries.size()));
    }

    StripSpriteRecord strip_sprite(u32 n) {
        fx.call(fn::draw_record_init_kind3, record_at(n), kStrip, 1u);
        return g.view<StripSpriteRecord>(record_at(n));
    }
    ObjSpritesRecord obj_sprites(u32 n) {
        fx.call(fn::draw_record_init_kind5, record_at(n), kSet);
        return g.view<ObjSpritesRecord>(record_at(n));
    }
    CallbackItem callback(u32 n, GuestAddr function, GuestAddr list, u16 flags) {
        const CallbackItem item = g.view<CallbackItem>(record_at(n));
        item.set_kind(kKindCallback);
        item.set_function(function);
        item.set_list(list);
        item.set_flags(flags);
        return item;
    }
    // A kind-9 function: notes its arguments and appends one command through
    // the buffer's cursor word.
    void enter_callback() {
        fx.fake_raw(kCallback, [this](Guest& c) {
            const GuestAddr record = static_cast<GuestAddr>(c.ctx->r[kestro::kA0]);
            const GuestAddr buffer = static_cast<GuestAddr>(c.ctx->r[kestro::kA1]);
            log.push_back("callback " + std::to_string(record - kRecords) + " " + std::to_string(buffer - kBuffer));
            const GuestAddr at = c.read_u32(buffer + GfxBuffer::list_start_offset);
            c.write_u32(at, 0xDE000000);
            c.write_u32(at + 4, record);
            c.write_u32(buffer + GfxBuffer::list_start_offset, at + 8);
        });
    }

    void walk() { fx.call(fn::gfx_draw_list_walk, kCursor); }
    ::testing::AssertionResult list_is(const std::vector<Command>& expected) {
        return commands_are(g, kStart, cursor(), expected);
    }
};

TEST_F(WalkTest, TheInitialisersWriteTheirRecords) {
    struct Case {
        const char* name;
        std::function<void()> init;
        u32 size;
        std::vector<std::pair<u32, u32>> words;  // (offset, word), every other word 0
    };
    const u32 kOne = 0x3F800000;  // 1.0
    const GuestAddr r = record_at(0);
    const std::vector<Case> cases = {
        {"kind 3",
         [&] { fx.call(fn::draw_record_init_kind3, r, kStrip, 7u); },
         48,
         {{0x00, 0x03000000},
          {0x04, 0x800787F8},
          {0x08, 0x00070000},
          {0x14, kOne},
          {0x18, kOne},
          {0x1C, kStrip},
          {0x28, kWhite},
          {0x2C, kNearBlack}}},
        {"kind 4 with the flag",
         [&] { fx.call(fn::draw_record_init_kind4, r, kStrip, kMatrix, 5u, 1u); },
         36,
         {{0x00, 0x04000000},
          {0x04, 0x80078C20},
          {0x08, 0x04050000},
          {0x0C, kStrip},
          {0x10, kMatrix},
          {0x1C, kWhite},
          {0x20, kNearBlack}}},
        {"kind 4 without",
         [&] { fx.call(fn::draw_record_init_kind4, r, kStrip, kMatrix, 5u, 0u); },
         36,
         {{0x00, 0x04000000},
          {0x04, 0x80078C20},
          {0x08, 0x00050000},
          {0x0C, kStrip},
          {0x10, kMatrix},
          {0x1C, kWhite},
          {0x20, kNearBlack}}},
        {"kind 5",
         [&] { fx.call(fn::draw_record_init_kind5, r, kSet); },
         56,
         {{0x00, 0x05000000},
          {0x04, 0x80077930},
          {0x08, kSet},
          {0x1C, kOne},
          {0x20, kOne},
          {0x30, kWhite},
          {0x34, kNearBlack}}},
        {"kind 6",
         [&] { fx.call(fn::draw_record_init_kind6, r, kBank); },
         48,
         {{0x00, 0x06000000},
          {0x04, 0x80078A40},
          {0x08, 0x04000000},
          {0x0C, kBank},
          {0x1C, kOne},
          {0x20, kOne},
          {0x28, kWhite},
          {0x2C, kNearBlack}}},
        {"kind 7",
         [&] { fx.call(fn::draw_record_init_kind7, r, kBank, kMatrix); },
         36,
         {{0x00, 0x07000000},
          {0x04, 0x80077F30},
          {0x08, 0x04000000},
          {0x0C, kBank},
          {0x10, kMatrix},
          {0x1C, kWhite},
          {0x20, kNearBlack}}},
    };
    for (const Case& c : cases) {
        fx.plant_bytes(r, std::vector<u8>(0x40, 0xAB));
        c.init();
        for (u32 off = 0; off < c.size; off += 4) {
            u32 want = 0;
            for (const auto& [o, w] : c.words)
                if (o == off) want = w;
            EXPECT_EQ(g.read_u32(r + off), want) << c.name << " +0x" << std::hex << off;
        }
        EXPECT_EQ(fx.bytes(r + c.size, 4), std::vector<u8>(4, 0xAB)) << c.name << ": nothing past the record";
    }
}

TEST_F(WalkTest, AnEmptyOrNegativeCountAppendsNothing) {
    strip_sprite(0);
    for (s32 count : {0, -1, -100}) {
        set_entries({{kKindStripSprite, record_at(0)}});
        g.set(var::draw_list_count, count);
        g.set(var::walk_setup_pending, 1u);
        walk();
        EXPECT_EQ(cursor(), kStart) << count;
        EXPECT_EQ(g.get(var::walk_setup_pending), 1u) << count;
    }
}

TEST_F(WalkTest, ObjectSpritesSwitchMicrocodeOnceAndAStripUnderAMatrixSwitchesBack) {
    obj_sprites(0);
    obj_sprites(1).set_list(kOwnList);
    fx.call(fn::draw_record_init_kind4, record_at(2), kStrip, kMatrix, 1u, 0u);
    set_entries(
        {{kKindObjSprites, record_at(0)}, {kKindObjSprites, record_at(1)}, {0, 0}, {kKindStripSprite3d, record_at(2)}});
    walk();

    auto sprites = [&](std::vector<Command> extra, GuestAddr matrix) {
        return std::vector<Command>{
                   {0xE7000000, 0}, {0xFA000000, kWhite}, {0xFB000000, kNearBlack}, {0x06000000, kRenderModeLists}} +
               extra + std::vector<Command>{{0x05070002, matrix},   {0xBC003006, 0x80420000},    {0xB1000000, 0x18},
                                            {0xC400002F, kSprites}, {0xC400002F, kSprites + 48}, {0xE7000000, 0}};
    };
    // The strip's 16-colour palette; frame 1 of 32 x 16 bytes.
    const std::vector<Command> strip_3d = kColours + std::vector<Command>{{0x06000000, kRenderModeLists + 64}} +
                                          palette_load(kPalette, false) +
                                          std::vector<Command>{{0x01020040, kMatrix}, {0, 0x80400000 + 512}};
    EXPECT_TRUE(list_is(microcode_load_commands(g, 0) + rsp_setup_commands(kBuffer, false, kNorm) + sprites({}, kEnd - 8) +
                        sprites({{0x06000000, kOwnList}}, kEnd - 16) + microcode_load_commands(g, 1) +
                        rsp_setup_commands(kBuffer, true, kNorm) + strip_3d));
    EXPECT_EQ(g.get(var::cursor_microcode), 1u);
}

TEST_F(WalkTest, ObjectMatricesFollowAngleAndScale) {
    struct Case {
        f32 angle, sx, sy;
        u32 command, sprite_command;
        std::vector<u32> words;  // of the block, from its start
    };
    const std::vector<Case> cases = {
        // sub-matrices: x, y in 10.2, then the base scales
        {0.0f, 2.0f, 0.5f, 0x05070002, 0xC400002F, {40 << 16 | 81, 512u << 16 | 2048}},
        {0.0f, 1.0f, 3.0f, 0x05070002, 0xC400002F, {40 << 16 | 81, 1024u << 16 | 341}},
        {0.0f, 0.03125f, 0.01f, 0x05070002, 0xC400002F, {40 << 16 | 81, 0x7FFFu << 16 | 0x7FFF}},
        {0.0f, 0.04f, 1.0f, 0x05070002, 0xC400002F, {40 << 16 | 81, 25600u << 16 | 1024}},
        // full matrices: a, b, c, d, then x, y and the scales of one texel per pixel
        {0.0f,
         -1.0f,
         1.0f,
         0x05170000,
         0xC200002F,
         {static_cast<u32>(-65534), 0, 0, 65534, 40 << 16 | 81, 1024u << 16 | 1024}},
        {64.0f,
         2.0f,
         0.5f,
         0x05170000,
         0xC200002F,
         {0, 32767, static_cast<u32>(-131068), 0, 40 << 16 | 81, 1024u << 16 | 1024}},
    };
    for (const Case& c : cases) {
        const ObjSpritesRecord r = obj_sprites(0);
        r.set_x(10.0f);
        r.set_y(20.3f);
        r.set_angle(c.angle);
        r.set_scale_x(c.sx);
        r.set_scale_y(c.sy);
        g.write_u32(kCursor, kStart);
        g.view<GfxBuffer>(kBuffer).set_data_top(kEnd);
        fx.call(fn::draw_obj_sprites, record_at(0), kCursor);
        const GuestAddr block = kEnd - 4 * static_cast<u32>(c.words.size());
        EXPECT_EQ(g.view<GfxBuffer>(kBuffer).data_top(), block) << c.angle << " " << c.sx;
        const std::vector<Command> list = commands_between(g, kStart, cursor());
        ASSERT_EQ(list.size(), 10u);
        EXPECT_EQ(list[4], (Command{c.command, block})) << c.angle << " " << c.sx;
        EXPECT_EQ(list[7].w0, c.sprite_command);
        for (u32 i = 0; i < c.words.size(); ++i) EXPECT_EQ(g.read_u32(block + 4 * i), c.words[i]) << c.sx << " word " << i;
    }
}

TEST_F(WalkTest, ObjectSpritesLoadTheirPaletteAndNoteWhatTextureMemoryHolds) {
    const ObjSpriteSet set = g.view<ObjSpriteSet>(kSet);
    set.set_palette(0x80430000);
    set.set_palette_load(kPaletteLoad);
    const ObjSpritesRecord r = obj_sprites(0);
    r.set_palette(0x80440000);
    r.set_texture(0x80450000);
    fx.call(fn::draw_obj_sprites, record_at(0), kCursor);
    const std::vector<Command> list = commands_between(g, kStart, cursor());
    ASSERT_EQ(list.size(), 12u);
    EXPECT_EQ(std::vector<Command>(list.begin() + 5, list.begin() + 8),
              (std::vector<Command>{{0xBC002C06, 0x80440000}, {0xC1000017, kPaletteLoad}, {0xBC003006, 0x80450000}}));
    EXPECT_EQ(g.get(var::tmem_palette), 0x80440000u);
    EXPECT_EQ(g.get(var::tmem_image), 0x80420800u) << "the last sprite's image";

    set.set_palette(0);
    g.write_u32(kCursor, kStart);
    fx.call(fn::draw_obj_sprites, record_at(0), kCursor);
    EXPECT_EQ(g.get(var::tmem_palette), 0u);
    EXPECT_EQ(commands_between(g, kStart, cursor()).size(), 10u) << "no palette commands";
}

TEST_F(WalkTest, FrameSpritesAppendTheirOwnListTwice) {
    fx.call(fn::draw_record_init_kind6, record_at(0), kBank);
    const FrameSpriteRecord r = g.view<FrameSpriteRecord>(record_at(0));
    r.set_list(kOwnList);
    r.set_x(-3.75f);
    r.set_y(9.5f);
    auto& at = fx.fake(fn::draw_frame_parts_at);
    set_entries({{kKindFrameSprite, record_at(0)}});
    walk();
    EXPECT_TRUE(list_is({{0xE7000000, 0},
                         {0xFA000000, kWhite},
                         {0xFB000000, kNearBlack},
                         {0x06000000, kRenderModeLists + 64},
                         {0x06000000, kOwnList},
                         {0x06000000, kOwnList}}));
    EXPECT_EQ(g.get(var::walk_setup_pending), 1u);
    ASSERT_EQ(at.calls().size(), 1u);
    EXPECT_EQ(std::make_tuple(std::get<4>(at.calls()[0]), std::get<5>(at.calls()[0])), std::make_tuple(-3, 9))
        << "the position truncated toward zero";
}

TEST_F(WalkTest, CallbackItemsChooseTheirMicrocodeByFlags) {
    enter_callback();
    struct Case {
        u16 flags;
        bool function;
        s32 switched_to;  // -1: no switch
    };
    const Case cases[] = {{0x24, true, -1}, {0x28, true, 0},  {0x28, false, 1}, {0x08, true, 1},
                          {0x80, false, 1}, {0x20, false, 0}, {0x04, false, -1}};
    auto& select = fx.fake(fn::gfx_select_microcode);
    for (const Case& c : cases) {
        g.write_u32(kCursor, kStart);
        g.set(var::walk_setup_pending, 0u);
        log.clear();
        const std::size_t before = select.calls().size();
        callback(0, c.function ? kCallback : 0, c.function ? 0 : kOwnList, c.flags);
        set_entries({{kKindCallback, record_at(0)}});
        walk();
        std::vector<u32> switched;
        for (std::size_t k = before; k < select.calls().size(); ++k) switched.push_back(std::get<1>(select.calls()[k]));
        EXPECT_EQ(switched, c.switched_to < 0 ? std::vector<u32>{} : std::vector<u32>{static_cast<u32>(c.switched_to)})
            << std::hex << c.flags << " " << c.function;
        if (c.function) {
            EXPECT_EQ(log, (std::vector<std::string>{"callback 0 0"})) << "a0 the record, a1 the buffer";
            EXPECT_TRUE(list_is({{0xDE000000, record_at(0)}}));
        } else {
            EXPECT_TRUE(list_is({{0x06000000, kOwnList}}));
        }
        EXPECT_EQ(g.get(var::walk_setup_pending), 1u);
    }
}

TEST_F(WalkTest, ACallbackItemKeepsTheSetUpFlagWhenAsked) {
    callback(0, 0, kOwnList, 0x44);
    g.set(var::walk_setup_pending, 0u);
    fx.call(fn::draw_callback_item, record_at(0), kCursor);
    EXPECT_EQ(g.get(var::walk_setup_pending), 0u);
    callback(0, 0, kOwnList, 0x04);
    fx.call(fn::draw_callback_item, record_at(0), kCursor);
    EXPECT_EQ(g.get(var::walk_setup_pending), 1u);
    EXPECT_TRUE(list_is({{0x06000000, kOwnList}, {0x06000000, kOwnList}}));
}

TEST_F(WalkTest, ACpuCallbackItemSplitsTheList) {
    auto& split = fx.fake(fn::gfx_run_cpu_callback);
    callback(0, kCallback, kOwnList, 0x02);
    fx.call(fn::draw_callback_item, record_at(0), kCursor);
    ASSERT_EQ(split.calls().size(), 1u);
    EXPECT_EQ(std::get<0>(split.calls()[0]), record_at(0));
    EXPECT_EQ(cursor(), kStart) << "nothing else: not even the record's list";
}

TEST_F(WalkTest, RefusedEntriesAreSkippedAndTheWalkGoesOn) {
    g.set(var::cursor_microcode, 0u);
    callback(1, 0, kOwnList, 0x01);   // a list with no microcode flag
    callback(2, kCallback, 0, 0x10);  // a function with none
    strip_sprite(3);
    set_entries({{2, record_at(0)},
                 {kKindCallback, record_at(1)},
                 {10, record_at(0)},
                 {kKindCallback, record_at(2)},
                 {kKindStripSprite, record_at(3)}});
    g.set(var::tmem_image, 0x80400000u);
    g.set(var::tmem_palette, kPalette);
    walk();
    // Each refusal leaves the set-up due and nothing cached, so the set-up comes
    // back before every later entry and the strip loads its palette again.
    const std::vector<Command> setup =
        rsp_setup_commands(kBuffer, false, kNorm) +
        std::vector<Command>{{0x06000000, 0x0D000180}, {0xF9000000, 3}, {0x06000000, 0x0D000150}};
    const std::vector<Command> strip = kColours + std::vector<Command>{{0x06000000, kRenderModeLists}} +
                                       palette_load(kPalette, false) + std::vector<Command>{{0, 0x80400000 + 512}};
    EXPECT_TRUE(list_is(setup + setup + setup + setup + strip));
    EXPECT_EQ(g.get(var::walk_setup_pending), 0u);
}

TEST_F(WalkTest, StripSpritesScaleAboutTheImageCentre) {
    const StripSpriteRecord r = strip_sprite(0);
    r.set_x(10.0f);
    r.set_y(20.0f);
    r.set_scale_x(2.0f);
    r.set_scale_y(0.5f);
    r.set_mode_list(3);
    r.set_list(kOwnList);
    auto& scaled = fx.fake(fn::texture_draw_scaled);
    set_entries({{kKindStripSprite, record_at(0)}});
    walk();
    EXPECT_TRUE(list_is(kColours + std::vector<Command>{{0x06000000, kRenderModeLists + 3 * 128}} +
                        palette_load(kPalette, false) + std::vector<Command>{{0x06000000, kOwnList}}));
    using Call = std::tuple<GuestAddr, GuestAddr, u32, u32, s32, s32, f32, f32, f32, f32>;
    ASSERT_EQ(scaled.calls().size(), 1u);
    const Call& call = scaled.calls()[0];
    EXPECT_EQ(call, (Call{std::get<0>(call), 0x80400000 + 512, 2, 1, 32, 16, 10.0f - 100.0f, 20.0f + 30.0f, 2.0f, 0.5f}));
}

TEST_F(WalkTest, FrameSpritesUnderAMatrixDrawCentred) {
    fx.call(fn::draw_record_init_kind7, record_at(0), kBank, kMatrix);
    g.view<FrameBank>(kBank).set_palette(kPalette);
    g.view<FrameBank>(kBank).set_format(2);
    g.view<FrameBank>(kBank).set_texel_size(1);
    set_entries({{kKindFrameSprite3d, record_at(0)}});
    g.set(var::cursor_microcode, 1u);
    walk();
    EXPECT_TRUE(list_is(kColours + std::vector<Command>{{0x06000000, kRenderModeLists + 64}} + palette_load(kPalette, true) +
                        std::vector<Command>{{0x01020040, kMatrix}, {0, 0x80410000}}));
}

// --- whole frames --------------------------------------------------------------

constexpr GuestAddr kFrameRecord = 0x80346000;
constexpr GuestAddr kColorImage = 0x80600000;
constexpr GuestAddr kTasks = 0x80347000;  // 0x100 apart
constexpr GuestAddr kLongCallback = 0x80345100;
constexpr GuestAddr kOtherBuffer = kGfxBuffers + GfxBuffer::kSize;

std::string hex(u32 v) {
    std::ostringstream s;
    s << std::hex << v;
    return s.str();
}

// The game's own frame begin switches to the first buffer; the frame pool and
// the scheduler's task routines stand in and note, in order, what the frame
// takes and submits.
struct FrameBuildTest : WalkTest {
    u32 tasks_taken = 0;
    struct Close {
        GuestAddr from, to;  // the cursor before and after
    };
    std::vector<Close> closes;

    FrameBuildTest() {
        fx.enter(core::section0_functions());
        g.set(kDefaultNear, -1.0f);
        g.set(kDefaultFar, 1.0f);
        fx.call(fn::frame_desc_set_defaults, kDesc);
        g.view<FrameDesc>(kDesc).set_perspective_norm(kNorm);
        g.set(var::buffer_index, 1u);
        g.set(var::min_retraces, u8{2});
        const core::FrameRecord r = g.view<core::FrameRecord>(kFrameRecord);
        r.set_framebuffer(kColorImage);
        r.set_bytes_per_pixel(2);
        r.set_width(320);
        r.set_height(240);
        fx.fake(core::fn::take_free_frame).will([this](Guest&) {
            log.push_back("frame record");
            return kFrameRecord;
        });
        fx.fake(core::fn::gfx_task_take).will([this](Guest&, GuestAddr buffer) {
            EXPECT_EQ(buffer, kBuffer);
            return kTasks + 0x100 * tasks_taken++;
        });
        fx.fake(core::fn::gfx_task_prepare).will([this](Guest&, GuestAddr task, u32 ucode) {
            log.push_back("prepare " + hex(task) + " microcode " + hex(ucode));
        });
        fx.fake(core::fn::gfx_task_submit_with).will([this](Guest&, GuestAddr task, GuestAddr list) {
            log.push_back("graphics " + hex(task) + " list " + hex(list));
        });
        fx.fake(core::fn::cpu_task_submit).will([this](Guest&, GuestAddr task, GuestAddr function, u32 argument) {
            log.push_back("cpu " + hex(task) + " " + hex(function) + "(" + hex(argument) + ")");
        });
        fx.fake(core::fn::task_submit_type5).will([this](Guest&, GuestAddr task) {
            log.push_back("frame end " + hex(task));
        });
        fx.fake_raw(fn::gfx_fill_buffer_lists.vram, [this](Guest& c) {
            log.push_back("fill");
            func_80075830(c.rdram, c.ctx);
        });
        fx.fake_raw(fn::gfx_frame_end.vram, [this](Guest& c) {
            const GuestAddr cur = static_cast<GuestAddr>(c.ctx->r[kestro::kA0]);
            const GuestAddr from = c.read_u32(cur);
            func_80076190(c.rdram, c.ctx);
            closes.push_back({from, c.read_u32(cur)});
        });
    }

    void build() { fx.call(fn::gfx_build_frame); }
    GfxBuffer buffer() const { return g.view<GfxBuffer>(kBuffer); }
    // Every close ends its section with a full sync and the end of the list,
    // and moves the cursor up to the next 16 bytes.
    void expect_closed(const Close& c) const {
        EXPECT_TRUE(commands_are(g, c.from, c.from + 16, {{0xE9000000, 0}, {0xB8000000, 0}}));
        EXPECT_EQ(c.to % 16, 0u);
        EXPECT_LT(c.to - (c.from + 16), 16u) << "aligned up, no further";
    }
};

TEST_F(FrameBuildTest, AFrameWithOneEntryOfEachKind) {
    strip_sprite(0);
    fx.call(fn::draw_record_init_kind4, record_at(1), kStrip, kMatrix, 0u, 0u);
    obj_sprites(2);
    fx.call(fn::draw_record_init_kind6, record_at(3), kBank);
    fx.call(fn::draw_record_init_kind7, record_at(4), kBank, kMatrix);
    fx.call(fn::draw_record_init_kind8, record_at(5), 0u, kOwnList);
    callback(6, 0, kOwnList + 0x100, 0x04);
    set_entries({{3, record_at(0)},
                 {4, record_at(1)},
                 {5, record_at(2)},
                 {6, record_at(3)},
                 {7, record_at(4)},
                 {8, record_at(5)},
                 {9, record_at(6)}});
    build();

    const std::vector<Command>& colours = kColours;
    const std::vector<Command> palette = palette_load(kPalette, false);
    const std::vector<Command> mode = {{0x06000000, kRenderModeLists}}, mode_alt = {{0x06000000, kRenderModeLists + 64}};
    const std::vector<Command> strip = {{0, 0x80400000 + 512}};  // frame 1
    const std::vector<Command> strip_frame0 = {{0, 0x80400000}};
    const std::vector<Command> part = {{0, 0x80410000}};
    const std::vector<Command> modelview = {{0x01020040, kMatrix}};
    const std::vector<Command> expected =
        rsp_setup_commands(kBuffer, false, kNorm) +
        std::vector<Command>{{0x06000000, 0x0D000180}, {0xF9000000, 3}, {0x06000000, 0x0D000150}} +  // no z image
        std::vector<Command>{{0x06000000, 0x0D000150}} +
        // 3: a strip sprite
        colours + mode + palette + strip +
        // 4: under a matrix, in the vertex microcode; the palette is cached
        microcode_load_commands(g, 1) + rsp_setup_commands(kBuffer, true, kNorm) + colours + mode_alt + modelview +
        strip_frame0 +
        // 5: object sprites
        microcode_load_commands(g, 0) + rsp_setup_commands(kBuffer, false, kNorm) + colours + mode +
        std::vector<Command>{{0x05070002, kEnd - 8}, {0xBC003006, 0x80420000},    {0xB1000000, 0x18},
                             {0xC400002F, kSprites}, {0xC400002F, kSprites + 48}, {0xE7000000, 0}} +
        // 6 and 7: a frame of the bank, then under a matrix
        colours + mode_alt + part + microcode_load_commands(g, 1) + rsp_setup_commands(kBuffer, true, kNorm) + colours +
        mode_alt + modelview + part +
        // 8: a prepared list; 9: a list of the object code
        std::vector<Command>{{0xE7000000, 0},        {0xFA000000, 0},
                             {0xFB000000, 0},        {0x06000000, kRenderModeLists + 64},
                             {0x06000000, kOwnList}, {0x06000000, kOwnList + 0x100},
                             {0xE9000000, 0},        {0xB8000000, 0}};
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_TRUE(commands_are(g, kStart, closes[0].from + 16, expected));
    expect_closed(closes[0]);

    EXPECT_EQ(log, (std::vector<std::string>{"frame record", "fill", "prepare " + hex(kTasks) + " microcode 0",
                                             "graphics " + hex(kTasks) + " list " + hex(kStart),
                                             "frame end " + hex(kTasks + 0x100)}));
    // The frame record and the header that the first close filled.
    const FrameDesc d = g.view<FrameDesc>(kDesc);
    EXPECT_EQ(std::make_tuple(d.frame_record(), d.color_image(), d.texel_size(), d.width(), d.height()),
              std::make_tuple(kFrameRecord, kColorImage, u8{2}, u16{320}, u16{240}));
    EXPECT_EQ(g.view<core::FrameRecord>(kFrameRecord).min_retraces(), 2);
    EXPECT_EQ(std::make_tuple(buffer().frame_record(), buffer().color_image(), buffer().busy()),
              std::make_tuple(kFrameRecord, kColorImage, 1u));
    const CpuSegmentTable table = g.get(var::cpu_segment_table);
    EXPECT_EQ(std::make_tuple(table.base(13), table.base(14), table.base(15)),
              std::make_tuple(kBuffer - 0x80000000u, 0x80000000u, kColorImage - 0x80000000u));
    EXPECT_EQ(g.get(var::task_list_start), kStart);
}

TEST_F(FrameBuildTest, AZImageIsClearedAfterTheSetUpAndTheScreenMessageEndsTheList) {
    g.view<FrameDesc>(kDesc).set_z_image(0x80700000);
    g.set(var::draw_list_count, 0);
    fx.call(fn::screen_message_show, var::screen_message.addr);
    auto& message =
        fx.fake(fn::gfx_draw_screen_message).will([](Guest& c, GuestAddr, GuestAddr cur) { marker(c, cur, 0xABCD); });
    build();
    ASSERT_EQ(closes.size(), 1u);
    const std::vector<Command> list = commands_between(g, kStart, closes[0].from + 16);
    const std::vector<Command> head =
        rsp_setup_commands(kBuffer, false, kNorm) + std::vector<Command>{{0x06000000, 0x0D000180}, {0xF9000000, 3},
                                                                         {0x06000000, 0x0D000168}, {0x06000000, 0x0D000150},
                                                                         {0xE7000000, 0},          {0xFF10013F, 0x80700000}};
    ASSERT_GE(list.size(), head.size() + 11);
    EXPECT_EQ(std::vector<Command>(list.begin(), list.begin() + static_cast<long>(head.size())), head);
    EXPECT_TRUE(commands_are(g, kStart + 8 * static_cast<u32>(head.size() + 7),
                             kStart + 8 * static_cast<u32>(head.size() + 11),
                             {{0x06000000, 0x0D000150}, {0, 0xABCD}, {0xE9000000, 0}, {0xB8000000, 0}}));
    ASSERT_EQ(message.calls().size(), 1u);
    EXPECT_EQ(std::get<0>(message.calls()[0]), var::screen_message.addr);
    EXPECT_EQ(g.get(var::cpu_segment_table).base(14), 0x00700000u);
}

TEST_F(FrameBuildTest, AHaltedSystemBuildsNoListButGivesTheBufferBack) {
    strip_sprite(0);
    set_entries({{3, record_at(0)}});
    g.set(core::var::reset_state, 1u);
    build();
    EXPECT_EQ(log, (std::vector<std::string>{"frame end " + hex(kTasks)}));
    EXPECT_EQ(fx.bytes(kStart, 64), std::vector<u8>(64, 0)) << "no list";
    EXPECT_EQ(g.view<FrameDesc>(kDesc).frame_record(), 0u);
    EXPECT_EQ(buffer().busy(), 1u) << "until the frame-end task has run";
}

TEST_F(FrameBuildTest, ACpuCallbackSplitsTheFrameIntoTasks) {
    fx.call(fn::draw_record_init_kind4, record_at(0), kStrip, kMatrix, 0u, 0u);
    callback(1, kCallback, 0, 0x02);
    strip_sprite(2);
    set_entries({{4, record_at(0)}, {9, record_at(1)}, {3, record_at(2)}});
    fx.fake_raw(fn::gfx_run_cpu_callback.vram, [this](Guest& c) {
        log.push_back("split");
        func_800765B0(c.rdram, c.ctx);
    });
    build();
    const GuestAddr second = g.get(var::task_list_start);
    EXPECT_EQ(log, (std::vector<std::string>{
                       "split", "frame record", "fill", "prepare " + hex(kTasks) + " microcode 0",
                       "graphics " + hex(kTasks) + " list " + hex(kStart),
                       "cpu " + hex(kTasks + 0x100) + " " + hex(kCallback) + "(" + hex(record_at(1)) + ")",
                       "prepare " + hex(kTasks + 0x200) + " microcode 1",
                       "graphics " + hex(kTasks + 0x200) + " list " + hex(second), "frame end " + hex(kTasks + 0x300)}));
    // The second section starts where the first one's close left the cursor,
    // with the set-up of the microcode in force, then the set-up the walk
    // restores after a callback item.
    ASSERT_EQ(closes.size(), 2u);
    expect_closed(closes[0]);
    expect_closed(closes[1]);
    EXPECT_EQ(second, closes[0].to);
    const std::vector<Command> setup = rsp_setup_commands(kBuffer, true, kNorm);
    EXPECT_TRUE(commands_are(
        g, second, second + 16 * static_cast<u32>(setup.size()) + 24,
        setup + setup + std::vector<Command>{{0x06000000, 0x0D000180}, {0xF9000000, 3}, {0x06000000, 0x0D000150}}));
    EXPECT_EQ(g.get(var::task_microcode), 1u);
    EXPECT_EQ(g.view<FrameDesc>(kDesc).frame_record(), kFrameRecord);
}

TEST_F(FrameBuildTest, AnOverlongDrawListClosesInsideItsBuffer) {
    // Each item appends a thousand commands; twenty would need 160,000 bytes.
    int runs = 0;
    fx.fake_raw(kLongCallback, [&runs](Guest& c) {
        ++runs;
        const GuestAddr buffer = static_cast<GuestAddr>(c.ctx->r[kestro::kA1]);
        GuestAddr at = c.read_u32(buffer + GfxBuffer::list_start_offset);
        for (int i = 0; i < 1000; ++i, at += 8) {
            c.write_u32(at, 0xE7000000);
            c.write_u32(at + 4, 0);
        }
        c.write_u32(buffer + GfxBuffer::list_start_offset, at);
    });
    std::vector<std::pair<u8, GuestAddr>> entries;
    for (u32 i = 0; i < 20; ++i) {
        callback(i, kLongCallback, 0, 0x04);
        entries.push_back({kKindCallback, record_at(i)});
    }
    set_entries(entries);
    const std::vector<u8> other(fx.bytes(kOtherBuffer, GfxBuffer::kSize));
    build();
    EXPECT_LT(runs, 20);
    EXPECT_GT(runs, 8);
    ASSERT_EQ(closes.size(), 1u);
    expect_closed(closes[0]);
    EXPECT_LE(closes[0].to, buffer().data_top());
    EXPECT_TRUE(fx.bytes(kOtherBuffer, GfxBuffer::kSize) == other) << "the other buffer is untouched";
    EXPECT_EQ(log.back(), "frame end " + hex(kTasks + 0x100));
}

}  // namespace
