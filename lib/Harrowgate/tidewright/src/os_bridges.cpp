#include "tidewright/os_bridges.h"

#include <algorithm>
#include <array>

#include "kestro/pi_dma.h"
#include "kestro/saves.h"
#include "tidewright/audio.h"
#include "tidewright/console_time.h"
#include "tidewright/message_queue.h"
#include "tidewright/threads.h"
#include "tidewright/timers.h"
#include "tidewright/video.h"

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
    OsBridge{kestro::kOsPiStartDmaVram, kestro::osPiStartDma_kestro, "osPiStartDma"},
    OsBridge{kestro::kOsEPiStartDmaVram, kestro::osEPiStartDma_kestro, "osEPiStartDma"},
    OsBridge{kestro::kOsCartRomInitVram, kestro::osCartRomInit_kestro, "osCartRomInit"},
    OsBridge{kestro::kOsCreatePiManagerVram, kestro::osCreatePiManager_kestro, "osCreatePiManager"},
    OsBridge{kestro::kOsEPiRawStartDmaVram, kestro::osEPiRawStartDma_kestro, "osEPiRawStartDma"},
    OsBridge{kestro::kOsEepromProbeVram, kestro::os_eeprom_probe_bridge, "osEepromProbe"},
    OsBridge{kestro::kOsEepromWriteVram, kestro::osEepromWrite_kestro, "osEepromWrite"},
    OsBridge{kestro::kOsEepromReadVram, kestro::osEepromRead_kestro, "osEepromRead"},
    OsBridge{kOsViSetModeVram, os_vi_set_mode_bridge, "osViSetMode"},
    OsBridge{kOsViSetSpecialFeaturesVram, os_vi_set_special_features_bridge, "osViSetSpecialFeatures"},
    OsBridge{kOsViBlankVram, os_vi_blank_bridge, "osViBlack"},
    OsBridge{kOsViSwapBufferVram, os_vi_swap_buffer_bridge, "osViSwapBuffer"},
    OsBridge{kOsViGetCurrentFramebufferVram, os_vi_get_current_framebuffer_bridge, "osViGetCurrentFramebuffer"},
    OsBridge{kOsViSetEventVram, os_vi_set_event_bridge, "osViSetEvent"},
    OsBridge{kOsGetCountVram, os_get_count_bridge, "osGetCount"},
    OsBridge{kOsGetTimeVram, os_get_time_bridge, "osGetTime"},
    OsBridge{kOsSetTimerVram, os_set_timer_bridge, "osSetTimer"},
    OsBridge{kOsAiSetFrequencyVram, os_ai_set_frequency_bridge, "osAiSetFrequency"},
    OsBridge{kOsAiGetLengthVram, os_ai_get_length_bridge, "osAiGetLength"},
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
