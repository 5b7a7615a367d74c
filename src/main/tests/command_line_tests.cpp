#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <stdio.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "command_line.h"
#include "game_table.h"
#include "kestro/files.h"
#include "kestro/game_registry.h"
#include "kestro/rom.h"
#include "kestroui/config/config.h"
#include "platform/message_box.h"
#include "velmoran_test/files.h"

namespace fs = std::filesystem;
using kestro::RomCheckResult;
using kestro::config::Config;
using kestro::config::ConfigValue;
using velmoran::CommandLineOptions;
using Settings = std::vector<std::pair<std::string, std::string>>;

namespace {

// A FILE* whose contents the test can read back.
class Capture {
public:
    Capture() : file_(open_memstream(&buf_, &size_)) {}
    ~Capture() {
        std::fclose(file_);
        std::free(buf_);
    }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    std::FILE* file() const { return file_; }
    std::string text() {
        std::fflush(file_);
        return std::string(buf_, size_);
    }

private:
    char* buf_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* file_;
};

struct Parsed {
    bool result;
    CommandLineOptions options;
    std::string out;
    std::string err;
};

Parsed parse(std::vector<const char*> args) {
    args.insert(args.begin(), "velmoran");
    Capture out, err;
    Parsed p;
    p.result = velmoran::parse_command_line(static_cast<int>(args.size()), args.data(), p.options, {out.file(), err.file()});
    p.out = out.text();
    p.err = err.text();
    return p;
}

using velmoran_test::read_file;

// A fresh folder, removed at the end; also the current folder while it lives.
struct TempFolder : velmoran_test::TempFolder {
    TempFolder() : velmoran_test::TempFolder("velmoran-cmdline", true) {}
};

const std::string kUsage =
    "Usage: Velmoran [options]\n"
    "\n"
    "Starting:\n"
    "  --rom <file>                   Pick the ROM (.z64, .n64, .v64, or inside a .zip or .7z), as the launcher does.\n"
    "  --play                         Skip the launcher and start the game (needs a ROM picked, now or before).\n"
    "\n"
    "Settings (for this run; with --save-settings, saved too):\n"
    "  --fullscreen                   Fullscreen.\n"
    "  --windowed                     Windowed.\n"
    "  --resolution <value>           Original, Original2x, Auto\n"
    "  --aspect <value>               Original, Stretch, Hybrid, Expand\n"
    "  --hud <value>                  HUD Placement: Original, Clamp16x9, Expand\n"
    "  --framerate <value>            Original, Display, Manual\n"
    "  --fps <value>                  Manual framerate (sets Framerate to Manual)\n"
    "  --msaa <value>                 None, MSAA2X, MSAA4X\n"
    "  --downsampling <value>         Downsampling Quality: Off, 2x, 4x\n"
    "  --api <value>                  Graphics API: Auto, D3D12, Vulkan\n"
    "  --screen-filter <value>        None, CRT, Scanlines, LCD, xBR, xBRZ, HQ2x\n"
    "  --texture-filtering <value>    Smooth, Sharp\n"
    "  --hybrid-dimming <value>       0 to 100 (percent)\n"
    "  --frame-generation <value>     Vexa, LosslessScaling\n"
    "  --lsfg-multiplier <value>      2x, 3x, 4x\n"
    "  --lsfg-mode <value>            Quality, Performance\n"
    "  --volume <value>               0 to 100 (percent)\n"
    "  --rumble <value>               0 to 100 (percent)\n"
    "  --deadzone <value>             0 to 100 (percent)\n"
    "  --background-input <value>     On, Off\n"
    "  --set <option>=<value>         Any setting on the General, Graphics, Sound, Cheats and Hacks tabs, by its name\n"
    "                                 in the settings files (--list-settings shows them and their values).\n"
    "  --save-settings                Save the settings given on the command line.\n"
    "\n"
    "Other:\n"
    "  --list-settings                List every setting, its current value and the values it takes.\n"
    "  --help                         Show this.\n"
    "\n"
    "Example: Velmoran --rom \"Marrowind.z64\" --aspect expand --fullscreen --play\n";

}  // namespace

// ---- Parsing ----

struct ParseCase {
    const char* name;
    std::vector<const char*> args;
    Settings settings;
    std::vector<std::string> runtime_args;
    std::string err;
};

