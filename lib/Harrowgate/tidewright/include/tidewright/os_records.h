#pragma once
// The console OS records in guest memory, laid out by the game as the console's
// SDK declares them: threads, message queues, timers, video modes, the PI
// handle and I/O message, the RSP task, and the controllers' status, pad and
// rumble pak records. The runtime's services and game
// code read and write them through these views alone. Fields nobody reads are
// left out.
#include <cstdint>

#include "kestro/record.h"

namespace tidewright {

// A console thread. The runtime never saves registers in the record; it keeps
// two words of its own in the first two saved-register slots instead (see
// thread_context_word and thread_initial_sp), so a crash screen shows those
// there.
#define TIDEWRIGHT_GUEST_THREAD_FIELDS(FIELD, ARRAY)                                                   \
    FIELD(next, std::uint32_t, 0x00)        /* next thread in the list it sits in, 0 ends it */        \
    FIELD(priority, std::int32_t, 0x04)     /* higher outranks lower */                                \
    FIELD(queue, std::uint32_t, 0x08)       /* list holding the thread: kRunQueue, a list head or 0 */ \
    FIELD(active_next, std::uint32_t, 0x0C) /* next in the list of every live thread */                \
    FIELD(state, std::uint16_t, 0x10)       /* kStateCreated or kStateStarted */                       \
    FIELD(flags, std::uint16_t, 0x12)       /* 1 hit a break, 2 faulted */                             \
    FIELD(id, std::int32_t, 0x14)                                                                      \
    ARRAY(gpr, std::uint64_t, 0x20, 29) /* saved registers: at to t9, gp, sp, s8 and ra */             \
    FIELD(sr, std::uint32_t, 0x118)                                                                    \
    FIELD(pc, std::uint32_t, 0x11C)                                                                    \
    FIELD(cause, std::uint32_t, 0x120)                                                                 \
    FIELD(bad_address, std::uint32_t, 0x124)                                                           \
    FIELD(fpcsr, std::uint32_t, 0x12C)                                                                 \
    ARRAY(fpr, std::uint64_t, 0x130, 16) /* the even floating registers */
KESTRO_RECORD(GuestThread, 0x1B0, TIDEWRIGHT_GUEST_THREAD_FIELDS);

// The runtime's words in a thread record, in the saved-register slots of at and
// v0: the host pointer to the thread's TideThreadContext, in host byte order
// (8 bytes), and the stack pointer given at creation minus 16, in the first
// word of its slot.
inline constexpr std::uint32_t kContextSlot = 0;
inline constexpr std::uint32_t kInitialSpSlot = 1;

inline kestro::HostU64 thread_context_word(GuestThread t) {
    return kestro::load<kestro::HostU64>(t.rdram(), t.gpr_addr(kContextSlot));
}
inline void set_thread_context_word(GuestThread t, kestro::HostU64 word) {
    kestro::store<kestro::HostU64>(t.rdram(), t.gpr_addr(kContextSlot), word);
}
inline std::uint32_t thread_initial_sp(GuestThread t) {
    return kestro::load<std::uint32_t>(t.rdram(), t.gpr_addr(kInitialSpSlot));
}
inline void set_thread_initial_sp(GuestThread t, std::uint32_t sp) {
    kestro::store<std::uint32_t>(t.rdram(), t.gpr_addr(kInitialSpSlot), sp);
}

inline constexpr std::uint16_t kStateCreated = 0;
inline constexpr std::uint16_t kStateStarted = 1;

// A console message queue: a ring of u32 messages (the slots live elsewhere)
// and the two lists of threads blocked on it.
#define TIDEWRIGHT_GUEST_MESSAGE_QUEUE_FIELDS(FIELD, ARRAY)                      \
    FIELD(receive_waiters, std::uint32_t, 0x00) /* threads waiting to receive */ \
    FIELD(send_waiters, std::uint32_t, 0x04)    /* threads waiting to send */    \
    FIELD(valid_count, std::int32_t, 0x08)      /* messages held */              \
    FIELD(first, std::int32_t, 0x0C)            /* slot of the oldest message */ \
    FIELD(capacity, std::int32_t, 0x10)         /* number of slots */            \
    FIELD(messages, std::uint32_t, 0x14)        /* guest address of the slots */
KESTRO_RECORD(GuestMessageQueue, 0x18, TIDEWRIGHT_GUEST_MESSAGE_QUEUE_FIELDS);

// A console timer. When the timer is set the runtime writes the rest; its two
// 64-bit counts are host words that only the runtime reads. The game's list
// links are left alone.
#define TIDEWRIGHT_GUEST_TIMER_FIELDS(FIELD, ARRAY)                                  \
    FIELD(next, std::uint32_t, 0x00)                                                 \
    FIELD(prev, std::uint32_t, 0x04)                                                 \
    FIELD(interval, kestro::HostU64, 0x08) /* ticks, 0 = one-shot */                 \
    FIELD(expiry, kestro::HostU64, 0x10)   /* the console count at which it fires */ \
    FIELD(queue, std::uint32_t, 0x18)                                                \
    FIELD(message, std::uint32_t, 0x1C)
KESTRO_RECORD(GuestTimer, 0x20, TIDEWRIGHT_GUEST_TIMER_FIELDS);

// The registers of one video field (the mode holds two; the runtime shows the first).
#define TIDEWRIGHT_VI_FIELD_FIELDS(FIELD, ARRAY) \
    FIELD(origin, std::uint32_t, 0x00)           \
    FIELD(y_scale, std::uint32_t, 0x04)          \
    FIELD(v_start, std::uint32_t, 0x08)          \
    FIELD(v_burst, std::uint32_t, 0x0C)          \
    FIELD(v_intr, std::uint32_t, 0x10)
KESTRO_RECORD(ViField, 0x14, TIDEWRIGHT_VI_FIELD_FIELDS);

// A video mode: the register set the video interface is programmed from.
#define TIDEWRIGHT_VI_MODE_FIELDS(FIELD, ARRAY) \
    FIELD(type, std::uint8_t, 0x00)             \
    FIELD(control, std::uint32_t, 0x04)         \
    FIELD(width, std::uint32_t, 0x08)           \
    FIELD(burst, std::uint32_t, 0x0C)           \
    FIELD(v_sync, std::uint32_t, 0x10)          \
    FIELD(h_sync, std::uint32_t, 0x14)          \
    FIELD(leap, std::uint32_t, 0x18)            \
    FIELD(h_start, std::uint32_t, 0x1C)         \
    FIELD(x_scale, std::uint32_t, 0x20)         \
    FIELD(v_current, std::uint32_t, 0x24)       \
    ARRAY(fields, ViField, 0x28, 2)
KESTRO_RECORD(ViMode, 0x50, TIDEWRIGHT_VI_MODE_FIELDS);

// A PI device handle: how to reach one device on the cartridge bus.
#define TIDEWRIGHT_PI_HANDLE_FIELDS(FIELD, ARRAY)                           \
    FIELD(next, std::uint32_t, 0x00)                                        \
    FIELD(type, std::uint8_t, 0x04) /* 0 = cartridge */                     \
    FIELD(latency, std::uint8_t, 0x05)                                      \
    FIELD(page_size, std::uint8_t, 0x06)                                    \
    FIELD(release_duration, std::uint8_t, 0x07)                             \
    FIELD(pulse_width, std::uint8_t, 0x08)                                  \
    FIELD(domain, std::uint8_t, 0x09)                                       \
    FIELD(base, std::uint32_t, 0x0C) /* bus address the device starts at */ \
    FIELD(speed, std::uint32_t, 0x10)                                       \
    ARRAY(transfer, std::uint8_t, 0x14, 96)
KESTRO_RECORD(PiHandle, 0x74, TIDEWRIGHT_PI_HANDLE_FIELDS);

// An I/O message: one PI transfer and the queue told when it is done.
#define TIDEWRIGHT_PI_IO_MESSAGE_FIELDS(FIELD, ARRAY) \
    FIELD(type, std::uint16_t, 0x00)                  \
    FIELD(priority, std::uint8_t, 0x02)               \
    FIELD(status, std::uint8_t, 0x03)                 \
    FIELD(reply_queue, std::uint32_t, 0x04)           \
    FIELD(ram_address, std::uint32_t, 0x08)           \
    FIELD(device_address, std::uint32_t, 0x0C)        \
    FIELD(size, std::uint32_t, 0x10)                  \
    FIELD(handle, std::uint32_t, 0x14)
KESTRO_RECORD(PiIoMessage, 0x18, TIDEWRIGHT_PI_IO_MESSAGE_FIELDS);

// A task for the RSP: the microcode to run and the memory it works on. A
// game's scheduler keeps one at the head of a record of its own. Graphics
// tasks use the output buffer for the RDP commands, with its end address in
// `output_buffer_end`; an audio task's data is its command list.
#define TIDEWRIGHT_GUEST_TASK_FIELDS(FIELD, ARRAY)                                                  \
    FIELD(type, std::uint32_t, 0x00) /* kGraphicsTask, kAudioTask, ... */                           \
    FIELD(flags, std::uint32_t, 0x04)                                                               \
    FIELD(boot_ucode, std::uint32_t, 0x08)                                                          \
    FIELD(boot_ucode_size, std::uint32_t, 0x0C)                                                     \
    FIELD(ucode, std::uint32_t, 0x10) /* the microcode's text */                                    \
    FIELD(ucode_size, std::uint32_t, 0x14)                                                          \
    FIELD(ucode_data, std::uint32_t, 0x18)                                                          \
    FIELD(ucode_data_size, std::uint32_t, 0x1C)                                                     \
    FIELD(dram_stack, std::uint32_t, 0x20)                                                          \
    FIELD(dram_stack_size, std::uint32_t, 0x24)                                                     \
    FIELD(output_buffer, std::uint32_t, 0x28)                                                       \
    FIELD(output_buffer_end, std::uint32_t, 0x2C)                                                   \
    FIELD(data, std::uint32_t, 0x30) /* a graphics task's display list, an audio task's commands */ \
    FIELD(data_size, std::uint32_t, 0x34)                                                           \
    FIELD(yield_data, std::uint32_t, 0x38)                                                          \
    FIELD(yield_data_size, std::uint32_t, 0x3C)
KESTRO_RECORD(GuestTask, 0x40, TIDEWRIGHT_GUEST_TASK_FIELDS);

// The status of one controller channel, as the controller bridges fill it.
#define TIDEWRIGHT_CONT_STATUS_FIELDS(FIELD, ARRAY)                                            \
    FIELD(type, std::uint16_t, 0x0)     /* kControllerTypeStandard, or 0 for another device */ \
    FIELD(accessory, std::uint8_t, 0x2) /* 1 when an accessory is plugged in */                \
    FIELD(error, std::uint8_t, 0x3)     /* 0, or 8 when no device answered */
KESTRO_RECORD(ContStatus, 4, TIDEWRIGHT_CONT_STATUS_FIELDS);

// One controller's pad as the serial bus reads it.
#define TIDEWRIGHT_CONT_PAD_FIELDS(FIELD, ARRAY) \
    FIELD(buttons, std::uint16_t, 0x0)           \
    FIELD(stick_x, std::int8_t, 0x2)             \
    FIELD(stick_y, std::int8_t, 0x3)             \
    FIELD(error, std::uint8_t, 0x4)
KESTRO_RECORD(ContPad, 6, TIDEWRIGHT_CONT_PAD_FIELDS);

// A rumble pak, one per port: the motor bridges fill it at init and read it
// afterwards.
#define TIDEWRIGHT_RUMBLE_PAK_FIELDS(FIELD, ARRAY)                            \
    FIELD(status, std::uint32_t, 0x00) /* kRumblePakInitialised once ready */ \
    FIELD(queue, std::uint32_t, 0x04)                                         \
    FIELD(controller, std::uint32_t, 0x08)                                    \
    FIELD(marker, std::uint8_t, 0x65) /* 0xFF after motor init */
KESTRO_RECORD(RumblePak, 0x68, TIDEWRIGHT_RUMBLE_PAK_FIELDS);

}  // namespace tidewright
