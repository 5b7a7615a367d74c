#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kestro/mod_context.h"
#include "kestro/mod_handle.h"
#include "kestro/mod_list_file.h"
#include "mod_test_mods.h"
#include "velmoran_test/files.h"

using namespace kestro;
namespace fs = std::filesystem;
using mod_test::add_mod;
using mod_test::ModSetup;

namespace {

using Ids = std::vector<std::string>;

struct TempFolder : velmoran_test::TempFolder {
    TempFolder() : velmoran_test::TempFolder("kestro_scan"), path(velmoran_test::TempFolder::path()) {}
    const fs::path path;
};

// Records what the scan offers and opens folders and archives as mods named
// by their stem; a mod named "broken" fails, and so does every archive in memory.
struct FakeOpener {
    struct Offer {
        std::string name;
        std::vector<std::size_t> content_types;
        bool requires_manifest;
        friend bool operator<(const Offer& a, const Offer& b) { return a.name < b.name; }
        friend bool operator==(const Offer&, const Offer&) = default;
    };
    std::vector<Offer> offers;

    ModOpener opener() {
        return {
            [this](ModContext& context, const fs::path& path, std::string& error_param,
                   const std::vector<std::size_t>& types, bool requires_manifest) {
                offers.push_back({path.filename().string(), types, requires_manifest});
                if (path.stem() == "broken") {
                    error_param = "broken detail";
                    return mods::ModOpenError::MissingManifest;
                }
                add_mod(context, {path.stem().string(), path.string(), {"mm"}});
                return mods::ModOpenError::Good;
            },
            [this](ModContext&, std::span<const std::uint8_t> bytes, std::string& error_param,
                   const std::vector<std::size_t>& types, bool requires_manifest) {
                offers.push_back({"memory:" + std::to_string(bytes.size()), types, requires_manifest});
                error_param = "not a zip";
                return mods::ModOpenError::InvalidZipFile;
            },
        };
    }
};

Ids lines_of(const std::string& text) {
    Ids lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

Ids order_of(const ModContext& context) {
    Ids order;
    for (const mods::ModDetails& d : context.get_mod_details_for_game("")) order.push_back(d.mod_id);
    return order;
}

TEST(ModScanTest, AnEmptyFolderOpensNothing) {
    TempFolder folder;
    ModContext context;
    add_mod(context, {"stale", "/mods/stale", {"mm"}});
    context.enable_mod("stale", true, false);
    FakeOpener fake;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(scan_mods_folder(context, folder.path, fake.opener()).empty());
    context.apply_mod_list_config();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(fake.offers.empty());
    EXPECT_EQ(context.opened_mod_count(), 0u) << "the scan starts from an empty context";
    EXPECT_FALSE(context.is_mod_enabled("stale"));
    EXPECT_TRUE(order_of(context).empty());
}

TEST(ModScanTest, FoldersAndRegisteredArchivesAreOfferedWithTheirKind) {
    TempFolder folder;
    std::ofstream(folder.path / "readme.txt") << "not a mod";
    std::ofstream(folder.path / "pack.NKM") << "wrong case";
    std::ofstream(folder.path / "beta.nkm") << "zip";
    std::ofstream(folder.path / "delta.zip") << "zip";
    std::ofstream(folder.path / "broken.nkm") << "zip";
    fs::create_directory(folder.path / "alpha");
    fs::create_directory_symlink(folder.path / "alpha", folder.path / "linked");
    fs::create_symlink(folder.path / "missing", folder.path / "dangling.nkm");

    ModContext context;
    ASSERT_TRUE(context.register_container_type("zip", {1}, false));
    FakeOpener fake;
    testing::internal::CaptureStdout();
    const std::vector<mods::ModOpenResult> results = scan_mods_folder(context, folder.path, fake.opener());
    EXPECT_EQ(lines_of(testing::internal::GetCapturedStdout()),
              (Ids{"Opening mod alpha", "Opening mod beta", "Opening mod broken", "Opening mod delta", "Opening mod linked",
                   "Skipping non-mod dangling.nkm", "Skipping non-mod pack.NKM", "Skipping non-mod readme.txt"}));
    std::sort(fake.offers.begin(), fake.offers.end());
    EXPECT_EQ(fake.offers, (std::vector<FakeOpener::Offer>{{"alpha", {}, true},
                                                           {"beta.nkm", {}, true},
                                                           {"broken.nkm", {}, true},
                                                           {"delta.zip", {1}, false},
                                                           {"linked", {}, true}}));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].mod_path, folder.path / "broken.nkm");
    EXPECT_EQ(results[0].error, mods::ModOpenError::MissingManifest);
    EXPECT_EQ(results[0].detail, "broken detail");
    EXPECT_EQ(context.opened_mod_count(), 4u);
}

