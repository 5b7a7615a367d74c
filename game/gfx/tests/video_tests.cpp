// Video-mode records built from their parameters and installed through the
// runtime's video bridges, and the pad tests.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "game/gfx/functions.h"
#include "game/testing/fixture.h"
#include "tidewright/video.h"

namespace {

using namespace game;
using namespace game::gfx;

constexpr GuestAddr kRecord = 0x80320000;

struct Mode {
    s32 tv, l, p, n, s, width = 320, height = 240, left = 0, right = 0, top = 0, bottom = 0;
};

struct VideoTest : ::testing::Test {
    game::testing::GuestFixture fx;
    Guest& g = fx.guest();
    VideoTest() {
        fx.enter(section0_functions());
        fx.enter_os_bridges();
        tidewright::reset_video_state();
    }
    ~VideoTest() override { tidewright::reset_video_state(); }
    ViModeRecord r() const { return g.view<ViModeRecord>(kRecord); }
    os::ViMode mode() const { return r().mode(); }
    os::ViField f1() const { return mode().fields(0); }
    os::ViField f2() const { return mode().fields(1); }
    void build(const Mode& m) {
        fx.call(fn::vi_mode_build, kRecord, 28u, m.tv, m.l, m.p, m.n, m.s, m.width, m.height, m.left, m.right, m.top,
                m.bottom);
    }
};

TEST_F(VideoTest, TheDefaultModeAndItsVariants) {
    build({1, 1, 0, 1, 1});
    EXPECT_EQ(mode().type(), 28);
    EXPECT_EQ(std::make_tuple(mode().control(), mode().width(), mode().burst(), mode().v_sync(), mode().h_sync(),
                              mode().leap(), mode().h_start(), mode().x_scale(), mode().v_current()),
              std::make_tuple(0x311Eu, 320u, 0x03E52239u, 0x20Du, 0xC15u, 0x0C150C15u, 0x006C02ECu, 0x200u, 0u));
    for (const auto& [origin, y_scale, v_start, v_burst, v_intr] :
         {std::make_tuple(f1().origin(), f1().y_scale(), f1().v_start(), f1().v_burst(), f1().v_intr()),
          std::make_tuple(f2().origin(), f2().y_scale(), f2().v_start(), f2().v_burst(), f2().v_intr())}) {
        EXPECT_EQ(std::make_tuple(origin, y_scale, v_start, v_burst, v_intr),
                  std::make_tuple(0x280u, 0x400u, 0x002501FFu, 0x000E0204u, 2u));
    }

    build({1, 1, 0, 0, 0});
    EXPECT_EQ(std::make_tuple(mode().control(), mode().v_sync(), f1().v_start(), f2().v_start(), f1().y_scale(),
                              f2().y_scale(), f1().origin(), f2().origin()),
              std::make_tuple(0x305Fu, 0x20Cu, 0x002301FDu, 0x002501FFu, 0x01000400u, 0x03000400u, 0x500u, 0x500u));

    build({0, 0, 0, 0, 1});
    EXPECT_EQ(
        std::make_tuple(mode().control(), f1().origin(), f2().origin(), f2().v_burst(), f1().y_scale(), f2().y_scale()),
        std::make_tuple(0x305Eu, 0x280u, 0x500u, 0x000C0269u, 0x02000400u, 0x02000400u));

    build({2, 1, 0, 1, 1});
    EXPECT_EQ(std::make_pair(mode().h_sync(), mode().leap()), std::make_pair(0x00040C11u, 0x0C190C1Au));
}

TEST_F(VideoTest, AntiAliasFieldAndWidthFollowTheFlags) {
    const struct {
        Mode m;
        u32 control, width;
    } cases[] = {
        {{1, 1, 1, 1, 0}, 0x330F, 320},  // point sampled, no field offset, 32-bit
        {{1, 1, 1, 1, 1}, 0x320E, 320},  // point sampled
        {{1, 0, 0, 1, 1}, 0x305E, 640},  // no field offset without low resolution doubles the width
    };
    for (const auto& c : cases) {
        build(c.m);
        EXPECT_EQ(std::make_pair(mode().control(), mode().width()), std::make_pair(c.control, c.width)) << c.control;
    }
}

TEST_F(VideoTest, AdjustmentsMoveTheWindowAndOddOnesActAsEven) {
    Mode m{1, 1, 0, 1, 1};
    m.left = 16;
    m.right = -16;
    m.top = 5;
    m.bottom = -3;
    build(m);
    EXPECT_EQ(mode().h_start(), 0x006C02ECu + (16u << 16) - 16u);
    EXPECT_EQ(f1().v_start(), 0x002501FFu + (4u << 16) - 4u) << "5 acts as 4, -3 as -4";
    EXPECT_EQ(mode().x_scale(), (320u << 10) / (640 - 32));
    EXPECT_EQ(f1().y_scale(), static_cast<u32>((240 << 11) / (480 - 8)));
}

TEST_F(VideoTest, AnUnknownTvTypeKeepsTheTimingFields) {
    const std::vector<u8> pattern(ViModeRecord::kSize, 0x11);
    fx.plant_bytes(kRecord, pattern);
    build({7, 1, 0, 1, 1});
    EXPECT_EQ(mode().burst(), 0x11111111u);
    EXPECT_EQ(mode().leap(), 0x11111111u);
    EXPECT_EQ(mode().h_sync(), 0x11111111u);
    EXPECT_EQ(mode().v_sync(), 0x11111112u) << "low resolution without field offset adds one";
    EXPECT_EQ(f1().v_burst(), 0x11111111u);
    EXPECT_EQ(f2().v_burst(), 0x11111111u);
    EXPECT_EQ(mode().control(), 0x311Eu);
}

TEST_F(VideoTest, ZeroDivisorsLeaveTheRecordAsItWas) {
    const std::vector<u8> pattern(ViModeRecord::kSize, 0x22);
    for (const auto& [left, right, top, bottom] : {std::make_tuple(640, 0, 0, 0), std::make_tuple(0, -640, 0, 0),
                                                   std::make_tuple(0, 0, 480, 0), std::make_tuple(0, 0, 241, -239)}) {
        fx.plant_bytes(kRecord, pattern);
        Mode m{1, 1, 0, 1, 1};
        m.left = left;
        m.right = right;
        m.top = top;
        m.bottom = bottom;
        build(m);
        EXPECT_EQ(fx.bytes(kRecord, ViModeRecord::kSize), pattern) << left << " " << right << " " << top;
    }
}

TEST_F(VideoTest, FeaturesEditTheControlWordAndClearingWins) {
    const struct {
        u32 before, features, after;
    } cases[] = {{0x3000, 0x03, 0x3000}, {0x3000, 0x01, 0x3008}, {0x300C, 0x0C, 0x3008}, {0x3000, 0x04, 0x3004},
                 {0x3010, 0x20, 0x3000}, {0x3000, 0x30, 0x3000}, {0x3008, 0x02, 0x3000}, {0x3000, 0xFFC0, 0x3000}};
    for (const auto& c : cases) {
        mode().set_control(c.before);
        fx.call(fn::vi_mode_apply_features, kRecord, c.features);
        EXPECT_EQ(mode().control(), c.after) << std::hex << c.features;
    }
}

TEST_F(VideoTest, ParametersStartAtTheirDefaultsAndClear) {
    g.set(kTvType, 2u);
    fx.plant_bytes(kRecord, std::vector<u8>(ViModeRecord::kSize, 0x33));
    fx.call(fn::vi_params_init, kRecord);
    const ViModeRecord m = r();
    EXPECT_EQ(std::make_tuple(m.fb_height(), m.fb_width(), m.right_adjust(), m.left_adjust(), m.bottom_adjust(),
                              m.top_adjust(), m.adjust_state(), m.tv_type()),
              std::make_tuple(240, 320, 0, 0, 0, 0, 0, 2));
    EXPECT_EQ(std::make_tuple(m.mode_low_res(), m.mode_point_sampled(), m.mode_no_field_offset(), m.mode_16bit(),
                              m.special_features()),
              std::make_tuple(1, 0, 1, 1, 0x42u));
    EXPECT_EQ(m.mode().control(), 0x33333333u) << "the register set is not touched";
    m.set_left_adjust(8);
    m.set_adjust_state(-2);
    fx.call(fn::vi_params_pad_adjust, kRecord, 0x80330000u);
    EXPECT_EQ(std::make_tuple(m.fb_height(), m.fb_width(), m.left_adjust(), m.adjust_state()), std::make_tuple(0, 0, 0, 0));
    EXPECT_EQ(m.mode_low_res(), 1) << "the flags stay";
}

TEST_F(VideoTest, SettingLinesInstallsTheNarrowedModeThroughTheBridges) {
    g.set(kTvType, 1u);
    fx.call(fn::vi_params_init, kRecord);
    r().set_special_features(0x42 | 0x02);  // gamma off as well
    fx.call(fn::vi_mode_set_lines, kRecord, 16, 224);
    EXPECT_EQ(std::make_tuple(r().top_adjust(), r().bottom_adjust(), r().fb_height()), std::make_tuple(32, -32, 208));
    EXPECT_EQ(f1().y_scale(), 0x400u) << "the scale stays 1.0";
    EXPECT_EQ(f1().v_start(), 0x002501FFu + (32u << 16) - 32u);
    EXPECT_EQ(mode().control(), 0x3116u) << "the gamma bit cleared";
    const tidewright::ViState pending = tidewright::vi_pending_state();
    ASSERT_TRUE(pending.mode.has_value());
    EXPECT_EQ(pending.mode->addr(), kRecord) << "the record's register set, at its start";
    // The special features again: gamma off, the dither filter on, anti-aliasing off.
    EXPECT_EQ(pending.control, (0x3116u | 0x10000u) & ~0x300u);
}

TEST_F(VideoTest, ALineWindowWithoutLinesChangesAndInstallsNothing) {
    g.set(kTvType, 1u);
    fx.call(fn::vi_params_init, kRecord);
    const std::vector<u8> before = fx.bytes(kRecord, ViModeRecord::kSize);
    fx.call(fn::vi_mode_set_lines, kRecord, 100, 100);
    EXPECT_EQ(fx.bytes(kRecord, ViModeRecord::kSize), before);
    EXPECT_FALSE(tidewright::vi_pending_state().mode.has_value());
}

TEST_F(VideoTest, PadTestsNeedEveryBitOfTheMask) {
    constexpr GuestAddr kPad = 0x80330000;
    const PadRecord pad = g.view<PadRecord>(kPad);
    pad.set_held(0x1009);
    pad.set_pressed(0x0400);
    const struct {
        u32 mask, held, pressed;
    } cases[] = {{0x1009, 1, 0}, {0x1008, 1, 0},  {0x100B, 0, 0}, {0x0400, 0, 1},
                 {0x0000, 1, 1}, {0x11009, 1, 0}, {0xFFFF, 0, 0}, {0x10400, 0, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(fx.call(fn::pad_held_all, kPad, c.mask), c.held) << std::hex << c.mask;
        EXPECT_EQ(fx.call(fn::pad_pressed_all, kPad, c.mask), c.pressed) << std::hex << c.mask;
    }
}

}  // namespace
