#pragma once
// Process-wide objects that tie the runtime's threads together: the start
// state through which the launcher releases the Game Start Thread, the exit
// flag that every runtime loop polls, the exit semaphore that wakes the Gfx
// Thread for shutdown, the current game, the registered games, the mod context
// and the runtime's mutexes.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "kestro/game_entry.h"
#include "kestro/mod_context.h"
#include "platform/semaphore_handle.h"

namespace kestro {

enum class StartState : std::int32_t { Waiting = 0, StartRequested = 1, QuitBeforeStart = 2 };

// Lock order where two are held: current_game_mutex, then mod_context_mutex.
// games_mutex is never held together with another.
struct RuntimeState {
    std::mutex games_mutex;         // guards games
    std::mutex current_game_mutex;  // guards current_game_id and current_game_mode_id
    std::mutex mod_context_mutex;   // guards mod_context

    // Registered games by game id. Written only before the runtime starts its
    // threads, so the boot may read it without the mutex.
    std::map<std::string, GameEntry> games;
    // Game ids whose stored ROM passed its check when the runtime started. Filled
    // once before any other thread reads it; read without a lock.
    std::set<std::string> valid_rom_games;

    ModContext mod_context;

    std::string current_game_mode_id;
    std::optional<std::string> current_game_id;

    std::atomic<std::int32_t> start_state{0};
    std::atomic<std::uint8_t> exit_flag{0};
    // Held by handle so that this header, included nearly everywhere, does
    // not pull in the semaphore's own.
    platform::SemaphoreHandle exit_semaphore{0};
};

RuntimeState& runtime_state();

// Stores the game and game mode to start and releases the Game Start Thread.
void start_game(const std::string& game_id, const std::string& game_mode_id);
// Asks every runtime loop to end; before a start it also releases the Game Start Thread.
void request_quit();
bool is_game_started();
// The current game id; asking while none is set throws std::runtime_error.
std::string get_current_game_id();
// Blocks until the start state leaves Waiting and returns the new state.
StartState wait_for_start();
// Puts the start state back to Waiting (after a failed start), so the launcher can start again.
void reset_start_state();

inline bool exit_requested() { return (runtime_state().exit_flag.load(std::memory_order_acquire) & 1u) != 0; }

}  // namespace kestro
