#include <gtest/gtest.h>

#include "game_table.h"

TEST(GameTable, HoldsTheOneSupportedGame) {
    ASSERT_EQ(velmoran::game_table.size(), 1u);
    const kestro::GameEntry& e = velmoran::game_table[0];
    EXPECT_EQ(e.rom_hash, velmoran::kSupportedRomHash);
    EXPECT_EQ(e.internal_name, "MARROW VALE");
    EXPECT_EQ(e.display_name, "Marrowind");
    EXPECT_EQ(e.game_id, "marrowind.n64.us");
    EXPECT_EQ(e.mod_game_id, "marrowind");
    EXPECT_EQ(e.save_type, 2u);
    EXPECT_EQ(e.is_enabled, 1u);
    EXPECT_EQ(e.entry_vram, 0xFFFFFFFF80000400ull);
    EXPECT_EQ(e.entry_func, &velmoran::game_code_missing_entry);
    EXPECT_EQ(e.thread_start_callback, nullptr);
    EXPECT_EQ(e.pre_boot_callback, nullptr);
}
