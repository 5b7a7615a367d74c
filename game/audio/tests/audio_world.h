#pragma once
// A small guest world for the audio engine's tests: the engine's functions
// entered, console message queues kept in guest memory as the runtime keeps
// them, recording stand-ins at the vrams of the routines the engine calls but
// that are not under test, and the game data that start-up reads (sizes,
// presets, asset tables).
#include <memory>
#include <string>
#include <vector>

#include "game/audio/functions.h"
#include "game/testing/fixture.h"

namespace game::audio::testing {

// A configuration preset as a test writes it.
struct Preset {
    u32 rate = 32000;
    u8 frames_per_task = 1;
    u8 notes = 24;
    u8 players = 3;
    u8 reverbs = 0;
    GuestAddr reverb_presets = 0;
    u16 header_value = 0x0102;
    u32 persistent[3] = {0x1000, 0x1000, 0x1000};
    u32 two_sided[3] = {0x2000, 0x2000, 0x2000};
    u32 persistent_sample_cache = 0x800;
    u32 temporary_sample_cache = 0x800;
};

struct ReverbSetup {
    u8 downsample = 1;
    u8 window = 16;
    u16 decay = 0x3000;
    u16 return_gain = 0x4000;
    u16 cross_right_into_left = 0;
    u16 cross_left_into_right = 0;
    s8 feed_target = -1;
    u16 feed_gain = 0;
    s16 left_lowpass_row = 0;
    s16 right_lowpass_row = 0;
};

// Where tests keep reverb presets (game data).
inline constexpr GuestAddr kTestReverbPresets = 0x80098000u;

// Game data of a start-up.
inline constexpr u32 kTestHeapSize = 0x80000;
inline constexpr u32 kTestStartupSize = 0x4000;
inline constexpr u32 kTestPermanentSize = 0x1000;
inline constexpr f32 kTestTempoScale = 1000.0f;
inline constexpr s16 kTestTempoDenominator = 48;
inline constexpr f32 kTestTempoTuning = 1.25f;
inline constexpr GuestAddr kTestRegionHandle = 0x801101D0u;
inline constexpr GuestAddr kTestCartHandle = 0x80700000u;

class AudioWorld {
private:
    std::unique_ptr<game::testing::GuestFixture> own_;

public:
    // A fixture of its own, whose message queues and audio interface are
    // stand-ins in guest memory.
    AudioWorld();
    // On the test's fixture (a threaded one): the runtime's own message
    // queues and audio interface bridges stay in place.
    explicit AudioWorld(game::testing::GuestFixture& fixture);

    game::testing::GuestFixture& fx;
    Guest& g;
    // Every stand-in's name, in call order.
    std::vector<std::string> log;

    // Writes preset `index` of the game's table.
    void plant_preset(u32 index, const Preset& p);
    // Writes reverb presets at kTestReverbPresets.
    void plant_reverbs(const std::vector<ReverbSetup>& reverbs);
    // The sizes, tempo words and three asset tables start-up reads; preset 0
    // as given.
    void plant_startup_data(const Preset& preset0 = Preset{});
    // Runs the engine's start-up.
    void start();
    // Messages waiting in a console queue, oldest first.
    std::vector<u32> messages(GuestAddr queue);

    // Calls of the stand-ins whose arguments the tests look at.
    std::vector<std::tuple<GuestAddr, s32>>& lowpass_loads() { return lowpass_; }
    std::vector<GuestAddr>& disabled_players() { return disabled_; }
    std::vector<s32>& channel_allocations() { return channels_; }
    std::vector<s32>& created_queue_capacities() { return capacities_; }
    std::vector<u32>& set_frequencies() { return frequencies_; }

private:
    void fake_console_os();
    void enter_engine();
    void stand_in(u32 vram, const char* name);
    std::vector<std::tuple<GuestAddr, s32>> lowpass_;
    std::vector<GuestAddr> disabled_;
    std::vector<s32> channels_;
    std::vector<s32> capacities_;
    std::vector<u32> frequencies_;
};

}  // namespace game::audio::testing
