#pragma once
// The console OS services the game calls, as game code names them. On the
// console these are the SDK's routines; here each vram holds one of the
// runtime's native replacements, so game code calls them by vram like any
// other game function (and a test can put a stand-in there).
//
// One callee per service, named as its bridge without the `os_` prefix and the
// `_bridge` suffix (os::fn::send_message is os_send_message_bridge), grouped
// by service, each group in vram order.
#include "game/entry.h"
#include "game/record.h"
#include "tidewright/idle_loop.h"
#include "tidewright/os_records.h"

namespace game::os {

// The console's records, as the runtime describes them.
using tidewright::ContPad;
using tidewright::ContStatus;
using tidewright::GuestMessageQueue;
using tidewright::GuestTask;
using tidewright::GuestThread;
using tidewright::GuestTimer;
using tidewright::PiHandle;
using tidewright::PiIoMessage;
using tidewright::RumblePak;
using tidewright::ViField;
using tidewright::ViMode;

// The flag of send, jam and receive.
inline constexpr u32 kNoBlock = 0;
inline constexpr u32 kBlock = 1;

// Console event numbers that game code binds to queues.
inline constexpr u32 kEventSp = 4;
inline constexpr u32 kEventSi = 5;
inline constexpr u32 kEventDp = 9;
inline constexpr u32 kEventCpuBreak = 10;
inline constexpr u32 kEventFault = 12;

// --- threads: (record, id, entry, argument, stack pointer, priority); 0 = the calling thread
GAME_CALLEE(80085B10, create_thread, void(GuestAddr, s32, GuestAddr, u32, GuestAddr, s32))
GAME_CALLEE(80086880, get_thread_id, s32(GuestAddr))
GAME_CALLEE(8008B130, set_thread_priority, void(GuestAddr, s32))
GAME_CALLEE(80090CC0, start_thread, void(GuestAddr))

// --- message queues and events; send, jam and receive answer 0, or -1 when not blocking and full (empty)
// (the interrupt mask is inert: the runtime runs one game thread at a time)
GAME_CALLEE(80082210, send_message, s32(GuestAddr, u32, u32))
GAME_CALLEE(800824B0, recv_message, s32(GuestAddr, GuestAddr, u32))
GAME_CALLEE(800825F0, noop_interrupt_mask, u32(u32))
GAME_CALLEE(80082BD4, sp_task_start, void(GuestAddr))
GAME_CALLEE(80089D70, set_event_message, void(u32, GuestAddr, u32))
GAME_CALLEE(8008AE20, create_message_queue, void(GuestAddr, GuestAddr, s32))
GAME_CALLEE(8008AFE0, jam_message, s32(GuestAddr, u32, u32))

// --- video interface
GAME_CALLEE(800867A0, vi_blank, void(u32))
GAME_CALLEE(80087010, vi_set_mode, void(GuestAddr))
GAME_CALLEE(8008B230, vi_swap_buffer, void(GuestAddr))
GAME_CALLEE(8008D3F0, vi_set_special_features, void(u32))
GAME_CALLEE(8008D5B0, vi_set_event, void(GuestAddr, u32, u32))
GAME_CALLEE(800914F0, vi_get_current_framebuffer, GuestAddr())

// --- time: the free-running count (46.875 MHz) and its 64-bit extension, and
// timers (timer record, countdown and interval in timer ticks (interval 0:
// one-shot), queue, message posted when the countdown has elapsed)
GAME_CALLEE(800883C0, get_count, u32())
GAME_CALLEE(8008B920, get_time, u64())
GAME_CALLEE(8008F6D0, set_timer, s32(GuestAddr, u64, u64, GuestAddr, u32))

// --- audio interface: the output rate in Hz (answers the rate in force), and
// the bytes still to play beyond one frame
GAME_CALLEE(8008BE00, ai_set_frequency, u32(u32))
GAME_CALLEE(8008EEE0, ai_get_length, u32())

// --- 64-bit arithmetic of the compiler's support library
GAME_CALLEE(80082C4C, rem_u64, u64(u64, u64))
GAME_CALLEE(80082C88, div_u64, u64(u64, u64))
GAME_CALLEE(80082D2C, div_s64, s64(s64, s64))
GAME_CALLEE(80082D88, mul_64, u64(u64, u64))
GAME_CALLEE(80090C54, u64_to_double, f64(u64))
// The address translation: an address of 0x80000000 to 0xBFFFFFFF without
// its top three bits, any other unchanged.
GAME_CALLEE(80085F60, virtual_to_physical, u32(u32))

// --- controllers: (queue, bit-pattern byte, four channel statuses), 0 on
// success; the query starts (completion message on the queue) and collects
GAME_CALLEE(80085140, cont_init, s32(GuestAddr, GuestAddr, GuestAddr))
GAME_CALLEE(80085C60, cont_start_read_data, s32(GuestAddr))
GAME_CALLEE(80085CEC, cont_get_read_data, void(GuestAddr))
GAME_CALLEE(80089DF0, cont_start_query, s32(GuestAddr))
GAME_CALLEE(80089E74, cont_get_query, void(GuestAddr))
GAME_CALLEE(8008DC30, cont_set_channels, s32(u32))

// --- rumble paks: init (queue, pak record, controller) answers 0, 1 (no pak),
// 4 (no controller) or 11 (another accessory); start and stop (pak record)
// answer 0, or 5 when the record was never initialised
GAME_CALLEE(800873B0, motor_stop, s32(GuestAddr))
GAME_CALLEE(80087550, motor_start, s32(GuestAddr))
GAME_CALLEE(8008786C, motor_init, s32(GuestAddr, GuestAddr, u32))

// --- EEPROM: the probe answers the type (0 none, 1 4 Kbit, 2 16 Kbit); a block
// read or write (queue, block, 8-byte buffer) answers 0 on success
GAME_CALLEE(800855C0, eeprom_write, s32(GuestAddr, u32, GuestAddr))
GAME_CALLEE(80089130, eeprom_probe, s32(GuestAddr))
GAME_CALLEE(80091190, eeprom_read, s32(GuestAddr, u32, GuestAddr))

// --- cartridge: PI DMA (I/O message, priority, direction 0 = read, ROM
// offset, RAM address, length, queue told when done); cart_rom_init answers
// the cartridge ROM's PI handle
GAME_CALLEE(800891D0, pi_start_dma, s32(GuestAddr, s32, s32, u32, GuestAddr, u32, GuestAddr))
GAME_CALLEE(800894A0, create_pi_manager, void(s32, GuestAddr, GuestAddr, s32))
GAME_CALLEE(80089630, cart_rom_init, GuestAddr())

// --- services that mean nothing here: cache maintenance of (address, length),
// the console's start-up and VI manager, the task hooks (noop_stub_f asks a
// running task to yield); zero_result_stub_b
// answers whether the running task yielded (never)
GAME_CALLEE(80082A6C, noop_stub_e, void(GuestAddr))
GAME_CALLEE(80085FE0, noop_cache_range_c, void(GuestAddr, u32))
GAME_CALLEE(80086060, noop_boot_init, void())
GAME_CALLEE(80086860, noop_stub_f, void())
GAME_CALLEE(8008AED0, noop_cache_range_a, void(GuestAddr, u32))
GAME_CALLEE(8008B780, zero_result_stub_b, u32())
// The interrupt mask pair: nothing to mask here, but callers keep the value.
GAME_CALLEE(8008CD40, noop_disable_interrupts, u32())
GAME_CALLEE(8008CD60, noop_restore_interrupts, void(u32))
GAME_CALLEE(80090710, noop_stub_d, void())
GAME_CALLEE(80090E20, noop_create_vi_manager, void(s32))

// The runtime's idle loop, which game code enters directly: it delivers the
// native threads' messages and runs whatever outranks the caller, for ever.
[[noreturn]] inline void run_idle_loop(const Guest& g) { tidewright::run_idle_thread_loop(g.rdram); }

}  // namespace game::os
