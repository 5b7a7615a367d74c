#pragma once
// The game's boot: the entry the runtime calls, the boot routine that clears
// RAM and starts the idle thread, the idle thread that sets the video mode and
// starts the main thread, the registry of thread stacks and the system
// start-up that game init calls.
#include "game/entry.h"
#include "game/gfx/buffers.h"
#include "game/gfx/system.h"
#include "game/gfx/video.h"
#include "game/record.h"

namespace game::core {

// The registry of thread stacks (its record and list words) is the stack
// check's: `gfx::StackRecord`, `gfx::var::stack_list_head`, `gfx::var::stack_list_tail`.

// Boot variables the console leaves for the game (the TV type is `gfx::kTvType`).
using gfx::kTvType;
inline constexpr Global<u32> kMemorySize{0x80000318u};

// The video mode record of each TV type the game knows (ROM data).
inline constexpr GuestAddr kViModeTv0 = 0x800AB160u;
inline constexpr GuestAddr kViModeTv1 = 0x800AAD00u;
inline constexpr GuestAddr kViModeTv2 = 0x800AB5C0u;
inline constexpr u32 kViSpecialFeatures = 0x4A;

// The boot stack; the entry sets sp to its top.
inline constexpr GuestAddr kBootStackRecord = 0x800FD018u;
inline constexpr GuestAddr kBootStackStart = 0x800FB018u;
inline constexpr GuestAddr kBootStackName = 0x800B0DE4u;

// The idle thread (id 1) and its stack.
inline constexpr GuestAddr kIdleThread = 0x800FD038u;
inline constexpr s32 kIdleThreadId = 1;
inline constexpr s32 kIdleThreadPriority = 10;
inline constexpr GuestAddr kIdleStackRecord = 0x800FD3E8u;
inline constexpr GuestAddr kIdleStackStart = 0x800FD1E8u;
inline constexpr s32 kIdleStackWarning = 256;
inline constexpr GuestAddr kIdleStackName = 0x800B0DECu;

// The main thread (id 3) and its stack.
inline constexpr GuestAddr kMainThread = 0x800FD408u;
inline constexpr s32 kMainThreadId = 3;
inline constexpr s32 kMainThreadPriority = 10;
inline constexpr GuestAddr kMainStackRecord = 0x800FFCB8u;
inline constexpr GuestAddr kMainStackStart = 0x800FD5B8u;
inline constexpr s32 kMainStackWarning = 4096;
inline constexpr GuestAddr kMainStackName = 0x800B0DDCu;

// The PI manager the idle thread asks for (the runtime creates none).
inline constexpr s32 kPiManagerPriority = 150;
inline constexpr GuestAddr kPiManagerQueue = 0x80100470u;
inline constexpr GuestAddr kPiManagerMessages = 0x80100490u;
inline constexpr s32 kPiManagerMessageCount = 8;
inline constexpr s32 kViManagerPriority = 254;

// The event manager's stack, registered by the system start-up.
inline constexpr GuestAddr kEventStackRecord = 0x801001D8u;
inline constexpr GuestAddr kEventStackStart = 0x800FFCD8u;
inline constexpr s32 kEventStackWarning = 256;
inline constexpr GuestAddr kEventStackName = 0x800B0DF4u;
inline constexpr s32 kEventManagerPriority = 24;

// The two one-slot queues of the boot; the second (B) receives event 5, the
// serial interface's, until the serial module takes the event over.
inline constexpr GuestAddr kBootQueueA = 0x801004C8u;
inline constexpr GuestAddr kBootQueueAMessages = 0x801004E0u;
inline constexpr GuestAddr kBootQueueB = 0x801004B0u;
inline constexpr GuestAddr kBootQueueBMessages = 0x801004A8u;

// Segment 1 of the segment table (`gfx::var::cpu_segment_table`) is the heap.
inline constexpr u32 kHeapPhysicalStart = 0x002078B0u;

// The draw list (`gfx::var::draw_list`, `gfx::var::draw_list_count`) the system start-up sets.
inline constexpr GuestAddr kDrawBuffer = 0x800FAB28u;
inline constexpr u32 kDrawBufferCount = 150;

#define GAME_CORE_BOOT_FUNCTIONS(X)                   \
    X(80000400, 0x70, game_entry, void())             \
    X(80067284, 0x10C, idle_thread, void(u32))        \
    X(80067390, 0x70, set_vi_mode_for_tv, void())     \
    X(80067400, 0x3C, boot_clear_ram, void())         \
    X(8006743C, 0xCC, game_boot, void())              \
    X(80067508, 0x28, set_display_segments, void())   \
    X(80067530, 0x5C, create_boot_queues, void())     \
    X(800676F8, 0xD4, system_start, void(GuestAddr))  \
    X(80081910, 0xFC, stack_register, void(GuestAddr, GuestAddr, GuestAddr, u32, s32, GuestAddr))
GAME_CORE_BOOT_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::core
