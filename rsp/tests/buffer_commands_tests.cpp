// The commands that clear, move, copy, interleave, load and save, as DMEM and
// RDRAM bytes after a task.
#include <gtest/gtest.h>

#include <functional>

#include "rsp/testing/audio_task.h"

namespace {

using rsp::testing::AudioTaskRunner;
using Bytes = std::vector<std::uint8_t>;
using List = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

constexpr std::uint32_t kRam = 0x80106000u;      // guest address of RDRAM test data
constexpr std::uint32_t kRamPhys = 0x00106000u;  // as commands carry it

Bytes pattern(std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + 13 * i + 1);
    return b;
}

// The work area at task start: 0x400-0xBFF holds a pattern.
const Bytes kWork = pattern(0x800, 0x40);
Bytes work(std::uint32_t at, std::uint32_t n) {
    return Bytes(kWork.begin() + (at - 0x400), kWork.begin() + (at - 0x400 + n));
}
Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct Case {
    const char* name;
    List list;
    std::uint32_t dmem;  // the DMEM range checked
    Bytes expected;
};

TEST(BufferCommands, EachLeavesItsBytes) {
    AudioTaskRunner task;
    const Bytes ram = pattern(4096, 0x90);
    const Case cases[] = {
        {"clear of 0 bytes", {{0x02000400, 0}}, 0x400, work(0x400, 16)},
        {"clear of 1 byte clears 16", {{0x02000401, 1}}, 0x400, concat({work(0x400, 1), Bytes(16, 0), work(0x411, 15)})},
        {"clear of 33 bytes clears 48", {{0x02000400, 33}}, 0x400, concat({Bytes(48, 0), work(0x430, 16)})},
        {"set_buffer ignores its flags", {{0x08FF0123, 0x04560789}}, 0x2E0, Bytes{0x01, 0x23, 0x04, 0x56, 0x07, 0x89}},
        {"dmem_move of 0 bytes", {{0x0A000400, 0x05000000}}, 0x500, work(0x500, 16)},
        {"dmem_move of 1 byte moves 16", {{0x0A000400, 0x05000001}}, 0x500, concat({work(0x400, 16), work(0x510, 16)})},
        {"dmem_move upward by 8 copies block by block",
         {{0x0A000400, 0x04080020}},
         0x400,
         concat({work(0x400, 8), work(0x400, 16), work(0x408, 8), work(0x418, 8), work(0x428, 8)})},
        {"set_loop keeps 24 bits", {{0x0F000000, 0x80123456}}, 0x2F0, Bytes{0x00, 0x12, 0x34, 0x56}},
        {"load_buffer of 0 bytes", {{0x14000400, kRamPhys}}, 0x400, work(0x400, 16)},
        {"load_buffer of 0xFF x 16", {{0x14FF0400, kRamPhys}}, 0x400, Bytes(ram.begin(), ram.begin() + 4080)},
        {"load_adpcm_book moves exactly its bytes",
         {{0x0B000014, kRamPhys}},
         0x340,
         concat({Bytes(ram.begin(), ram.begin() + 20)})},
        {"interleave of 0 writes four pairs",
         {{0x0D000800, 0x04000480}},
         0x800,
         concat({work(0x400, 2), work(0x480, 2), work(0x402, 2), work(0x482, 2), work(0x404, 2), work(0x484, 2),
                 work(0x406, 2), work(0x486, 2), work(0x810, 16)})},
        {"take_even_samples",
         {{0x11000008, 0x04000800}},
         0x800,
         concat({work(0x400, 2), work(0x404, 2), work(0x408, 2), work(0x40C, 2), work(0x410, 2), work(0x414, 2),
                 work(0x418, 2), work(0x41C, 2), work(0x810, 16)})},
        {"duplicate of 0 writes once", {{0x09000400, 0x08000000}}, 0x800, concat({work(0x400, 128), work(0x880, 16)})},
        {"duplicate three times",
         {{0x09030400, 0x08000000}},
         0x800,
         concat({work(0x400, 128), work(0x400, 128), work(0x400, 128), work(0x980, 16)})},
        {"copy_blocks replicates the first block",
         {{0x10030400, 0x04800080}},
         0x400,
         concat({work(0x400, 128), work(0x400, 128), work(0x400, 128), work(0x400, 128), work(0x600, 16)})},
        {"no_op", {{0x00000000, 0}}, 0x400, work(0x400, 64)},
    };
    for (const Case& c : cases) {
        task.plant_dmem(0x400, kWork);
        task.plant(kRam, ram);
        ASSERT_TRUE(task.run(c.list)) << c.name;
        EXPECT_EQ(AudioTaskRunner::dmem_bytes(c.dmem, static_cast<std::uint32_t>(c.expected.size())), c.expected) << c.name;
    }
}

TEST(BufferCommands, SaveBufferWritesExactlyItsBytesToRdram) {
    AudioTaskRunner task;
    const struct {
        std::uint32_t w0;
        std::uint32_t bytes;
    } cases[] = {{0x15000400, 0}, {0x15020400, 32}, {0x15FF0400, 4080}};
    for (const auto& c : cases) {
        task.plant_dmem(0x400, kWork);
        task.plant(kRam, Bytes(4096, 0xEE));
        ASSERT_TRUE(task.run({{c.w0, kRamPhys | 0x80000003u}}));
        const Bytes after = task.rdram_bytes(kRam, 4096);
        for (std::uint32_t i = 0; i < 4096; ++i) {
            const std::uint8_t expected =
                i < c.bytes ? (i < 0x800 ? kWork[i] : AudioTaskRunner::dmem_bytes(0x400 + i, 1)[0]) : 0xEE;
            ASSERT_EQ(after[i], expected) << c.bytes << " byte " << i;
        }
    }
}

TEST(BufferCommands, TheDiagnosticCounterCountsInItsRecord) {
    AudioTaskRunner task;
    constexpr std::uint32_t kRecord = 0x80107000u;
    task.plant(kRecord, Bytes{0xAA, 0xBB, 0, 0, 0, 0, 0, 41, 0, 0, 0, 0, 0, 0, 0, 0, 0x77, 0x77});
    ASSERT_TRUE(task.run({{0x00000000, 0}, {0x18011234, 0x00107000}, {0x00000000, 0}}));
    EXPECT_EQ(task.rdram_bytes(kRecord, 18), (Bytes{0x12, 0x34, 0, 0, 0, 0, 0, 42, 0, 0, 0, 8, 0, 0, 0, 8, 0x77, 0x77}));
}

}  // namespace
