#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <type_traits>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "kestro/game_registry.h"
#include "kestro/rom.h"
#include "rom_archives.h"

using velmoran::load_rom_from_archive;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

namespace {

enum class Format { Zip, SevenZip };

const char* format_name(Format f) { return f == Format::Zip ? "zip" : "7z"; }

struct Entry {
    std::string name;
    Bytes data;
    bool directory = false;
};

// A ROM-looking image: the first word in the given byte order, then a pattern.
Bytes rom(std::size_t size, std::initializer_list<std::uint8_t> first_word = {0x80, 0x37, 0x12, 0x40}) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 3);
    std::copy(first_word.begin(), first_word.end(), b.begin());
    return b;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

la_ssize_t append(archive*, void* client, const void* buf, size_t n) {
    auto* out = static_cast<Bytes*>(client);
    const auto* p = static_cast<const std::uint8_t*>(buf);
    out->insert(out->end(), p, p + n);
    return static_cast<la_ssize_t>(n);
}

// Builds an archive in memory with libarchive's writer. `options` picks the
// compression, e.g. "zip:compression=store".
Bytes make_archive(Format format, const std::vector<Entry>& entries, const char* options = nullptr) {
    Bytes out;
    archive* a = archive_write_new();
    if (format == Format::Zip) archive_write_set_format_zip(a);
    else archive_write_set_format_7zip(a);
    if (options) {
        EXPECT_EQ(archive_write_set_options(a, options), ARCHIVE_OK) << archive_error_string(a);
    }
    archive_write_set_bytes_in_last_block(a, 1);
    EXPECT_EQ(archive_write_open2(a, &out, nullptr, append, nullptr, nullptr), ARCHIVE_OK) << archive_error_string(a);
    for (const Entry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_filetype(entry, e.directory ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(entry, e.directory ? 0755 : 0644);
        archive_entry_set_size(entry, static_cast<la_int64_t>(e.data.size()));
        EXPECT_EQ(archive_write_header(a, entry), ARCHIVE_OK) << archive_error_string(a);
        if (!e.data.empty()) {
            EXPECT_EQ(archive_write_data(a, e.data.data(), e.data.size()), static_cast<la_ssize_t>(e.data.size()));
        }
        archive_entry_free(entry);
    }
    EXPECT_EQ(archive_write_close(a), ARCHIVE_OK) << archive_error_string(a);
    archive_write_free(a);
    return out;
}

struct ArchiveTest : testing::TestWithParam<Format> {
    Bytes make(const std::vector<Entry>& entries) { return make_archive(GetParam(), entries); }
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Formats, ArchiveTest, testing::Values(Format::Zip, Format::SevenZip),
                         [](const testing::TestParamInfo<Format>& info) {
                             return std::string(info.param == Format::Zip ? "Zip" : "SevenZip");
                         });

TEST_P(ArchiveTest, RomAfterATextFileIsFound) {
    const Bytes image = rom(4096);
    EXPECT_EQ(load_rom_from_archive(make({{"readme.txt", text("Dumped from my own cartridge.\n")}, {"game.z64", image}})),
              image);
}

TEST_P(ArchiveTest, RomInsideADirectoryIsFound) {
    const Bytes image = rom(1024);
    EXPECT_EQ(load_rom_from_archive(make({{"roms", {}, true}, {"roms/game.z64", image}})), image);
}

TEST_P(ArchiveTest, RomsInOtherByteOrdersComeBackUnchanged) {
    for (const auto& word : {std::initializer_list<std::uint8_t>{0x37, 0x80, 0x40, 0x12},
                             std::initializer_list<std::uint8_t>{0x40, 0x12, 0x37, 0x80}}) {
        const Bytes image = rom(2048, word);
        EXPECT_EQ(load_rom_from_archive(make({{"game.v64", image}})), image);
    }
}

TEST_P(ArchiveTest, OnlyTheFirstRomCounts) {
    const Bytes first = rom(512), second = rom(1024);
    EXPECT_EQ(load_rom_from_archive(make({{"a.z64", first}, {"b.z64", second}})), first);
}

TEST_P(ArchiveTest, EntriesShorterThanSixtyFourBytesAreSkipped) {
    const Bytes small = rom(63), enough = rom(64);
    EXPECT_EQ(load_rom_from_archive(make({{"small.z64", small}, {"enough.z64", enough}})), enough);
    EXPECT_TRUE(load_rom_from_archive(make({{"small.z64", small}})).empty());
}

TEST_P(ArchiveTest, ArchiveWithoutARomGivesNothing) {
    EXPECT_TRUE(load_rom_from_archive(make({{"readme.txt", text(std::string(200, 'x'))}, {"empty", {}}})).empty());
    EXPECT_TRUE(load_rom_from_archive(make({})).empty());
}

TEST_P(ArchiveTest, EntryOverSixtyFourMebibytesIsSkipped) {
    Bytes huge(0x4000000 + 1, 0);
    huge[0] = 0x80, huge[1] = 0x37, huge[2] = 0x12, huge[3] = 0x40;
    const Bytes image = rom(256);
    const char* fast = GetParam() == Format::Zip ? "zip:compression=deflate" : "7zip:compression=deflate";
    const Bytes archive = make_archive(GetParam(), {{"huge.z64", std::move(huge)}, {"game.z64", image}}, fast);
    EXPECT_EQ(load_rom_from_archive(archive), image);
}

// Entries of zeros that each stay under the size limit but add up to far
// more than any ROM: the search ends within a bounded amount of inflating,
// and says why.
TEST(SevenZipArchive, InflatingStopsAtTheArchivesBudgetAndSaysSo) {
    std::vector<Entry> entries;
    for (int i = 0; i < 5; ++i) entries.push_back({"junk" + std::to_string(i) + ".bin", Bytes(60u << 20, 0)});
    entries.push_back({"game.z64", rom(256)});
    const Bytes archive = make_archive(Format::SevenZip, entries, "7zip:compression=deflate");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(load_rom_from_archive(archive).empty());
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("Stopped looking for a ROM in the archive: it inflates to too many bytes."), std::string::npos)
        << printed;
}

