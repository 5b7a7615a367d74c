#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display_list_interpreter.h"
#include "gbi_assembler.h"
#include "rdp.h"
#include "rsp.h"
#include "workload_dump.h"

namespace Vexa {
namespace {

using testing::List;
using testing::WalkHarness;
namespace rdp = testing::rdp;
namespace f3dex2 = testing::f3dex2;

constexpr uint32_t kMemory = 0x40000;
constexpr uint32_t kList = 0x4000;
constexpr uint32_t kCommand = 0x6000;
constexpr uint32_t kMatrix = 0x8000;
constexpr uint32_t kVertices = 0x9000;
constexpr uint32_t kViewport = 0xA000;
constexpr uint32_t kRouted = 0x03;  // ignored by F3DEX2 itself
constexpr uint32_t kMagic = 0xE0565861;

std::unique_ptr<WalkHarness> harness() {
    auto h = std::make_unique<WalkHarness>(kMemory, std::initializer_list<uint32_t>{7});
    testing::put(*h, kList + 0x1000, f3dex2::endDisplayList());
    h->task(kList + 0x1000);  // selects the microcode (an empty list)
    testing::putFloatMatrix(h->memory, kMatrix, Float4x4::identity());
    const int16_t viewport[8] = {640, 480, 511, 0, 640, 480, 511, 0};
    for (uint32_t i = 0; i < 8; ++i) testing::writeHalf(h->memory, kViewport + i * 2, uint16_t(viewport[i]));
    testing::putVertices(h->memory, kVertices, {{1, 2, -20, 0, 0, 0, 0, 0, 0}});
    for (uint32_t i = 0; i < 6; ++i) testing::writeHalf(h->memory, kVertices + 16 + i * 2, 0);  // previous position
    return h;
}

struct Case {
    uint32_t number;
    uint32_t w1;
    testing::Command second;
    testing::Command third;
    uint32_t consumed;  // commands read, the extended one included
    std::function<void(WalkHarness&)> check;
};

RSP& rsp(WalkHarness& h) { return *h.state.rsp; }
RDP& rdpOf(WalkHarness& h) { return *h.state.rdp; }

TEST(ExtendedCommands, EveryNumberReadsItsCommandsAndCallsItsOperation) {
    const auto nothing = [](WalkHarness& h) { EXPECT_EQ(h.state.pendingAttributes, 0u); };
    const auto pushPop = [](auto level) { return [level](WalkHarness& h) { EXPECT_EQ(level(h), 1); }; };
    const std::vector<Case> cases = {
        {0, 0, {}, {}, 1, nothing},
        {1, 0, {}, {}, 1, nothing},
        {2,
         0x80 | 3,
         {0x00100020, 0x00500060},
         {0x00200040, 0x04000800},
         3,
         [](WalkHarness& h) {
             h.state.flush();
             EXPECT_EQ(testing::dumpLines(h.state.workload(), "draw"),
                       "draw 0 tris 2 world 0-0 tiles 0+0 loads 0+0 tex 1/3/1 changed 0x0 rect 36,32-80,96 "
                       "step 1024,2048\n");
         }},
        {3,
         1024 | 1024 << 12,
         {0x00000000, 0x00200020},
         {},
         2,
         [](WalkHarness& h) {
             h.state.flush();
             EXPECT_EQ(testing::dumpLines(h.state.workload(), "draw"),
                       "draw 0 tris 2 world 0-0 tiles 0+0 loads 0+0 tex 0/0/0 changed 0x0 rect 1280,0-1312,32 "
                       "step 0,0\n");
         }},
        {4, 512, {0, kViewport}, {}, 2, [](WalkHarness& h) { EXPECT_EQ(rsp(h).viewports[0].translate[0], 320.0f); }},
        {5,
         2 | 512 << 2 | 512 << 14,
         {0x00000000, 0x00400040},
         {},
         2,
         [](WalkHarness& h) {
             EXPECT_EQ(rdpOf(h).scissor(), FixedRect(640, 0, 704, 64));
             EXPECT_EQ(rdpOf(h).scissorMode(), 2);
         }},
        {6,
         5 | 6 << 12,
         {0xFFFF0002, 0x00030004},
         {},
         2,
         [](WalkHarness& h) {
             EXPECT_EQ(rdpOf(h).rectAlign.leftOrigin, 5);
             EXPECT_EQ(rdpOf(h).rectAlign.rightOrigin, 6);
             EXPECT_EQ(rdpOf(h).rectAlign.leftOffset, -1);
             EXPECT_EQ(rdpOf(h).rectAlign.bottomOffset, 4);
             EXPECT_EQ(rdpOf(h).rectAlign.maxY, INT32_MAX);
         }},
        {7,
         7,
         {0x0008FFF8, 0},
         {},
         2,
         [](WalkHarness& h) {
             EXPECT_EQ(rsp(h).viewportOrigin, 7);
             EXPECT_EQ(rsp(h).viewportOffsetX, 8);
             EXPECT_EQ(rsp(h).viewportOffsetY, -8);
         }},
        {8,
         1 | 2 << 12,
         {0x00010002, 0x00030004},
         {0x00050006, 0xFFFF0008},
         3,
         [](WalkHarness& h) {
             const AlignRecord& a = rdpOf(h).scissorAlign;
             EXPECT_EQ(a.rightOrigin, 2);
             EXPECT_EQ(a.topOffset, 2);
             EXPECT_EQ(a.minX, 5);
             EXPECT_EQ(a.maxX, 0xFFFF);
             EXPECT_EQ(a.maxY, 8);
         }},
        {9, 0x3C, {}, {}, 1, [](WalkHarness& h) { EXPECT_EQ(h.state.refreshRate, 60); }},
        {10, 0, {}, {}, 1, [](WalkHarness& h) { EXPECT_EQ(h.state.pendingAttributes, 1u << DrawAttribute::Extended); }},
        {11, 0, {}, {}, 1, [](WalkHarness& h) { EXPECT_EQ(h.state.pendingAttributes, 1u << DrawAttribute::Extended); }},
        {12,
         0x1234,
         {1 | 1 << 2 | 3 << 3 | 1 << 19 | 2 << 22, 0},
         {},
         2,
         [](WalkHarness& h) {
             const TransformGroup& g = rsp(h).modelViewGroups.top();
             EXPECT_EQ(rsp(h).modelViewGroups.count, 2);
             EXPECT_EQ(g.id, 0x1234u);
             EXPECT_EQ(g.mode, 1);
             EXPECT_EQ(g.position, 3);
             EXPECT_EQ(g.texcoord, 2);
             EXPECT_EQ(g.editable, 1);
         }},
        {13, 0x101, {}, {}, 1, [](WalkHarness& h) { EXPECT_EQ(rsp(h).projectionGroups.count, 1); }},
        {14, 1, {}, {}, 1, [](WalkHarness& h) { EXPECT_EQ(rdpOf(h).extendedFlags, 1u); }},
        {15, 3, {}, {}, 1, [](WalkHarness& h) { EXPECT_EQ(rdpOf(h).extendedFlags, 6u); }},
        {16, 1, {}, {}, 1, [](WalkHarness& h) { EXPECT_EQ(rdpOf(h).extendedFlags, 8u); }},
        {17, 1, {}, {}, 1, [](WalkHarness& h) { EXPECT_EQ(rsp(h).forceBranch, 1); }},
        {18, 1, {}, {}, 1, [](WalkHarness& h) { EXPECT_EQ(h.state.renderToRAM, 1); }},
        {19, kMatrix, {0x3 << 3, 0}, {}, 2, [](WalkHarness& h) { EXPECT_EQ(rsp(h).modelViewGroups.count, 1); }},
        {20,
         1 << 8 | 4,
         {0, kVertices},
         {},
         2,
         [](WalkHarness& h) {
             EXPECT_EQ(h.state.workload().drawData.positionDeltas.size(), 1u);
             EXPECT_EQ(h.state.workload().drawData.positionDeltas[0], (std::array<float, 3>{1, 2, -20}));
             EXPECT_EQ(rsp(h).vertexWorkloadIndices[4], 0u);
         }},
        {21, 0, {}, {}, 1, [](WalkHarness& h) { EXPECT_EQ(rsp(h).viewportCount, 2); }},
        {22, 0, {}, {}, 1, pushPop([](WalkHarness& h) { return rsp(h).viewportCount; })},
        {23, 0, {}, {}, 1, [](WalkHarness& h) { EXPECT_EQ(rdpOf(h).scissorLevel, 2); }},
        {24, 0, {}, {}, 1, pushPop([](WalkHarness& h) { return rdpOf(h).scissorLevel; })},
        {25, 0, {}, {}, 1, [](WalkHarness& h) { EXPECT_EQ(rsp(h).otherModeCount, 2); }},
        {26, 0, {}, {}, 1, pushPop([](WalkHarness& h) { return rsp(h).otherModeCount; })},
        {27, 0, {}, {}, 1, [](WalkHarness& h) { EXPECT_EQ(rdpOf(h).combineLevel, 2); }},
        {28, 0, {}, {}, 1, pushPop([](WalkHarness& h) { return rdpOf(h).combineLevel; })},
        {29, 0, {}, {}, 1, [](WalkHarness& h) { EXPECT_EQ(rsp(h).projectionCount, 2); }},
        {30, 0, {}, {}, 1, pushPop([](WalkHarness& h) { return rsp(h).projectionCount; })},
        {31, 0, {}, {}, 1, [](WalkHarness& h) { EXPECT_EQ(rdpOf(h).envColorLevel, 2); }},
        {32, 0, {}, {}, 1, pushPop([](WalkHarness& h) { return rdpOf(h).envColorLevel; })},
        {33, 0, {}, {}, 1, [](WalkHarness& h) { EXPECT_EQ(rdpOf(h).blendColorLevel, 2); }},
        {34, 0, {}, {}, 1, pushPop([](WalkHarness& h) { return rdpOf(h).blendColorLevel; })},
        {35, 0, {}, {}, 1, [](WalkHarness& h) { EXPECT_EQ(rdpOf(h).fogColorLevel, 2); }},
        {36, 0, {}, {}, 1, pushPop([](WalkHarness& h) { return rdpOf(h).fogColorLevel; })},
        {37, 0, {}, {}, 1, [](WalkHarness& h) { EXPECT_EQ(rdpOf(h).fillColorLevel, 2); }},
        {38, 0, {}, {}, 1, pushPop([](WalkHarness& h) { return rdpOf(h).fillColorLevel; })},
        {39, 0, {}, {}, 1, [](WalkHarness& h) { EXPECT_EQ(rdpOf(h).primColorLevel, 2); }},
        {40, 0, {}, {}, 1, pushPop([](WalkHarness& h) { return rdpOf(h).primColorLevel; })},
        {41, 0, {}, {}, 1, [](WalkHarness& h) { EXPECT_EQ(rsp(h).geometryModeCount, 2); }},
        {42, 0, {}, {}, 1, pushPop([](WalkHarness& h) { return rsp(h).geometryModeCount; })},
        {43, 2048, {}, {}, 1, [](WalkHarness& h) { EXPECT_EQ(h.state.extendedFactor, 2.0f); }},
        {44, 1, {}, {}, 1, [](WalkHarness& h) { EXPECT_EQ(h.state.extendedRDRAM, 1); }},
        {45, kMatrix, {}, {}, 1, [](WalkHarness& h) { EXPECT_EQ(rsp(h).projectionChanged, 1); }},
        {46, kMatrix, {}, {}, 1, [](WalkHarness& h) { EXPECT_EQ(rsp(h).lightsChanged, 1); }},
        {47, 0, {}, {}, 1, [](WalkHarness& h) { EXPECT_EQ(rsp(h).noN, 1); }},
        {48,
         2,
         {0, kMatrix},
         {},
         2,
         [](WalkHarness& h) {
             EXPECT_EQ(rsp(h).modelViewCount, 2);  // 2 XOR the push bit: load and push
             EXPECT_EQ(rsp(h).modelView(), Float4x4::identity());
         }},
        {49,
         1 | 1 << 1,
         {0x1000, 0x2000},
         {},
         2,
         [](WalkHarness& h) {
             EXPECT_EQ(rsp(h).overrideEnabled[1], 1);
             EXPECT_EQ(rsp(h).overrideArray[1], 0x1000u);
             EXPECT_EQ(rsp(h).overrideBase[1], 0x2000u);
         }},
        {50,
         0x0008FFFC,
         {},
         {},
         1,
         [](WalkHarness& h) {
             EXPECT_EQ(h.state.texcoordPeriod[0], 2.0f);
             EXPECT_EQ(h.state.texcoordPeriod[1], -1.0f);
         }},
        {51, 3, {}, {}, 1, [](WalkHarness& h) { EXPECT_EQ(rdpOf(h).rectAlignMode, 3); }},
        {52, 0xFFFFFFFF, {}, {}, 1, nothing},
        {0x10000D, 0xFFFFFFFF, {}, {}, 1, nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        auto h = harness();
        rdpOf(*h).setColorImage(0, 2, 320, 0x20000);
        // The push of a pop pair first, so the pop has something to undo.
        if (c.number >= 21 && c.number <= 42 && c.number % 2 == 0) {
            const uint32_t push[2] = {kRouted << 24 | (c.number - 1), 0};
            const uint32_t* p = push;
            GBI_Extended::dispatch(&h->state, p);
        }
        if (c.number == 13) rsp(*h).pushTransformGroup(1, true, true, 0, std::array<uint8_t, 12>{}.data(), false, false);
        h->state.pendingAttributes = 0;
        h->put(kCommand, {{kRouted << 24 | c.number, c.w1}, c.second, c.third});
        const uint32_t* command = reinterpret_cast<const uint32_t*>(h->memory.data() + kCommand);
        const uint32_t* start = command;
        GBI_Extended::dispatch(&h->state, command);
        EXPECT_EQ(command, start + 2 * (c.consumed - 1));
        c.check(*h);
    }
}

TEST(ExtendedCommands, RoutingTakesTheOpcodeFromTheFamilyUntilCleared) {
    auto h = harness();
    testing::put(
        *h, kList,
        testing::list({{{kMagic, 0x100000FE}}, {{0xFE000009, 0x3C}}, {{0xFE000000, 0x30000}}, f3dex2::endDisplayList()}));
    h->interpreter->processDisplayList(h->memory.data(), kList);
    EXPECT_EQ(h->state.refreshRate, 60);
    EXPECT_EQ(rdpOf(*h).depthImageAddress, 0u);  // the family's depth-image command is routed away
    testing::put(*h, kList, testing::list({{{kMagic, 0x20000000}}, {{0xFE000000, 0x30000}}, f3dex2::endDisplayList()}));
    h->interpreter->processDisplayList(h->memory.data(), kList);
    EXPECT_EQ(rdpOf(*h).depthImageAddress, 0x30000u);
    EXPECT_EQ(h->state.extendedOpcode, 0);
}

TEST(ExtendedCommands, NumberEightConsumesThreeCommandsInAWalk) {
    auto h = harness();
    testing::put(*h, kList,
                 testing::list({{{kMagic, 0x10000000 | kRouted}},
                                {{kRouted << 24 | 8, 0}},
                                {{0xF7000000, 1}},
                                {{0xF7000000, 2}},
                                rdp::setFillColor(3),
                                f3dex2::endDisplayList()}));
    h->interpreter->processDisplayList(h->memory.data(), kList);
    EXPECT_EQ(rdpOf(*h).fillColor(), 3u);
    EXPECT_EQ(rdpOf(*h).scissorAlign.minX, 0xF700);
}

TEST(ExtendedCommands, TransformGroupsPushedDrawnAndPopped) {
    auto h = harness();
    testing::putMatrix(h->memory, kMatrix + 0x40, Float4x4::identity());
    const uint32_t route = kRouted << 24;
    testing::put(*h, kList,
                 testing::list({{{kMagic, 0x10000000 | kRouted}},
                                rdp::setColorImage(0, 2, 320, 0x20000),
                                f3dex2::viewport(kViewport),
                                {{route | 12, 0x77}},
                                {{3 << 0 | 1 << 1 | 1 << 19, 0}},
                                f3dex2::matrix(kMatrix + 0x40, 4 | 2),
                                {{route | 12, 0x66}},
                                {{1 | 1 << 19, 0}},
                                f3dex2::matrix(kMatrix + 0x40, 2),
                                f3dex2::vertex(kVertices, 1, 0),
                                f3dex2::triangle(0, 0, 0),
                                {{route | 13, 0x101}},
                                {{route | 13, 0x001}},
                                f3dex2::endDisplayList()}));
    h->interpreter->processDisplayList(h->memory.data(), kList);
    const Workload& w = h->state.workload();
    ASSERT_EQ(w.transformGroups.size(), 2u);
    EXPECT_EQ(w.transformGroups[0].id, 0x66u);  // the modelview's group, recorded with the vertices
    EXPECT_EQ(w.transformGroups[1].id, 0x77u);  // the projection's
    EXPECT_EQ(w.drawData.worldGroupIndices, (std::vector<uint32_t>{0}));
    EXPECT_EQ(w.drawData.projectionGroupIndices, (std::vector<uint32_t>{1}));
    EXPECT_EQ(rsp(*h).projectionGroups.count, 1);
    EXPECT_EQ(rsp(*h).modelViewGroups.count, 1);
    // An edit by the modelview's address changes its editable group only.
    testing::put(*h, kList, testing::list({{{route | 19, kMatrix + 0x40}}, {{2 << 3, 0}}, f3dex2::endDisplayList()}));
    h->interpreter->processDisplayList(h->memory.data(), kList);
    // The projection lies at the same address, but a modelview edit reaches
    // the world transforms' groups only.
    EXPECT_EQ(w.transformGroups[0].position, 2);
    EXPECT_EQ(w.transformGroups[0].mode, 0);
    EXPECT_EQ(w.transformGroups[0].id, 0x66u);
    EXPECT_EQ(w.transformGroups[1].position, 0);
}

TEST(ExtendedCommands, OriginsShiftAnF3DEX2ListOnAWideImage) {
    auto h = harness();
    const uint32_t route = kRouted << 24;
    testing::put(*h, kList,
                 testing::list({{{kMagic, 0x10000000 | kRouted}},
                                rdp::setColorImage(0, 2, 320, 0x20000),
                                rdp::setOtherMode(0x00300000, 0),
                                {{route | 4, 1024}},
                                {{0, kViewport}},
                                {{route | 5, 1024 << 14}},
                                {{0x00000000, 0x01400100}},
                                {{route | 3, 512 | 512 << 12}},
                                {{0x00000000, 0x00400040}},
                                f3dex2::endDisplayList()}));
    h->interpreter->processDisplayList(h->memory.data(), kList);
    h->state.flush();
    EXPECT_EQ(rsp(*h).viewports[0].translate[0], 480.0f);  // 160 + the whole width
    EXPECT_EQ(rdpOf(*h).scissor(), FixedRect(0, 0, 1600, 256));
    EXPECT_EQ(rdpOf(*h).scissorRightOrigin(), 1024);
    EXPECT_EQ(testing::dumpLines(h->state.workload(), "draw"),
              "draw 0 tris 2 world 0-0 tiles 0+0 loads 0+0 tex 0/0/0 changed 0x0 rect 640,0-707,67 step 0,0\n");
}

}  // namespace
}  // namespace Vexa
