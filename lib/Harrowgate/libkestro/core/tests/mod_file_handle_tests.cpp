#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "kestro/mod_file_handle.h"
#include "velmoran_test/files.h"

using namespace kestro::mods;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::uint32_t crc32_of(const std::string& data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : data) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A zip archive of stored (uncompressed) entries, written byte by byte so
// that names may repeat and a stated CRC may be wrong.
struct HandZip {
    struct Entry {
        std::string name, data;
        bool bad_crc = false;
    };
    std::vector<Entry> entries;

    Bytes build() const {
        Bytes out, central;
        auto put = [](Bytes& b, std::uint32_t v, int size) {
            for (int i = 0; i < size; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        };
        auto put_text = [](Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); };
        for (const Entry& e : entries) {
            const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
            const std::uint32_t crc = crc32_of(e.data) + (e.bad_crc ? 1u : 0u);
            const auto size = static_cast<std::uint32_t>(e.data.size());
            const auto name_size = static_cast<std::uint32_t>(e.name.size());
            put(out, 0x04034b50u, 4);
            put(out, 20, 2), put(out, 0, 2), put(out, 0, 2), put(out, 0, 2), put(out, 0x21, 2);
            put(out, crc, 4), put(out, size, 4), put(out, size, 4), put(out, name_size, 2), put(out, 0, 2);
            put_text(out, e.name);
            put_text(out, e.data);
            put(central, 0x02014b50u, 4);
            put(central, 20, 2), put(central, 20, 2), put(central, 0, 2), put(central, 0, 2), put(central, 0, 2);
            put(central, 0x21, 2), put(central, crc, 4), put(central, size, 4), put(central, size, 4);
            put(central, name_size, 2), put(central, 0, 2), put(central, 0, 2), put(central, 0, 2);
            put(central, 0, 2), put(central, 0, 4), put(central, offset, 4);
            put_text(central, e.name);
        }
        const auto central_offset = static_cast<std::uint32_t>(out.size());
        out.insert(out.end(), central.begin(), central.end());
        put(out, 0x06054b50u, 4), put(out, 0, 2), put(out, 0, 2);
        put(out, static_cast<std::uint32_t>(entries.size()), 2), put(out, static_cast<std::uint32_t>(entries.size()), 2);
        put(out, static_cast<std::uint32_t>(central.size()), 4), put(out, central_offset, 4), put(out, 0, 2);
        return out;
    }
};

void write_bytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes read_bytes(const fs::path& path) {
    const std::string text = velmoran_test::read_file(path);
    return bytes_of(text);
}

struct Lookup {
    std::string name;
    bool exists;
    std::string contents;  // when read
    bool readable;
};

void check(const ModFileHandle& handle, const std::vector<Lookup>& lookups) {
    for (const Lookup& l : lookups) {
        SCOPED_TRACE(l.name);
        EXPECT_EQ(handle.file_exists(l.name), l.exists);
        bool exists = !l.readable;
        const Bytes contents = handle.read_file(l.name, exists);
        EXPECT_EQ(exists, l.readable);
        EXPECT_EQ(contents, bytes_of(l.contents));
    }
}

// The same archive as a file and as bytes in memory.
std::vector<std::unique_ptr<ZipModFileHandle>> open_both(const fs::path& path, const Bytes& bytes) {
    std::vector<std::unique_ptr<ZipModFileHandle>> handles;
    ModOpenError file_error = ModOpenError::ModDoesNotExist, memory_error = ModOpenError::ModDoesNotExist;
    handles.push_back(std::make_unique<ZipModFileHandle>(path, file_error));
    handles.push_back(std::make_unique<ZipModFileHandle>(std::span<const std::uint8_t>(bytes), memory_error));
    EXPECT_EQ(file_error, ModOpenError::Good);
    EXPECT_EQ(memory_error, ModOpenError::Good);
    return handles;
}

