#pragma once
// The task scheduler's queues, as the rest of the game reads them.
#include "game/types.h"

namespace game::core {

// One slot; the frame-end task posts to it and scene code waits on it.
inline constexpr GuestAddr kFrameSyncQueue = 0x8010D850u;
inline constexpr GuestAddr kFrameSyncQueueCount = kFrameSyncQueue + 8;  // valid messages
inline constexpr GuestAddr kFrameSyncMessages = 0x8010D868u;

} // namespace game::core
