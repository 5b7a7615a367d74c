#include <gtest/gtest.h>

#include "kestro/mod_exports.h"

using namespace kestro;

namespace {

// The registries live for the whole process, so each test uses names of its own.
template <int N>
void plain(std::uint8_t*, GuestCpuContext* ctx) {
    ctx->r[kV0] = N;
}

template <int N>
void with_caller(std::uint8_t*, GuestCpuContext* ctx, std::uint64_t mod_index) {
    ctx->r[kV0] = N + mod_index;
}

}  // namespace

TEST(ModExports, TheFirstRegistrationOfANameWins) {
    register_mod_export("test_first_wins", plain<1>);
    register_mod_export("test_first_wins", plain<2>);
    EXPECT_EQ(find_mod_export("test_first_wins"), &plain<1>);

    register_mod_export_with_caller("test_first_wins", with_caller<10>);
    register_mod_export_with_caller("test_first_wins", with_caller<20>);
    EXPECT_EQ(find_mod_export_with_caller("test_first_wins"), &with_caller<10>);
    EXPECT_EQ(find_mod_export("test_first_wins"), &plain<1>) << "the two registries are separate";
}

TEST(ModExports, UnknownNamesGiveNull) {
    register_mod_export("test_only_plain", plain<3>);
    EXPECT_EQ(find_mod_export("test_never_registered"), nullptr);
    EXPECT_EQ(find_mod_export_with_caller("test_never_registered"), nullptr);
    EXPECT_EQ(find_mod_export_with_caller("test_only_plain"), nullptr);
    EXPECT_EQ(find_mod_export(""), nullptr);
}

TEST(ModExports, RegisteredFunctionsAreCalledAsFound) {
    register_mod_export_with_caller("test_call_with_caller", with_caller<100>);
    GuestCpuContext ctx;
    init_context(ctx);
    find_mod_export_with_caller("test_call_with_caller")(nullptr, &ctx, 7);
    EXPECT_EQ(ctx.r[kV0], 107u);
}

TEST(ModExports, ThisProgramOffersNoBaseEvents) {
    EXPECT_EQ(get_base_event_count(), 0u);
    EXPECT_EQ(find_base_event("on_init"), -1);
    EXPECT_EQ(find_base_event(""), -1);
}
