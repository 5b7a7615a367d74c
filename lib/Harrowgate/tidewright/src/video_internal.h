#pragma once
// The two video states, shared by the VI bridges and the VI Thread; not part of
// the library's interface. Every access holds events_mutex.
#include <array>

#include "tidewright/video.h"

namespace tidewright::detail {

struct VideoStates {
    std::array<ViState, 2> states{};
    std::size_t current_index = 0;

    ViState& current() { return states[current_index]; }
    ViState& pending() { return states[current_index ^ 1u]; }
    // The pending state becomes current, and the new pending state starts as a
    // copy of it, so later bridge calls build on what was just made current.
    void make_pending_current() {
        current_index ^= 1u;
        pending() = current();
    }
};

VideoStates& video_states();

}  // namespace tidewright::detail
