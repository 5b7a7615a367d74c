// Save data and the EEPROM manager. The small routines and the manager's block
// logic run against a model EEPROM at the bridges' vrams; the end-to-end
// scenarios run the save code on console threads with the runtime's real
// EEPROM bridges, its save buffer and a save file in a temporary app folder.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "game/core/functions.h"
#include "game/core/input.h"
#include "game/gfx/functions.h"
#include "game/gfx/time.h"
#include "game/os_bridges.h"
#include "game/sound/lifecycle.h"
#include "game/testing/fixture.h"
#include "game/testing/threaded_fixture.h"
#include "kestro/app_folder.h"
#include "kestro/runtime_state.h"
#include "kestro/saves.h"
#include "tidewright/external_messages.h"
#include "tidewright/threads.h"
#include "velmoran_test/files.h"

namespace game::core {
namespace {

using testing::GuestFixture;
using testing::ThreadedFixture;
namespace fs = std::filesystem;

constexpr GuestAddr kTokenQueue = kControllerManager + ControllerManager::serial_token_queue_offset;
constexpr GuestAddr kTokenSlot = 0x8010DF80u;  // inside the controller manager record
constexpr u32 kToken = 0x8010DAA0u;            // the serial queue, as the token
constexpr u64 kClockRateValue = 46875000;
constexpr u64 kTicks15ms = 703125;
constexpr GuestAddr kImageIn = 0x80300000u;  // a client's 2048-byte buffer
constexpr GuestAddr kImageOut = 0x80301000u;
constexpr GuestAddr kScratch = 0x80302000u;

using Bytes = std::vector<u8>;

u16 checksum_of(const Bytes& data, std::size_t from, std::size_t count) {
    u32 c = 0;
    for (std::size_t i = 0; i < count; ++i) {
        c ^= data[from + i];
        c = ((c << 1) | (c >> 15)) & 0xFFFF;
    }
    return static_cast<u16>(c);
}

// An EEPROM image of two copies of `block` (1018 bytes), checksums and markers,
// in the console's byte order.
Bytes image_of(const Bytes& block) {
    Bytes image(2048, 0);
    for (std::size_t copy = 0; copy < 2; ++copy) {
        const std::size_t base = 1024 * copy;
        std::copy(block.begin(), block.end(), image.begin() + static_cast<std::ptrdiff_t>(base));
        const u16 c = checksum_of(image, base, 1018);
        image[base + 0x3FA] = static_cast<u8>(c >> 8);
        image[base + 0x3FB] = static_cast<u8>(c);
        image[base + 0x3FC] = 0x81;
        image[base + 0x3FD] = 0x31;
        image[base + 0x3FE] = 0x75;
        image[base + 0x3FF] = 0x31;
    }
    return image;
}

Bytes pattern(std::size_t n, u32 seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<u8>(seed * 31 + i * 7 + (i >> 8));
    return b;
}

// The game's data that the save code reads: block counts, the clock rate and
// the sound option table.
void plant_rom_data(GuestFixture& fx) {
    Guest& g = fx.guest();
    for (u32 type = 0; type < 3; ++type) g.write_u16(kEepromBlockCounts + 2 * type, type == 0 ? 0 : type == 1 ? 64 : 256);
    g.set(gfx::kClockRate, kClockRateValue);
    for (u32 i = 0; i < 4; ++i) g.write_u32(kSoundOptionModes + 4 * i, 0x11u * (i + 1));
}

bool enter_game(GuestFixture& fx) {
    fx.enter(section0_functions());
    fx.enter(gfx::section0_functions());
    return true;
}

// --- the save data's small routines -------------------------------------------------------

struct SaveDataTest : ::testing::Test {
    GuestFixture fx;
    Guest& g = fx.guest();
    SaveDataTest() {
        fx.enter(section0_functions());
        fx.enter(gfx::section0_functions());
        plant_rom_data(fx);
    }
};

TEST_F(SaveDataTest, ChecksumRotatesEachByteIn) {
    struct Case {
        Bytes head;
        u16 sum;
    };
    // "abc" alone sums to 0x0246; 1015 more zero bytes rotate it 1015 times.
    const u16 abc = static_cast<u16>(((0x0246u << 7) | (0x0246u >> 9)) & 0xFFFFu);
    for (const Case& c : {Case{{}, 0}, Case{{0x80}, 0x0002}, Case{{'a', 'b', 'c'}, abc}}) {
        fx.plant_bytes(kScratch, Bytes(1024, 0));
        fx.plant_bytes(kScratch, c.head);
        EXPECT_EQ(fx.call(fn::save_checksum, kScratch), c.sum) << c.head.size();
    }
    EXPECT_EQ(checksum_of(Bytes{'a', 'b', 'c'}, 0, 3), 0x0246);
    // Only 1018 bytes count.
    fx.plant_bytes(kScratch, Bytes(1018, 0));
    fx.plant_bytes(kScratch + 1018, {0xFF, 0xFF});
    EXPECT_EQ(fx.call(fn::save_checksum, kScratch), 0);
}

TEST_F(SaveDataTest, SoundOptionPassesItsModeAndTakesTheTopTwoBits) {
    auto& mode = fx.fake(sound::fn::sound_set_output_mode);
    g.write_u8(var::save_options.addr, 0x3F);
    fx.call(fn::set_sound_output_option, 3u);
    EXPECT_EQ(g.read_u8(var::save_options.addr), 0xFF);
    fx.call(fn::set_sound_output_option, 1u);
    EXPECT_EQ(g.read_u8(var::save_options.addr), 0x7F);
    EXPECT_EQ(mode.calls(), (std::vector<std::tuple<u32>>{{0x44u}, {0x22u}}));
}

TEST_F(SaveDataTest, PackAndUnpackMoveLowBytesForTheirCountOnly) {
    for (s32 count : {-1, 0, 1, 6}) {
        for (u32 k = 0; k < 8; ++k) g.write_u16(kScratch + 2 * k, static_cast<u16>(0x1200 + k));
        fx.plant_bytes(kScratch + 0x40, Bytes(8, 0xEE));
        fx.call(fn::pack_u16_to_u8, kScratch + 0x40, kScratch, count);
        for (u32 k = 0; k < 8; ++k)
            EXPECT_EQ(g.read_u8(kScratch + 0x40 + k), static_cast<s32>(k) < count ? 0x00 + k : 0xEE) << count;
        fx.plant_bytes(kScratch + 0x80, {0xFF, 0x01, 0x80, 3, 4, 5, 6, 7});
        for (u32 k = 0; k < 8; ++k) g.write_u16(kScratch + 0xC0 + 2 * k, 0xBEEF);
        fx.call(fn::unpack_u8_to_u16, kScratch + 0xC0, kScratch + 0x80, count);
        const u16 expected[] = {0xFF, 0x01, 0x80, 3, 4, 5, 6, 7};
        for (u32 k = 0; k < 8; ++k)
            EXPECT_EQ(g.read_u16(kScratch + 0xC0 + 2 * k), static_cast<s32>(k) < count ? expected[k] : 0xBEEF) << count;
    }
}

TEST_F(SaveDataTest, NamesAndRecordsLiveAtTheirEntries) {
    for (u32 k = 0; k < 6; ++k) g.write_u16(kScratch + 2 * k, static_cast<u16>(0x100 * k + 10 + k));
    fx.call(fn::save_name_put, 3u, kScratch);
    fx.call(fn::save_record_put, 2u, 4u, kScratch);
    EXPECT_EQ(fx.bytes(0x800F8E62u + 24, 6), (Bytes{10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(fx.bytes(0x800F8E8Au + 80 + 32, 6), (Bytes{10, 11, 12, 13, 14, 15}));
    fx.call(fn::save_name_get, 3u, kScratch + 0x40);
    fx.call(fn::save_record_get, 2u, 4u, kScratch + 0x80);
    for (u32 k = 0; k < 6; ++k) {
        EXPECT_EQ(g.read_u16(kScratch + 0x40 + 2 * k), 10 + k);
        EXPECT_EQ(g.read_u16(kScratch + 0x80 + 2 * k), 10 + k);
    }
}

TEST_F(SaveDataTest, FlagHelpersTestAndClearTheirBits) {
    struct Clear {
        u32 before, n, after;
    };
    const Clear clears[] = {
        {0x00000018u, 4, 0x00000010u},   // flag 4 set: flag 3 goes
        {0x00000008u, 4, 0x00000008u},   // flag 4 clear: nothing
        {0xFF0000F8u, 4, 0x000000F0u},   // and the top byte with it
        {0x81000001u, 0, 0x80000001u},   // below flag 0 lies bit 31, which stays
        {0x81000001u, 32, 0x80000001u},  // 32 reads as 0
        {0x00000002u, 0, 0x00000002u},
    };
    for (const Clear& c : clears) {
        g.set(var::save_flags, c.before);
        fx.call(fn::save_flag_clear_lower, c.n);
        EXPECT_EQ(g.get(var::save_flags), c.after) << std::hex << c.before << " " << c.n;
    }
    struct High {
        u32 word, any;
    };
    for (const High& h : {High{0x00010000u, 1}, High{0x10000000u, 1}, High{0x2000FFFFu, 0}, High{0xE000FFFFu, 0},
                          High{0x1FFF0000u, 1}, High{0, 0}}) {
        g.set(var::save_high_word, h.word);
        EXPECT_EQ(fx.call(fn::save_word_any_high_bits), h.any) << std::hex << h.word;
    }
}

// --- the EEPROM manager against a model EEPROM -------------------------------------------

struct EepromTest : ::testing::Test {
    GuestFixture fx;
    Guest& g = fx.guest();
    EepromManager m = g.view<EepromManager>(kEepromManager);
    Bytes eeprom = pattern(2048, 5);
    std::vector<u32> reads, writes;
    s32 fail_block = -1;
    std::vector<u8> transfer_seen;
    // The game's functions go in first; the fakes below replace some of them.
    bool entered = enter_game(fx);
    testing::Fake<void(u64)>& sleep = fx.fake(gfx::fn::sleep_ticks);

    EepromTest() {
        fx.enter_os_bridges();
        plant_rom_data(fx);
        g.call(os::fn::create_message_queue, kTokenQueue, kTokenSlot, 1);
        g.write_u32(kTokenSlot, kToken);
        g.view<os::GuestMessageQueue>(kTokenQueue).set_valid_count(1);
        fx.fake(os::fn::eeprom_read).will([this](Guest& gg, GuestAddr q, u32 block, GuestAddr buf) -> s32 {
            note_transfer(q);
            reads.push_back(block);
            if (static_cast<s32>(block) == fail_block) return -1;
            for (u32 i = 0; i < 8; ++i) gg.write_u8(buf + i, eeprom[8 * block + i]);
            return 0;
        });
        fx.fake(os::fn::eeprom_write).will([this](Guest& gg, GuestAddr q, u32 block, GuestAddr buf) -> s32 {
            note_transfer(q);
            writes.push_back(block);
            if (static_cast<s32>(block) == fail_block) return -1;
            for (u32 i = 0; i < 8; ++i) eeprom[8 * block + i] = gg.read_u8(buf + i);
            return 0;
        });
        fx.call(fn::eeprom_manager_init, kEepromManager, kControllerManager, kEepromTypeExpected, kEepromCache);
    }

    // A transfer runs with the token taken from its queue and given as the queue.
    void note_transfer(GuestAddr q) {
        EXPECT_EQ(q, kToken);
        EXPECT_EQ(g.view<os::GuestMessageQueue>(kTokenQueue).valid_count(), 0);
        transfer_seen.push_back(m.transfer());
    }
    void expect_one_token() {
        EXPECT_EQ(fx.queue_messages(kTokenQueue), (std::vector<u32>{kToken}));
        EXPECT_EQ(m.token(), 0u);
        EXPECT_EQ(m.transfer(), 0);
    }
};

TEST_F(EepromTest, InitKeepsTheTypeTheCacheAndTheBlockCount) {
    EXPECT_EQ(m.block_count(), 256);
    EXPECT_EQ(m.type(), 2);
    EXPECT_EQ(m.cache(), kEepromCache);
    EXPECT_EQ(m.controller_manager(), kControllerManager);
    EXPECT_EQ(m.cache_valid(), 0);
}

TEST_F(EepromTest, TheFirstReadFillsTheCacheAndLaterReadsNeverTouchTheEeprom) {
    EXPECT_EQ(fx.call(fn::eeprom_read_image, kEepromManager, kImageOut), 0);
    EXPECT_EQ(reads.size(), 256u);
    EXPECT_EQ(fx.bytes(kImageOut, 2048), eeprom);
    EXPECT_EQ(m.cache_valid(), 1);
    fx.plant_bytes(kImageOut, Bytes(2048, 0));
    EXPECT_EQ(fx.call(fn::eeprom_read_image, kEepromManager, kImageOut), 0);
    EXPECT_EQ(reads.size(), 256u);
    EXPECT_EQ(fx.bytes(kImageOut, 2048), eeprom);
    EXPECT_EQ(transfer_seen, std::vector<u8>(256, kEepromTransferRead));
    expect_one_token();
}

TEST_F(EepromTest, WritesGoOnlyToChangedBlocksEachFollowedBy15Ms) {
    EXPECT_EQ(fx.call(fn::eeprom_write_image, kEepromManager, kImageIn), -1) << "before any read";
    EXPECT_TRUE(writes.empty());
    ASSERT_EQ(fx.call(fn::eeprom_read_image, kEepromManager, kImageIn), 0);
    EXPECT_EQ(fx.call(fn::eeprom_write_image, kEepromManager, kImageIn), 0);
    EXPECT_TRUE(writes.empty()) << "an image identical to the cache";
    EXPECT_EQ(sleep.call_count(), 0u);
    Bytes changed = eeprom;
    changed[8 * 127 + 5] ^= 0x40;
    fx.plant_bytes(kImageIn, changed);
    EXPECT_EQ(fx.call(fn::eeprom_write_image, kEepromManager, kImageIn), 0);
    EXPECT_EQ(writes, (std::vector<u32>{127}));
    EXPECT_EQ(sleep.calls(), (std::vector<std::tuple<u64>>{{kTicks15ms}}));
    EXPECT_EQ(eeprom, changed);
    EXPECT_EQ(fx.bytes(kEepromCache, 2048), changed);
    EXPECT_EQ(transfer_seen.back(), kEepromTransferWrite);
    expect_one_token();
}

TEST_F(EepromTest, ABlockFailureEndsTheRequestWithMinusOne) {
    fail_block = 3;
    EXPECT_EQ(fx.call(fn::eeprom_read_image, kEepromManager, kImageOut), -1);
    EXPECT_EQ(reads.size(), 4u);
    EXPECT_EQ(m.cache_valid(), 0);
    fail_block = -1;
    ASSERT_EQ(fx.call(fn::eeprom_read_image, kEepromManager, kImageIn), 0);
    Bytes changed = eeprom;
    for (u32 block : {1u, 3u, 9u}) changed[8 * block] ^= 1;
    fx.plant_bytes(kImageIn, changed);
    fail_block = 3;
    EXPECT_EQ(fx.call(fn::eeprom_write_image, kEepromManager, kImageIn), -1);
    EXPECT_EQ(writes, (std::vector<u32>{1, 3}));
    EXPECT_EQ(sleep.call_count(), 1u) << "a failed write does not pause";
    EXPECT_EQ(g.read_u8(kEepromCache + 8), changed[8]) << "block 1 stays written and cached";
    EXPECT_NE(g.read_u8(kEepromCache + 24), changed[24]);
    expect_one_token();
}

TEST_F(EepromTest, AManagerWithoutAnEepromTypeRefusesBoth) {
    m.set_type(0);
    EXPECT_EQ(fx.call(fn::eeprom_read_image, kEepromManager, kImageOut), -1);
    m.set_cache_valid(1);
    EXPECT_EQ(fx.call(fn::eeprom_write_image, kEepromManager, kImageIn), -1);
    EXPECT_TRUE(reads.empty());
}

TEST_F(EepromTest, RequestsPostTheCodeFieldAndTheWaitClearsIt) {
    auto& create = fx.fake(os::fn::create_thread);
    auto& start = fx.fake(os::fn::start_thread);
    fx.call(fn::start_eeprom_manager, kEepromManager, kControllerManager, kEepromTypeExpected, kEepromCache, 20, 16,
            kEepromStackEnd);
    EXPECT_EQ(create.calls(), (std::vector<std::tuple<GuestAddr, s32, GuestAddr, u32, GuestAddr, s32>>{
                                  {m.thread_addr(), 20, fn::eeprom_thread.vram, kEepromManager, kEepromStackEnd, 16}}));
    EXPECT_EQ(start.call_count(), 1u);
    EXPECT_EQ(m.request_queue().capacity(), 4);
    EXPECT_EQ(m.reply_queue().capacity(), 1);
    EXPECT_EQ(m.block_count(), 256) << "the start zeroed and set up the record";

    fx.call(fn::eeprom_request_write, kEepromManager, kImageIn);
    EXPECT_EQ(fx.queue_messages(m.request_queue_addr()), (std::vector<u32>{m.request_code_addr()}));
    EXPECT_EQ(m.request_code(), kEepromWriteImage);
    EXPECT_EQ(m.request_buffer(), kImageIn);
    g.call(os::fn::send_message, m.reply_queue_addr(), 0xFFFFFFFFu, os::kNoBlock);
    EXPECT_EQ(fx.call(fn::eeprom_wait, kEepromManager), -1);
    EXPECT_EQ(m.request_code(), 0);
}

// --- end to end on console threads with the runtime's EEPROM and save file ---------------

constexpr const char* kGameId = "velmoran.savetest";
constexpr GuestAddr kIdle = 0x80310000u, kIdleStack = 0x80318000u, kIdleEntry = 0x80400100u;
constexpr GuestAddr kDriver = 0x80310200u, kDriverStack = 0x8031C000u, kDriverEntry = 0x80400200u;
constexpr GuestAddr kClient = 0x80310400u, kClientStack = 0x8031E000u, kClientEntry = 0x80400300u;
constexpr GuestAddr kDriverQueue = 0x80310600u;

// The five regions: the save area's words, two ranges of it, and two places
// outside it; 1018 bytes together.
struct RegionDef {
    GuestAddr address;
    u32 size;
};
constexpr RegionDef kRegions[] = {
    {0x800F8E58u, 8}, {0x800F8E60u, 512}, {0x800F9060u, 474}, {0x80120000u, 16}, {0x80120100u, 8}};

struct SaveRunTest : ::testing::Test {
    velmoran_test::TempFolder app{"velmoran-save"};
    ThreadedFixture fx;
    Guest& g = fx.guest();
    std::atomic<int> block_writes{0};
    bool entered = enter_game(fx);
    testing::Fake<void(u64)>& sleep = fx.fake(gfx::fn::sleep_ticks);
    testing::Fake<void(u32)>& sound_mode = fx.fake(sound::fn::sound_set_output_mode);
    Bytes defaults = pattern(2048, 77);

    SaveRunTest() {
        plant_rom_data(fx);
        for (u32 i = 0; i < kSaveRegionCount; ++i) {
            g.view<SaveRegion>(kSaveRegions, i).set_address(kRegions[i].address);
            g.view<SaveRegion>(kSaveRegions, i).set_size(kRegions[i].size);
        }
        fx.plant_bytes(kSaveDefaults, defaults);
        fx.fake(fn::stack_register);
        // Block writes are counted at the bridge, which then does its work.
        fx.fake_raw(kestro::kOsEepromWriteVram, [this](Guest& c) {
            ++block_writes;
            kestro::osEepromWrite_kestro(c.rdram, c.ctx);
        });
        kestro::set_app_folder(app.path());
        kestro::set_save_type(2);
        kestro::start_game(kGameId, "");
    }
    ~SaveRunTest() override {
        kestro::save_writer_join();
        fs::remove_all(app.path());
    }

    fs::path save_file() const { return app.path() / "saves" / (std::string(kGameId) + ".bin"); }
    void write_save_file(const Bytes& image) {
        fs::create_directories(save_file().parent_path());
        std::ofstream out(save_file(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
    Bytes file_bytes() const {
        const std::string s = velmoran_test::read_file(save_file());
        return Bytes(s.begin(), s.end());
    }
    // The runtime's save buffer: the EEPROM as the game sees it.
    Bytes eeprom_now() {
        EXPECT_TRUE(kestro::save_buffer_read(g.rdram, kScratch, 0, 2048));
        return fx.bytes(kScratch, 2048);
    }
    // The save block gathered from the regions as they are in memory.
    Bytes regions_now() {
        Bytes block;
        for (const RegionDef& r : kRegions) {
            const Bytes part = fx.bytes(r.address, r.size);
            block.insert(block.end(), part.begin(), part.end());
        }
        return block;
    }

    // Starts saving, then an idle thread and a driver thread at the main
    // thread's priority; the driver makes the controller manager's token queue
    // and runs each step, parking after each.
    void run(std::vector<std::function<void(Guest&)>> steps) {
        ASSERT_EQ(kestro::saves_start(g.rdram), kestro::SavesStart::Started);
        fx.fake_raw(kDriverEntry, [this, steps](Guest& c) {
            c.call(os::fn::create_message_queue, kTokenQueue, kTokenSlot, 1);
            c.call(os::fn::send_message, kTokenQueue, kToken, os::kBlock);
            for (const auto& step : steps) {
                step(c);
                fx.park();
            }
        });
        fx.start_idle_and_main({kIdle, kIdleEntry, kIdleStack, kDriver, kDriverEntry, kDriverStack});
        ASSERT_TRUE(fx.wait_parked());
    }
    void next() {
        fx.resume();
        ASSERT_TRUE(fx.wait_parked());
    }
};

TEST_F(SaveRunTest, ANewEepromGetsTheDefaultsAndAWriteGathersTheRegionsIntoTheFile) {
    run({[](Guest& c) { c.call(fn::save_init); },
         [](Guest& c) {
             for (const RegionDef& r : kRegions)
                 for (u32 i = 0; i < r.size; ++i) c.write_u8(r.address + i, static_cast<u8>(r.address + 3 * i));
             c.write_u8(var::save_options.addr, 0x80);  // option 2
             EXPECT_EQ(c.call(fn::save_write_current), 0u);
         }});
    // Both copies of the all-zero EEPROM failed: the defaults went to both
    // copies, the save area stayed zero and option 0 was set.
    Bytes defaults_block(defaults.begin(), defaults.begin() + 1018);
    EXPECT_EQ(fx.bytes(kSaveArea, kSaveAreaSize), Bytes(kSaveAreaSize, 0));
    EXPECT_EQ(fx.bytes(kSaveImage, 2048), image_of(defaults_block));
    EXPECT_EQ(eeprom_now(), image_of(defaults_block));
    EXPECT_EQ(sound_mode.calls(), (std::vector<std::tuple<u32>>{{0x11u}}));
    EXPECT_EQ(block_writes.load(), static_cast<int>(sleep.call_count()));
    const int first_writes = block_writes.load();
    EXPECT_GT(first_writes, 200);

    next();
    const Bytes expected = image_of(regions_now());
    EXPECT_EQ(eeprom_now(), expected);
    kestro::save_writer_join();  // the writer writes what the game wrote before it ends
    EXPECT_EQ(file_bytes(), expected);
    EXPECT_TRUE(fx.end());
}

TEST_F(SaveRunTest, AFreshStartLoadsTheRegionsBackAndWritesNothing) {
    Bytes block = pattern(1018, 9);
    block[0] = 0x80 | (block[0] & 0x3F);  // option 2
    write_save_file(image_of(block));
    run({[](Guest& c) { c.call(fn::save_init); }});
    EXPECT_EQ(regions_now(), block);
    EXPECT_EQ(block_writes.load(), 0);
    EXPECT_EQ(sound_mode.calls(), (std::vector<std::tuple<u32>>{{0x33u}}));
    EXPECT_EQ(g.view<EepromManager>(kEepromManager).cache_valid(), 1);
    EXPECT_TRUE(fx.end());
}

TEST_F(SaveRunTest, ABadFirstCopyLoadsTheSecondAndTheEepromKeepsItUntilTheNextWrite) {
    const Bytes block = pattern(1018, 21);
    Bytes image = image_of(block);
    image[0x3FB] ^= 0x04;  // copy 1's checksum one bit off
    write_save_file(image);
    run({[](Guest& c) { c.call(fn::save_init); }, [](Guest& c) { EXPECT_EQ(c.call(fn::save_write_current), 0u); }});
    EXPECT_EQ(regions_now(), block);
    EXPECT_EQ(eeprom_now(), image);
    EXPECT_EQ(block_writes.load(), 0);
    next();
    EXPECT_EQ(eeprom_now(), image_of(block));
    EXPECT_EQ(block_writes.load(), 1) << "only the block holding copy 1's checksum";
    EXPECT_TRUE(fx.end());
}

// The token goes back after every transfer, also while another thread takes
// it between blocks as the controller thread does every retrace.
TEST_F(SaveRunTest, TheTokenQueueHoldsOneMessageAfterEveryTransfer) {
    run({[](Guest& c) {
        c.call(fn::save_init);
        for (int i = 0; i < 3; ++i) {
            c.call(os::fn::recv_message, kTokenQueue, kScratch, os::kBlock);
            c.write_u8(0x800F8E70u + static_cast<u32>(i), static_cast<u8>(i + 1));
            c.call(os::fn::send_message, kTokenQueue, c.read_u32(kScratch), os::kBlock);
            EXPECT_EQ(c.call(fn::save_write_current), 0u);
        }
    }});
    EXPECT_EQ(fx.queue_messages(kTokenQueue), (std::vector<u32>{kToken}));
    EXPECT_EQ(g.view<EepromManager>(kEepromManager).token(), 0u);
    EXPECT_TRUE(fx.end());
}

// A second request while one is outstanding parks the caller for good, as on
// the console, but says why on standard error.
TEST_F(SaveRunTest, ASecondRequestParksTheCallerAndSaysWhy) {
    std::atomic<bool> second{false};
    ::testing::internal::CaptureStderr();
    // Once the client is about to park, nothing but the idle loop delivers
    // messages: this one wakes the driver, which then parks for the test.
    std::thread waker([&] {
        while (!second.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        tidewright::post_external_message(kDriverQueue, 1, false, tidewright::MessageKind::SI);
    });
    fx.fake_raw(kClientEntry, [&](Guest& c) {
        c.call(fn::eeprom_request_read, kEepromManager, kImageOut);
        second.store(true);
        c.call(fn::eeprom_request_write, kEepromManager, kImageIn);
        ADD_FAILURE() << "the second request returned";
    });
    run({[](Guest& c) {
        c.call(fn::start_save_eeprom);
        c.call(os::fn::create_message_queue, kDriverQueue, kDriverQueue + os::GuestMessageQueue::kSize, 1);
        c.call(os::fn::create_thread, kClient, 30, kClientEntry, 0u, kClientStack, 5);
        c.call(os::fn::start_thread, kClient);
        c.call(os::fn::recv_message, kDriverQueue, 0u, os::kBlock);
    }});
    waker.join();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("request 8 was still outstanding"), std::string::npos) << err;
    EXPECT_TRUE(fx.end());
}

}  // namespace
}  // namespace game::core
