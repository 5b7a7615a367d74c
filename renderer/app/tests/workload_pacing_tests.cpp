#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "workload_pacing.h"

namespace Vexa {
namespace {

TEST(WorkloadSettings, FollowTheConfigurationTheWindowAndTheShownImage) {
    struct Case {
        const char* name;
        std::function<void(UserConfiguration&)> configure;
        DisplayState display;
        uint32_t imageWidth, imageHeight;
        float target, scaleX, scaleY, extended;
        uint32_t refreshRate;
    } cases[] = {
        {"original aspect, window integer scale",
         [](UserConfiguration&) {},
         {1280, 960, 60},
         320,
         240,
         4.0f / 3.0f,
         4.0f,
         4.0f,
         0.0f,
         0},
        {"expanded to the window",
         [](UserConfiguration& u) { u.aspectRatio = UserConfiguration::AspectRatio::Expand; },
         {1920, 1080, 60},
         320,
         240,
         1.7777778f,
         5.0f * 1.3333334f,
         5.0f,
         0.0f,
         0},
        {"expanded, capped at 16:9",
         [](UserConfiguration& u) {
             u.aspectRatio = UserConfiguration::AspectRatio::Expand;
             u.aspectExpandCap = true;
         },
         {2560, 1080, 60},
         320,
         240,
         1.7777778f,
         5.0f * 1.3333334f,
         5.0f,
         0.0f,
         0},
        {"expanded without a window keeps the game's",
         [](UserConfiguration& u) { u.aspectRatio = UserConfiguration::AspectRatio::Expand; },
         {0, 0, 0},
         320,
         240,
         4.0f / 3.0f,
         1.0f,
         1.0f,
         0.0f,
         0},
        {"manual aspect and extended aspect",
         [](UserConfiguration& u) {
             u.aspectRatio = UserConfiguration::AspectRatio::Manual;
             u.aspectTarget = 2.0;
             u.extAspectRatio = UserConfiguration::AspectRatio::Manual;
             u.extAspectTarget = 16.0 / 9.0;
             u.resolution = UserConfiguration::Resolution::Manual;
             u.resolutionMultiplier = 3.0;
         },
         {1280, 720, 60},
         320,
         240,
         2.0f,
         4.5f,
         3.0f,
         (16.0f / 9.0f - 4.0f / 3.0f) / (2.0f - 4.0f / 3.0f),
         0},
        {"no image shown: 4:3 and 240 lines",
         [](UserConfiguration& u) { u.extAspectRatio = UserConfiguration::AspectRatio::Expand; },
         {640, 480, 0},
         0,
         0,
         1.3333334f,
         2.0f,
         2.0f,
         1.0f,
         0},
        {"manual rate lowered to the display's",
         [](UserConfiguration& u) {
             u.refreshRate = UserConfiguration::RefreshRate::Manual;
             u.refreshRateTarget = 144;
             u.resolution = UserConfiguration::Resolution::Original;
         },
         {640, 480, 120},
         320,
         240,
         4.0f / 3.0f,
         1.0f,
         1.0f,
         0.0f,
         120},
        {"manual rate with an unknown display",
         [](UserConfiguration& u) {
             u.refreshRate = UserConfiguration::RefreshRate::Manual;
             u.refreshRateTarget = 144;
         },
         {640, 480, 0},
         320,
         240,
         4.0f / 3.0f,
         2.0f,
         2.0f,
         0.0f,
         144},
        {"the display's rate",
         [](UserConfiguration& u) { u.refreshRate = UserConfiguration::RefreshRate::Display; },
         {640, 480, 75},
         320,
         240,
         4.0f / 3.0f,
         2.0f,
         2.0f,
         0.0f,
         75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserConfiguration user;
        c.configure(user);
        EmulatorConfiguration emulator;
        emulator.postBlendNoiseNegative = true;
        const WorkloadSettings s = computeWorkloadSettings(user, emulator, c.display, c.imageWidth, c.imageHeight);
        EXPECT_FLOAT_EQ(s.targetAspectRatio, c.target);
        EXPECT_FLOAT_EQ(s.resolutionScale[0], c.scaleX);
        EXPECT_FLOAT_EQ(s.resolutionScale[1], c.scaleY);
        EXPECT_FLOAT_EQ(s.extendedAspectPercentage, c.extended);
        EXPECT_EQ(s.targetRefreshRate, c.refreshRate);
        EXPECT_TRUE(s.postBlendNoise);
        EXPECT_TRUE(s.postBlendNoiseNegative);
    }
}

// The weights of every output frame of one game frame.
std::vector<std::pair<float, float>> weights(FramePacing& pacing, const FramePacing::Plan& plan) {
    std::vector<std::pair<float, float>> result;
    for (uint32_t i = 0; i < plan.count; ++i) {
        float previous = 0.0f, current = 0.0f;
        pacing.nextWeights(previous, current);
        result.emplace_back(previous, current);
    }
    return result;
}

TEST(FramePacing, ThirtyFramesOnSixtyHertzGiveTwoFramesAtHalfSteps) {
    FramePacing pacing;
    for (int frame = 0; frame < 3; ++frame) {
        const FramePacing::Plan plan = pacing.plan(30, 60, false, true);
        EXPECT_TRUE(plan.interpolate);
        EXPECT_FLOAT_EQ(plan.timeStep, 1.0f / 60.0f);
        EXPECT_EQ(weights(pacing, plan), (std::vector<std::pair<float, float>>{{0.0f, 0.5f}, {0.5f, 1.0f}}));
    }
    // A frame that had to wait makes the next game frame drop one.
    pacing.setLate();
    const FramePacing::Plan late = pacing.plan(30, 60, false, true);
    EXPECT_EQ(weights(pacing, late), (std::vector<std::pair<float, float>>{{0.5f, 1.0f}}));

    // New rates start the accumulators again: 20 on 60 gives thirds.
    const FramePacing::Plan thirds = pacing.plan(20, 60, false, true);
    const auto w = weights(pacing, thirds);
    ASSERT_EQ(w.size(), 3u);
    EXPECT_FLOAT_EQ(w[0].second, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(w[1].second, 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(w[2].second, 1.0f);

    // Skipped frames move the game side on: the next plan has one frame fewer.
    pacing.skipFrames(1);
    EXPECT_EQ(pacing.plan(20, 60, false, true).count, 2u);
}

TEST(FramePacing, OneFrameWhenInterpolationIsNotPossible) {
    struct Case {
        const char* name;
        uint32_t gameRate, targetRate;
        bool paused, candidate;
        float timeStep;
    } cases[] = {
        {"no target rate", 30, 0, false, true, 1.0f / 30.0f},
        {"no game rate", 0, 60, false, true, 0.033333335f},
        {"game as fast as the display", 60, 60, false, true, 1.0f / 60.0f},
        {"paused", 30, 60, true, true, 1.0f / 30.0f},
        {"nothing shown to interpolate", 30, 60, false, false, 1.0f / 30.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramePacing pacing;
        const FramePacing::Plan plan = pacing.plan(c.gameRate, c.targetRate, c.paused, c.candidate);
        EXPECT_EQ(plan.count, 1u);
        EXPECT_FALSE(plan.interpolate);
        EXPECT_FLOAT_EQ(plan.timeStep, c.timeStep);
    }
}

}  // namespace
}  // namespace Vexa
