#include <gtest/gtest.h>

#include "kestro/game_registry.h"
#include "kestro/runtime_state.h"

using namespace kestro;

namespace {

GameEntry make_entry(const std::string& game_id, const std::string& mod_game_id, const std::string& display_name) {
    GameEntry e;
    e.rom_hash = 0x1234;
    e.internal_name = "TEST GAME";
    e.display_name = display_name;
    e.game_id = game_id;
    e.mod_game_id = mod_game_id;
    e.save_type = 2;
    e.is_enabled = 1;
    e.entry_vram = 0xFFFFFFFF80000400ull;
    return e;
}

std::optional<std::size_t> mod_game_index(const std::string& mod_game_id) {
    RuntimeState& s = runtime_state();
    std::lock_guard lock(s.mod_context_mutex);
    return s.mod_context.get_game_index(mod_game_id);
}

}  // namespace

TEST(GameRegistry, RegisteredEntryIsCopiedAndTheFirstOneWins) {
    GameEntry entry = make_entry("registry.first", "registry-mods", "First");
    EXPECT_TRUE(register_game(entry));
    entry.display_name = "Changed after registering";
    EXPECT_TRUE(register_game(make_entry("registry.first", "registry-mods", "Second")));

    const auto found = find_game("registry.first");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->display_name, "First");
    EXPECT_EQ(found->entry_vram, 0xFFFFFFFF80000400ull);
    EXPECT_FALSE(find_game("registry.unknown"));
}

TEST(GameRegistry, ModGameIdsAreRegisteredWithTheModContextInOrder) {
    register_game(make_entry("registry.a", "registry-a", "A"));
    register_game(make_entry("registry.b", "registry-b", "B"));
    register_game(make_entry("registry.c", "", "C"));  // no mod support
    register_game(make_entry("registry.a2", "registry-a", "A again"));

    const auto a = mod_game_index("registry-a");
    const auto b = mod_game_index("registry-b");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*b, *a + 1);
    EXPECT_FALSE(mod_game_index(""));
    EXPECT_TRUE(find_game("registry.c"));
}

TEST(GameRegistryDeathTest, EntryWithoutDisplayNameIsFatal) {
    EXPECT_EXIT(register_game(make_entry("registry.nameless", "", "")), testing::ExitedWithCode(1),
                "Game display name was not set.");
}

TEST(GameRegistry, AppFolderAndProjectVersionKeepWhatWasSet) {
    set_app_folder("/some/app folder");
    EXPECT_EQ(get_app_folder(), std::filesystem::path("/some/app folder"));
    const Version v{0, 1, 9, "-dev"};
    set_project_version(v);
    EXPECT_TRUE(get_project_version() == v);
}
