#include <gtest/gtest.h>

#include <map>
#include <random>

#include "kestro/function_map.h"

using namespace kestro;

namespace {
void fa(std::uint8_t*, GuestCpuContext*) {}
void fb(std::uint8_t*, GuestCpuContext*) {}
}  // namespace

TEST(FunctionMap, AgreesWithAReferenceMapUnderRandomInsertsAndErases) {
    FunctionMap map;
    std::map<std::uint32_t, TranslatedFunc*> ref;
    std::mt19937 rng(1234);
    for (int step = 0; step < 200000; ++step) {
        // Dense keys, a few unaligned ones and key 0 cover every storage path.
        std::uint32_t key = 0x80400000u + 4u * (rng() % 5000) + ((rng() % 50 == 0) ? 2u : 0u);
        if (step % 997 == 0) key = 0;
        switch (rng() % 3) {
        case 0:
        case 1: {
            TranslatedFunc* f = (rng() & 1) ? fa : fb;
            map.set(key, f);
            ref[key] = f;
            break;
        }
        default: EXPECT_EQ(map.erase(key), ref.erase(key) == 1);
        }
    }
    EXPECT_EQ(map.size(), ref.size());
    for (std::uint32_t k = 0x80400000u; k < 0x80400000u + 4u * 5000; k += 2) {
        auto it = ref.find(k);
        ASSERT_EQ(map.find(k), it == ref.end() ? nullptr : it->second) << std::hex << k;
    }
}

TEST(FunctionMap, GenerationChangesWithEveryChangeOfTheMap) {
    FunctionMap map;
    std::uint64_t seen = map.generation();
    EXPECT_NE(seen, 0u);
    auto changed = [&] {
        const bool c = map.generation() != seen;
        seen = map.generation();
        return c;
    };
    map.set(0x80001000, fa);
    EXPECT_TRUE(changed());
    map.set(0x80001000, fb);  // replacement
    EXPECT_TRUE(changed());
    EXPECT_EQ(map.find(0x80001000), fb);
    EXPECT_FALSE(changed());  // lookups leave it alone
    map.erase(0x80001000);
    EXPECT_TRUE(changed());
    map.set(0x80001002, fa);  // unaligned keys too
    EXPECT_TRUE(changed());
    map.clear();
    EXPECT_TRUE(changed());
}

// RDRAM has a flat table and everything else pages: keys on both sides of each
// edge, unaligned ones beside them, and a clear() that empties every storage.
TEST(FunctionMap, KeysAtTheEdgesOfTheFlatRangeKeepTheirOwnSlots) {
    const std::uint32_t keys[] = {0x00000000u, 0x7FFFFFFCu, 0x7FFFFFFEu, 0x80000000u, 0x80000002u, 0x80000004u,
                                  0x807FFFFCu, 0x807FFFFEu, 0x80800000u, 0x81000000u, 0xFFFFFFFCu};
    FunctionMap map;
    for (std::size_t i = 0; i < std::size(keys); ++i) map.set(keys[i], i % 2 ? fa : fb);
    EXPECT_EQ(map.size(), std::size(keys));
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        EXPECT_EQ(map.find(keys[i]), i % 2 ? fa : fb) << std::hex << keys[i];
        EXPECT_EQ(map.find(keys[i] + 1), nullptr) << std::hex << keys[i] + 1;
    }
    EXPECT_TRUE(map.erase(0x807FFFFCu));
    EXPECT_EQ(map.find(0x807FFFFCu), nullptr);
    EXPECT_FALSE(map.erase(0x807FFFFCu));
    map.clear();
    EXPECT_EQ(map.size(), 0u);
    for (std::uint32_t key : keys) EXPECT_EQ(map.find(key), nullptr) << std::hex << key;
    map.set(0x80000400u, fa);  // usable again after the clear
    EXPECT_EQ(map.find(0x80000400u), fa);
}
