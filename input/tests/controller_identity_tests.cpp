// Controller identities from SDL's virtual joysticks, the device profiles and
// remembered controllers they key, and the controllers deferred while the
// program is in single-player-only mode.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <fstream>

#include "input/controller_identity.h"
#include "input/players.h"
#include "input/profiles.h"
#include "sdl_controllers.h"
#include "velmoran_test/files.h"

namespace kestroinput {
namespace {

constexpr std::int32_t kController = 0;

struct Sdl : ::testing::Test {
    testing::SdlControllers sdl;
    SDL_GameController* attach(Uint16 vendor, Uint16 product, const char* name) {
        return sdl.attach(vendor, product, name).controller;
    }
};

TEST_F(Sdl, AnIdentityIsWhatSdlReportsWithTheHashXxhsumPrints) {
    SDL_GameController* c = attach(0x045E, 0x028E, "Test Pad");
    ASSERT_NE(c, nullptr);
    const ControllerIdentity id = get_controller_identity(c);
    Uint16 vendor, product, version, crc16;
    SDL_GetJoystickGUIDInfo(SDL_JoystickGetGUID(SDL_GameControllerGetJoystick(c)), &vendor, &product, &version, &crc16);
    EXPECT_EQ(id.vendor, 0x045Eu);
    EXPECT_EQ(id.product, 0x028Eu);
    EXPECT_EQ(id.version, version);
    EXPECT_EQ(id.crc16, crc16);
    EXPECT_NE(id.crc16, 0u) << "the CRC16 of the name";
    EXPECT_EQ(id.serial, "") << "virtual joysticks report no serial";
    EXPECT_EQ(make_device_profile_key(id),
              "SERIAL__VID_1118_PID_654_VERSION_" + std::to_string(version) + "_CRC16_" + std::to_string(crc16));

    // The 16 little-endian bytes through Debian's xxhsum.
    velmoran_test::TempFolder folder("input-identity");
    const auto file = folder.path() / "identity.bin";
    {
        std::ofstream out(file, std::ios::binary);
        for (std::uint32_t v : {id.vendor, id.product, id.version, id.crc16})
            for (int b = 0; b < 4; ++b) out.put(static_cast<char>(v >> (8 * b)));
    }
    const std::string command = "xxhsum -H3 '" + file.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[256] = {};
    ASSERT_NE(fgets(line, sizeof line, pipe), nullptr);
    pclose(pipe);
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(id.hash));
    EXPECT_NE(std::string(line).find(std::string("= ") + hex), std::string::npos) << line << " vs " << hex;

