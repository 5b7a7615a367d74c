// The microcode's frame: task start, chunked fetch, dispatch through the entry
// table, the end of the list, the error path and the DMA limits, run through
// the runtime's run_rsp_task.
#include <gtest/gtest.h>

#include <numeric>

#include "kestro/guest_memory.h"
#include "rsp/testing/audio_task.h"

namespace {

using rsp::testing::AudioTaskRunner;
using rsp::testing::kListAddress;
using rsp::testing::kSegmentAddress;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kRecord = 0x80108000u;  // a diagnostic record
constexpr std::uint32_t kDiag = 0x18010000u;    // diag_counter with a 16-byte record
constexpr std::uint32_t kNoOp = 0x00000000u;

Bytes pattern(std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + 7 * i);
    return b;
}

std::uint32_t be32(const Bytes& b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

struct FrameTest : ::testing::Test {
    AudioTaskRunner task;
    // Runs with the diagnostic record cleared first; returns (runs, list bytes left, chunk bytes left).
    std::tuple<std::uint32_t, std::uint32_t, std::uint32_t> record() {
        const Bytes r = task.rdram_bytes(kRecord, 16);
        return {be32(r, 4), be32(r, 8), be32(r, 12)};
    }
};

TEST_F(FrameTest, AnEmptyListEndsAtOnceAndLeavesDmemAlone) {
    const Bytes behind = pattern(0xF80 - 0x2E0, 3);
    task.plant_dmem(0x2E0, behind);
    EXPECT_TRUE(task.run({}));
    EXPECT_EQ(AudioTaskRunner::dmem_bytes(0, 0x2E0), task.segment.bytes());
    EXPECT_EQ(AudioTaskRunner::dmem_bytes(0x2E0, 0xF80 - 0x2E0), behind);
}

TEST_F(FrameTest, ListsAreFetchedInChunksOfEightCommands) {
    const struct { std::size_t commands; } cases[] = {{8}, {9}};
    for (const auto& c : cases) {
        task.plant(kRecord, Bytes(16, 0));
        std::vector<std::pair<std::uint32_t, std::uint32_t>> list(c.commands, {kNoOp, 0});
        list.front() = {kDiag, kRecord};
        list.back() = {kDiag, kRecord};
        ASSERT_TRUE(task.run(list));
        // The last command leaves nothing of the list and nothing of its chunk.
        EXPECT_EQ(record(), std::make_tuple(2u, 0u, 0u)) << c.commands;
    }
    // The first command of 72 bytes sees 64 bytes of the list and 56 of its chunk left.
    task.plant(kRecord, Bytes(16, 0));
    std::vector<std::pair<std::uint32_t, std::uint32_t>> list(9, {kNoOp, 0});
    list.front() = {kDiag, kRecord};
    ASSERT_TRUE(task.run(list));
    EXPECT_EQ(record(), std::make_tuple(1u, 64u, 56u));
}

TEST_F(FrameTest, OnlyTheLowSevenBitsOfTheOpcodeSelectTheEntry) {
    task.plant_dmem(0x600, Bytes(32, 0xFF));
    // 0x82 clears like 0x02, 0x88 sets the buffer parameters like 0x08.
    ASSERT_TRUE(task.run({{0x82000600u, 16}, {0x88FF1234u, 0x56789ABCu}}));
    EXPECT_EQ(AudioTaskRunner::dmem_bytes(0x600, 32), [] {
        Bytes b(32, 0xFF);
        std::fill(b.begin(), b.begin() + 16, 0);
        return b;
    }());
    EXPECT_EQ(AudioTaskRunner::dmem_bytes(0x2E0, 6), (Bytes{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}));
    // With entry 1 pointing at clear_buffer, 0x81 clears too.
    task.segment.set_entry(0x01, 0x1148);
    ASSERT_TRUE(task.run({{0x81000600u, 32}}));
    EXPECT_EQ(AudioTaskRunner::dmem_bytes(0x600, 32), Bytes(32, 0));
}

TEST_F(FrameTest, AnEmptyEntryEndsTheTaskThroughTheErrorPath) {
    task.segment.set_entry(0x1A, 0);
    task.plant_dmem(0x600, Bytes(16, 0xFF));
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const bool ok = task.run({{0x02000600u, 16}, {0x1A000000u, 0}, {0x02000600u, 0}});
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ok);
    EXPECT_NE(out.find("Unhandled jump target 0x1000 in microcode aspMain, coming from [asp_main.cpp:"), std::string::npos)
        << out;
    // Register 1 holds the opcode twice over; 27 and 28 the list after the second command.
    EXPECT_NE(out.find("Register dump: r0  = 00000000 r1  = 00000034"), std::string::npos) << out;
    EXPECT_NE(out.find("r27 = 00000008 r28 = 00104010 r29 = 00000310 r30 = 00000008 r31 = 00001014"), std::string::npos)
        << out;
    EXPECT_NE(err.find("RSP ucode 2 exited unexpectedly. exit_reason: 3\n"), std::string::npos) << err;
    // What ran before stays done.
    EXPECT_EQ(AudioTaskRunner::dmem_bytes(0x600, 16), Bytes(16, 0));
}

