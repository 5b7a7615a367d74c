#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "kestro/files.h"
#include "kestro/game_registry.h"
#include "kestro/rom.h"

using namespace kestro;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr const char* kInternalName = "VELMORAN TEST";

// A synthetic cartridge image in big-endian order: the byte-order mark, the
// header name at 0x20 (space-padded to 20 bytes as on a cartridge) and noise.
// The size is a multiple of 4 but not of 8, so every conversion has a tail.
Bytes make_rom(const char* internal_name, std::uint32_t seed, std::size_t size = 0x10004) {
    Bytes rom(size);
    std::mt19937 rng(seed);
    for (auto& b : rom) b = static_cast<std::uint8_t>(rng());
    const std::uint8_t mark[] = {0x80, 0x37, 0x12, 0x40};
    std::copy(std::begin(mark), std::end(mark), rom.begin());
    std::fill(rom.begin() + 0x20, rom.begin() + 0x34, ' ');
    std::copy(internal_name, internal_name + std::strlen(internal_name), rom.begin() + 0x20);
    return rom;
}

void write_bytes(const fs::path& path, const Bytes& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Runs a shell command and returns its standard output; fails the test when
// the command fails.
std::string run(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run: " << command;
        return output;
    }
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = ::pclose(pipe);
    EXPECT_EQ(status, 0) << command << "\n" << output;
    return output;
}

// The reference hash of a file: `xxhsum -H3` prints "XXH3 (stdin) = <hex>".
std::uint64_t xxhsum(const fs::path& file) {
    const std::string out = run("xxhsum -H3 < " + quoted(file));
    const auto pos = out.rfind("= ");
    if (pos == std::string::npos) {
        ADD_FAILURE() << "unexpected xxhsum output: " << out;
        return 0;
    }
    return std::stoull(out.substr(pos + 2), nullptr, 16);
}

struct RomTest : testing::Test {
    fs::path dir;
    fs::path app;
    std::string game_id;
    Bytes rom = make_rom(kInternalName, 1);
    fs::path z64;

    void SetUp() override {
        const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        dir = fs::temp_directory_path() / ("kestro_rom_" + std::to_string(::getpid())) / name;
        fs::remove_all(dir);
        app = dir / "app";
        fs::create_directories(app);
        set_app_folder(app);
        game_id = "romtest." + name;
        z64 = dir / "game.z64";
        write_bytes(z64, rom);
    }
    void TearDown() override {
        set_rom_loader_callback(nullptr);
        fs::remove_all(dir);
        std::error_code ec;
        fs::remove(dir.parent_path(), ec);  // this process's folder, once its last test is done
    }

    GameEntry register_test_game(const std::string& id, std::uint64_t hash, const std::string& internal_name) {
        GameEntry e;
        e.rom_hash = hash;
        e.internal_name = internal_name;
        e.display_name = "Velmoran Test";
        e.game_id = id;
        e.save_type = 2;
        e.is_enabled = 1;
        register_game(e);
        return e;
    }
    // The test game, whose hash is taken from the reference tool.
    GameEntry register_test_game() { return register_test_game(game_id, xxhsum(z64), kInternalName); }

    fs::path stored() const { return get_stored_rom_path(game_id); }
};

}  // namespace

TEST_F(RomTest, HashEqualsTheReferenceTool) {
    EXPECT_EQ(hash_rom_image(rom), xxhsum(z64));
    const Bytes small = {1, 2, 3};
    write_bytes(dir / "small.bin", small);
    EXPECT_EQ(hash_rom_image(small), xxhsum(dir / "small.bin"));

    // Hashing while reading in pieces gives the same value.
    EXPECT_EQ(hash_rom_file(z64), xxhsum(z64));
    write_bytes(dir / "empty.bin", {});
    EXPECT_FALSE(hash_rom_file(dir / "empty.bin"));
    EXPECT_FALSE(hash_rom_file(dir / "missing.bin"));
    EXPECT_FALSE(hash_rom_file(dir));
}