    EXPECT_EQ(get_controller_identity(nullptr), ControllerIdentity{});
    EXPECT_EQ(get_controller_profile_for_device(nullptr), -1);
    EXPECT_EQ(get_controller_profile_for_device(c), -1) << "not remembered yet";
}

TEST_F(Sdl, TheSameModelSharesOneEntryAndTheSameControllerGetsItsProfileAgain) {
    SDL_GameController* first = attach(0x1234, 0x5678, "Twin");
    SDL_GameController* second = attach(0x1234, 0x5678, "Twin");
    ASSERT_TRUE(first && second);
    note_controller_added(get_controller_identity(first));
    const int profile = find_profile(make_device_profile_key(get_controller_identity(first)));
    ASSERT_GE(profile, 0);
    EXPECT_EQ(get_profile_name(profile), "Controller");
    EXPECT_EQ(get_binding_slot(profile, GameInput::C_UP, 1), (InputBinding{3, 8})) << "controller defaults";
    const int before = profile_count();
    note_controller_added(get_controller_identity(second));
    EXPECT_EQ(profile_count(), before) << "a remembered model gets no profile of its own";
    EXPECT_EQ(remembered_controllers().size(), 1u);
    EXPECT_EQ(get_controller_profile_for_device(first), profile);
    EXPECT_EQ(get_controller_profile_for_device(second), profile);
}

TEST_F(Sdl, AVirtualControllerWaitsInSingleModeAndGetsItsProfileWhenTheModeEnds) {
    set_single_player_only(true);
    SDL_GameController* c = attach(0x2222, 0x3333, "Later");
    ASSERT_NE(c, nullptr);
    note_controller_added(get_controller_identity(c));
    EXPECT_EQ(get_controller_profile_for_device(c), -1);
    EXPECT_EQ(deferred_controllers(), std::vector<ControllerIdentity>{get_controller_identity(c)});
    set_single_player_only(false);
    const int profile = find_profile(make_device_profile_key(get_controller_identity(c)));
    EXPECT_GE(profile, 0);
    EXPECT_EQ(get_controller_profile_for_device(c), profile);
}

TEST(ControllerModel, SameModelOtherSerialIsOneEntryWithTwoKeys) {
    ControllerIdentity a{controller_identity_hash(1, 2, 3, 4), "AAA", 1, 2, 3, 4};
    ControllerIdentity b = a;
    b.serial = "BBB";
    const int pa = get_device_profile(a);
    const int pb = get_device_profile(b);
    EXPECT_NE(pa, pb) << "the keys differ";
    EXPECT_EQ(make_device_profile_key(a), "SERIAL_AAA_VID_1_PID_2_VERSION_3_CRC16_4");
    EXPECT_EQ(remember_controller(a, pa), 0);
    EXPECT_EQ(remember_controller(b, pb), 0) << "same hash: only the profile is replaced";
    const auto list = remembered_controllers();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].identity.serial, "AAA") << "as first recorded";
    EXPECT_EQ(list[0].profile, pb);
    EXPECT_EQ(find_remembered_controller(b), 0);
    EXPECT_EQ(get_device_profile(a), pa) << "found, not created again";
    EXPECT_EQ(make_device_profile_key({0, "", 65535, 0, 7, 12}), "SERIAL__VID_65535_PID_0_VERSION_7_CRC16_12");
}

TEST(ControllerModel, SingleModeDefersNewControllersUntilItIsSwitchedOff) {
    set_single_player_only(true);
    const ControllerIdentity a{controller_identity_hash(9, 8, 7, 6), "", 9, 8, 7, 6};
    const ControllerIdentity b{controller_identity_hash(5, 4, 3, 2), "S", 5, 4, 3, 2};
    note_controller_added(a);
    note_controller_added(b);
    note_controller_added(a);
    EXPECT_EQ(profile_count(), 0);
    EXPECT_TRUE(remembered_controllers().empty());
    EXPECT_EQ(deferred_controllers().size(), 2u);

    set_single_player_only(false);
    EXPECT_TRUE(deferred_controllers().empty());
    ASSERT_EQ(remembered_controllers().size(), 2u);
    for (const ControllerIdentity& id : {a, b}) {
        const int p = remembered_controllers()[static_cast<std::size_t>(find_remembered_controller(id))].profile;
        EXPECT_EQ(p, find_profile(make_device_profile_key(id)));
        EXPECT_EQ(get_profile_device(p), kController);
        EXPECT_EQ(get_binding_slot(p, GameInput::A, 0), (InputBinding{3, 0}));
    }
    set_single_player_only(false);  // already off: nothing more happens
    EXPECT_EQ(remembered_controllers().size(), 2u);

    // Outside the mode a new controller gets its profile at once.
    const ControllerIdentity c{controller_identity_hash(1, 1, 1, 1), "", 1, 1, 1, 1};
    note_controller_added(c);
    EXPECT_EQ(remembered_controllers().size(), 3u);
}

// SDL could not say what it is: no profile, no entry, never deferred.
TEST(ControllerModel, AControllerWithoutIdentityIsLeftAlone) {
    for (bool single : {true, false}) {
        set_single_player_only(single);
        note_controller_added(ControllerIdentity{});
        EXPECT_TRUE(deferred_controllers().empty());
        EXPECT_TRUE(remembered_controllers().empty());
        EXPECT_EQ(profile_count(), 0);
    }
    set_single_player_only(false);
    EXPECT_TRUE(remembered_controllers().empty());
}

}  // namespace
}  // namespace kestroinput
