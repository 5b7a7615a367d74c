#include "kestro/pi_dma.h"

#include <cstdio>
#include <span>
#include <stdexcept>

#include "kestro/abi.h"
#include "kestro/errors.h"
#include "kestro/guest_memory.h"
#include "kestro/rom.h"
#include "kestro/saves.h"
#include "tidewright/external_messages.h"
#include "tidewright/os_records.h"

namespace kestro {

namespace {

using tidewright::GuestMessageQueue;
using tidewright::PiHandle;
using tidewright::PiIoMessage;

// The PI handle's base address and the cartridge's ROM bus base as the game sees it.
constexpr std::uint32_t kCartridgeRomBusBase = 0xB0000000u;
constexpr std::uint32_t kPiBusMask = 0x1FFFFFFFu;

const char* const kRawDmaMessage =
    "osEPiRawStartDma is a stub that games do not normally call directly.\n"
    "The console routine that called it was not recognised when this game was translated.\n"
    "Please report this problem to the maintainers of the runtime, with the name of the game "
    "and the steps that lead to this message.\n"
    "\n"
    "The application will now close.";

void require_sram_save_type() {
    if (save_type_uses_sram()) return;
    show_error_message("Attempted to use SRAM saving with other save type");
    KESTRO_FATAL_EXIT();
}

void read_rom(std::uint8_t* rdram, std::uint32_t ram, std::uint32_t rom_offset, std::uint32_t size) {
    const std::span<const std::uint8_t> rom = get_rom_image();
    if (!guest_range_ok(ram, size)) {
        std::fprintf(stderr, "[WARN] PI DMA refused: RAM range 0x%08X + 0x%X leaves guest memory\n", ram, size);
        return;
    }
    if (rom_offset > rom.size() || size > rom.size() - rom_offset) {
        std::fprintf(stderr, "[WARN] PI DMA refused: ROM range 0x%08X + 0x%X lies past the end of the ROM (0x%zX bytes)\n",
                     rom_offset, size, rom.size());
        return;
    }
    copy_to_guest(rdram, ram, rom.data() + rom_offset, size);
}

void post_completion(std::uint32_t reply_queue) {
    // The reply queue must lie wholly in guest memory for the message to be delivered.
    if (!guest_range_ok(reply_queue, GuestMessageQueue::kSize)) {
        std::fprintf(stderr, "[WARN] PI DMA completion not sent: reply queue 0x%08X lies outside guest memory\n",
                     reply_queue);
        return;
    }
    tidewright::post_external_message(reply_queue, 0, false, tidewright::MessageKind::PI);
}

}  // namespace

void do_dma(std::uint8_t* rdram, std::uint32_t reply_queue, std::uint64_t ram_address, std::uint32_t physical_address,
            std::uint32_t size, DmaDirection direction) {
    // Guest addresses arrive sign-extended; the host offset is taken modulo 2^32.
    const auto ram = static_cast<std::uint32_t>(ram_address);
    switch (direction) {
    case DmaDirection::RamToCartridge:
        if (physical_address >= kPiRomBase) throw std::runtime_error("ROM DMA write unimplemented");
        if (physical_address < kPiSaveWindowBase) {
            std::fprintf(stderr, "[WARN] PI DMA write to unknown region, phys address 0x%08X\n", physical_address);
        } else {
            require_sram_save_type();
            save_buffer_write(rdram, ram, physical_address - kPiSaveWindowBase, size);
        }
        break;
    case DmaDirection::CartridgeToRam:
        if (physical_address < kPiSaveWindowBase) {
            std::fprintf(stderr, "[WARN] PI DMA read from unknown region, phys address 0x%08X\n", physical_address);
        } else if (physical_address < kPiRomBase) {
            require_sram_save_type();
            save_buffer_read(rdram, ram, physical_address - kPiSaveWindowBase, size);
        } else {
            read_rom(rdram, ram, physical_address - kPiRomBase, size);
        }
        break;
    default:
        std::fprintf(stderr, "[WARN] PI DMA with unknown direction %u, phys address 0x%08X\n",
                     static_cast<unsigned>(direction), physical_address);
        break;
    }
    // The game waits for this message whatever happened above.
    post_completion(reply_queue);
}

namespace {

// osPiStartDma(I/O message, priority, direction, device address, RAM address,
// size, reply queue): always the ROM; served at once.
std::int32_t pi_start_dma(std::uint8_t* rdram, std::uint32_t /*io_message*/, std::int32_t /*priority*/,
                          std::uint32_t direction, std::uint32_t device_address, std::uint32_t ram, std::uint32_t size,
                          std::uint32_t reply_queue) {
    do_dma(rdram, reply_queue, ram, (device_address & 0x0FFFFFFFu) | kPiRomBase, size, static_cast<DmaDirection>(direction));
    return 0;
}

// osEPiStartDma(PI handle, I/O message, direction).
std::int32_t epi_start_dma(std::uint8_t* rdram, std::uint32_t handle, std::uint32_t message, std::uint32_t direction) {
    if (!guest_range_ok(handle, PiHandle::kSize) || !guest_range_ok(message, PiIoMessage::kSize)) {
        std::fprintf(stderr, "[WARN] PI DMA refused: handle 0x%08X or I/O message 0x%08X lies outside guest memory\n",
                     handle, message);
        return -1;
    }
    const PiIoMessage m(rdram, message);
    const std::uint32_t physical_address = (m.device_address() | PiHandle(rdram, handle).base()) & kPiBusMask;
    do_dma(rdram, m.reply_queue(), m.ram_address(), physical_address, m.size(), static_cast<DmaDirection>(direction));
    return 0;
}

}  // namespace

void osPiStartDma_kestro(std::uint8_t* rdram, GuestCpuContext* ctx) { abi::bridge<&pi_start_dma>(rdram, ctx); }

void osEPiStartDma_kestro(std::uint8_t* rdram, GuestCpuContext* ctx) { abi::bridge<&epi_start_dma>(rdram, ctx); }

void osCartRomInit_kestro(std::uint8_t* rdram, GuestCpuContext* ctx) {
    const PiHandle handle(rdram, kPiHandleAddress);
    handle.set_type(0);
    handle.set_domain(0);
    handle.set_base(kCartridgeRomBusBase);
    set_reg_u32(*ctx, kV0, kPiHandleAddress);
}

void osCreatePiManager_kestro(std::uint8_t*, GuestCpuContext*) {}

void osEPiRawStartDma_kestro(std::uint8_t*, GuestCpuContext*) {
    show_error_message(kRawDmaMessage);
    KESTRO_FATAL_EXIT();
}

}  // namespace kestro
