#pragma once
// The data that the game's degree trigonometry reads from the ROM, planted for
// tests: the quarter-wave sine table of sin_binary, the arctangent table and
// the degree constants, with the values the game's maths is built around.
#include <cmath>
#include <cstring>
#include <limits>

#include "game/core/angles.h"
#include "game/gfx/trig.h"
#include "game/testing/fixture.h"

namespace game::core::testing_data {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr f32 kNan = std::numeric_limits<f32>::quiet_NaN();

// Degrees to binary units and the table's scale, as the game's data holds them.
inline constexpr f32 kDegToBinary = 65536.0f / 360.0f;
inline constexpr f32 kTableScale = 1.0f / 32767.0f;

inline u32 bits_of(f32 x) {
    u32 b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}
inline f32 from_bits(u32 b) {
    f32 x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

// Entry i: the binary angle of atan(i / 1024), rounded.
inline u16 atan_entry(u32 i) { return static_cast<u16>(std::lround(std::atan(i / 1024.0) * 32768.0 / kPi)); }

inline void plant_trig_data(game::testing::GuestFixture& fx) {
    Guest& g = fx.guest();
    for (u32 q = 0; q < gfx::kSineTableCount; ++q)
        g.write_u16(gfx::kSineTable + 2 * q, static_cast<u16>(std::lround(32767.0 * std::sin(q * kPi / 2048.0))));
    for (u32 i = 0; i < kAtanTableCount; ++i) g.write_u16(kAtanTable + 2 * i, atan_entry(i));
    g.set(kSinDegToBinary, kDegToBinary);
    g.set(kCosDegToBinary, kDegToBinary);
    g.set(kSinDegScale, kTableScale);
    g.set(kCosDegScale, kTableScale);
}

}  // namespace game::core::testing_data
