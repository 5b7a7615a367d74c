#include <gtest/gtest.h>

#include <atomic>
#include <variant>

#include "kestro/guest_memory.h"
#include "kestro/runtime_state.h"
#include "posted_messages.h"
#include "tidewright/console_time.h"
#include "tidewright/events.h"
#include "tidewright/graphics_actions.h"
#include "tidewright/testing/manual_clock.h"
#include "tidewright/video.h"

namespace {

using namespace tidewright;

constexpr std::uint32_t kData = 0x80380000;
constexpr std::uint32_t kViQueue = kData;  // 64 slots follow at +0x20
constexpr std::uint32_t kAiQueue = kData + 0x200;
constexpr std::uint32_t kScratch = kData + 0x3F0;
constexpr std::uint32_t kMode = kData + 0x400;
constexpr std::uint32_t kModeHStart = 0x00AB0CD0;

std::atomic<int> g_vi_callbacks{0};
void count_vi_callback() { g_vi_callbacks.fetch_add(1); }

// A mode record whose words are all different, so a register taken from the
// wrong word shows.
void write_mode(std::uint8_t* rdram, std::uint32_t mode, std::uint32_t control) {
    for (std::uint32_t off = 0; off < ViMode::kSize; off += 4) kestro::write_u32(rdram, mode + off, 0x1000 + off);
    const ViMode record(rdram, mode);
    record.set_control(control);
    record.set_h_start(kModeHStart);
}

std::vector<GraphicsAction> take_actions() {
    std::vector<GraphicsAction> out;
    GraphicsAction a;
    while (wait_graphics_action(a, std::chrono::microseconds(0))) out.push_back(a);
    return out;
}

std::vector<ScreenUpdateAction> screen_updates(const std::vector<GraphicsAction>& actions) {
    std::vector<ScreenUpdateAction> out;
    for (const GraphicsAction& a : actions) {
        if (auto* s = std::get_if<ScreenUpdateAction>(&a)) out.push_back(*s);
    }
    return out;
}

class VideoState : public ::testing::Test {
protected:
    void SetUp() override {
        rdram = kestro::reserve_guest_memory();
        ASSERT_NE(rdram, nullptr);
        kestro::fill_guest(rdram, kData, 0, 0x1000);
        reset_video_state();
    }
    std::uint8_t* rdram = nullptr;
};

class ViThread : public VideoState {
protected:
    void SetUp() override {
        VideoState::SetUp();
        kestro::reset_start_state();
        testmessages::make_queue(rdram, kViQueue, 64);
        testmessages::make_queue(rdram, kAiQueue, 64);
        set_event_message(kEventAi, 0, 0);
        take_actions();
        // Nothing left from an earlier run.
        testmessages::take_messages(rdram, kViQueue, kScratch);
        testmessages::take_messages(rdram, kAiQueue, kScratch);
        g_vi_callbacks.store(0);
        set_events_callbacks({count_vi_callback, nullptr});
    }
    void TearDown() override {
        manual.clock.run_free();
        stop_vi_thread();
        set_events_callbacks({nullptr, nullptr});
        kestro::reset_start_state();
    }

    // The first retrace happens at once, at time 0.
    void start() {
        start_vi_thread();
        ASSERT_TRUE(manual.clock.wait_until_blocked(1));
    }
    // One more retrace.
    void tick() {
        ASSERT_TRUE(manual.clock.advance_to_next_deadline());
        ASSERT_TRUE(manual.clock.wait_until_blocked(1));
    }
    void start_game_with_mode(std::uint32_t framebuffer) {
        kestro::runtime_state().start_state.store(static_cast<std::int32_t>(kestro::StartState::StartRequested));
        write_mode(rdram, kMode, 0x3216);
        vi_set_mode(rdram, kMode);
        vi_swap_buffer(framebuffer);
    }
    std::vector<std::uint32_t> vi_messages() { return testmessages::take_messages(rdram, kViQueue, kScratch); }
    std::vector<std::uint32_t> ai_messages() { return testmessages::take_messages(rdram, kAiQueue, kScratch); }

