#pragma once
#include <string>

namespace platform {

// Names the calling thread. The operating system keeps at most 15 bytes, so the
// native name may be cut short; the full name stays readable through
// current_thread_name() for diagnostics and the crash log. Also readies the
// thread for fault reports (see prepare_thread_for_faults in platform/crash.h).
void set_current_thread_name(const std::string& name);

// The full name given to the calling thread, or "" when it has none.
const std::string& current_thread_name();

// The same name without touching anything that may need constructing or
// allocating, for use inside a fault handler: null when the thread has none.
const char* current_thread_name_text();

// The name the operating system holds for the calling thread (at most 15 bytes).
std::string native_thread_name();

unsigned hardware_thread_count();

// Scheduling levels of a thread, named as the renderer's threads ask for them.
enum class ThreadPriority { Idle, Lowest, BelowNormal, Normal, AboveNormal, Highest };

// Sets the calling thread's scheduling: Idle runs only when nothing else wants
// the processor, the two lower levels are positive nice values, the two higher
// ones negative nice values. A raise the system refuses (no privilege) leaves
// the thread at Normal. Returns the level the thread ended up with.
ThreadPriority set_current_thread_priority(ThreadPriority priority);

}  // namespace platform
