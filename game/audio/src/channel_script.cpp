// The channel script: each of a player's channels chooses its sound, shapes
// its pitch, volume and pan, starts and frees its layers, and exchanges
// values with the game and with its sibling channels.
#include "game/audio/channel_script.h"

#include <array>

#include "game/audio/caches.h"
#include "game/audio/driver.h"
#include "game/audio/instruments.h"
#include "game/audio/notes.h"
#include "game/audio/players.h"
#include "game/audio/reverb.h"
#include "game/audio/scripts.h"
#include "game/audio/sequence_tick.h"
#include "game/audio/slow_loads.h"

namespace game::audio {

static void seq_channel_set_priorities(Guest& g, GuestAddr channel, u32 b) {
    const SequenceChannel c = g.view<SequenceChannel>(channel);
    if ((b & 0x0Fu) != 0) c.set_note_priority(static_cast<u8>(b & 0x0Fu));
    if ((b & 0xFFu) >= 0x10) c.set_release_priority(static_cast<u8>((b & 0xFFu) >> 4));
}
GAME_ENTRY(8000EC18, seq_channel_set_priorities)

static u32 seq_channel_get_instrument(Guest& g, GuestAddr channel, u32 index, GuestAddr out, GuestAddr adsr) {
    const SequenceChannel c = g.view<SequenceChannel>(channel);
    const GuestAddr instrument = g.call(fn::audio_instrument_get, u32{c.font()}, index);
    g.write_u32(out, instrument);
    if (instrument == 0) return 0;
    const AdsrSettings settings = g.view<AdsrSettings>(adsr);
    settings.set_envelope(g.read_u32(instrument + 0x04));
    settings.set_release_rate(g.read_u8(instrument + 0x03));
    return (index + 1) & 0xFFu;
}
GAME_ENTRY(8000EC48, seq_channel_get_instrument)

static void seq_channel_set_instrument(Guest& g, GuestAddr channel, u32 byte) {
    const SequenceChannel c = g.view<SequenceChannel>(channel);
    const u32 i = byte & 0xFFu;
    if (i >= 128) {
        c.set_instrument_or_tone(static_cast<s16>(i));
        c.set_instrument(0);
    } else if (i == 127) {
        c.set_instrument_or_tone(0);
        c.set_instrument(1);  // the drums
    } else if (g.call(fn::seq_channel_get_instrument, channel, i, c.instrument_addr(), c.adsr_addr()) == 0) {
        c.set_instrument_or_tone(0);
        c.set_flags(c.flags() & ~kChannelHasInstrument);
        return;
    } else {
        c.set_instrument_or_tone(static_cast<s16>(i + 1));
    }
    c.set_flags(c.flags() | kChannelHasInstrument);
}
GAME_ENTRY(8000ECB8, seq_channel_set_instrument)

static void seq_channel_set_volume(Guest& g, GuestAddr channel, u32 byte) {
    g.view<SequenceChannel>(channel).set_volume(static_cast<f32>(byte & 0xFFu) / 127.0f);
}
GAME_ENTRY(8000ED48, seq_channel_set_volume)

namespace {

// The script part of the step ended with the delay already set (or none due).
constexpr s32 kStepDone = -2;

struct ChannelStep {
    Guest& g;
    SequenceChannel c;
    SequencePlayer p;
    SeqScriptState s;
    GuestAddr base;

    u32 byte() const { return g.call(fn::seq_script_read_u8, s.addr()); }
    u32 word() const { return static_cast<u32>(g.call(fn::seq_script_read_s16, s.addr())) & 0xFFFFu; }
    s8 value() const { return s.value(); }
    void set_value(s32 v) const { s.set_value(static_cast<s8>(v)); }
    // The big-endian u16 of a table at value.
    u32 entry(GuestAddr table) const { return g.read_u16(table + static_cast<u32>(2 * value())); }
    void change(u8 flags) const { c.set_change_flags(c.change_flags() | flags); }

    // Takes layer slot n and points it at the script; slots 6 and 7 lie past
    // the channel's six and take no layer.
    void start_layer(u32 n, GuestAddr pc) const {
        if (n >= kLayersPerChannel) return;
        if (g.call(fn::seq_channel_set_layer, c.addr(), n) != 0) return;
        g.view<SequenceLayer>(c.layer(n)).script().set_pc(pc);
    }

    void select_font(u32 f) const {
        u32 font = f & 0xFFu;
        if (p.default_font() != 255) {
            // f counts back from the end of the sequence's font list.
            const GuestAddr fonts = g.get(var::sequence_font_map_ptr);
            const GuestAddr list = fonts + g.read_u16(fonts + 2u * p.sequence_id());
            font = g.read_u8(list + g.read_u8(list) - font);
        }
        if (g.call(fn::audio_cache_search, 1u, 2u, font) != 0) c.set_font(static_cast<u8>(font));
    }

