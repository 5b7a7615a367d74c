#include "restart.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "kestro/runtime_state.h"
#include "platform/process.h"

namespace velmoran::restart {

namespace {

std::atomic<bool> g_restart_requested{false};
std::atomic<bool> g_restart_done{false};

// Built while the program runs normally, because the restart may have to be
// carried out from the fault handler, where nothing can be allocated.
std::mutex g_prepare_mutex;
std::atomic<platform::PreparedSpawn*> g_prepared{nullptr};
std::atomic<bool> g_exe_missing{false};

void prepare() {
    std::lock_guard lock(g_prepare_mutex);
    const std::string exe = platform::executable_path();
    if (exe.empty()) {
        g_exe_missing.store(true);
        return;
    }
    std::vector<std::string> args = platform::saved_command_line();
    if (args.empty()) args.push_back(exe);
    g_exe_missing.store(false);
    // Never freed once published: the fault handler may use it while the
    // process is ending. Only a second install (start-up only) replaces it.
    delete g_prepared.exchange(new platform::PreparedSpawn(exe, std::move(args)));
}

}  // namespace

void install(int argc, char** argv, const OfferRestart& offer) {
    platform::save_command_line(argc, argv);
    prepare();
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

    if (!g_prepared.load() && !g_exe_missing.load()) prepare();
    const platform::PreparedSpawn* spawn = g_prepared.load();
    if (!spawn) {
        std::fprintf(stderr, "Restart: couldn't find the game's exe\n");
        return;
    }
    if (const int err = spawn->spawn())
        std::fprintf(stderr, "Restart: couldn't start the game again (error %lu)\n", static_cast<unsigned long>(err));
}

}  // namespace velmoran::restart
