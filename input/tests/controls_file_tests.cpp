// The controls file: reading both layouts with their fall-backs, files of the
// wrong shape, and writing the bytes Python's json module would write.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "input/controller_identity.h"
#include "input/controls_file.h"
#include "input/profiles.h"
#include "velmoran_test/files.h"

namespace kestroinput {
namespace {

namespace fs = std::filesystem;
constexpr std::int32_t kController = 0, kKeyboard = 1;

struct ControlsFile : ::testing::Test {
    velmoran_test::TempFolder folder{"input-controls"};
    fs::path path = folder.path() / "controls.json";

    void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    static bool has_defaults(int profile, std::int32_t kind) {
        for (std::uint32_t i = 0; i < kGameInputCount; ++i) {
            const auto input = static_cast<GameInput>(i);
            const auto& d = get_default_bindings(kind, input);
            for (int s = 0; s < 2; ++s)
                if (get_binding_slot(profile, input, s) !=
                    (static_cast<std::size_t>(s) < d.size() ? d[static_cast<std::size_t>(s)] : InputBinding{}))
                    return false;
        }
        return true;
    }
    static bool is_empty(int profile) {
        for (std::uint32_t i = 0; i < kGameInputCount; ++i)
            for (int s = 0; s < 2; ++s)
                if (get_binding_slot(profile, static_cast<GameInput>(i), s) != InputBinding{}) return false;
        return true;
    }
};

TEST_F(ControlsFile, WithoutFileOrBackupTheBuiltInProfilesTakeTheirDefaults) {
    EXPECT_FALSE(load_controls(path));
    EXPECT_EQ(get_default_keyboard_profile(), 0);
    EXPECT_EQ(get_default_controller_profile(), 1);
    EXPECT_TRUE(has_defaults(0, kKeyboard));
    EXPECT_TRUE(has_defaults(1, kController));
    EXPECT_EQ(profile_count(), 2);
    EXPECT_EQ(get_player_profile(0, kController), 1);
}

TEST_F(ControlsFile, ACorruptFileFallsBackToItsBackup) {
    write(path, "{ not json");
    write(folder.path() / "controls.json.bak",
          R"({"version": 3, "profiles": [{"key": "mine", "name": "Mine", "device": "Keyboard", "custom": true}],
              "controllers": []} trailing words are ignored)");
    EXPECT_TRUE(load_controls(path));
    const int mine = find_profile("mine");
    EXPECT_EQ(mine, 2);
    EXPECT_TRUE(has_defaults(mine, kKeyboard)) << "no mappings: the defaults of its device";
    EXPECT_EQ(list_profiles_for_kind(kKeyboard), std::vector<int>{mine});
    EXPECT_TRUE(is_empty(0)) << "a built-in profile the file does not list keeps no bindings";
}

TEST_F(ControlsFile, TheOlderLayoutFillsTheBuiltInProfiles) {
    write(path, R"({"keyboard": {"A": [{"input_type": 1, "input_id": 30}, {"input_type": 1, "input_id": 31}]}})");
    EXPECT_TRUE(load_controls(path));
    EXPECT_EQ(get_binding_slot(0, GameInput::A, 0), (InputBinding{1, 30}));
    EXPECT_EQ(get_binding_slot(0, GameInput::A, 1), (InputBinding{1, 31}));
    EXPECT_EQ(get_binding_slot(0, GameInput::B, 0), (InputBinding{1, 225})) << "defaults for the others";
    EXPECT_TRUE(has_defaults(1, kController));
}

TEST_F(ControlsFile, MappingsReadSlotByTypeAndLength) {
    write(path, R"({"version": "three", "profiles": [
        {"key": "p", "name": "P", "device": "Controller", "mappings": {
            "A": [], "B": [{"input_type": 3.9, "input_id": true}],
            "Z": [{"input_type": 4, "input_id": -2}, {"input_type": 3, "input_id": 5}, {"input_type": 3, "input_id": 6}]}},
        {"key": "", "name": "No key", "device": "Keyboard"},
        {"key": "nodevice", "name": "N"}],
        "controllers": 5})");
    EXPECT_FALSE(load_controls(path)) << "no controllers array";
    const int p = find_profile("p");
    EXPECT_EQ(get_binding_slot(p, GameInput::A, 0), InputBinding{}) << "an empty list keeps the slots";
    EXPECT_EQ(get_binding_slot(p, GameInput::B, 0), (InputBinding{3, 1}));
    EXPECT_EQ(get_binding_slot(p, GameInput::B, 1), InputBinding{}) << "one binding keeps slot 1";
    EXPECT_EQ(get_binding_slot(p, GameInput::Z, 0), (InputBinding{4, -2}));
    EXPECT_EQ(get_binding_slot(p, GameInput::Z, 1), (InputBinding{3, 5}));
    EXPECT_EQ(get_binding_slot(p, GameInput::START, 0), (InputBinding{3, 6})) << "unlisted: the defaults";
    EXPECT_EQ(find_profile("nodevice"), -1);
    EXPECT_EQ(profile_count(), 3);

    // A second object with the same key reads into the first one's profile.
    write(path, R"({"version": 1, "profiles": [
        {"key": "p", "name": "Again", "device": "Keyboard", "mappings": {"L": [{"input_type": 1, "input_id": 4}]}}]})");
    load_controls(path);
    EXPECT_EQ(find_profile("p"), p);
    EXPECT_EQ(get_binding_slot(p, GameInput::L, 0), (InputBinding{1, 4}));
    EXPECT_EQ(get_binding_slot(p, GameInput::A, 0), (InputBinding{1, 44}))
        << "unlisted: the defaults of this object's device";
    EXPECT_EQ(get_profile_name(p), "P");
    EXPECT_EQ(get_profile_device(p), kController);
}

