// The interpolation stages on hand-built, matched game frames: which stages
// run, the lists they fill at a weight, and what they upload.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "interpolation_stages.h"
#include "matching_fixture.h"

namespace Vexa {
namespace {

using test::FrameBuilder;
using test::groupWithId;
using test::translated;

void expectNear(const Float4x4& actual, const Float4x4& expected, float tolerance = 1e-4f) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tolerance) << r << "," << c;
    }
}

Float4x4 scaledView(float scale, float x) {
    Float4x4 m = translated(x, 0, -10);
    for (int i = 0; i < 3; ++i) m.m[i][i] = scale;
    return m;
}

class InterpolationStagesTest : public test::MatchingTest {
protected:
    void SetUp() override { stages_.setup(device_.get()); }

    InterpolationContext context(GameFrame& current, const GameFrame* previous, float weight, float previousWeight = 0.0f,
                                 float aspectScale = 1.0f) {
        InterpolationContext c;
        c.worker = &worker_;
        c.workloads = &workloads;
        c.current = &current;
        c.previous = previous;
        c.weight = weight;
        c.previousWeight = previousWeight;
        c.aspectScale = aspectScale;
        return c;
    }

    // Runs stages for one output frame, each followed by its upload, and
    // waits for their uploads; by default projections and world transforms.
    void run(const InterpolationContext& c, std::vector<InterpolationStage*> stages = {}) {
        if (stages.empty()) stages = {&stages_.projections, &stages_.worldTransforms};
        for (InterpolationStage* stage : stages) {
            stage->interpolate(c);
            stage->upload(c);
        }
        for (InterpolationStage* stage : stages) stage->uploader()->waitForIdle();
    }
    std::vector<InterpolationStage*> allStages() {
        return {&stages_.projections, &stages_.worldTransforms, &stages_.tiles, &stages_.lookAts};
    }

    // A frame in `slot` (see objectScene), grouped into `frame`.
    void scene(uint32_t slot, GameFrame& frame, const Float4x4& view, float x, float s = 0.0f, float lx = 0.0f,
               TransformGroup cameraGroup = TransformGroup()) {
        test::objectScene(workloads[slot], view, x, s, lx, cameraGroup);
        group(slot, frame);
    }

    // Three game frames of a scene moving by a constant step (camera 0.5,
    // object 0.5, tile 8 quarter texels, lookat 0.25); the last one matched
    // against the second, which was matched against the first.
    MatchResult movingScene() {
        scene(0, frames[0], translated(0, 0, -10), 0.0f, 0.0f, 0.0f);
        scene(1, frames[1], translated(0.5f, 0, -10), 0.5f, 8.0f, 0.25f);
        match(frames[1], frames[0]);
        scene(2, frames[2], translated(1.0f, 0, -10), 1.0f, 16.0f, 0.5f);
        return match(frames[2], frames[1]);
    }

    InterpolationStages stages_;
};

TEST_F(InterpolationStagesTest, AFrameThatWasNotMatchedDrawsItsRecordedTransforms) {
    // The first game frame after interpolation is switched off: its previous
    // frame is still matched, so the stages run once more on a frame that was not.
    scene(0, frames[0], translated(0, 0, -10), 0.0f);
    scene(1, frames[1], translated(0, 0, -10), 1.0f);
    match(frames[1], frames[0]);
    scene(2, frames[2], translated(0.5f, 0, -10), 2.0f);
    run(context(frames[2], &frames[1], 0.5f));
    const InterpolatedLists& lists = workloads[2].interpolated;
    ASSERT_EQ(lists.normalTransforms.size(), 1u);
    EXPECT_TRUE(lists.worldTransforms.empty());
    ASSERT_EQ(stages_.worldTransforms.uploads().size(), 3u);
    EXPECT_EQ(stages_.worldTransforms.uploads()[0].data, workloads[2].drawData.worldTransforms.data());
    EXPECT_EQ(stages_.worldTransforms.uploads()[1].data, workloads[2].drawData.worldTransforms.data());
    EXPECT_EQ(stages_.worldTransforms.uploads()[2].data, lists.normalTransforms.data());
    EXPECT_EQ(lists.viewTransforms[0], workloads[2].drawData.viewTransforms[0]);
    EXPECT_EQ(lists.viewProjTransforms[0], workloads[2].drawData.viewProjTransforms[0]);
}

