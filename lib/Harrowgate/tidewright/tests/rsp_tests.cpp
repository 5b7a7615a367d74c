#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "kestro/guest_memory.h"
#include "tidewright/graphics_actions.h"
#include "tidewright/rsp.h"

using tidewright::OSTask;

namespace {

constexpr std::uint32_t kTaskAddress = 0x80310000;
// The game's data pointer carries segment bits that the load masks off.
constexpr std::uint32_t kUcodeData = 0x80200008 | 0x7;
constexpr std::uint32_t kUcodeDataPhysical = 0x00200008;
constexpr std::uint32_t kUcodeText = 0x80123450;

// What the fake microcode saw.
struct UcodeCall {
    int calls = 0;
    std::uint8_t* rdram = nullptr;
    std::uint32_t ucode_address = 0;
    std::vector<std::uint8_t> dmem;
};
UcodeCall g_call;
std::uint32_t g_exit_reason = tidewright::kRspExitBroke;
std::optional<OSTask> g_looked_up;  // what the lookup was shown

std::uint32_t fake_ucode(std::uint8_t* rdram, std::uint32_t ucode_address) {
    ++g_call.calls;
    g_call.rdram = rdram;
    g_call.ucode_address = ucode_address;
    g_call.dmem.assign(tidewright::rsp_dmem(), tidewright::rsp_dmem() + tidewright::kRspDmemSize);
    return g_exit_reason;
}

tidewright::RspUcodeFunc* audio_only_lookup(const OSTask* task) {
    g_looked_up = *task;
    return task->type() == tidewright::kAudioTask ? fake_ucode : nullptr;
}

class RspTask : public testing::Test {
protected:
    void SetUp() override {
        rdram = kestro::reserve_guest_memory();
        ASSERT_NE(rdram, nullptr);
        g_call = {};
        g_exit_reason = tidewright::kRspExitBroke;
        g_looked_up.reset();
        tidewright::set_rsp_microcode_lookup(audio_only_lookup);
        std::memset(tidewright::rsp_dmem(), 0xCD, tidewright::kRspDmemSize);
        for (std::uint32_t i = 0; i < 0x1000; i += 4) {
            kestro::write_u32(rdram, 0x80200000 + i, 0xA0000000u + i);
        }
    }

    // Writes a task record into guest memory and returns its address.
    std::uint32_t task_in_memory(std::uint32_t type) {
        for (std::uint32_t i = 0; i < 16; ++i) kestro::write_u32(rdram, kTaskAddress + 4 * i, 0x1000u + i);
        kestro::write_u32(rdram, kTaskAddress + 0x00, type);
        kestro::write_u32(rdram, kTaskAddress + 0x10, kUcodeText);
        kestro::write_u32(rdram, kTaskAddress + 0x18, kUcodeData);
        return kTaskAddress;
    }

    std::uint8_t* rdram = nullptr;
};

}  // namespace

TEST_F(RspTask, AnAudioTaskRunsWithTheTaskAndTheMicrocodeDataInDmem) {
    const std::uint32_t task = task_in_memory(tidewright::kAudioTask);
    ASSERT_TRUE(tidewright::run_rsp_task(rdram, task));

    ASSERT_EQ(g_call.calls, 1);
    ASSERT_TRUE(g_looked_up.has_value());
    for (std::uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(g_looked_up->words[i], kestro::read_u32(rdram, kTaskAddress + 4 * i)) << i;
    EXPECT_EQ(g_call.rdram, rdram);
    EXPECT_EQ(g_call.ucode_address, kUcodeText);
    const std::vector<std::uint8_t>& dmem = g_call.dmem;
    // Offsets 0 to 0xF7F: the microcode data, read in guest byte order as the
    // microcode does (address XOR 3).
    for (std::uint32_t off = 0; off < tidewright::kRspDmemDataSize; ++off) {
        ASSERT_EQ(dmem[off ^ 3u], kestro::read_u8(rdram, 0x80000000u + kUcodeDataPhysical + off)) << off;
    }
    // 0xF80 to 0xFBF: left as they were.
    for (std::uint32_t off = 0xF80; off < 0xFC0; ++off) ASSERT_EQ(dmem[off], 0xCD) << off;
    // The last 64 bytes: the task record, word for word.
    for (std::uint32_t i = 0; i < 16; ++i) {
        std::uint32_t word;
        std::memcpy(&word, dmem.data() + tidewright::kRspDmemTaskOffset + 4 * i, 4);
        EXPECT_EQ(word, kestro::read_u32(rdram, kTaskAddress + 4 * i)) << i;
    }
}

TEST_F(RspTask, ATaskWithoutMicrocodeIsReportedAndLeavesDmemAlone) {
    const std::uint32_t task = task_in_memory(7);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(tidewright::run_rsp_task(rdram, task));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "No registered RSP ucode for 7 (returned `nullptr`)\n");
    EXPECT_EQ(g_call.calls, 0);
    for (std::size_t off = 0; off < tidewright::kRspDmemSize; ++off) ASSERT_EQ(tidewright::rsp_dmem()[off], 0xCD);
}