    testclock::ScopedManualClock manual;
};

using Messages = std::vector<std::uint32_t>;

TEST_F(ViThread, PlaceholderFramesAlternateBeforeTheGameStarts) {
    set_event_message(kEventAi, kAiQueue, 0xA1);
    start();
    for (int i = 0; i < 3; ++i) tick();
    const std::vector<GraphicsAction> actions = take_actions();
    ASSERT_EQ(actions.size(), 8u) << "one placeholder and one screen update per retrace";
    const std::uint32_t expected_fb[] = {kPlaceholderFramebufferA, kPlaceholderFramebufferB, kPlaceholderFramebufferA,
                                         kPlaceholderFramebufferB};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto* dummy = std::get_if<DummyWorkloadAction>(&actions[2 * i]);
        ASSERT_NE(dummy, nullptr) << i;
        EXPECT_EQ(dummy->framebuffer, expected_fb[i]);
        ASSERT_TRUE(std::holds_alternative<ScreenUpdateAction>(actions[2 * i + 1])) << i;
    }
    const std::vector<ScreenUpdateAction> screens = screen_updates(actions);
    EXPECT_EQ(screens[0].registers, ViRegisters{}) << "nothing computed before the first retrace";
    // Each update carries the registers computed one retrace before.
    for (std::size_t i = 1; i < 4; ++i) {
        const ViRegisters& r = screens[i].registers;
        EXPECT_EQ(r[kViOrigin], physical_address(expected_fb[i - 1]) + 0x280) << i;
        EXPECT_EQ(r[kViControl], kPlaceholderControl);
        EXPECT_EQ(r[kViWidth], 320u);
        EXPECT_EQ(r[kViHStart], 0x006C02ECu);
        EXPECT_EQ(r[kViVIntr], 2u);
    }
    EXPECT_EQ(vi_current_state().framebuffer, expected_fb[3]);
    EXPECT_EQ(ai_messages(), Messages{}) << "no game messages before the start";
    EXPECT_EQ(g_vi_callbacks.load(), 4);
}

TEST_F(ViThread, BlankTakesEffectAtTheNextRetraceAndReachesTheRendererOneLater) {
    start_game_with_mode(0x80100000);
    start();  // retrace 1: the game's mode becomes current
    tick();   // retrace 2
    vi_blank(true);
    tick();  // retrace 3: computes blanked registers
    tick();  // retrace 4: presents them
    vi_blank(false);
    tick();  // retrace 5: computes shown registers
    tick();  // retrace 6: presents them
    const std::vector<ScreenUpdateAction> screens = screen_updates(take_actions());
    ASSERT_EQ(screens.size(), 6u);
    const std::uint32_t h_start[] = {0, kModeHStart, kModeHStart, 0, 0, kModeHStart};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(screens[i].registers[kViHStart], h_start[i]) << "retrace " << i + 1;
    EXPECT_EQ(screens[1].registers[kViOrigin], 0x00100000u + 0x1000 + ViMode::fields_offset + ViField::origin_offset);
    EXPECT_EQ(screens[1].registers[kViControl], 0x3216u);
}

TEST_F(ViThread, RetraceCountSpacesViMessagesWhileAiGoesOutEveryRetrace) {
    struct Case {
        std::uint32_t retrace_count;
        std::vector<std::size_t> vi_per_retrace;  // VI messages after each of 6 retraces
    };
    const Case cases[] = {
        {1, {1, 1, 1, 1, 1, 1}},
        {2, {1, 0, 1, 0, 1, 0}},
        {3, {1, 0, 0, 1, 0, 0}},
        {0, {1, 0, 0, 0, 0, 0}},  // reloads 0: the countdown wraps the whole 32-bit range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.retrace_count);
        start_game_with_mode(0x80100000);
        vi_set_event(kViQueue, 0x51, c.retrace_count);
        set_event_message(kEventAi, kAiQueue, 0xA1);
        start();
        for (std::size_t i = 0; i < c.vi_per_retrace.size(); ++i) {
            if (i > 0) tick();
            EXPECT_EQ(vi_messages().size(), c.vi_per_retrace[i]) << "retrace " << i + 1;
            EXPECT_EQ(ai_messages(), Messages{0xA1}) << "retrace " << i + 1;
        }
        manual.clock.run_free();
        stop_vi_thread();
        manual.clock.run_free(false);
        reset_video_state();
        take_actions();
        vi_messages();  // what it posted while running free to its stop
        ai_messages();
    }
}

TEST_F(ViThread, StalledThreadSkipsMissedRetracesInsteadOfReplayingThem) {
    start_game_with_mode(0x80100000);
    vi_set_event(kViQueue, 0x51, 1);
    start();
    tick();
    tick();
    EXPECT_EQ(vi_messages().size(), 3u);
    take_actions();
    const std::size_t sleeps_before = manual.clock.sleeps().size();

    // Held up for 5 s inside its sleep: it wakes once, and its next sleep only
    // reaches the next 60 Hz slot.
    manual.clock.advance(5 * kNsPerSecond);
    ASSERT_TRUE(manual.clock.wait_until_blocked(1));
    EXPECT_EQ(vi_messages().size(), 1u) << "no burst of retraces";
    EXPECT_EQ(screen_updates(take_actions()).size(), 1u);
    const std::uint64_t now = manual.clock.now_ns();
    const std::uint64_t slot_end = (next_vi_count(now) * 1'000'000 / 60) * 1000;
    const std::vector<std::uint32_t> sleeps = manual.clock.sleeps();
    ASSERT_EQ(sleeps.size(), sleeps_before + 1);
    EXPECT_EQ(sleeps.back(), (slot_end - now + kNsPerMs - 1) / kNsPerMs);
    EXPECT_LE(sleeps.back(), 17u);

    tick();
    EXPECT_EQ(vi_messages().size(), 1u);
    EXPECT_EQ(screen_updates(take_actions()).size(), 1u);
}