TEST_F(InterpolationStagesTest, TheFreeCameraReplacesItsGroupsPerspectiveCamera) {
    scene(0, frames[0], translated(0, 0, -10), 0.0f);
    InspectorCamera& camera = workloads[0].inspectorCamera;
    camera.enabled = true;
    camera.groupIndex = 0;
    camera.view = translated(7, 0, 0);
    camera.projection = test::perspectiveProjection(3.0f);
    run(context(frames[0], nullptr, 0.5f), {&stages_.projections});
    const InterpolatedLists& lists = workloads[0].interpolated;
    EXPECT_EQ(lists.viewTransforms[0], camera.view);
    EXPECT_EQ(lists.projectionTransforms[0], camera.projection);
    EXPECT_EQ(lists.viewProjTransforms[0], camera.view * camera.projection);
    // Another group index leaves the recorded camera.
    camera.groupIndex = 1;
    run(context(frames[0], nullptr, 0.5f), {&stages_.projections});
    EXPECT_EQ(lists.viewProjTransforms[0], workloads[0].drawData.viewProjTransforms[0]);
}

TEST_F(InterpolationStagesTest, WideScreenCorrectionOfTheProjections) {
    const struct {
        const char* name;
        uint8_t aspect;
        uint32_t kind;
        FixedRect scissor;
        float viewportScaleX;
        uint16_t origin;
        FixedRect drawn;  // the framebuffer pair's draw rectangle
        float factor;
    } cases[] = {
        {"full width", 0, Projection::Perspective, {0, 0, 1280, 960}, 160.0f, 2048, {0, 0, 1280, 960}, 0.75f},
        {"narrower rectangle", 0, Projection::Perspective, {0, 0, 1200, 960}, 160.0f, 2048, {0, 0, 1280, 960}, 1.0f},
        // The viewport spans x 110 to 210 over all 240 rows, as wide as the drawing.
        {"taller than wide", 0, Projection::Perspective, {0, 0, 1280, 960}, 50.0f, 2048, {440, 0, 840, 960}, 1.0f},
        {"wider than tall there", 0, Projection::Perspective, {0, 0, 1280, 300}, 50.0f, 2048, {440, 0, 840, 960}, 0.75f},
        {"another origin", 0, Projection::Perspective, {0, 0, 1280, 960}, 160.0f, 0, {0, 0, 1280, 960}, 1.0f},
        {"always", 2, Projection::Perspective, {0, 0, 100, 960}, 50.0f, 0, {0, 0, 1280, 960}, 0.75f},
        {"always, orthographic", 2, Projection::Orthographic, {0, 0, 100, 960}, 50.0f, 0, {0, 0, 1280, 960}, 0.75f},
        {"never", 1, Projection::Perspective, {0, 0, 1280, 960}, 160.0f, 2048, {0, 0, 1280, 960}, 1.0f},
    };
    for (const auto& c : cases) {
        FrameBuilder b(workloads[0]);
        TransformGroup g;
        g.aspect = c.aspect;
        const uint32_t t = b.camera(translated(0, 0, -10), test::perspectiveProjection(), b.group(g));
        b.w.drawData.viewports[t].scale[0] = c.viewportScaleX;
        b.w.drawData.viewportOrigins[t] = c.origin;
        b.pair(0x100000);
        b.w.framebufferPairs[0].drawColorRect = c.drawn;
        b.project(t, c.kind);
        b.w.framebufferPairs[0].projections[0].scissor = c.scissor;
        group(0, frames[0]);
        run(context(frames[0], nullptr, 1.0f, 0.0f, 4.0f / 3.0f), {&stages_.projections});
        const InterpolatedLists& lists = workloads[0].interpolated;
        const DrawData& d = workloads[0].drawData;
        for (int r = 0; r < 4; ++r) {
            EXPECT_FLOAT_EQ(lists.projectionTransforms[t].m[r][0], d.projectionTransforms[t].m[r][0] * c.factor) << c.name;
            EXPECT_FLOAT_EQ(lists.viewProjTransforms[t].m[r][0], d.viewProjTransforms[t].m[r][0] * c.factor) << c.name;
            EXPECT_EQ(lists.viewProjTransforms[t].m[r][1], d.viewProjTransforms[t].m[r][1]) << c.name;
        }
    }
}

