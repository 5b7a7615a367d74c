#pragma once
// Reading the sequence, channel and layer scripts, and the flow-control
// commands 0xF2-0xFF that all three levels share.
#include "game/entry.h"

namespace game::audio {

// The operand kind of each command byte (game data): bits 0-1 the operand
// count, bit 7 a 16-bit first operand (bits 6 and 5 for the channel level's
// second and third).
inline constexpr GuestAddr kOperandKinds = 0x80098D10u;

inline constexpr u32 kFirstFlowCommand = 0xF2;
// The flow control's result for a script that has ended.
inline constexpr s32 kScriptEnded = -1;

// - the readers take a script state and advance its pc: a byte, a big-endian
//   s16 (sign-extended), a variable-length number 0..32767.
// - seq_script_read_flow_operand (state, command): v0 = the operand as a u16,
//   0 when the command takes none.
// - seq_script_flow_control (player, state, command, operand): v0 = 0 to go
//   on, a positive delay, or -1 when the script has ended.
#define GAME_AUDIO_SCRIPTS_FUNCTIONS(X)                                              \
    X(8000D330, 0x68, seq_script_read_flow_operand, u32(GuestAddr, u32))             \
    X(8000D398, 0x1DC, seq_script_flow_control, s32(GuestAddr, GuestAddr, u32, u32)) \
    X(8000DCB4, 0x14, seq_script_read_u8, u32(GuestAddr))                            \
    X(8000DCC8, 0x38, seq_script_read_s16, s32(GuestAddr))                           \
    X(8000DD00, 0x40, seq_script_read_var_u16, u32(GuestAddr))
GAME_AUDIO_SCRIPTS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::audio
