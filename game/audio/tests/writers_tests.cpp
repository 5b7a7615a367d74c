// The command writers: every field of each packed as masked.
#include <gtest/gtest.h>

#include <functional>

#include "audio_world.h"

namespace {

using namespace game;
using namespace game::audio;
namespace fn = game::audio::fn;  // the engine's callees, not the OS routines of game::fn

constexpr GuestAddr kCommand = 0x80200008u;

TEST(CommandWriters, EachPacksItsFields) {
    game::audio::testing::AudioWorld w;
    auto& fx = w.fx;
    const struct Case {
        const char* name;
        std::function<void()> write;
        u32 w0, w1;
    } cases[] = {
        {"clear_buffer", [&] { fx.call(fn::audio_write_clear_buffer, kCommand, 0x12340940u, 0x340u); }, 0x02340940, 0x340},
        {"set_buffer", [&] { fx.call(fn::audio_write_set_buffer, kCommand, 1u, 0x0580u, 0x03C0u, 0x160u); }, 0x08010580,
         0x03C00160},
        {"set_buffer masks", [&] { fx.call(fn::audio_write_set_buffer, kCommand, 0x1FFu, 0x30580u, 0x03C0u, 0x12345u); },
         0x08FF0580, 0x03C02345},
        {"take_even_samples", [&] { fx.call(fn::audio_write_take_even_samples, kCommand, 0x0580u, 0x03E0u, 0x1B8u); },
         0x110001B8, 0x058003E0},
        {"env_setup1", [&] { fx.call(fn::audio_write_env_setup1, kCommand, 0x1FEu, 0xFFFF8000u, 0x0010u, 0xFFFFFFF0u); },
         0x12FE8000, 0x0010FFF0},
        {"load_buffer", [&] { fx.call(fn::audio_write_load_buffer, kCommand, 0x0580u, 0x80u, 0x00123450u); }, 0x14080580,
         0x00123450},
        {"load_buffer of 24 bytes", [&] { fx.call(fn::audio_write_load_buffer, kCommand, 0x0580u, 24u, 0x10u); }, 0x14010580,
         0x10},
        {"save_buffer", [&] { fx.call(fn::audio_write_save_buffer, kCommand, 0x0C80u, 0x1A0u, 0x00200000u); }, 0x151A0C80,
         0x00200000},
        {"env_setup2", [&] { fx.call(fn::audio_write_env_setup2, kCommand, 0x1234u, 0x15678u); }, 0x16000000, 0x12345678},
        {"s8_decode", [&] { fx.call(fn::audio_write_s8_decode, kCommand, 0x102u, 0x00300000u); }, 0x17020000, 0x00300000},
        {"gain", [&] { fx.call(fn::audio_write_gain, kCommand, 0x130u, 0x03C0u, 0x10000u, 0x10180u); }, 0x0E300180,
         0x03C00000},
        {"block_multiply 0x19",
         [&] { fx.call(fn::audio_write_block_multiply19, kCommand, 0x03C0u, 0x03C0u, 0x10160u, 0x1FFu); }, 0x19FF0160,
         0x03C003C0},
        {"block_multiply 0x03", [&] { fx.call(fn::audio_write_block_multiply03, kCommand, 0x03C0u, 0x103C0u, 0x160u); },
         0x03000160, 0x03C003C0},
        {"filter", [&] { fx.call(fn::audio_write_filter, kCommand, 0x101u, 0x10C80u, 0x80400000u); }, 0x07010C80,
         0x80400000},
        {"filter coefficients", [&] { fx.call(fn::audio_write_filter_coefficients, kCommand, 0x10340u, 0x80400010u); },
         0x07020340, 0x80400010},
    };
    for (const Case& c : cases) {
        w.g.write_u32(kCommand - 4, 0xA5A5A5A5);
        w.g.write_u32(kCommand + 8, 0x5A5A5A5A);
        c.write();
        EXPECT_EQ(w.g.read_u32(kCommand), c.w0) << c.name;
        EXPECT_EQ(w.g.read_u32(kCommand + 4), c.w1) << c.name;
        EXPECT_EQ(w.g.read_u32(kCommand - 4), 0xA5A5A5A5u) << c.name << ": writes only its command";
        EXPECT_EQ(w.g.read_u32(kCommand + 8), 0x5A5A5A5Au) << c.name;
    }
}

}  // namespace
