#pragma once
// Checking what a drawing routine appended: the commands between two cursor
// values against a table of (word0, word1).
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "game/guest.h"
#include "game/testing/fixture.h"

namespace game::gfx::testing {

struct Command {
    u32 w0, w1;
    bool operator==(const Command&) const = default;
};

// Two command tables one after the other.
inline std::vector<Command> operator+(std::vector<Command> a, const std::vector<Command>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The name of a command's opcode (word0's top byte) as the game's two
// microcodes and the RDP use it; "?" for one the game does not use.
const char* opcode_name(u8 opcode);

// The commands from `from` up to `to` (exclusive).
std::vector<Command> commands_between(const Guest& g, GuestAddr from, GuestAddr to);

// Success when the commands from `from` to `to` are exactly `expected`; else a
// message naming each mismatch with its index and opcode names.
::testing::AssertionResult commands_are(const Guest& g, GuestAddr from, GuestAddr to, const std::vector<Command>& expected);

// What `gfx_rsp_setup` appends for the buffer in use, with or without the 3D
// part, and what `gfx_select_microcode` appends before it for a switch to an
// entry of the microcode table.
std::vector<Command> rsp_setup_commands(GuestAddr buffer, bool with_3d, u16 perspective_norm);
std::vector<Command> microcode_load_commands(const Guest& g, u32 index);

// Where the drawing tests keep the cursor word, the list it starts at, an
// image and a palette.
inline constexpr GuestAddr kCursor = 0x80300000;
inline constexpr GuestAddr kList = 0x80310000;
inline constexpr GuestAddr kImage = 0x80200000;
inline constexpr GuestAddr kPalette = 0x80208000;

// A guest world with the library's functions entered, the cursor word
// pointing at kList and the game's dxt table planted as the console computes
// it ((words + 2047) / words).
struct DrawingTest : ::testing::Test {
    game::testing::GuestFixture fx;
    Guest& g = fx.guest();
    DrawingTest();
    GuestAddr cursor() const { return g.read_u32(kCursor); }
};

}  // namespace game::gfx::testing
