// The built-in cheats, the player's GameShark codes and their per-frame
// writes, on the program's real Cheats and Hacks configs and guest memory.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cheats.h"
#include "kestro/app_folder.h"
#include "kestro/guest_memory.h"
#include "kestroui/config/config.h"
#include "kestroui/config/config_registry.h"
#include "velmoran_test/files.h"

namespace {

using kestro::config::ConfigValue;
using kestro::config::OptionChangeContext;
using velmoran::cheat_code;
using velmoran::CheatCode;

struct Prompt {
    std::string header, text, button;
    bool operator==(const Prompt&) const = default;
};

// The tabs exist once per process, as in the program.
void add_tabs_once() {
    static const bool added = [] {
        velmoran::velmoran_add_cheat_tabs();
        return true;
    }();
    (void)added;
}

kestro::config::Config& cheats() { return kestroui::config::get_config("cheats"); }
kestro::config::Config& hacks() { return kestroui::config::get_config("hacks"); }

// Every option back at its default, no custom codes and no pending press.
void reset_options() {
    for (kestro::config::Config* config : {&cheats(), &hacks()})
        for (const kestro::config::ConfigOption& option : config->get_schema().options)
            config->set_option_value(option.id, config->get_option_default_value(option.id));
    velmoran::apply_cheat_codes(kestro::reserve_guest_memory(), nullptr);  // takes a press left by a test
}

struct CheatsTest : ::testing::Test {
    std::uint8_t* rdram = kestro::reserve_guest_memory();
    std::vector<Prompt> prompts;

    CheatsTest() {
        add_tabs_once();
        reset_options();
        velmoran::set_cheat_prompt([this](const std::string& header, const std::string& text, const std::string& button) {
            prompts.push_back({header, text, button});
        });
    }
    ~CheatsTest() override {
        velmoran::set_cheat_prompt(nullptr);
        reset_options();
    }

    void type_codes(const std::string& text, OptionChangeContext context = OptionChangeContext::Permanent) {
        velmoran::parse_custom_codes(ConfigValue(text), ConfigValue(std::string()), context);
    }
    std::uint8_t& byte(std::uint32_t address) { return kestro::mem_u8_ref(rdram, address); }
    std::uint16_t& half(std::uint32_t address) { return kestro::mem_u16_ref(rdram, address); }
    void frame() { velmoran::apply_cheat_codes(rdram, nullptr); }
};

// --- the parser ---

TEST_F(CheatsTest, CodesAreTakenFromTextWhateverSeparatesThem) {
    const struct {
        std::string text;
        std::vector<CheatCode> codes;
    } cases[] = {
        {"800F895F 0063; 810F8994 0100", {cheat_code(0x800F895F, 0x63), cheat_code(0x810F8994, 0x100)}},
        {"800F895F 0063\n810F8994 0100", {cheat_code(0x800F895F, 0x63), cheat_code(0x810F8994, 0x100)}},
        {"800F895F,0063,810F8994,0100", {cheat_code(0x800F895F, 0x63), cheat_code(0x810F8994, 0x100)}},
        {"  800F895F   0063 \r\n 810F8994 0100 ", {cheat_code(0x800F895F, 0x63), cheat_code(0x810F8994, 0x100)}},
        {"800F895F0063", {}},
        {"11111111 22222222 3333", {cheat_code(0x22222222, 0x3333)}},
        {"800f8db7 000a", {cheat_code(0x800F8DB7, 0xA)}},
    };
    for (const auto& c : cases) {
        type_codes(c.text);
        EXPECT_EQ(velmoran::active_cheat_codes(), c.codes) << c.text;
    }
    EXPECT_TRUE(prompts.empty()) << "fragments that form no code are ignored without a word";
}

TEST_F(CheatsTest, UnusableCodesAreNamedInOnePromptAfterAChangeByThePlayer) {
    type_codes("800f8db7 00??, 80012345 0001; 80000100 0001 800F9000 0002");
    // The placeholder code is dropped; the one at the game's code is kept (it
    // writes nothing) and named; the one below the write window is kept silently.
    EXPECT_EQ(velmoran::active_cheat_codes(),
              (std::vector<CheatCode>{cheat_code(0x80012345, 1), cheat_code(0x80000100, 1), cheat_code(0x800F9000, 2)}));
    EXPECT_EQ(prompts, (std::vector<Prompt>{{"Custom Codes",
                                             "These codes can't be used:<br/>800f8db7 00?? (replace ?? with a value)"
                                             "<br/>80012345 0001 (changes the game's code)",
                                             "OK"}}));
    prompts.clear();
    type_codes("800f8db7 00??", OptionChangeContext::Load);
    EXPECT_TRUE(prompts.empty()) << "no prompt while the settings load";
    EXPECT_TRUE(velmoran::active_cheat_codes().empty());
}

TEST_F(CheatsTest, TheCustomCodesOptionParsesItsTextAndHasTheGameSharkButton) {
    hacks().set_option_value("custom_codes", ConfigValue(std::string("800F9000 0042")));
    EXPECT_EQ(velmoran::active_cheat_codes(), std::vector<CheatCode>{cheat_code(0x800F9000, 0x42)});
    const kestroui::config::OptionButton* button = kestroui::config::find_option_button("custom_codes");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->label, "GameShark Button");
    type_codes("880F89D3 001E");
    byte(0x800F89D3) = 0;
    button->callback();
    frame();
    EXPECT_EQ(byte(0x800F89D3), 0x1E);
}