    void set_parameters(const std::array<u8, 8>& b) const {
        c.set_mute_behaviour(b[0]);
        c.set_allocation_policy(b[1]);
        g.call(fn::seq_channel_set_priorities, c.addr(), u32{b[2]});
        c.set_transposition(static_cast<s8>(b[3]));
        c.set_pan(b[4]);
        c.set_pan_weight(b[5]);
        c.set_reverb(b[6]);
        c.set_reverb_index(b[7]);
        change(kChannelPanChanged);
    }

    void reset() const {
        c.set_vibrato_extent_target(0);
        c.set_vibrato_extent_start(0);
        c.set_vibrato_extent_delay(0);
        c.set_vibrato_rate_target(0);
        c.set_vibrato_rate_start(0);
        c.set_vibrato_rate_delay(0);
        c.set_filter(0);
        c.set_gain(0);
        c.adsr().set_sustain(0);
        c.set_velocity_variance(0);
        c.set_gate_variance(0);
        c.set_bb_byte(0);
        c.set_bb_word(0);
        c.set_book_variant(0);
        c.set_frequency_scale(1.0f);
    }

    // Commands below 0x70: the low nibble a channel or variable number.
    s32 numbered(u32 command) const {
        const u32 n = command & 0x0Fu;
        switch (command & 0xF0u) {
        case 0x00: c.set_delay(static_cast<u16>(n)); return kStepDone;
        case 0x10:
            // The done byte of a variable past the eight would lie past them too.
            if (n >= kScriptVariables) return 0;
            c.set_variable(n, -1);
            g.call(fn::audio_slow_load_sample, u32{c.font()}, static_cast<u32>(static_cast<u8>(value())), c.variable_addr(n));
            return 0;
        case 0x20: {
            const u32 x = word();
            g.call(fn::seq_channel_start, p.addr(), n, base + x);
            return 0;
        }
        case 0x30: write_script_variable(g, g.view<SequenceChannel>(p.channel(n)).variable_addr(0), byte(), value()); return 0;
        case 0x40: set_value(read_script_variable(g, g.view<SequenceChannel>(p.channel(n)).variable_addr(0), byte())); return 0;
        case 0x50: set_value(value() - read_script_variable(g, c.variable_addr(0), n)); return 0;
        default:  // 0x60
            set_value(read_script_variable(g, c.variable_addr(0), n));
            if (n < 2) write_script_variable(g, c.variable_addr(0), n, -1);
            return 0;
        }
    }

    // Commands 0x70 to 0xAF: the low three bits a layer slot or variable.
    s32 slotted(u32 command) const {
        const u32 n = command & 0x07u;
        switch (command & 0xF8u) {
        case 0x70: write_script_variable(g, c.variable_addr(0), n, value()); break;
        case 0x78: {
            const s32 r = g.call(fn::seq_script_read_s16, s.addr());
            start_layer(n, s.pc() + static_cast<u32>(r));
            break;
        }
        case 0x80: {
            const GuestAddr layer = n < kLayersPerChannel ? c.layer(n) : 0;
            if (layer == 0) set_value(-1);
            else set_value((g.view<SequenceLayer>(layer).flags() & kLayerFinished) != 0 ? 1 : 0);
            break;
        }
        case 0x88: start_layer(n, base + word()); break;
        case 0x90:
            if (n < kLayersPerChannel) g.call(fn::seq_layer_free, c.addr(), n);
            break;
        case 0x98:
            if (value() != -1 && n < kLayersPerChannel) start_layer(n, base + entry(c.dynamic_table()));
            break;
        default: break;  // 0xA0..0xAF
        }
        return 0;
    }

