#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "display_list_harness.h"
#include "gbi.h"
#include "rdp.h"
#include "rsp.h"
#include "workload_dump.h"

namespace Vexa {
namespace {

constexpr uint32_t kViewport = 0x1000;
constexpr uint32_t kProjection = 0x1100;
constexpr uint32_t kModelView = 0x1200;
constexpr uint32_t kVertices = 0x2000;
constexpr uint32_t kLights = 0x3000;
// F3DEX2 numbering of the matrix flags and geometry bits.
constexpr uint8_t kProjectionFlag = 4, kLoadFlag = 2, kPushFlag = 1;
constexpr uint32_t kCullFront = 0x200, kCullBack = 0x400;

Float4x4 matrix(std::initializer_list<float> values) {
    Float4x4 m;
    int i = 0;
    for (float v : values) m.m[i / 4][i % 4] = v, ++i;
    return m;
}

// A symmetric perspective projection (w = -z).
Float4x4 perspective(float sx, float sy, float a, float b) {
    return matrix({sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, a, -1, 0, 0, b, 0});
}

// A rigid view: rotation about y by `angle`, then a translation.
Float4x4 rigidView(float angle, float tx, float ty, float tz) {
    const float c = std::cos(angle), s = std::sin(angle);
    return matrix({c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, tx, ty, tz, 1});
}

void expectNear(const Float4x4& a, const Float4x4& b, float tolerance) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << r << "," << c;
    }
}

class RSPTest : public ::testing::Test {
protected:
    RSPTest() : memory_(0x10000) {
        state_.rdram = RDRAM(memory_.data(), memory_.size());
        gbi_.constants = {{10, 0x600},    {8, kCullFront}, {1, kProjectionFlag},
                          {3, kLoadFlag}, {5, kPushFlag},  {7, 0x00200000}};
        rsp().setGBI(gbi_);
        rdp().setColorImage(0, 2, 320, 0x8000);
        const int16_t viewport[8] = {640, 480, 511, 0, 640, 480, 511, 0};
        for (uint32_t i = 0; i < 8; ++i) testing::writeHalf(memory_, kViewport + i * 2, uint16_t(viewport[i]));
        rsp().setViewport(kViewport);
    }
    RSP& rsp() { return *state_.rsp; }
    RDP& rdp() { return *state_.rdp; }
    DrawData& data() { return state_.workload().drawData; }
    void loadProjection(const Float4x4& m, uint8_t flags = kLoadFlag) {
        testing::putMatrix(memory_, kProjection, m);
        rsp().loadMatrix(kProjection, kProjectionFlag | flags);
    }
    void loadModelView(const Float4x4& m, uint8_t flags = kLoadFlag) {
        testing::putMatrix(memory_, kModelView, m);
        rsp().loadMatrix(kModelView, flags);
    }
    // A perspective scene with four vertices in front of the eye.
    void scene() {
        loadProjection(perspective(1, 1, -1, -2));
        loadModelView(Float4x4::identity());
        testing::putVertices(memory_, kVertices,
                             {{-10, 10, -20, 0, 0, 255, 0, 0, 255},
                              {10, 10, -20, 1024, 0, 0, 255, 0, 255},
                              {10, -10, -20, 1024, 1024, 0, 0, 255, 255},
                              {-10, -10, -20, 0, 1024, 255, 255, 255, 255}});
        rsp().loadVertices(kVertices, 4, 0);
    }
    std::vector<uint32_t> faces() const { return state_.ownWorkloads.workloads[0].drawData.faceIndices; }

    std::vector<uint8_t> memory_;
    GBI gbi_;
    testing::WalkState state_;
};

TEST_F(RSPTest, AFullModelViewStackStillLoadsIntoItsTop) {
    for (int i = 0; i < 40; ++i) loadModelView(Float4x4::identity(), kLoadFlag | kPushFlag);
    EXPECT_EQ(rsp().modelViewCount, 32);
    loadModelView(rigidView(0, 1, 2, 3), kLoadFlag | kPushFlag);
    EXPECT_EQ(rsp().modelViewCount, 32);
    expectNear(rsp().modelView(), rigidView(0, 1, 2, 3), 1e-4f);
    rsp().popMatrix(5);
    EXPECT_EQ(rsp().modelViewCount, 27);
    rsp().popMatrix(40);
    EXPECT_EQ(rsp().modelViewCount, 1);
}

