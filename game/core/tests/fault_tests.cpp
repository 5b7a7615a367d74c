// The crash module on console threads: the fatal assertion, the crash screen's
// drawing on a planted font and formats, the unlock sequence and the fault
// thread's pages. The SDK's formatter is a small stand-in that knows the
// conversions the planted formats use.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "game/core/controller.h"
#include "game/core/fault.h"
#include "game/core/functions.h"
#include "game/core/input.h"
#include "game/engine/overlays.h"
#include "game/gfx/debug.h"
#include "game/gfx/functions.h"
#include "game/gfx/time.h"
#include "game/os_bridges.h"
#include "game/testing/fixture.h"
#include "game/testing/threaded_fixture.h"

namespace game::core {
namespace {

using testing::GuestFixture;
using testing::hex;
using testing::ThreadedFixture;

constexpr GuestAddr kMain = 0x80300000u, kMainEntry = 0x80380000u, kMainStack = 0x80320000u;
constexpr GuestAddr kStrings = 0x80330000u;  // the test's ROM strings
constexpr GuestAddr kScratch = 0x80338000u;  // the formatter's output
constexpr u64 kTicksPerSecond = 46875000;
constexpr u64 kTicksPerPoll = kTicksPerSecond * 16 / 1000;

// One piece of text the crash screen printed: where, in which colour, what.
struct Printed {
    s32 x, y;
    u16 colour;
    std::string text;
    bool operator==(const Printed&) const = default;
};
void PrintTo(const Printed& p, std::ostream* os) {
    *os << "(" << p.x << ", " << p.y << ", " << hex(p.colour) << ", \"" << p.text << "\")";
}

// printf conversions with flags, width and precision: d u x X s c e f and %%.
std::string format(Guest& g, GuestAddr fmt, GuestAddr args) {
    std::string out;
    for (GuestAddr p = fmt;; ++p) {
        const char c = static_cast<char>(g.read_u8(p));
        if (c == 0) return out;
        if (c != '%') {
            out.push_back(c);
            continue;
        }
        std::string conversion = "%";
        char conv;
        while ((conv = static_cast<char>(g.read_u8(++p))) != 0 && std::string("duxXsceef%").find(conv) == std::string::npos)
            conversion.push_back(conv);
        conversion.push_back(conv);
        char buf[256];
        if (conv == '%') {
            out.push_back('%');
            continue;
        } else if (conv == 'e' || conv == 'f') {
            args = (args + 7) & ~7u;
            std::snprintf(buf, sizeof buf, conversion.c_str(), g.read_f64(args));
            args += 8;
        } else if (conv == 's') {
            std::string s;
            for (GuestAddr q = g.read_u32(args); g.read_u8(q) != 0; ++q) s.push_back(static_cast<char>(g.read_u8(q)));
            std::snprintf(buf, sizeof buf, conversion.c_str(), s.c_str());
            args += 4;
        } else if (conv == 'd') {
            std::snprintf(buf, sizeof buf, conversion.c_str(), g.read_s32(args));
            args += 4;
        } else {
            std::snprintf(buf, sizeof buf, conversion.c_str(), g.read_u32(args));
            args += 4;
        }
        out += buf;
    }
}

struct CrashTest : ::testing::Test {
    ThreadedFixture fx;
    Guest& g = fx.guest();
    std::vector<Printed> printed;
    std::vector<u64> sleeps;
    GuestAddr next_string = kStrings;

    CrashTest() {
        fx.enter(gfx::section0_functions());
        fx.enter(section0_functions());
        fx.fake(gfx::fn::debug_print_stub);
        g.set(gfx::kClockRate, kTicksPerSecond);
        g.set(kMemorySize, 0x00800000u);
        fx.fake_raw(gfx::fn::format_print.vram, [this](Guest& c) {
            const GuestAddr out = static_cast<u32>(c.ctx->r[kestro::kA0]);
            const GuestAddr pen = static_cast<u32>(c.ctx->r[kestro::kA1]);
            const std::string text =
                format(c, static_cast<u32>(c.ctx->r[kestro::kA2]), static_cast<u32>(c.ctx->r[kestro::kA3]));
            printed.push_back({c.read_s32(pen), c.read_s32(pen + 4), c.get(var::crash_text_colour), text});
            for (u32 i = 0; i < text.size(); ++i) c.write_u8(kScratch + i, static_cast<u8>(text[i]));
            c.call_address<GuestAddr(GuestAddr, GuestAddr, u32)>(out, pen, kScratch, static_cast<u32>(text.size()));
        });
    }