TEST_F(FrameTest, DmemAddressesWrapAt4096) {
    const Bytes data = pattern(32, 9);
    task.plant(0x80105000u, data);
    ASSERT_TRUE(task.run({{0x14020FF0u, 0x00105000u}}));  // 32 bytes to 0xFF0
    EXPECT_EQ(AudioTaskRunner::dmem_bytes(0xFF0, 16), Bytes(data.begin(), data.begin() + 16));
    EXPECT_EQ(AudioTaskRunner::dmem_bytes(0x000, 16), Bytes(data.begin() + 16, data.end()));
}

TEST_F(FrameTest, RdramAddressesAreTruncatedToEightBytes) {
    const Bytes data = pattern(16, 1);
    task.plant(0x80105000u, data);
    ASSERT_TRUE(task.run({{0x14010600u, 0x80105007u}}));  // top byte and low bits go
    EXPECT_EQ(AudioTaskRunner::dmem_bytes(0x600, 16), data);
}

TEST_F(FrameTest, AListNotAMultipleOfEightRunsItsLastCommandFromStaleBytes) {
    task.plant_dmem(0x600, Bytes(32, 0xFF));
    // The chunk buffer's old bytes at 0x30C give the second command's w1: 16.
    task.plant_dmem(0x30C, Bytes{0, 0, 0, 16});
    ASSERT_TRUE(task.run({{kNoOp, 0}, {0x02000600u, 0xFFFFFFFFu}}, 12));
    EXPECT_EQ(AudioTaskRunner::dmem_bytes(0x600, 32), [] {
        Bytes b(32, 0xFF);
        std::fill(b.begin(), b.begin() + 16, 0);
        return b;
    }());
}

TEST_F(FrameTest, AnOversizedDataSegmentMovesOnlyTheBytesThatLast) {
    // 0x80000000 bytes from the segment: each DMEM byte ends up with the last
    // one that reaches it, 4096 bytes before the end.
    Bytes last = pattern(0x1000, 5);
    std::fill(last.begin() + 0xFC0, last.end(), 0);  // the task record it overwrites names no list
    task.plant(kSegmentAddress - 0x1000, last);
    EXPECT_TRUE(task.run({{0x02000600u, 16}}, 8, 0x7FFFFFFFu));
    // The task record itself lies at the start of those bytes.
    const Bytes record = task.rdram_bytes(rsp::testing::kTaskAddress, 64);
    std::copy(record.begin(), record.end(), last.begin());
    EXPECT_EQ(AudioTaskRunner::dmem_bytes(0, 0x1000), last);
    // A size word of 0xFFFFFFFF copies nothing and the list runs.
    task.plant_dmem(0x600, Bytes(16, 0xFF));
    EXPECT_TRUE(task.run({{0x02000600u, 16}}, 8, 0xFFFFFFFFu));
    EXPECT_EQ(AudioTaskRunner::dmem_bytes(0x600, 16), Bytes(16, 0));
}

}  // namespace
