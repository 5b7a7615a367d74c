#pragma once
// Console events: which game queue receives which hardware completion. The
// game binds an event to a queue and a message; the runtime's threads then
// post that message through the external message queue when the event fires.
#include <cstdint>

namespace tidewright {

inline constexpr std::uint32_t kEventSp = 4;  // RSP task done
inline constexpr std::uint32_t kEventSi = 5;  // serial bus (controllers) done
inline constexpr std::uint32_t kEventAi = 6;  // audio
inline constexpr std::uint32_t kEventDp = 9;  // RDP done

// Binds one of the events above to a queue (guest address; 0 unbinds) and a
// message. Other event numbers are ignored.
void set_event_message(std::uint32_t event, std::uint32_t queue, std::uint32_t message);

// Posts the SI event's message, when the game has bound one. Any thread.
void post_si_message();

} // namespace tidewright
