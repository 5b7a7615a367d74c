// Sequence players, channels and layers: set-up, reset, start and stop, the
// layers' free list, and the list operations the note code shares.
#include "game/audio/players.h"

#include "game/audio/caches.h"
#include "game/audio/notes.h"
#include "game/audio/pools.h"
#include "game/audio/tables.h"

namespace game::audio {

namespace {

constexpr u16 kResetTempo = 5760;  // 120 beats per minute
constexpr u16 kVibratoRateDefault = 2048;
constexpr u8 kCentrePan = 64;
constexpr u8 kFullPanWeight = 128;
constexpr u8 kDefaultReleaseRate = 0xF0;
constexpr u8 kDefaultGateTime = 0x80;
constexpr u8 kPlayerMuteDefault = 0x60;

AudioListItem item_at(const Guest& g, GuestAddr a) { return g.view<AudioListItem>(a); }

void clear_variables(const SequencePlayer p) {
    for (u32 i = 0; i < kScriptVariables; ++i) p.set_variable(i, -1);
}

// A load status at 2 or more becomes `to`; a permanent one and id 255 stay.
void lower_status(Guest& g, GuestAddr statuses, u32 id, u8 to) {
    if (id == kNoId || id >= kLoadStatusCount) return;
    const u8 s = g.read_u8(statuses + id);
    if (s >= kLoadStatusLoaded && s != kLoadStatusPermanent) g.write_u8(statuses + id, to);
}

}  // namespace

static void seq_channel_init(Guest& g, GuestAddr channel) {
    if (channel == kPlaceholderChannel || channel == 0) return;
    const SequenceChannel c = g.view<SequenceChannel>(channel);
    c.set_flags(c.flags() & kChannelFlag10);
    c.set_change_flags(0xFF);
    c.set_vibrato_rate_start(kVibratoRateDefault);
    c.set_vibrato_rate_target(kVibratoRateDefault);
    c.set_transposition(0);
    c.set_book_variant(0);
    c.set_pan(kCentrePan);
    c.set_pan_weight(kFullPanWeight);
    c.set_velocity_variance(0);
    c.set_gate_variance(0);
    c.set_given_note(0);
    c.set_reverb_index(0);
    c.set_reverb(0);
    c.set_gain(0);
    c.set_note_priority(3);
    c.set_release_priority(1);
    c.set_delay(0);
    c.adsr().set_envelope(kDefaultEnvelope);
    c.adsr().set_release_rate(kDefaultReleaseRate);
    c.adsr().set_sustain(0);
    c.set_vibrato_extent_start(0);
    c.set_vibrato_extent_target(0);
    c.set_vibrato_rate_delay(0);
    c.set_vibrato_extent_delay(0);
    c.set_vibrato_delay(0);
    c.set_filter(0);
    c.set_bb_byte(0);
    c.set_bb_word(0);
    c.set_volume(1.0f);
    c.set_volume_scale(1.0f);
    c.set_frequency_scale(1.0f);
    c.script().set_depth(0);
    for (u32 i = 0; i < kScriptVariables; ++i) c.set_variable(i, -1);
    g.call(fn::audio_note_pool_clear, c.note_pool_addr());
}
GAME_ENTRY(8000D574, seq_channel_init)

// A slot that holds a layer keeps it (its note released); an empty one takes
// the last free layer. Slots 6 and 7, which 3-bit script fields can name, lie
// outside the six the channel has and get no layer.
static s32 seq_channel_set_layer(Guest& g, GuestAddr channel, u32 slot) {
    if (slot >= kLayersPerChannel) return -1;
    const SequenceChannel c = g.view<SequenceChannel>(channel);
    GuestAddr layer = c.layer(slot);
    if (layer != 0) {
        g.call(fn::audio_note_release, layer);
    } else {
        layer = g.call(fn::audio_list_pop_back, kFreeLayerList);
        c.set_layer(slot, layer);
        if (layer == 0) return -1;
    }
    const SequenceLayer l = g.view<SequenceLayer>(layer);
    l.set_channel(channel);
    l.set_flags(kLayerEnabled);
    g.write_u32(l.adsr_addr(), g.read_u32(c.adsr_addr()));
    l.adsr().set_release_rate(0);
    l.adsr().set_envelope(c.adsr().envelope());
    l.set_stereo(kCentrePan);
    l.set_pan(kCentrePan);
    l.portamento().set_mode(0);
    l.script().set_depth(0);
    l.set_gate_time(kDefaultGateTime);
    l.set_transposition(0);
    l.set_delay(0);
    l.set_duration(0);
    l.set_delay_copy(0);
    l.set_note(0);
    l.set_instrument(0);
    l.set_instrument_or_tone(0xFF);
    l.set_frequency_scale(1.0f);
    l.set_bend(1.0f);
    l.set_velocity(0.0f);
    return 0;
}
GAME_ENTRY(8000D6BC, seq_channel_set_layer)

static void seq_layer_disable(Guest& g, GuestAddr layer) {
    if (layer == 0) return;
    g.call(fn::audio_note_release, layer);
    const SequenceLayer l = g.view<SequenceLayer>(layer);
    l.set_flags(static_cast<u8>((l.flags() & ~kLayerEnabled) | kLayerFinished));
}
GAME_ENTRY(8000D7E0, seq_layer_disable)

static void seq_layer_free(Guest& g, GuestAddr channel, u32 slot) {
    if (slot >= kLayersPerChannel) return;
    const SequenceChannel c = g.view<SequenceChannel>(channel);
    const GuestAddr layer = c.layer(slot);
    if (layer == 0) return;
    g.call(fn::audio_list_push_back, kFreeLayerList, g.view<SequenceLayer>(layer).item_addr());
    g.call(fn::seq_layer_disable, layer);
    c.set_layer(slot, 0);
}
GAME_ENTRY(8000D81C, seq_layer_free)

static void seq_channel_disable(Guest& g, GuestAddr channel) {
    for (u32 slot = 0; slot < kLayersPerChannel; ++slot) g.call(fn::seq_layer_free, channel, slot);
    const SequenceChannel c = g.view<SequenceChannel>(channel);
    g.call(fn::audio_note_pool_release, c.note_pool_addr());
    c.set_flags(static_cast<u8>((c.flags() & ~kChannelEnabled) | kChannelFinished));
}
GAME_ENTRY(8000D86C, seq_channel_disable)

static void seq_player_setup_channels(Guest& g, GuestAddr player, u32 mask) {
    const SequencePlayer p = g.view<SequencePlayer>(player);
    for (u32 i = 0; i < kChannelsPerPlayer; ++i) {
        if ((mask & (1u << i)) == 0) continue;
        const SequenceChannel c = g.view<SequenceChannel>(p.channel(i));
        c.set_font(p.default_font());
        c.set_mute_behaviour(p.mute_behaviour());
        c.set_allocation_policy(p.allocation_policy());
    }
}
GAME_ENTRY(8000D8D8, seq_player_setup_channels)

static void seq_player_disable_channels(Guest& g, GuestAddr player) {
    const SequencePlayer p = g.view<SequencePlayer>(player);
    for (u32 i = 0; i < kChannelsPerPlayer; ++i) {
        const GuestAddr c = p.channel(i);
        if (c != kPlaceholderChannel && c != 0) g.call(fn::seq_channel_disable, c);
    }
}
GAME_ENTRY(8000D9D0, seq_player_disable_channels)

static void seq_channel_start(Guest& g, GuestAddr player, u32 slot, GuestAddr script) {
    const SequenceChannel c = g.view<SequenceChannel>(g.view<SequencePlayer>(player).channel(slot & 15u));
    c.script().set_depth(0);
    c.script().set_pc(script);
    c.set_flags(static_cast<u8>((c.flags() | kChannelEnabled) & ~kChannelFinished));
    c.set_delay(0);
    for (u32 i = 0; i < kLayersPerChannel; ++i)
        if (c.layer(i) != 0) g.call(fn::seq_layer_free, c.addr(), i);
}
GAME_ENTRY(8000DA50, seq_channel_start)

// A stopped player's sequence may be evicted, and its default font once no
// note plays it; the font's side of the temporary cache goes last.
static void seq_player_disable(Guest& g, GuestAddr player) {
    g.call(fn::seq_player_disable_channels, player);
    const SequencePlayer p = g.view<SequencePlayer>(player);
    g.call(fn::audio_note_pool_release, p.note_pool_addr());
    p.set_flags(static_cast<u8>((p.flags() | kPlayerFinished) & ~kPlayerEnabled));
    lower_status(g, kSequenceLoadStatus, p.sequence_id(), kLoadStatusDiscardable);
    lower_status(g, kFontLoadStatus, p.default_font(), kLoadStatusDiscardableUnplayed);
    const TwoSidedArea fonts = table_cache(g, kKindFonts).two_sided();
    if (fonts.side0().id() == p.default_font()) fonts.set_next_side(1);
    else if (fonts.side1().id() == p.default_font()) fonts.set_next_side(0);
}
GAME_ENTRY(8000DAE8, seq_player_disable)

static void audio_list_push_back(Guest& g, GuestAddr head_addr, GuestAddr item_addr) {
    const AudioListItem item = item_at(g, item_addr);
    if (item.prev() != 0) return;
    const AudioListItem head = item_at(g, head_addr);
    const AudioListItem last = item_at(g, head.prev());
    item.set_prev(last.addr());
    item.set_next(head_addr);
    last.set_next(item_addr);
    head.set_prev(item_addr);
    head.set_value(head.value() + 1);
    item.set_pool(head.pool());
}
GAME_ENTRY(8000DB94, audio_list_push_back)

static u32 audio_list_pop_back(Guest& g, GuestAddr head_addr) {
    const AudioListItem head = item_at(g, head_addr);
    if (head.prev() == head_addr || head.prev() == 0) return 0;
    const AudioListItem item = item_at(g, head.prev());
    item_at(g, item.prev()).set_next(head_addr);
    head.set_prev(item.prev());
    item.set_prev(0);
    head.set_value(head.value() - 1);
    return item.value();
}
GAME_ENTRY(8000DBD4, audio_list_pop_back)

static void seq_layer_free_list_init(Guest& g) {
    const AudioListItem head = item_at(g, kFreeLayerList);
    head.set_prev(kFreeLayerList);
    head.set_next(kFreeLayerList);
    head.set_value(0);
    head.set_pool(0);
    for (u32 i = 0; i < kSequenceLayerCount; ++i) {
        const SequenceLayer l = g.view<SequenceLayer>(kSequenceLayers, i);
        l.item().set_value(l.addr());
        l.item().set_prev(0);
        g.call(fn::audio_list_push_back, kFreeLayerList, l.item_addr());
    }
}
GAME_ENTRY(8000DC14, seq_layer_free_list_init)

static void seq_player_reset(Guest& g, GuestAddr player) {
    g.call(fn::seq_player_disable, player);
    const SequencePlayer p = g.view<SequencePlayer>(player);
    p.set_flags(p.flags() & ~kPlayerScriptStopped);
    p.set_delay(0);
    p.set_fade_state(kFadeInWaiting);
    p.set_fade_timer(0);
    p.set_fade_time(0);
    p.set_tempo_accumulator(0);
    p.set_tempo(kResetTempo);
    p.set_tempo_change(0);
    p.set_transposition(0);
    p.set_allocation_policy(0);
    p.set_velocity_table(kDefaultVelocityTable);
    p.set_gate_table(kDefaultGateTable);
    p.set_script_counter(0);
    p.set_fade_volume(1.0f);
    p.set_volume(1.0f);
    p.set_fade_step(0.0f);
    p.set_saved_fade_volume(0.0f);
    p.set_mute_volume_scale(0.5f);
    for (u32 i = 0; i < kChannelsPerPlayer; ++i) g.call(fn::seq_channel_init, p.channel(i));
}
GAME_ENTRY(80010230, seq_player_reset)

// A channel the misc pool has no room for is the placeholder.
static void seq_player_alloc_channels(Guest& g, s32 n) {
    if (n < 0 || n >= kMaxSequencePlayers) return;
    const SequencePlayer p = g.view<SequencePlayer>(sequence_player(static_cast<u32>(n)));
    for (u32 i = 0; i < kChannelsPerPlayer; ++i) {
        const GuestAddr a = g.call(fn::audio_pool_alloc_zeroed, var::misc_pool.addr, kSequenceChannelSize);
        if (a != 0) {
            const SequenceChannel c = g.view<SequenceChannel>(a);
            c.set_player(p.addr());
            for (u32 k = 0; k < kLayersPerChannel; ++k) c.set_layer(k, 0);
            c.set_flags(c.flags() & ~kChannelEnabled);
        }
        p.set_channel(i, a != 0 ? a : kPlaceholderChannel);
        g.call(fn::seq_channel_init, p.channel(i));
    }
}
GAME_ENTRY(80010300, seq_player_alloc_channels)

static void seq_player_init(Guest& g, GuestAddr player) {
    const SequencePlayer p = g.view<SequencePlayer>(player);
    for (u32 i = 0; i < kChannelsPerPlayer; ++i) p.set_channel(i, kPlaceholderChannel);
    p.set_flags(p.flags() & ~(kPlayerEnabled | kPlayerMuted | 0x10 | 0x08));
    clear_variables(p);
    p.set_mute_behaviour(kPlayerMuteDefault);
    g.call(fn::audio_note_pool_clear, p.note_pool_addr());
    g.call(fn::seq_player_reset, player);
}
GAME_ENTRY(800103EC, seq_player_init)

static void seq_players_init(Guest& g) {
    g.call(fn::seq_layer_free_list_init);
    for (u32 i = 0; i < kSequenceLayerCount; ++i) {
        const SequenceLayer l = g.view<SequenceLayer>(kSequenceLayers, i);
        l.set_flags(l.flags() & ~kLayerEnabled);
        l.set_channel(0);
    }
    for (u32 n = 0; n < static_cast<u32>(kMaxSequencePlayers); ++n) g.call(fn::seq_player_init, sequence_player(n));
}
GAME_ENTRY(800104A4, seq_players_init)

}  // namespace game::audio