    // Commands 0xB0 to 0xF1, their operands already read.
    s32 table(u32 command, const std::array<s32, 3>& op) const {
        const u32 a = static_cast<u32>(op[0]) & 0xFFu;
        const u32 x = static_cast<u32>(op[0]) & 0xFFFFu;
        const GuestAddr dyn = c.dynamic_table();
        switch (command) {
        case 0xB0: c.set_filter(base + x); break;
        case 0xB1: c.set_filter(0); break;
        case 0xB2: c.set_register16(static_cast<u16>(entry(base + x))); break;
        case 0xB3:
            if (c.filter() != 0) g.call(fn::audio_filter_load, c.filter(), static_cast<s32>(a >> 4), static_cast<s32>(a & 0x0Fu));
            break;
        case 0xB4: c.set_dynamic_table(base + c.register16()); break;
        case 0xB5: c.set_register16(static_cast<u16>(entry(dyn))); break;
        case 0xB6: set_value(g.read_u8(dyn + static_cast<u32>(value()))); break;
        case 0xB7: {
            const u32 m = static_cast<u32>(op[0]), random = g.get(var::random_value);
            c.set_register16(static_cast<u16>(m == 0 ? random : random % m));
            break;
        }
        case 0xB8: {
            const u32 m = static_cast<u32>(op[0]), random = g.get(var::random_value);
            set_value(static_cast<u8>(m == 0 ? random : random % m));
            break;
        }
        case 0xB9: c.set_velocity_variance(static_cast<u8>(a)); break;
        case 0xBA: c.set_gate_variance(static_cast<u8>(a)); break;
        case 0xBB:
            c.set_bb_byte(static_cast<u8>(a));
            c.set_bb_word(static_cast<u16>(op[1]));
            break;
        case 0xBC: c.set_register16(static_cast<u16>(c.register16() + x)); break;
        case 0xC1: g.call(fn::seq_channel_set_instrument, c.addr(), a); break;
        case 0xC2: c.set_dynamic_table(base + x); break;
        case 0xC3: c.set_flags(c.flags() & ~kChannelLongNotes); break;
        case 0xC4: c.set_flags(c.flags() | kChannelLongNotes); break;
        case 0xC5:
            if (value() != -1) c.set_dynamic_table(base + entry(dyn));
            break;
        case 0xC6: select_font(a); break;
        case 0xC7: g.write_u8(base + (static_cast<u32>(op[1]) & 0xFFFFu), static_cast<u8>(value() + static_cast<s32>(a))); break;
        case 0xC8: set_value(value() - static_cast<s32>(a)); break;
        case 0xC9: set_value(value() & static_cast<s32>(a)); break;
        case 0xCA:
            c.set_mute_behaviour(static_cast<u8>(a));
            change(kChannelVolumeChanged);
            break;
        case 0xCB: set_value(g.read_u8(base + x + static_cast<u32>(value()))); break;
        case 0xCC: set_value(static_cast<s32>(a)); break;
        case 0xCD:
            // A player has sixteen channel slots; numbers past them name none.
            if (a < kChannelsPerPlayer) g.call(fn::seq_channel_disable, p.channel(a));
            break;
        case 0xCE: c.set_register16(static_cast<u16>(x)); break;
        case 0xCF:
            g.write_u8(base + x, static_cast<u8>(c.register16() >> 8));
            g.write_u8(base + x + 1, static_cast<u8>(c.register16()));
            break;
        case 0xD0: c.set_flags(static_cast<u8>((c.flags() & ~kChannelPanEffects) | ((a & 1u) != 0 ? kChannelPanEffects : 0))); break;
        case 0xD1: c.set_allocation_policy(static_cast<u8>(a)); break;
        case 0xD2: c.adsr().set_sustain(static_cast<u8>(a)); break;
        case 0xD3:
            c.set_frequency_scale(g.read_f32(kBendTable + 4 * (a ^ 0x80u)));
            change(kChannelFrequencyChanged);
            break;
        case 0xD4: c.set_reverb(static_cast<u8>(a)); break;
        case 0xD7:
            c.set_vibrato_rate_start(static_cast<u16>(a * 32));
            c.set_vibrato_rate_target(static_cast<u16>(a * 32));
            c.set_vibrato_rate_delay(0);
            break;
        case 0xD8:
            c.set_vibrato_extent_start(0);
            c.set_vibrato_extent_delay(0);
            c.set_vibrato_extent_target(static_cast<u16>(a * 8));
            break;
        case 0xD9: c.adsr().set_release_rate(static_cast<u8>(a)); break;
        case 0xDA: c.adsr().set_envelope(base + x); break;
        case 0xDB: c.set_transposition(static_cast<s8>(a)); break;
        case 0xDC:
            c.set_pan_weight(static_cast<u8>(a));
            change(kChannelPanChanged);
            break;
        case 0xDD:
            c.set_pan(static_cast<u8>(a));
            change(kChannelPanChanged);
            break;
        case 0xDE:
            c.set_frequency_scale(static_cast<f32>(x) / 32768.0f);
            change(kChannelFrequencyChanged);
            break;
        case 0xDF:
            g.call(fn::seq_channel_set_volume, c.addr(), a);
            change(kChannelVolumeChanged);
            break;
        case 0xE0:
            c.set_volume_scale(static_cast<f32>(a) * 0.0078125f);
            change(kChannelVolumeChanged);
            break;
        case 0xE1:
            c.set_vibrato_rate_start(static_cast<u16>(a * 32));
            c.set_vibrato_rate_target(static_cast<u16>((static_cast<u32>(op[1]) & 0xFFu) * 32));
            c.set_vibrato_rate_delay(static_cast<u16>((static_cast<u32>(op[2]) & 0xFFu) * 16));
            break;
        case 0xE2:
            c.set_vibrato_extent_start(static_cast<u16>(a * 8));
            c.set_vibrato_extent_target(static_cast<u16>((static_cast<u32>(op[1]) & 0xFFu) * 8));
            c.set_vibrato_extent_delay(static_cast<u16>((static_cast<u32>(op[2]) & 0xFFu) * 16));
            break;
        case 0xE3: c.set_vibrato_delay(static_cast<u16>(a * 16)); break;
        case 0xE4: {
            if (value() == -1) break;
            // A fifth level would lie past the return stack: the script ends
            // as the flow control's calls end it.
            const u32 depth = s.depth();
            if (depth >= kScriptStackDepth) return kScriptEnded;
            s.set_return_stack(depth, s.pc());
            s.set_depth(static_cast<u8>(depth + 1));
            s.set_pc(base + entry(dyn));
            break;
        }
        case 0xE5: c.set_reverb_index(static_cast<u8>(a)); break;
        case 0xE6: c.set_book_variant(static_cast<u8>(a)); break;
        case 0xE7: {
            std::array<u8, 8> b{};
            for (u32 i = 0; i < b.size(); ++i) b[i] = g.read_u8(base + x + i);
            set_parameters(b);
            break;
        }
        case 0xE8: {
            std::array<u8, 8> b{static_cast<u8>(op[0]), static_cast<u8>(op[1]), static_cast<u8>(op[2])};
            for (u32 i = 3; i < b.size(); ++i) b[i] = static_cast<u8>(byte());
            set_parameters(b);
            break;
        }
        case 0xE9: g.call(fn::seq_channel_set_priorities, c.addr(), a); break;
        case 0xEA: c.set_flags(c.flags() | kChannelScriptStopped); return kStepDone;
        case 0xEB:
            select_font(a);
            g.call(fn::seq_channel_set_instrument, c.addr(), static_cast<u32>(op[1]) & 0xFFu);
            break;
        case 0xEC: reset(); break;
        case 0xED: c.set_gain(static_cast<u8>(a)); break;
        case 0xEE:
            c.set_frequency_scale(g.read_f32(kFineBendTable + 4 * (a ^ 0x80u)));
            change(kChannelFrequencyChanged);
            break;
        case 0xF0: g.call(fn::audio_note_pool_release, c.note_pool_addr()); break;
        case 0xF1:
            g.call(fn::audio_note_pool_release, c.note_pool_addr());
            g.call(fn::audio_note_pool_fill, c.note_pool_addr(), static_cast<s32>(a));
            break;
        default: break;  // 0xBD..0xC0, 0xD5, 0xD6, 0xEF: their operands are consumed
        }
        return 0;
    }