    GuestAddr string(const std::string& text) {
        const GuestAddr a = next_string;
        fx.plant_string(a, text);
        next_string += static_cast<u32>(text.size() + 4) & ~3u;
        return a;
    }
    void format_at(GuestAddr a, const std::string& text) { fx.plant_string(a, text); }

    // Runs the body on a main thread, which parks when the body returns.
    void run(std::function<void(Guest&)> body) {
        fx.fake_raw(kMainEntry, [this, body](Guest& c) {
            body(c);
            fx.park();
        });
        fx.start_thread(kMain, 3, kMainEntry, 0, kMainStack, 10);
        ASSERT_TRUE(fx.wait_parked());
    }
    u16 pixel(GuestAddr framebuffer, u32 x, u32 y) const { return g.read_u16(framebuffer + (y * 320 + x) * 2); }
};

// --- the fatal assertion ---------------------------------------------------------

struct ReportCase {
    bool readable;
    const char* line;
};
class AssertionReportTest : public CrashTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(AssertionReportTest, WaitsInSecondStepsForTheFaultThreadAndSaysSoOnStandardError) {
    fx.enter_game_assert();
    const GuestAddr file = GetParam().readable ? string("stage.c") : 0x90000000u;
    fx.fake(gfx::fn::sleep_ticks).will([this](Guest& c, u64 ticks) {
        sleeps.push_back(ticks);
        if (sleeps.size() == 3) c.set(var::fault_started, 1u);
    });
    fx.fake(fn::crash_unlock).will([this](Guest&) { fx.park(); });
    ::testing::internal::CaptureStderr();
    fx.fake_raw(kMainEntry, [file](Guest& c) { c.call(fn::game_assert_fail, file, 123); });
    fx.start_thread(kMain, 3, kMainEntry, 0, kMainStack, 10);
    ASSERT_TRUE(fx.wait_parked());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(GetParam().line), std::string::npos) << err;
    EXPECT_EQ(sleeps, (std::vector<u64>{kTicksPerSecond, kTicksPerSecond, kTicksPerSecond, kTicksPerSecond / 2}));
    EXPECT_EQ(g.get(var::error_state), kErrorAssertion);
    EXPECT_TRUE(fx.end());
}
INSTANTIATE_TEST_SUITE_P(
    Names, AssertionReportTest,
    ::testing::Values(ReportCase{true, "Game assertion failed in stage.c, line 123 (thread 3).\n"},
                      ReportCase{false, "Game assertion failed in the file named at 0x90000000, line 123 (thread 3).\n"}));

struct ScreenCase {
    GuestAddr shown;  // the framebuffer the video output shows
    GuestAddr drawn;  // where the text lands
    bool swapped;
};
class AssertionScreenTest : public CrashTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(AssertionScreenTest, TheTextLandsAsGlyphPixelsOnTheShownImageOrTheTopOfRamBuffer) {
    const ScreenCase sc = GetParam();
    fx.enter_game_assert();
    std::vector<std::string> video;
    fx.fake(os::fn::vi_blank).will([&](Guest&, u32 on) { video.push_back(on ? "blank" : "show"); });
    fx.fake(os::fn::vi_get_current_framebuffer).returns(sc.shown);
    fx.fake(os::fn::vi_swap_buffer).will([&](Guest&, GuestAddr fb) { video.push_back("swap " + hex(fb)); });
    fx.fake(gfx::fn::sleep_ticks).will([this](Guest&, u64 ticks) {
        sleeps.push_back(ticks);
        if (sleeps.size() == 2) fx.park();  // the first is the half second after the wait
    });
    fx.fake(fn::crash_unlock);
    // 'A' has its top row set and nothing else; the other glyphs are empty.
    g.write_u32(kCrashFont + ('A' / 8) * 64, 0x22222222u);
    format_at(crash_format::kAssertion, "%s %d");
    g.set(var::fault_started, 1u);
    g.set(var::crash_text_colour, kCrashHeading);
    g.get(var::crash_screen).set_width(320);
    const GuestAddr file = string("A");
    run([file](Guest& c) { c.call(fn::game_assert_fail, file, 7); });
    const std::vector<std::string> expected =
        sc.swapped ? std::vector<std::string>{"show", "swap " + hex(sc.drawn)} : std::vector<std::string>{"show"};
    EXPECT_EQ(video, expected);
    const CrashScreen screen = g.get(var::crash_screen);
    EXPECT_EQ(screen.framebuffer(), sc.drawn);
    EXPECT_EQ(screen.width(), 320u);
    for (u32 x = 30; x < 38; ++x) EXPECT_EQ(pixel(sc.drawn, x, 20), kCrashHeading) << x;
    EXPECT_EQ(pixel(sc.drawn, 30, 21), kCrashBoxFill) << "the glyph's empty pixels keep the box";
    EXPECT_EQ(pixel(sc.drawn, 42, 20), kCrashBoxFill) << "the line's digit has an empty glyph";
    EXPECT_EQ(pixel(sc.drawn, 22, 16), kCrashBoxFill);
    EXPECT_EQ(pixel(sc.drawn, 297, 39), kCrashBoxFill);
    EXPECT_EQ(pixel(sc.drawn, 21, 16), 0u);
    EXPECT_EQ(pixel(sc.drawn, 298, 16), 0u);
    EXPECT_EQ(pixel(sc.drawn, 22, 40), 0u);
    EXPECT_EQ(printed, (std::vector<Printed>{{30, 20, kCrashHeading, "A 7"}}));
    EXPECT_TRUE(fx.end());
}
INSTANTIATE_TEST_SUITE_P(Buffers, AssertionScreenTest,
                         ::testing::Values(ScreenCase{0x80200000u, 0x80200000u, false},
                                           ScreenCase{0x80100000u, 0x80100000u, false},
                                           ScreenCase{0x800FF000u, 0x807DA800u, true}));

// --- the unlock sequence -----------------------------------------------------------

// Each step pressed and released again, at one poll each.
std::vector<u16> whole_sequence(bool either_one_by_one, bool reversed) {
    std::vector<u16> polls;
    for (const UnlockStep& step : kUnlockSequence) {
        if (step.either && either_one_by_one) {
            const u16 first = static_cast<u16>(reversed ? step.pressed & -step.pressed : step.pressed & (step.pressed - 1));
            polls.push_back(step.held | first);
            polls.push_back(step.held);
            polls.push_back(static_cast<u16>(step.held | (step.pressed & ~first)));
        } else {
            polls.push_back(step.held | step.pressed);
        }
        polls.push_back(step.held);
    }
    return polls;
}

struct UnlockCase {
    const char* name;
    std::vector<u16> polls;
    std::size_t returns_after;  // polls read before it returned
};
class UnlockTest : public CrashTest, public ::testing::WithParamInterface<UnlockCase> {};

TEST_P(UnlockTest, ReturnsOnceTheSequenceIsEnteredInTime) {
    const UnlockCase uc = GetParam();
    const ControllerManager m = g.view<ControllerManager>(kControllerManager);
    g.set(kUnlockTimeScale, 100000.0f);  // 50 units: five seconds
    u64 now = 0x100000000ull;
    std::size_t poll = 0;
    bool ran_out = false;
    fx.fake(os::fn::get_time).will([&](Guest&) { return now; });
    fx.fake(gfx::fn::sleep_ticks).will([&](Guest& c, u64 ticks) {
        now += ticks;
        if (++poll < uc.polls.size()) {
            m.pad(0).set_buttons(uc.polls[poll]);
        } else {
            ran_out = true;
            fx.park();
        }
        (void)c;
    });
    m.pad(0).set_buttons(uc.polls[0]);
    run([&](Guest& c) {
        c.call(os::fn::create_message_queue, m.data_token_queue_addr(), m.data_token_slot_addr(), 1);
        c.call(os::fn::send_message, m.data_token_queue_addr(), 0u, os::kNoBlock);
        c.call(fn::crash_unlock);
    });
    EXPECT_FALSE(ran_out) << "the sequence was never accepted";
    EXPECT_EQ(poll + 1, uc.returns_after);
    EXPECT_EQ(now - 0x100000000ull, poll * kTicksPerPoll);
    EXPECT_TRUE(fx.end());
}

std::vector<UnlockCase> unlock_cases() {
    const std::vector<u16> fast = whole_sequence(false, false);
    std::vector<UnlockCase> cases;
    cases.push_back({"Together", fast, fast.size() - 1});
    const std::vector<u16> one_by_one = whole_sequence(true, false);
    cases.push_back({"OneAfterTheOther", one_by_one, one_by_one.size() - 1});
    const std::vector<u16> reversed = whole_sequence(true, true);
    cases.push_back({"OtherOrder", reversed, reversed.size() - 1});
    // The last step after six seconds: the machine starts again from step one.
    std::vector<u16> late(fast.begin(), fast.end() - 2);
    late.insert(late.end(), 375, 0);
    late.insert(late.end(), fast.end() - 2, fast.end());
    late.insert(late.end(), fast.begin(), fast.end());
    cases.push_back({"LateLastStep", late, late.size() - 1});
    // A wrong press half-way: again from step one.
    std::vector<u16> wrong(fast.begin(), fast.begin() + 8);
    wrong.push_back(pad_button::kCUp);
    wrong.push_back(0);
    wrong.insert(wrong.end(), fast.begin(), fast.end());
    cases.push_back({"WrongPress", wrong, wrong.size() - 1});
    return cases;
}
INSTANTIATE_TEST_SUITE_P(Sequences, UnlockTest, ::testing::ValuesIn(unlock_cases()),
                         [](const ::testing::TestParamInfo<UnlockCase>& info) { return std::string(info.param.name); });

// --- the fault thread's pages ----------------------------------------------------

constexpr GuestAddr kFaulted = 0x80310000u;
constexpr GuestAddr kFaultedSp = 0x80310800u;
constexpr u32 kOverlays = 30;

TEST_F(CrashTest, AFaultMessageShowsTheOverlayRegisterAndStackPages) {
    fx.fake(os::fn::vi_get_current_framebuffer).returns(0x80200000u);
    fx.fake(os::fn::vi_blank);
    fx.fake(gfx::fn::sleep_ticks);
    fx.fake(fn::crash_unlock);
    int waits = 0;
    fx.fake(fn::crash_wait_button).will([&](Guest&) {
        printed.push_back({0, 0, 0, "wait"});
        if (++waits == 6) fx.park();
    });
    g.get(var::crash_screen).set_width(320);
    // Formats and names in the ROM.
    format_at(crash_format::text(crash_format::kOverlayHeading), "OVL %d");
    format_at(crash_format::text(crash_format::kOverlayEntry), "%08X %d");
    format_at(crash_format::text(crash_format::kThreadCause), "T%d %d %s");
    format_at(crash_format::text(crash_format::kPcSrBadAddress), "PC %08X");
    format_at(crash_format::text(crash_format::kRegister), "R%02d %08X");
    format_at(crash_format::text(crash_format::kFpcsr), "FPCSR %08X");
    format_at(crash_format::text(crash_format::kFpcsrNamed), "FPCSR %08X %s");
    format_at(crash_format::text(crash_format::kFloat), "F%02d %.3e");
    format_at(crash_format::text(crash_format::kFloatUnprintable), "F%02d ?");
    format_at(crash_format::text(crash_format::kMemoryTitle), "MEM %08X");
    format_at(crash_format::text(crash_format::kStackTitle), "SP %08X");
    format_at(crash_format::text(crash_format::kWord), "%08X");
    format_at(crash_format::kFramebuffer, "FB %08X");
    format_at(crash_format::kWidth, "W %d");
    format_at(crash_format::kDepth, "D %d");
    format_at(crash_format::kSettingsFirst, "S%d");
    for (u32 k = 0; k < 4; ++k) format_at(crash_format::kSettingsNext + crash_format::kSettingsStride * k, "S%d");
    for (u32 i = 0; i < kCauseNameCount; ++i) g.write_u32(kCauseNames + 4 * i, string("CAUSE" + std::to_string(i)));
    for (u32 i = 0; i < kFpcsrCauseCount; ++i) g.write_u32(kFpcsrCauseNames + 4 * i, string("FPE" + std::to_string(i)));
    // Thirty loaded overlays; the fifth holds the faulting PC.
    g.set(engine::var::type_overlay_count, kOverlays);
    for (u32 i = 0; i < kOverlays; ++i) {
        const engine::TypeOverlayLine e = g.view<engine::TypeOverlayLine>(engine::kTypeOverlayLines, i);
        e.set_address(0x80400000u + 0x1000 * i);
        e.set_type_id(static_cast<u16>(i));
        e.set_vram_start(0x1000);
        e.set_vram_end(0x1800);
    }
    // The faulted thread: a watchpoint, an FPU division by zero, f2 a NaN.
    const os::GuestThread t = g.view<os::GuestThread>(kFaulted);
    t.set_id(5);
    t.set_cause(23u << 2);
    t.set_pc(0x80405123u);
    t.set_fpcsr(1u << 15);
    t.set_gpr(kGprSp, 0xFFFFFFFF00000000ull | kFaultedSp);
    t.set_fpr(0, 0x3FC00000u);  // 1.5
    t.set_fpr(1, 0x7FC00000u);
    for (u32 w = 0; w < 22 * 4; ++w) g.write_u32(kFaultedSp + 4 * w, 0xA0000000u + w);
    g.set(gfx::kFaultedThread, kFaulted);

    run([](Guest& c) {
        c.call(fn::start_fault_thread);
        c.call(os::fn::send_message, kFaultQueue, kFaultMessageFault, os::kBlock);
    });
    EXPECT_EQ(g.get(var::error_state), kErrorFault);
    auto at = [&](s32 x, s32 y, const std::string& text) {
        for (const Printed& p : printed)
            if (p.x == x && p.y == y && p.text == text) return p.colour;
        ADD_FAILURE() << "not printed: (" << x << ", " << y << ") " << text;
        return u16{0};
    };
    // Two overlay pages, each with the holder highlighted above its rows.
    std::vector<std::size_t> waits_at, headings_at;
    for (std::size_t i = 0; i < printed.size(); ++i) {
        if (printed[i].text == "wait") waits_at.push_back(i);
        if (printed[i].text == "OVL 30") headings_at.push_back(i);
    }
    ASSERT_EQ(waits_at.size(), 6u);
    ASSERT_EQ(headings_at.size(), 2u);
    EXPECT_LT(headings_at[1], waits_at[1]);
    EXPECT_GT(headings_at[1], waits_at[0]);
    EXPECT_EQ(printed[headings_at[0]], (Printed{28, 24, kCrashHeading, "OVL 30"}));
    EXPECT_EQ(printed[headings_at[0] + 1], (Printed{28, 32, kCrashHighlight, "80405000 5"}));
    EXPECT_EQ(printed[headings_at[0] + 2], (Printed{28, 48, kCrashWhite, "80400000 0"}));
    EXPECT_EQ(printed[waits_at[0] - 1], (Printed{28, 232, kCrashWhite, "80417000 23"}));
    EXPECT_EQ(printed[headings_at[1] + 1], (Printed{28, 32, kCrashHighlight, "80405000 5"}));
    EXPECT_EQ(printed[headings_at[1] + 2], (Printed{28, 48, kCrashWhite, "80418000 24"}));
    EXPECT_EQ(printed[waits_at[1] - 1], (Printed{28, 88, kCrashWhite, "8041D000 29"}));
    // The settings page, then the register page with its cause names.
    EXPECT_EQ(at(28, 32, "S0"), kCrashSettingsColour);
    EXPECT_EQ(at(28, 88, "W 320"), kCrashSettingsColour);
    EXPECT_EQ(at(30, 20, "T5 23 CAUSE16"), kCrashWhite);
    at(30, 29, "PC 80405123");
    at(30, 50, "R01 00000000");
    at(120, 122, "R28 00000000");
    at(210, 122, "R29 80310800");
    at(120, 131, "R31 00000000");
    at(30, 140, "FPCSR 00008000 FPE2");
    at(30, 149, "F00 1.500e+00");
    at(150, 149, "F02 ?");
    // The memory page and the stack page's rows.
    at(36, 18, "MEM " + hex(kCrashMemoryWords));
    at(36, 18, "SP 80310800");
    at(28, 28, "80310800");
    at(82, 28, "A0000000");
    at(238, 28, "A0000003");
    at(28, 217, "80310950");
    at(238, 217, "A0000057");
    EXPECT_TRUE(fx.end());
}

// --- finding the faulted thread -------------------------------------------------------

struct FindTest : ::testing::Test {
    GuestFixture fx;
    Guest& g = fx.guest();
    FindTest() {
        fx.enter(gfx::section0_functions());
        fx.enter(section0_functions());
    }
    void thread(GuestAddr a, s32 priority, u16 flags, GuestAddr next) {
        const os::GuestThread t = g.view<os::GuestThread>(a);
        t.set_priority(priority);
        t.set_flags(flags);
        t.set_active_next(next);
    }
};

TEST_F(FindTest, TheFirstActiveThreadThatFaultedBetweenPrioritiesOneAnd126) {
    g.set(gfx::kActiveThreadListHead, 0x80300000u);
    thread(0x80300000u, 127, 1, 0x80300200u);  // the fault thread itself
    thread(0x80300200u, 10, 0, 0x80300400u);   // running normally
    thread(0x80300400u, 0, 2, 0x80300600u);    // the idle thread
    thread(0x80300600u, 15, 2, 0x80300800u);
    thread(0x80300800u, -1, 1, 0);
    EXPECT_EQ(fx.call(fn::crash_find_faulted_thread), 0x80300600u);
    thread(0x80300600u, 15, 0, 0x80300800u);
    EXPECT_EQ(fx.call(fn::crash_find_faulted_thread), 0u) << "the list ends at priority -1";
    g.set(gfx::kActiveThreadListHead, 0u);
    EXPECT_EQ(fx.call(fn::crash_find_faulted_thread), 0u) << "an empty list";
}

TEST_F(FindTest, ResumingStepsPastTheFaultOntoABreak) {
    fx.enter_os_bridges();
    auto& start = fx.fake(os::fn::start_thread);
    const os::GuestThread t = g.view<os::GuestThread>(0x80300000u);
    t.set_pc(0x80301000u);
    t.set_cause(0x24);
    t.set_fpcsr(0x8000);
    fx.call(fn::crash_resume_thread, t.addr());
    EXPECT_EQ(t.pc(), 0x80301004u);
    EXPECT_EQ(t.cause(), 0u);
    EXPECT_EQ(t.fpcsr(), 0u);
    EXPECT_EQ(g.read_u32(0x80301004u), 0x0000000Du);
    EXPECT_EQ(start.calls(), (std::vector<std::tuple<GuestAddr>>{{t.addr()}}));
}

TEST_F(FindTest, StartingTheFaultThreadPointsTheScreenAtTheTopOfRamAndStartsItAboveEveryone) {
    fx.enter_os_bridges();
    g.set(kMemorySize, 0x00800000u);
    auto& create = fx.fake(os::fn::create_thread);
    auto& start = fx.fake(os::fn::start_thread);
    fx.call(fn::start_fault_thread);
    EXPECT_EQ(g.get(var::fault_started), 1u);
    const CrashScreen screen = g.get(var::crash_screen);
    EXPECT_EQ(screen.framebuffer(), 0x807DA800u);
    EXPECT_EQ(screen.width(), 320u);
    EXPECT_EQ(screen.depth(), 16u);
    EXPECT_EQ(g.view<os::GuestMessageQueue>(kFaultQueue).capacity(), 1);
    EXPECT_EQ(g.view<gfx::StackRecord>(kFaultStackRecord).start(), kFaultStackStart);
    EXPECT_EQ(create.calls(), (std::vector<std::tuple<GuestAddr, s32, GuestAddr, u32, GuestAddr, s32>>{
                                  {kFaultThread, 2, 0x80070FB0u, 0u, kFaultStackRecord, 127}}));
    EXPECT_EQ(start.call_count(), 1u);
    fx.call(fn::set_crash_framebuffer, 0x80200000u, 0x10140u, 0x10010u);
    EXPECT_EQ(screen.framebuffer(), 0x80200000u);
    EXPECT_EQ(screen.width(), 0x140u);
    EXPECT_EQ(screen.depth(), 0x10u);
}

}  // namespace
}  // namespace game::core