// A zip entry is judged by its first bytes: junk entries are passed over
// without being inflated, so a ROM after many of them is still found.
TEST(ZipArchive, JunkEntriesAreRejectedOnTheirFirstBytes) {
    std::vector<Entry> entries;
    for (int i = 0; i < 6; ++i) entries.push_back({"junk" + std::to_string(i) + ".bin", Bytes(60u << 20, 0)});
    const Bytes image = rom(256);
    entries.push_back({"game.z64", image});
    const Bytes archive = make_archive(Format::Zip, entries, "zip:compression=deflate");
    testing::internal::CaptureStderr();
    EXPECT_EQ(load_rom_from_archive(archive), image);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(ZipArchive, EntryOfExactlySixtyFourMebibytesIsTaken) {
    Bytes largest = rom(0x4000000);
    std::fill(largest.begin() + 4, largest.end(), 0);
    const Bytes archive = make_archive(Format::Zip, {{"game.z64", largest}}, "zip:compression=deflate");
    EXPECT_EQ(load_rom_from_archive(archive), largest);
}

// A damaged zip entry (its checksum no longer matches) is passed over.
TEST(ZipArchive, DamagedEntryIsSkipped) {
    const Bytes image = rom(300);
    Bytes archive = make_archive(Format::Zip, {{"bad.z64", rom(300)}, {"good.z64", image}}, "zip:compression=store");
    // The first entry's data follows its 30-byte local header and its name.
    archive[30 + std::strlen("bad.z64") + 100] ^= 0xFF;
    EXPECT_EQ(load_rom_from_archive(archive), image);
}

TEST(NotAnArchive, InputsThatAreNoArchiveGiveNothing) {
    const Bytes cases[] = {
        {},
        {0x50, 0x4B, 0x03},  // fewer than four bytes
        rom(4096),           // a plain ROM is not for this loader
        text("just some text that is long enough to look at"),
        {0x37, 0x7A, 0xBC, 0xAF, 0x27},  // a 7z signature cut short
    };
    for (const Bytes& c : cases) EXPECT_TRUE(load_rom_from_archive(c).empty()) << c.size();
}

TEST(CorruptArchive, DamagedOrCutArchivesGiveNothingAndNeverCrash) {
    Bytes pk_stub = {0x50, 0x4B, 0x03, 0x04, 0x14, 0x00, 0x00, 0x00};
    EXPECT_TRUE(load_rom_from_archive(pk_stub).empty());
    Bytes seven_garbage = {0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C, 0x00, 0x04};
    seven_garbage.resize(200, 0xA5);
    EXPECT_TRUE(load_rom_from_archive(seven_garbage).empty());

    // Every cut of a real archive short of its full length: the zip loses its
    // central directory, the 7z its header; neither may yield a ROM.
    for (Format f : {Format::Zip, Format::SevenZip}) {
        SCOPED_TRACE(format_name(f));
        const Bytes whole = make_archive(f, {{"readme.txt", text("hello")}, {"game.z64", rom(2000)}});
        ASSERT_FALSE(load_rom_from_archive(whole).empty());
        for (std::size_t len = 4; len < whole.size(); len += 7) {
            const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(len));
            EXPECT_TRUE(load_rom_from_archive(cut).empty()) << len;
        }
    }
}