TEST_F(RomTest, EveryByteOrderIsAcceptedAndStoredAsTheSameImage) {
    register_test_game();
    const fs::path v64 = dir / "game.v64";
    const fs::path n64 = dir / "game.n64";
    run("dd if=" + quoted(z64) + " of=" + quoted(v64) + " conv=swab status=none");
    run("objcopy -I binary -O binary --reverse-bytes=4 " + quoted(z64) + " " + quoted(n64));

    struct Case {
        fs::path file;
        RomByteOrder order;
    };
    for (const Case& c :
         {Case{z64, RomByteOrder::BigEndian}, Case{v64, RomByteOrder::ByteSwapped}, Case{n64, RomByteOrder::LittleEndian}}) {
        SCOPED_TRACE(c.file.filename().string());
        const Bytes data = read_file_bytes(c.file);
        ASSERT_EQ(data.size(), rom.size());
        EXPECT_EQ(detect_rom_byte_order(data), c.order);
        fs::remove(stored());

        EXPECT_EQ(select_rom_for_game(c.file, game_id), RomCheckResult::Ok);
        EXPECT_EQ(read_file_bytes(stored()), rom);
        EXPECT_TRUE(fs::equivalent(stored().parent_path(), app));
        EXPECT_EQ(stored().filename(), game_id + ".z64");
    }
}

