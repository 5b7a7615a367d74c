#include "platform/threads.h"

#include "platform/crash.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <thread>

namespace platform {

namespace {
thread_local std::string t_full_name;
// A plain word, so reading it never constructs anything (fault reports).
thread_local const char* t_full_name_text = nullptr;
constexpr std::size_t kNativeNameMax = 15;
}  // namespace

void set_current_thread_name(const std::string& name) {
    t_full_name = name;
    t_full_name_text = t_full_name.c_str();
    std::string native = name.substr(0, kNativeNameMax);
    pthread_setname_np(pthread_self(), native.c_str());
    // Every runtime thread names itself first thing, which makes this the one
    // place where each gets the signal stack that fault reports need.
    prepare_thread_for_faults();
}

const std::string& current_thread_name() { return t_full_name; }

const char* current_thread_name_text() { return t_full_name_text; }

std::string native_thread_name() {
    char buf[kNativeNameMax + 1] = {};
    if (pthread_getname_np(pthread_self(), buf, sizeof(buf)) != 0) return {};
    return buf;
}

unsigned hardware_thread_count() {
    unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
}

ThreadPriority set_current_thread_priority(ThreadPriority priority) {
    const pid_t self = gettid();
    sched_param param{};
    if (priority == ThreadPriority::Idle) {
        if (sched_setscheduler(self, SCHED_IDLE, &param) == 0) return ThreadPriority::Idle;
        priority = ThreadPriority::Lowest;
    } else if (sched_getscheduler(self) != SCHED_OTHER) {
        sched_setscheduler(self, SCHED_OTHER, &param);
    }
    int nice_value = 0;
    switch (priority) {
    case ThreadPriority::Lowest: nice_value = 10; break;
    case ThreadPriority::BelowNormal: nice_value = 5; break;
    case ThreadPriority::AboveNormal: nice_value = -5; break;
    case ThreadPriority::Highest: nice_value = -10; break;
    default: break;
    }
    // On Linux a thread id names one thread here, so only the caller changes.
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(self), nice_value) == 0) return priority;
    setpriority(PRIO_PROCESS, static_cast<id_t>(self), 0);
    return ThreadPriority::Normal;
}

}  // namespace platform
