#pragma once
// Every written function of the object system, for the section tables. Each
// unit's list joins here.
#include <span>

#include "game/objects/collision.h"
#include "game/objects/creation.h"
#include "game/objects/draw_list.h"
#include "game/objects/draw_order.h"
#include "game/objects/frame_queries.h"
#include "game/objects/frame_slots.h"
#include "game/objects/frame_steps.h"
#include "game/objects/manager.h"
#include "game/objects/membership.h"
#include "game/objects/model_draws.h"
#include "game/objects/motion.h"
#include "game/objects/projection.h"
#include "game/objects/render_data.h"
#include "game/objects/render_records.h"
#include "game/objects/slot_list.h"
#include "game/objects/sprite_draws.h"
#include "game/objects/strip_sprites.h"
#include "game/objects/transforms.h"
#include "game/objects/type_data.h"
#include "game/objects/update.h"
#include "game/objects/view_placement.h"
#include "game/objects/walks.h"
#include "game/objects/work_areas.h"
#include "kestro/sections.h"

#define GAME_OBJECTS_FUNCTIONS(X)            \
    GAME_OBJECTS_COLLISION_FUNCTIONS(X)      \
    GAME_OBJECTS_COLLISION_PASS_FUNCTIONS(X) \
    GAME_OBJECTS_CARRIERS_FUNCTIONS(X)       \
    GAME_OBJECTS_CREATION_FUNCTIONS(X)       \
    GAME_OBJECTS_DRAW_LIST_FUNCTIONS(X)      \
    GAME_OBJECTS_DRAW_ORDER_FUNCTIONS(X)     \
    GAME_OBJECTS_FRAME_QUERIES_FUNCTIONS(X)  \
    GAME_OBJECTS_FRAME_SLOTS_FUNCTIONS(X)    \
    GAME_OBJECTS_FRAME_STEPS_FUNCTIONS(X)    \
    GAME_OBJECTS_MANAGER_FUNCTIONS(X)        \
    GAME_OBJECTS_MEMBERSHIP_FUNCTIONS(X)     \
    GAME_OBJECTS_MODEL_DRAWS_FUNCTIONS(X)    \
    GAME_OBJECTS_MOTION_FUNCTIONS(X)         \
    GAME_OBJECTS_PROJECTION_FUNCTIONS(X)     \
    GAME_OBJECTS_RENDER_DATA_FUNCTIONS(X)    \
    GAME_OBJECTS_SPRITE_DRAWS_FUNCTIONS(X)   \
    GAME_OBJECTS_RENDER_RECORDS_FUNCTIONS(X) \
    GAME_OBJECTS_SLOT_LIST_FUNCTIONS(X)      \
    GAME_OBJECTS_STRIP_SPRITES_FUNCTIONS(X)  \
    GAME_OBJECTS_TRANSFORMS_FUNCTIONS(X)     \
    GAME_OBJECTS_TYPE_DATA_FUNCTIONS(X)      \
    GAME_OBJECTS_UPDATE_FUNCTIONS(X)         \
    GAME_OBJECTS_VIEW_PLACEMENT_FUNCTIONS(X) \
    GAME_OBJECTS_WALKS_FUNCTIONS(X)          \
    GAME_OBJECTS_WORK_AREAS_FUNCTIONS(X)

namespace game::objects {

// The object system's rows of section 0's function table.
std::span<const kestro::SectionFunc> section0_functions();

}  // namespace game::objects