// Valid JSON of the wrong shape: what is mistyped counts as missing.
TEST_F(ControlsFile, WrongTypedMembersAreSkippedNotFatal) {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"profiles not an array", R"({"version": 3, "profiles": {"key": "x"}})"},
        {"root an array", R"([1, 2, 3])"},
        {"elements",
         R"({"version": 3, "profiles": [5, "s", null, [1]], "controllers": [7, {"guid": 1, "profile": "keyboard_sp"}]})"},
        {"member types", R"({"version": 3, "profiles": [{"key": 5, "name": "N", "device": "Keyboard"},
            {"key": "k", "name": ["N"], "device": "Keyboard"},
            {"key": "ok", "name": "Ok", "device": 12, "custom": "yes", "mappings": {"A": [5, {"input_type": "3", "input_id": 1},
              {"input_type": 3}], "B": {"input_type": 3, "input_id": 1}}}],
            "controllers": [{"guid": {"serial": 5, "vendor": "1", "product": 2, "version": 3, "crc16": 4}, "profile": "ok"},
                            {"guid": {"vendor": 1, "product": 2, "version": 3}, "profile": "ok"},
                            {"guid": {"vendor": 1, "product": 2, "version": 3, "crc16": 4}, "profile": 1}]})"},
        {"mappings not an object",
         R"({"version": 3, "profiles": [{"key": "m", "name": "M", "device": "Controller", "mappings": 3}], "controllers": []})"},
    };
    for (const auto& [what, text] : files) {
        write(path, text);
        EXPECT_NO_THROW(load_controls(path)) << what;
    }
    const int ok = find_profile("ok");
    ASSERT_GE(ok, 0);
    EXPECT_EQ(get_profile_device(ok), kController) << "a device of another type reads as Controller";
    EXPECT_FALSE(is_profile_custom(ok));
    EXPECT_EQ(get_binding_slot(ok, GameInput::A, 0), InputBinding{}) << "elements that are no bindings are skipped";
    EXPECT_EQ(get_binding_slot(ok, GameInput::B, 0), (InputBinding{3, 2})) << "not a list: the defaults";
    EXPECT_EQ(find_profile("k"), -1);
    EXPECT_TRUE(remembered_controllers().empty()) << "no entry names a whole controller and a profile";
    EXPECT_TRUE(has_defaults(find_profile("m"), kController));
}

