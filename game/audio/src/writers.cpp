// The command writers, each packing its fields exactly as masked here.
#include "game/audio/writers.h"

namespace game::audio {

namespace {

void put(Guest& g, GuestAddr command, u32 w0, u32 w1) {
    g.write_u32(command, w0);
    g.write_u32(command + 4, w1);
}

constexpr u32 op(u32 opcode) { return opcode << 24; }

}  // namespace

static void audio_write_clear_buffer(Guest& g, GuestAddr c, u32 dmem, u32 bytes) {
    put(g, c, op(kOpClearBuffer) | (dmem & 0xFFFFFFu), bytes);
}
GAME_ENTRY(80000FA0, audio_write_clear_buffer)

static void audio_write_set_buffer(Guest& g, GuestAddr c, u32 flags, u32 in, u32 out, u32 bytes) {
    put(g, c, op(kOpSetBuffer) | (flags & 0xFFu) << 16 | (in & 0xFFFFu), out << 16 | (bytes & 0xFFFFu));
}
GAME_ENTRY(80000FF8, audio_write_set_buffer)

static void audio_write_take_even_samples(Guest& g, GuestAddr c, u32 in, u32 out, u32 count) {
    put(g, c, op(kOpTakeEvenSamples) | (count & 0xFFFFu), in << 16 | (out & 0xFFFFu));
}
GAME_ENTRY(80001064, audio_write_take_even_samples)

static void audio_write_env_setup1(Guest& g, GuestAddr c, u32 reverb_volume, u32 reverb_ramp, u32 left_ramp,
                                   u32 right_ramp) {
    put(g, c, op(kOpEnvSetup1) | (reverb_volume & 0xFFu) << 16 | (reverb_ramp & 0xFFFFu),
        left_ramp << 16 | (right_ramp & 0xFFFFu));
}
GAME_ENTRY(80001088, audio_write_env_setup1)

static void audio_write_load_buffer(Guest& g, GuestAddr c, u32 dmem, u32 bytes, u32 physical) {
    put(g, c, op(kOpLoadBuffer) | ((bytes >> 4) & 0xFFu) << 16 | (dmem & 0xFFFFu), physical);
}
GAME_ENTRY(800010C4, audio_write_load_buffer)

static void audio_write_save_buffer(Guest& g, GuestAddr c, u32 dmem, u32 bytes, u32 physical) {
    put(g, c, op(kOpSaveBuffer) | ((bytes >> 4) & 0xFFu) << 16 | (dmem & 0xFFFFu), physical);
}
GAME_ENTRY(800010EC, audio_write_save_buffer)

static void audio_write_env_setup2(Guest& g, GuestAddr c, u32 left_volume, u32 right_volume) {
    put(g, c, op(kOpEnvSetup2), left_volume << 16 | (right_volume & 0xFFFFu));
}
GAME_ENTRY(80001114, audio_write_env_setup2)

static void audio_write_s8_decode(Guest& g, GuestAddr c, u32 flags, u32 state) {
    put(g, c, op(kOpS8Decode) | (flags & 0xFFu) << 16, state);
}
GAME_ENTRY(80001148, audio_write_s8_decode)

static void audio_write_gain(Guest& g, GuestAddr c, u32 gain, u32 dmem, u32 low, u32 bytes) {
    put(g, c, op(kOpGain) | (gain & 0xFFu) << 16 | (bytes & 0xFFFFu), dmem << 16 | (low & 0xFFFFu));
}
GAME_ENTRY(80001164, audio_write_gain)

static void audio_write_block_multiply19(Guest& g, GuestAddr c, u32 in, u32 out, u32 count, u32 flags) {
    put(g, c, op(kOpBlockMultiply19) | (flags & 0xFFu) << 16 | (count & 0xFFFFu), in << 16 | (out & 0xFFFFu));
}
GAME_ENTRY(80001198, audio_write_block_multiply19)

static void audio_write_block_multiply03(Guest& g, GuestAddr c, u32 in, u32 out, u32 count) {
    put(g, c, op(kOpBlockMultiply03) | (count & 0xFFFFu), in << 16 | (out & 0xFFFFu));
}
GAME_ENTRY(800011EC, audio_write_block_multiply03)

static void audio_write_filter(Guest& g, GuestAddr c, u32 flags, u32 dmem, u32 state) {
    put(g, c, op(kOpFilter) | (flags & 0xFFu) << 16 | (dmem & 0xFFFFu), state);
}
GAME_ENTRY(80001228, audio_write_filter)

// A filter with flags 2 loads the coefficients.
static void audio_write_filter_coefficients(Guest& g, GuestAddr c, u32 bytes, u32 table) {
    put(g, c, 0x0702u << 16 | (bytes & 0xFFFFu), table);
}
GAME_ENTRY(8000124C, audio_write_filter_coefficients)

}  // namespace game::audio
