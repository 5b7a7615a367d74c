#include <atomic>
#include <stdexcept>

#include "platform/threads.h"
#include "tidewright/threads.h"

namespace tidewright {

namespace {
std::atomic<void (*)(std::string&, GuestThread)> g_get_game_thread_name{nullptr};
constexpr std::uint32_t kHighestPriorityClass = 4;
}  // namespace

void set_thread_callbacks(const ThreadCallbacks& callbacks) {
    g_get_game_thread_name.store(callbacks.get_game_thread_name, std::memory_order_release);
}

std::string make_game_thread_name(std::uint8_t* rdram, std::uint32_t thread) {
    if (auto* get_name = g_get_game_thread_name.load(std::memory_order_acquire)) {
        std::string name;
        get_name(name, GuestThread(rdram, thread));
        return name;
    }
    return "Game Thread " + std::to_string(GuestThread(rdram, thread).id());
}

void set_native_thread_name(const std::string& name) { platform::set_current_thread_name(name); }

void check_thread_priority(std::uint32_t priority_class) {
    if (priority_class > kHighestPriorityClass) throw std::runtime_error("Invalid thread priority!");
}

}  // namespace tidewright
