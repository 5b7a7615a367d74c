#include "kestro/runtime_state.h"

#include <stdexcept>

namespace kestro {

RuntimeState& runtime_state() {
    // Built before main and never destroyed: the program ends without running
    // static destructors while threads may still hold these objects.
    static RuntimeState* state = new RuntimeState();
    return *state;
}

namespace {
const RuntimeState& g_force_early_construction = runtime_state();
}

void start_game(const std::string& game_id, const std::string& game_mode_id) {
    RuntimeState& s = runtime_state();
    {
        std::lock_guard lock(s.current_game_mutex);
        s.current_game_mode_id = game_mode_id;
        s.current_game_id = game_id;
        s.start_state.store(static_cast<std::int32_t>(StartState::StartRequested));
        s.start_state.notify_all();
        std::lock_guard mod_lock(s.mod_context_mutex);
        s.mod_context.set_latest_game_mode(game_mode_id);
    }
}

void request_quit() {
    RuntimeState& s = runtime_state();
    s.exit_flag.fetch_or(1u);
    std::int32_t expected = static_cast<std::int32_t>(StartState::Waiting);
    s.start_state.compare_exchange_strong(expected, static_cast<std::int32_t>(StartState::QuitBeforeStart));
    s.start_state.notify_all();
    std::lock_guard lock(s.current_game_mutex);
    s.current_game_id.reset();
}

bool is_game_started() { return runtime_state().start_state.load() != static_cast<std::int32_t>(StartState::Waiting); }

std::string get_current_game_id() {
    RuntimeState& s = runtime_state();
    std::lock_guard lock(s.current_game_mutex);
    if (!s.current_game_id) throw std::runtime_error("No game is running. Call kestro::start_game() first.");
    return *s.current_game_id;
}

StartState wait_for_start() {
    RuntimeState& s = runtime_state();
    s.start_state.wait(static_cast<std::int32_t>(StartState::Waiting));
    return static_cast<StartState>(s.start_state.load());
}

void reset_start_state() { runtime_state().start_state.store(static_cast<std::int32_t>(StartState::Waiting)); }

}  // namespace kestro
