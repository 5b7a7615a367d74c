#pragma once
// A small guest world for the audio engine's tests: the engine's functions
// entered, console message queues kept in guest memory as the runtime keeps
// them, recording stand-ins at the vrams of the routines the engine calls but
// that are not under test, and the game data that start-up reads (sizes,
// presets, asset tables).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/audio/functions.h"
#include "game/testing/fixture.h"

namespace game::testing {
class ThreadedFixture;
}  // namespace game::testing

namespace game::audio::test_device {
// The PI routine of a test device (handle, I/O request, direction).
GAME_CALLEE(80390000, pi_start, s32(GuestAddr, GuestAddr, u32))
}  // namespace game::audio::test_device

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

class AudioWorld;

// One transfer as the device saw it.
struct DeviceTransfer {
    GuestAddr handle;
    u32 direction;
    u8 priority;
    GuestAddr queue;
    u32 device;
    GuestAddr ram;
    u32 size;
    bool queue_was_empty;  // the previous message to that queue had been taken
    bool operator==(const DeviceTransfer&) const = default;
};

// A device behind the engine's DMA routine, whatever the handle: device
// addresses from `base` read its bytes, each transfer completes at once with
// a message to its queue, and from transfer `refuse_from` on (counting from 0)
// the routine refuses as the runtime's does (-1, no message).
class TestDevice {
public:
    TestDevice(AudioWorld& w, u32 base, u32 size);
    std::vector<u8> bytes;
    std::vector<DeviceTransfer> transfers;
    s32 refuse_from = -1;
    std::vector<u8> slice(u32 device, u32 n) const;
    void place(u32 device, const std::vector<u8>& data);

private:
    u32 base_;
};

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
    // Puts the engine's own functions (sample caches, font preloads, slow
    // loads, players) in place of the start-up's stand-ins; disabling a player
    // and allocating its channels stay recorded stand-ins.
    void enter_loads();
    // Tables of `count` entries each and font summaries of its own at
    // `font_info` (without sample banks), for tests that plant their entries.
    void own_tables(u32 count, GuestAddr font_info);
    // On a console thread of a threaded fixture (this world's): the engine's
    // start-up with the runtime's PI routine as its DMA routine, then `body`;
    // the thread parks when it returns, and the test fails if it never does.
    void run_on_console_thread(game::testing::ThreadedFixture& threaded, std::function<void(Guest&)> body);
    // Stand-ins for the instrument and drum lookups: entry n of a font's
    // relocated lists (0 before relocation or past its counts).
    void fake_instrument_lookups();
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
    void fake_players();
    std::vector<std::tuple<GuestAddr, s32>> lowpass_;
    std::vector<GuestAddr> disabled_;
    std::vector<s32> channels_;
    std::vector<s32> capacities_;
    std::vector<u32> frequencies_;
};

}  // namespace game::audio::testing