TEST(ZipModFileHandleTest, NamesAreMatchedExactlyInAnArchiveOfTheZipTool) {
    velmoran_test::TempFolder temp("kestro_zip");
    const fs::path src = temp.path() / "src";
    fs::create_directories(src / "sub");
    std::ofstream(src / "Mod.json") << "{\"id\": 1}";
    std::ofstream(src / "sub" / "mod.json") << "nested";
    std::ofstream(src / "thumb.png") << std::string(5000, 'x');  // compressed by the tool
    std::ofstream(src / "empty.bin");
    const fs::path archive = temp.path() / "mod.nkm";
    const std::string command = "cd '" + src.string() + "' && zip -q -r '" + archive.string() + "' . -x '.*'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const Bytes bytes = read_bytes(archive);
    for (const auto& handle : open_both(archive, bytes)) {
        check(*handle, {
                           {"mod.json", false, "", false},
                           {"Mod.json", true, "{\"id\": 1}", true},
                           {"sub/mod.json", true, "nested", true},
                           {"thumb.png", true, std::string(5000, 'x'), true},
                           {"empty.bin", true, "", true},
                           {"./thumb.png", false, "", false},
                       });
        ASSERT_TRUE(handle->locate("sub/mod.json"));
        EXPECT_EQ(handle->entry_name(*handle->locate("sub/mod.json")), "sub/mod.json");
        std::string streamed;
        EXPECT_TRUE(handle->extract_entry(*handle->locate("thumb.png"), [&](std::span<const std::uint8_t> piece) {
            streamed.append(piece.begin(), piece.end());
            return true;
        }));
        EXPECT_EQ(streamed, std::string(5000, 'x'));
        EXPECT_FALSE(handle->extract_entry(*handle->locate("thumb.png"), [](auto) { return false; }))
            << "a writer that fails stops the extraction";
    }
}

TEST(ZipModFileHandleTest, TheFirstOfDuplicateNamesWinsAndADamagedEntryReadsAsAbsent) {
    velmoran_test::TempFolder temp("kestro_zip");
    HandZip zip;
    zip.entries = {{"mod.json", "first"}, {"patch.bps", "broken", true}, {"mod.json", "second"}};
    const Bytes bytes = zip.build();
    write_bytes(temp.path() / "hand.nkm", bytes);
    for (const auto& handle : open_both(temp.path() / "hand.nkm", bytes)) {
        check(*handle, {{"mod.json", true, "first", true}, {"patch.bps", true, "", false}});
        EXPECT_EQ(handle->entry_count(), 3u);
        EXPECT_EQ(handle->locate("mod.json"), 0u);
        EXPECT_EQ(handle->entry_name(2), "mod.json");
        EXPECT_FALSE(handle->extract_entry(1, [](auto) { return true; }));
    }
}

TEST(ZipModFileHandleTest, FilesThatAreNoArchivesAndPathsThatCannotBeOpened) {
    velmoran_test::TempFolder temp("kestro_zip");
    std::ofstream(temp.path() / "text.nkm") << "this is not a zip archive, only a text file of some length";
    struct Case {
        fs::path path;
        ModOpenError error;
    };
    const Case cases[] = {
        {temp.path() / "text.nkm", ModOpenError::InvalidZipFile},
        {temp.path() / "missing.nkm", ModOpenError::ErrorReadingModFiles},
        {temp.path() / "no_folder" / "x.nkm", ModOpenError::ErrorReadingModFiles},
    };
    for (const Case& c : cases) {
        ModOpenError error = ModOpenError::Good;
        ZipModFileHandle handle(c.path, error);
        EXPECT_EQ(error, c.error) << c.path;
        EXPECT_FALSE(handle.file_exists("mod.json"));
        EXPECT_EQ(handle.entry_count(), 0u);
    }
    const Bytes text = bytes_of("not a zip either, in memory this time............");
    ModOpenError error = ModOpenError::Good;
    ZipModFileHandle in_memory{std::span<const std::uint8_t>(text), error};
    EXPECT_EQ(error, ModOpenError::InvalidZipFile);
}

