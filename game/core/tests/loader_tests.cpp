// The loader on console threads with the runtime's real PI DMA over a
// synthetic ROM, and the unpacking of compressed blocks on a plain fixture.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "cmpr_encoder.h"
#include "game/core/fault.h"
#include "game/core/functions.h"
#include "game/core/heap.h"
#include "game/core/loader.h"
#include "game/gfx/debug.h"
#include "game/os_bridges.h"
#include "game/testing/fixture.h"
#include "game/testing/threaded_fixture.h"
#include "kestro/pi_dma.h"
#include "kestro/rom.h"

namespace game::core {
namespace {

using testing::GuestFixture;
using testing::ThreadedFixture;
using Bytes = std::vector<u8>;

constexpr GuestAddr kMain = 0x80300000u, kMainEntry = 0x80380000u, kMainStack = 0x80320000u;
constexpr GuestAddr kDest = 0x80500000u;

Bytes pattern(std::size_t n, u32 seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (u8& x : b) x = static_cast<u8>(rng());
    return b;
}

using cmprtest::structured;

struct LoaderTest : ::testing::Test {
    ThreadedFixture fx;
    Guest& g = fx.guest();
    Bytes rom = Bytes(0x40000, 0);
    std::vector<u32> transfers;  // the length of every PI transfer

    LoaderTest() {
        fx.enter(section0_functions());
        fx.fake(gfx::fn::debug_register_queue);
        fx.fake_raw(os::fn::pi_start_dma.vram, [this](Guest& c) {
            transfers.push_back(c.read_u32(static_cast<u32>(c.ctx->r[kestro::kSp]) + 0x14));
            kestro::osPiStartDma_kestro(c.rdram, c.ctx);
        });
        fx.call(fn::heap_init);
    }
    ~LoaderTest() override { kestro::set_rom_image({}); }

    void place(u32 at, const Bytes& bytes) { std::copy(bytes.begin(), bytes.end(), rom.begin() + at); }
    void publish() { kestro::set_rom_image(Bytes(rom)); }

