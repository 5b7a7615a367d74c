#pragma once
// Every written function of the object system, for the section tables. Each
// unit's list joins here.
#include <span>

#include "game/objects/manager.h"
#include "game/objects/membership.h"
#include "game/objects/slot_list.h"
#include "game/objects/type_data.h"
#include "game/objects/walks.h"
#include "kestro/sections.h"

#define GAME_OBJECTS_FUNCTIONS(X)        \
    GAME_OBJECTS_MANAGER_FUNCTIONS(X)    \
    GAME_OBJECTS_MEMBERSHIP_FUNCTIONS(X) \
    GAME_OBJECTS_SLOT_LIST_FUNCTIONS(X)  \
    GAME_OBJECTS_TYPE_DATA_FUNCTIONS(X)  \
    GAME_OBJECTS_WALKS_FUNCTIONS(X)

namespace game::objects {

// The object system's rows of section 0's function table.
std::span<const kestro::SectionFunc> section0_functions();

} // namespace game::objects
