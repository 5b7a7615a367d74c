#include "game/gameplay/functions.h"

#include "game/section_rows.h"

namespace game::gameplay {

namespace {
const kestro::SectionFunc kSection0Rows[] = {GAME_GAMEPLAY_FUNCTIONS(GAME_SECTION0_ROW)};
}  // namespace

std::span<const kestro::SectionFunc> section0_functions() { return kSection0Rows; }

}  // namespace game::gameplay
