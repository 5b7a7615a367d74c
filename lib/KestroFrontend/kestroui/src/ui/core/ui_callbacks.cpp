#include "kestroui/ui/core/ui_callbacks.h"

#include <cstring>
#include <variant>

#include "kestro/cpu_context.h"
#include "kestro/function_lookup.h"
#include "kestro/guest_memory.h"
#include "platform/blocking_queue.h"

namespace kestroui {

namespace {

struct QueuedCallback {
    ResourceId resource;
    Event event;
    GuestCallback callback;
};

platform::BlockingQueue<QueuedCallback>& callback_queue() {
    // Never destroyed: producers may still queue while the process exits.
    static auto* queue = new platform::BlockingQueue<QueuedCallback>(1024);
    return *queue;
}

std::uint32_t float_bits(float value) {
    std::uint32_t bits;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Writes the guest form of the event at `record`; false for events that have none.
bool write_event_record(std::uint8_t* rdram, std::uint32_t record, const Event& event) {
    std::uint32_t words[4] = {static_cast<std::uint32_t>(event.type), 0, 0, 0};
    bool has_word3 = false;
    switch (event.type) {
    case EventType::Click: {
        const auto& click = std::get<EventClick>(event.variant);
        words[1] = float_bits(click.x);
        words[2] = float_bits(click.y);
        break;
    }
    case EventType::Focus: words[1] = std::get<EventFocus>(event.variant).active ? 1 : 0; break;
    case EventType::Hover: words[1] = std::get<EventHover>(event.variant).active ? 1 : 0; break;
    case EventType::Enable: words[1] = std::get<EventEnable>(event.variant).active ? 1 : 0; break;
    case EventType::Drag: {
        const auto& drag = std::get<EventDrag>(event.variant);
        words[1] = float_bits(drag.x);
        words[2] = float_bits(drag.y);
        words[3] = static_cast<std::uint32_t>(drag.phase);
        has_word3 = true;
        break;
    }
    case EventType::Update: break;
    case EventType::MenuAction:
        words[1] = static_cast<std::uint32_t>(std::get<EventMenuAction>(event.variant).action);
        break;
    default: return false;
    }
    for (std::uint32_t i = 0; i < (has_word3 ? 4u : 3u); ++i) kestro::write_u32(rdram, record + 4 * i, words[i]);
    return true;
}

}  // namespace

void queue_ui_callback(ResourceId resource, const Event& event, const GuestCallback& callback) {
    callback_queue().enqueue(QueuedCallback{resource, event, callback});
}

void run_queued_callbacks(std::uint8_t* rdram, kestro::GuestCpuContext* ctx) {
    const std::uint32_t record = kestro::reg_u32(*ctx, kestro::kSp);
    kestro::set_reg_u32(*ctx, kestro::kSp, record - 16);
    QueuedCallback queued;
    while (callback_queue().try_dequeue(queued)) {
        if (!write_event_record(rdram, record, queued.event)) continue;
        const ContextId context{queued.callback.context};
        context.open();
        kestro::set_reg_u32(*ctx, kestro::kA0, queued.resource.slot_id);
        kestro::set_reg_u32(*ctx, kestro::kA1, record);
        kestro::set_reg_u32(*ctx, kestro::kA2, queued.callback.userdata);
        kestro::get_function(queued.callback.function)(rdram, ctx);
        context.close();
    }
    kestro::set_reg_u32(*ctx, kestro::kSp, kestro::reg_u32(*ctx, kestro::kSp) + 16);
}

}  // namespace kestroui
