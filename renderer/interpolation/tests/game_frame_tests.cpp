// Game frames: projections grouped into cameras, the estimated lights of
// perspective cameras, and the two records the workload thread swaps.
#include <gtest/gtest.h>

#include <memory>

#include "frame_builder.h"
#include "game_frame.h"

namespace Vexa {
namespace {

using test::FrameBuilder;

class GameFrameTest : public ::testing::Test {
protected:
    std::unique_ptr<WorkloadSlots> slots_ = std::make_unique<WorkloadSlots>();
    WorkloadSlots& workloads = *slots_;
    GameFrame frame;

    void build(uint32_t slot) { frame.setWorkloads(workloads, &slot, 1); }
};

TEST_F(GameFrameTest, EqualCamerasInOnePairFormOneGroup) {
    FrameBuilder b(workloads[0]);
    const uint32_t g = b.group(TransformGroup());
    const uint32_t t0 = b.camera(test::translated(0, 0, -5), test::perspectiveProjection(), g);
    const uint32_t t1 = b.camera(test::translated(0, 0, -5), test::perspectiveProjection(), g);
    const uint32_t other = b.camera(test::translated(0, 3, -5), test::perspectiveProjection(), g);
    b.pair(0x100000);
    b.project(t0);
    b.project(t1);
    b.project(other);
    b.project(t0, Projection::Orthographic);
    b.project(t0, Projection::Rectangle);
    build(0);
    ASSERT_EQ(frame.perspectiveGroups.size(), 2u);
    ASSERT_EQ(frame.perspectiveGroups[0].projections.size(), 2u);
    EXPECT_EQ(frame.perspectiveGroups[0].projections[1].projection, 1u);
    EXPECT_EQ(frame.perspectiveGroups[1].projections[0].projection, 2u);
    ASSERT_EQ(frame.orthographicGroups.size(), 1u);
    EXPECT_EQ(frame.orthographicGroups[0].projections[0].projection, 3u);
    EXPECT_FALSE(frame.matched);
    EXPECT_EQ(frame.workloadIndices, std::vector<uint32_t>{0});
}

TEST_F(GameFrameTest, CamerasOfTwoPairsGroupOnlyWithCompatibleImages) {
    const struct {
        const char* name;
        uint32_t color;
        uint16_t width;
        uint32_t depth;
        bool firstUsesDepth, secondUsesDepth;
        bool grouped;
    } cases[] = {
        {"same colour image, no depth", 0x100000, 320, 0x200000, false, false, true},
        {"other colour image", 0x180000, 320, 0, false, false, false},
        {"other width", 0x100000, 640, 0, false, false, false},
        {"both use depth, other depth image", 0x100000, 320, 0x280000, true, true, false},
        {"both use depth, same depth image", 0x100000, 320, 0x200000, true, true, true},
        {"only one uses depth", 0x100000, 320, 0x280000, true, false, true},
    };
    for (const auto& c : cases) {
        FrameBuilder b(workloads[1]);
        const uint32_t g = b.group(TransformGroup());
        const uint32_t t = b.camera(Float4x4::identity(), test::perspectiveProjection(), g);
        b.pair(0x100000, 0x200000);
        b.w.framebufferPairs.back().depthCompare = c.firstUsesDepth;
        b.project(t);
        b.pair(c.color, c.depth, c.width);
        b.w.framebufferPairs.back().depthUpdate = c.secondUsesDepth;
        b.project(t);
        build(1);
        EXPECT_EQ(frame.perspectiveGroups.size(), c.grouped ? 1u : 2u) << c.name;
    }
}

TEST_F(GameFrameTest, CamerasGroupWhileTheirMatricesDifferByAtMostOneMillionth) {
    const struct {
        const char* name;
        float delta1, delta2;
        bool inView;
        bool grouped;
    } cases[] = {
        {"views 4e-7 apart twice", 4e-7f, 4e-7f, true, true},
        {"views 2e-6 apart once", 2e-6f, 0.0f, true, false},
        {"projections 4e-7 apart twice", 4e-7f, 4e-7f, false, true},
        {"projections 2e-6 apart once", 2e-6f, 0.0f, false, false},
    };
    for (const auto& c : cases) {
        FrameBuilder b(workloads[2]);
        const uint32_t g = b.group(TransformGroup());
        Float4x4 view = test::translated(0, 1, -5), projection = test::perspectiveProjection();
        const uint32_t t0 = b.camera(view, projection, g);
        Float4x4& changed = c.inView ? view : projection;
        changed.m[0][1] += c.delta1;
        changed.m[2][0] += c.delta2;
        const uint32_t t1 = b.camera(view, projection, g);
        b.pair(0x100000);
        b.project(t0);
        b.project(t1);
        build(2);
        EXPECT_EQ(frame.perspectiveGroups.size(), c.grouped ? 1u : 2u) << c.name;
    }
}

TEST_F(GameFrameTest, AFrameOfRectanglesHasNoCameras) {
    FrameBuilder b(workloads[0]);
    const uint32_t t = b.camera(Float4x4::identity(), test::perspectiveProjection(), b.group(TransformGroup()));
    b.pair(0x100000);
    b.project(t, Projection::Rectangle);
    b.project(t, 0);
    build(0);
    EXPECT_TRUE(frame.perspectiveGroups.empty());
    EXPECT_TRUE(frame.orthographicGroups.empty());
}

TEST_F(GameFrameTest, PerspectiveCamerasReceiveTheEstimatedLightsOnce) {
    FrameBuilder b(workloads[0]);
    const uint32_t g = b.group(TransformGroup());
    const uint32_t t = b.camera(Float4x4::identity(), test::perspectiveProjection(), g);
    const uint32_t o = b.camera(Float4x4::identity(), test::orthographicProjection(), g);
    b.pair(0x100000);
    b.project(t);
    b.project(o, Projection::Orthographic);
    EstimatedLight own, first, second;
    own.bytes[0] = 1;
    first.bytes[0] = 2;
    second.bytes[0] = 3;
    b.w.framebufferPairs[0].projections[0].addLight(own);
    b.w.estimatedLights = {first, second};
    for (int grouping = 0; grouping < 2; ++grouping) {
        build(0);
        const Projection& perspective = workloads[0].framebufferPairs[0].projections[0];
        ASSERT_EQ(perspective.estimatedLights.size(), 3u) << grouping;
        EXPECT_EQ(perspective.estimatedLights[0].bytes[0], 1);
        EXPECT_EQ(perspective.estimatedLights[1].bytes[0], 2);
        EXPECT_EQ(perspective.estimatedLights[2].bytes[0], 3);
        EXPECT_TRUE(workloads[0].framebufferPairs[0].projections[1].estimatedLights.empty());
    }
}

TEST_F(GameFrameTest, RebuildingForgetsTheOlderFrame) {
    FrameBuilder b(workloads[3]);
    b.w.inspectorCamera.enabled = true;
    frame.matched = true;
    frame.scene.enabled = true;
    frame.scene.tonemapExposure = 4.0f;
    frame.workloadMatches[1].valid = true;
    frame.workloadMatches[1].worldPairs.resize(3);
    PresetScene* scene = &frame.scene;
    build(3);
    EXPECT_FALSE(frame.matched);
    EXPECT_EQ(&frame.scene, scene);
    EXPECT_FALSE(frame.scene.enabled);
    EXPECT_EQ(frame.scene.tonemapExposure, PresetScene().tonemapExposure);
    ASSERT_EQ(frame.workloadMatches.size(), 4u);
    EXPECT_FALSE(frame.workloadMatches[1].valid);
    EXPECT_TRUE(frame.workloadMatches[1].worldPairs.empty());
    EXPECT_TRUE(frame.usesFreeCamera(workloads));
    workloads[3].inspectorCamera.enabled = false;
    EXPECT_FALSE(frame.usesFreeCamera(workloads));
}

}  // namespace
}  // namespace Vexa