class ParseTable : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, RecordsWhatWasAskedAndReportsMistakes) {
    const ParseCase& c = GetParam();
    const Parsed p = parse(c.args);
    EXPECT_TRUE(p.result);
    EXPECT_EQ(p.options.settings, c.settings);
    EXPECT_EQ(p.options.runtime_args, c.runtime_args);
    EXPECT_EQ(p.err, c.err);
    EXPECT_EQ(p.out, "");
    EXPECT_TRUE(p.options.rom.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Options, ParseTable,
    testing::Values(
        ParseCase{"AliasWithSpace", {"--aspect", "expand"}, {{"ar_option", "expand"}}, {}, ""},
        ParseCase{"AliasWithEquals", {"--aspect=expand"}, {{"ar_option", "expand"}}, {}, ""},
        ParseCase{"AliasWithEmptyValue", {"--volume="}, {{"main_volume", ""}}, {}, ""},
        ParseCase{"AliasValueWithEquals", {"--screen-filter=a=b"}, {{"screen_filter", "a=b"}}, {}, ""},
        ParseCase{"FpsAlsoPicksManual", {"--fps", "45"}, {{"rr_option", "Manual"}, {"rr_manual_value", "45"}}, {}, ""},
        ParseCase{"FpsWithEquals", {"--fps=45"}, {{"rr_option", "Manual"}, {"rr_manual_value", "45"}}, {}, ""},
        ParseCase{"EveryAliasHasItsSetting",
                  {"--resolution",
                   "a",
                   "--hud",
                   "b",
                   "--framerate",
                   "c",
                   "--msaa",
                   "d",
                   "--downsampling",
                   "e",
                   "--api",
                   "f",
                   "--texture-filtering",
                   "g",
                   "--hybrid-dimming",
                   "h",
                   "--frame-generation",
                   "i",
                   "--lsfg-multiplier",
                   "j",
                   "--lsfg-mode",
                   "k",
                   "--rumble",
                   "l",
                   "--deadzone",
                   "m",
                   "--background-input",
                   "n"},
                  {{"res_option", "a"},
                   {"hr_option", "b"},
                   {"rr_option", "c"},
                   {"msaa_option", "d"},
                   {"ds_option", "e"},
                   {"api_option", "f"},
                   {"texture_filter", "g"},
                   {"hybrid_dimming", "h"},
                   {"frame_generation", "i"},
                   {"lsfg_multiplier", "j"},
                   {"lsfg_quality", "k"},
                   {"rumble_strength", "l"},
                   {"joystick_deadzone", "m"},
                   {"background_input_mode", "n"}},
                  {},
                  ""},
        ParseCase{"WindowedAndFullscreen",
                  {"--windowed", "--fullscreen"},
                  {{"wm_option", "Windowed"}, {"wm_option", "Fullscreen"}},
                  {},
                  ""},
        ParseCase{"SetSplitsAtTheFirstEquals",
                  {"--set", "main_volume=50", "--set", "msaa_option=", "--set", "note=a=b"},
                  {{"main_volume", "50"}, {"msaa_option", ""}, {"note", "a=b"}},
                  {},
                  ""},
        ParseCase{"SetInOrder",
                  {"--set", "x=1", "--volume", "2", "--set", "x=3"},
                  {{"x", "1"}, {"main_volume", "2"}, {"x", "3"}},
                  {},
                  ""},
        ParseCase{"SetWithoutOptionName", {"--set", "=5"}, {}, {}, "--set takes <option>=<value>, not \"=5\".\n"},
        ParseCase{
            "SetWithoutEquals", {"--set", "fullscreen"}, {}, {}, "--set takes <option>=<value>, not \"fullscreen\".\n"},
        ParseCase{"SetAtTheEnd", {"--set"}, {}, {}, "--set needs a value.\n"},
        ParseCase{"AliasAtTheEnd", {"--aspect"}, {}, {}, "--aspect needs a value.\n"},
        ParseCase{"FpsAtTheEndRecordsNothing", {"--fps"}, {}, {}, "--fps needs a value.\n"},
        ParseCase{"RomAtTheEnd", {"--rom"}, {}, {}, "--rom needs a value.\n"},
        ParseCase{"EmptyRomName", {"--rom", ""}, {}, {}, "--rom needs a value.\n"},
        ParseCase{"BareFileNameIsNoRom", {"game.z64"}, {}, {}, "Unknown option \"game.z64\" (--help lists them).\n"},
        ParseCase{"UnknownOption", {"--bogus=1"}, {}, {}, "Unknown option \"--bogus=1\" (--help lists them).\n"},
        ParseCase{
            "RomTakesNoEquals", {"--rom=game.z64"}, {}, {}, "Unknown option \"--rom=game.z64\" (--help lists them).\n"},
        ParseCase{"SingleDash", {"-fullscreen"}, {}, {}, "Unknown option \"-fullscreen\" (--help lists them).\n"},
        ParseCase{"EmptyAliasName", {"--=5"}, {}, {}, "Unknown option \"--=5\" (--help lists them).\n"},
        ParseCase{"AliasesAreCaseSensitive",
                  {"--Aspect", "expand"},
                  {},
                  {},
                  "Unknown option \"--Aspect\" (--help lists them).\nUnknown option \"expand\" (--help lists them).\n"},
        ParseCase{"ValueIsTheNextArgumentWhateverItLooksLike",
                  {"--aspect", "--fullscreen"},
                  {{"ar_option", "--fullscreen"}},
                  {},
                  ""},
        ParseCase{"MistakesDoNotStopParsing",
                  {"--bogus", "--windowed", "--set", "=1", "--volume", "5"},
                  {{"wm_option", "Windowed"}, {"main_volume", "5"}},
                  {},
                  "Unknown option \"--bogus\" (--help lists them).\n--set takes <option>=<value>, not \"=1\".\n"},
        ParseCase{"GameArgumentsGoToTheRuntime",
                  {"--game", "marrowind", "--game-mode", "randomizer"},
                  {},
                  {"--game", "marrowind", "--game-mode", "randomizer"},
                  ""},
        ParseCase{"GameAtTheEndAsksTheRuntimeForItsList", {"--game"}, {}, {"--game"}, ""},
        ParseCase{"PlayAddsTheGameAfterwards",
                  {"--play", "--game-mode", "x"},
                  {},
                  {"--game-mode", "x", "--game", "marrowind"},
                  ""}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(ParseCommandLine, FlagsAreRecorded) {
    const Parsed none = parse({});
    EXPECT_FALSE(none.options.play || none.options.save_settings || none.options.list_settings);
    EXPECT_TRUE(none.options.runtime_args.empty());

    const Parsed p = parse({"--save-settings", "--list-settings", "--play"});
    EXPECT_TRUE(p.options.save_settings);
    EXPECT_TRUE(p.options.list_settings);
    EXPECT_TRUE(p.options.play);
}

TEST(ParseCommandLine, RomIsMadeAbsoluteAndTheLastOneWins) {
    TempFolder folder;
    const Parsed p = parse({"--rom", "first.z64", "--rom", "sub/Marrowind (USA).z64"});
    EXPECT_EQ(p.err, "");
    EXPECT_EQ(p.options.rom, folder.path() / "sub" / "Marrowind (USA).z64");

    const Parsed absolute = parse({"--rom", "/roms/game.n64"});
    EXPECT_EQ(absolute.options.rom, fs::path("/roms/game.n64"));
}

TEST(ParseCommandLine, HelpPrintsTheUsageAndStopsAtOnce) {
    for (const char* help : {"--help", "-h", "/?"}) {
        const Parsed p = parse({"--windowed", help, "--bogus", "--play"});
        EXPECT_FALSE(p.result) << help;
        EXPECT_EQ(p.out, kUsage) << help;
        EXPECT_EQ(p.err, "") << help;  // nothing after it was looked at
        EXPECT_FALSE(p.options.play) << help;
    }
}

// Aliases of settings the program does not have are left out of the usage.
TEST(ParseCommandLine, HelpListsOnlyTheAliasesOfSettingsTheProgramHas) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    const char* argv[] = {"velmoran", "--help"};
    velmoran::CommandLineOptions options;
    velmoran::CommandLineOutput output{out, out, [](std::string_view id) { return id != "screen_filter"; }};
    EXPECT_FALSE(velmoran::parse_command_line(2, argv, options, output));
    std::rewind(out);
    std::string printed;
    for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) printed += char(c);
    std::fclose(out);
    std::string expected = kUsage;
    const std::string filter_line = "  --screen-filter <value>        None, CRT, Scanlines, LCD, xBR, xBRZ, HQ2x\n";
    ASSERT_NE(expected.find(filter_line), std::string::npos);
    expected.erase(expected.find(filter_line), filter_line.size());
    EXPECT_EQ(printed, expected);
}

TEST(ParseCommandLine, RuntimeArgumentVectorStartsWithTheProgram) {
    const Parsed p = parse({"--game", "marrowind", "--play"});
    const std::vector<const char*> args = velmoran::runtime_argument_vector("/opt/velmoran/velmoran", p.options);
    ASSERT_EQ(args.size(), 5u);
    EXPECT_STREQ(args[0], "/opt/velmoran/velmoran");
    EXPECT_STREQ(args[1], "--game");
    EXPECT_STREQ(args[2], "marrowind");
    EXPECT_STREQ(args[3], "--game");
    EXPECT_STREQ(args[4], "marrowind");
}

// ---- Applying ----

namespace {

std::vector<kestro::config::ConfigOptionEnumOption> choices(std::initializer_list<const char*> keys) {
    std::vector<kestro::config::ConfigOptionEnumOption> list;
    std::uint32_t value = 0;
    for (const char* key : keys) list.push_back({value++, key, key});
    return list;
}

// Configs shaped like the program's, small enough to read at a glance, in a
// registry of the test's own.
class FakeSettings {
public:
    FakeSettings() {
        Config& general = add("General", "general", false);
        general.add_percent_option("rumble_strength", "Rumble Strength", "", 25.0, false);
        general.add_enum_option("background_input_mode", "Background Input", "", choices({"On", "Off"}), 0, false);
        general.add_bool_option("debug_mode", "", "", false, true);
        general.add_bool_option("shared_flag", "Shared", "", false, false);

        Config& graphics = add("Graphics", "graphics", true);
        graphics.add_enum_option("wm_option", "Window Mode", "", choices({"Windowed", "Fullscreen"}), 0, false);
        graphics.add_enum_option("res_option", "Resolution", "", choices({"Original", "Original2x", "Auto"}), 2, false);
        graphics.add_enum_option(
            "ar_option", "Aspect Ratio", "",
            {{0, "Original", "Original"}, {1, "Expand", "Expand"}, {3, "Stretch", "Stretch"}, {4, "Hybrid", "Hybrid"}}, 0,
            false);
        graphics.add_enum_option("msaa_option", "MS Anti-Aliasing", "",
                                 {{0, "None", "None"}, {1, "MSAA2X", "2x"}, {2, "MSAA4X", "4x"}}, 9, false);
        graphics.add_enum_option("rr_option", "Framerate", "", choices({"Original", "Display", "Manual"}), 0, false);
        graphics.add_number_option("rr_manual_value", "Manual Framerate", "", 20.0, 360.0, 1.0, 0, false, 60.0, false);

        Config& sound = add("Sound", "sound", false);
        sound.add_percent_option("main_volume", "Main Volume", "", 100.0, false);

        Config& cheats = add("Cheats", "cheats", false);
        cheats.add_bool_option("shared_flag", "Shared", "", false, false);
        cheats.add_string_option("player_name", "Player Name", "", "", false);

        Config& hacks = add("Hacks", "hacks", false);
        hacks.add_number_option("speed_factor", "", "", 0.0, 0.0, 0.1, 2, false, 1.5, false);  // no range

        Config& controls = add("Controls", "controls", false);
        controls.add_bool_option("controls_only", "Controls Only", "", false, false);
    }

