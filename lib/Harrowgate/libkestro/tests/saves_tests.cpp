#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "kestro/cpu_context.h"
#include "kestro/files.h"
#include "kestro/game_registry.h"
#include "kestro/guest_memory.h"
#include "kestro/pi_dma.h"
#include "kestro/runtime_state.h"
#include "kestro/saves.h"
#include "tidewright/external_messages.h"
#include "tidewright/message_queue.h"

using namespace kestro;
namespace fs = std::filesystem;

namespace {

using Block = std::array<std::uint8_t, 8>;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kGameId = "velmoran.test";
constexpr std::uint32_t kGuestBlock = 0x80700000u;
constexpr std::uint32_t kQueue = 0x80700100u;
constexpr std::uint32_t kSlots = 0x80700200u;
constexpr auto kGenerous = std::chrono::seconds(60);

// A save-file writer that records what it was given, and that can hold its
// callers until the test lets them go.
struct Recorder {
    std::mutex mutex;
    std::condition_variable changed;
    int writes = 0;
    Bytes last;
    fs::path last_path;
    bool held = false;
    bool fail = false;
};

Recorder& recorder() {
    static Recorder r;
    return r;
}

bool recording_writer(const fs::path& path, std::span<const std::uint8_t> image) {
    Recorder& r = recorder();
    std::unique_lock lock(r.mutex);
    r.changed.wait(lock, [&] { return !r.held; });
    ++r.writes;
    r.last.assign(image.begin(), image.end());
    r.last_path = path;
    r.changed.notify_all();
    return !r.fail;
}

void record_writes(bool held = false) {
    Recorder& r = recorder();
    {
        std::lock_guard lock(r.mutex);
        r.writes = 0;
        r.last.clear();
        r.held = held;
        r.fail = false;
    }
    set_save_file_writer(recording_writer);
}

void release_held_writes() {
    Recorder& r = recorder();
    std::lock_guard lock(r.mutex);
    r.held = false;
    r.changed.notify_all();
}

int recorded_writes() {
    std::lock_guard lock(recorder().mutex);
    return recorder().writes;
}

bool wait_for_writes(int count) {
    Recorder& r = recorder();
    std::unique_lock lock(r.mutex);
    return r.changed.wait_for(lock, kGenerous, [&] { return r.writes >= count; });
}

Bytes recorded_image() {
    std::lock_guard lock(recorder().mutex);
    return recorder().last;
}

void write_file(const fs::path& path, const Bytes& data) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

Block block_data(std::uint32_t seed) {
    Block b;
    for (std::uint32_t j = 0; j < b.size(); ++j) b[j] = static_cast<std::uint8_t>(seed * 13 + j * 3 + 1);
    return b;
}

// Saving started for a test game (save type 2: a 2048-byte EEPROM) in a fresh
// app folder of its own.
class Saves : public testing::Test {
protected:
    void SetUp() override { start(2); }

    void start(std::uint32_t save_type) {
        rdram = reserve_guest_memory();
        ASSERT_NE(rdram, nullptr);
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        app = fs::temp_directory_path() /
              ("velmoran_saves_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
        fs::remove_all(app);
        set_app_folder(app);
        set_save_type(save_type);
        start_game(kGameId, "");
        ASSERT_EQ(saves_start(rdram), SavesStart::Started);
        init_context(ctx);
    }

    void TearDown() override {
        save_writer_join();
        set_save_file_writer(nullptr);
        std::error_code ec;
        fs::remove_all(app, ec);
    }

    fs::path game_file() const { return app / "saves" / (std::string(kGameId) + ".bin"); }

    void eeprom_write(std::uint32_t block, const Block& data) {
        copy_to_guest(rdram, kGuestBlock, data.data(), data.size());
        set_reg_u32(ctx, kA0, 0);
        set_reg_u32(ctx, kA1, block);
        set_reg_u32(ctx, kA2, kGuestBlock);
        osEepromWrite_kestro(rdram, &ctx);
        EXPECT_EQ(ctx.r[kV0], 0u);
    }

    Block eeprom_read(std::uint32_t block) {
        fill_guest(rdram, kGuestBlock, 0xEE, 8);
        set_reg_u32(ctx, kA0, 0);
        set_reg_u32(ctx, kA1, block);
        set_reg_u32(ctx, kA2, kGuestBlock);
        osEepromRead_kestro(rdram, &ctx);
        EXPECT_EQ(ctx.r[kV0], 0u);
        Block b;
        copy_from_guest(rdram, kGuestBlock, b.data(), b.size());
        return b;
    }

    std::uint8_t* rdram = nullptr;
    fs::path app;
    GuestCpuContext ctx;
};

TEST_F(Saves, EepromBlock255LandsInTheLastEightBytesOfTheFile) {
    const Block data = block_data(255);
    eeprom_write(0x1FF, data);  // only the low eight bits name the block
    save_writer_join();
    const Bytes file = read_file_bytes(game_file());
    ASSERT_EQ(file.size(), 2048u);
    EXPECT_EQ(Bytes(file.begin() + 2040, file.end()), Bytes(data.begin(), data.end()));
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 2040), Bytes(2040, 0));
}

