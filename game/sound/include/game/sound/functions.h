#pragma once
// Every written function of the sound layer, for the section tables. Each
// unit's list joins here.
#include <span>

#include "game/sound/command_queue.h"
#include "game/sound/events.h"
#include "game/sound/handles.h"
#include "game/sound/lifecycle.h"
#include "game/sound/music_commands.h"
#include "game/sound/music_slots.h"
#include "game/sound/requests.h"
#include "game/sound/tracked.h"
#include "kestro/sections.h"

#define GAME_SOUND_FUNCTIONS(X)           \
    GAME_SOUND_COMMAND_QUEUE_FUNCTIONS(X) \
    GAME_SOUND_EVENTS_FUNCTIONS(X)        \
    GAME_SOUND_HANDLES_FUNCTIONS(X)       \
    GAME_SOUND_LIFECYCLE_FUNCTIONS(X)     \
    GAME_SOUND_MUSIC_COMMANDS_FUNCTIONS(X) \
    GAME_SOUND_MUSIC_SLOTS_FUNCTIONS(X)   \
    GAME_SOUND_REQUESTS_FUNCTIONS(X)      \
    GAME_SOUND_TRACKED_FUNCTIONS(X)

namespace game::sound {

// The sound layer's rows of section 0's function table.
std::span<const kestro::SectionFunc> section0_functions();

}  // namespace game::sound
