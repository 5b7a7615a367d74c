#pragma once
// The ring through which the game's threads hand commands to the engine, and
// the engine's three message queues (commands, reset replies, frames).
#include "game/entry.h"

namespace game::audio {

inline constexpr Global<u8> kRingWriteIndex{0x800B9C8Cu};
inline constexpr Global<u8> kRingFirstUnsent{0x800B9C8Du};
inline constexpr Global<u8> kRingBatchInterrupted{0x800B9C8Eu};

inline constexpr Global<GuestAddr> kReplyQueuePtr{0x800B9C98u};
inline constexpr Global<GuestAddr> kFrameQueuePtr{0x800B9C9Cu};
inline constexpr Global<GuestAddr> kCommandQueuePtr{0x800B9CA0u};

inline constexpr GuestAddr kFrameQueue = 0x800B9CA4u;
inline constexpr GuestAddr kCommandQueue = 0x800B9CBCu;
inline constexpr GuestAddr kReplyQueue = 0x800B9CD4u;
inline constexpr GuestAddr kFrameQueueSlot = 0x800B9CECu;
inline constexpr GuestAddr kReplyQueueSlot = 0x800B9CF0u;
inline constexpr GuestAddr kCommandQueueSlots = 0x800B9CF4u;
inline constexpr s32 kCommandQueueCapacity = 4;

// The vram of a game function that the frame build calls every audio tick (0: none).
inline constexpr Global<GuestAddr> kFrameCallback{0x800BA508u};

// Announces the pending commands: 0 posted, -1 when the command queue was full.
GAME_CALLEE(8000A3E8, audio_cmd_flush, s32())

#define GAME_AUDIO_COMMAND_RING_FUNCTIONS(X) \
    X(8000AC70, 0x20, audio_cmd_queues_init, void())
GAME_AUDIO_COMMAND_RING_FUNCTIONS(GAME_DECLARE_FUNCTION)

} // namespace game::audio
