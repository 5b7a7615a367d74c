#pragma once
// The console OS calls that game code makes, as the runtime's native
// replacements stand in for them at their vrams: called by vram like any game
// function, so tests and mods can stand in for them too. Rows in vram order.
#include "game/entry.h"

namespace game::os {

// a0 queue, a1 where the message goes (0 = discard), a2 1 = block; 0, or -1 when empty and not blocking.
GAME_CALLEE(800824B0, os_recv_message_bridge, s32(GuestAddr, GuestAddr, s32))
// a0 queue, a1 controller bit-pattern byte, a2 four channel statuses; 0 on success.
GAME_CALLEE(80085140, os_cont_init_bridge, s32(GuestAddr, GuestAddr, GuestAddr))
// a0 queue that receives the completion message; 0 on success.
GAME_CALLEE(80089DF0, os_cont_start_query_bridge, s32(GuestAddr))
// a0 four channel statuses to fill.
GAME_CALLEE(80089E74, os_cont_get_query_bridge, void(GuestAddr))
// a0 queue record, a1 message array, a2 capacity.
GAME_CALLEE(8008AE20, os_create_message_queue_bridge, void(GuestAddr, GuestAddr, s32))
// The interrupt mask pair: nothing to mask here, but callers keep the value.
GAME_CALLEE(8008CD40, os_noop_disable_interrupts, u32())
GAME_CALLEE(8008CD60, os_noop_restore_interrupts, void(u32))
// a0 timer record, countdown and interval in timer ticks (0 = one-shot), the
// queue and the message posted when the countdown has elapsed.
GAME_CALLEE(8008F6D0, os_set_timer_bridge, s32(GuestAddr, u64, u64, GuestAddr, u32))

} // namespace game::os
