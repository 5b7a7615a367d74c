#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>

#include "kestro/files.h"

using namespace kestro;
namespace fs = std::filesystem;

namespace {

// Each test gets its own empty folder.
struct FilesTest : testing::Test {
    fs::path dir;
    fs::path target;

    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps concurrent runs of the suite (other build trees) apart.
        dir = fs::temp_directory_path() / ("kestro_files_" + std::to_string(::getpid())) / info->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
        target = dir / "settings.json";
    }
    void TearDown() override {
        fs::remove_all(dir);
        std::error_code ec;
        fs::remove(dir.parent_path(), ec);  // the last test of this run leaves nothing behind
    }

    fs::path temp() const { return append_path_suffix(target, ".temp"); }
    fs::path backup() const { return append_path_suffix(target, ".bak"); }

    static void put(const fs::path& path, const std::string& text) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    // A folder that cannot be removed or written over by a file.
    static void put_folder(const fs::path& path) {
        fs::create_directories(path);
        put(path / "keep", "x");
    }
    static std::optional<std::string> contents(const fs::path& path) {
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) return std::nullopt;
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::string drain(std::ifstream& in) { return std::string(std::istreambuf_iterator<char>(in), {}); }

    // The whole protocol as every writer uses it.
    bool write(const std::string& text) const {
        std::ofstream out;
        open_temp_output(out, target);
        if (!out) return false;
        out << text;
        out.close();
        return commit_temp_output(target);
    }
};

}  // namespace

TEST_F(FilesTest, SuffixIsAppendedToTheWholeFileName) {
    EXPECT_EQ(append_path_suffix(dir / "controls.json", ".bak"), dir / "controls.json.bak");
    EXPECT_EQ(append_path_suffix(dir / "saves" / "game.bin", ".temp").filename(), "game.bin.temp");
    EXPECT_TRUE(append_path_suffix(dir / "mods", "-\xC3\xA4") == dir / fs::path(u8"mods-\u00E4"));
}

TEST_F(FilesTest, FirstWriteLeavesOnlyTheTarget) {
    ASSERT_TRUE(write("{\"a\": 1}"));
    EXPECT_EQ(contents(target), "{\"a\": 1}");
    EXPECT_FALSE(fs::exists(backup()));
    EXPECT_FALSE(fs::exists(temp()));
}

TEST_F(FilesTest, OverwriteKeepsThePreviousVersionAsBackup) {
    ASSERT_TRUE(write("first"));
    ASSERT_TRUE(write("second"));
    ASSERT_TRUE(write("third"));
    EXPECT_EQ(contents(target), "third");
    EXPECT_EQ(contents(backup()), "second");
    EXPECT_FALSE(fs::exists(temp()));
}

TEST_F(FilesTest, RawBytesSurviveUnchanged) {
    std::string bytes(4096, '\0');
    std::mt19937 rng(7);
    for (char& c : bytes) c = static_cast<char>(rng());
    bytes[10] = '\n';
    bytes[11] = '\r';
    ASSERT_TRUE(write(bytes));
    auto in = open_input_with_backup(target);
    EXPECT_EQ(drain(in), bytes);
}

struct ReadCase {
    const char* name;
    std::optional<std::string> target;  // nothing = missing
    bool target_is_folder;
    std::optional<std::string> backup;
    std::optional<std::string> expected;  // nothing = the stream is not good
};

TEST_F(FilesTest, ReadingFallsBackToTheBackupWhenTheTargetIsUnusable) {
    const ReadCase cases[] = {
        {"target present", "new", false, "old", "new"},
        {"target missing", std::nullopt, false, "old", "old"},
        {"target replaced by a folder", std::nullopt, true, "old", "old"},
        {"target emptied", "", false, "old", "old"},
        {"target empty, no backup", "", false, std::nullopt, ""},
        {"target empty, backup empty", "", false, "", ""},
        {"neither exists", std::nullopt, false, std::nullopt, std::nullopt},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(target);
        fs::remove_all(backup());
        if (c.target) put(target, *c.target);
        if (c.target_is_folder) put_folder(target);
        if (c.backup) put(backup(), *c.backup);

        std::ifstream in = open_input_with_backup(target);
        if (c.expected) {
            ASSERT_TRUE(in.good());
            EXPECT_EQ(drain(in), *c.expected);
        } else {
            EXPECT_FALSE(in.good());
        }
    }
}

