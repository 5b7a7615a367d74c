#pragma once
// Guest callbacks of UI elements: events happen on the thread that drives the
// UI, guest code runs on the game's console threads. Each event for a guest
// callback is queued here, and the game's display thread runs the queue once
// per displayed frame through run_queued_callbacks.
#include <cstdint>

#include "kestroui/ui/core/context_id.h"
#include "kestroui/ui/core/event.h"

namespace kestro {
struct GuestCpuContext;
}

namespace kestroui {

// Queues one call of the callback with a copy of the event; never blocks.
void queue_ui_callback(ResourceId resource, const Event& event, const GuestCallback& callback);

// The native hook of the game's display thread. For each queued call, oldest
// first, writes the 16-byte event record at the caller's sp (type, then the
// payload words) and calls the guest function inside the callback's context
// with a0 = the element's resource id, a1 = the record, a2 = the userdata;
// sp is 16 bytes lower meanwhile. Events without a guest form (Text,
// Navigate, MouseButton) are dropped.
void run_queued_callbacks(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);

}  // namespace kestroui