TEST_F(InterpolationStagesTest, ACameraThatOnlyScalesKeepsItsCurrentProjection) {
    TransformGroup g = groupWithId(7);
    g.position = 0;
    g.rotation = 0;
    g.scale = 1;
    g.skew = 0;
    scene(0, frames[0], scaledView(1.0f, 0.0f), 0.0f, 0.0f, 0.0f, g);
    scene(1, frames[1], scaledView(2.0f, 0.0f), 0.0f, 0.0f, 0.0f, g);
    match(frames[1], frames[0]);
    scene(2, frames[2], scaledView(4.0f, 0.0f), 5.0f, 0.0f, 0.0f, g);
    match(frames[2], frames[1]);
    ASSERT_TRUE(frames[2].workloadMatches[2].projectionPairs[0].matched);
    const Float4x4& current = workloads[2].drawData.projectionTransforms[0];
    ASSERT_NE(current, workloads[1].drawData.projectionTransforms[0]);
    for (const float w : {0.0f, 0.5f, 1.0f}) {
        run(context(frames[2], &frames[1], w, w * 0.5f));
        const InterpolatedLists& lists = workloads[2].interpolated;
        EXPECT_EQ(lists.projectionTransforms[0], current) << w;
        EXPECT_EQ(lists.previousProjectionTransforms[0], current) << w;
        EXPECT_NEAR(lists.viewTransforms[0].m[0][0], 2.0f + 2.0f * w, 1e-5f) << w;
        EXPECT_NEAR(lists.previousViewTransforms[0].m[0][0], 2.0f + w, 1e-5f) << w;
        expectNear(lists.viewProjTransforms[0], lists.viewTransforms[0] * current);
    }
}

TEST_F(InterpolationStagesTest, AtWeightOneEveryListIsTheRecordedOne) {
    const MatchResult matching = movingScene();
    ASSERT_TRUE(matching.tileOffsets && matching.lookAtDeltas);
    run(context(frames[2], &frames[1], 1.0f, 0.5f), allStages());
    const InterpolatedLists& lists = workloads[2].interpolated;
    const DrawData& d = workloads[2].drawData;
    expectNear(lists.viewTransforms[0], d.viewTransforms[0]);
    expectNear(lists.projectionTransforms[0], d.projectionTransforms[0]);
    expectNear(lists.viewProjTransforms[0], d.viewProjTransforms[0]);
    expectNear(lists.worldTransforms[0], d.worldTransforms[0]);
    expectNear(lists.normalTransforms[0], inverseTranspose(d.worldTransforms[0]));
    EXPECT_EQ(lists.tiles[0].uls, workloads[2].gpuTiles[0].uls);
    EXPECT_EQ(lists.lookAts[0].x[0], d.lookAts[0].x[0]);
    // The frame before this one lies halfway back.
    EXPECT_NEAR(lists.previousWorldTransforms[0].m[3][0], 0.75f, 1e-5f);
}

TEST_F(InterpolationStagesTest, TilesAndLookAtsLagBehindAtHalfWeight) {
    // A tile scrolling 2 texels (8 quarter texels) a frame, a lookat moving 0.25.
    const MatchResult matching = movingScene();
    EXPECT_EQ(frames[2].workloadMatches[2].tileMatches[0].offset.x, 8.0f);
    ASSERT_TRUE(matching.tileOffsets && matching.lookAtDeltas);
    run(context(frames[2], &frames[1], 0.5f, 0.0f), {&stages_.tiles, &stages_.lookAts});
    const InterpolatedLists& lists = workloads[2].interpolated;
    EXPECT_FLOAT_EQ(lists.tiles[0].uls, 12.0f);  // one texel behind 16
    EXPECT_FLOAT_EQ(lists.tiles[0].lrs, 72.0f);
    EXPECT_FLOAT_EQ(lists.tiles[0].ult, 0.0f);
    EXPECT_FLOAT_EQ(lists.lookAts[0].x[0], 0.375f);  // 0.5 - (1 - 0.5) x 0.25
    EXPECT_FLOAT_EQ(lists.lookAts[0].y[1], 1.0f);
}

