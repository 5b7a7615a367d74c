// Reading the scripts of all three levels, and their shared flow control.
#include "game/audio/scripts.h"

#include "game/audio/players.h"

namespace game::audio {

namespace {

constexpr u8 kOperandCountMask = 3;
constexpr u8 kOperandWide = 0x80;

}  // namespace

static u32 seq_script_read_flow_operand(Guest& g, GuestAddr state, u32 command) {
    const u8 kind = g.read_u8(kOperandKinds + (command & 0xFFu));
    if ((kind & kOperandCountMask) != 1) return 0;
    if ((kind & kOperandWide) != 0) return static_cast<u32>(g.call(fn::seq_script_read_s16, state)) & 0xFFFFu;
    return g.call(fn::seq_script_read_u8, state) & 0xFFFFu;
}
GAME_ENTRY(8000D330, seq_script_read_flow_operand)

// The return stack has four levels: a loop start or call with all four in use,
// and a loop end or a leave with none, end the script as an end at depth 0
// does, where the game wrote or read outside the state.
static s32 seq_script_flow_control(Guest& g, GuestAddr player, GuestAddr state_addr, u32 command, u32 operand) {
    const SeqScriptState s = g.view<SeqScriptState>(state_addr);
    const GuestAddr base = g.view<SequencePlayer>(player).sequence_data();
    const s8 value = s.value();
    const s32 relative = static_cast<s8>(operand & 0xFF);
    const GuestAddr target = base + (operand & 0xFFFFu);
    const u32 depth = s.depth();
    switch (command) {
    case 0xF2:
        if (value < 0) s.set_pc(s.pc() + static_cast<u32>(relative));
        return 0;
    case 0xF3:
        if (value == 0) s.set_pc(s.pc() + static_cast<u32>(relative));
        return 0;
    case 0xF4: s.set_pc(s.pc() + static_cast<u32>(relative)); return 0;
    case 0xF5:
        if (value >= 0) s.set_pc(target);
        return 0;
    case 0xF6:
        if (depth == 0 || depth > kScriptStackDepth) return -1;
        s.set_depth(static_cast<u8>(depth - 1));
        return 0;
    case 0xF7: {
        if (depth == 0 || depth > kScriptStackDepth) return -1;
        const u8 count = static_cast<u8>(s.loop_count(depth - 1) - 1);
        s.set_loop_count(depth - 1, count);
        if (count != 0) s.set_pc(s.return_stack(depth - 1));
        else s.set_depth(static_cast<u8>(depth - 1));
        return 0;
    }
    case 0xF8:
        if (depth >= kScriptStackDepth) return -1;
        s.set_loop_count(depth, static_cast<u8>(operand));
        s.set_return_stack(depth, s.pc());
        s.set_depth(static_cast<u8>(depth + 1));
        return 0;
    case 0xF9:
        if (value < 0) s.set_pc(target);
        return 0;
    case 0xFA:
        if (value == 0) s.set_pc(target);
        return 0;
    case 0xFB: s.set_pc(target); return 0;
    case 0xFC:
        if (depth >= kScriptStackDepth) return -1;
        s.set_return_stack(depth, s.pc());
        s.set_depth(static_cast<u8>(depth + 1));
        s.set_pc(target);
        return 0;
    case 0xFD: return static_cast<s32>(g.call(fn::seq_script_read_var_u16, state_addr));
    case 0xFE: return 1;
    case 0xFF:
        if (depth == 0 || depth > kScriptStackDepth) return -1;
        s.set_depth(static_cast<u8>(depth - 1));
        s.set_pc(s.return_stack(depth - 1));
        return 0;
    default: return 0;
    }
}
GAME_ENTRY(8000D398, seq_script_flow_control)

static u32 seq_script_read_u8(Guest& g, GuestAddr state) {
    const SeqScriptState s = g.view<SeqScriptState>(state);
    const u8 b = g.read_u8(s.pc());
    s.set_pc(s.pc() + 1);
    return b;
}
GAME_ENTRY(8000DCB4, seq_script_read_u8)

static s32 seq_script_read_s16(Guest& g, GuestAddr state) {
    const SeqScriptState s = g.view<SeqScriptState>(state);
    const u32 hi = g.read_u8(s.pc()), lo = g.read_u8(s.pc() + 1);
    s.set_pc(s.pc() + 2);
    return static_cast<s16>((hi << 8) | lo);
}
GAME_ENTRY(8000DCC8, seq_script_read_s16)

// One byte below 0x80, else 15 bits over two bytes.
static u32 seq_script_read_var_u16(Guest& g, GuestAddr state) {
    const SeqScriptState s = g.view<SeqScriptState>(state);
    const u32 first = g.read_u8(s.pc());
    s.set_pc(s.pc() + 1);
    if (first < 0x80) return first;
    const u32 second = g.read_u8(s.pc());
    s.set_pc(s.pc() + 1);
    return ((first - 0x80) << 8) | second;
}
GAME_ENTRY(8000DD00, seq_script_read_var_u16)

}  // namespace game::audio
