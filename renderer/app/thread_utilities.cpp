#include "thread_utilities.h"

#include "platform/clock.h"
#include "platform/threads.h"
#include "utf8.h"

#include <iterator>

namespace Vexa {

void setCurrentThreadName(const std::string& name) {
    // Only the check matters here: the platform keeps names as UTF-8.
    win32::convertUtf8ToWide(name);
    platform::set_current_thread_name(name);
}

void setCurrentThreadPriority(uint32_t index) {
    static constexpr platform::ThreadPriority kLevels[] = {
        platform::ThreadPriority::Idle,   platform::ThreadPriority::Lowest,      platform::ThreadPriority::BelowNormal,
        platform::ThreadPriority::Normal, platform::ThreadPriority::AboveNormal, platform::ThreadPriority::Highest,
    };
    const platform::ThreadPriority level = index < std::size(kLevels) ? kLevels[index] : platform::ThreadPriority::Normal;
    platform::set_current_thread_priority(level);
}

void sleepMilliseconds(uint32_t milliseconds) { platform::sleep_ms(milliseconds); }

uint64_t timestampNow() { return platform::monotonic_ns(); }

int64_t microsecondsSince(uint64_t start) {
    return (static_cast<int64_t>(timestampNow()) - static_cast<int64_t>(start)) / 1000;
}

}  // namespace Vexa