TEST_F(RspTask, AMicrocodeThatDoesNotEndAtItsBreakFailsTheTask) {
    g_exit_reason = 0;
    const std::uint32_t task = task_in_memory(tidewright::kAudioTask);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(tidewright::run_rsp_task(rdram, task));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "RSP ucode 2 exited unexpectedly. exit_reason: 0\n");
    EXPECT_EQ(g_call.calls, 1);
}

TEST_F(RspTask, ARecordOutsideGuestMemoryOrOffItsWordsIsNotRead) {
    task_in_memory(tidewright::kAudioTask);
    for (const std::uint32_t task :
         {0x00001000u, 0x80000000u + static_cast<std::uint32_t>(kestro::kGuestWindow) - 32u, kTaskAddress + 2}) {
        SCOPED_TRACE(task);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(tidewright::run_rsp_task(rdram, task));
        EXPECT_NE(testing::internal::GetCapturedStderr().find("is not word-aligned inside guest memory"), std::string::npos);
        EXPECT_EQ(g_call.calls, 0);
        EXPECT_FALSE(g_looked_up.has_value());
    }
}

TEST(RspTables, TheReciprocalTableHoldsTheKnownEntries) {
    tidewright::rsp_init_tables();
    const auto& t = tidewright::rsp_reciprocal_table();
    EXPECT_EQ(t[0], 0xFFFF);
    EXPECT_EQ(t[1], 0xFF00);
    EXPECT_EQ(t[2], 0xFE01);
    EXPECT_EQ(t[3], 0xFD04);
    EXPECT_EQ(t[511], 0x0040);
    // Every other entry is 1 / (1 + k/512) with its leading 1 implicit:
    // (0x10000 + entry) * (512 + k) stays within one step of 2^26.
    for (std::uint64_t k = 1; k < 512; ++k) {
        const std::uint64_t product = (0x10000u + t[k]) * (512 + k);
        EXPECT_LE(product, (1ull << 26) + 512 + k) << k;
        EXPECT_GE(product + 512 + k, 1ull << 26) << k;
    }
}

TEST(RspTables, TheReciprocalSquareRootTableHoldsTheKnownEntries) {
    tidewright::rsp_init_tables();
    const auto& t = tidewright::rsp_inverse_sqrt_table();
    EXPECT_EQ(t[0], 0x6A09);
    EXPECT_EQ(t[1], 0xFFFF);
    EXPECT_EQ(t[2], 0x6955);
    EXPECT_EQ(t[3], 0xFF00);
    EXPECT_EQ(t[511], 0x6A64);
    // Each entry is the top 16 bits below the implicit one of b, the smallest
    // b >= 2^17 with a * (b + 1)^2 >= 2^44, where a is the mantissa (halved for
    // odd entries): one of the two b that the entry stands for must be it.
    for (std::uint64_t i = 0; i < 512; ++i) {
        const std::uint64_t a = (512 + i) >> (i & 1);
        const auto is_smallest = [&](std::uint64_t b) {
            const bool reaches = a * (b + 1) * (b + 1) >= (1ull << 44);
            const bool previous_reaches = b > (1ull << 17) && a * b * b >= (1ull << 44);
            return reaches && !previous_reaches;
        };
        const std::uint64_t b = (0x10000ull + t[i]) << 1;
        EXPECT_TRUE(is_smallest(b) || is_smallest(b + 1)) << i;
    }
}

TEST(RspCallbacksRecord, TheRuntimesEntriesAreTheTablesAndTheTaskRunner) {
    EXPECT_EQ(tidewright::default_rsp_callbacks().init, &tidewright::rsp_init_tables);
    EXPECT_EQ(tidewright::default_rsp_callbacks().run_task, &tidewright::run_rsp_task);
}