TEST_F(RomTest, EachFailureHasItsCodeAndStoresNothing) {
    register_test_game();
    const std::string nameless_id = game_id + ".nameless";
    register_test_game(nameless_id, xxhsum(z64), "");

    Bytes modified = rom;
    modified[0x1000] ^= 0xFF;
    Bytes other_game = make_rom("SOME OTHER GAME", 1);
    Bytes bad_mark = rom;
    bad_mark[3] = 0x13;
    const Bytes header_only = {0x80, 0x37, 0x12, 0x40, 0, 0, 0, 0};

    struct Case {
        const char* name;
        std::string id;
        std::optional<Bytes> contents;  // nothing = no such file
        RomCheckResult expected;
    };
    const Case cases[] = {
        {"right game, other contents", game_id, modified, RomCheckResult::WrongVersion},
        {"game without internal name", nameless_id, modified, RomCheckResult::WrongVersion},
        {"another game", game_id, other_game, RomCheckResult::WrongGame},
        {"too short for a header name", game_id, header_only, RomCheckResult::WrongGame},
        {"first word 37 80 40 13", game_id, Bytes{0x37, 0x80, 0x40, 0x13, 1, 2, 3, 4}, RomCheckResult::NotARom},
        {"damaged mark", game_id, bad_mark, RomCheckResult::NotARom},
        {"two bytes", game_id, Bytes{0x80, 0x37}, RomCheckResult::NotARom},
        {"empty file", game_id, Bytes{}, RomCheckResult::FileUnreadable},
        {"missing file", game_id, std::nullopt, RomCheckResult::FileUnreadable},
        {"unregistered game", game_id + ".unknown", rom, RomCheckResult::UnknownGame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / "picked.bin";
        fs::remove(file);
        if (c.contents) write_bytes(file, *c.contents);
        EXPECT_EQ(select_rom_for_game(file, c.id), c.expected);
        EXPECT_FALSE(fs::exists(get_stored_rom_path(c.id)));
    }

    // A folder picked by mistake cannot be read.
    EXPECT_EQ(select_rom_for_game(dir, game_id), RomCheckResult::FileUnreadable);
    EXPECT_FALSE(fs::exists(stored()));
}

TEST_F(RomTest, ImageIsZeroPaddedToWholeWords) {
    Bytes padded = rom;
    padded.resize(rom.size() + 4, 0);
    write_bytes(dir / "padded.z64", padded);
    register_test_game(game_id, xxhsum(dir / "padded.z64"), kInternalName);

    Bytes ragged = rom;
    ragged.insert(ragged.end(), {0, 0});  // two bytes past the last whole word
    write_bytes(z64, ragged);
    EXPECT_EQ(select_rom_for_game(z64, game_id), RomCheckResult::Ok);
    EXPECT_EQ(read_file_bytes(stored()), padded);
}

namespace {
int g_loader_calls = 0;
Bytes g_archived_rom;

// Stands in for the port's archive reader: "PK" files hold g_archived_rom.
Bytes fake_archive_loader(std::span<const std::uint8_t> data) {
    ++g_loader_calls;
    if (data.size() >= 2 && data[0] == 'P' && data[1] == 'K') return g_archived_rom;
    return {};
}
}  // namespace

TEST_F(RomTest, FilesWithoutAByteOrderMarkGoThroughTheLoader) {
    register_test_game();
    set_rom_loader_callback(fake_archive_loader);
    g_archived_rom = rom;
    g_loader_calls = 0;

    write_bytes(dir / "game.zip", Bytes{'P', 'K', 3, 4, 0, 0});
    EXPECT_EQ(select_rom_for_game(dir / "game.zip", game_id), RomCheckResult::Ok);
    EXPECT_EQ(read_file_bytes(stored()), rom);
    EXPECT_EQ(g_loader_calls, 1);

    write_bytes(dir / "notes.txt", Bytes{'h', 'e', 'l', 'l', 'o'});
    EXPECT_EQ(select_rom_for_game(dir / "notes.txt", game_id), RomCheckResult::NotARom);
    EXPECT_EQ(g_loader_calls, 2);

    EXPECT_EQ(select_rom_for_game(z64, game_id), RomCheckResult::Ok);
    EXPECT_EQ(g_loader_calls, 2);  // a plain ROM never reaches the loader
}

TEST_F(RomTest, RightRomThatCannotBeStoredReportsTheFailure) {
    register_test_game();
    // The app folder cannot be created: a file has its name.
    fs::remove_all(app);
    write_bytes(app, Bytes{1});
    testing::internal::CaptureStderr();
    EXPECT_EQ(select_rom_for_game(z64, game_id), RomCheckResult::StoreFailed);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[Error]"), std::string::npos);
    EXPECT_EQ(static_cast<std::uint32_t>(RomCheckResult::StoreFailed), 7u);
}

TEST_F(RomTest, FilesFarLargerThanAnyCartridgeAreNotRead) {
    register_test_game();
    const fs::path huge = dir / "movie.mkv";
    write_bytes(huge, rom);
    fs::resize_file(huge, std::uintmax_t{600} << 20);  // sparse: costs no disk space
    EXPECT_EQ(select_rom_for_game(huge, game_id), RomCheckResult::NotARom);
}

TEST_F(RomTest, StoredRomIsCheckedAtStartAndLoadedAtBoot) {
    const GameEntry entry = register_test_game();
    EXPECT_FALSE(check_stored_rom(entry));  // nothing stored yet
    ASSERT_EQ(select_rom_for_game(z64, game_id), RomCheckResult::Ok);

    check_stored_roms();
    EXPECT_TRUE(is_rom_available_for_game(game_id));
    EXPECT_TRUE(check_stored_rom(entry));

    ASSERT_TRUE(load_stored_rom(game_id));
    const auto image = get_rom_image();
    EXPECT_EQ(Bytes(image.begin(), image.end()), rom);
    EXPECT_FALSE(load_stored_rom(game_id + ".unknown"));
}

TEST_F(RomTest, StoredRomThatNoLongerMatchesIsDeleted) {
    const GameEntry entry = register_test_game();
    ASSERT_EQ(select_rom_for_game(z64, game_id), RomCheckResult::Ok);
    write_bytes(stored(), make_rom(kInternalName, 2));  // replaced behind the program's back

    check_stored_roms();
    EXPECT_FALSE(is_rom_available_for_game(game_id));
    EXPECT_FALSE(fs::exists(stored()));

    // Selecting it again does not make it available before the next start.
    ASSERT_EQ(select_rom_for_game(z64, game_id), RomCheckResult::Ok);
    EXPECT_FALSE(is_rom_available_for_game(game_id));

    write_bytes(stored(), Bytes{0x80, 0x37, 0x12, 0x40});
    EXPECT_FALSE(load_stored_rom(game_id));
    EXPECT_FALSE(fs::exists(stored()));
}

TEST_F(RomTest, StoredRomThatCannotBeDeletedIsReportedNotThrown) {
    const GameEntry entry = register_test_game();
    fs::create_directories(stored());
    write_bytes(stored() / "keep", Bytes{1});
    testing::internal::CaptureStderr();
    bool result = true;
    EXPECT_NO_THROW(result = check_stored_rom(entry));
    EXPECT_FALSE(result);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[Error] Could not remove the stored ROM"), std::string::npos);
    EXPECT_TRUE(fs::exists(stored() / "keep"));
}