TEST_F(InterpolationStagesTest, UnpairedWorldTransformsAreDrawnAsRecorded) {
    scene(0, frames[0], translated(0, 0, -10), 0.0f);
    scene(1, frames[1], translated(0, 0, -10), 0.0f);
    match(frames[1], frames[0]);
    FrameBuilder b(workloads[2]);
    const uint32_t t = b.camera(translated(0, 0, -10), test::perspectiveProjection(), b.group(TransformGroup()));
    b.pair(0x100000);
    b.project(t);
    Float4x4 stretched = translated(4, 5, 6);
    stretched.m[0][0] = 2.0f;
    b.world(stretched, b.group(groupWithId(0)));
    group(2, frames[2]);
    match(frames[2], frames[1]);
    run(context(frames[2], &frames[1], 0.5f, 0.25f));
    const InterpolatedLists& lists = workloads[2].interpolated;
    ASSERT_EQ(lists.worldTransforms.size(), 1u);
    EXPECT_EQ(lists.worldTransforms[0], stretched);
    EXPECT_EQ(lists.previousWorldTransforms[0], stretched);
    expectNear(lists.normalTransforms[0], inverseTranspose(stretched), 1e-6f);
    EXPECT_FLOAT_EQ(lists.normalTransforms[0].m[0][0], 0.5f);
}

TEST_F(InterpolationStagesTest, UploadRecordsAndTheDataTheUploadersCopied) {
    movingScene();
    run(context(frames[2], &frames[1], 0.5f, 0.0f), allStages());
    InterpolatedLists& lists = workloads[2].interpolated;
    const struct {
        const InterpolationStage* stage;
        std::vector<std::pair<const void*, UploadTarget*>> records;
        uint64_t size;
    } cases[] = {
        {&stages_.tiles, {{lists.tiles.data(), &lists.tileBuffer}}, 64},
        {&stages_.lookAts, {{lists.lookAts.data(), &lists.lookAtBuffer}}, 24},
        {&stages_.worldTransforms,
         {{lists.worldTransforms.data(), &lists.worldBuffer},
          {lists.previousWorldTransforms.data(), &lists.previousWorldBuffer},
          {lists.normalTransforms.data(), &lists.normalBuffer}},
         64},
        {&stages_.projections, {{lists.viewProjTransforms.data(), &lists.viewProjBuffer}}, 64},
    };
    for (const auto& c : cases) {
        const std::vector<BufferUpload>& uploads = c.stage->uploads();
        ASSERT_EQ(uploads.size(), c.records.size()) << c.size;
        for (size_t i = 0; i < uploads.size(); ++i) {
            const BufferUpload& upload = uploads[i];
            EXPECT_EQ(upload.data, c.records[i].first);
            EXPECT_EQ(upload.target, c.records[i].second);
            EXPECT_EQ(upload.stride, c.size);
            EXPECT_EQ(upload.begin, 0u);
            EXPECT_EQ(upload.bufferFlags, vorne::RenderBufferFlags::STORAGE);
            EXPECT_TRUE(upload.viewFormats.empty());
            ASSERT_GT(upload.end, 0u);
            const uint64_t bytes = upload.end * upload.stride;
            ASSERT_NE(upload.target->stagingBuffer, nullptr);
            EXPECT_EQ(std::memcmp(upload.target->stagingBuffer->map(), upload.data, bytes), 0) << c.size;
            upload.target->stagingBuffer->unmap();
        }
    }
}

}  // namespace
}  // namespace Vexa
