#pragma once
// Every written function of the engine services, for the section tables. Each
// unit's list joins here.
#include <span>

#include "game/engine/collision_bodies.h"
#include "game/engine/floor_probes.h"
#include "game/engine/frame_textures.h"
#include "game/engine/hook_record.h"
#include "game/engine/object_types.h"
#include "game/engine/overlays.h"
#include "game/engine/perspective.h"
#include "game/engine/probe_calls.h"
#include "game/engine/probe_contacts.h"
#include "game/engine/probe_pushout.h"
#include "game/engine/progress.h"
#include "game/engine/stage_light.h"
#include "game/engine/terrain_probes.h"
#include "game/engine/terrain_scans.h"
#include "game/engine/terrain_steps.h"
#include "game/engine/texture_blocks.h"
#include "game/engine/tile_access.h"
#include "game/engine/tile_dispatch.h"
#include "game/engine/view.h"
#include "game/engine/view_limits.h"
#include "game/engine/visibility.h"
#include "kestro/sections.h"

#define GAME_ENGINE_FUNCTIONS(X)              \
    GAME_ENGINE_COLLISION_BODIES_FUNCTIONS(X) \
    GAME_ENGINE_FLOOR_PROBES_FUNCTIONS(X)     \
    GAME_ENGINE_FRAME_TEXTURES_FUNCTIONS(X)   \
    GAME_ENGINE_HOOK_RECORD_FUNCTIONS(X)      \
    GAME_ENGINE_OBJECT_TYPES_FUNCTIONS(X)     \
    GAME_ENGINE_OVERLAYS_FUNCTIONS(X)         \
    GAME_ENGINE_PERSPECTIVE_FUNCTIONS(X)      \
    GAME_ENGINE_PROBE_CALLS_FUNCTIONS(X)      \
    GAME_ENGINE_PROBE_CONTACTS_FUNCTIONS(X)   \
    GAME_ENGINE_PROBE_PUSHOUT_FUNCTIONS(X)    \
    GAME_ENGINE_PROGRESS_FUNCTIONS(X)         \
    GAME_ENGINE_STAGE_LIGHT_FUNCTIONS(X)      \
    GAME_ENGINE_TERRAIN_PROBES_FUNCTIONS(X)   \
    GAME_ENGINE_TERRAIN_SCANS_FUNCTIONS(X)    \
    GAME_ENGINE_TERRAIN_STEPS_FUNCTIONS(X)    \
    GAME_ENGINE_TEXTURE_BLOCKS_FUNCTIONS(X)   \
    GAME_ENGINE_TILE_ACCESS_FUNCTIONS(X)      \
    GAME_ENGINE_TILE_DISPATCH_FUNCTIONS(X)    \
    GAME_ENGINE_VIEW_FUNCTIONS(X)             \
    GAME_ENGINE_VIEW_LIMITS_FUNCTIONS(X)      \
    GAME_ENGINE_VISIBILITY_FUNCTIONS(X)

namespace game::engine {

// The engine's rows of section 0's function table.
std::span<const kestro::SectionFunc> section0_functions();

}  // namespace game::engine