    // Starts the loader as the system start-up does, then runs the body on a
    // main thread that parks when it returns.
    void run(std::function<void(Guest&)> body, s32 priority = 10) {
        publish();
        fx.fake_raw(kMainEntry, [this, body](Guest& c) {
            c.call(fn::start_loader_thread);
            body(c);
            fx.park();
        });
        fx.start_thread(kMain, 3, kMainEntry, 0, kMainStack, priority);
        ASSERT_TRUE(fx.wait_parked());
    }
};

TEST_F(LoaderTest, ShortAndLongUncompressedBlocksArriveInTheirTransfers) {
    const Bytes small = pattern(12, 1), large = pattern(20000, 2);
    place(0x1000, small);
    place(0x2001, large);
    run([](Guest& c) {
        c.call(fn::rom_read, kDest, 0x1000u, 12u);
        c.call(fn::rom_read, kDest + 0x100, 0x2001u, 20000u);
    });
    EXPECT_EQ(transfers, (std::vector<u32>{12, 16, 4096, 4096, 4096, 4096, 3616}));
    EXPECT_EQ(fx.bytes(kDest, 12), small);
    EXPECT_EQ(fx.bytes(kDest + 0x100, 20000), large);
    EXPECT_TRUE(fx.end());
}

TEST_F(LoaderTest, ACompressedBlockIsUnpackedIntoTheDestinationAndItsHeapBufferFreed) {
    const Bytes data = structured(9000, 3);
    const Bytes packed = cmprtest::compress(data);
    place(0x4000, packed);
    u32 free_before = 0, free_after = 0;
    run([&](Guest& c) {
        free_before = c.call(fn::heap_free_bytes);
        c.call(fn::rom_read, kDest, 0x4000u, static_cast<u32>(data.size()));
        free_after = c.call(fn::heap_free_bytes);
    });
    EXPECT_EQ(fx.bytes(kDest, static_cast<u32>(data.size())), data);
    EXPECT_EQ(free_after, free_before);
    ASSERT_GE(transfers.size(), 2u);
    EXPECT_EQ(transfers[0], 16u);
    u32 body = 0;
    for (std::size_t i = 1; i < transfers.size(); ++i) body += transfers[i];
    EXPECT_EQ(body, packed.size());
    EXPECT_TRUE(fx.end());
}

// The block arrives whole, its 16-byte header with it: the unpacking reads the
// sizes and offsets there.
TEST_F(LoaderTest, ACallersBufferTakesTheCompressedBlockAndIsKept) {
    const Bytes data = structured(3000, 4);
    const Bytes packed = cmprtest::compress(data);
    place(0x6000, packed);
    constexpr GuestAddr kBuffer = 0x80600000u;
    u32 used_before = 0, used_after = 0;
    run([&](Guest& c) {
        GuestFrame frame(c, 0x90);
        const GuestAddr request = frame.at(0x20), reply = frame.at(0x68);
        c.call(os::fn::create_message_queue, reply, frame.at(0x80), 1);
        used_before = c.call(fn::heap_used_bytes);
        c.call(fn::rom_read_async, request, kDest, 0x6000u, static_cast<u32>(data.size()), kBuffer, reply, 0x55u);
        GuestFrame slot(c, 0x10);
        c.call(os::fn::recv_message, reply, slot.at(0), os::kBlock);
        EXPECT_EQ(c.read_u32(slot.at(0)), 0x55u);
        used_after = c.call(fn::heap_used_bytes);
    });
    EXPECT_EQ(fx.bytes(kDest, static_cast<u32>(data.size())), data);
    EXPECT_EQ(fx.bytes(kBuffer, static_cast<u32>(packed.size())), packed) << "from the block's start, header and all";
    EXPECT_EQ(used_after, used_before) << "no heap block was taken";
    EXPECT_TRUE(fx.end());
}

TEST_F(LoaderTest, SegmentedReadsGoThroughTheSegmentTable) {
    const Bytes data = pattern(40, 5);
    place(0x3100, data);
    g.write_u32(kSegmentBases + 4 * 5, 0x3000u);
    run([](Guest& c) { c.call(fn::rom_read_segmented, kDest, 0x25000100u, 40u); });
    EXPECT_EQ(fx.bytes(kDest, 40), data);
    EXPECT_TRUE(fx.end());
}

// Ten callers queue their requests before the loader takes any.
TEST_F(LoaderTest, TenCallersWaitAtOnceAndAllAreServed) {
    constexpr GuestAddr kCallers = 0x80310000u, kCallerEntry = 0x80380100u, kDone = 0x80340000u;
    const Bytes data = structured(5000, 6);
    place(0x8000, cmprtest::compress(data));
    s32 most_waiting = 0;
    fx.fake_raw(kCallerEntry, [](Guest& c) {
        const u32 k = static_cast<u32>(c.ctx->r[kestro::kA0]);
        c.call(fn::rom_read, kDest + 0x2000 * k, 0x8000u, 5000u);
        c.call(os::fn::send_message, kDone, k, os::kBlock);
    });
    run([&](Guest& c) {
        c.call(os::fn::create_message_queue, kDone, kDone + 0x20, 10);
        // The loader is held back below main until every caller has asked.
        c.call(os::fn::set_thread_priority, kLoaderThread, 5);
        for (u32 k = 0; k < 10; ++k) {
            const GuestAddr t = kCallers + 0x200 * k;
            c.call(os::fn::create_thread, t, static_cast<s32>(30 + k), kCallerEntry, k, 0x80360000u + 0x1000 * k, 20);
            c.call(os::fn::start_thread, t);
        }
        most_waiting = c.view<os::GuestMessageQueue>(kLoadRequestQueue).valid_count();
        c.call(os::fn::set_thread_priority, kLoaderThread, kLoaderThreadPriority);
        for (u32 k = 0; k < 10; ++k) c.call(os::fn::recv_message, kDone, 0u, os::kBlock);
    });
    EXPECT_EQ(most_waiting, 10);
    for (u32 k = 0; k < 10; ++k) EXPECT_EQ(fx.bytes(kDest + 0x2000 * k, 5000), data) << k;
    EXPECT_TRUE(fx.end());
}

TEST_F(LoaderTest, WithNoHeapBlockForCompressedDataTheGameStopsAndSaysSo) {
    place(0x9000, cmprtest::compress(structured(2000, 7)));
    auto& stats = fx.fake(fn::heap_record_stats);
    fx.fake(fn::heap_alloc_low).returns(0u);
    constexpr GuestAddr kWatcher = 0x80310000u, kWatcherEntry = 0x80380200u;
    fx.fake_raw(kWatcherEntry, [this](Guest&) { fx.park(); });  // runs once everyone else waits
    ::testing::internal::CaptureStderr();
    publish();
    fx.fake_raw(kMainEntry, [](Guest& c) {
        c.call(os::fn::create_thread, kWatcher, 40, kWatcherEntry, 0u, 0x80370000u, 1);
        c.call(os::fn::start_thread, kWatcher);
        c.call(fn::start_loader_thread);
        c.call(fn::rom_read, kDest, 0x9000u, 2000u);
    });
    fx.start_thread(kMain, 3, kMainEntry, 0, kMainStack, 10);
    ASSERT_TRUE(fx.wait_parked());
    const std::string err = ::testing::internal::GetCapturedStderr();
    const u32 length = g.read_u32(kDest + 4) + 16;
    EXPECT_EQ(stats.calls(), (std::vector<std::tuple<u32, u32>>{{0u, length}}));
    EXPECT_EQ(g.get(var::error_state), kErrorAssertion);
    EXPECT_NE(err.find("ran out of memory reading ROM address 0x00009000"), std::string::npos) << err;
    EXPECT_TRUE(fx.end());
}

// --- unpacking ----------------------------------------------------------------------

constexpr GuestAddr kPacked = 0x80400000u, kOut = 0x80200000u;

struct CmprTest : ::testing::Test {
    GuestFixture fx;
    Guest& g = fx.guest();
    CmprTest() { fx.enter(section0_functions()); }
    Bytes unpack(const Bytes& block, u32 size, u8 around = 0xEE) {
        fx.plant_bytes(kPacked, block);
        fx.plant_bytes(kOut, Bytes(size + 8, around));
        fx.call(fn::cmpr_decompress, kPacked, kOut);
        return fx.bytes(kOut, size);
    }
};

TEST_F(CmprTest, RoundTripsOverRandomAndStructuredData) {
    const Bytes inputs[] = {pattern(1, 8), pattern(777, 9), structured(100000, 10), Bytes(5000, 0x41), structured(17, 11)};
    for (const Bytes& data : inputs) {
        const u32 size = static_cast<u32>(data.size());
        EXPECT_EQ(unpack(cmprtest::compress(data), size), data) << size;
        EXPECT_EQ(fx.bytes(kOut + size, 8), Bytes(8, 0xEE)) << "nothing past the end";
    }
}

// Hand-made blocks: control words and back-references, literals apart.
Bytes words(std::initializer_list<u32> ws) {
    Bytes b;
    for (u32 w : ws) cmprtest::put16(b, w);
    return b;
}

TEST_F(CmprTest, ADistanceOneBackReferenceRepeatsTheLastByte) {
    // A literal, then 18 bytes from one back: 19 copies of the literal.
    EXPECT_EQ(unpack(cmprtest::block(words({0x8000, 0xF000}), {0x7A}, 19), 19), Bytes(19, 0x7A));
}

TEST_F(CmprTest, TheSeventeenthTokenTakesItsFlagFromTheSecondControlWord) {
    // Sixteen literals, then a back-reference of 3 from 16 back, decided by
    // the second word's top bit (0); a stray literal flag there would read 'q'.
    Bytes literals;
    for (u8 k = 0; k < 16; ++k) literals.push_back(static_cast<u8>('a' + k));
    literals.push_back('q');
    const Bytes got = unpack(cmprtest::block(words({0xFFFF, 0x0000, 0x000F}), literals, 19), 19);
    EXPECT_EQ(std::string(got.begin(), got.end()), "abcdefghijklmnopabc");
}

TEST_F(CmprTest, ALastTokenReachingPastTheEndIsCut) {
    // A literal and a back-reference of 18 where only 5 bytes remain.
    EXPECT_EQ(unpack(cmprtest::block(words({0x8000, 0xF000}), {0x11}, 6), 6), Bytes(6, 0x11));
    EXPECT_EQ(fx.bytes(kOut + 6, 8), Bytes(8, 0xEE));
}

TEST_F(CmprTest, ABlockStopsWhereItsInputEndsOrAReferenceReachesBeforeTheStart) {
    // Two literals announced, one present: the second would come from past the block.
    EXPECT_EQ(unpack(cmprtest::block(words({0xC000}), {0x22}, 4), 4), (Bytes{0x22, 0xEE, 0xEE, 0xEE}));
    // A back-reference 2 back after a single byte.
    EXPECT_EQ(unpack(cmprtest::block(words({0x8000, 0x0001}), {0x33}, 4), 4), (Bytes{0x33, 0xEE, 0xEE, 0xEE}));
}

TEST_F(CmprTest, AnOutputThatWouldLeaveRamIsRefused) {
    Bytes block = cmprtest::compress(Bytes(64, 1));
    fx.plant_bytes(kPacked, block);
    ::testing::internal::CaptureStderr();
    fx.call(fn::cmpr_decompress, kPacked, 0x807FFFE0u);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("outside RAM"), std::string::npos) << err;
    EXPECT_EQ(fx.bytes(0x807FFFE0u, 32), Bytes(32, 0));
}

}  // namespace
}  // namespace game::core