TEST(LooseModFileHandleTest, OnlyRegularFilesCount) {
    velmoran_test::TempFolder temp("kestro_loose");
    const fs::path root = temp.path() / "folder_mod";
    fs::create_directories(root / "mod.json");  // a folder in the manifest's place
    fs::create_directories(root / "sub");
    std::ofstream(root / "empty.bin");
    std::ofstream(root / "sub" / "thumb.png") << "png";
    fs::create_symlink(root / "sub" / "thumb.png", root / "linked.png");
    fs::create_symlink(root / "gone", root / "dangling.png");
    ModOpenError error = ModOpenError::ModDoesNotExist;
    LooseModFileHandle handle(root, error);
    ASSERT_EQ(error, ModOpenError::Good);
    check(handle, {
                      {"mod.json", false, "", false},
                      {"empty.bin", true, "", true},
                      {"sub/thumb.png", true, "png", true},
                      {"linked.png", true, "png", true},
                      {"dangling.png", false, "", false},
                      {"absent", false, "", false},
                  });

    std::ofstream(temp.path() / "file.nkm") << "zip";
    struct Case {
        fs::path path;
        ModOpenError error;
    };
    for (const Case& c : {Case{temp.path() / "file.nkm", ModOpenError::NotFileOrFolder},
                          Case{temp.path() / "missing", ModOpenError::NotFileOrFolder}}) {
        LooseModFileHandle other(c.path, error);
        EXPECT_EQ(error, c.error) << c.path;
    }
}

TEST(ModErrorTextTest, EveryCodeSetWithItsFallback) {
    struct Case {
        std::string text, expected;
    };
    const Case cases[] = {
        {describe_mod_open_error(ModOpenError::Good), "Good"},
        {describe_mod_open_error(ModOpenError::NotFileOrFolder), "Mod is not a file or folder"},
        {describe_mod_open_error(ModOpenError::DuplicateEnumStrings),
         "Duplicate enum strings found in mod.json (enum strings are case insensitive)"},
        {describe_mod_open_error(static_cast<ModOpenError>(21)), "Unknown mod opening error: 21"},
        {describe_mod_load_error(ModLoadError::Good), "Good"},
        {describe_mod_load_error(ModLoadError::InvalidGame), "Invalid game"},
        {describe_mod_load_error(ModLoadError::NewerVersionRequired), "Mod requires a newer version of this project"},
        {describe_mod_load_error(ModLoadError::DependencyMissing), "Missing dependency"},
        {describe_mod_load_error(ModLoadError::DependencyVersionWrong), "Wrong dependency version"},
        {describe_mod_load_error(ModLoadError::ModCodeLoadFailed), "Failed to load mod code"},
        {describe_mod_load_error(ModLoadError::RomPatchConflict), "ROM patch mod conflict"},
        {describe_mod_load_error(ModLoadError::RomPatchInvalid), "Invalid ROM patch"},
        {describe_mod_load_error(static_cast<ModLoadError>(8)), "Unknown mod loading error 8"},
        {describe_mod_load_error(static_cast<ModLoadError>(-1)), "Unknown mod loading error -1"},
        {describe_code_mod_load_error(CodeModLoadError::Good), "Good"},
        {describe_code_mod_load_error(CodeModLoadError::LoadingInternalError), "Code mod loading internal error"},
        {describe_code_mod_load_error(CodeModLoadError::TranslationFailed), "Failed to kestroile mod"},
        {describe_code_mod_load_error(CodeModLoadError::BasePatchConflict),
         "Attempted to replace a function that's been patched by the base kestro"},
        {describe_code_mod_load_error(CodeModLoadError::ApiVersionUnsupported), "Mod DLL has an unsupported API version"},
        {describe_code_mod_load_error(static_cast<CodeModLoadError>(24)), "Good"},
        {describe_code_mod_load_error(static_cast<CodeModLoadError>(-3)), "Good"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
    // Every code of each set has a text of its own.
    std::vector<std::string> texts;
    for (int code = 0; code <= 20; ++code) texts.push_back(describe_mod_open_error(static_cast<ModOpenError>(code)));
    for (int code = 0; code <= 7; ++code) texts.push_back(describe_mod_load_error(static_cast<ModLoadError>(code)));
    for (int code = 1; code <= 23; ++code) {
        texts.push_back(describe_code_mod_load_error(static_cast<CodeModLoadError>(code)));
    }
    for (const std::string& text : texts) {
        EXPECT_FALSE(text.starts_with("Unknown")) << text;
        EXPECT_EQ(std::count(texts.begin(), texts.end(), text), text == "Good" ? 2 : 1) << text;
    }
}

}  // namespace