TEST_F(ViThread, CurrentFramebufferChangesOnlyAtTheRetrace) {
    start_game_with_mode(0x80100000);
    start();
    kestro::GuestCpuContext ctx;
    kestro::init_context(ctx);
    os_vi_get_current_framebuffer_bridge(rdram, &ctx);
    EXPECT_EQ(ctx.r[kestro::kV0], 0xFFFFFFFF80100000ull);
    kestro::set_reg_u32(ctx, kestro::kA0, 0x80200000);
    os_vi_swap_buffer_bridge(rdram, &ctx);
    os_vi_get_current_framebuffer_bridge(rdram, &ctx);
    EXPECT_EQ(static_cast<std::uint32_t>(ctx.r[kestro::kV0]), 0x80100000u) << "still the previous one";
    tick();
    os_vi_get_current_framebuffer_bridge(rdram, &ctx);
    EXPECT_EQ(static_cast<std::uint32_t>(ctx.r[kestro::kV0]), 0x80200000u);
}

TEST_F(ViThread, SwapWithoutAModeWaitsForTheMode) {
    kestro::runtime_state().start_state.store(static_cast<std::int32_t>(kestro::StartState::StartRequested));
    vi_swap_buffer(0x80100000);
    start();
    tick();
    EXPECT_EQ(vi_current_state().framebuffer, 0u);
    for (const ScreenUpdateAction& s : screen_updates(take_actions())) EXPECT_EQ(s.registers, ViRegisters{});
    write_mode(rdram, kMode, 0x3216);
    vi_set_mode(rdram, kMode);
    tick();
    EXPECT_EQ(vi_current_state().framebuffer, 0x80100000u);
    tick();
    const std::vector<ScreenUpdateAction> screens = screen_updates(take_actions());
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[1].registers[kViOrigin], 0x00100000u + 0x1000 + ViMode::fields_offset + ViField::origin_offset);
}