    Config& get(const std::string& id) { return configs_.at(id); }

    velmoran::CommandLineServices services(std::FILE* out, std::FILE* err) {
        velmoran::CommandLineServices s;
        s.find_config = [this](const std::string& id) -> Config* {
            const auto it = configs_.find(id);
            return it == configs_.end() ? nullptr : &it->second;
        };
        s.apply_graphics_config = [this] { ++graphics_pushes; };
        s.select_rom = [this](const fs::path& rom, const std::string& game_id) {
            rom_checks.emplace_back(rom, game_id);
            return rom_result;
        };
        s.output = {out, err};
        return s;
    }

    int graphics_pushes = 0;
    RomCheckResult rom_result = RomCheckResult::Ok;
    std::vector<std::pair<fs::path, std::string>> rom_checks;

private:
    Config& add(const char* name, const char* id, bool confirm) {
        return configs_.emplace(id, Config(name, id, confirm)).first->second;
    }
    std::map<std::string, Config> configs_;
};

struct Applied {
    bool result;
    std::string out;
    std::string err;
};

Applied apply(FakeSettings& settings, const CommandLineOptions& options) {
    Capture out, err;
    Applied a;
    a.result = velmoran::apply_command_line(options, settings.services(out.file(), err.file()));
    a.out = out.text();
    a.err = err.text();
    return a;
}

// Records the error boxes instead of showing them.
std::vector<std::pair<std::string, std::string>> g_boxes;
void record_box(const char* title, const char* text) { g_boxes.emplace_back(title, text); }

class ApplyCommandLine : public testing::Test {
protected:
    void SetUp() override {
        g_boxes.clear();
        platform::set_message_box_func(record_box);
    }
    void TearDown() override { platform::set_message_box_func(nullptr); }
};

}  // namespace

struct ApplyCase {
    const char* name;
    std::string option;
    std::string text;
    std::string config;  // where the value lands
    ConfigValue expected;
    std::string err;
};

class ApplyTable : public ApplyCommandLine, public testing::WithParamInterface<ApplyCase> {};

TEST_P(ApplyTable, ConvertsByTheOptionsType) {
    const ApplyCase& c = GetParam();
    FakeSettings settings;
    CommandLineOptions options;
    options.settings = {{c.option, c.text}};
    const Applied a = apply(settings, options);
    EXPECT_TRUE(a.result);
    EXPECT_EQ(a.err, c.err);
    EXPECT_EQ(a.out, "");
    if (!c.config.empty()) {
        Config& config = settings.get(c.config);
        EXPECT_EQ(config.get_option_value(c.option), c.expected);
        EXPECT_FALSE(config.is_dirty());  // applied at once, never pending
    }
    EXPECT_TRUE(g_boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Values, ApplyTable,
    testing::Values(
        ApplyCase{"NumberClampedToMaximum", "main_volume", "150%", "sound", 100.0, ""},
        ApplyCase{"NumberClampedToMinimum", "main_volume", "-5", "sound", 0.0, ""},
        ApplyCase{"NumberWithPercentSign", "main_volume", "42.5%", "sound", 42.5, ""},
        ApplyCase{"NumberInARange", "rr_manual_value", "45", "graphics", 45.0, ""},
        ApplyCase{"NumberWithoutRangeKeptAsParsed", "speed_factor", "1e6", "hacks", 1e6, ""},
        ApplyCase{"NumberThatIsAWord", "main_volume", "loud", "sound", 100.0, "main_volume: \"loud\" isn't a number.\n"},
        ApplyCase{"NumberEmpty", "main_volume", "", "sound", 100.0, "main_volume: \"\" isn't a number.\n"},
        ApplyCase{"NumberOnlyPercent", "main_volume", "%", "sound", 100.0, "main_volume: \"%\" isn't a number.\n"},
        ApplyCase{"NumberTwoPercents", "main_volume", "50%%", "sound", 100.0, "main_volume: \"50%%\" isn't a number.\n"},
        ApplyCase{"NumberWithTrailingText", "main_volume", "50 dB", "sound", 100.0,
                  "main_volume: \"50 dB\" isn't a number.\n"},
        ApplyCase{"NumberNaN", "main_volume", "nan", "sound", 100.0, "main_volume: \"nan\" isn't a number.\n"},
        ApplyCase{"NumberInfinite", "speed_factor", "inf", "hacks", 1.5, "speed_factor: \"inf\" isn't a number.\n"},
        ApplyCase{"EnumKeyAnyCase", "ar_option", "EXPAND", "graphics", 1u, ""},
        ApplyCase{"EnumKeyWithGapInValues", "ar_option", "hybrid", "graphics", 4u, ""},
        ApplyCase{"EnumDisplayName", "msaa_option", "2X", "graphics", 1u, ""},
        ApplyCase{"EnumPieceOfOneKey", "res_option", "inal2", "graphics", 1u, ""},
        ApplyCase{"EnumPieceOfOneKeyAnyCase", "ar_option", "XP", "graphics", 1u, ""},
        ApplyCase{"EnumPieceOfTwoKeys", "res_option", "orig", "graphics", 2u,
                  "res_option: \"orig\" isn't one of Original, Original2x, Auto.\n"},
        ApplyCase{"EnumNoMatch", "ar_option", "wide", "graphics", 0u,
                  "ar_option: \"wide\" isn't one of Original, Expand, Stretch, Hybrid.\n"},
        ApplyCase{"EnumEmpty", "background_input_mode", "", "general", 0u,
                  "background_input_mode: \"\" isn't one of On, Off.\n"},
        ApplyCase{"EnumInGeneral", "background_input_mode", "off", "general", 1u, ""},
        ApplyCase{"BoolYes", "debug_mode", "YES", "general", true, ""},
        ApplyCase{"BoolOn", "debug_mode", "on", "general", true, ""},
        ApplyCase{"BoolOne", "debug_mode", "1", "general", true, ""},
        ApplyCase{"BoolTrue", "debug_mode", "True", "general", true, ""},
        ApplyCase{"BoolNotAWord", "debug_mode", "maybe", "general", false, "debug_mode: \"maybe\" isn't true or false.\n"},
        ApplyCase{"StringAsGiven", "player_name", " Some Name=1 ", "cheats", std::string(" Some Name=1 "), ""},
        ApplyCase{"FirstConfigInOrderWins", "shared_flag", "true", "general", true, ""},
        ApplyCase{"UnknownSetting", "nope", "1", "", std::monostate{},
                  "There's no setting \"nope\" (--list-settings shows them).\n"},
        ApplyCase{"ControlsAreNotReachable", "controls_only", "1", "controls", false,
                  "There's no setting \"controls_only\" (--list-settings shows them).\n"}),
    [](const testing::TestParamInfo<ApplyCase>& info) { return std::string(info.param.name); });

TEST_F(ApplyCommandLine, BoolFalseWordsTurnAnOptionOff) {
    for (const char* word : {"0", "no", "OFF", "false"}) {
        FakeSettings settings;
        settings.get("general").set_option_value("debug_mode", true);
        CommandLineOptions options;
        options.settings = {{"debug_mode", word}};
        EXPECT_EQ(apply(settings, options).err, "");
        EXPECT_EQ(settings.get("general").get_option_value("debug_mode"), ConfigValue(false)) << word;
    }
}

TEST_F(ApplyCommandLine, LaterPairsWinAndOtherConfigsAreUntouched) {
    FakeSettings settings;
    CommandLineOptions options;
    options.settings = {{"main_volume", "10"}, {"main_volume", "20"}, {"shared_flag", "on"}};
    EXPECT_EQ(apply(settings, options).err, "");
    EXPECT_EQ(settings.get("sound").get_option_value("main_volume"), ConfigValue(20.0));
    EXPECT_EQ(settings.get("cheats").get_option_value("shared_flag"), ConfigValue(false));
    EXPECT_EQ(settings.graphics_pushes, 0);
}

TEST_F(ApplyCommandLine, FpsFromTheCommandLineSetsAManualFramerate) {
    FakeSettings settings;
    std::vector<ConfigValue> framerate_changes;
    settings.get("graphics")
        .add_option_change_callback("rr_option", [&](ConfigValue n, ConfigValue, kestro::config::OptionChangeContext c) {
            if (c == kestro::config::OptionChangeContext::Permanent) framerate_changes.push_back(n);
        });
    const Parsed p = parse({"--fps", "45", "--fullscreen"});
    const Applied a = apply(settings, p.options);
    EXPECT_EQ(a.err, "");
    Config& graphics = settings.get("graphics");
    EXPECT_EQ(graphics.get_option_value("rr_option"), ConfigValue(2u));
    EXPECT_EQ(graphics.get_option_value("rr_manual_value"), ConfigValue(45.0));
    EXPECT_EQ(graphics.get_option_value("wm_option"), ConfigValue(1u));
    EXPECT_EQ(framerate_changes, std::vector<ConfigValue>{ConfigValue(2u)});
    EXPECT_EQ(settings.graphics_pushes, 1);  // once, after all the graphics settings
}

TEST_F(ApplyCommandLine, SaveSettingsWritesOnlyTheConfigsItChanged) {
    TempFolder folder;
    kestro::set_app_folder(folder.path() / "app");
    FakeSettings settings;
    CommandLineOptions options;
    options.settings = {{"main_volume", "30"}, {"ar_option", "expand"}, {"nope", "1"}};

    options.save_settings = false;
    apply(settings, options);
    EXPECT_FALSE(fs::exists(folder.path() / "app"));  // for this run only

    options.save_settings = true;
    const Applied a = apply(settings, options);
    EXPECT_EQ(a.err, "There's no setting \"nope\" (--list-settings shows them).\n");
    EXPECT_EQ(nlohmann::json::parse(read_file(folder.path() / "app" / "sound.json")),
              nlohmann::json::parse(R"({"main_volume": 30})"));
    EXPECT_EQ(nlohmann::json::parse(read_file(folder.path() / "app" / "graphics.json"))["ar_option"], "Expand");
    EXPECT_FALSE(fs::exists(folder.path() / "app" / "general.json"));
}

TEST_F(ApplyCommandLine, AFailedSaveIsReported) {
    TempFolder folder;
    std::ofstream(folder.path() / "blocked") << "";
    kestro::set_app_folder(folder.path() / "blocked");
    FakeSettings settings;
    CommandLineOptions options;
    options.settings = {{"main_volume", "30"}};
    options.save_settings = true;
    EXPECT_EQ(apply(settings, options).err,
              "--save-settings: couldn't write " + (folder.path() / "blocked" / "sound.json").string() + ".\n");
}

struct RomCase {
    RomCheckResult result;
    std::string message;  // with <path> for the ROM's path; empty for success
};

class RomTable : public ApplyCommandLine, public testing::WithParamInterface<RomCase> {};

TEST_P(RomTable, EachResultHasItsMessage) {
    TempFolder folder;
    kestro::set_app_folder(folder.path() / "app");
    const fs::path rom = folder.path() / "Marrowind (USA).z64";
    std::ofstream(rom) << "rom";
    FakeSettings settings;
    settings.rom_result = GetParam().result;
    CommandLineOptions options;
    options.rom = rom;

    const Applied a = apply(settings, options);
    EXPECT_TRUE(a.result);
    ASSERT_EQ(settings.rom_checks.size(), 1u);
    EXPECT_EQ(settings.rom_checks[0], std::make_pair(rom, std::string("marrowind.n64.us")));

    std::string message = GetParam().message;
    if (message.empty()) {
        EXPECT_EQ(a.out, "ROM picked: " + rom.string() + "\n");
        EXPECT_EQ(a.err, "");
        EXPECT_TRUE(g_boxes.empty());
        return;
    }
    for (std::size_t at; (at = message.find("<path>")) != std::string::npos;) message.replace(at, 6, rom.string());
    for (std::size_t at; (at = message.find("<app>")) != std::string::npos;)
        message.replace(at, 5, (folder.path() / "app").string());
    EXPECT_EQ(a.out, "");
    EXPECT_EQ(a.err, message + "\n");
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], std::make_pair(std::string("Velmoran"), message));
}