TEST_F(RSPTest, ProjectionsSplitIntoViewAndPerspectiveWhenTheyCan) {
    struct Case {
        const char* name;
        Float4x4 loaded;
        Float4x4 view;
        Float4x4 projection;
    };
    const Float4x4 p = perspective(1.5f, 2, -1.25f, -2.25f);
    const Float4x4 v = rigidView(0.5f, 1, 2, -0.5f);
    const Float4x4 noPerspective = matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f});
    const Case cases[] = {
        {"pure perspective", p, Float4x4::identity(), p},
        {"view x perspective", v * p, v, p},
        {"NaN falls back", noPerspective, Float4x4::identity(), noPerspective},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadProjection(c.loaded);
        expectNear(rsp().viewStack[0], c.view, 2e-3f);
        expectNear(rsp().projectionStack[0], c.projection, 2e-3f);
        expectNear(rsp().viewProjStack[0], c.loaded, 1e-4f);
        EXPECT_EQ(rsp().projectionChanged, 1);
    }
}

TEST_F(RSPTest, MultipliedProjectionsChangeTheViewOnlyWhenAffineAndNotIdentity) {
    const Float4x4 p = perspective(1, 1, -1, -2);
    const Float4x4 affine = rigidView(0.25f, 0, 0, -3);
    loadProjection(p);
    loadProjection(affine, 0);
    expectNear(rsp().viewStack[0], affine, 1e-4f);
    expectNear(rsp().projectionStack[0], p, 1e-6f);
    expectNear(rsp().viewProjStack[0], affine * p, 1e-4f);
    loadProjection(p, 0);
    expectNear(rsp().viewStack[0], affine, 1e-4f);
    expectNear(rsp().projectionStack[0], p * p, 1e-4f);
}

TEST_F(RSPTest, MoveWordsIntoTheMatrices) {
    struct Case {
        uint16_t offset;
        int row, column;
        float before, after;  // of [row][column] and, when inside the row, [row][column + 1]
        float nextAfter;
    };
    // The combined matrix starts with 1.5 everywhere.
    const Case cases[] = {
        {0x04, 0, 2, 1.5f, 2.5f, 3.5f},                                          // integers of [0][2], [0][3]: 2, 3
        {0x20, 0, 0, 1.5f, 1.0f + 0x0002 / 65536.0f, 1.0f + 0x0003 / 65536.0f},  // fractions of [0][0], [0][1]
        {0x3C, 3, 2, 1.5f, 1.0f + 0x0002 / 65536.0f, 1.0f + 0x0003 / 65536.0f},  // fractions of [3][2], [3][3]
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        for (auto& row : rsp().combined.m) std::fill(std::begin(row), std::end(row), 1.5f);
        const uint32_t value = c.offset < 0x20 ? 0x00020003 : 0x00020003;
        rsp().insertMatrix(c.offset, value);
        if (c.offset < 0x20) {
            EXPECT_EQ(rsp().combined.m[c.row][c.column], 2.5f);
            EXPECT_EQ(rsp().combined.m[c.row][c.column + 1], 3.5f);
        } else {
            EXPECT_EQ(rsp().combined.m[c.row][c.column], 1.0f + 2 / 65536.0f);
            EXPECT_EQ(rsp().combined.m[c.row][c.column + 1], 1.0f + 3 / 65536.0f);
        }
        EXPECT_EQ(rsp().combinedForced, 1);
    }
    const Float4x4 before = rsp().combined;
    rsp().insertMatrix(0x40, 0x12345678);
    rsp().insertMatrix(0x7E, 0x12345678);
    EXPECT_EQ(rsp().combined, before);
    // 0xFF80 reaches the modelview top, 0xFFC0 the projection.
    rsp().insertMatrix(0xFF80, 0x00070000);
    EXPECT_EQ(rsp().modelView().m[0][0], 7.0f);
    rsp().projectionChanged = 0;
    rsp().insertMatrix(0xFFC0, 0x00090000);
    EXPECT_EQ(rsp().viewProjStack[0].m[0][0], 9.0f);
    EXPECT_EQ(rsp().projectionChanged, 1);
}

TEST_F(RSPTest, SegmentedAddressesWithAndWithoutExtendedAddressing) {
    rsp().setSegment(6, 0x80200000);
    struct Case {
        uint8_t extended;
        uint32_t address, resolved, masked;
    };
    const Case cases[] = {
        {1, 0x80123456, 0x80123456, 0x00123456},
        {0, 0x80123456, 0x123456, 0x123450},
        {1, 0x06000010, 0x80200010, 0x00200010},
        {0, 0x06000013, 0x80200013, 0x200010},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        state_.extendedRDRAM = c.extended;
        EXPECT_EQ(rsp().fromSegmented(c.address), c.resolved);
        EXPECT_EQ(rsp().fromSegmentedMasked(c.address), c.masked);
    }
}