TEST_F(Saves, ReadsReturnWhatWasWrittenInGuestByteOrder) {
    eeprom_write(7, block_data(7));
    EXPECT_EQ(eeprom_read(7), block_data(7));
    EXPECT_EQ(eeprom_read(8), Block{});
    // The game reads the block through word loads: big-endian words.
    eeprom_write(9, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0});
    eeprom_read(9);
    EXPECT_EQ(read_u32(rdram, kGuestBlock), 0x12345678u);
    EXPECT_EQ(read_u32(rdram, kGuestBlock + 4), 0x9ABCDEF0u);
}

TEST_F(Saves, TheProbeAnswersBySaveType) {
    const std::uint32_t answers[] = {0, 1, 2, 0, 0, 2, 0};
    for (std::uint32_t type = 0; type < std::size(answers); ++type) {
        set_save_type(type);
        ctx.r[kV0] = 0xFFFF;
        os_eeprom_probe_bridge(rdram, &ctx);
        EXPECT_EQ(ctx.r[kV0], answers[type]) << "save type " << type;
    }
    set_save_type(2);
}

TEST_F(Saves, ABurstOf200WritesCostsTwoFileWrites) {
    // Stop the writer so that the whole burst is waiting when it starts: it
    // then takes a full batch of 129 writes and the remaining 71.
    save_writer_join();
    record_writes();
    Bytes expected(2048, 0);
    for (std::uint32_t i = 0; i < 200; ++i) {
        const std::uint32_t block = (i * 37) & 0xFF;
        const Block data = block_data(i);
        eeprom_write(block, data);
        std::copy(data.begin(), data.end(), expected.begin() + block * 8);
    }
    start_save_writer();
    ASSERT_TRUE(wait_for_writes(2));
    save_writer_join();
    EXPECT_EQ(recorded_writes(), 2);
    EXPECT_EQ(recorded_image(), expected);
}

TEST_F(Saves, WritesInQuickSuccessionCostFewFileWritesAndEndWithTheLastData) {
    // The first file write is held until the game has written everything, so
    // that a slow machine cannot split the burst further: at most one write
    // for what came before, and two batches for the rest.
    record_writes(/*held=*/true);
    Bytes expected(2048, 0);
    for (std::uint32_t i = 0; i < 200; ++i) {
        const std::uint32_t block = (i * 11) & 0xFF;
        const Block data = block_data(i + 1000);
        eeprom_write(block, data);
        std::copy(data.begin(), data.end(), expected.begin() + block * 8);
    }
    release_held_writes();
    save_writer_join();
    EXPECT_GE(recorded_writes(), 1);
    EXPECT_LE(recorded_writes(), 3);
    EXPECT_EQ(recorded_image(), expected);
}

TEST_F(Saves, SwitchingTheSaveFileFlushesTheOldOneFirst) {
    const fs::path other = app / "saves" / "mymod" / "extra.bin";
    Bytes existing(2048, 0);
    existing[3 * 8] = 0x77;
    write_file(other, existing);

    eeprom_write(3, block_data(3));
    ASSERT_TRUE(save_file_switch("mymod", "extra"));

    const Bytes old_file = read_file_bytes(game_file());
    ASSERT_EQ(old_file.size(), 2048u);
    const Block written = block_data(3);
    EXPECT_EQ(Bytes(old_file.begin() + 24, old_file.begin() + 32), Bytes(written.begin(), written.end()));
    EXPECT_EQ(get_save_file_path(), other);
    EXPECT_EQ(eeprom_read(3)[0], 0x77);  // the new file is loaded

    eeprom_write(0, block_data(40));
    save_writer_join();
    EXPECT_EQ(read_file_bytes(other)[0], block_data(40)[0]);
    EXPECT_EQ(read_file_bytes(game_file()), old_file);
}