INSTANTIATE_TEST_SUITE_P(
    Results, RomTable,
    testing::Values(RomCase{RomCheckResult::Ok, ""}, RomCase{RomCheckResult::FileUnreadable, "--rom: couldn't open <path>."},
                    RomCase{RomCheckResult::NotARom, "--rom: <path> isn't an N64 ROM."},
                    RomCase{RomCheckResult::WrongGame, "--rom: <path> isn't Marrowind (USA)."},
                    RomCase{RomCheckResult::UnsupportedGame, "--rom: <path> isn't Marrowind (USA)."},
                    RomCase{RomCheckResult::WrongVersion, "--rom: <path> isn't Marrowind (USA)."},
                    RomCase{RomCheckResult::UnknownGame, "--rom: couldn't use <path>."},
                    RomCase{RomCheckResult::StoreFailed,
                            "--rom: <path> is Marrowind (USA), but it couldn't be copied into the app folder <app>."}));

// A build made without the supported ROM's hash cannot tell any ROM apart: it says so.
TEST_F(ApplyCommandLine, WithoutTheRomHashAMismatchNamesTheBuildNotTheRom) {
    TempFolder folder;
    const fs::path rom = folder.path() / "Marrowind (USA).z64";
    std::ofstream(rom) << "rom";
    CommandLineOptions options;
    options.rom = rom;
    for (RomCheckResult result :
         {RomCheckResult::WrongGame, RomCheckResult::UnsupportedGame, RomCheckResult::WrongVersion}) {
        g_boxes.clear();
        FakeSettings settings;
        settings.rom_result = result;
        Capture out, err;
        velmoran::CommandLineServices services = settings.services(out.file(), err.file());
        services.rom_hash_known = false;
        velmoran::apply_command_line(options, services);
        const std::string message =
            "--rom: " + rom.string() + " can't be checked: this build was made without the supported ROM's hash.";
        EXPECT_EQ(err.text(), message + "\n");
        ASSERT_EQ(g_boxes.size(), 1u);
        EXPECT_EQ(g_boxes[0].second, message);
    }
    // The program's own services know whether the build was given the hash.
    EXPECT_EQ(velmoran::default_command_line_services().rom_hash_known, velmoran::kSupportedRomHash != 0);
}