TEST_F(RSPTest, ViewportsArePlacedByTheirOriginBeforeTheOffset) {
    EXPECT_EQ(rsp().viewports[0].translate[0], 160.0f);
    EXPECT_EQ(rsp().viewports[0].scale[2], 511.0f / 1024.0f);
    rsp().setViewportWithOrigin(kViewport, 0x0800, 8, -8);
    EXPECT_EQ(rsp().viewports[0].translate[0], 162.0f);
    EXPECT_EQ(rsp().viewports[0].translate[1], 118.0f);
    rsp().setViewportWithOrigin(kViewport, 512, 0, 0);
    EXPECT_EQ(rsp().viewports[0].translate[0], 320.0f);  // moved by half the 320-pixel width
    EXPECT_EQ(rsp().viewportOrigins[0], 512);
}

TEST_F(RSPTest, TransformGroupsPushReplaceAndEditByAddress) {
    const uint8_t editable[12] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    const uint8_t fixed[12] = {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 0};
    rsp().pushTransformGroup(0x10, true, false, 2, editable, false, false);
    rsp().pushTransformGroup(0x11, false, false, 2, editable, false, false);  // replaces the top
    EXPECT_EQ(rsp().modelViewGroups.count, 2);
    EXPECT_EQ(rsp().modelViewGroups.top().id, 0x11u);
    scene();
    rsp().pushTransformGroup(0x20, true, false, 0, fixed, false, false);
    loadModelView(rigidView(0, 1, 0, 0));
    testing::putMatrix(memory_, kModelView + 0x40, rigidView(0, 2, 0, 0));
    rsp().loadMatrix(kModelView + 0x40, kLoadFlag);
    rsp().loadVertices(kVertices, 4, 0);
    const Workload& w = state_.workload();
    ASSERT_EQ(w.transformGroups.size(), 2u);
    // An edit by the first modelview's address changes only the editable group.
    const uint8_t edited[12] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    rsp().pushTransformGroup(kModelView, false, false, 5, edited, true, true);
    EXPECT_EQ(w.transformGroups[0].mode, 5);
    EXPECT_EQ(w.transformGroups[0].position, 9);
    EXPECT_EQ(w.transformGroups[0].id, 0x11u);
    EXPECT_EQ(w.transformGroups[1].mode, 0);
    rsp().popTransformGroups(5, false);
    EXPECT_EQ(rsp().modelViewGroups.count, 1);
    EXPECT_EQ(rsp().modelViewGroups.top(), TransformGroup());
}

TEST_F(RSPTest, ResetRestoresTheTaskStartValues) {
    scene();
    rsp().setGeometryMode(0x20000);
    rsp().pushOtherMode();
    rsp().setSegment(3, 0x100);
    rsp().setClipRatio(2);
    rsp().setTexture(1, 2, 1, 3, 4);
    rsp().reset();
    EXPECT_EQ(rsp().geometryMode(), 0x00800000u);
    EXPECT_EQ(rsp().otherModeCount, 1);
    EXPECT_EQ(rsp().otherModeStack[0].high, 0x00080CFFu);
    EXPECT_EQ(rsp().segments[3], 0u);
    EXPECT_EQ(rsp().clipRatios[0], 1);
    EXPECT_EQ(rsp().clipRatios[3], -1);
    EXPECT_EQ(rsp().texture.levels, 0);
    EXPECT_EQ(rsp().currentProjectionIndex, -1);
    EXPECT_EQ(rsp().viewProjStack[0], Float4x4());
    EXPECT_EQ(rsp().fogChanged, 1);
    EXPECT_EQ(rsp().lookAtChanged, 1);
    EXPECT_TRUE(rsp().usedVertices.none());
    EXPECT_EQ(rsp().extendedView, Float4x4::identity());
}

TEST_F(RSPTest, VertexLoadsOutsideTheBufferChangeNothing) {
    scene();
    const size_t before = data().vertexCount();
    rsp().loadVertices(kVertices, 8, 250);
    rsp().loadVertices(kVertices, 1, 256);
    rsp().loadVertices(0xFFF8, 4, 0);  // runs past guest memory
    EXPECT_EQ(data().vertexCount(), before);
}

