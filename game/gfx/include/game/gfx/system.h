#pragma once
// Small SDK and library routines with one job each: the stack overflow check,
// controller initialisation with a fallback detection, a blocking sleep, the PI
// handle of the 0xA6000000 bus region, two words the fault thread reads, 3-vector
// normalisation and the background object's texture-memory values.
#include "game/entry.h"
#include "game/os_bridges.h"
#include "game/record.h"

namespace game::gfx {

// One registered thread stack, painted with its fill word at registration.
#define GAME_GFX_STACK_RECORD_FIELDS(FIELD, ARRAY)          \
    FIELD(next, GuestAddr, 0x00)                            \
    FIELD(prev, GuestAddr, 0x04)                            \
    FIELD(start, GuestAddr, 0x08) /* lowest address */      \
    FIELD(end, GuestAddr, 0x0C)   /* first address above */ \
    FIELD(fill, u32, 0x10)                                  \
    FIELD(warning, s32, 0x14) /* -1: no warning */          \
    FIELD(name, GuestAddr, 0x18)
KESTRO_RECORD(StackRecord, 0x1C, GAME_GFX_STACK_RECORD_FIELDS);
namespace var {
inline constexpr Global<GuestAddr> stack_list_head{0x800AA3A0u};
inline constexpr Global<GuestAddr> stack_list_tail{0x800AA3A4u};
}  // namespace var
inline constexpr s32 kStackNotChecked = -1;

inline constexpr u16 kStandardController = 0x0005;

namespace var {
// The list of PI device handles (os::PiHandle).
inline constexpr Global<GuestAddr> pi_handle_list{0x800AB9ACu};
}  // namespace var
inline constexpr GuestAddr kPiHandleA6000000 = 0x801101D0u;
inline constexpr u32 kBusA6000000 = 0xA6000000u;

// Words of the game's data that the fault thread reads and nothing writes.
inline constexpr Global<u32> kActiveThreadListHead{0x800AAC0Cu};
inline constexpr Global<u32> kFaultedThread{0x800AAC14u};

#define GAME_GFX_SYSTEM_FUNCTIONS(X)                                                 \
    X(80081A0C, 0xE4, stack_check, u32(GuestAddr))                                   \
    X(80081AF0, 0x140, controller_init_detect, s32(GuestAddr, GuestAddr, GuestAddr)) \
    X(800821A0, 0x70, sleep_ticks, void(u64))                                        \
    X(80085E80, 0xE0, pi_handle_init_a6000000, GuestAddr())                          \
    X(8008C130, 0x20, get_word_800aac0c, u32())                                      \
    X(8008C150, 0xA0, vec3f_normalize, f32(GuestAddr, GuestAddr, GuestAddr))         \
    X(8008DAB0, 0x180, bg_tmem_init, void(GuestAddr))                                \
    X(80090740, 0x514, get_word_800aac14, u32())
GAME_GFX_SYSTEM_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::gfx
