#pragma once
// What every renderer thread uses: its name, its scheduling level, sleeping and
// steady-clock timestamps.
#include <cstdint>
#include <string>

namespace Vexa {

// Names the calling thread. The name must be UTF-8; anything else throws
// win32::Utf8ConversionException before the thread is touched.
void setCurrentThreadName(const std::string& name);

// Scheduling levels by index: 0 idle, 1 lowest, 2 below normal, 3 normal,
// 4 above normal, 5 highest. Any other index means normal.
void setCurrentThreadPriority(uint32_t index);

void sleepMilliseconds(uint32_t milliseconds);

// The steady clock, in nanoseconds.
uint64_t timestampNow();

// Microseconds from `start` (a timestampNow value) to now, negative when
// `start` lies ahead.
int64_t microsecondsSince(uint64_t start);

}  // namespace Vexa
