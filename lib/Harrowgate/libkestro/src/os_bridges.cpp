#include "kestro/os_bridges.h"

#include <algorithm>
#include <array>

#include "kestro/pi_dma.h"
#include "kestro/saves.h"
#include "tidewright/arith_bridges.h"
#include "tidewright/audio.h"
#include "tidewright/console_time.h"
#include "tidewright/controllers.h"
#include "tidewright/events.h"
#include "tidewright/inert_bridges.h"
#include "tidewright/message_queue.h"
#include "tidewright/threads.h"
#include "tidewright/timers.h"
#include "tidewright/video.h"

namespace kestro {

using namespace tidewright;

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
    OsBridge{kOsPiStartDmaVram, osPiStartDma_kestro, "osPiStartDma"},
    OsBridge{kOsEPiStartDmaVram, osEPiStartDma_kestro, "osEPiStartDma"},
    OsBridge{kOsCartRomInitVram, osCartRomInit_kestro, "osCartRomInit"},
    OsBridge{kOsCreatePiManagerVram, osCreatePiManager_kestro, "osCreatePiManager"},
    OsBridge{kOsEPiRawStartDmaVram, osEPiRawStartDma_kestro, "osEPiRawStartDma"},
    OsBridge{kOsEepromProbeVram, os_eeprom_probe_bridge, "osEepromProbe"},
    OsBridge{kOsEepromWriteVram, osEepromWrite_kestro, "osEepromWrite"},
    OsBridge{kOsEepromReadVram, osEepromRead_kestro, "osEepromRead"},
    OsBridge{kOsContInitVram, os_cont_init_bridge, "osContInit"},
    OsBridge{kOsContStartQueryVram, os_cont_start_query_bridge, "osContStartQuery"},
    OsBridge{kOsContGetQueryVram, os_cont_get_query_bridge, "osContGetQuery"},
    OsBridge{kOsContStartReadDataVram, os_cont_start_read_data_bridge, "osContStartReadData"},
    OsBridge{kOsContGetReadDataVram, os_cont_get_read_data_bridge, "osContGetReadData"},
    OsBridge{kOsContSetChannelsVram, os_cont_set_channels_bridge, "osContSetCh"},
    OsBridge{kOsMotorInitVram, os_motor_init_bridge, "osMotorInit"},
    OsBridge{kOsMotorStartVram, os_motor_start_bridge, "osMotorStart"},
    OsBridge{kOsMotorStopVram, os_motor_stop_bridge, "osMotorStop"},
    OsBridge{kOsDivU64Vram, os_div_u64_bridge, "__ull_div"},
    OsBridge{kOsDivS64Vram, os_div_s64_bridge, "__ll_div"},
    OsBridge{kOsRemU64Vram, os_rem_u64_bridge, "__ull_rem"},
    OsBridge{kOsMul64Vram, os_mul_64_bridge, "__ll_mul"},
    OsBridge{kOsU64ToDoubleVram, os_u64_to_double_bridge, "__ull_to_d"},
    OsBridge{kOsU64ToFloatVram, os_u64_to_float_bridge, "__ull_to_f"},
    OsBridge{kOsVirtualToPhysicalVram, os_virtual_to_physical_bridge, "osVirtualToPhysical"},
    OsBridge{kOsNoopBootInitVram, os_noop_boot_init, "os_noop_boot_init"},
    OsBridge{kOsNoopCreateViManagerVram, os_noop_create_vi_manager, "os_noop_create_vi_manager"},
    OsBridge{kOsNoopCacheRangeAVram, os_noop_cache_range_a, "os_noop_cache_range_a"},
    OsBridge{kOsNoopCacheRangeBVram, os_noop_cache_range_b, "os_noop_cache_range_b"},
    OsBridge{kOsNoopCacheRangeCVram, os_noop_cache_range_c, "os_noop_cache_range_c"},
    OsBridge{kOsNoopStubDVram, os_noop_stub_d, "os_noop_stub_d"},
    OsBridge{kOsNoopStubEVram, os_noop_stub_e, "os_noop_stub_e"},
    OsBridge{kOsNoopStubFVram, os_noop_stub_f, "os_noop_stub_f"},
    OsBridge{kOsNoopInterruptMaskVram, os_noop_interrupt_mask, "os_noop_interrupt_mask"},
    OsBridge{kOsNoopDisableInterruptsVram, os_noop_disable_interrupts, "os_noop_disable_interrupts"},
    OsBridge{kOsNoopRestoreInterruptsVram, os_noop_restore_interrupts, "os_noop_restore_interrupts"},
    OsBridge{kOsZeroResultStubAVram, os_zero_result_stub_a, "os_zero_result_stub_a"},
    OsBridge{kOsZeroResultStubBVram, os_zero_result_stub_b, "os_zero_result_stub_b"},
    OsBridge{kOsNoopStubGVram, os_noop_stub_g, "os_noop_stub_g"},
    OsBridge{kOsPakStubAVram, os_pak_stub_a, "os_pak_stub_a"},
    OsBridge{kOsPakStubBVram, os_pak_stub_b, "os_pak_stub_b"},
    OsBridge{kOsPakStubCVram, os_pak_stub_c, "os_pak_stub_c"},
    OsBridge{kOsPakStubDVram, os_pak_stub_d, "os_pak_stub_d"},
    OsBridge{kOsPakStubEVram, os_pak_stub_e, "os_pak_stub_e"},
    OsBridge{kOsPakStubFVram, os_pak_stub_f, "os_pak_stub_f"},
    OsBridge{kOsPakStubGVram, os_pak_stub_g, "os_pak_stub_g"},
    OsBridge{kOsSetEventMessageVram, os_set_event_message_bridge, "osSetEventMesg"},
    OsBridge{kOsSpTaskStartVram, os_sp_task_start_bridge, "osSpTaskStartGo"},
};

const bool kSorted = [] {
    std::sort(kBridges.begin(), kBridges.end(), [](const OsBridge& a, const OsBridge& b) { return a.vram < b.vram; });
    return true;
}();

}  // namespace

std::span<const OsBridge> os_bridges() {
    (void)kSorted;
    return kBridges;
}

}  // namespace kestro
