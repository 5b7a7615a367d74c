#pragma once
// Restarting the program: some settings only take effect in a new process, so
// a restart is a normal quit followed by starting the same executable again
// with the same command line, in the folder the program had made current.
#include <functional>

namespace velmoran::restart {

// Receives the restart action; the UI offers its restart buttons while it
// holds one (kestroui::set_restart_game_callback).
using OfferRestart = std::function<void(std::function<void()>)>;

// Saves the command line for the new process and hands the restart action to
// `offer`, when given.
void install(int argc, char** argv, const OfferRestart& offer = {});

// The restart action: marks a restart as wanted and asks the runtime to quit.
void request();

// Starts the new process if a restart was asked for; at most once per run.
// Problems are reported on standard error only.
void restart_if_requested();

}  // namespace velmoran::restart