// --- the applier ---

TEST_F(CheatsTest, AConditionalCodeRunsOrSkipsTheNextCode) {
    type_codes("D00F8000 0001 80012345 0001 800F9000 0002 D20F8000 0001 800F9001 0003");
    for (const std::uint8_t at_8000 : {std::uint8_t{1}, std::uint8_t{7}}) {
        SCOPED_TRACE(int{at_8000});
        byte(0x800F8000) = at_8000;
        byte(0x80012345) = 0x55;
        byte(0x800F9000) = 0;
        byte(0x800F9001) = 0;
        frame();
        EXPECT_EQ(byte(0x80012345), 0x55) << "the game's code is never written";
        EXPECT_EQ(byte(0x800F9000), 2);
        EXPECT_EQ(byte(0x800F9001), at_8000 == 1 ? 0 : 3) << "D2 runs the next code only when the byte differs";
    }
}

TEST_F(CheatsTest, ARepeatCodeWritesItsNextCodeStepByStep) {
    type_codes("50000402 0001 800F8000 0010");
    for (std::uint32_t i = 0; i < 8; ++i) byte(0x800F8000 + i) = 0xEE;
    frame();
    for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(byte(0x800F8000 + i), i % 2 == 0 ? 0x10 + i / 2 : 0xEE) << i;
}

TEST_F(CheatsTest, HalfwordsByteOrsAndTheEndOfTheConsolesMemory) {
    type_codes("810F8995 1234 010F8DF7 00C0 80800000 0001 D0800000 0000 800F9002 0009 D2800000 0000 800F9003 0009");
    half(0x800F8994) = 0;
    byte(0x800F8DF7) = 0x05;
    byte(0x80800000) = 0;
    byte(0x800F9002) = 0;
    byte(0x800F9003) = 0;
    frame();
    EXPECT_EQ(half(0x800F8994), 0x1234) << "an odd halfword address drops its low bit";
    EXPECT_EQ(byte(0x800F8DF7), 0xC5);
    EXPECT_EQ(byte(0x80800000), 0) << "no write from 0x800000 on";
    EXPECT_EQ(byte(0x800F9002), 9) << "beyond the console's memory reads as 0";
    EXPECT_EQ(byte(0x800F9003), 0);
}

TEST_F(CheatsTest, GameSharkButtonCodesAreWrittenOncePerPress) {
    type_codes("880F89D3 001E 890F89D4 ABCD");
    const auto written = [&] {
        byte(0x800F89D3) = 0;
        half(0x800F89D4) = 0;
        frame();
        return byte(0x800F89D3) == 0x1E && half(0x800F89D4) == 0xABCD;
    };
    EXPECT_FALSE(written());
    velmoran::press_gameshark_button();
    velmoran::press_gameshark_button();
    EXPECT_TRUE(written());
    EXPECT_FALSE(written()) << "two presses before one frame give one write";
}

TEST_F(CheatsTest, TheTypedAndTheBuiltInTrialCourseCodesWriteTheSameHalfword) {
    type_codes("810F8E5E FFFF");
    half(0x800F8E5E) = 0;
    frame();
    EXPECT_EQ(half(0x800F8E5E), 0xFFFF);
    type_codes("");
    cheats().set_option_value("cheat_all_trial_courses", ConfigValue(true));
    half(0x800F8E5E) = 0;
    frame();
    EXPECT_EQ(half(0x800F8E5E), 0xFFFF);
    EXPECT_EQ(half(0x800F8E5C), 0x7FFF);
}

// --- the active list ---

