#include "display_list.h"

#include <iomanip>
#include <sstream>

#include "game/gfx/functions.h"

namespace game::gfx::testing {

const char* opcode_name(u8 opcode) {
    switch (opcode) {
    case 0x00: return "NOOP";
    case 0x01: return "MTX/BG_1CYC";
    case 0x02: return "BG_COPY";
    case 0x03: return "MOVEMEM";
    case 0x04: return "VTX";
    case 0x05: return "OBJ_MATRIX";
    case 0x06: return "DL";
    case 0xAF: return "LOAD_UCODE";
    case 0xB1: return "TRI2/OBJ_RENDERMODE";
    case 0xB3: return "RDPHALF_2";
    case 0xB4: return "RDPHALF_1";
    case 0xB5: return "LINE3D";
    case 0xB6: return "CLEARGEOMETRYMODE";
    case 0xB7: return "SETGEOMETRYMODE";
    case 0xB8: return "ENDDL";
    case 0xB9: return "SETOTHERMODE_L";
    case 0xBA: return "SETOTHERMODE_H";
    case 0xBB: return "TEXTURE";
    case 0xBC: return "MOVEWORD";
    case 0xBD: return "POPMTX";
    case 0xBE: return "CULLDL";
    case 0xBF: return "TRI1";
    case 0xC0: return "NOOP";
    case 0xC1: return "OBJ_SPRITE";
    case 0xC2: return "OBJ_LOADTXTR";
    case 0xC4: return "OBJ_LDTX_SPRITE";
    case 0xE4: return "TEXRECT";
    case 0xE5: return "TEXRECTFLIP";
    case 0xE6: return "RDPLOADSYNC";
    case 0xE7: return "RDPPIPESYNC";
    case 0xE8: return "RDPTILESYNC";
    case 0xE9: return "RDPFULLSYNC";
    case 0xED: return "SETSCISSOR";
    case 0xEE: return "SETPRIMDEPTH";
    case 0xEF: return "RDPSETOTHERMODE";
    case 0xF0: return "LOADTLUT";
    case 0xF2: return "SETTILESIZE";
    case 0xF3: return "LOADBLOCK";
    case 0xF4: return "LOADTILE";
    case 0xF5: return "SETTILE";
    case 0xF6: return "FILLRECT";
    case 0xF7: return "SETFILLCOLOR";
    case 0xF8: return "SETFOGCOLOR";
    case 0xF9: return "SETBLENDCOLOR";
    case 0xFA: return "SETPRIMCOLOR";
    case 0xFB: return "SETENVCOLOR";
    case 0xFC: return "SETCOMBINE";
    case 0xFD: return "SETTIMG";
    case 0xFE: return "SETZIMG";
    case 0xFF: return "SETCIMG";
    default: return "?";
    }
}

std::vector<Command> commands_between(const Guest& g, GuestAddr from, GuestAddr to) {
    std::vector<Command> out;
    for (GuestAddr p = from; p + 8 <= to; p += 8) out.push_back({g.read_u32(p), g.read_u32(p + 4)});
    return out;
}

namespace {

std::string describe(const Command& c) {
    std::ostringstream s;
    s << std::hex << std::uppercase << std::setfill('0') << "(0x" << std::setw(8) << c.w0 << ", 0x" << std::setw(8) << c.w1
      << ") " << opcode_name(static_cast<u8>(c.w0 >> 24));
    return s.str();
}

}  // namespace

::testing::AssertionResult commands_are(const Guest& g, GuestAddr from, GuestAddr to, const std::vector<Command>& expected) {
    std::ostringstream s;
    if (to < from || (to - from) % 8 != 0) {
        s << std::hex << "the cursor went from 0x" << from << " to 0x" << to << ", not a whole number of commands up";
        return ::testing::AssertionFailure() << s.str();
    }
    const std::vector<Command> actual = commands_between(g, from, to);
    bool same = actual.size() == expected.size();
    for (std::size_t i = 0; i < actual.size() || i < expected.size(); ++i) {
        const bool has_actual = i < actual.size();
        const bool has_expected = i < expected.size();
        if (has_actual && has_expected && actual[i] == expected[i]) continue;
        same = false;
        s << "\n  command " << i << ": ";
        s << (has_actual ? describe(actual[i]) : std::string("nothing"));
        s << ", expected " << (has_expected ? describe(expected[i]) : std::string("nothing"));
    }
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.size() << " commands, " << expected.size() << " expected:" << s.str();
}

std::vector<Command> rsp_setup_commands(GuestAddr buffer, bool with_3d, u16 perspective_norm) {
    std::vector<Command> out = {{0xE7000000, 0}, {0xBC003406, buffer}, {0x06000000, 0x0D0000C0}};
    if (with_3d)
        out = out + std::vector<Command>{{0x03800010, 0x0D0000B0}, {0x01030040, 0x0D000070}, {0xBC00000E, perspective_norm},
                                         {0x01020040, 0x800AA310}, {0xBB000001, 0x80008000}, {0xB6000000, 0x001F3205},
                                         {0xBC000404, 2},          {0xBC000C04, 2},          {0xBC001404, 0xFFFE},
                                         {0xBC001C04, 0xFFFE}};
    return out + std::vector<Command>{{0x06000000, 0x0D000180}, {0xBA000018, 0x0035C1A0}, {0xB9000003, 7}, {0xB900031D, 7}};
}

std::vector<Command> microcode_load_commands(const Guest& g, u32 index) {
    const MicrocodeEntry e = g.view<MicrocodeEntry>(kMicrocodeTable, index);
    return {{0xB4000000, e.data()}, {0xAF0007FF, e.text()}};
}

DrawingTest::DrawingTest() {
    fx.enter(section0_functions());
    for (u32 words = 1; words <= 32; ++words) g.write_u16(kDxtTable + 2 * words, static_cast<u16>((words + 2047) / words));
    g.write_u32(kCursor, kList);
}

}  // namespace game::gfx::testing
