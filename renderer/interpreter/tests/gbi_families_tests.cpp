#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gbi_assembler.h"
#include "rdp.h"
#include "rsp.h"
#include "workload_dump.h"

namespace Vexa {
namespace {

using testing::List;
using testing::WalkHarness;
namespace rdp = testing::rdp;
namespace f3d = testing::f3d;
namespace f3dex = testing::f3dex;
namespace f3dex2 = testing::f3dex2;

constexpr uint32_t kMemory = 0x40000;
constexpr uint32_t kList = 0x4000;
constexpr uint32_t kMatrix = 0x8000;
constexpr uint32_t kProjection = 0x8100;
constexpr uint32_t kVertices = 0x9000;
constexpr uint32_t kViewportData = 0xA000;
constexpr uint32_t kLight = 0xA100;
constexpr uint32_t kTexture = 0xB000;
constexpr uint32_t kColor = 0x20000;
constexpr uint32_t kDepth = 0x30000;

// A harness whose microcode is recognised as `family`, with guest data for the commands.
std::unique_ptr<WalkHarness> harnessFor(uint32_t family) {
    auto harness = std::make_unique<WalkHarness>(kMemory, std::initializer_list<uint32_t>{family});
    testing::putMatrix(harness->memory, kMatrix, Float4x4::identity());
    Float4x4 scaled = Float4x4::identity();
    scaled.m[0][0] = 2.0f;
    testing::putMatrix(harness->memory, kMatrix + 0x40, scaled);
    Float4x4 perspective = Float4x4::identity();  // w = -z
    perspective.m[2][2] = -1.0f;
    perspective.m[2][3] = -1.0f;
    perspective.m[3][2] = -2.0f;
    perspective.m[3][3] = 0.0f;
    testing::putMatrix(harness->memory, kProjection, perspective);
    testing::putVertices(harness->memory, kVertices,
                         {{-10, 10, -20, 0, 0, 255, 0, 0, 255},
                          {10, 10, -20, 512, 0, 0, 255, 0, 255},
                          {10, -10, -20, 512, 512, 0, 0, 255, 255},
                          {-10, -10, -20, 0, 512, 255, 255, 255, 255}});
    const int16_t viewport[8] = {640, 480, 511, 0, 640, 480, 511, 0};
    for (uint32_t i = 0; i < 8; ++i) testing::writeHalf(harness->memory, kViewportData + i * 2, uint16_t(viewport[i]));
    testing::writeHostWord(harness->memory, kLight, 0x10203000);
    testing::writeHostWord(harness->memory, kLight + 8, 0x007F0000);  // direction (0, 127, 0)
    return harness;
}

// Runs `commands` (ended by the family's end-of-list) as one task. Family 0
// has no end-of-list: its lists are put at the end of guest memory, where the
// walk ends them.
void run(WalkHarness& harness, uint32_t family, const List& commands) {
    if (family == 0) {
        const uint32_t address = kMemory - static_cast<uint32_t>(commands.size() * 8);
        testing::put(harness, address, commands);
        ::testing::internal::CaptureStderr();
        harness.task(address);
        ::testing::internal::GetCapturedStderr();
        return;
    }
    const List end = family >= 7 ? f3dex2::endDisplayList() : f3d::endDisplayList();
    testing::put(harness, kList, testing::list({commands, end}));
    harness.task(kList);
}

struct DecodeCase {
    const char* name;
    uint32_t family;
    List commands;
    std::function<void(WalkHarness&)> check;
};

void runCases(const std::vector<DecodeCase>& cases) {
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in family " + std::to_string(c.family));
        auto harness = harnessFor(c.family);
        harness->state.resetRSP();
        run(*harness, c.family, c.commands);
        c.check(*harness);
    }
}

RSP& rsp(WalkHarness& h) { return *h.state.rsp; }
RDP& rdpOf(WalkHarness& h) { return *h.state.rdp; }
DrawData& data(WalkHarness& h) { return h.state.workload().drawData; }
std::vector<uint32_t> faces(WalkHarness& h) { return data(h).faceIndices; }
const auto noChange = [](WalkHarness& h) {
    EXPECT_EQ(rsp(h).geometryMode(), 0x00800000u);
    EXPECT_TRUE(data(h).positions.empty());
    EXPECT_TRUE(h.state.workload().framebufferPairs.empty());
};
// Geometry commands before the triangles: projection, modelview, viewport, four vertices.
List scene(uint32_t family) {
    if (family >= 7) {
        return testing::list({f3dex2::viewport(kViewportData), f3dex2::matrix(kProjection, 4 | 2),
                              f3dex2::matrix(kMatrix, 2), f3dex2::vertex(kVertices, 4, 0)});
    }
    const List vertices = family == 6 ? f3dex::vertex(kVertices, 4, 0) : f3d::vertex(kVertices, 4, 0);
    return testing::list({f3d::viewport(kViewportData), f3d::matrix(kProjection, 1 | 2), f3d::matrix(kMatrix, 2), vertices});
}

TEST(GBIFamilies, TheCommonRdpCommandsDecode) {
    runCases({
        {"key GB and R", 0, List{{0xEA000000, 0x11223344}, {0xEB000000, 0x0FFF5566}},
         [](WalkHarness& h) {
             EXPECT_FLOAT_EQ(rdpOf(h).keyCenter[1], 0x11 / 255.0f);
             EXPECT_FLOAT_EQ(rdpOf(h).keyScale[2], 0x44 / 255.0f);
             EXPECT_FLOAT_EQ(rdpOf(h).keyCenter[0], 0x55 / 255.0f);
         }},
        {"convert", 0, List{{0xEC000000 | 3u << 13 | 5u << 4 | 1, 0x08000000 | 7u << 18 | 9u << 9 | 11}},
         [](WalkHarness& h) {
             EXPECT_EQ(std::vector<int32_t>(rdpOf(h).convertK, rdpOf(h).convertK + 6),
                       (std::vector<int32_t>{3, 5, 33, 7, 9, 11}));
         }},
        {"scissor", 0, List{{0xED000000 | 8u << 12 | 16, 0x02000000 | 1280u << 12 | 960}},
         [](WalkHarness& h) {
             EXPECT_EQ(rdpOf(h).scissor(), FixedRect(8, 16, 1280, 960));
             EXPECT_EQ(rdpOf(h).scissorMode(), 2);
         }},
        {"prim depth and other mode", 0, List{{0xEE000000, 0x7FFF0000}, {0xEF123456, 0x789}},
         [](WalkHarness& h) {
             EXPECT_NEAR(rdpOf(h).primDepth()[0], 1.0f, 1e-4f);
             EXPECT_EQ(rdpOf(h).otherModeH, 0x123456u);
             EXPECT_EQ(rdpOf(h).otherModeL, 0x789u);
         }},
        {"tile and its size", 0,
         testing::list({rdp::setTile(3, 2, 1, 9, 0x100, 1, 5, 2, 4), rdp::setTileSize(3, 4, 8, 124, 60)}),
         [](WalkHarness& h) {
             const TileDescriptor& t = rdpOf(h).tiles[3];
             EXPECT_EQ(t.fmt, 2);
             EXPECT_EQ(t.siz, 1);
             EXPECT_EQ(t.line, 9);
             EXPECT_EQ(t.tmem, 0x100);
             EXPECT_EQ(t.cms, 1);
             EXPECT_EQ(t.masks, 5);
             EXPECT_EQ(t.cmt, 2);
             EXPECT_EQ(t.maskt, 4);
             EXPECT_EQ(t.lrs, 124);
             EXPECT_EQ(t.lrt, 60);
         }},
        {"loads", 0,
         testing::list({rdp::setTextureImage(0, 2, 16, kTexture),
                        rdp::setTile(7, 0, 2, 0, 0),
                        rdp::loadBlock(7, 0, 0, 63, 2048),
                        rdp::loadTile(7, 0, 0, 60, 12),
                        {{0xF0000000, 0x07000000 | 60u << 12}}}),
         [](WalkHarness& h) {
             EXPECT_EQ(testing::dumpLines(h.state.workload(), "load"),
                       "load 0 type 1 tile 7 image 0xB000/0/2/16 coords 0,0,63,2048\n"
                       "load 1 type 0 tile 7 image 0xB000/0/2/16 coords 0,0,60,12\n"
                       "load 2 type 2 tile 7 image 0xB000/0/2/16 coords 0,0,60,0\n");
         }},
        {"colours and combine", 0,
         List{{0xF7000000, 1},
              {0xF8000000, 0xFF},
              {0xF9000000, 0xFF00},
              {0xFB000000, 0xFF0000},
              {0xFA001080, 0xFF000000},
              {0xFC123456, 0x789ABCDE}},
         [](WalkHarness& h) {
             EXPECT_EQ(rdpOf(h).fillColor(), 1u);
             EXPECT_FLOAT_EQ(rdpOf(h).fogColor()[3], 1.0f);
             EXPECT_FLOAT_EQ(rdpOf(h).blendColor()[2], 1.0f);
             EXPECT_FLOAT_EQ(rdpOf(h).envColor()[1], 1.0f);
             EXPECT_FLOAT_EQ(rdpOf(h).primColor()[0], 1.0f);
             EXPECT_FLOAT_EQ(rdpOf(h).primLOD()[0], 0.5f);
             EXPECT_FLOAT_EQ(rdpOf(h).primLOD()[1], 0.5f);
             EXPECT_EQ(rdpOf(h).combine()[0], 0xFC123456u);
             EXPECT_EQ(rdpOf(h).combine()[1], 0x789ABCDEu);
         }},
        {"physical images", 0, testing::list({rdp::setColorImage(0, 2, 320, 0x01020000), rdp::setDepthImage(0x01030000)}),
         [](WalkHarness& h) {
             EXPECT_EQ(rdpOf(h).colorImage.address, 0x020000u);
             EXPECT_EQ(rdpOf(h).depthImageAddress, 0x030000u);
         }},
        {"fill and texture rectangles, flipped", 0,
         testing::list({rdp::setColorImage(0, 2, 320, kColor),
                        rdp::setOtherMode(0x00300000, 0),
                        rdp::fillRect(0, 0, 1276, 956),
                        rdp::setOtherMode(0, 0),
                        rdp::texRect(0xB4, 0xB3, 0, 0, 64, 32, 2, 32, 64, 1024, 2048),
                        {{0xE5000000 | 64u << 12 | 32, 0}, {0xB4000000, 0}, {0xB3000000, 0x04000400}},
                        {{0xE6000000, 0}, {0xE7000000, 0}, {0xE8000000, 0}}}),
         [](WalkHarness& h) {
             h.state.flush();
             EXPECT_EQ(testing::dumpLines(h.state.workload(), "draw"),
                       // A texture rectangle sets the texture state before it flushes
                       // the draw before it, which therefore records that state.
                       "draw 0 tris 2 world 0-0 tiles 0+0 loads 0+0 tex 1/2/1 changed 0x300 rect 0,0-1279,959 "
                       "step 0,0\n"
                       "draw 1 tris 2 world 0-0 tiles 0+0 loads 0+0 tex 1/0/1 changed 0x100 rect 0,0-64,32 "
                       "step 1024,2048\n"
                       "draw 2 tris 2 world 0-0 tiles 0+0 loads 0+0 tex 1/0/1 changed 0x0 rect 0,0-64,32 "
                       "step 1024,1024\n");
             EXPECT_EQ(h.state.workload().drawData.rectTexcoords[6], (std::array<float, 2>{1.0f, 2.0f}));
         }},
        {"commands below 0xE4 are ignored", 0,
         testing::list({f3d::matrix(kMatrix, 2), f3d::setGeometryMode(4), f3d::vertex(kVertices, 4, 0)}), noChange},
    });
}

TEST(GBIFamilies, F3DCommandsDecode) {
    runCases({
        {"matrix push and load", 2, f3d::matrix(kMatrix + 0x40, 4 | 2),
         [](WalkHarness& h) {
             EXPECT_EQ(rsp(h).modelViewCount, 2);
             EXPECT_EQ(rsp(h).modelView().m[0][0], 2.0f);
         }},
        {"viewport", 2, f3d::viewport(kViewportData),
         [](WalkHarness& h) { EXPECT_EQ(rsp(h).viewports[0].scale[0], 160.0f); }},
        {"lookat Y and light 1", 2, testing::list({f3d::moveMem(0x82, kLight), f3d::moveMem(0x88, kLight)}),
         [](WalkHarness& h) {
             EXPECT_EQ(rsp(h).lookAtY[1], 1.0f);
             EXPECT_EQ(rsp(h).lights[1][0], 0x10203000u);
         }},
        {"move-memory 0x9E skips three commands", 2,
         testing::list({f3d::moveMem(0x9E, kMatrix), f3d::setGeometryMode(1), f3d::setGeometryMode(2),
                        f3d::setGeometryMode(4), f3d::setGeometryMode(8)}),
         [](WalkHarness& h) {
             EXPECT_EQ(rsp(h).geometryMode(), 0x00800008u);
             EXPECT_EQ(rsp(h).combinedForced, 1);
         }},
        {"move-memory 0x96 does nothing", 2, f3d::moveMem(0x96, kLight),
         [](WalkHarness& h) { EXPECT_EQ(rsp(h).lights[0][0], 0u); }},
        {"vertex", 2, f3d::vertex(kVertices, 4, 2),
         [](WalkHarness& h) {
             EXPECT_EQ(data(h).vertexCount(), 4u);
             EXPECT_EQ(rsp(h).vertexWorkloadIndices[5], 3u);
         }},
        {"triangle 0x001E0A00", 2, testing::list({scene(2), {{0xBF000000, 0x001E0A00}}}),
         [](WalkHarness& h) {
             EXPECT_EQ(faces(h), (std::vector<uint32_t>{3, 1, 0}));
         }},
        {"quad", 2, testing::list({scene(2), {{0xB5000000, 0x000A141E}}}),
         [](WalkHarness& h) {
             EXPECT_EQ(faces(h), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
         }},
        {"geometry modes", 2, testing::list({f3d::setGeometryMode(0x30), f3d::clearGeometryMode(0x10)}),
         [](WalkHarness& h) { EXPECT_EQ(rsp(h).geometryMode(), 0x00800020u); }},
        {"other mode halves", 2, List{{0xB9000302, 0x18}, {0xBA001402, 0x00300000}},
         [](WalkHarness& h) {
             EXPECT_EQ(rdpOf(h).otherModeL, 0x18u);
             EXPECT_EQ(rdpOf(h).otherModeH, 0x00380CFFu);
         }},
        {"texture", 2, f3d::texture(0x8000, 0x4000, 2, 3, 1),
         [](WalkHarness& h) {
             EXPECT_EQ(rsp(h).texture.tile, 3);
             EXPECT_EQ(rsp(h).texture.levels, 3);
             EXPECT_EQ(rsp(h).texture.sScale, 0x8000);
         }},
        {"move-words", 2,
         testing::list({f3d::segment(5, 0x1234), f3d::moveWord(8, 0, 0x01000200), f3d::moveWord(2, 0, 0x80 + 32),
                        f3d::moveWord(4, 0x0C, 0xFFFE), f3d::moveWord(10, 0x20, 0xABCDEF00)}),
         [](WalkHarness& h) {
             EXPECT_EQ(rsp(h).segments[5], 0x1234u);
             EXPECT_EQ(rsp(h).fogMultiplier, 256.0f);
             EXPECT_EQ(rsp(h).fogOffset, 512.0f);
             EXPECT_EQ(rsp(h).lightCount, 4u);
             EXPECT_EQ(rsp(h).clipRatios[1], -2);
             EXPECT_EQ(rsp(h).lights[1][1], 0xABCDEF00u);
         }},
        {"pop-matrix with 0x40 is ignored", 2, testing::list({f3d::matrix(kMatrix, 4 | 2), f3d::popMatrix(0x40)}),
         [](WalkHarness& h) { EXPECT_EQ(rsp(h).modelViewCount, 2); }},
        {"pop-matrix with 0", 2, testing::list({f3d::matrix(kMatrix, 4 | 2), f3d::popMatrix(0)}),
         [](WalkHarness& h) { EXPECT_EQ(rsp(h).modelViewCount, 1); }},
        {"RDP halves", 2, testing::list({f3d::rdpHalf1(11), f3d::rdpHalf2(22)}),
         [](WalkHarness& h) {
             EXPECT_EQ(h.state.rdpHalf1, 11u);
             EXPECT_EQ(h.state.rdpHalf2, 22u);
         }},
        {"segmented images", 2,
         testing::list({f3d::segment(1, 0x20000), rdp::setColorImage(0, 2, 320, 0x01000000),
                        rdp::setTextureImage(0, 2, 16, 0x01000100), rdp::setDepthImage(0x01010000)}),
         [](WalkHarness& h) {
             EXPECT_EQ(rdpOf(h).colorImage.address, 0x20000u);
             EXPECT_EQ(rdpOf(h).colorImage.width, 320);
             EXPECT_EQ(rdpOf(h).texture.address, 0x20100u);
             EXPECT_EQ(rdpOf(h).depthImageAddress, 0x30000u);
         }},
        {"ignored opcodes", 2, List{{0x09000000, 1}, {0xBE000000, 1}, {0xC0000000, 1}, {0x02000000, 1}}, noChange},
        {"call and return", 2,
         // The call lands on the end of this list (the third command) and returns.
         testing::list({f3d::displayList(kList + 16), f3d::setGeometryMode(2)}),
         [](WalkHarness& h) { EXPECT_EQ(rsp(h).geometryMode(), 0x00800002u); }},
        {"task start",
         2,
         {},
         [](WalkHarness& h) {
             EXPECT_EQ(rsp(h).lookAtX[1], 1.0f);
             EXPECT_EQ(rsp(h).lookAtY[0], 1.0f);
             EXPECT_EQ(rsp(h).fogMultiplier, 256.0f);
         }},
    });
}

TEST(GBIFamilies, TheF3DBuildsDifferOnTheirOwnOpcodes) {
    runCases({
        {"family 3 four triangles, one", 3, testing::list({scene(3), {{0xB1000003, 0x00000021}}}),
         [](WalkHarness& h) {
             EXPECT_EQ(faces(h), (std::vector<uint32_t>{1, 2, 3}));
         }},
        {"family 3 four triangles, four", 3, testing::list({scene(3), {{0xB1003210, 0x21002100}}}),
         [](WalkHarness& h) {
             EXPECT_EQ(faces(h), (std::vector<uint32_t>{0, 0, 0, 1, 2, 1, 0, 0, 2, 1, 2, 3}));
         }},
        {"family 3 four triangles, none", 3, testing::list({scene(3), {{0xB1000003, 0}}}),
         [](WalkHarness& h) { EXPECT_TRUE(faces(h).empty()); }},
        {"family 3 move-word on 0xBD", 3, List{{0xBD000006 | (2 * 4) << 8, 0x777}},
         [](WalkHarness& h) { EXPECT_EQ(rsp(h).segments[2], 0x777u); }},
        {"family 4 colour-index vertices", 4, List{{0x07000000, kVertices + 0x100}, {0x04100000, kVertices}},
         [](WalkHarness& h) {
             EXPECT_EQ(rsp(h).colorIndexBase, kVertices + 0x100);
             EXPECT_EQ(data(h).vertexCount(), 2u);
         }},
        {"family 5 vertices", 5, List{{0x04000000 | (5 << 16) | (3 << 9), kVertices}},
         [](WalkHarness& h) {
             EXPECT_EQ(data(h).vertexCount(), 3u);
             EXPECT_EQ(rsp(h).vertexWorkloadIndices[1], 0u);
             EXPECT_EQ(rsp(h).vertexWorkloadIndices[3], 2u);
         }},
        {"family 5 halves moved", 5, List{{0xB3000000, 11}, {0xB2000000, 22}, {0xB4000000, 33}},
         [](WalkHarness& h) {
             EXPECT_EQ(h.state.rdpHalf1, 11u);
             EXPECT_EQ(h.state.rdpHalf2, 22u);
         }},
        {"family 5 triangles by fives", 5,
         testing::list({{{0x04000000 | (4 << 9), kVertices}}, {{0xB1000005, 0x000A0F00}}, {{0xBF000000, 0x00050A0F}}}),
         [](WalkHarness& h) {
             EXPECT_EQ(faces(h), (std::vector<uint32_t>{0, 0, 1, 2, 3, 0, 1, 2, 3}));
         }},
        {"family 5 quad", 5, testing::list({{{0x04000000 | (4 << 9), kVertices}}, {{0xB5000000, 0x00050A0F}}}),
         [](WalkHarness& h) {
             EXPECT_EQ(faces(h), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
         }},
    });
}

TEST(GBIFamilies, F3DEXCommandsDecode) {
    runCases({
        {"vertex", 6, f3dex::vertex(kVertices, 3, 5),
         [](WalkHarness& h) {
             EXPECT_EQ(data(h).vertexCount(), 3u);
             EXPECT_EQ(rsp(h).vertexWorkloadIndices[7], 2u);
         }},
        {"two triangles", 6, testing::list({scene(6), f3dex::triangles(0, 1, 2, 2, 3, 0)}),
         [](WalkHarness& h) {
             EXPECT_EQ(faces(h), (std::vector<uint32_t>{0, 1, 2, 2, 3, 0}));
         }},
        {"triangle and quad", 6, testing::list({scene(6), f3dex::triangle(3, 2, 1), {{0xB5000000, 0x00020406}}}),
         [](WalkHarness& h) {
             EXPECT_EQ(faces(h), (std::vector<uint32_t>{3, 2, 1, 0, 1, 2, 0, 2, 3}));
         }},
        {"modify vertex", 6, testing::list({scene(6), {{0xB2100004, 0x11223344}}}),
         [](WalkHarness& h) {
             EXPECT_EQ(data(h).colors[2], (std::array<uint8_t, 4>{0x11, 0x22, 0x33, 0x44}));
         }},
        {"branch on depth taken by the forced flag", 6, testing::list({scene(6), f3dex::triangle(0, 1, 2)}),
         [](WalkHarness& h) { EXPECT_EQ(faces(h).size(), 3u); }},
        {"0xBE ignored", 6, List{{0xBE000000, 5}}, noChange},
    });
}

TEST(GBIFamilies, F3DEX2CommandsDecode) {
    runCases({
        {"vertex n 4 end 10 fills slots 6 to 9", 7, f3dex2::vertex(kVertices, 4, 6),
         [](WalkHarness& h) {
             EXPECT_EQ(data(h).vertexCount(), 4u);
             EXPECT_EQ(rsp(h).vertexWorkloadIndices[6], 0u);
             EXPECT_EQ(rsp(h).vertexWorkloadIndices[9], 3u);
         }},
        {"vertex with a negative first index", 7, List{{0x01000000 | 8 << 12 | 2 << 1, kVertices}}, noChange},
        {"light offsets 24, 48 and the wrap", 7,
         testing::list({f3dex2::moveMem(10, 3, kLight), f3dex2::moveMem(10, 6, kLight), f3dex2::moveMem(10, 0x21, kLight)}),
         [](WalkHarness& h) {
             EXPECT_EQ(rsp(h).lookAtY[1], 1.0f);
             EXPECT_EQ(rsp(h).lights[0][0], 0x10203000u);
             EXPECT_EQ(rsp(h).lookAtX[1], 1.0f);
         }},
        {"matrix with parameter byte 2 pushes and loads", 7, List{{0xDA380002, kMatrix + 0x40}},
         [](WalkHarness& h) {
             EXPECT_EQ(rsp(h).modelViewCount, 2);
             EXPECT_EQ(rsp(h).modelView().m[0][0], 2.0f);
         }},
        {"other-mode high of 2 bits at shift 18", 7, List{{0xE3000C01, 0x000C0000}},
         [](WalkHarness& h) { EXPECT_EQ(rdpOf(h).otherModeH, 0x00080CFFu | 0x000C0000u); }},
        {"geometry mode keep and set", 7, f3dex2::geometryMode(0x00800000, 0x00000405),
         [](WalkHarness& h) { EXPECT_EQ(rsp(h).geometryMode(), 0x405u); }},
        {"texture", 7, f3dex2::texture(0x1000, 0x2000, 1, 2, 1),
         [](WalkHarness& h) {
             EXPECT_EQ(rsp(h).texture.on, 1);
             EXPECT_EQ(rsp(h).texture.tile, 2);
             EXPECT_EQ(rsp(h).texture.levels, 2);
         }},
        {"pop two matrices", 7,
         testing::list({f3dex2::matrix(kMatrix, 1 | 2), f3dex2::matrix(kMatrix, 1 | 2), f3dex2::popMatrix(2)}),
         [](WalkHarness& h) { EXPECT_EQ(rsp(h).modelViewCount, 1); }},
        {"move-words", 7,
         testing::list({f3dex2::segment(4, 0x4444), f3dex2::moveWord(2, 0, 48), f3dex2::moveWord(10, 24, 0x55),
                        f3dex2::moveWord(0, 0x04, 0x00030004), f3dex2::moveWord(12, 0, 0)}),
         [](WalkHarness& h) {
             EXPECT_EQ(rsp(h).segments[4], 0x4444u);
             EXPECT_EQ(rsp(h).lightCount, 2u);
             EXPECT_EQ(rsp(h).lights[1][0], 0x55u);
             EXPECT_EQ(rsp(h).combined.m[0][2], 3.0f);
             EXPECT_EQ(rsp(h).modelViewChanged, 1);
         }},
        {"task start sets the clip ratio", 7, {}, [](WalkHarness& h) { EXPECT_EQ(rsp(h).clipRatios[0], 2); }},
        {"0xD5 without the H build", 7, testing::list({f3dex2::matrix(kMatrix, 2), {{0xD5000001, 0}}}),
         [](WalkHarness& h) { EXPECT_EQ(rsp(h).combined, Float4x4()); }},
        {"triangles and quad", 7,
         testing::list(
             {scene(7), f3dex2::triangle(0, 1, 2), f3dex2::triangles(1, 2, 3, 3, 2, 1), {{0x07000204, 0x00060402}}}),
         [](WalkHarness& h) {
             EXPECT_EQ(faces(h), (std::vector<uint32_t>{0, 1, 2, 1, 2, 3, 3, 2, 1, 0, 1, 2, 3, 2, 1}));
         }},
        {"ignored 0x03, 0x08, 0xD6", 7, List{{0x03000000, 1}, {0x08000000, 1}, {0xD6000000, 1}}, noChange},
        {"F3DZEX2 branch on w", 8,
         testing::list({scene(8), f3dex2::rdpHalf1(kList + 0x200), {{0x04000000, 0}}, f3dex2::triangle(0, 1, 2)}),
         [](WalkHarness& h) { EXPECT_EQ(faces(h).size(), 3u); }},
        {"L3DEX2 draws no lines", 11, List{{0x08000204, 0}}, noChange},
    });
}

TEST(GBIFamilies, TheHBuildComputesTheCombinedMatrixOnD5) {
    for (bool hBuild : {false, true}) {
        auto harness = harnessFor(7);
        harness->task(kList + 0x800);  // selects the microcode with an empty list
        harness->interpreter->currentGBI->hBuild = hBuild;
        testing::put(*harness, kList,
                     testing::list({f3dex2::matrix(kMatrix, 4 | 2),
                                    f3dex2::matrix(kMatrix + 0x40, 2),
                                    {{0xD5000001, 0}},
                                    f3dex2::endDisplayList()}));
        harness->interpreter->processDisplayList(harness->memory.data(), kList);
        EXPECT_EQ(rsp(*harness).combined.m[0][0], hBuild ? 2.0f : 0.0f) << hBuild;
    }
}

TEST(GBIFamilies, FamilyZeroRunsOnlyTheRdpCommands) {
    auto harness = harnessFor(0);
    testing::put(*harness, kList,
                 testing::list({f3d::setGeometryMode(4), f3d::vertex(kVertices, 4, 0), rdp::setFillColor(0x1234),
                                f3d::endDisplayList(), rdp::setPrimColor(5), rdp::setFillColor(0x5678)}));
    harness->task(kList);
    EXPECT_EQ(rsp(*harness).geometryMode(), 0x00800000u);
    EXPECT_TRUE(data(*harness).positions.empty());
    // 0xB8 ends nothing here: the walk runs on to the end of guest memory.
    EXPECT_EQ(rdpOf(*harness).fillColor(), 0x5678u);
}

TEST(GBIFamilies, OutOfRangeIndicesChangeNothing) {
    struct Case {
        uint32_t family;
        List commands;
    };
    const Case cases[] = {
        {2, testing::list({f3d::moveWord(10, 9 << 5, 1), f3d::moveWord(4, 0x804, 7), f3d::moveWord(4, 0x24, 7)})},
        {3, testing::list({f3d::moveWord(10, 0x7FF << 5, 1)})},
        {6, List{{0xB2100000 | 300 << 1, 1}}},
        {7, testing::list({f3dex2::moveMem(10, 0x1E, kLight), f3dex2::moveWord(10, 24 * 9, 1), f3dex2::moveWord(4, 0x24, 7),
                           f3dex2::vertex(kVertices, 4, 125)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        auto harness = harnessFor(c.family);
        harness->state.resetRSP();
        const auto lights = rsp(*harness).lights;
        run(*harness, c.family, c.commands);
        EXPECT_EQ(rsp(*harness).lights, lights);
        EXPECT_EQ(rsp(*harness).clipRatios[0], c.family == 7 ? 2 : 1);
        EXPECT_EQ(rsp(*harness).clipRatios[3], c.family == 7 ? -2 : -1);
        EXPECT_TRUE(faces(*harness).empty());
        EXPECT_TRUE(data(*harness).positions.empty());
    }
}

// A whole frame: images, camera, vertices, a texture, two triangles and a
// texture rectangle, then the full sync.
List frame(uint32_t family) {
    const bool ex2 = family >= 7;
    const List texture = ex2 ? f3dex2::texture(0xFFFF, 0xFFFF, 0, 0, 1) : f3d::texture(0xFFFF, 0xFFFF, 0, 0, 1);
    const List triangles = ex2 ? f3dex2::triangles(0, 1, 2, 0, 2, 3) : f3dex::triangles(0, 1, 2, 0, 2, 3);
    const List rectangle =
        ex2 ? f3dex2::texRect(40, 40, 168, 168, 0, 0, 0, 1024, 1024) : f3d::texRect(40, 40, 168, 168, 0, 0, 0, 1024, 1024);
    return testing::list({rdp::setColorImage(0, 2, 320, kColor), rdp::setDepthImage(kDepth), rdp::setOtherMode(0, 0x30),
                          rdp::setCombine(1 << 5, 0), scene(family), texture, rdp::setTextureImage(0, 2, 32, kTexture),
                          rdp::setTile(7, 0, 2, 0, 0), rdp::loadBlock(7, 0, 0, 1023, 256), rdp::setTile(0, 0, 2, 8, 0),
                          rdp::setTileSize(0, 0, 0, 31 * 4, 31 * 4), triangles, rectangle, rdp::fullSync()});
}

TEST(GBIFamilies, F3DEXAndF3DEX2FramesEndToEnd) {
    for (uint32_t family : {6u, 7u}) {
        SCOPED_TRACE(family);
        auto harness = harnessFor(family);
        uint32_t interrupt = 0;
        harness->state.miInterrupt = &interrupt;
        harness->state.resetRSP();
        run(*harness, family, frame(family));
        EXPECT_EQ(interrupt, 0x20u);
        const Workload& done = harness->state.workloads->workloads[0];
        // The triangles grow the depth area only through the RSP's other mode,
        // which F3DEX's RDP-form other-mode command leaves alone.
        const char* depth = family == 6 ? "40,40-168,168" : "40,40-960,720";
        EXPECT_EQ(testing::dumpWorkload(done),
                  std::string("pair 0 color 0x20000/0/2/320 depth 0x30000 reason 5 draws 2 scissor 0,0-8192,8192 "
                              "color 40,40-960,720 depth ") +
                      depth +
                      " flags 1111100\n"
                      " projection 0 kind 1 transform 0\n"
                      "  draw 0 tris 2 world 0-0 tiles 0+1 loads 0+1 tex 1/0/1 changed 0x0 rect empty step 0,0\n"
                      " projection 1 kind 3 transform 0\n"
                      "  draw 1 tris 2 world 0-0 tiles 0+1 loads 0+0 tex 1/0/1 changed 0x0 rect 40,40-168,168 "
                      "step 1024,1024\n"
                      "tile 0 fmt 0 siz 2 line 8 tmem 0 sample 32x32 lineWidth 32 tlut 0x0 range 0,0-32,32 copy 0 "
                      "id 0x0 overflow 0 sampler 9\n"
                      "load 0 type 1 tile 7 image 0xB000/0/2/32 coords 0,0,1023,256\n");
        EXPECT_EQ(done.drawData.faceIndices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    }
}

TEST(GBIFamilies, ALoadMicrocodeSwitchesFamiliesAndBack) {
    WalkHarness harness(kMemory, {7, 6});
    testing::put(harness, kList + 0x100,
                 testing::list({f3d::setGeometryMode(0x10), f3dex::loadMicrocode(WalkHarness::text(0), WalkHarness::data(0)),
                                f3dex2::geometryMode(0, 0x20), f3dex2::endDisplayList()}));
    testing::put(harness, kList,
                 testing::list({f3dex2::loadMicrocode(WalkHarness::text(1), WalkHarness::data(1)),
                                f3d::displayList(kList + 0x100, true)}));
    harness.task(kList);
    EXPECT_EQ(harness.state.rsp->geometryMode(), 0x00800030u);
    EXPECT_EQ(harness.interpreter->currentGBI->family, 7u);
    EXPECT_EQ(harness.state.rsp->pushMask, 1u);
    EXPECT_EQ(harness.state.flushCount, 2u);
}

}  // namespace
}  // namespace Vexa