TEST_F(Saves, SwitchingWithNoWriterRunningStillFlushes) {
    save_writer_join();
    eeprom_write(1, block_data(1));
    ASSERT_TRUE(save_file_switch("", "second"));
    const Bytes old_file = read_file_bytes(game_file());
    ASSERT_EQ(old_file.size(), 2048u);
    EXPECT_EQ(old_file[8], block_data(1)[0]);
    EXPECT_EQ(eeprom_read(1), Block{});
}

TEST_F(Saves, NamesThatLeaveTheSavesFolderAreRefused) {
    const fs::path before = get_save_file_path();
    const std::pair<const char*, const char*> refused[] = {{"", ""},     {"", ".."},   {"", "../escape"}, {"..", "x"},
                                                           {"a/b", "x"}, {"", "a\\b"}, {".", "x"}};
    for (const auto& [subfolder, name] : refused) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(save_file_switch(subfolder, name)) << subfolder << " / " << name;
        EXPECT_NE(testing::internal::GetCapturedStderr().find("[WARN] "), std::string::npos);
        EXPECT_EQ(get_save_file_path(), before);
    }
    EXPECT_FALSE(fs::exists(app / "escape.bin"));
}

TEST_F(Saves, AShorterFileLoadsIntoTheFirstBytesOnly) {
    eeprom_write(0, block_data(1));
    eeprom_write(1, block_data(2));
    save_writer_join();
    write_file(game_file(), {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9});
    save_file_load();
    EXPECT_EQ(eeprom_read(0), (Block{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7}));
    const Block second = eeprom_read(1), before = block_data(2);
    EXPECT_EQ(second[0], 0xA8);
    EXPECT_EQ(second[1], 0xA9);
    EXPECT_EQ(Bytes(second.begin() + 2, second.end()), Bytes(before.begin() + 2, before.end()));
}

TEST_F(Saves, AMissingFileFallsBackToItsBackupAndElseToZeros) {
    eeprom_write(5, block_data(5));
    save_writer_join();
    fs::remove(game_file());
    save_file_load();
    EXPECT_EQ(eeprom_read(5), Block{});

    write_file(append_path_suffix(game_file(), ".bak"), Bytes(2048, 0x5A));
    save_file_load();
    EXPECT_EQ(eeprom_read(5), (Block{0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A}));
}

TEST_F(Saves, AFailedFileWriteTellsThePlayerAndKeepsTheData) {
    save_writer_join();
    record_writes();
    recorder().fail = true;
    eeprom_write(2, block_data(2));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(save_file_write_now());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Failed to write to the save file."), std::string::npos);

    set_save_file_writer(nullptr);
    EXPECT_TRUE(save_file_write_now());
    EXPECT_EQ(read_file_bytes(game_file())[16], block_data(2)[0]);
}

TEST_F(Saves, TheFileKeepsItsPreviousVersionAsBackup) {
    save_writer_join();  // only the writes below touch the file
    eeprom_write(0, block_data(1));
    ASSERT_TRUE(save_file_write_now());
    eeprom_write(0, block_data(2));
    ASSERT_TRUE(save_file_write_now());
    EXPECT_EQ(read_file_bytes(game_file())[0], block_data(2)[0]);
    EXPECT_EQ(read_file_bytes(append_path_suffix(game_file(), ".bak"))[0], block_data(1)[0]);
    EXPECT_FALSE(fs::exists(append_path_suffix(game_file(), ".temp")));
}