TEST_F(FilesTest, DamagedContentsReadAsTheyAreAndTheBackupStaysReachable) {
    ASSERT_TRUE(write("{\"volume\": 50}"));
    ASSERT_TRUE(write("{\"volume\": 70}"));
    put(target, "{\"volu");  // torn by something outside the program

    // Only the caller can tell this is damaged (its parse fails); it then asks
    // for the backup, which holds the previous good version.
    auto in = open_input_with_backup(target);
    EXPECT_EQ(drain(in), "{\"volu");
    auto previous = open_backup_input(target);
    ASSERT_TRUE(previous.good());
    EXPECT_EQ(drain(previous), "{\"volume\": 50}");

    std::ifstream reopened;
    open_backup_input(reopened, dir / "never_written.json");
    EXPECT_FALSE(reopened.good());
}

TEST_F(FilesTest, CrashBeforeTheCommitLeavesThePreviousFile) {
    ASSERT_TRUE(write("saved game v1"));
    {
        // The program dies while writing the next version: only part of it is
        // in the ".temp" file and the commit never runs.
        std::ofstream out;
        open_temp_output(out, target);
        out << "saved ga";
    }
    auto in = open_input_with_backup(target);
    EXPECT_EQ(drain(in), "saved game v1");

    // The next run writes over the leftover and commits normally.
    ASSERT_TRUE(write("saved game v2"));
    EXPECT_EQ(contents(target), "saved game v2");
    EXPECT_EQ(contents(backup()), "saved game v1");
    EXPECT_FALSE(fs::exists(temp()));
}

TEST_F(FilesTest, CrashBetweenBackupAndRenameLeavesTheOldFileReadable) {
    // State after the backup copy of a commit, before its rename.
    put(target, "v1");
    put(backup(), "v1");
    put(temp(), "v2");
    auto in = open_input_with_backup(target);
    EXPECT_EQ(drain(in), "v1");

    // Committing again finishes the interrupted write.
    ASSERT_TRUE(commit_temp_output(target));
    EXPECT_EQ(contents(target), "v2");
    EXPECT_EQ(contents(backup()), "v1");
}

