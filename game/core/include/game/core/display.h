#pragma once
// The display thread: it swaps the video output to each finished frame, keeps
// the frame up for at least its minimum number of retraces and gives back the
// record of the frame it replaced. Once per shown frame, just before the swap,
// it runs the port's hooks for the queued UI callbacks and the cheat codes.
#include "game/entry.h"

namespace game::core {

// The display thread's queues: frames to show (a frame record, or 0 to blank)
// and its retrace client queue, with its client node.
inline constexpr GuestAddr kFramesToShowQueue = 0x8010A1F8u;
inline constexpr GuestAddr kDisplayRetraceQueue = 0x8010A1B0u;
inline constexpr GuestAddr kDisplayClientNode = 0x8010A218u;

namespace var {
// Set by the scene code to keep the screen black.
inline constexpr Global<u32> screen_blank{0x800A8488u};
}  // namespace var

// The display thread (id 6) and its stack.
inline constexpr GuestAddr kDisplayThread = 0x80109CE0u;
inline constexpr s32 kDisplayThreadId = 6;
inline constexpr s32 kDisplayThreadPriority = 16;
inline constexpr GuestAddr kDisplayStackStart = 0x80109E90u;
inline constexpr GuestAddr kDisplayStackRecord = 0x8010A190u;
inline constexpr s32 kDisplayStackWarning = 256;
inline constexpr GuestAddr kDisplayStackName = 0x800B1BC0u;
inline constexpr u32 kCrashScreenDepth = 16;

#define GAME_CORE_DISPLAY_FUNCTIONS(X)            \
    X(80071974, 0x198, display_thread, void(u32)) \
    X(80071B0C, 0x154, start_display_thread, void(GuestAddr))
GAME_CORE_DISPLAY_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::core