TEST(ModScanTest, ArchivesInMemoryOnlyFillInIdsTheFolderDidNotSupply) {
    TempFolder folder;
    fs::create_directory(folder.path / "shared");
    const std::vector<std::uint8_t> shared(3), extra(5);
    ModContext context;
    context.add_in_memory_mod_archive("shared", shared);
    context.add_in_memory_mod_archive("extra", extra);
    FakeOpener fake;
    testing::internal::CaptureStdout();
    const std::vector<mods::ModOpenResult> results = scan_mods_folder(context, folder.path, fake.opener());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(fake.offers, (std::vector<FakeOpener::Offer>{{"shared", {}, true}, {"memory:5", {}, true}}));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].mod_path, fs::path("extra"));
    EXPECT_EQ(results[0].error, mods::ModOpenError::InvalidZipFile);
    EXPECT_EQ(results[0].detail, "not a zip");
}

TEST(ModScanTest, AFolderThatCannotBeListedThrows) {
    TempFolder folder;
    std::ofstream(folder.path / "file") << "not a folder";
    ModContext context;
    FakeOpener fake;
    EXPECT_THROW(scan_mods_folder(context, folder.path / "file", fake.opener()), fs::filesystem_error);
    EXPECT_THROW(scan_mods_folder(context, folder.path / "absent", fake.opener()), fs::filesystem_error);
}

// The mod list file applied to mods A, B, C (and D, which needs E) opened in this order.
TEST(ModListApplyTest, TheFileDecidesOrderAndEnabledStateOfTheModsItKnows) {
    struct Case {
        const char* name;
        std::string file;  // "" for no file
        Ids order;
        Ids enabled;
        Ids auto_enabled;
        std::string latest_game_mode;
    };
    const Case cases[] = {
        {"no file: opening order and manifest defaults", "", {"A", "B", "C", "D", "E"}, {"A", "B", "D"}, {"E"}, ""},
        {"listed mods go last, in the file's order",
         R"({"enabled_mods": ["A", "B", "C", "D", "E"], "mod_order": ["C", "A"], "latest_game_mode": "rush"})",
         {"B", "D", "E", "C", "A"},
         {"A", "B", "C", "D", "E"},
         {"E"},
         "rush"},
        {"a listed mod keeps the player's choice over its default",
         R"({"enabled_mods": [], "mod_order": ["A", "C", "gone", "A"]})",
         {"B", "D", "E", "C", "A"},
         {"B", "D"},
         {"E"},
         ""},
        {"a damaged file counts as none", "{", {"A", "B", "C", "D", "E"}, {"A", "B", "D"}, {"E"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        ModContext context;
        context.set_mod_list_path(folder.path / "mods.json");
        if (!c.file.empty()) std::ofstream(folder.path / "mods.json") << c.file;
        const std::uint64_t saves = context.mod_list_save_requests();
        for (const char* id : {"A", "B"}) add_mod(context, {id, std::string("/mods/") + id, {"mm"}});
        ModSetup c_mod{"C", "/mods/C", {"mm"}};
        c_mod.enabled_by_default = false;
        add_mod(context, c_mod);
        add_mod(context, {"D", "/mods/D", {"mm"}, {mod_test::needs("E")}});
        ModSetup e_mod{"E", "/mods/E", {"mm"}};
        e_mod.enabled_by_default = false;
        add_mod(context, e_mod);

        context.apply_mod_list_config();
        EXPECT_EQ(order_of(context), c.order);
        for (std::size_t i = 0; i < c.order.size(); ++i) {
            const auto place = std::find(c.order.begin(), c.order.end(), context.get_mod_id(i)) - c.order.begin();
            EXPECT_EQ(context.get_mod_order_position(i), place);
        }
        Ids enabled, auto_enabled;
        for (const char* id : {"A", "B", "C", "D", "E"}) {
            if (context.is_mod_enabled(id)) enabled.push_back(id);
            if (context.is_mod_auto_enabled(id)) auto_enabled.push_back(id);
        }
        EXPECT_EQ(enabled, c.enabled);
        EXPECT_EQ(auto_enabled, c.auto_enabled);
        EXPECT_EQ(context.get_latest_game_mode(), c.latest_game_mode);
        EXPECT_EQ(context.mod_list_save_requests(), saves) << "applying the file asks for no save";
    }
}

}  // namespace