TEST_F(FilesTest, FailedCommitLeavesThePreviousFileIntact) {
    struct Case {
        const char* name;
        bool make_temp;
        bool block_backup;  // a folder where the backup goes
    };
    const Case cases[] = {
        {"no temp file", false, false},
        {"backup cannot be written", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        put(target, "previous");
        if (c.make_temp) put(temp(), "next");
        if (c.block_backup) put_folder(backup());

        EXPECT_FALSE(commit_temp_output(target));
        EXPECT_EQ(contents(target), "previous");
        if (c.make_temp) {
            EXPECT_EQ(contents(temp()), "next");
        }
    }
}

TEST_F(FilesTest, CommitLeavesAFolderInTheTargetsPlaceAlone) {
    put_folder(target);
    put(temp(), "next");
    EXPECT_FALSE(commit_temp_output(target));
    EXPECT_TRUE(fs::exists(target / "keep"));
    EXPECT_EQ(contents(temp()), "next");
}

TEST_F(FilesTest, UnopenableTempFileFailsTheWriteAndKeepsTheTarget) {
    ASSERT_TRUE(write("previous"));
    put_folder(temp());
    EXPECT_FALSE(write("next"));
    EXPECT_EQ(contents(target), "previous");
}

TEST_F(FilesTest, ReadFileBytesReadsWholeFilesAndNothingElse) {
    std::vector<std::uint8_t> bytes(300001);
    std::mt19937 rng(3);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    const fs::path file = dir / "image.bin";
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    EXPECT_EQ(read_file_bytes(file), bytes);
    EXPECT_TRUE(read_file_bytes(dir / "missing.bin").empty());
    EXPECT_TRUE(read_file_bytes(dir).empty());
}

// Pipes and devices are refused before they are opened (a pipe would wait for a
// writer forever, a device may never end), and no read goes past the limit.
TEST_F(FilesTest, ReadFileBytesRefusesWhatIsNotARegularFileAndStopsAtTheLimit) {
    const fs::path fifo = dir / "pipe.z64";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_TRUE(read_file_bytes(fifo).empty());
    EXPECT_TRUE(read_file_bytes("/dev/zero", 1 << 20).empty());
    EXPECT_TRUE(read_file_bytes("/dev/zero").empty());

    const fs::path file = dir / "four.bin";
    put(file, "abcd");
    EXPECT_EQ(read_file_bytes(file, 4), (std::vector<std::uint8_t>{'a', 'b', 'c', 'd'}));
    EXPECT_TRUE(read_file_bytes(file, 3).empty());
    // A regular file that reports no size is read up to the limit only.
    const std::vector<std::uint8_t> status = read_file_bytes("/proc/self/status");
    ASSERT_FALSE(status.empty());
    EXPECT_TRUE(read_file_bytes("/proc/self/status", status.size() / 2).empty());
}

TEST_F(FilesTest, WriteFileReplacingCreatesFoldersAndLeavesNoExtraFiles) {
    const fs::path file = dir / "a" / "b" / "rom.z64";
    const std::vector<std::uint8_t> first = {1, 2, 3, 4};
    const std::vector<std::uint8_t> second = {9, 8, 7, 6, 5, 4, 3, 2};
    ASSERT_TRUE(write_file_replacing(file, first));
    ASSERT_TRUE(write_file_replacing(file, second));
    EXPECT_EQ(read_file_bytes(file), second);
    EXPECT_FALSE(fs::exists(append_path_suffix(file, ".temp")));
    EXPECT_FALSE(fs::exists(append_path_suffix(file, ".bak")));
}

TEST_F(FilesTest, WriteFileReplacingFailsCleanly) {
    const std::vector<std::uint8_t> data = {1, 2, 3, 4};
    testing::internal::CaptureStderr();
    // The target is taken by a folder: the rename fails and the temp file goes.
    put_folder(target);
    EXPECT_FALSE(write_file_replacing(target, data));
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_FALSE(fs::exists(temp()));
    // A file stands where the folder should be created.
    put(dir / "file", "x");
    EXPECT_FALSE(write_file_replacing(dir / "file" / "rom.z64", data));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[Error] Could not replace"), std::string::npos) << err;
    EXPECT_NE(err.find("[Error] Could not create the folder"), std::string::npos) << err;
}

// The small files of the app folder: only regular files within the limit are
// read; anything else gives nothing and one line naming it, never a wait.
TEST_F(FilesTest, AppFileTextReadsOnlySmallRegularFiles) {
    put(target, "{\"a\": 1}");
    EXPECT_EQ(read_app_file_text(target), "{\"a\": 1}");
    put(backup(), "");
    EXPECT_EQ(read_app_file_text(backup()), "");

    struct Case {
        const char* name;
        fs::path path;
        const char* said;
    };
    const fs::path fifo = dir / "pipe.json", link = dir / "zero.json", folder = dir / "folder.json";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", link);
    put_folder(folder);
    const Case cases[] = {
        {"missing", dir / "missing.json", nullptr},
        {"pipe", fifo, "it is not a regular file"},
        {"endless device", link, "it is not a regular file"},
        {"folder", folder, "it is a folder, not a file"},
        {"over the limit", target, "it is far larger than such a file can be"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        EXPECT_EQ(read_app_file_text(c.path, 4), std::nullopt);
        const std::string said = testing::internal::GetCapturedStderr();
        if (c.said == nullptr) {
            EXPECT_EQ(said, "");
        } else {
            EXPECT_NE(said.find("\"" + c.path.string() + "\" is not read: " + c.said), std::string::npos) << said;
        }
    }
}

// A folder, a pipe or a device in the place of the file or of its backup is
// never written to nor opened: the commit fails at once with a word.
TEST_F(FilesTest, CommitNeverWritesOverWhatIsNotARegularFile) {
    enum Kind { Folder, Pipe, EndlessDevice };
    for (const bool in_backup : {false, true}) {
        for (const Kind kind : {Folder, Pipe, EndlessDevice}) {
            SCOPED_TRACE(std::to_string(in_backup) + "/" + std::to_string(kind));
            fs::remove_all(dir);
            fs::create_directories(dir);
            const fs::path odd = in_backup ? backup() : target;
            if (in_backup) {
                put(target, "previous");
            }
            if (kind == Folder) put_folder(odd);
            if (kind == Pipe) {
                ASSERT_EQ(mkfifo(odd.c_str(), 0600), 0);
            }
            if (kind == EndlessDevice) fs::create_symlink("/dev/zero", odd);
            put(temp(), "next");
            testing::internal::CaptureStderr();
            EXPECT_FALSE(commit_temp_output(target));
            EXPECT_NE(testing::internal::GetCapturedStderr().find("is not a regular file"), std::string::npos);
            EXPECT_EQ(contents(temp()), "next");
            if (in_backup) {
                EXPECT_EQ(contents(target), "previous");
            }
            EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(odd)));
        }
    }
}