TEST_F(RSPTest, TrianglesRecordFacesBoundsAndTexels) {
    scene();
    rsp().addTriangle(0, 1, 2);
    state_.flush();
    EXPECT_EQ(faces(), (std::vector<uint32_t>{0, 1, 2}));
    // (-10, 10, -20) is (-0.5, 0.5) on screen: (80, 60); (10, -10) is (240, 180).
    EXPECT_FLOAT_EQ(data().screenPositions[0][0], 80.0f);
    EXPECT_FLOAT_EQ(data().screenPositions[0][1], 60.0f);
    EXPECT_EQ(testing::dumpLines(state_.workload(), "pair"),
              "pair 0 color 0x8000/0/2/320 depth 0x0 reason 0 draws 1 scissor 0,0-8192,8192 color 320,240-960,720 "
              "depth empty flags 0000000\n");
    EXPECT_EQ(testing::dumpLines(state_.workload(), "projection"), "projection 0 kind 1 transform 0\n");
}

TEST_F(RSPTest, CullingOrdersAndDropsTriangles) {
    struct Case {
        const char* name;
        uint32_t cull;
        std::vector<uint32_t> faces;
        uint32_t triangles;
    };
    const Case cases[] = {
        {"no culling", 0, {1, 2, 3}, 1},
        {"cull front reverses", kCullFront, {3, 2, 1}, 1},
        {"cull both drops", kCullFront | kCullBack, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state_.workload().begin(0);
        rsp().currentProjectionIndex = -1;
        rsp().clearGeometryMode(0x600);
        rsp().setGeometryMode(c.cull);
        scene();
        rsp().addTriangle(1, 2, 3);
        EXPECT_EQ(state_.drawState.triangleCount, c.triangles);
        EXPECT_EQ(faces(), c.faces);
        state_.flush();
    }
}

TEST_F(RSPTest, ABackFacingTriangleAddsFacesButNoDrawnArea) {
    rsp().setGeometryMode(kCullBack);
    scene();
    rsp().addTriangle(0, 1, 2);  // a negative cross product on screen (y grows downwards)
    EXPECT_EQ(faces().size(), 3u);
    EXPECT_TRUE(state_.currentFramebufferPair().drawColorRect.isEmpty());
    rsp().addTriangle(0, 2, 1);
    EXPECT_FALSE(state_.currentFramebufferPair().drawColorRect.isEmpty());
}

TEST_F(RSPTest, AColourModifyOfASharedVertexDuplicatesIt) {
    scene();
    rsp().addTriangle(0, 1, 2);
    rsp().addTriangle(0, 2, 3);
    rsp().modifyVertex(0, 16, 0x11223344);
    rsp().addTriangle(0, 1, 3);
    EXPECT_EQ(faces(), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 4, 1, 3}));
    EXPECT_EQ(data().colors[0], (std::array<uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(data().colors[4], (std::array<uint8_t, 4>{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(data().positions[4], data().positions[0]);
    // The last triangle used the duplicate: it is duplicated again; that one,
    // used by no triangle yet, is then changed in place.
    rsp().modifyVertex(0, 20, 0x00200040);
    EXPECT_EQ(data().vertexCount(), 6u);
    EXPECT_EQ(data().texcoords[5], (std::array<float, 2>{1.0f, 2.0f}));
    EXPECT_EQ(data().colors[5], data().colors[4]);
    rsp().modifyVertex(0, 24, 0x00400080);
    EXPECT_EQ(data().vertexCount(), 6u);
    EXPECT_EQ(data().screenPositions[5][0], 16.0f);
    EXPECT_EQ(data().screenPositions[5][1], 32.0f);
    EXPECT_EQ(data().modifyOverrides.back(), (std::array<uint32_t, 2>{10, 0x00400080}));
}

TEST_F(RSPTest, LightingWithoutTextureGenerationScalesTexcoordsAndHasNoLookAt) {
    testing::writeHostWord(memory_, kLights, 0x80402000);
    testing::writeHostWord(memory_, kLights + 4, 0x80402000);
    testing::writeHostWord(memory_, kLights + 8, 0x007F0000);  // direction (0, 127, 0)
    rsp().setLight(0, kLights);
    rsp().setLightColor(1, 0x10101000);
    rsp().setLightCount(1);
    rsp().setGeometryMode(0x20000);
    rsp().setTexture(0, 0, 1, 0x8000, 0x4000);
    scene();
    EXPECT_EQ(data().lookAtIndices[1], 0u);
    EXPECT_EQ(data().texcoords[1], (std::array<float, 2>{16.0f, 0.0f}));
    EXPECT_EQ(data().texcoords[2], (std::array<float, 2>{16.0f, 8.0f}));
    ASSERT_EQ(data().lights.size(), 2u);
    EXPECT_FLOAT_EQ(data().lights[0].col[0], 128.0f / 255.0f);
    EXPECT_EQ(data().lights[0].posDir[1], 127.0f);
    EXPECT_FLOAT_EQ(data().lights[1].col[0], 16.0f / 255.0f);
    EXPECT_EQ(data().lightCounts[0], 2);
    // With texture generation as well the lookat is recorded and the GPU makes the coordinates.
    rsp().setGeometryMode(0x40000);
    rsp().loadVertices(kVertices, 1, 0);
    EXPECT_EQ(data().lookAtIndices.back(), 1u);
    EXPECT_EQ(data().texcoords.back(), (std::array<float, 2>{32768.0f, 16384.0f}));
}

TEST_F(RSPTest, BranchWTakesTheBranchOnlyBehindTheGivenW) {
    const uint32_t command[2] = {};
    scene();  // every vertex has w 20
    EXPECT_EQ(rsp().branchW(command, 0x4000, 0, 0), command);
    EXPECT_EQ(rsp().branchW(command, 0x4000, 0, 21), reinterpret_cast<const uint32_t*>(memory_.data() + 0x4000) - 2);
    testing::putVertices(memory_, kVertices + 0x100, {{0, 0, 5, 0, 0, 0, 0, 0, 0}});  // behind the eye: w -5
    rsp().loadVertices(kVertices + 0x100, 1, 7);
    EXPECT_NE(rsp().branchW(command, 0x4000, 7, 0), command);
    rsp().setForceBranch(true);
    EXPECT_NE(rsp().branchW(command, 0x4000, 0, 0), command);
    EXPECT_EQ(rsp().branchW(command, 0x4000, 256, 0), command);
    EXPECT_EQ(rsp().branchZ(command, 0x4000, 300, 0), command);
}

TEST_F(RSPTest, OutOfRangeIndicesAreIgnored) {
    scene();
    const std::string before = testing::dumpWorkload(state_.workload());
    rsp().addTriangle(256, 0, 1);
    rsp().addTriangle(0, 1, 0xFFFFFFFF);
    rsp().beginVertexTestZ(256);
    rsp().modifyVertex(256, 16, 0);
    EXPECT_EQ(testing::dumpWorkload(state_.workload()), before);
    EXPECT_TRUE(faces().empty());
    rsp().setLightCount(20);
    EXPECT_EQ(rsp().lightCount, 7u);
    rsp().setClipRatioValue(4, 9);
    rsp().setLightColor(8, 1);
    rsp().setLight(200, kLights);
    EXPECT_EQ(rsp().clipRatios[0], 1);
}

TEST_F(RSPTest, AVertexAtTheEyeGivesNoUndefinedBounds) {
    scene();
    testing::putVertices(memory_, kVertices + 0x100, {{0, 0, 0, 0, 0, 0, 0, 0, 0}, {30000, 30000, 1, 0, 0, 0, 0, 0, 0}});
    rsp().loadVertices(kVertices + 0x100, 2, 4);
    EXPECT_EQ(data().transformedPositions[4][3], 0.0f);
    rsp().addTriangle(4, 5, 0);
    rsp().addTriangle(4, 4, 4);
    EXPECT_EQ(state_.drawState.triangleCount, 2u);
}

// View x projection from the split reproduces random perspective products.
TEST(MatrixTest, DecompositionReproducesPerspectiveProducts) {
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> angle(-3.0f, 3.0f), offset(-50.0f, 50.0f), scale(0.5f, 3.0f);
    for (int i = 0; i < 500; ++i) {
        const Float4x4 v = rigidView(angle(random), offset(random), offset(random), offset(random));
        const float n = 1.0f + scale(random), f = 100.0f + scale(random) * 100.0f;
        const Float4x4 p = perspective(scale(random), scale(random), -(f + n) / (f - n), -2 * f * n / (f - n));
        const Float4x4 m = v * p;
        Float4x4 view, projection;
        matrixDecomposeViewProjection(m, view, projection);
        const Float4x4 product = view * projection;
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                ASSERT_NEAR(product.m[r][c], m.m[r][c], 1e-3f * (1.0f + std::fabs(m.m[r][c]))) << i;
            }
        }
    }
}

}  // namespace
}  // namespace Vexa
