// Starting the engine's PI transfers: the sample streaming and every load
// read their bytes through here.
#include "game/audio/sample_dma.h"

#include "game/audio/driver.h"
#include "game/os_bridges.h"

namespace game::audio {

namespace {
thread_local bool t_dma_started = true;
}  // namespace

void set_dma_started(bool started) { t_dma_started = started; }
bool dma_started() { return t_dma_started; }

// The game stores its PI routine's vram in var::dma_start_routine; that routine
// answers -1 when it could not take the request, and then posts no message.
static s32 audio_dma_start(Guest& g, GuestAddr request, u32 priority, u32 direction, u32 device, GuestAddr ram, u32 size,
                           GuestAddr reply_queue, u32 medium) {
    set_dma_started(false);
    if (g.get(var::stop_counter) > kDmaStopLimit) return -1;
    GuestAddr handle = 0;
    if (medium == kMediumCartridge) handle = g.get(var::cart_handle);
    else if (medium == kMediumRegion) handle = g.get(var::region_handle);
    const GuestAddr routine = g.get(var::dma_start_routine);
    // No device behind the medium (or no routine to reach it): nothing starts.
    if (handle == 0 || routine == 0) return 0;

    const os::PiIoMessage m = g.view<os::PiIoMessage>(request);
    m.set_priority(static_cast<u8>(priority));
    m.set_reply_queue(reply_queue);
    m.set_ram_address(ram);
    m.set_device_address(device);
    m.set_size((size + 15u) & ~15u);
    g.write_u32(handle + 0x14, 2);  // the handle's transfer state: busy
    const s32 result = g.call_address<s32(GuestAddr, GuestAddr, u32)>(routine, handle, request, direction);
    set_dma_started(result == 0);
    return 0;
}
GAME_ENTRY(800077AC, audio_dma_start)

}  // namespace game::audio
