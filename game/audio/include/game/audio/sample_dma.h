#pragma once
// The buffers into which sample data that stays in the ROM is streamed, and
// the routine that starts every transfer of the engine.
#include "game/entry.h"

namespace game::audio {

// Ages the DMA buffers after each frame.
GAME_CALLEE(80005F80, audio_sample_dma_age, void())
// a0: the number of notes (the routine reads the count itself).
GAME_CALLEE(800063A8, audio_sample_dma_slots_init, void(s32))

// A transfer is refused while the engine's stop has run for more than this
// many frames.
inline constexpr u32 kDmaStopLimit = 16;

// audio_dma_start (I/O request, priority, direction, device address, RAM
// address, size, reply queue, medium): starts one PI transfer of the size
// rounded up to 16 bytes from the medium's device. v0 = 0, also for a medium
// it cannot reach; -1 while the engine's stop has run too long.
#define GAME_AUDIO_SAMPLE_DMA_FUNCTIONS(X) \
    X(800077AC, 0xE8, audio_dma_start, s32(GuestAddr, u32, u32, u32, GuestAddr, u32, GuestAddr, u32))
GAME_AUDIO_SAMPLE_DMA_FUNCTIONS(GAME_DECLARE_FUNCTION)

// Whether the last audio_dma_start of this thread started its transfer, so
// that its completion message will come. The guest sees 0 both for a started
// transfer and for a medium without a device, and a load that waited for the
// message of a transfer never started would wait for good: the loads set the
// flag before each call and ask it afterwards. A replacement of the routine
// that leaves the flag alone counts as having started its transfer.
void set_dma_started(bool started);
bool dma_started();

}  // namespace game::audio
