#pragma once
// Every written function of the hero's code, for the section tables. Each
// unit's list joins here.
#include <span>

#include "game/gameplay/facing.h"
#include "game/gameplay/requests.h"
#include "game/gameplay/size_class.h"
#include "kestro/sections.h"

#define GAME_GAMEPLAY_FUNCTIONS(X)      \
    GAME_GAMEPLAY_FACING_FUNCTIONS(X) \
    GAME_GAMEPLAY_REQUESTS_FUNCTIONS(X) \
    GAME_GAMEPLAY_SIZE_CLASS_FUNCTIONS(X)

namespace game::gameplay {

// The hero code's rows of section 0's function table.
std::span<const kestro::SectionFunc> section0_functions();

}  // namespace game::gameplay
