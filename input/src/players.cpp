#include "input/players.h"

#include <atomic>

#include "input/controller_identity.h"

namespace kestroinput {

namespace {
std::atomic<bool> single_player_only{false};
std::atomic<std::uint64_t> active_player_count{0};
} // namespace

bool is_single_player_only() { return single_player_only.load(); }

void set_single_player_only(bool on) {
    if (!on && single_player_only.load()) apply_deferred_controllers();
    single_player_only.store(on);
}

std::uint64_t get_active_player_count() { return active_player_count.load(); }
void set_active_player_count(std::uint64_t count) { active_player_count.store(count); }

} // namespace kestroinput
