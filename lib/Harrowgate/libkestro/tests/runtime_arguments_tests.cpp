// `--game` and `--game-mode`, the game list, and the ROM copy of the boot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kestro/guest_memory.h"
#include "kestro/rom.h"
#include "kestro/runtime_start.h"
#include "kestro/runtime_state.h"

namespace {

// Two registered games: one whose stored ROM passed its check, one without.
class GameArgumentsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        kestro::RuntimeState& s = kestro::runtime_state();
        kestro::GameEntry ready;
        ready.game_id = "ready_game";
        ready.mod_game_id = "ready";
        ready.display_name = "Ready Game";
        kestro::GameEntry missing;
        missing.game_id = "missing_game";
        missing.mod_game_id = "norom";
        missing.display_name = "No ROM Game";
        s.games[ready.game_id] = ready;
        s.games[missing.game_id] = missing;
        s.valid_rom_games = {"ready_game"};
    }

    static std::string handle(std::vector<std::string> args) {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        testing::internal::CaptureStderr();
        kestro::handle_game_arguments(static_cast<int>(argv.size()), argv.data());
        return testing::internal::GetCapturedStderr();
    }
};

constexpr char kGameList[] = "\"norom\" (No ROM Game) (No ROM)\n\"ready\" (Ready Game)\n";

struct ArgumentCase {
    std::vector<std::string> args;
    std::string expected_stderr;
};

TEST_F(GameArgumentsTest, MistakesAreReportedWithTheOptions) {
    const std::vector<ArgumentCase> cases = {
        {{"velmoran"}, ""},
        {{"velmoran", "--game"}, std::string("No argument was specified for the game. Possible options are:\n") + kGameList},
        {{"velmoran", "--game-mode"},
         "No argument was specified for the game mode. The game must be specified first to show the options.\n"},
        {{"velmoran", "--game-mode", "hard"}, ""},
        {{"velmoran", "--game", "other"},
         std::string("Game \"other\" is not available. Possible options are:\n") + kGameList},
        {{"velmoran", "--game", "norom"},
         "Game \"norom\" does not have a valid ROM. Please select a ROM on the launcher first.\n"},
        {{"velmoran", "--game", "ready", "--game", "norom"},
         "Game \"norom\" does not have a valid ROM. Please select a ROM on the launcher first.\n"},
        {{"velmoran", "--game", "ready", "--game-mode"},
         "No argument was specified for the game mode. Possible options are:\n"},
        {{"velmoran", "--game", "ready", "--game-mode", "hard"},
         "Game mode \"hard\" is not available. Possible options are:\n"},
    };
    for (const ArgumentCase& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        EXPECT_EQ(handle(c.args), c.expected_stderr) << joined;
        EXPECT_FALSE(kestro::is_game_started()) << joined;
    }
}

// Starts the game in a child: the start is process-wide.
void start_from_arguments() {
    std::string args[] = {"velmoran", "--game", "norom", "--game", "ready"};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data()};
    kestro::handle_game_arguments(5, argv);
    const bool ok = kestro::is_game_started() && kestro::get_current_game_id() == "ready_game" &&
                    kestro::runtime_state().current_game_mode_id.empty();
    std::_Exit(ok ? 0 : 3);
}

TEST_F(GameArgumentsTest, ValidGameStarts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(start_from_arguments(), ::testing::ExitedWithCode(0), "");
}

TEST(CopyRomToRdram, CopiesInHostWordOrderAndZeroFillsPastTheImage) {
    std::uint8_t* rdram = kestro::reserve_guest_memory();
    ASSERT_NE(rdram, nullptr);
    kestro::set_rom_image({0x80, 0x37, 0x12, 0x40, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66});
    kestro::fill_guest(rdram, 0x80001000, 0xEE, 16);

    kestro::copy_rom_to_rdram(rdram, 0xFFFFFFFF80001000ull, 0x10000004, 8);
    EXPECT_EQ(kestro::read_u32(rdram, 0x80001000), 0x11223344u);
    EXPECT_EQ(kestro::read_u32(rdram, 0x80001004), 0x55660000u);
    EXPECT_EQ(kestro::read_u32(rdram, 0x80001008), 0xEEEEEEEEu) << "nothing past the length is written";

    // Wholly past the image (or with no image at all): zeros, no read outside it.
    kestro::copy_rom_to_rdram(rdram, 0x80001000, 0x10100000, 8);
    EXPECT_EQ(kestro::read_u32(rdram, 0x80001000), 0u);
    EXPECT_EQ(kestro::read_u32(rdram, 0x80001004), 0u);
    kestro::set_rom_image({});
    kestro::fill_guest(rdram, 0x80001000, 0xEE, 16);
    kestro::copy_rom_to_rdram(rdram, 0x80001001, 0x10000000, 3);
    EXPECT_EQ(kestro::read_u32(rdram, 0x80001000), 0xEE000000u);
}

}  // namespace
