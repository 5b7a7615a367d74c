#include <gtest/gtest.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <thread>
#include <vector>

#include "file_system_directory.h"
#include "file_system_zip.h"
#include "velmoran_test/files.h"

namespace Vexa {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

void writeFile(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes textBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Bytes that compress somewhat but not to nothing.
Bytes sampleBytes(size_t size, uint32_t seed) {
    Bytes bytes(size);
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; i++) {
        state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<uint8_t>((state >> 16) % 16 + (i % 64 == 0 ? 100 : 0));
    }
    return bytes;
}

Bytes deflateRaw(const Bytes& input) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    Bytes output(deflateBound(&stream, input.size()));
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = output.data();
    stream.avail_out = static_cast<uInt>(output.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    output.resize(stream.total_out);
    deflateEnd(&stream);
    return output;
}

Bytes zstdCompress(const Bytes& input) {
    Bytes output(ZSTD_compressBound(input.size()));
    const size_t size = ZSTD_compress(output.data(), output.size(), input.data(), input.size(), 3);
    EXPECT_FALSE(ZSTD_isError(size));
    output.resize(size);
    return output;
}

// One entry of an archive the test writes byte by byte, for what no zip tool
// writes: method 93, unknown methods, odd names, damaged entries.
struct RawEntry {
    std::string name;
    uint16_t method = 0;
    Bytes payload;  // as stored in the archive
    uint64_t uncompressedSize = 0;
    uint16_t localExtraLength = 0;
    uint32_t localHeaderOffsetOverride = 0;  // non-zero: the central directory points here
};

void put16(Bytes& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}
void put32(Bytes& out, uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

Bytes buildZip(const std::vector<RawEntry>& entries) {
    Bytes out, directory;
    for (const RawEntry& e : entries) {
        const uint32_t offset = static_cast<uint32_t>(out.size());
        put32(out, 0x04034B50);
        put16(out, 20);
        put16(out, 0);
        put16(out, e.method);
        put32(out, 0);
        put32(out, 0);  // CRC, never checked
        put32(out, static_cast<uint32_t>(e.payload.size()));
        put32(out, static_cast<uint32_t>(e.uncompressedSize));
        put16(out, static_cast<uint32_t>(e.name.size()));
        put16(out, e.localExtraLength);
        out.insert(out.end(), e.name.begin(), e.name.end());
        for (uint16_t i = 0; i < e.localExtraLength; i++) out.push_back(0xEE);
        out.insert(out.end(), e.payload.begin(), e.payload.end());

        put32(directory, 0x02014B50);
        put16(directory, 20);
        put16(directory, 20);
        put16(directory, 0);
        put16(directory, e.method);
        put32(directory, 0);
        put32(directory, 0);
        put32(directory, static_cast<uint32_t>(e.payload.size()));
        put32(directory, static_cast<uint32_t>(e.uncompressedSize));
        put16(directory, static_cast<uint32_t>(e.name.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, e.localHeaderOffsetOverride != 0 ? e.localHeaderOffsetOverride : offset);
        directory.insert(directory.end(), e.name.begin(), e.name.end());
    }
    const uint32_t directoryOffset = static_cast<uint32_t>(out.size());
    out.insert(out.end(), directory.begin(), directory.end());
    put32(out, 0x06054B50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<uint32_t>(entries.size()));
    put16(out, static_cast<uint32_t>(entries.size()));
    put32(out, static_cast<uint32_t>(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

RawEntry stored(const std::string& name, const Bytes& data) { return {name, 0, data, data.size()}; }
RawEntry deflated(const std::string& name, const Bytes& data) { return {name, 8, deflateRaw(data), data.size()}; }
RawEntry zstd(const std::string& name, const Bytes& data) { return {name, 93, zstdCompress(data), data.size()}; }

Bytes loadAll(const FileSystem& fileSystem, const std::string& path, bool& ok) {
    Bytes bytes(fileSystem.getSize(path));
    ok = fileSystem.load(path, bytes.data(), bytes.size());
    return bytes;
}

std::set<std::string> listAll(FileSystem& fileSystem) {
    std::set<std::string> names;
    auto it = fileSystem.begin();
    const auto end = fileSystem.end();
    while (!it->equals(*end)) {
        names.insert(it->dereference());
        it->increment();
    }
    return names;
}

std::string runCapturingOutput(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[65536];
    size_t count;
    while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
    pclose(pipe);
    return output;
}

class ZipFileSystemTest : public ::testing::Test {
protected:
    std::unique_ptr<FileSystemZip> open(const std::vector<RawEntry>& entries, const std::string& folder = "") {
        const fs::path archive = temp_.path() / "pack.vtz";
        writeFile(archive, buildZip(entries));
        return FileSystemZip::create(archive, folder);
    }
    velmoran_test::TempFolder temp_{"file-system-zip"};
};

TEST_F(ZipFileSystemTest, StoredDeflateAndZstdEntriesReadBackAndOtherMethodsAreAbsent) {
    const Bytes a = sampleBytes(5000, 1), b = sampleBytes(70000, 2), c = sampleBytes(300000, 3);
    RawEntry implode{"d.png", 12, sampleBytes(100, 4), 100};
    auto zip = open({stored("a.png", a), deflated("b.png", b), zstd("c.png", c), implode});
    ASSERT_NE(zip, nullptr);
    const std::pair<std::string, Bytes> expected[] = {{"a.png", a}, {"b.png", b}, {"c.png", c}};
    for (const auto& [name, data] : expected) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(zip->exists(name));
        EXPECT_EQ(zip->getSize(name), data.size());
        bool ok = false;
        EXPECT_EQ(loadAll(*zip, name, ok), data);
        EXPECT_TRUE(ok);
        EXPECT_EQ(zip->makeCanonical(name), name);
    }
    EXPECT_FALSE(zip->exists("d.png"));
    EXPECT_EQ(zip->getSize("d.png"), 0u);
    Bytes buffer(100);
    EXPECT_FALSE(zip->load("d.png", buffer.data(), buffer.size()));
    EXPECT_EQ(listAll(*zip), (std::set<std::string>{"a.png", "b.png", "c.png"}));
    EXPECT_EQ(zip->makeCanonical("Any\\THING"), "Any\\THING");
}

TEST_F(ZipFileSystemTest, BackslashNamesAreListedWithSlashesAndABaseFolderIsMatchedExactly) {
    const Bytes a = textBytes("a"), b = textBytes("b"), c = textBytes("c");
    const std::vector<RawEntry> entries = {stored("pack\\sub\\a.png", a), stored("other/b.png", b), stored("Pack/c.png", c),
                                           stored("pack/", {})};
    auto whole = open(entries);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(listAll(*whole), (std::set<std::string>{"pack/sub/a.png", "other/b.png", "Pack/c.png"}));
    EXPECT_FALSE(whole->exists("pack"));
    EXPECT_FALSE(whole->exists("pack/"));

    auto rooted = open(entries, "pack");
    ASSERT_NE(rooted, nullptr);
    EXPECT_EQ(listAll(*rooted), (std::set<std::string>{"sub/a.png"}));
    bool ok = false;
    EXPECT_EQ(loadAll(*rooted, "sub/a.png", ok), a);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(rooted->exists("other/b.png"));
    EXPECT_FALSE(rooted->exists("c.png"));
    EXPECT_FALSE(rooted->exists("Pack/c.png"));
    EXPECT_FALSE(rooted->exists("SUB/A.PNG"));  // zip names are exact
}

TEST_F(ZipFileSystemTest, TheLaterOfTwoEntriesWithOneNameIsRead) {
    auto zip = open({stored("a.png", textBytes("first")), deflated("a.png", textBytes("second one"))});
    ASSERT_NE(zip, nullptr);
    bool ok = false;
    EXPECT_EQ(loadAll(*zip, "a.png", ok), textBytes("second one"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(listAll(*zip).size(), 1u);
}

TEST_F(ZipFileSystemTest, ReadsFollowTheLocalHeaderAndRefuseWhatDoesNotFit) {
    const Bytes data = sampleBytes(20000, 9);
    RawEntry longerExtra = deflated("extra.png", data);
    longerExtra.localExtraLength = 300;
    RawEntry truncated = deflated("truncated.png", data);
    truncated.payload.resize(truncated.payload.size() / 2);
    RawEntry pastEnd = stored("past.png", textBytes("x"));
    pastEnd.localHeaderOffsetOverride = 0x7FFFFFF0;
    RawEntry tooLong = zstd("long.png", data);
    tooLong.uncompressedSize = data.size() + 10;  // the frame yields fewer bytes
    RawEntry shortDeflate = deflated("short.png", data);
    shortDeflate.uncompressedSize = data.size() + 10;
    auto zip = open({longerExtra, truncated, pastEnd, tooLong, shortDeflate, stored("empty.png", {}), deflated("empty-deflate.png", {}),
                     zstd("empty-zstd.png", {})});
    ASSERT_NE(zip, nullptr);

    bool ok = false;
    EXPECT_EQ(loadAll(*zip, "extra.png", ok), data);
    EXPECT_TRUE(ok);
    for (const char* name : {"truncated.png", "past.png", "long.png", "short.png"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(zip->exists(name));
        loadAll(*zip, name, ok);
        EXPECT_FALSE(ok);
    }
    // A destination one byte short of the file is refused.
    Bytes buffer(data.size() - 1);
    EXPECT_FALSE(zip->load("extra.png", buffer.data(), buffer.size()));
    // A file of zero bytes reports the size of a missing one, and still reads.
    EXPECT_TRUE(zip->exists("empty.png"));
    EXPECT_EQ(zip->getSize("empty.png"), 0u);
    for (const char* name : {"empty.png", "empty-deflate.png", "empty-zstd.png"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(zip->getSize(name), 0u);
        EXPECT_TRUE(zip->load(name, nullptr, 0));
    }
}

TEST_F(ZipFileSystemTest, ArchivesWithoutAnEndRecordOrBytesAreRefused) {
    const fs::path archive = temp_.path() / "bad.vtz";
    Bytes valid = buildZip({stored("a.png", textBytes("abc"))});
    const Bytes cases[] = {
        Bytes(21, 0),
        sampleBytes(500, 7),
        Bytes(valid.begin(), valid.end() - 1),
        Bytes(valid.begin(), valid.begin() + 20),
    };
    for (const Bytes& bytes : cases) {
        writeFile(archive, bytes);
        EXPECT_EQ(FileSystemZip::create(archive, ""), nullptr) << bytes.size() << " bytes";
    }
    writeFile(archive, {});
    testing::internal::CaptureStderr();
    EXPECT_EQ(FileSystemZip::create(archive, ""), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "mmap failed with error 22.\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(FileSystemZip::create(temp_.path(), ""), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "fstat failed with error 21.\n");  // a folder has no bytes to map
    testing::internal::CaptureStderr();
    EXPECT_EQ(FileSystemZip::create(temp_.path() / "missing.vtz", ""), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "open for " + (temp_.path() / "missing.vtz").string() + " failed with error 2.\n");
}

// Archives written by the usual tools read back exactly as `unzip -p` gives them.
TEST_F(ZipFileSystemTest, ArchivesMadeByZipAnd7zReadAsUnzipDoes) {
    if (std::system("command -v zip >/dev/null && command -v 7z >/dev/null && command -v unzip >/dev/null") != 0) {
        GTEST_SKIP() << "zip, 7z or unzip is not installed (scripts/setup.sh installs them)";
    }
    const fs::path source = temp_.path() / "source";
    writeFile(source / "a.png", sampleBytes(200000, 11));
    writeFile(source / "sub" / "b.png", textBytes("text text text text text"));
    writeFile(source / "sub" / "deeper" / "c.dds", sampleBytes(1000, 12));
    writeFile(source / "zero.bin", {});
    const std::string commands[] = {
        "cd '" + source.string() + "' && zip -q -0 -r ../stored.zip .",
        "cd '" + source.string() + "' && zip -q -r ../deflate.zip .",
        "cd '" + source.string() + "' && 7z a -tzip -bd -bso0 -bsp0 ../sevenzip.zip . >/dev/null",
        // Zip64 end records and size fields, as large archives carry them.
        "cd '" + source.string() + "' && zip -q -fz -r ../zip64.zip .",
    };
    const char* archives[] = {"stored.zip", "deflate.zip", "sevenzip.zip", "zip64.zip"};
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(archives[i]);
        ASSERT_EQ(std::system(commands[i].c_str()), 0);
        const fs::path archive = temp_.path() / archives[i];
        auto zip = FileSystemZip::create(archive, "");
        ASSERT_NE(zip, nullptr);
        EXPECT_EQ(listAll(*zip), (std::set<std::string>{"a.png", "sub/b.png", "sub/deeper/c.dds", "zero.bin"}));
        for (const std::string& name : listAll(*zip)) {
            SCOPED_TRACE(name);
            bool ok = false;
            const Bytes read = loadAll(*zip, name, ok);
            EXPECT_TRUE(ok);
            EXPECT_EQ(read, textBytes(runCapturingOutput("unzip -p '" + archive.string() + "' '" + name + "'")));
        }
        EXPECT_EQ(zip->getSize("zero.bin"), 0u);
        EXPECT_FALSE(zip->exists("sub"));
    }
}

class DirectoryFileSystemTest : public ::testing::Test {
protected:
    velmoran_test::TempFolder temp_{"file-system-folder"};
};

TEST_F(DirectoryFileSystemTest, WalkYieldsFilesOnly) {
    const fs::path root = temp_.path() / "pack";
    writeFile(root / "a.png", textBytes("a"));
    writeFile(root / "sub" / "b.png", textBytes("bb"));
    fs::create_directories(root / "empty" / "deeper");
    FileSystemDirectory folder(root);
    EXPECT_EQ(listAll(folder), (std::set<std::string>{"a.png", "sub/b.png"}));
    EXPECT_TRUE(folder.exists("sub"));
    EXPECT_EQ(folder.end(), folder.end());

    FileSystemDirectory onlyFolders(root / "empty");
    EXPECT_TRUE(onlyFolders.begin()->equals(*onlyFolders.end()));
}

TEST_F(DirectoryFileSystemTest, PathsOutsideTheRootAreAbsent) {
    const fs::path root = temp_.path() / "pack";
    writeFile(root / "a.png", textBytes("a"));
    writeFile(temp_.path() / "outside.png", textBytes("secret"));
    FileSystemDirectory folder(root);
    const std::string outsides[] = {"../outside.png", "sub/../../outside.png", (temp_.path() / "outside.png").string(),
                                    (root / "a.png").string(), "..\\outside.png", ""};
    for (const std::string& path : outsides) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(folder.exists(path));
        EXPECT_EQ(folder.getSize(path), 0u);
        uint8_t byte = 0;
        EXPECT_FALSE(folder.load(path, &byte, 1));
        EXPECT_EQ(folder.makeCanonical(path), "");
    }
    EXPECT_TRUE(folder.exists("sub/../a.png"));
}

TEST_F(DirectoryFileSystemTest, MixedCaseNamesFallBackToTheSpellingOnDisk) {
    const fs::path root = temp_.path() / "pack";
    writeFile(root / "sub" / "b.png", textBytes("bytes of b"));
    writeFile(root / "Textures" / "Mixed.PNG", textBytes("mixed"));
    FileSystemDirectory folder(root);
    struct Case {
        std::string asked, canonical;
    };
    const Case cases[] = {
        {"SUB/B.PNG", "sub/b.png"},
        {"sub\\b.png", "sub/b.png"},
        {"textures/mixed.png", "Textures/Mixed.PNG"},
        {"TEXTURES\\MIXED.png", "Textures/Mixed.PNG"},
        {"sub/missing.png", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(folder.makeCanonical(c.asked), c.canonical);
        EXPECT_EQ(folder.exists(c.asked), !c.canonical.empty());
        EXPECT_EQ(folder.getSize(c.asked), c.canonical.empty() ? 0u : folder.getSize(c.canonical));
    }
    bool ok = false;
    EXPECT_EQ(loadAll(folder, "SUB/B.PNG", ok), textBytes("bytes of b"));
    EXPECT_TRUE(ok);
}

TEST_F(DirectoryFileSystemTest, AShortDestinationReadsTheHeadAndZeroBytesLookMissing) {
    const fs::path root = temp_.path() / "pack";
    writeFile(root / "a.png", textBytes("abcdef"));
    writeFile(root / "zero.png", {});
    FileSystemDirectory folder(root);
    Bytes buffer(5, 0);
    EXPECT_TRUE(folder.load("a.png", buffer.data(), buffer.size()));
    EXPECT_EQ(buffer, textBytes("abcde"));
    EXPECT_EQ(folder.getSize("zero.png"), 0u);
    EXPECT_EQ(folder.getSize("missing.png"), 0u);
    EXPECT_TRUE(folder.exists("zero.png"));
    EXPECT_FALSE(folder.load("missing.png", buffer.data(), buffer.size()));
    fs::create_directories(root / "sub");
    EXPECT_FALSE(folder.load("sub", buffer.data(), buffer.size()));
}

// Stream workers read packs from several threads at once with no lock.
TEST(FileSystemThreadsTest, EightThreadsReadOneZipAndOneFolderAtOnce) {
    velmoran_test::TempFolder temp("file-system-threads");
    std::vector<RawEntry> entries;
    std::vector<Bytes> contents;
    for (uint32_t i = 0; i < 12; i++) {
        contents.push_back(sampleBytes(3000 + i * 997, i));
        const std::string name = "t" + std::to_string(i) + ".png";
        entries.push_back(i % 3 == 0 ? stored(name, contents.back()) : i % 3 == 1 ? deflated(name, contents.back()) : zstd(name, contents.back()));
        writeFile(temp.path() / "folder" / name, contents.back());
    }
    writeFile(temp.path() / "pack.vtz", buildZip(entries));
    auto zip = FileSystemZip::create(temp.path() / "pack.vtz", "");
    ASSERT_NE(zip, nullptr);
    FileSystemDirectory folder(temp.path() / "folder");
    std::vector<int> failures(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; t++) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; round++) {
                for (uint32_t i = 0; i < contents.size(); i++) {
                    const std::string name = "t" + std::to_string(i) + ".png";
                    for (const FileSystem* fileSystem : {static_cast<const FileSystem*>(zip.get()), static_cast<const FileSystem*>(&folder)}) {
                        bool ok = false;
                        if (!fileSystem->exists(name) || loadAll(*fileSystem, name, ok) != contents[i] || !ok) failures[t]++;
                    }
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures, std::vector<int>(8, 0));
}

}  // namespace
}  // namespace Vexa
