#pragma once
// Every written function of the game's audio engine, for the section tables.
// Each unit's list joins here.
#include <span>

#include "game/audio/async_loads.h"
#include "game/audio/caches.h"
#include "game/audio/channel_script.h"
#include "game/audio/command_ring.h"
#include "game/audio/commands.h"
#include "game/audio/config.h"
#include "game/audio/driver.h"
#include "game/audio/fades.h"
#include "game/audio/fonts.h"
#include "game/audio/frame.h"
#include "game/audio/loading.h"
#include "game/audio/players.h"
#include "game/audio/pools.h"
#include "game/audio/reset.h"
#include "game/audio/reverb.h"
#include "game/audio/sample_cache.h"
#include "game/audio/sample_dma.h"
#include "game/audio/scripts.h"
#include "game/audio/sequence_tick.h"
#include "game/audio/slow_loads.h"
#include "game/audio/synthesis.h"
#include "game/audio/tables.h"
#include "game/audio/writers.h"
#include "kestro/sections.h"

#define GAME_AUDIO_FUNCTIONS(X)           \
    GAME_AUDIO_SYNTHESIS_FUNCTIONS(X)     \
    GAME_AUDIO_WRITERS_FUNCTIONS(X)       \
    GAME_AUDIO_CACHES_FUNCTIONS(X)        \
    GAME_AUDIO_POOLS_FUNCTIONS(X)         \
    GAME_AUDIO_RESET_FUNCTIONS(X)         \
    GAME_AUDIO_CONFIG_FUNCTIONS(X)        \
    GAME_AUDIO_TABLES_FUNCTIONS(X)        \
    GAME_AUDIO_LOADING_FUNCTIONS(X)       \
    GAME_AUDIO_SAMPLE_DMA_FUNCTIONS(X)    \
    GAME_AUDIO_SAMPLE_CACHE_FUNCTIONS(X)  \
    GAME_AUDIO_FONTS_FUNCTIONS(X)         \
    GAME_AUDIO_ASYNC_LOADS_FUNCTIONS(X)   \
    GAME_AUDIO_SLOW_LOADS_FUNCTIONS(X)    \
    GAME_AUDIO_FADES_FUNCTIONS(X)         \
    GAME_AUDIO_PLAYERS_FUNCTIONS(X)       \
    GAME_AUDIO_SCRIPTS_FUNCTIONS(X)       \
    GAME_AUDIO_SEQUENCE_TICK_FUNCTIONS(X) \
    GAME_AUDIO_CHANNEL_SCRIPT_FUNCTIONS(X) \
    GAME_AUDIO_DRIVER_FUNCTIONS(X)        \
    GAME_AUDIO_FRAME_FUNCTIONS(X)         \
    GAME_AUDIO_COMMANDS_FUNCTIONS(X)      \
    GAME_AUDIO_COMMAND_RING_FUNCTIONS(X)  \
    GAME_AUDIO_REVERB_FUNCTIONS(X)

namespace game::audio {

// The audio engine's rows of section 0's function table.
std::span<const kestro::SectionFunc> section0_functions();

}  // namespace game::audio
