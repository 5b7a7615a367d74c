#pragma once
// How the rest of the game asks the hero to act: a request names an action
// handler and a control priority; it is refused at once or recorded in the
// hero's work area, and the hero's own update runs the handler at the start of
// its next frame. Priorities 1 and 2 are never granted on top of themselves,
// 3 to 6 can be requested again at the same level.
#include "game/entry.h"

namespace game::gameplay {

// The ROM's handlers of the reaction request (two words) and the priorities of
// the indexed action's fourteen indexes.
inline constexpr GuestAddr kReactionHandlers = 0x8009E818u;
inline constexpr s32 kReactionHandlerCount = 2;
inline constexpr GuestAddr kIndexedActionPriorities = 0x8009E820u;
inline constexpr s32 kIndexedActionCount = 14;

// The hero's status values the requests look at.
inline constexpr u8 kPlayerStatusOrdinary = 1;
inline constexpr u8 kPlayerStatusFirstBusy = 5;  // reactions are refused from here on
inline constexpr u8 kPlayerStatusCharge = 8;     // the claim refuses everything
inline constexpr u8 kPlayerStatusScripted = 10;

// Float arguments travel as raw bits in the integer argument slots.
#define GAME_GAMEPLAY_REQUESTS_FUNCTIONS(X)                                                  \
    X(8002F678, 0x6C, player_claim_control, s32(GuestAddr, s32, GuestAddr))                  \
    X(8002F6E4, 0xC8, player_request_reaction, s32(GuestAddr, GuestAddr, GuestAddr, s32))    \
    X(8002F7AC, 0xC0, player_request_indexed_action, s32(GuestAddr, GuestAddr, u32, s32))    \
    X(8002F86C, 0x40, player_request_action_prio4_a, s32(GuestAddr))                         \
    X(8002F8AC, 0x40, player_request_action_prio4_b, s32(GuestAddr))                         \
    X(8002F8EC, 0x40, player_request_action_prio4_c, s32(GuestAddr))                         \
    X(8002F92C, 0x40, player_request_action_prio1_a, s32(GuestAddr))                         \
    X(8002F96C, 0x68, player_request_set_velocity, s32(GuestAddr, u32, u32, u32))            \
    X(8002F9D4, 0xE8, player_request_action_prio1_c, s32(GuestAddr))                         \
    X(8002FABC, 0x54, player_request_action_prio1_d, s32(GuestAddr, u32))                    \
    X(8002FB10, 0x40, player_request_action_prio1_e, s32(GuestAddr))                         \
    X(8002FB50, 0x40, player_request_action_prio1_f, s32(GuestAddr))                         \
    X(8002FB90, 0x2C, player_request_special_state, void(GuestAddr))                         \
    X(8002FBBC, 0x40, player_request_action_prio3_a, s32(GuestAddr))                         \
    X(8002FBFC, 0x40, player_request_action_prio3_b, s32(GuestAddr))                         \
    X(8002FC3C, 0x40, player_request_action_prio3_c, s32(GuestAddr))                         \
    X(8002FC7C, 0x40, player_request_action_prio3_d, s32(GuestAddr))                         \
    X(8002FCBC, 0x40, player_request_action_prio3_e, s32(GuestAddr))                         \
    X(8002FCFC, 0x3C, player_request_action_prio5_b, void(GuestAddr, u32, u32))              \
    X(8002FD38, 0x40, player_request_action_prio5_a, s32(GuestAddr))                         \
    X(8002FD78, 0x40, player_request_action_prio6_a, s32(GuestAddr))                         \
    X(8002FDB8, 0x40, player_request_action_prio6_b, s32(GuestAddr))                         \
    X(8002FDF8, 0x40, player_request_action_prio4_d, s32(GuestAddr))                         \
    X(8002FE38, 0x40, player_request_action_prio6_c, s32(GuestAddr))                         \
    X(8002FE78, 0x40, player_request_action_prio4_e, s32(GuestAddr))                         \
    X(8002FEB8, 0x40, player_request_action_prio4_f, s32(GuestAddr))                         \
    X(8002FEF8, 0x40, player_request_action_prio4_g, s32(GuestAddr))                         \
    X(8002FF38, 0x50, player_request_action_prio4_h, s32(GuestAddr))                         \
    X(8002FF88, 0x54, player_request_action_prio4_i, s32(GuestAddr))                         \
    X(8002FFDC, 0x40, player_request_action_prio6_d, s32(GuestAddr))                         \
    X(80030104, 0x1C, player_request_countdown, GuestAddr(GuestAddr))                        \
    X(80030194, 0x60, player_hurt_run_pending, s32(GuestAddr, GuestAddr))
GAME_GAMEPLAY_REQUESTS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::gameplay