TEST_F(ApplyCommandLine, AMissingRomIsReportedWithoutCheckingIt) {
    TempFolder folder;
    FakeSettings settings;
    CommandLineOptions options;
    options.rom = folder.path() / "missing.z64";
    const Applied a = apply(settings, options);
    const std::string message = "--rom: " + options.rom.string() + " doesn't exist.";
    EXPECT_EQ(a.err, message + "\n");
    EXPECT_TRUE(settings.rom_checks.empty());
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].second, message);
}

TEST_F(ApplyCommandLine, OnlyTheLastRomIsChecked) {
    TempFolder folder;
    std::ofstream("a.z64") << "a";
    std::ofstream("b.z64") << "b";
    FakeSettings settings;
    const Parsed p = parse({"--rom", "a.z64", "--rom", "b.z64"});
    apply(settings, p.options);
    ASSERT_EQ(settings.rom_checks.size(), 1u);
    EXPECT_EQ(settings.rom_checks[0].first, folder.path() / "b.z64");
}

// The default services check the ROM with the runtime and store it in the app folder.
TEST_F(ApplyCommandLine, TheRuntimesRomCheckStoresTheRightRom) {
    TempFolder folder;
    kestro::set_app_folder(folder.path() / "app");
    std::vector<std::uint8_t> image(0x1000, 0);
    const std::uint8_t header[] = {0x80, 0x37, 0x12, 0x40};
    std::memcpy(image.data(), header, 4);
    std::memcpy(image.data() + 0x20, "MARROW VALE", 11);
    kestro::GameEntry entry;
    entry.rom_hash = kestro::hash_rom_image(image);
    entry.internal_name = "MARROW VALE";
    entry.display_name = "Marrowind";
    entry.game_id = "marrowind.n64.us";
    entry.mod_game_id = "marrowind";
    kestro::register_game(entry);

    // The same ROM in byte-swapped order, as a .v64 dump.
    std::vector<std::uint8_t> swapped = image;
    for (std::size_t i = 0; i < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
    std::ofstream("dump.v64", std::ios::binary).write(reinterpret_cast<const char*>(swapped.data()), swapped.size());
    std::ofstream("notes.txt") << "not a ROM at all";

    Capture out, err;
    velmoran::CommandLineServices services = velmoran::default_command_line_services();
    services.output = {out.file(), err.file()};
    CommandLineOptions options = parse({"--rom", "dump.v64"}).options;
    EXPECT_TRUE(velmoran::apply_command_line(options, services));
    EXPECT_EQ(out.text(), "ROM picked: " + (folder.path() / "dump.v64").string() + "\n");
    EXPECT_EQ(kestro::read_file_bytes(folder.path() / "app" / "marrowind.n64.us.z64"), image);

    options = parse({"--rom", "notes.txt"}).options;
    velmoran::apply_command_line(options, services);
    EXPECT_EQ(err.text(), "--rom: " + (folder.path() / "notes.txt").string() + " isn't an N64 ROM.\n");
}

// Something that is not a regular file is never opened: no endless read, no wait for a writer.
TEST_F(ApplyCommandLine, ARomThatIsNotARegularFileCannotBeOpened) {
    TempFolder folder;
    kestro::set_app_folder(folder.path() / "app");
    kestro::GameEntry entry;
    entry.internal_name = "MARROW VALE";
    entry.display_name = "Marrowind";
    entry.game_id = "marrowind.n64.us";
    entry.mod_game_id = "marrowind";
    kestro::register_game(entry);
    const fs::path fifo = folder.path() / "pipe.z64";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const fs::path& rom : {fifo, fs::path("/dev/zero")}) {
        g_boxes.clear();
        Capture out, err;
        velmoran::CommandLineServices services = velmoran::default_command_line_services();
        services.output = {out.file(), err.file()};
        CommandLineOptions options;
        options.rom = rom;
        velmoran::apply_command_line(options, services);
        EXPECT_EQ(err.text(), "--rom: couldn't open " + rom.string() + ".\n");
        EXPECT_EQ(g_boxes.size(), 1u);
    }
}

