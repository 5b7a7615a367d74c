#pragma once
// Every written function of the game's core (boot, main loop, system threads
// and core library), for the section tables. Each unit's list joins here.
#include <span>

#include "game/core/angles.h"
#include "game/core/audio_manager.h"
#include "game/core/boot.h"
#include "game/core/controller.h"
#include "game/core/display.h"
#include "game/core/eeprom.h"
#include "game/core/events.h"
#include "game/core/fault.h"
#include "game/core/graphics.h"
#include "game/core/heap.h"
#include "game/core/input.h"
#include "game/core/layers.h"
#include "game/core/loader.h"
#include "game/core/main_loop.h"
#include "game/core/map_descriptors.h"
#include "game/core/memory.h"
#include "game/core/overlay.h"
#include "game/core/play_modes.h"
#include "game/core/save.h"
#include "game/core/scenes.h"
#include "game/core/scheduler.h"
#include "game/core/serial.h"
#include "game/core/splines.h"
#include "game/core/stages.h"
#include "game/core/table_objects.h"
#include "game/core/tile_images.h"
#include "game/core/tilemaps.h"
#include "game/core/view.h"
#include "game/core/view_shake.h"
#include "kestro/sections.h"

#define GAME_CORE_FUNCTIONS(X)             \
    GAME_CORE_BOOT_FUNCTIONS(X)            \
    GAME_CORE_MAIN_LOOP_FUNCTIONS(X)       \
    GAME_CORE_SCENES_FUNCTIONS(X)          \
    GAME_CORE_PLAY_MODES_FUNCTIONS(X)      \
    GAME_CORE_STAGES_FUNCTIONS(X)          \
    GAME_CORE_MAP_DESCRIPTORS_FUNCTIONS(X) \
    GAME_CORE_TILEMAPS_FUNCTIONS(X)        \
    GAME_CORE_TILE_IMAGES_FUNCTIONS(X)     \
    GAME_CORE_LAYERS_FUNCTIONS(X)          \
    GAME_CORE_TABLE_OBJECTS_FUNCTIONS(X)   \
    GAME_CORE_SCHEDULER_FUNCTIONS(X)       \
    GAME_CORE_GRAPHICS_FUNCTIONS(X)        \
    GAME_CORE_DISPLAY_FUNCTIONS(X)         \
    GAME_CORE_EVENTS_FUNCTIONS(X)          \
    GAME_CORE_AUDIO_MANAGER_FUNCTIONS(X)   \
    GAME_CORE_FAULT_FUNCTIONS(X)           \
    GAME_CORE_CONTROLLER_FUNCTIONS(X)      \
    GAME_CORE_SERIAL_FUNCTIONS(X)          \
    GAME_CORE_INPUT_FUNCTIONS(X)           \
    GAME_CORE_LOADER_FUNCTIONS(X)          \
    GAME_CORE_OVERLAY_FUNCTIONS(X)         \
    GAME_CORE_HEAP_FUNCTIONS(X)            \
    GAME_CORE_MEMORY_FUNCTIONS(X)          \
    GAME_CORE_ANGLES_FUNCTIONS(X)          \
    GAME_CORE_SPLINES_FUNCTIONS(X)         \
    GAME_CORE_VIEW_FUNCTIONS(X)            \
    GAME_CORE_VIEW_SHAKE_FUNCTIONS(X)      \
    GAME_CORE_SAVE_FUNCTIONS(X)            \
    GAME_CORE_EEPROM_FUNCTIONS(X)

namespace game::core {

// The core's rows of section 0's function table.
std::span<const kestro::SectionFunc> section0_functions();

}  // namespace game::core