TEST_F(CheatsTest, TheColourCodeComesFirstThenCheatsThenHacksThenCustomCodes) {
    EXPECT_TRUE(velmoran::active_cheat_codes().empty());
    const struct {
        std::uint32_t colour;
        CheatCode code;
    } colours[] = {{1, cheat_code(0x800F8DB3, 0)}, {8, cheat_code(0x800F8DB3, 7)}};
    for (const auto& c : colours) {
        cheats().set_option_value("cheat_tavik_colour", ConfigValue(c.colour));
        EXPECT_EQ(velmoran::active_cheat_codes(), std::vector<CheatCode>{c.code});
    }
    type_codes("800F9000 0001");
    hacks().set_option_value("gs_no_sound", ConfigValue(true));
    cheats().set_option_value("cheat_any_course", ConfigValue(true));
    const std::vector<CheatCode> expected = {cheat_code(0x800F8DB3, 7), cheat_code(0x800F895B, 3), cheat_code(0x801DCB9E, 1),
                                             cheat_code(0x800F9000, 1)};
    EXPECT_EQ(velmoran::active_cheat_codes(), expected);
    cheats().set_option_value("cheat_any_course", ConfigValue(false));
    cheats().set_option_value("cheat_any_course", ConfigValue(true));
    EXPECT_EQ(velmoran::active_cheat_codes(), expected) << "off and on again";
    cheats().set_option_value("cheat_infinite_health", ConfigValue(true));
    const std::vector<CheatCode> codes = velmoran::active_cheat_codes();
    ASSERT_EQ(codes.size(), 12u);
    for (std::uint32_t colour = 0; colour < 8; ++colour)
        EXPECT_EQ(codes[1 + colour], cheat_code(0x800F8DB7 + 4 * colour, 8)) << "the health codes in address order";
}

TEST_F(CheatsTest, TheTabsHoldTheirOptionsInOrder) {
    std::vector<std::string> ids;
    for (const auto& option : cheats().get_schema().options) ids.push_back(option.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"cheat_black_white_tavik", "cheat_infinite_health", "cheat_any_course",
                                             "cheat_all_trial_courses", "cheat_tavik_colour"}));
    ids.clear();
    for (const auto& option : hacks().get_schema().options) ids.push_back(option.id);
    ASSERT_EQ(ids.size(), velmoran::hack_code_lists().size() + 1);
    EXPECT_EQ(ids.front(), "gs_infinite_lives");
    EXPECT_EQ(ids[2], "gs_health_red");
    EXPECT_EQ(ids.back(), "custom_codes");
    EXPECT_EQ(velmoran::hack_code_lists()[4].description, "800F8DC3 0008");
}

// The display thread applies codes while the settings page changes them: a
// pass sees one whole list or the other.
TEST_F(CheatsTest, CodesApplyWhileAnotherThreadChangesThem) {
    std::atomic<bool> done{false};
    std::thread applier([&] {
        while (!done.load()) frame();
    });
    for (int i = 0; i < 300; ++i) {
        cheats().set_option_value("cheat_infinite_health", ConfigValue(i % 2 == 0));
        hacks().set_option_value("gs_low_jump", ConfigValue(i % 3 == 0));
        type_codes(i % 2 == 0 ? "800F9000 0001 810F9002 0203" : "", OptionChangeContext::Load);
        if (i % 50 == 0) velmoran::press_gameshark_button();
    }
    done.store(true);
    applier.join();
    type_codes("810F9002 0203", OptionChangeContext::Load);
    frame();
    EXPECT_EQ(half(0x800F9002), 0x0203);
}

// The settings files, as written by an earlier run, build the list when they
// are loaded: before the first frame and without a prompt.
TEST(CheatsAtStartUp, TheSavedSettingsBuildTheListWhenLoaded) {
    velmoran_test::TempFolder folder("velmoran-cheats");
    kestro::set_app_folder(folder.path());
    std::ofstream(folder.path() / "cheats.json") << R"({"cheat_any_course": true, "cheat_tavik_colour": "Red"})";
    std::ofstream(folder.path() / "hacks.json") << R"({"gs_no_sound": true, "custom_codes": "800f8db7 00?? 800F9000 0001"})";
    std::vector<Prompt> prompts;
    velmoran::set_cheat_prompt([&](const std::string& header, const std::string& text, const std::string& button) {
        prompts.push_back({header, text, button});
    });
    add_tabs_once();
    kestroui::config::finalize();
    EXPECT_EQ(velmoran::active_cheat_codes(),
              (std::vector<CheatCode>{cheat_code(0x800F8DB3, 1), cheat_code(0x800F895B, 3), cheat_code(0x801DCB9E, 1),
                                      cheat_code(0x800F9000, 1)}));
    EXPECT_TRUE(prompts.empty());
    velmoran::set_cheat_prompt(nullptr);
}

}  // namespace
