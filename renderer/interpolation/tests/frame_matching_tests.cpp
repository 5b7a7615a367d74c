// Frame matching on hand-built game frames: what pairs with what, what state
// is carried, which deltas are written and uploaded, and in which order
// candidates are taken.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "frame_matching.h"
#include "matching_fixture.h"

namespace Vexa {
namespace {

using test::FrameBuilder;
using test::groupWithId;
using test::translated;

constexpr uint32_t kAutomatic = 0xFFFFFFFF;

class FrameMatching : public test::MatchingTest {
protected:
    // A frame in `slot` with one automatic world transform at x, drawn once.
    void automaticObject(uint32_t slot, GameFrame& frame, float x) {
        FrameBuilder b(workloads[slot]);
        standardCamera(b);
        const uint32_t g = b.group(TransformGroup());
        const uint32_t t = b.world(translated(x, 0, 0), g, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        b.draw({uint16_t(t), uint16_t(t)});
        group(slot, frame);
    }

    // A frame in `slot` with world transforms of explicit ids (no draws).
    void explicitObjects(uint32_t slot, GameFrame& frame, std::initializer_list<uint32_t> ids, float x = 0.0f) {
        FrameBuilder b(workloads[slot]);
        standardCamera(b);
        for (uint32_t id : ids) b.world(translated(x, 0, 0), b.group(groupWithId(id)));
        group(slot, frame);
    }
};

TEST_F(FrameMatching, WithoutAMatchedPreviousFrameAutomaticTranslationSnapsUnlessStill) {
    for (const float step : {0.0f, 1.0f}) {
        automaticObject(0, frames[0], 0.0f);
        automaticObject(1, frames[1], step);
        match(frames[1], frames[0]);
        const TransformPair& pair = frames[1].workloadMatches[1].worldPairs[0];
        ASSERT_TRUE(pair.matched) << step;
        EXPECT_EQ(pair.interpolateTranslation, step == 0.0f) << step;
        // The next game frame carries the step: the same step again moves smoothly.
        automaticObject(2, frames[2], 2.0f * step);
        match(frames[2], frames[1]);
        EXPECT_TRUE(frames[2].workloadMatches[2].worldPairs[0].interpolateTranslation) << step;
        EXPECT_EQ(frames[2].workloadMatches[2].worldPairs[0].translationStep.x, step);
    }
}

TEST_F(FrameMatching, ExplicitIdsPairOnlyWhenThePreviousFrameWasMatched) {
    explicitObjects(0, frames[0], {7});
    explicitObjects(1, frames[1], {7});
    // The previous frame was never matched: its id map is empty, but its
    // camera still pairs.
    match(frames[1], frames[0]);
    EXPECT_FALSE(frames[1].workloadMatches[1].worldPairs[0].matched);
    EXPECT_TRUE(frames[1].workloadMatches[1].projectionPairs[0].matched);
    // Matched once, the frame pairs by id with the next one.
    explicitObjects(2, frames[2], {7});
    match(frames[2], frames[1]);
    EXPECT_TRUE(frames[2].workloadMatches[2].worldPairs[0].matched);
    EXPECT_EQ(frames[2].workloadMatches[2].worldPairs[0].previousIndex, 0u);
}

TEST_F(FrameMatching, ExplicitIdRules) {
    // Previous: ids 4, 4, 9, 0 and automatic; current: 4, 9, 4, 0, automatic, 12.
    explicitObjects(0, frames[0], {1});
    explicitObjects(1, frames[1], {4, 4, 9, 0, kAutomatic});
    match(frames[1], frames[0]);
    explicitObjects(2, frames[2], {4, 9, 4, 0, kAutomatic, 12});
    match(frames[2], frames[1]);
    const std::vector<TransformPair>& pairs = frames[2].workloadMatches[2].worldPairs;
    ASSERT_EQ(pairs.size(), 6u);
    EXPECT_TRUE(pairs[0].matched);
    EXPECT_EQ(pairs[0].previousIndex, 0u);  // the first id 4 on either side
    EXPECT_TRUE(pairs[1].matched);
    EXPECT_EQ(pairs[1].previousIndex, 2u);
    EXPECT_FALSE(pairs[2].matched);  // a second id 4 shows its current state
    EXPECT_FALSE(pairs[3].matched);  // id 0 never pairs
    EXPECT_FALSE(pairs[4].matched);  // automatic ids pair only through draws
    EXPECT_FALSE(pairs[5].matched);
    EXPECT_EQ(workloads[2].unidentifiedTransforms, std::vector<uint32_t>{3});
    EXPECT_EQ(workloads[2].transformIdMap.size(), 3u);
}

TEST_F(FrameMatching, ExtraCurrentWorkloadsStayUnmatched) {
    automaticObject(0, frames[0], 0.0f);
    FrameBuilder first(workloads[1]);
    standardCamera(first);
    FrameBuilder second(workloads[2]);
    standardCamera(second);
    const uint32_t slots[2] = {1, 2};
    frames[1].setWorkloads(workloads, slots, 2);
    match(frames[1], frames[0]);
    EXPECT_TRUE(frames[1].matched);
    EXPECT_TRUE(frames[1].workloadMatches[1].valid);
    EXPECT_EQ(frames[1].workloadMatches[1].previousWorkload, 0u);
    EXPECT_FALSE(frames[1].workloadMatches[2].valid);
    EXPECT_TRUE(frames[1].workloadMatches[2].projectionPairs.empty());
}

// A transform with id `id` whose vertex component is on, over the given vertices.
void deltaObject(FrameBuilder& b, const std::vector<std::array<float, 3>>& positions,
                 const std::vector<std::array<float, 2>>& texcoords, uint8_t texcoordMode) {
    TransformGroup g = groupWithId(30);
    g.vertex = 1;
    g.texcoord = texcoordMode;
    b.world(Float4x4::identity(), b.group(g), positions, texcoords);
}

TEST_F(FrameMatching, ChangedVerticesGetDeltasOnlyWhenTheRangesAgree) {
    const std::vector<std::array<float, 3>> before = {{0, 0, 0}, {1, 2, 3}};
    FrameBuilder p(workloads[0]);
    standardCamera(p);
    deltaObject(p, before, {}, 0);
    group(0, frames[0]);
    workloads[0].buildTransformIdMap();  // as matching the frame would have

    FrameBuilder same(workloads[1]);
    standardCamera(same);
    deltaObject(same, {{0.5f, 0, 0}, {1, 2, 5}}, {}, 0);
    group(1, frames[1]);
    MatchResult result = match(frames[1], frames[0]);
    EXPECT_TRUE(result.vertexDeltasUploaded);
    // Only the position deltas went: the frame draws with those and the recorded texture coordinates.
    EXPECT_TRUE(result.positionDeltasUploaded);
    EXPECT_FALSE(result.texcoordDeltasUploaded);
    const auto& deltas = workloads[1].drawData.positionDeltas;
    EXPECT_EQ(deltas[0], (std::array<float, 3>{0.5f, 0, 0}));
    EXPECT_EQ(deltas[1], (std::array<float, 3>{0, 0, 2}));
    // The upload copied the deltas into the position-delta buffer.
    const UploadTarget& target = workloads[1].interpolated.positionDeltaBuffer;
    ASSERT_NE(target.stagingBuffer, nullptr);
    EXPECT_EQ(std::memcmp(target.stagingBuffer->map(), deltas.data(), 24), 0);
    target.stagingBuffer->unmap();

    FrameBuilder longer(workloads[1]);
    standardCamera(longer);
    deltaObject(longer, {{9, 9, 9}, {1, 2, 5}, {0, 0, 1}}, {}, 1);
    group(1, frames[1]);
    result = match(frames[1], frames[0]);
    EXPECT_TRUE(frames[1].workloadMatches[1].worldPairs[0].matched);
    EXPECT_FALSE(result.vertexDeltasUploaded);
    for (const auto& d : workloads[1].drawData.positionDeltas) EXPECT_EQ(d, (std::array<float, 3>{0, 0, 0}));
}

TEST_F(FrameMatching, TextureCoordinateDeltasUnwrapOverTheirPeriod) {
    const struct {
        const char* name;
        float period;
        float delta;
        float stored;
    } cases[] = {
        {"three quarters of a period", 1.0f, 0.75f, -0.25f},
        {"exactly half a period", 1.0f, 0.5f, 0.5f},
        {"two and a quarter periods back", 1.0f, -2.25f, -0.25f},
        {"no period", 0.0f, 0.75f, 0.75f},
        {"negative period", -1.0f, 0.75f, 0.75f},
        {"period not a number", std::nanf(""), 0.75f, 0.75f},
        {"infinite period", INFINITY, 0.75f, 0.75f},
    };
    for (const auto& c : cases) {
        FrameBuilder p(workloads[0]);
        standardCamera(p);
        deltaObject(p, {{0, 0, 0}}, {{1.0f, 1.0f}}, 1);
        group(0, frames[0]);
        workloads[0].buildTransformIdMap();
        FrameBuilder b(workloads[1]);
        standardCamera(b);
        deltaObject(b, {{0, 0, 0}}, {{1.0f + c.delta, 1.0f}}, 1);
        b.w.texcoordPeriod[0] = c.period;
        b.w.texcoordPeriod[1] = c.period;
        group(1, frames[1]);
        const MatchResult result = match(frames[1], frames[0]);
        EXPECT_TRUE(result.vertexDeltasUploaded) << c.name;
        EXPECT_FLOAT_EQ(workloads[1].drawData.texcoordDeltas[0][0], c.stored) << c.name;
        EXPECT_EQ(workloads[1].drawData.texcoordDeltas[0][1], 0.0f) << c.name;
    }
}

TEST_F(FrameMatching, TheTextureCoordinateFlagUploadsEvenWithoutAChange) {
    for (const uint8_t mode : {0, 1}) {
        FrameBuilder p(workloads[0]);
        standardCamera(p);
        deltaObject(p, {{0, 0, 0}}, {{3.0f, 4.0f}}, mode);
        group(0, frames[0]);
        workloads[0].buildTransformIdMap();
        FrameBuilder b(workloads[1]);
        standardCamera(b);
        deltaObject(b, {{0, 0, 0}}, {{3.0f, 4.0f}}, mode);
        group(1, frames[1]);
        const MatchResult result = match(frames[1], frames[0]);
        EXPECT_EQ(result.vertexDeltasUploaded, mode != 0) << int(mode);
        EXPECT_EQ(result.texcoordDeltasUploaded, mode != 0) << int(mode);
        EXPECT_FALSE(result.positionDeltasUploaded) << int(mode);
        EXPECT_EQ(workloads[1].interpolated.texcoordDeltaBuffer.gpuBuffer != nullptr, mode != 0) << int(mode);
    }
}

GpuTile scrollingTile(float s, uint32_t mask) {
    GpuTile tile;
    tile.masks = mask;
    tile.maskt = mask;
    tile.cms = mask == 0 ? 2 : 0;
    tile.uls = s;
    tile.lrs = s + 124.0f;
    tile.lrt = 124.0f;
    return tile;
}

// A frame whose one draw samples `tile`.
void tiledFrame(FrameBuilder& b, const GpuTile& tile) {
    const uint32_t g = b.group(TransformGroup());
    const uint32_t t = b.camera(translated(0, 0, -10), test::perspectiveProjection(), g);
    b.pair(0x100000);
    b.project(t);
    TransformGroup tiles;
    tiles.tile = 1;
    const uint32_t world = b.world(Float4x4::identity(), b.group(tiles));
    const uint32_t index = b.tile(tile);
    b.draw({uint16_t(world), uint16_t(world), 0, index, 1});
}

TEST_F(FrameMatching, TileOffsetsFollowAScrollAcrossItsWrap) {
    // 3 texels (12 quarter texels) a frame with a 32-texel mask: 0, 12, ...,
    // 120, then 132 wraps to 4.
    const float positions[] = {108.0f, 120.0f, 4.0f};
    FrameBuilder start(workloads[0]);
    tiledFrame(start, scrollingTile(96.0f, 32));
    group(0, frames[0]);
    GameFrame* previous = &frames[0];
    for (int i = 0; i < 3; ++i) {
        const uint32_t slot = 1 + i;
        GameFrame& current = frames[(i + 1) % 3];
        FrameBuilder b(workloads[slot]);
        tiledFrame(b, scrollingTile(positions[i], 32));
        group(slot, current);
        const MatchResult result = match(current, *previous);
        const TileMatch& r = current.workloadMatches[slot].tileMatches[0];
        ASSERT_TRUE(r.matched) << i;
        EXPECT_TRUE(result.tileOffsets) << i;
        EXPECT_EQ(r.offset.x, 12.0f) << i;
        EXPECT_EQ(r.offset.y, 0.0f) << i;
        if (i > 0) {
            EXPECT_EQ(r.start.x, positions[i] - 12.0f) << i;
        }
        previous = &current;
    }
}

TEST_F(FrameMatching, TilesWithoutAMaskKeepTheirOffset) {
    FrameBuilder p(workloads[0]);
    tiledFrame(p, scrollingTile(0.0f, 0));
    group(0, frames[0]);
    FrameBuilder c(workloads[1]);
    tiledFrame(c, scrollingTile(12.0f, 0));
    group(1, frames[1]);
    const MatchResult result = match(frames[1], frames[0]);
    const TileMatch& r = frames[1].workloadMatches[1].tileMatches[0];
    EXPECT_TRUE(r.matched);
    EXPECT_TRUE(result.tileOffsets);  // it moved
    EXPECT_EQ(r.offset, Float4{});
    EXPECT_EQ(r.start.x, 12.0f);
}

TEST_F(FrameMatching, LookAtsOfPairedDrawsGetTheirChange) {
    const auto frame = [&](uint32_t slot, GameFrame& f, float x) {
        FrameBuilder b(workloads[slot]);
        standardCamera(b);
        const uint32_t t = b.world(Float4x4::identity(), b.group(TransformGroup()));
        b.lookAt(0.0f, 1.0f);
        b.draw({uint16_t(t), uint16_t(t), 0, 0, 0, 0, int32_t(b.lookAt(x, 2.0f))});
        group(slot, f);
    };
    frame(0, frames[0], 1.0f);
    frame(1, frames[1], 1.5f);
    const MatchResult result = match(frames[1], frames[0]);
    EXPECT_TRUE(result.lookAtDeltas);
    const std::vector<LookAtMatch>& lookAts = frames[1].workloadMatches[1].lookAtMatches;
    EXPECT_FALSE(lookAts[0].matched);
    ASSERT_TRUE(lookAts[1].matched);
    EXPECT_EQ(lookAts[1].xDelta, (Float4{0.5f, 0, 0, 0}));
    EXPECT_EQ(lookAts[1].yDelta, Float4{});
}

TEST_F(FrameMatching, CamerasPairByTheLowestCostWhateverTheirDistance) {
    // Previous: cameras at x = 40 and x = 1 (two groups); current: one at x = 0.
    FrameBuilder p(workloads[0]);
    const uint32_t g = p.group(TransformGroup());
    const uint32_t far = p.camera(translated(40, 0, -10), test::perspectiveProjection(), g);
    const uint32_t near = p.camera(translated(1, 0, -10), test::perspectiveProjection(), g);
    p.pair(0x100000);
    p.project(far);
    p.project(near);
    group(0, frames[0]);
    FrameBuilder c(workloads[1]);
    standardCamera(c, 0.0f);
    group(1, frames[1]);
    match(frames[1], frames[0]);
    ASSERT_TRUE(frames[1].workloadMatches[1].projectionPairs[0].matched);
    EXPECT_EQ(frames[1].workloadMatches[1].projectionPairs[0].previousIndex, near);
    // With only the far camera left, it pairs anyway.
    FrameBuilder q(workloads[2]);
    const uint32_t only = q.camera(translated(400, 0, -10), test::perspectiveProjection(), q.group(TransformGroup()));
    q.pair(0x100000);
    q.project(only);
    group(2, frames[2]);
    match(frames[1], frames[2]);
    EXPECT_TRUE(frames[1].workloadMatches[1].projectionPairs[0].matched);
}

TEST_F(FrameMatching, ProjectionsBeyondThePartnersCountFollowAnEarlierPair) {
    // Current camera: three equal projections with their own transforms and
    // ids 5, 5, 5; previous camera: one projection. A second current camera
    // whose first projection (id 0) cannot pair leaves its others unpaired.
    const auto frame = [&](uint32_t slot, GameFrame& f, uint32_t count, uint32_t firstId) {
        FrameBuilder b(workloads[slot]);
        const uint32_t g = b.group(groupWithId(5));
        const uint32_t g0 = b.group(groupWithId(firstId));
        b.pair(0x100000);
        for (uint32_t i = 0; i < count; ++i) {
            b.project(b.camera(translated(0, 0, -10), test::perspectiveProjection(), i == 0 ? g0 : g));
        }
        group(slot, f);
    };
    for (const uint32_t firstId : {5u, 0u}) {
        frame(0, frames[0], 1, 5);
        frame(1, frames[1], 3, firstId);
        match(frames[1], frames[0]);
        const std::vector<TransformPair>& pairs = frames[1].workloadMatches[1].projectionPairs;
        ASSERT_EQ(pairs.size(), 3u);
        for (const TransformPair& pair : pairs) EXPECT_EQ(pair.matched, firstId == 5) << firstId;
    }
}

TEST_F(FrameMatching, TiedCostsKeepTheCandidateOrder) {
    // Two identical automatic objects drawn with equal keys in both frames:
    // every candidate costs the same, so the set order decides: (0, 0), (1, 1).
    const auto frame = [&](uint32_t slot, GameFrame& f) {
        FrameBuilder b(workloads[slot]);
        standardCamera(b);
        const uint32_t g = b.group(TransformGroup());
        for (int i = 0; i < 2; ++i) {
            const uint32_t t = b.world(translated(3, 0, 0), g);
            b.draw({uint16_t(t), uint16_t(t)});
        }
        group(slot, f);
    };
    frame(0, frames[0]);
    frame(1, frames[1]);
    match(frames[1], frames[0]);
    const std::vector<TransformPair>& pairs = frames[1].workloadMatches[1].worldPairs;
    EXPECT_EQ(pairs[0].previousIndex, 0u);
    EXPECT_EQ(pairs[1].previousIndex, 1u);
    EXPECT_TRUE(pairs[0].matched && pairs[1].matched);
}

TEST_F(FrameMatching, CandidatesAreTakenByCurrentThenPreviousIndex) {
    // Two current tiles could both take the one previous tile: the first wins.
    const auto frame = [&](uint32_t slot, GameFrame& f, uint32_t tiles) {
        FrameBuilder b(workloads[slot]);
        standardCamera(b);
        TransformGroup g;
        g.tile = 1;
        const uint32_t t = b.world(Float4x4::identity(), b.group(g));
        for (uint32_t i = 0; i < tiles; ++i) b.draw({uint16_t(t), uint16_t(t), 0, b.tile(scrollingTile(0, 32)), 1});
        group(slot, f);
    };
    frame(0, frames[0], 1);
    frame(1, frames[1], 2);
    match(frames[1], frames[0]);
    EXPECT_TRUE(frames[1].workloadMatches[1].tileMatches[0].matched);
    EXPECT_FALSE(frames[1].workloadMatches[1].tileMatches[1].matched);
}

TEST_F(FrameMatching, EqualDrawKeysKeepTheirDrawOrder) {
    FrameBuilder b(workloads[0]);
    standardCamera(b);
    for (int i = 0; i < 3; ++i) b.draw({});
    std::multimap<uint64_t, uint64_t> keys;
    collectDrawKeys(5, workloads[0], workloads[0].framebufferPairs[0].projections[0], keys);
    ASSERT_EQ(keys.size(), 3u);
    ASSERT_EQ(keys.count(keys.begin()->first), 3u);
    uint64_t expected = 0;
    for (const auto& [key, value] : keys) EXPECT_EQ(value, 5 | (expected++ << 10));
}

TEST_F(FrameMatching, DrawKeyFlagsComeFromTheDrawsTransforms) {
    const struct {
        TransformGroup group;
        uint64_t flags;
    } cases[] = {
        {groupWithId(kAutomatic, 0), (1ull << 31) | (1ull << 32) | (1ull << 30)},
        {groupWithId(8, 1), (1ull << 31) | (1ull << 32) | (1ull << 30)},
        {groupWithId(8, 0), (1ull << 31) | (1ull << 32)},
        {groupWithId(0, 1), (1ull << 31) | (1ull << 32)},
    };
    for (const auto& c : cases) {
        FrameBuilder b(workloads[0]);
        standardCamera(b);
        TransformGroup tileOnly = c.group;
        tileOnly.tile = 1;
        b.world(Float4x4::identity(), b.group(c.group));
        b.world(Float4x4::identity(), b.group(tileOnly));
        b.draw({0, 1});
        b.draw({1, 0});  // no transforms
        std::multimap<uint64_t, uint64_t> keys;
        collectDrawKeys(0, workloads[0], workloads[0].framebufferPairs[0].projections[0], keys);
        uint64_t flags[2] = {};
        for (const auto& [key, value] : keys) flags[(value >> 10) & 1] = value & ~0x3FFFFFFFull;
        EXPECT_EQ(flags[0], c.flags) << c.group.id;
        EXPECT_EQ(flags[1], 0u);
    }
}

TEST_F(FrameMatching, WorldTransformCostTerms) {
    const Float4x4 viewProj = Float4x4::identity();
    WorldTransformCost cost = worldTransformCost(translated(3, 4, 0), viewProj, translated(0, 0, 0), viewProj, nullptr);
    ASSERT_TRUE(cost.valid);
    EXPECT_FLOAT_EQ(cost.translation, 5.0f);
    EXPECT_FLOAT_EQ(cost.orientation, 0.0f);
    EXPECT_FLOAT_EQ(cost.screen, 5.0f);
    TransformPair moving;
    moving.translationStep = {3, 4, 0, 0};
    cost = worldTransformCost(translated(3, 4, 0), viewProj, translated(0, 0, 0), viewProj, &moving);
    EXPECT_FLOAT_EQ(cost.translation, 0.0f);
    Float4x4 mirrored = Float4x4::identity();
    mirrored.m[1][1] = -1.0f;
    EXPECT_FALSE(worldTransformCost(mirrored, viewProj, Float4x4::identity(), viewProj, nullptr).valid);
}

}  // namespace
}  // namespace Vexa
