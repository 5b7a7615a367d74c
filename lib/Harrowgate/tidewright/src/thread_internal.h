#pragma once
// Shared between the thread sources; not part of the library's interface.
#include <cstdint>

#include "tidewright/threads.h"

namespace tidewright::detail {

// Hands the context of an ended native thread to the cleaner, which joins the
// thread and frees the context.
void hand_to_thread_cleaner(TideThreadContext* context);

// Counts native game threads from their creation until the cleaner joins them.
void count_native_game_thread(int delta);

}  // namespace tidewright::detail
