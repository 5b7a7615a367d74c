#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "kestro/cpu_context.h"
#include "kestro/guest_memory.h"
#include "kestro/os_bridges.h"
#include "kestro/pi_dma.h"
#include "kestro/rom.h"
#include "kestro/saves.h"
#include "kestro/sections.h"
#include "tidewright/external_messages.h"
#include "tidewright/message_queue.h"
#include "tidewright/os_records.h"
#include "tidewright/testing/test_game.h"

using namespace kestro;

namespace {

constexpr std::uint32_t kRomSize = 0x4000;
constexpr std::uint32_t kQueue = 0x80500000u;
constexpr std::uint32_t kSlots = 0x80500100u;
constexpr std::uint32_t kRam = 0x80600000u;  // where transfers land
constexpr std::uint32_t kStack = 0x80610000u;
constexpr std::uint8_t kUntouched = 0xEE;

std::uint8_t rom_byte(std::uint32_t offset) { return static_cast<std::uint8_t>(offset * 7 + (offset >> 8) + 3); }

// Guest memory with a known ROM image and an empty reply queue. The test
// thread is the only one touching guest memory, so it may deliver the posted
// completion messages itself.
class PiDma : public testing::Test {
protected:
    void SetUp() override {
        rdram = reserve_guest_memory();
        ASSERT_NE(rdram, nullptr);
        std::vector<std::uint8_t> rom(kRomSize);
        for (std::uint32_t i = 0; i < kRomSize; ++i) rom[i] = rom_byte(i);
        set_rom_image(std::move(rom));
        tidewright::create_message_queue(rdram, kQueue, kSlots, 8);
        fill_guest(rdram, kRam - 0x100, kUntouched, 0x3000);
    }
    void TearDown() override { completions(); }

    // The messages that reached the reply queue since the last call.
    std::vector<std::uint32_t> completions() {
        tidewright::drain_external_messages(rdram);
        std::vector<std::uint32_t> got;
        const std::uint32_t out = kSlots + 0x80;
        while (tidewright::message_queue_receive(rdram, kQueue, out, false)) got.push_back(read_u32(rdram, out));
        return got;
    }

