#include "kestro/mod_loader.h"

#include <atomic>
#include <cstdio>

#include "kestro/guest_memory.h"

namespace kestro {

namespace {
std::atomic<std::uint32_t> g_mod_heap_start{0};
std::atomic<std::uint32_t> g_mod_heap_size{0};
}  // namespace

std::vector<ModLoadErrorDetails> load_mods(ModContext&, const GameEntry&, const std::string&, std::uint8_t*, std::uint32_t,
                                           std::uint32_t& used_bytes) {
    // No mod can be opened yet, so there is nothing to load.
    used_bytes = 0;
    return {};
}

void init_mod_heap(std::uint8_t*, std::uint32_t start) {
    const std::uint32_t aligned = (start + 15u) & ~15u;
    const std::uint32_t size = static_cast<std::uint32_t>(kGuestWindow) - (aligned - kGuestBase);
    std::printf("Initializing kestro heap at offset 0x%08X with size 0x%08X\n", aligned - kGuestBase, size);
    g_mod_heap_start.store(aligned, std::memory_order_release);
    g_mod_heap_size.store(size, std::memory_order_release);
}

std::uint32_t mod_heap_start() { return g_mod_heap_start.load(std::memory_order_acquire); }
std::uint32_t mod_heap_size() { return g_mod_heap_size.load(std::memory_order_acquire); }

void register_mod_exports() {
    // Nothing to export until the mod heap and the mod API exist.
}

}  // namespace kestro
