#pragma once
// Cartridge access through the peripheral interface (PI).
//
// The game asks the console OS to copy a block between a cartridge bus address
// and RAM and then waits for a message on a queue. The runtime serves every
// request at once on the calling game thread: it copies between the stored ROM
// image (or the save buffer, for SRAM and flash) and guest memory, then posts
// the completion message through the external message queue.
//
// Cartridge bus (physical) addresses:
//   0x10000000 and above      cartridge ROM, image offset = address - 0x10000000
//   0x08000000 - 0x0FFFFFFF   save memory window (SRAM, flash), save types 3 and 5 only
//   below 0x08000000          no device
#include <cstdint>

#include "kestro/cpu_context.h"

namespace kestro {

inline constexpr std::uint32_t kPiRomBase = 0x10000000u;
inline constexpr std::uint32_t kPiSaveWindowBase = 0x08000000u;

enum class DmaDirection : std::uint32_t { CartridgeToRam = 0, RamToCartridge = 1 };

// Where the cartridge-init replacement builds the PI handle record
// (tidewright::PiHandle; the transfers read tidewright::PiIoMessage).
inline constexpr std::uint32_t kPiHandleAddress = 0x80800000u;
// Copies `size` bytes between the cartridge and guest memory at `ram_address`
// (taken modulo 2^32), then posts message 0 to `reply_queue` as a PI message.
//
// Reads from the ROM turn its big-endian bytes into host-order words: byte i
// lands at guest byte ram_address + i. A transfer that would leave guest memory,
// the ROM image or the save buffer moves nothing and prints a "[WARN] " line;
// like a transfer from an address with no device it still completes, so the
// waiting game thread goes on. A write to the ROM throws std::runtime_error
// ("ROM DMA write unimplemented"). Using the save window with a save type that
// has no SRAM ends the program.
void do_dma(std::uint8_t* rdram, std::uint32_t reply_queue, std::uint64_t ram_address, std::uint32_t physical_address,
            std::uint32_t size, DmaDirection direction);

// --- native replacements of the console's PI routines ---

inline constexpr std::uint32_t kOsPiStartDmaVram = 0x800891D0u;
inline constexpr std::uint32_t kOsEPiStartDmaVram = 0x8008AB60u;
inline constexpr std::uint32_t kOsCartRomInitVram = 0x80089630u;
inline constexpr std::uint32_t kOsCreatePiManagerVram = 0x800894A0u;
inline constexpr std::uint32_t kOsEPiRawStartDmaVram = 0x8008B550u;

// osPiStartDma(I/O message, priority, direction, device address, RAM address,
// size, reply queue). Always addresses the ROM; v0 = 0.
void osPiStartDma_kestro(std::uint8_t* rdram, GuestCpuContext* ctx);
// osEPiStartDma(PI handle, I/O message, direction); the device address is the
// message's OR the handle's base, within the 512 MiB bus; v0 = 0, or -1 when
// the handle or the message lies outside guest memory.
void osEPiStartDma_kestro(std::uint8_t* rdram, GuestCpuContext* ctx);
// Builds the PI handle at kPiHandleAddress and returns its address in v0.
void osCartRomInit_kestro(std::uint8_t* rdram, GuestCpuContext* ctx);
// There is no PI manager thread: requests are served at once. Does nothing.
void osCreatePiManager_kestro(std::uint8_t* rdram, GuestCpuContext* ctx);
// Games never call this routine directly; reaching it means a console routine
// went unrecognised when the game was translated. Tells the player and ends the program.
void osEPiRawStartDma_kestro(std::uint8_t* rdram, GuestCpuContext* ctx);

}  // namespace kestro
