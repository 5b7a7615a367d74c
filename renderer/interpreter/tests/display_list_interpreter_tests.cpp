#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "display_list_harness.h"
#include "rsp.h"

namespace Vexa {
namespace {

constexpr uint32_t kMemorySize = 0x10000;
constexpr uint32_t kText = testing::WalkHarness::kText;
constexpr uint32_t kData = testing::WalkHarness::kData;
constexpr uint32_t kOtherText = 0x3000;
constexpr uint32_t kList = 0x4000;

// What the handlers saw: "<opcode>@<address>" per command, "x" for routed ones.
std::vector<std::string> g_seen;
int g_familySetups = 0;
int g_taskStarts = 0;
int g_microcodeLoads = 0;
uint8_t* g_base = nullptr;

std::string at(const char* what, uint32_t opcode, const uint32_t* command) {
    char text[48];
    std::snprintf(text, sizeof text, "%s%02X@%X", what, opcode,
                  static_cast<unsigned>(reinterpret_cast<const uint8_t*>(command) - g_base));
    return text;
}
void record(InterpreterState*, const uint32_t*& command) { g_seen.push_back(at("", command[0] >> 24, command)); }
void routed(InterpreterState*, const uint32_t*& command) { g_seen.push_back(at("x", command[0] >> 24, command)); }
// Call (0x06): push unless bit 16 of word 0 is set, then go to word 1.
void call(InterpreterState* state, const uint32_t*& command) {
    record(state, command);
    if (((command[0] >> 16) & 1) == 0) state->pushReturnAddress(command);
    command = reinterpret_cast<const uint32_t*>(state->rdram.base() + state->fromSegmentedMasked(command[1])) - 2;
}
void endList(InterpreterState* state, const uint32_t*& command) {
    record(state, command);
    command = state->popReturnAddress();
}
void family(GBI& gbi) {
    ++g_familySetups;
    gbi.handlers[0x00] = &GBI_F3D::extendedMagic;
    gbi.handlers[0x01] = &record;
    gbi.handlers[0x06] = &call;
    gbi.handlers[0xB8] = &endList;
    gbi.handlers[0xDA] = &record;
    gbi.taskStartHandler = [](InterpreterState*) { ++g_taskStarts; };
    gbi.microcodeLoadHandler = [](InterpreterState*) { ++g_microcodeLoads; };
}

class Walk : public ::testing::Test {
protected:
    Walk() : harness_(kMemorySize, 2, &family) {
        g_base = harness_.memory.data();
        g_seen.clear();
        g_familySetups = g_taskStarts = g_microcodeLoads = 0;
    }
    uint32_t put(uint32_t address, std::initializer_list<testing::Command> commands) {
        return harness_.put(address, commands);
    }
    // One task; returns what it printed.
    std::string task(uint32_t address = kList, uint32_t text = kText) {
        ::testing::internal::CaptureStderr();
        harness_.task(address, text);
        return ::testing::internal::GetCapturedStderr();
    }
    std::vector<std::string> seen(std::initializer_list<std::string> expected) { return expected; }

