// The "Expand" aspect ratio's native hooks on guest memory, with the real
// graphics options, window-size query and renderer offset table.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kestro/guest_memory.h"
#include "kestroui/config/config.h"
#include "kestroui/config/graphics_config.h"
#include "platform/window.h"
#include "tidewright/renderer.h"
#include "widescreen.h"
#include "widescreen_offsets.h"

namespace {

using velmoran::widescreen_state;

platform::WindowSize g_window{1920, 1080};
platform::WindowSize window_size(platform::NativeWindow) { return g_window; }
std::uint64_t g_now = 10000;
std::uint64_t clock_now() { return g_now; }

void set_options(std::uint32_t aspect, std::uint32_t hud) {
    tidewright::renderer::GraphicsConfig config;
    config.ar_option = aspect;
    config.hr_option = hud;
    tidewright::renderer::set_graphics_config(config);
}

struct WidescreenTest : ::testing::Test {
    std::uint8_t* rdram = kestro::reserve_guest_memory();

    WidescreenTest() {
        platform::set_window_size_query(window_size);
        velmoran::set_widescreen_clock(clock_now);
        widescreen_state() = {};
        g_window = {1920, 1080};
        set_options(1, 2);
    }
    ~WidescreenTest() override {
        platform::set_window_size_query(nullptr);
        velmoran::set_widescreen_clock(nullptr);
        widescreen_state() = {};
        set_options(0, 0);
    }
    // A level's first background map.
    std::int32_t start_level(std::int32_t size = 320) {
        widescreen_state() = {};
        return velmoran::widescreen_update_expanded_width(size);
    }
};

TEST_F(WidescreenTest, TheWidthFollowsTheWindowsAspectUpTo16By9) {
    const struct {
        platform::WindowSize window;
        std::int32_t width;
    } cases[] = {
        {{1920, 1080}, 432}, {{1024, 768}, 320}, {{2560, 1080}, 432}, {{1680, 1050}, 384},
        {{0, 1080}, 432},    {{1920, 0}, 432},   {{0, 0}, 432},       {{800, 1200}, 320},
    };
    for (const auto& c : cases) {
        g_window = c.window;
        const std::int32_t size = start_level();
        EXPECT_EQ(widescreen_state().expanded_width, c.width) << c.window.width << " x " << c.window.height;
        EXPECT_EQ(size, c.width) << "a size of 320 scales with the width";
    }
    g_window = {1920, 1080};
    start_level();
    EXPECT_EQ(velmoran::widescreen_center_x(), 216.0f);
    set_options(0, 2);
    EXPECT_EQ(start_level(), 320) << "without Expand the screen keeps 320";
    EXPECT_EQ(velmoran::widescreen_center_x(), 160.0f);
}

TEST_F(WidescreenTest, TheWidthIsKeptWhileMapsAreUsedAndRecomputedAfterThreeSeconds) {
    start_level();
    g_window = {1024, 768};
    g_now += 3000;
    velmoran::widescreen_update_expanded_width(320);
    EXPECT_EQ(widescreen_state().expanded_width, 432) << "within 3000 ms the level keeps its width";
    EXPECT_EQ(widescreen_state().expand_counter, 2);
    g_now += 3001;
    velmoran::widescreen_update_expanded_width(320);
    EXPECT_EQ(widescreen_state().expanded_width, 320);
    EXPECT_EQ(widescreen_state().expand_counter, 1);
    velmoran::widescreen_frame_tick();
    velmoran::widescreen_frame_tick();
    EXPECT_EQ(widescreen_state().expand_counter, 0) << "never below 0";
}

TEST_F(WidescreenTest, TheExpandChoiceIsBlockedWhileANarrowLevelIsShown) {
    kestro::config::Config& graphics = kestroui::config::create_graphics_tab("Graphics");
    std::size_t index = 0;
    std::uint32_t expand_position = 0;
    for (std::size_t i = 0; i < graphics.get_schema().options.size(); ++i)
        if (graphics.get_schema().options[i].id == "ar_option") index = i;
    const auto& choices = std::get<kestro::config::ConfigOptionEnumData>(graphics.get_schema().options[index].data).options;
    for (std::uint32_t p = 0; p < choices.size(); ++p)
        if (choices[p].value == 1) expand_position = p;
    const auto blocked = [&] {
        kestroui::config::update_aspect_ratio_option();
        return graphics.is_enum_value_disabled(index, expand_position);
    };
    g_window = {1024, 768};
    start_level();
    EXPECT_TRUE(blocked()) << "a 4:3 level holds the width at 320";
    velmoran::widescreen_frame_tick();
    EXPECT_FALSE(blocked()) << "free again once its maps are released";
    g_window = {1920, 1080};
    start_level();
    EXPECT_FALSE(blocked());
}

TEST_F(WidescreenTest, XsInTheMarginCountAsJustOnScreen) {
    start_level();  // margin 56
    const std::pair<std::int32_t, std::int32_t> cases[] = {{-10, 1}, {-60, -4}, {330, 319}, {400, 344}, {100, 100}};
    kestro::GuestCpuContext ctx{};
    for (const auto& [x, expected] : cases) {
        EXPECT_EQ(velmoran::widescreen_pull_x_onscreen(x), expected) << x;
        kestro::set_reg_s32(ctx, kestro::kA0, x);
        velmoran::widescreen_pull_x_onscreen_hook(rdram, &ctx);
        EXPECT_EQ(static_cast<std::int64_t>(ctx.r[kestro::kV0]), expected) << "the hook's v0 for " << x;
    }
    EXPECT_EQ(velmoran::widescreen_scale_x_ceil(20), 27);
    EXPECT_EQ(velmoran::widescreen_shift_x_left(100), 44);
    widescreen_state().expand_counter = 0;
    EXPECT_EQ(velmoran::widescreen_scale_x_ceil(20), 20);
    EXPECT_EQ(velmoran::widescreen_pull_x_onscreen(-10), -10);
}

TEST_F(WidescreenTest, HudAnchorsFollowTheMarginAndTheObjectsDepth) {
    constexpr std::uint32_t kView = 0x80380000, kObject = 0x80380100;
    kestro::write_u32(rdram, 0x800F8318, kView);
    kestro::write_f32(rdram, kView + 0x30, 200.0f);
    kestro::write_f32(rdram, kObject + 0xB4, 1.0f);
    EXPECT_EQ(velmoran::widescreen_hud_anchor_a(rdram, kObject, 7), 7) << "no expansion: the edge stays at 16";
    EXPECT_EQ(velmoran::widescreen_hud_anchor_b(rdram, kObject, 1), 144.0f);
    EXPECT_EQ(velmoran::widescreen_hud_anchor_b(rdram, kObject, -1), -144.0f);
    start_level();  // margin 56
    // d = min(max((16 - 200) * 1 + 160, 16 - 56), 16) = -24
    EXPECT_EQ(velmoran::widescreen_hud_anchor_a(rdram, kObject, 7), 7 + 40);
    EXPECT_EQ(velmoran::widescreen_hud_anchor_b(rdram, kObject, -1), -24.0f - 160.0f);
    EXPECT_EQ(velmoran::widescreen_hud_anchor_b(rdram, kObject, 0), 200.0f);
    kestro::write_f32(rdram, kObject + 0xB4, -1.0f);
    EXPECT_EQ(velmoran::widescreen_hud_anchor_a(rdram, kObject, 7), 7 + 56) << "no usable depth: 16 - c";
    EXPECT_EQ(velmoran::widescreen_hud_anchor_a(rdram, 0, 7), 7) << "no object";
}

// Each hook as game code calls it: arguments from a0 and a1, the answer in
// v0 (sign-extended) or f0.
TEST_F(WidescreenTest, TheHooksTakeRegistersAndAnswerInV0OrF0) {
    kestro::GuestCpuContext ctx{};
    const auto call = [&](void (*hook)(std::uint8_t*, kestro::GuestCpuContext*), std::uint32_t a0, std::uint32_t a1) {
        kestro::set_reg_u32(ctx, kestro::kA0, a0);
        kestro::set_reg_u32(ctx, kestro::kA1, a1);
        hook(rdram, &ctx);
        return static_cast<std::int64_t>(ctx.r[kestro::kV0]);
    };
    EXPECT_EQ(call(velmoran::widescreen_update_expanded_width_hook, 320, 0), 432);
    call(velmoran::widescreen_center_x_hook, 0, 0);
    EXPECT_EQ(kestro::fpr_single(ctx, 0), 216.0f);
    EXPECT_EQ(call(velmoran::widescreen_scale_x_ceil_hook, 20, 0), 27);
    EXPECT_EQ(call(velmoran::widescreen_shift_x_left_hook, static_cast<std::uint32_t>(-100), 0), -156);
    call(velmoran::widescreen_hud_anchor_b_hook, 0, 1);
    EXPECT_EQ(kestro::fpr_single(ctx, 0), 200.0f);
    EXPECT_EQ(call(velmoran::widescreen_hud_anchor_a_hook, 0, 7), 7);
    kestro::write_u16(rdram, 0x80390002, 0x0004);
    EXPECT_EQ(call(velmoran::hook_nibble_flag_add_hook, 0x80390000, static_cast<std::uint32_t>(-1)), 0);
    call(velmoran::widescreen_frame_tick_hook, 0, 0);
    EXPECT_EQ(widescreen_state().expand_counter, 0);
}

TEST_F(WidescreenTest, AProjectionBlockIsWidenedAndOnlyTheLastOnePutBack) {
    constexpr std::uint32_t kA = 0x80300000, kB = 0x80300100;
    for (std::uint32_t i = 0; i < 30; ++i) {
        kestro::write_f32(rdram, kA + 0x48 + 4 * i, static_cast<float>(i));
        kestro::write_f32(rdram, kB + 0x48 + 4 * i, -12.0f);
    }
    velmoran::widescreen_restore_projection(rdram);  // nothing saved: nothing happens
    EXPECT_EQ(kestro::read_f32(rdram, kA + 0x48 + 4), 1.0f);
    start_level();
    velmoran::widescreen_scale_projection(rdram, kA);
    EXPECT_EQ(kestro::read_f32(rdram, kA + 0x48 + 4), (1.0f + 12.0f) * (432.0f / 320.0f) - 12.0f);
    velmoran::widescreen_scale_projection(rdram, kB);
    EXPECT_EQ(kestro::read_f32(rdram, kB + 0x48), -12.0f) << "-12 stays where it is";
    kestro::write_f32(rdram, kB + 0x48 + 8, 5.0f);
    velmoran::widescreen_restore_projection(rdram);
    EXPECT_EQ(kestro::read_f32(rdram, kB + 0x48 + 8), -12.0f) << "the second block is put back";
    EXPECT_NE(kestro::read_f32(rdram, kA + 0x48 + 4), 1.0f) << "the first one's values are gone";
}

TEST_F(WidescreenTest, OnlyTwoObjectTypesMoveTheirViewportX) {
    constexpr std::uint32_t kObject = 0x80310000, kX = 0x80310400, kSp = 0x80320000;
    start_level();
    kestro::GuestCpuContext ctx{};
    kestro::set_reg_u32(ctx, kestro::kA2, kObject);
    kestro::set_reg_u32(ctx, kestro::kSp, kSp);
    kestro::write_u32(rdram, kSp + 0x18, kX);
    kestro::write_f32(rdram, kObject + 0xB4, 0.5f);
    for (const std::uint16_t type :
         {std::uint16_t{0x4010}, std::uint16_t{0x4011}, std::uint16_t{0x4012}, std::uint16_t{0x4001}}) {
        kestro::write_u16(rdram, kObject + 0x0C, type);
        kestro::write_f32(rdram, kX, 100.0f);
        velmoran::widescreen_adjust_object_viewport(rdram, &ctx);
        EXPECT_EQ(kestro::read_f32(rdram, kX), type == 0x4010 || type == 0x4011 ? 100.0f - 56.0f * 0.5f : 100.0f)
            << std::hex << type;
    }
}

TEST_F(WidescreenTest, ABackgroundsOffsetIsRecordedForTheRendererAndCleared) {
    constexpr std::uint32_t kRecord = 0x80330000, kBlock = 0x80330100, kImage = 0x80340000;
    kestro::write_u32(rdram, kRecord, kImage);
    start_level();
    kestro::write_f32(rdram, kBlock + 0x18, -40.5f);
    velmoran::widescreen_record_offscreen_offset(rdram, kRecord, kBlock);
    EXPECT_EQ(Vexa::widescreenOffsetFor(kImage), 41 * 4) << "in quarter pixels";
    kestro::write_f32(rdram, kBlock + 0x18, 10.0f);
    velmoran::widescreen_record_offscreen_offset(rdram, kRecord, kBlock);
    EXPECT_EQ(Vexa::widescreenOffsetFor(kImage), 0);
}

TEST_F(WidescreenTest, AGuestRangeIsClearedOnlyInsideTheFirst8Mb) {
    constexpr std::uint32_t kRecord = 0x80350000, kBuffer = 0x80360000;
    const struct {
        std::uint32_t address, length;
        bool cleared;
    } cases[] = {
        {kBuffer, 64, true},     {0x807FFFC0, 64, true},
        {0x807FFFC0, 65, false}, {kBuffer, 0xFFFFFFF0u, false},  // the end wraps 32 bits
        {kBuffer, 0, false},
    };
    for (const auto& c : cases) {
        for (std::uint32_t i = 0; i < 64; ++i) kestro::write_u8(rdram, c.address + i, 0xAB);
        kestro::write_u32(rdram, kRecord + 0x60, c.address);
        kestro::write_u32(rdram, kRecord + 0x5C, c.length);
        velmoran::hook_clear_guest_range(rdram, kRecord);
        EXPECT_EQ(kestro::read_u8(rdram, c.address), c.cleared ? 0 : 0xAB) << std::hex << c.address << " " << c.length;
        EXPECT_EQ(kestro::read_u8(rdram, c.address + 63), c.cleared ? 0 : 0xAB);
    }
    constexpr std::uint32_t kHalf = 0x80370000;
    kestro::write_u16(rdram, kHalf + 2, 0x1230);
    EXPECT_EQ(velmoran::hook_nibble_flag_add(rdram, kHalf, 5), 5);
    kestro::write_u16(rdram, kHalf + 2, 0x0001);
    EXPECT_EQ(velmoran::hook_nibble_flag_add(rdram, kHalf, 5), 6);
    EXPECT_EQ(velmoran::hook_nibble_flag_add(rdram, 0x80800000, 5), 5) << "outside the first 8 MB";
}

}  // namespace