TEST(ViPacing, RetraceTargetsFollowTheTimeBase) {
    struct Case {
        std::uint64_t vi_count, now_ns, target_ns;
    };
    const Case cases[] = {
        {0, 0, 0},
        {1, 0, 16'666'000},  // count x 1,000,000 / 60 microseconds
        {3, kNsPerMs, 50'000'000},
        {1, 20 * kNsPerMs, 20 * kNsPerMs},  // in the past: now
        {119, 0, 1'983'333'000},
        {120, 0, 0},  // 2 s ahead or more: now
        {121, 5, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(retrace_target(c.vi_count, c.now_ns), c.target_ns) << c.vi_count << " " << c.now_ns;
}

TEST(ViPacing, NextCountIsTheCurrentSlotPlusOne) {
    struct Case {
        std::uint64_t now_ns, count;
    };
    const Case cases[] = {
        {0, 1}, {16'666'666, 1}, {16'666'667, 2}, {5 * kNsPerSecond, 301}, {5 * kNsPerSecond + 10 * kNsPerMs, 301},
    };
    for (const Case& c : cases) EXPECT_EQ(next_vi_count(c.now_ns), c.count) << c.now_ns;
}

TEST_F(VideoState, SpecialFeaturesChangeThePendingControlWord) {
    struct Case {
        bool with_mode;
        std::uint32_t mode_control;
        std::vector<std::uint32_t> calls;
        std::uint32_t control;
    };
    const Case cases[] = {
        {true, 0x311E, {0x4A}, 0x13012},        // the game's call: gamma dither off, divot off, dither filter on
        {true, 0x3000, {0x01 | 0x02}, 0x3000},  // a later flag of a pair wins
        {true, 0x3000, {0x01, 0x04, 0x10}, 0x301C},
        {true, 0x301C, {0x02 | 0x08 | 0x20}, 0x3000},
        {true, 0x3200, {0x40, 0x80}, 0x3200},  // filter off again restores the mode's anti-alias bits
        {true, 0x3200, {0x40 | 0x80}, 0x3200},
        {false, 0, {0x40, 0x80}, 0x0},  // without a mode 0x80 only clears 0x10000
    };
    for (const Case& c : cases) {
        reset_video_state();
        if (c.with_mode) {
            write_mode(rdram, kMode, c.mode_control);
            vi_set_mode(rdram, kMode);
        }
        for (std::uint32_t f : c.calls) vi_set_special_features(f);
        EXPECT_EQ(vi_pending_state().control, c.control) << std::hex << c.mode_control;
    }
}

TEST_F(VideoState, BridgesWriteThePendingState) {
    kestro::GuestCpuContext ctx;
    kestro::init_context(ctx);
    write_mode(rdram, kMode, 0x3216);
    kestro::set_reg_u32(ctx, kestro::kA0, kMode);
    os_vi_set_mode_bridge(rdram, &ctx);
    kestro::set_reg_u32(ctx, kestro::kA0, 0x4A);
    os_vi_set_special_features_bridge(rdram, &ctx);
    kestro::set_reg_u32(ctx, kestro::kA0, 0x80100000);
    os_vi_swap_buffer_bridge(rdram, &ctx);
    kestro::set_reg_u32(ctx, kestro::kA0, kViQueue);
    kestro::set_reg_u32(ctx, kestro::kA1, 0x77);
    kestro::set_reg_u32(ctx, kestro::kA2, 2);
    os_vi_set_event_bridge(rdram, &ctx);
    kestro::set_reg_u32(ctx, kestro::kA0, 0x301);  // low byte 1: blank
    os_vi_blank_bridge(rdram, &ctx);

    ViState pending = vi_pending_state();
    ASSERT_TRUE(pending.mode.has_value());
    EXPECT_EQ(pending.mode->addr(), kMode);
    EXPECT_EQ(pending.mode->rdram(), rdram) << "the game's record itself, read at each retrace";
    EXPECT_EQ(pending.control, (0x3216u & ~0x0Cu & ~0x300u) | 0x10000u);
    EXPECT_EQ(pending.framebuffer, 0x80100000u);
    EXPECT_EQ(pending.event_queue, kViQueue);
    EXPECT_EQ(pending.event_message, 0x77u);
    EXPECT_EQ(pending.retrace_count, 2u);
    EXPECT_EQ(pending.flags, kViFlagBlanked);
    EXPECT_EQ(ViMode(rdram, kMode).control(), 0x3216u) << "the record is only read";

    kestro::set_reg_u32(ctx, kestro::kA0, 0x100);  // low byte 0: show
    os_vi_blank_bridge(rdram, &ctx);
    EXPECT_EQ(vi_pending_state().flags, 0u);
    EXPECT_EQ(vi_current_state().framebuffer, 0u) << "nothing is current before a retrace";
}

TEST_F(VideoState, ModeOutsideGuestMemoryIsIgnored) {
    vi_set_mode(rdram, 0x00001000);
    EXPECT_FALSE(vi_pending_state().mode.has_value());
}

TEST(VideoRegisters, ComeFromTheModeAndTheState) {
    const ViMode m = placeholder_mode();
    struct Case {
        std::uint32_t framebuffer, flags, origin, h_start;
    };
    const Case cases[] = {
        {0x80100000, 0, 0x00100280, 0x006C02EC},
        {0xA0100000, 0, 0x00100280, 0x006C02EC},  // uncached segment folds the same way
        {0x00200000, 0, 0x00200280, 0x006C02EC},  // already physical
        {0xC0000000, 0, 0xC0000280, 0x006C02EC},  // outside the direct-mapped segments
        {0x80100000, kViFlagBlanked, 0x00100280, 0},
    };
    for (const Case& c : cases) {
        ViState s;
        s.mode = m;
        s.control = 0x1234;
        s.framebuffer = c.framebuffer;
        s.flags = c.flags;
        const ViRegisters r = compute_vi_registers(s);
        EXPECT_EQ(r[kViOrigin], c.origin) << std::hex << c.framebuffer;
        EXPECT_EQ(r[kViHStart], c.h_start);
        EXPECT_EQ(r[kViControl], 0x1234u) << "the state's control, not the mode's";
        const ViRegisters expected_rest = {0x1234, c.origin,   320,       2,          0,          0x03E52239, 0x20D,
                                           0xC15,  0x0C150C15, c.h_start, 0x002501FF, 0x000E0204, 0x200,      0x400};
        EXPECT_EQ(r, expected_rest);
    }
}

TEST(ResolutionScale, ShrinksAbove1080Lines) {
    EXPECT_EQ(resolution_scale_for_height(720), 1.0f);
    EXPECT_EQ(resolution_scale_for_height(1080), 1.0f);
    EXPECT_EQ(resolution_scale_for_height(1440), 0.75f);
    EXPECT_EQ(resolution_scale_for_height(2160), 0.5f);
    EXPECT_EQ(resolution_scale_for_height(5000), 0.25f);
}

}  // namespace
