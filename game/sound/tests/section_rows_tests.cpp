// The sound layer's rows of section 0.
#include <gtest/gtest.h>

#include "game/sound/functions.h"
#include "game/testing/section_rows.h"

namespace {

// Every row's MIPS size is the distance to the next function of the main
// segment's sound code.
TEST(SoundSectionRows, SizesAreTheGapsToTheNextFunction) {
    game::testing::expect_sizes_are_gaps(game::sound::section0_functions(), GAME_SOUND_VRAMS_FILE);
}

}  // namespace
