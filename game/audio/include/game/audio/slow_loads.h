#pragma once
// Slow loads: one sequence, or the sample of one instrument or drum, copied
// in 1024-byte pieces, one piece per frame, in one of two slots taken in turn;
// the requester polls a done byte of its own.
#include "game/os_bridges.h"
#include "game/record.h"

namespace game::audio {

#define GAME_AUDIO_SLOW_LOAD_FIELDS(FIELD, ARRAY)                                          \
    FIELD(medium, u8, 0x00)                                                                \
    FIELD(id, u8, 0x01)         /* the sequence, or the font of a sample */                \
    FIELD(instrument, u8, 0x02) /* below 128 an instrument, else drum + 128 */             \
    FIELD(device, u32, 0x04)    /* of the next piece */                                    \
    FIELD(next_ram, GuestAddr, 0x08)                                                       \
    FIELD(ram, GuestAddr, 0x0C)                                                            \
    FIELD(state, u32, 0x10)                                                                \
    FIELD(remaining, u32, 0x14)                                                            \
    FIELD(done, GuestAddr, 0x18) /* the requester's done byte */                           \
    ARRAY(sample, u8, 0x1C, 16)  /* the sample's header; its address word 0: a sequence */ \
    FIELD(queue, os::GuestMessageQueue, 0x2C)                                              \
    FIELD(queue_slot, u32, 0x44)                                                           \
    FIELD(request, os::PiIoMessage, 0x48)
KESTRO_RECORD(SlowLoad, 96, GAME_AUDIO_SLOW_LOAD_FIELDS);

inline constexpr GuestAddr kSlowLoads = 0x800B5FDCu;
inline constexpr u32 kSlowLoadCount = 2;
inline constexpr u32 kSlowLoadPiece = 1024;
namespace var {
// The slot the next request takes.
inline constexpr Global<u32> slow_load_next{0x800B5FD8u};
}  // namespace var

// Slot states.
inline constexpr u32 kSlowIdle = 0;
inline constexpr u32 kSlowStart = 1;
inline constexpr u32 kSlowInFlight = 2;
inline constexpr u32 kSlowDone = 3;

// Done bytes.
inline constexpr u8 kSlowNothing = 0;
inline constexpr u8 kSlowFinished = 1;
inline constexpr u8 kSlowInRam = 2;
inline constexpr u8 kSlowNoRoom = 3;

// - audio_slow_load_sample (font, instrument or drum + 128, done byte):
//   v0 = 0 when started or not needed, -1 otherwise.
// - audio_instrument_sample (font, instrument or drum + 128): v0 = its sample, or 0.
// - audio_slow_load_sequence (sequence, buffer, done byte): v0 = 0.
#define GAME_AUDIO_SLOW_LOADS_FUNCTIONS(X)                               \
    X(800080D4, 0x14, audio_slow_loads_idle, void())                     \
    X(800080E8, 0x1B0, audio_slow_load_sample, s32(u32, u32, GuestAddr)) \
    X(80008298, 0x6C, audio_instrument_sample, GuestAddr(u32, u32))      \
    X(80008304, 0x74, audio_slow_load_finish, void(GuestAddr))           \
    X(80008378, 0x18C, audio_slow_loads_process, void(u32))              \
    X(80008504, 0x84, audio_slow_piece_transfer, void(GuestAddr, u32))   \
    X(80008588, 0x14, audio_slow_piece_medium1, void(GuestAddr, u32))    \
    X(8000859C, 0xCC, audio_slow_load_sequence, s32(u32, GuestAddr, GuestAddr))
GAME_AUDIO_SLOW_LOADS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::audio
