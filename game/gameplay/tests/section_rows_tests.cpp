// The hero code's rows of section 0.
#include <gtest/gtest.h>

#include "game/gameplay/functions.h"
#include "game/testing/section_rows.h"

namespace {

// Every row's MIPS size is the distance to the next function of the main
// segment's hero code.
TEST(GameplaySectionRows, SizesAreTheGapsToTheNextFunction) {
    game::testing::expect_sizes_are_gaps(game::gameplay::section0_functions(), GAME_GAMEPLAY_VRAMS_FILE);
}

}  // namespace
