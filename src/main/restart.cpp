#include "restart.h"

#include <atomic>
#include <cstdio>

#include "kestro/runtime_state.h"
#include "platform/process.h"

namespace velmoran::restart {

namespace {
std::atomic<bool> g_restart_requested{false};
std::atomic<bool> g_restart_done{false};
} // namespace

void install(int argc, char** argv, const OfferRestart& offer) {
    platform::save_command_line(argc, argv);
    if (offer) offer([] { request(); });
}

void request() {
    g_restart_requested.store(true);
    kestro::request_quit();
}

void restart_if_requested() {
    if (!g_restart_requested.load()) return;
    // Main's shutdown and the crash handler's quiet exit may both get here.
    if (g_restart_done.exchange(true)) return;

    const std::string exe = platform::executable_path();
    if (exe.empty()) {
        std::fprintf(stderr, "Restart: couldn't find the game's exe\n");
        return;
    }
    std::vector<std::string> args = platform::saved_command_line();
    if (args.empty()) args.push_back(exe);
    const int err = platform::spawn_detached(exe, args);
    if (err != 0) std::fprintf(stderr, "Restart: couldn't start the game again (error %lu)\n", static_cast<unsigned long>(err));
}

} // namespace velmoran::restart
