#include "audio_world.h"

#include <algorithm>

#include "game/audio/envelope.h"
#include "game/audio/fonts.h"
#include "game/audio/instruments.h"
#include "game/audio/layers.h"
#include "game/audio/loading.h"
#include "game/audio/notes.h"
#include "game/audio/players.h"
#include "game/audio/sample_cache.h"
#include "game/audio/sample_dma.h"
#include "game/audio/sequence_tick.h"
#include "game/audio/slow_loads.h"
#include "game/gfx/system.h"
#include "game/os_bridges.h"
#include "game/testing/threaded_fixture.h"
#include "kestro/pi_dma.h"

namespace game::audio::testing {

namespace {

// The console's message queue record, as the runtime lays it out.
constexpr u32 kValidCount = 0x08;
constexpr u32 kFirst = 0x0C;
constexpr u32 kCapacity = 0x10;
constexpr u32 kSlots = 0x14;

void plant_table_entry(Guest& g, GuestAddr table, u32 id, u32 address, u32 size, u8 medium, u16 banks, u16 counts) {
    const AudioTableEntry e = table_entry(g, table, id);
    e.set_address(address);
    e.set_size(size);
    e.set_medium(medium);
    e.set_banks(banks);
    e.set_counts(counts);
}

}  // namespace

AudioWorld::AudioWorld() : own_(std::make_unique<game::testing::GuestFixture>()), fx(*own_), g(fx.guest()) {
    fx.enter(section0_functions());
    fake_console_os();
    enter_engine();
}

AudioWorld::AudioWorld(game::testing::GuestFixture& fixture) : fx(fixture), g(fx.guest()) {
    fx.enter(section0_functions());
    enter_engine();
}

void AudioWorld::fake_console_os() {
    fx.fake(game::os::fn::create_message_queue).will([this](Guest& gg, GuestAddr q, GuestAddr slots, s32 capacity) {
        capacities_.push_back(capacity);
        gg.write_u32(q + 0, 0);
        gg.write_u32(q + 4, 0);
        gg.write_u32(q + kValidCount, 0);
        gg.write_u32(q + kFirst, 0);
        gg.write_u32(q + kCapacity, static_cast<u32>(capacity));
        gg.write_u32(q + kSlots, slots);
    });
    fx.fake(game::os::fn::send_message).will([this](Guest& gg, GuestAddr q, u32 message, u32) -> s32 {
        log.push_back("send");
        const s32 valid = gg.read_s32(q + kValidCount);
        const s32 capacity = gg.read_s32(q + kCapacity);
        if (valid >= capacity) return -1;
        const s32 slot = (gg.read_s32(q + kFirst) + valid) % capacity;
        gg.write_u32(gg.read_u32(q + kSlots) + 4u * static_cast<u32>(slot), message);
        gg.write_u32(q + kValidCount, static_cast<u32>(valid + 1));
        return 0;
    });
    fx.fake(game::os::fn::recv_message).will([](Guest& gg, GuestAddr q, GuestAddr out, u32 block) -> s32 {
        const s32 valid = gg.read_s32(q + kValidCount);
        if (valid == 0) {
            if (block) ADD_FAILURE() << "a blocking receive on an empty queue would never return";
            return -1;
        }
        const s32 first = gg.read_s32(q + kFirst);
        const u32 message = gg.read_u32(gg.read_u32(q + kSlots) + 4u * static_cast<u32>(first));
        gg.write_u32(q + kFirst, static_cast<u32>((first + 1) % gg.read_s32(q + kCapacity)));
        gg.write_u32(q + kValidCount, static_cast<u32>(valid - 1));
        if (out != 0) gg.write_u32(out, message);
        return 0;
    });
    fx.fake(game::os::fn::noop_interrupt_mask).will([this](Guest&, u32 mask) -> u32 {
        log.push_back("interrupt_mask");
        return mask == 1 ? 0x55u : 1u;
    });
    fx.fake_raw(game::os::fn::noop_cache_range_a.vram, [](Guest&) {});
    fx.fake_raw(game::os::fn::noop_cache_range_c.vram, [](Guest&) {});
    fx.fake(game::os::fn::noop_stub_d).will([this](Guest&) { log.push_back("write_back_all"); });
    fx.fake(game::os::fn::ai_set_frequency).will([this](Guest&, u32 rate) -> u32 {
        log.push_back("set_frequency");
        frequencies_.push_back(rate);
        return rate;
    });
}

// The cartridge and region handles of the start-up, and stand-ins for the
// engine's routines that are not under test.
void AudioWorld::enter_engine() {
    fx.fake(game::os::fn::cart_rom_init).will([this](Guest&) -> GuestAddr {
        log.push_back("cart_rom_init");
        return kTestCartHandle;
    });
    fx.fake(gfx::fn::pi_handle_init_a6000000).will([this](Guest&) -> GuestAddr {
        log.push_back("pi_handle_init");
        return kTestRegionHandle;
    });
    fx.fake(fn::audio_filter_load_lowpass).will([this](Guest&, GuestAddr table, s32 row) {
        log.push_back("filter_lowpass");
        lowpass_.emplace_back(table, row);
    });
    fake_players();
    stand_in(fn::audio_decay_table_init.vram, "decay_table");
    stand_in(fn::audio_reverb_decay.vram, "reverb_decay");
    stand_in(fn::audio_sample_caches_init.vram, "sample_caches");
    stand_in(fn::audio_permanent_fonts_samples_restore.vram, "samples_restore");
    stand_in(fn::audio_sample_dma_slots_init.vram, "dma_slots");
    stand_in(fn::audio_slow_loads_idle.vram, "slow_loads_idle");
    stand_in(fn::audio_preload_permanent_fonts.vram, "preload_fonts");
    stand_in(fn::audio_note_pool_init.vram, "note_pool");
    stand_in(fn::audio_notes_init.vram, "notes_init");
    stand_in(fn::seq_player_reset.vram, "player_reset");
    stand_in(fn::seq_players_init.vram, "players_init");
    // The note pools, the note processing and the layer stages are not written yet.
    stand_in(fn::audio_note_pool_clear.vram, "note_pool_clear");
    stand_in(fn::audio_note_pool_release.vram, "note_pool_release");
    stand_in(fn::audio_note_release.vram, "note_release");
    stand_in(fn::audio_notes_process.vram, "notes_process");
    stand_in(fn::seq_layer_step_begin.vram, "layer_step_begin");
}

void AudioWorld::stand_in(u32 vram, const char* name) {
    fx.fake_raw(vram, [this, name](Guest&) { log.push_back(name); });
}

void AudioWorld::plant_preset(u32 index, const Preset& p) {
    const ConfigPreset r = g.view<ConfigPreset>(kConfigPresets, index);
    r.set_rate(p.rate);
    r.set_frames_per_task(p.frames_per_task);
    r.set_notes(p.notes);
    r.set_players(p.players);
    r.set_reverbs(p.reverbs);
    r.set_reverb_presets(p.reverb_presets ? p.reverb_presets : kTestReverbPresets);
    r.set_header_value(p.header_value);
    for (u32 k = 0; k < 3; ++k) {
        r.set_persistent_area(k, p.persistent[k]);
        r.set_two_sided_area(k, p.two_sided[k]);
    }
    r.set_persistent_sample_cache(p.persistent_sample_cache);
    r.set_temporary_sample_cache(p.temporary_sample_cache);
}

void AudioWorld::plant_reverbs(const std::vector<ReverbSetup>& reverbs) {
    for (u32 j = 0; j < reverbs.size(); ++j) {
        const ReverbSetup& s = reverbs[j];
        const ReverbPreset p = g.view<ReverbPreset>(kTestReverbPresets + ReverbPreset::kSize * j);
        p.set_downsample(s.downsample);
        p.set_window(s.window);
        p.set_decay(s.decay);
        p.set_return_gain(s.return_gain);
        p.set_cross_right_into_left(s.cross_right_into_left);
        p.set_cross_left_into_right(s.cross_left_into_right);
        p.set_feed_target(s.feed_target);
        p.set_feed_gain(s.feed_gain);
        p.set_left_lowpass_row(s.left_lowpass_row);
        p.set_right_lowpass_row(s.right_lowpass_row);
    }
}

void AudioWorld::plant_startup_data(const Preset& preset0) {
    g.set(kAudioHeapSize, kTestHeapSize);
    g.set(kStartupPoolSize, kTestStartupSize);
    g.set(var::permanent_pool_size, kTestPermanentSize);
    g.set(kTempoTuningData, kTestTempoTuning);
    g.set(kTempoScale, kTestTempoScale);
    g.set(kTempoDenominator, kTestTempoDenominator);
    plant_preset(0, preset0);

    // Sequences: a cartridge entry and an alias of it.
    g.view<AudioTableHeader>(kSequenceTable).set_count(2);
    plant_table_entry(g, kSequenceTable, 0, 0x100, 0x80, kMediumCartridge, 0, 0);
    plant_table_entry(g, kSequenceTable, 1, 0, 0, kMediumCartridge, 0, 0);
    // Fonts: one in the cartridge, one in the 0xA6000000 region, one alias.
    g.view<AudioTableHeader>(kFontTable).set_count(3);
    plant_table_entry(g, kFontTable, 0, 0x40, 0x200, kMediumCartridge, 0x01FF, 0x1005);
    plant_table_entry(g, kFontTable, 1, 0x80, 0x300, 3, 0x0203, 0x2A00);
    plant_table_entry(g, kFontTable, 2, 0, 0, kMediumCartridge, 0xFFFF, 0x0102);
    g.view<AudioTableHeader>(kSampleBankTable).set_count(1);
    plant_table_entry(g, kSampleBankTable, 0, 0x1000, 0x4000, kMediumCartridge, 0, 0);
}

void AudioWorld::start() { fx.call(fn::audio_engine_init); }

void AudioWorld::fake_players() {
    fx.fake(fn::seq_player_disable).will([this](Guest&, GuestAddr player) {
        log.push_back("player_disable");
        disabled_.push_back(player);
    });
    fx.fake(fn::seq_player_alloc_channels).will([this](Guest&, s32 n) {
        log.push_back("player_channels");
        channels_.push_back(n);
    });
}

void AudioWorld::enter_loads() {
    fx.enter(section0_functions());
    fake_players();
}

void AudioWorld::own_tables(u32 count, GuestAddr font_info) {
    for (const GuestAddr table : {kSequenceTable, kFontTable, kSampleBankTable})
        g.view<AudioTableHeader>(table).set_count(static_cast<u16>(count));
    g.set(var::font_info_ptr, font_info);
    for (u32 f = 0; f < count; ++f) {
        g.view<FontInfo>(font_info, f).set_bank1(255);
        g.view<FontInfo>(font_info, f).set_bank2(255);
    }
}

void AudioWorld::run_on_console_thread(game::testing::ThreadedFixture& threaded, std::function<void(Guest&)> body) {
    constexpr GuestAddr kThread = 0x80300000u, kEntry = 0x80380000u, kStack = 0x80320000u;
    threaded.fake_raw(kEntry, [&threaded, body](Guest& c) {
        c.call(fn::audio_engine_init);
        c.call(fn::audio_set_dma_routine, kestro::kOsEPiStartDmaVram);
        body(c);
        threaded.park();
    });
    threaded.start_thread(kThread, 3, kEntry, 0, kStack, 10);
    ASSERT_TRUE(threaded.wait_parked()) << "the thread was left waiting";
}

void AudioWorld::fake_instrument_lookups() {
    const auto lookup = [](Guest& c, u32 font, u32 n, bool drums) -> GuestAddr {
        const FontInfo info = c.view<FontInfo>(c.get(var::font_info_ptr), font);
        const GuestAddr list = drums ? info.drum_list() : info.instrument_list();
        if (list < 0x80000000u || n >= (drums ? info.drums() : info.instruments())) return 0;
        return c.read_u32(list + 4 * n);
    };
    fx.fake(fn::audio_instrument_get).will([lookup](Guest& c, u32 font, u32 n) { return lookup(c, font, n, false); });
    fx.fake(fn::audio_drum_get).will([lookup](Guest& c, u32 font, u32 n) { return lookup(c, font, n, true); });
}

TestDevice::TestDevice(AudioWorld& w, u32 base, u32 size) : bytes(size), base_(base) {
    for (u32 i = 0; i < size; ++i) bytes[i] = static_cast<u8>(i * 7 + (i >> 8));
    w.g.set(var::dma_start_routine, test_device::fn::pi_start.vram);
    w.fx.fake(test_device::fn::pi_start)
        .will([this, &w](Guest& c, GuestAddr handle, GuestAddr request, u32 direction) -> s32 {
            const os::PiIoMessage m = c.view<os::PiIoMessage>(request);
            transfers.push_back({handle, direction, m.priority(), m.reply_queue(), m.device_address(), m.ram_address(),
                                 m.size(), w.messages(m.reply_queue()).empty()});
            if (refuse_from >= 0 && transfers.size() > static_cast<std::size_t>(refuse_from)) return -1;
            w.fx.plant_bytes(m.ram_address(), slice(m.device_address(), m.size()));
            c.call(game::os::fn::send_message, m.reply_queue(), 0u, os::kNoBlock);
            return 0;
        });
}

std::vector<u8> TestDevice::slice(u32 device, u32 n) const {
    const auto from = bytes.begin() + (device - base_);
    return {from, from + n};
}

void TestDevice::place(u32 device, const std::vector<u8>& data) {
    std::copy(data.begin(), data.end(), bytes.begin() + (device - base_));
}

std::vector<u32> AudioWorld::messages(GuestAddr q) {
    std::vector<u32> out;
    const s32 capacity = g.read_s32(q + kCapacity);
    for (s32 i = 0; i < g.read_s32(q + kValidCount); ++i)
        out.push_back(g.read_u32(g.read_u32(q + kSlots) + 4u * static_cast<u32>((g.read_s32(q + kFirst) + i) % capacity)));
    return out;
}

}  // namespace game::audio::testing
