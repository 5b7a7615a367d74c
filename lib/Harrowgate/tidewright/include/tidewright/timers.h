#pragma once
// Console timers: one-shot and periodic timers that send a console message
// when they expire, run by the "Timer Thread".
//
// Setting a timer writes its record (GuestTimer) and hands the Timer Thread a
// copy of {timer, expiry, interval, queue, message}; the thread orders and fires
// its own copies and never reads the record again, so the game may rewrite or
// reuse it at any time. Setting a timer that is still pending replaces it. Messages go
// out through the external message queue.
#include <cstdint>

#include "kestro/cpu_context.h"
#include "tidewright/os_records.h"

namespace tidewright {

// Arms a timer to fire `countdown` ticks from now (or `interval` ticks from now
// when the countdown is 0), then every `interval` ticks from each firing when
// the interval is not 0. Returns 0.
std::int32_t set_timer(std::uint8_t* rdram, std::uint32_t timer, std::uint64_t countdown, std::uint64_t interval,
                       std::uint32_t queue, std::uint32_t message);

// Starts the "Timer Thread"; timers set before keep waiting for it.
void start_timer_thread();
// Wakes the Timer Thread, lets it end and joins it; pending timers and timers
// set but not yet taken are dropped. Nothing when not running.
void stop_timer_thread();

// --- bridges ---

inline constexpr std::uint32_t kOsSetTimerVram = 0x8008F6D0;

// osSetTimer(timer, countdown, interval, queue, message): set_timer with its
// arguments where the guest calling convention puts them. v0 = 0.
void os_set_timer_bridge(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);

}  // namespace tidewright