TEST_F(ControlsFile, WrittenBytesAreWhatPythonsJsonModuleWritesAndReadBackTheSame) {
    load_controls(path);
    const int custom = create_profile("custom \xC3\xA9", "Caf\xC3\xA9", kKeyboard, true);
    set_binding_slot(custom, GameInput::C_LEFT, 1, {4, -3});
    const int pad = get_device_profile({controller_identity_hash(1, 2, 3, 4), "SN", 1, 2, 3, 4});
    remember_controller({controller_identity_hash(1, 2, 3, 4), "SN", 1, 2, 3, 4}, pad);
    ASSERT_TRUE(write_controller_profiles(path));
    const std::string written = velmoran_test::read_file(path);

    const std::string command =
        "python3 -c \"import json,sys; sys.stdout.write(json.dumps(json.load(open(sys.argv[1], "
        "encoding='utf-8')), indent=4, sort_keys=True, ensure_ascii=False))\" '" +
        path.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string python;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) python.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(written, python);

    // A second write keeps the first as the backup.
    set_binding_slot(custom, GameInput::A, 0, {1, 5});
    ASSERT_TRUE(write_controller_profiles(path));
    EXPECT_EQ(velmoran_test::read_file(folder.path() / "controls.json.bak"), written);
    EXPECT_FALSE(fs::exists(folder.path() / "controls.json.temp"));
}

// What a fresh model makes of a file: run in a process of its own by the test below.
TEST(ControlsFileChild, DISABLED_PrintsTheModelReadFromTheFile) {
    const char* file = std::getenv("VELMORAN_CONTROLS_FILE");
    ASSERT_NE(file, nullptr);
    load_controls(file);
    std::printf("[model]");
    for (int p = 0; p < profile_count(); ++p) std::printf(" %d=%s", p, get_profile_key(p).c_str());
    for (const RememberedController& r : remembered_controllers())
        std::printf(" %s:%s", make_device_profile_key(r.identity).c_str(), get_profile_key(r.profile).c_str());
    std::printf("[end]\n");
}

std::string model_line(const std::string& text) {
    const auto a = text.find("[model]"), b = text.find("[end]");
    return a == std::string::npos || b == std::string::npos ? text : text.substr(a, b - a);
}

TEST_F(ControlsFile, AWrittenFileGivesAFreshModelEveryIndexAndEveryRememberedProfile) {
    load_controls(path);
    create_profile("first", "First", kController, true);
    get_keyboard_profile_for_player(2);
    const ControllerIdentity id{controller_identity_hash(7, 8, 9, 10), "", 7, 8, 9, 10};
    remember_controller(id, get_device_profile(id));
    remember_controller({controller_identity_hash(1, 1, 1, 1), "x", 1, 1, 1, 1}, find_profile("first"));
    ASSERT_TRUE(write_controller_profiles(path));

    std::string mine = "[model]";
    for (int p = 0; p < profile_count(); ++p) mine += " " + std::to_string(p) + "=" + get_profile_key(p);
    for (const RememberedController& r : remembered_controllers())
        mine += " " + make_device_profile_key(r.identity) + ":" + get_profile_key(r.profile);

    const std::string command = "VELMORAN_CONTROLS_FILE='" + path.string() + "' /proc/" + std::to_string(getpid()) +
                                "/exe --gtest_also_run_disabled_tests "
                                "--gtest_filter=ControlsFileChild.DISABLED_PrintsTheModelReadFromTheFile";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << out;
    EXPECT_EQ(model_line(out), mine);
}

}  // namespace
}  // namespace kestroinput