// Flipped bytes anywhere must never crash the loader; whatever it returns is
// either nothing or a ROM-looking entry.
TEST(CorruptArchive, FlippedBytesNeverCrash) {
    for (Format f : {Format::Zip, Format::SevenZip}) {
        SCOPED_TRACE(format_name(f));
        const Bytes whole = make_archive(f, {{"dir", {}, true}, {"dir/game.z64", rom(3000)}});
        for (std::size_t i = 6; i < whole.size(); i += 5) {
            Bytes damaged = whole;
            damaged[i] ^= 0x5A;
            const Bytes result = load_rom_from_archive(damaged);
            if (!result.empty()) {
                EXPECT_GE(result.size(), 64u);
            }
        }
    }
}

namespace {

bool have_command(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

void write_file(const fs::path& p, const Bytes& data) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

Bytes read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// The largest virtual size the process has had, in bytes (Linux's VmPeak).
std::uint64_t peak_virtual_size() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmPeak:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
    return 0;
}

// Headers of a few bytes that declare a hundred million folders, or (behind
// a stored header) files: the archive library would size its tables by them
// before reading any. Neither may cost more than a little memory. Each is read
// in a child process of its own, whose peak size tells what it took.
TEST(CorruptArchive, HeadersDeclaringHugeCountsCostNoMemory) {
    for (const char* name : {"header_declares_folders.7z", "stored_header_declares_files.7z"}) {
        SCOPED_TRACE(name);
        const Bytes archive = read_file(fs::path(VELMORAN_ARCHIVE_CORPUS) / name);
        ASSERT_GT(archive.size(), 32u);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const std::uint64_t before = peak_virtual_size();
            const bool empty = load_rom_from_archive(archive).empty();
            const std::uint64_t grown = peak_virtual_size() - before;
            _exit(!empty ? 2 : grown > (std::uint64_t{256} << 20) ? 3 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_NE(WEXITSTATUS(status), 2) << "a ROM came back";
        EXPECT_NE(WEXITSTATUS(status), 3) << "reading the header took hundreds of megabytes";
    }
}

// Archives as players make them, with the common tools (solid LZMA2 for 7z,
// deflate for zip): a text file, then a folder holding the ROM.
TEST(ToolMadeArchive, RomIsFoundInArchivesFromZipAnd7z) {
    if (!have_command("zip") || !have_command("7z"))
        GTEST_SKIP() << "zip or 7z is not installed (scripts/setup.sh installs both)";
    std::string templ = (fs::temp_directory_path() / "velmoran-archive-XXXXXX").string();
    const fs::path dir = mkdtemp(templ.data());
    const Bytes image = rom(100000, {0x37, 0x80, 0x40, 0x12});
    write_file(dir / "readme.txt", text("Dumped from my own cartridge.\n"));
    fs::create_directory(dir / "roms");
    write_file(dir / "roms" / "game.v64", image);

    const std::string in_dir = "cd '" + dir.string() + "' && ";
    ASSERT_EQ(std::system((in_dir + "zip -q -r game.zip readme.txt roms").c_str()), 0);
    ASSERT_EQ(std::system((in_dir + "7z a -bd -t7z -m0=lzma2 -ms=on game.7z readme.txt roms >/dev/null").c_str()), 0);

    EXPECT_EQ(load_rom_from_archive(read_file(dir / "game.zip")), image);
    EXPECT_EQ(load_rom_from_archive(read_file(dir / "game.7z")), image);
    fs::remove_all(dir);
}

static_assert(std::is_same_v<decltype(&load_rom_from_archive), kestro::RomLoaderCallback>,
              "the archive reader plugs straight into the runtime's ROM check");

// The whole road: a zipped byte-swapped ROM picked by the player ends up as
// the game's stored ROM in big-endian order.
TEST(RomCheckWithArchives, ZippedRomIsCheckedAndStored) {
    std::string templ = (fs::temp_directory_path() / "velmoran-rom-check-XXXXXX").string();
    const fs::path dir = mkdtemp(templ.data());
    kestro::set_app_folder(dir);

    Bytes big_endian = rom(4096);
    Bytes swapped = big_endian;
    for (std::size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
    kestro::GameEntry entry;
    entry.rom_hash = kestro::hash_rom_image(big_endian);
    entry.display_name = "Archive Test";
    entry.game_id = "archive.test";
    entry.is_enabled = 1;
    kestro::register_game(entry);

    kestro::set_rom_loader_callback(load_rom_from_archive);
    write_file(dir / "picked.zip", make_archive(Format::Zip, {{"readme.txt", text("hi")}, {"game.v64", swapped}}));
    EXPECT_EQ(kestro::select_rom_for_game(dir / "picked.zip", "archive.test"), kestro::RomCheckResult::Ok);
    EXPECT_EQ(read_file(kestro::get_stored_rom_path("archive.test")), big_endian);

    write_file(dir / "empty.zip", make_archive(Format::Zip, {{"readme.txt", text("no rom here")}}));
    EXPECT_EQ(kestro::select_rom_for_game(dir / "empty.zip", "archive.test"), kestro::RomCheckResult::NotARom);
    fs::remove_all(dir);
}
