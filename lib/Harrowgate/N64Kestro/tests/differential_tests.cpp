// Random programs run translated and on the reference interpreter of the
// decoder's operations: registers and data memory must agree. A fixed seed
// keeps the suite's run the same every time; `make fuzz` runs far more.
#include <gtest/gtest.h>

#include "N64Kestro/testing/differential.h"

using namespace N64Kestro::harness;

namespace {

TEST(DifferentialTest, RandomProgramsGiveTheReferenceResults) {
    constexpr std::uint64_t kSeed = 0x5EED0132;
    constexpr int kPrograms = 5000;
    for (int i = 0; i < kPrograms; i++) {
        Choices choices(kSeed + static_cast<std::uint64_t>(i));
        const RandomProgram program = make_random_program(choices);
        const DifferentialOutcome outcome = run_differential(program);
        ASSERT_TRUE(outcome.same) << "program " << i << ":\n" << outcome.report;
    }
}

// The choices a fuzzer's bytes make come first, the rest from their hash:
// the same bytes make the same program.
TEST(DifferentialTest, TheSameBytesMakeTheSameProgram) {
    const std::uint8_t bytes[] = {3, 1, 4, 1, 5, 9, 2, 6};
    Choices a(bytes, sizeof bytes), b(bytes, sizeof bytes);
    EXPECT_EQ(make_random_program(a).listing, make_random_program(b).listing);
}

}  // namespace
