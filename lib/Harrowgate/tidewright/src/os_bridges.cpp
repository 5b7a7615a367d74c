#include "tidewright/os_bridges.h"

#include <algorithm>
#include <array>

#include "tidewright/events.h"
#include "tidewright/message_queue.h"
#include "tidewright/threads.h"

namespace tidewright {

namespace {

// Keep one line per bridge; the list is sorted once below.
std::array kBridges = {
    OsBridge{kOsCreateThreadVram, os_create_thread_bridge, "osCreateThread"},
    OsBridge{kOsStartThreadVram, os_start_thread_bridge, "osStartThread"},
    OsBridge{kOsDestroyThreadVram, os_destroy_thread_bridge, "osDestroyThread"},
    OsBridge{kOsSetThreadPriorityVram, os_set_thread_priority_bridge, "osSetThreadPri"},
    OsBridge{kOsGetThreadPriorityVram, os_get_thread_priority_bridge, "osGetThreadPri"},
    OsBridge{kOsGetThreadIdVram, os_get_thread_id_bridge, "osGetThreadId"},
    OsBridge{kOsCreateMessageQueueVram, os_create_message_queue_bridge, "osCreateMesgQueue"},
    OsBridge{kOsSendMessageVram, os_send_message_bridge, "osSendMesg"},
    OsBridge{kOsJamMessageVram, os_jam_message_bridge, "osJamMesg"},
    OsBridge{kOsRecvMessageVram, os_recv_message_bridge, "osRecvMesg"},
    OsBridge{kOsSetEventMessageVram, os_set_event_message_bridge, "osSetEventMesg"},
    OsBridge{kOsSpTaskStartVram, os_sp_task_start_bridge, "osSpTaskStartGo"},
};

const bool kSorted = [] {
    std::sort(kBridges.begin(), kBridges.end(), [](const OsBridge& a, const OsBridge& b) { return a.vram < b.vram; });
    return true;
}();

} // namespace

std::span<const OsBridge> os_bridges() {
    (void)kSorted;
    return kBridges;
}

} // namespace tidewright