TEST_F(Saves, BlocksPastASmallEepromAreIgnored) {
    save_writer_join();
    set_save_type(1);
    saves_start(rdram);  // a 512-byte EEPROM: blocks 0 to 63
    testing::internal::CaptureStderr();
    eeprom_write(64, block_data(64));
    const Block read = eeprom_read(64);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[WARN] "), std::string::npos);
    EXPECT_EQ(read, (Block{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));  // guest buffer left alone
    eeprom_write(63, block_data(63));
    save_writer_join();
    const Bytes file = read_file_bytes(game_file());
    ASSERT_EQ(file.size(), 512u);
    const Block last = block_data(63);
    EXPECT_EQ(Bytes(file.begin() + 504, file.end()), Bytes(last.begin(), last.end()));
}

TEST_F(Saves, WithoutACurrentGameNothingStartsAndTheFileStays) {
    eeprom_write(0, block_data(1));
    save_writer_join();
    {
        // What a quit during the boot leaves behind.
        RuntimeState& runtime = runtime_state();
        std::lock_guard lock(runtime.current_game_mutex);
        runtime.current_game_id.reset();
    }
    EXPECT_EQ(saves_start(rdram), SavesStart::NoGame);
    EXPECT_EQ(get_save_file_path(), game_file());
    EXPECT_EQ(read_file_bytes(game_file())[0], block_data(1)[0]);
    start_game(kGameId, "");
}

TEST_F(Saves, ASaveFolderThatCannotBeMadeStartsNothingAndLosesNoSave) {
    eeprom_write(3, block_data(3));
    save_writer_join();
    const Bytes kept = read_file_bytes(game_file());
    // The app folder moves to one whose "saves" is a file in the way.
    const fs::path other = app / "other";
    fs::create_directories(other);
    std::ofstream(other / "saves") << "not a folder";
    set_app_folder(other);
    testing::internal::CaptureStderr();
    EXPECT_EQ(saves_start(rdram), SavesStart::FolderFailed);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[WARN] "), std::string::npos);
    set_app_folder(app);
    EXPECT_EQ(read_file_bytes(game_file()), kept);
    EXPECT_EQ(read_file_bytes(other / "saves"), Bytes({'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'l', 'd', 'e', 'r'}));
}

class SramSaves : public Saves {
protected:
    void SetUp() override { start(3); }

    std::size_t completions() {
        tidewright::drain_external_messages(rdram);
        std::size_t n = 0;
        while (tidewright::message_queue_receive(rdram, kQueue, 0, false)) ++n;
        return n;
    }
};

TEST_F(SramSaves, TheSaveWindowReadsAndWritesTheSaveBuffer) {
    tidewright::create_message_queue(rdram, kQueue, kSlots, 4);
    const Block data = block_data(9);
    copy_to_guest(rdram, kGuestBlock, data.data(), data.size());
    do_dma(rdram, kQueue, kGuestBlock, kPiSaveWindowBase + 0x7FF8, 8, DmaDirection::RamToCartridge);
    fill_guest(rdram, kGuestBlock, 0, 8);
    do_dma(rdram, kQueue, kGuestBlock + 1, kPiSaveWindowBase + 0x7FF8, 8, DmaDirection::CartridgeToRam);
    Block back;
    copy_from_guest(rdram, kGuestBlock + 1, back.data(), back.size());
    EXPECT_EQ(back, data);
    EXPECT_EQ(completions(), 2u);

    // Past the 32 KiB of SRAM: refused, still completed.
    testing::internal::CaptureStderr();
    do_dma(rdram, kQueue, kGuestBlock, kPiSaveWindowBase + 0x7FFC, 8, DmaDirection::RamToCartridge);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[WARN] "), std::string::npos);
    EXPECT_EQ(completions(), 1u);

    save_writer_join();
    const Bytes file = read_file_bytes(game_file());
    ASSERT_EQ(file.size(), 32768u);
    EXPECT_EQ(Bytes(file.end() - 8, file.end()), Bytes(data.begin(), data.end()));
}

using SavesDeathTest = Saves;

TEST_F(SavesDeathTest, EepromAccessWithAnotherSaveTypeEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            fs::remove_all(app);  // this child's own folder; nothing is written before the end
            set_save_type(3);
            eeprom_write(0, block_data(0));
        },
        testing::ExitedWithCode(1), "Attempted to use EEPROM saving with other save type");
}

// At exit the writer ends by itself, and nothing the game wrote is lost.
TEST_F(SavesDeathTest, WritesBeforeTheExitFlagReachTheFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Held writes: the exit flag is surely set before the writer's first file write.
            record_writes(/*held=*/true);
            eeprom_write(4, block_data(4));
            request_quit();
            release_held_writes();
            // No stop request: the writer sees the exit flag and writes on its way out.
            const bool written = wait_for_writes(1);
            save_writer_join();
            const Bytes image = recorded_image();
            fs::remove_all(app);
            std::_Exit(written && image.size() == 2048 && image[32] == block_data(4)[0] ? 7 : 1);
        },
        testing::ExitedWithCode(7), "");
}

}  // namespace