    testing::WalkHarness harness_;
    testing::WalkState& state_ = harness_.state;
    std::unique_ptr<DisplayListInterpreter>& interpreter_ = harness_.interpreter;
};

constexpr uint32_t kMagic = 0x565861;
constexpr testing::Command kEnd{0xB8000000, 0};

TEST_F(Walk, AListStartingWithTheEndRunsThatOneCommand) {
    put(kList, {kEnd, {0x01000000, 0}});
    EXPECT_EQ(task(), "");
    EXPECT_EQ(g_seen, seen({"B8@4000"}));
    EXPECT_EQ(state_.displayListAddress, kList);
    EXPECT_EQ(state_.displayListCounter, 1u);
}

TEST_F(Walk, CallsThreeDeepReturnInTurn) {
    put(kList, {{0x06000000, 0x4100}, kEnd});
    put(0x4100, {{0x06000000, 0x4200}, kEnd});
    put(0x4200, {{0x06000000, 0x4300}, kEnd});
    put(0x4300, {kEnd});
    task();
    EXPECT_EQ(g_seen, seen({"06@4000", "06@4100", "06@4200", "B8@4300", "B8@4208", "B8@4108", "B8@4008"}));
    EXPECT_TRUE(state_.returnAddresses.empty());
}

TEST_F(Walk, MagicRoutesAnOpcodeUntilCleared) {
    interpreter_->extendedHandler = &routed;
    put(kList, {{0xDA000000, 0},
                {kMagic, 0x100000DA},
                {0xDA000001, 0},
                {0x01000000, 0},
                {kMagic, 0x20000000},
                {0xDA000002, 0},
                kEnd});
    task();
    EXPECT_EQ(g_seen, seen({"DA@4000", "xDA@4010", "01@4018", "DA@4028", "B8@4030"}));
    EXPECT_EQ(state_.extendedOpcode, 0);
}

TEST_F(Walk, RoutingSurvivesFromTaskToTask) {
    interpreter_->extendedHandler = &routed;
    put(kList, {{kMagic, 0x100000DA}, kEnd});
    task();
    put(0x4100, {{0xDA000000, 0}, kEnd});
    task(0x4100);
    EXPECT_EQ(g_seen, seen({"B8@4008", "xDA@4100", "B8@4108"}));
}

TEST_F(Walk, MagicSubCommandsWriteCallAndJump) {
    interpreter_->extendedHandler = &routed;
    state_.rsp->setSegment(3, 0x5000);
    // Sub-command 0 writes 1 at segment 3 + 0x10; 3 calls segment 3 + 0x100; 4 jumps there again.
    put(kList, {{kMagic, 0x03000010}, {kMagic, 0x33000100}, {kMagic, 0x43000100}});
    put(0x5100, {{0x01000000, 0}, kEnd});
    task();
    uint32_t written = 0;
    written = harness_.readWord(0x5010);
    EXPECT_EQ(written, 1u);
    EXPECT_EQ(g_seen, seen({"01@5100", "B8@5108", "01@5100", "B8@5108"}));
}

TEST_F(Walk, MagicOffByOneOrAboveFourDoesNothing) {
    state_.rsp->setSegment(3, 0x5000);
    for (uint32_t word0 : {kMagic - 1, kMagic + 1, kMagic | 0x01000000u}) {
        SCOPED_TRACE(word0);
        g_seen.clear();
        // A command whose word 0 has a different opcode never reaches the magic handler.
        put(kList, {{word0, 0x03000010}, {word0, 0x43000100}, {kMagic, 0x53000100}, kEnd});
        task();
        uint32_t written = 0;
        written = harness_.readWord(0x5010);
        EXPECT_EQ(written, 0u);
        EXPECT_EQ(g_seen.back(), "B8@4018");
    }
}

TEST_F(Walk, SameMicrocodeTwiceIsRecognisedOnceAndStartedTwice) {
    put(kList, {kEnd});
    task();
    task();
    EXPECT_EQ(g_familySetups, 1);
    EXPECT_EQ(g_taskStarts, 2);
    EXPECT_EQ(g_seen.size(), 2u);
}

TEST_F(Walk, LoadingTheCurrentMicrocodeFlushesAndRunsItsHandler) {
    put(kList, {kEnd});
    task();
    interpreter_->selectMicrocode(kText | 0xFF000000, kData, false);
    EXPECT_EQ(state_.flushCount, 1u);
    EXPECT_EQ(g_microcodeLoads, 1);
    EXPECT_EQ(g_familySetups, 1);
    EXPECT_EQ(g_taskStarts, 1);
}

TEST_F(Walk, AnUnknownMicrocodeIsReportedOnceAndItsListsSkipped) {
    put(kList, {kEnd});
    EXPECT_NE(task(kList, kOtherText), "");
    EXPECT_EQ(task(kList, kOtherText), "");
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ(interpreter_->currentGBI, nullptr);
    EXPECT_EQ(state_.displayListCounter, 2u);
}

TEST_F(Walk, RunawayListsEndWithOneMessage) {
    struct Case {
        const char* name;
        uint32_t address;
        std::vector<testing::Command> commands;
        const char* message;
    };
    const Case cases[] = {
        {"self-jump", kList, {{kMagic, 0x40000000 | kList}}, "ran more than 4194304 commands"},
        {"100-deep calls", kList, {{0x06000000, kList}}, "calls deeper than 64 levels"},
        {"list at the end", kMemorySize - 16, {{0x01000000, 0}, {0x01000000, 0}}, "is outside RDRAM"},
        {"jump outside", kList, {{0x06010000, 0xFFFFF8}}, "0xFFFFF8 is outside RDRAM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t address = c.address;
        for (const auto& command : c.commands) address = put(address, {command});
        const std::string printed = task(c.address);
        EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
        EXPECT_TRUE(state_.returnAddresses.empty());
    }
}

}  // namespace
}  // namespace Vexa
