// The serial interface's start-up and the serial token.
#include "game/core/serial.h"

#include "game/core/boot.h"
#include "game/core/controller.h"
#include "game/core/events.h"
#include "game/os_bridges.h"

namespace game::core {

namespace {
GuestAddr token_queue(const Guest& g) { return g.view<ControllerManager>(kControllerManager).serial_token_queue_addr(); }
}  // namespace

static void start_serial_interface(Guest& g) {
    g.call(os::fn::create_message_queue, kSerialQueue, kSerialQueueSlot, 1);
    g.call(os::fn::set_event_message, os::kEventSi, kSerialQueue, 0u);
    g.call(fn::stack_register, kControllerStackRecord, kControllerStackStart, kControllerStackRecord, 0u,
           kControllerStackWarning, kControllerStackName);
    g.call(fn::start_controller_manager, kControllerManager, kSerialQueue, kEventManager, kControllerThreadId,
           kControllerThreadPriority, kControllerStackRecord);
}
GAME_ENTRY(8007C540, start_serial_interface)

static void controller_read_all(Guest& g) { g.call(fn::controller_get_states, kControllerManager, kGamePads, 1u); }
GAME_ENTRY(8007C5EC, controller_read_all)

static GuestAddr controller_lock(Guest& g) {
    GuestFrame frame(g, 0x20);
    const GuestAddr slot = frame.at(0x1C);
    g.call(os::fn::recv_message, token_queue(g), slot, os::kBlock);
    return g.read_u32(slot);
}
GAME_ENTRY(8007C61C, controller_lock)

static void controller_unlock(Guest& g, GuestAddr token) { g.call(os::fn::send_message, token_queue(g), token, os::kBlock); }
GAME_ENTRY(8007C640, controller_unlock)

}  // namespace game::core