    // True when guest bytes [addr, addr + size) equal the ROM from rom_offset.
    ::testing::AssertionResult holds_rom(std::uint32_t addr, std::uint32_t rom_offset, std::uint32_t size) {
        for (std::uint32_t i = 0; i < size; ++i) {
            const std::uint8_t got = read_u8(rdram, addr + i), want = rom_byte(rom_offset + i);
            if (got != want) {
                return ::testing::AssertionFailure()
                       << "byte " << i << " is 0x" << std::hex << int{got} << ", not 0x" << int{want};
            }
        }
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult untouched(std::uint32_t addr, std::uint32_t size) {
        for (std::uint32_t i = 0; i < size; ++i) {
            if (read_u8(rdram, addr + i) != kUntouched)
                return ::testing::AssertionFailure() << "byte " << i << " was written";
        }
        return ::testing::AssertionSuccess();
    }

    std::uint8_t* rdram = nullptr;
};

TEST_F(PiDma, RomReadsAreByteExactAtAnyAlignmentAndLength) {
    struct Case {
        std::uint32_t ram_misalign, rom_offset, size;
    };
    // Odd lengths from ROM offset 1, heads and tails around whole words and
    // around the 32-byte blocks of the bulk copy.
    const Case cases[] = {{0, 1, 0x5B},     {1, 1, 1},      {3, 1, 0x101},     {2, 5, 3},
                          {1, 0x10, 0x7FF}, {0, 0, 0x1000}, {2, 0x3FF0, 0x10}, {3, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "misalign " << c.ram_misalign << " offset " << c.rom_offset << " size "
                                        << c.size);
        fill_guest(rdram, kRam - 0x100, kUntouched, 0x3000);
        const std::uint32_t ram = kRam + c.ram_misalign;
        do_dma(rdram, kQueue, ram, kPiRomBase + c.rom_offset, c.size, DmaDirection::CartridgeToRam);
        EXPECT_TRUE(holds_rom(ram, c.rom_offset, c.size));
        EXPECT_TRUE(untouched(kRam - 0x100, 0x100 + c.ram_misalign));
        EXPECT_TRUE(untouched(ram + c.size, 0x40));
        EXPECT_EQ(completions(), std::vector<std::uint32_t>{0});
    }
}

TEST_F(PiDma, BigEndianRomWordsBecomeHostOrderWords) {
    do_dma(rdram, kQueue, kRam, kPiRomBase + 0x100, 8, DmaDirection::CartridgeToRam);
    const std::uint32_t word = (std::uint32_t{rom_byte(0x100)} << 24) | (std::uint32_t{rom_byte(0x101)} << 16) |
                               (std::uint32_t{rom_byte(0x102)} << 8) | rom_byte(0x103);
    EXPECT_EQ(read_u32(rdram, kRam), word);
    EXPECT_EQ(read_u16(rdram, kRam + 6), (std::uint16_t{rom_byte(0x106)} << 8) | rom_byte(0x107));
}

TEST_F(PiDma, SignExtendedRamAddressesAreTakenModulo4GiB) {
    do_dma(rdram, kQueue, 0xFFFFFFFF00000000ull | kRam, kPiRomBase + 9, 0x21, DmaDirection::CartridgeToRam);
    EXPECT_TRUE(holds_rom(kRam, 9, 0x21));
    EXPECT_EQ(completions().size(), 1u);
}

TEST_F(PiDma, RefusedTransfersLeaveMemoryUntouchedAndStillComplete) {
    struct Case {
        const char* what;
        std::uint32_t ram, physical, size;
        DmaDirection direction;
    };
    const std::uint32_t window_end = kGuestBase + static_cast<std::uint32_t>(kGuestWindow);
    const Case cases[] = {
        {"RAM range crossing the end of guest memory", window_end - 8, kPiRomBase, 0x10, DmaDirection::CartridgeToRam},
        {"RAM address below guest memory", 0x7FFFFFF0u, kPiRomBase, 0x10, DmaDirection::CartridgeToRam},
        {"size larger than guest memory", kRam, kPiRomBase, 0xFFFFFFFFu, DmaDirection::CartridgeToRam},
        {"ROM range past the end of the image", kRam, kPiRomBase + kRomSize - 4, 0x10, DmaDirection::CartridgeToRam},
        {"ROM offset past the end of the image", kRam, 0x1FFFFFF0u, 4, DmaDirection::CartridgeToRam},
        {"read from no device", kRam, 0x04000000u, 0x10, DmaDirection::CartridgeToRam},
        {"write to no device", kRam, 0x00001000u, 0x10, DmaDirection::RamToCartridge},
        {"unknown direction", kRam, kPiRomBase, 0x10, static_cast<DmaDirection>(7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fill_guest(rdram, kRam - 0x100, kUntouched, 0x3000);
        if (guest_range_ok(c.ram, 0x8)) fill_guest(rdram, c.ram, kUntouched, 0x8);
        testing::internal::CaptureStderr();
        do_dma(rdram, kQueue, c.ram, c.physical, c.size, c.direction);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("[WARN] "), std::string::npos) << err;
        EXPECT_TRUE(untouched(kRam - 0x100, 0x3000));
        if (guest_range_ok(c.ram, 0x8)) {
            EXPECT_TRUE(untouched(c.ram, 0x8));
        }
        EXPECT_EQ(completions(), std::vector<std::uint32_t>{0});
    }
}

TEST_F(PiDma, AReplyQueueOutsideGuestMemoryGetsNoMessage) {
    testing::internal::CaptureStderr();
    do_dma(rdram, 0, kRam, kPiRomBase, 4, DmaDirection::CartridgeToRam);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[WARN] "), std::string::npos);
    EXPECT_TRUE(holds_rom(kRam, 0, 4));
    EXPECT_TRUE(completions().empty());
}

TEST_F(PiDma, WritingToTheRomThrows) {
    try {
        do_dma(rdram, kQueue, kRam, kPiRomBase + 0x10, 4, DmaDirection::RamToCartridge);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "ROM DMA write unimplemented");
    }
}

TEST_F(PiDma, StartDmaTakesItsArgumentsFromRegistersAndStackAndAlwaysReadsTheRom) {
    GuestCpuContext ctx;
    init_context(ctx);
    set_reg_u32(ctx, kSp, kStack);
    set_reg_u32(ctx, kA2, 0);            // read
    set_reg_u32(ctx, kA3, 0xB0000123u);  // the bus address of ROM offset 0x123
    write_u32(rdram, kStack + 0x10, kRam + 2);
    write_u32(rdram, kStack + 0x14, 0x33);
    write_u32(rdram, kStack + 0x18, kQueue);
    ctx.r[kV0] = 0x1234;
    osPiStartDma_kestro(rdram, &ctx);
    EXPECT_EQ(ctx.r[kV0], 0u);
    EXPECT_TRUE(holds_rom(kRam + 2, 0x123, 0x33));
    EXPECT_EQ(completions(), std::vector<std::uint32_t>{0});

    // Any device address is a ROM address through this routine.
    set_reg_u32(ctx, kA3, 0x00000010u);
    osPiStartDma_kestro(rdram, &ctx);
    EXPECT_TRUE(holds_rom(kRam + 2, 0x10, 0x33));
}

TEST_F(PiDma, CartRomInitBuildsTheHandleThatExtendedDmaUses) {
    fill_guest(rdram, kPiHandleAddress, 0xFF, 0x20);
    GuestCpuContext ctx;
    init_context(ctx);
    osCartRomInit_kestro(rdram, &ctx);
    EXPECT_EQ(ctx.r[kV0], 0xFFFFFFFF80800000ull);
    const tidewright::PiHandle handle(rdram, kPiHandleAddress);
    EXPECT_EQ(handle.base(), 0xB0000000u);
    EXPECT_EQ(handle.type(), 0u);
    EXPECT_EQ(handle.domain(), 0u);
    EXPECT_EQ(handle.pulse_width(), 0xFFu);  // nothing else written

    const tidewright::PiIoMessage message(rdram, kStack + 0x100);
    message.set_reply_queue(kQueue);
    message.set_ram_address(kRam + 1);
    message.set_device_address(0x00000207);
    message.set_size(0x45);
    set_reg_u32(ctx, kA0, kPiHandleAddress);
    set_reg_u32(ctx, kA1, message.addr());
    set_reg_u32(ctx, kA2, 0);
    osEPiStartDma_kestro(rdram, &ctx);
    EXPECT_EQ(ctx.r[kV0], 0u);
    EXPECT_TRUE(holds_rom(kRam + 1, 0x207, 0x45));
    EXPECT_EQ(completions(), std::vector<std::uint32_t>{0});
}

TEST_F(PiDma, ExtendedDmaRefusesRecordsOutsideGuestMemory) {
    GuestCpuContext ctx;
    init_context(ctx);
    set_reg_u32(ctx, kA0, 0);
    set_reg_u32(ctx, kA1, kStack);
    testing::internal::CaptureStderr();
    osEPiStartDma_kestro(rdram, &ctx);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[WARN] "), std::string::npos);
    EXPECT_EQ(static_cast<std::int64_t>(ctx.r[kV0]), -1);
}

TEST_F(PiDma, CreatingThePiManagerDoesNothing) {
    GuestCpuContext ctx;
    init_context(ctx);
    ctx.r[kV0] = 77;
    osCreatePiManager_kestro(rdram, &ctx);
    EXPECT_EQ(ctx.r[kV0], 77u);
    EXPECT_TRUE(completions().empty());
}

// The game reaches the cartridge and EEPROM bridges through the bridge list,
// at the vrams of the console routines they replace.
TEST(CartridgeBridges, SitAtTheirVramsInTheBridgeList) {
    struct Case {
        std::uint32_t vram;
        TranslatedFunc* func;
    };
    const Case cases[] = {
        {0x800891D0, osPiStartDma_kestro},      {0x8008AB60, osEPiStartDma_kestro},    {0x80089630, osCartRomInit_kestro},
        {0x800894A0, osCreatePiManager_kestro}, {0x8008B550, osEPiRawStartDma_kestro}, {0x80089130, os_eeprom_probe_bridge},
        {0x800855C0, osEepromWrite_kestro},     {0x80091190, osEepromRead_kestro},
    };
    for (const Case& c : cases) {
        int found = 0;
        for (const kestro::OsBridge& b : kestro::os_bridges()) {
            if (b.vram != c.vram) continue;
            ++found;
            EXPECT_EQ(b.func, c.func) << std::hex << c.vram;
        }
        EXPECT_EQ(found, 1) << std::hex << c.vram;
    }
}

// A game thread that starts a DMA and blocks on the reply queue wakes with the
// data in place: the completion travels through the external message queue.
TEST(PiDmaOnAGameThread, TheWaitingThreadWakesWithTheDataInPlace) {
    testgame::TestGame game;
    std::vector<std::uint8_t> rom(0x800);
    for (std::uint32_t i = 0; i < rom.size(); ++i) rom[i] = rom_byte(i);
    set_rom_image(std::move(rom));
    set_function_at_vram(kOsCartRomInitVram, osCartRomInit_kestro);
    set_function_at_vram(kOsEPiStartDmaVram, osEPiStartDma_kestro);
    const std::uint32_t queue = testgame::kDataBase, slots = testgame::kDataBase + 0x100,
                        message = testgame::kDataBase + 0x200, ram = testgame::kDataBase + 0x1001;
    game.boot(0, 1, 10, game.body([=](testgame::Guest& t) {
        t.create_queue(queue, slots, 1);
        const auto handle = static_cast<std::uint32_t>(t.call(kOsCartRomInitVram));
        const tidewright::PiIoMessage m(t.rdram(), message);
        m.set_reply_queue(queue);
        m.set_ram_address(ram);
        m.set_device_address(0x11);
        m.set_size(0x101);
        t.log("dma " + std::to_string(t.call(kOsEPiStartDmaVram, handle, message, 0)));
        t.log("message " + std::to_string(t.receive_value(queue)));
        bool exact = true;
        for (std::uint32_t i = 0; i < 0x101; ++i) exact = exact && read_u8(t.rdram(), ram + i) == rom_byte(0x11 + i);
        t.log(exact ? "data in place" : "data wrong");
        t.park();
    }));
    ASSERT_TRUE(game.wait_parked());
    EXPECT_EQ(game.log, (std::vector<std::string>{"dma 0", "message 0", "data in place"}));
    EXPECT_TRUE(game.end());
}

// The program ends when the game uses the save window with a save type that has no SRAM.
TEST(PiDmaDeathTest, SaveWindowWithAnEepromSaveTypeEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::uint8_t* rdram = reserve_guest_memory();
    set_save_type(2);
    EXPECT_EXIT(do_dma(rdram, kQueue, kRam, kPiSaveWindowBase, 8, DmaDirection::CartridgeToRam), testing::ExitedWithCode(1),
                "Attempted to use SRAM saving with other save type");
    EXPECT_EXIT(do_dma(rdram, kQueue, kRam, kPiSaveWindowBase + 0x100, 8, DmaDirection::RamToCartridge),
                testing::ExitedWithCode(1), "Attempted to use SRAM saving with other save type");
}

TEST(PiDmaDeathTest, RawExtendedDmaTellsThePlayerAndEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::uint8_t* rdram = reserve_guest_memory();
    GuestCpuContext ctx;
    init_context(ctx);
    EXPECT_EXIT(osEPiRawStartDma_kestro(rdram, &ctx), testing::ExitedWithCode(1),
                "not recognised when this game was translated(.|\n)*will now close");
}

}  // namespace