    // The operands of 0xB0 and up, as the operand-kind table gives them: a
    // 16-bit one sign-extended, a byte zero-extended.
    std::array<s32, 3> operands(u32 command) const {
        const u8 kind = g.read_u8(kOperandKinds + command);
        std::array<s32, 3> op{};
        for (u32 i = 0; i < (kind & 3u); ++i)
            op[i] = (kind & (0x80u >> i)) != 0 ? g.call(fn::seq_script_read_s16, s.addr()) : static_cast<s32>(byte());
        return op;
    }

    void run() const {
        for (;;) {
            const u32 command = byte();
            s32 result = 0;
            if (command >= 0xB0) {
                const std::array<s32, 3> op = operands(command);
                if (command >= kFirstFlowCommand) {
                    result = g.call(fn::seq_script_flow_control, p.addr(), s.addr(), command, static_cast<u32>(op[0]));
                    if (result > 0) {
                        c.set_delay(static_cast<u16>(result));
                        return;
                    }
                } else {
                    result = table(command, op);
                }
            } else if (command >= 0x70) {
                result = slotted(command);
            } else {
                result = numbered(command);
            }
            if (result == kScriptEnded) {
                g.call(fn::seq_channel_disable, c.addr());
                return;
            }
            if (result != 0) return;
        }
    }
};

}  // namespace

static void seq_channel_run_script(Guest& g, GuestAddr channel) {
    const SequenceChannel c = g.view<SequenceChannel>(channel);
    if ((c.flags() & kChannelScriptStopped) == 0) {
        const SequencePlayer p = g.view<SequencePlayer>(c.player());
        if ((p.flags() & kPlayerMuted) != 0 && (c.mute_behaviour() & kMuteFreezes) != 0) return;
        if (c.delay() > 1) c.set_delay(static_cast<u16>(c.delay() - 1));
        else ChannelStep{g, c, p, c.script(), p.sequence_data()}.run();
    }
    for (u32 slot = 0; slot < kLayersPerChannel; ++slot) {
        const GuestAddr layer = c.layer(slot);
        if (layer != 0) g.call(fn::seq_layer_tick, layer);
    }
}
GAME_ENTRY(8000ED6C, seq_channel_run_script)

}  // namespace game::audio