TEST_F(ApplyCommandLine, ListSettingsShowsEveryVisibleSettingAndStops) {
    FakeSettings settings;
    CommandLineOptions options;
    options.settings = {{"main_volume", "55.5"}, {"player_name", "Tamsin"}};
    options.list_settings = true;
    const Applied a = apply(settings, options);
    EXPECT_FALSE(a.result);
    EXPECT_EQ(a.err, "");
    EXPECT_EQ(a.out,
              "General:\n"
              "  rumble_strength          25               (Rumble Strength): 0 to 100\n"
              "  background_input_mode    On               (Background Input): On, Off\n"
              "  shared_flag              false            (Shared): true, false\n"
              "Graphics:\n"
              "  wm_option                Windowed         (Window Mode): Windowed, Fullscreen\n"
              "  res_option               Auto             (Resolution): Original, Original2x, Auto\n"
              "  ar_option                Original         (Aspect Ratio): Original, Expand, Stretch, Hybrid\n"
              "  msaa_option              9                (MS Anti-Aliasing): None, MSAA2X, MSAA4X\n"
              "  rr_option                Original         (Framerate): Original, Display, Manual\n"
              "  rr_manual_value          60               (Manual Framerate): 20 to 360\n"
              "Sound:\n"
              "  main_volume              55.5             (Main Volume): 0 to 100\n"
              "Cheats:\n"
              "  shared_flag              false            (Shared): true, false\n"
              "  player_name              Tamsin           (Player Name): text\n"
              "Hacks:\n"
              "  speed_factor             1.5             : 0 to 0\n");
}

TEST_F(ApplyCommandLine, WithoutListSettingsStartUpGoesOn) {
    FakeSettings settings;
    const Applied a = apply(settings, CommandLineOptions{});
    EXPECT_TRUE(a.result);
    EXPECT_EQ(a.out, "");
    EXPECT_EQ(a.err, "");
}
