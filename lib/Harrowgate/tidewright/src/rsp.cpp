#include "tidewright/rsp.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "kestro/guest_memory.h"
#include "tidewright/graphics_actions.h"

namespace tidewright {

namespace {

std::atomic<RspMicrocodeLookup> g_lookup{nullptr};

// Only the SP Task Thread runs tasks, one at a time, so DMEM has one user.
alignas(8) std::uint8_t g_dmem[kRspDmemSize];

// Written once before the runtime's threads report ready, read-only afterwards.
std::array<std::uint16_t, 512> g_reciprocal{};
std::array<std::uint16_t, 512> g_inverse_sqrt{};

// The smallest r with r * r >= n.
std::uint64_t ceil_sqrt(std::uint64_t n) {
    auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(n)));
    while (r * r < n) ++r;
    while (r > 0 && (r - 1) * (r - 1) >= n) --r;
    return r;
}

// The 16 stored bits of 1 / (1 + k/512), the leading 1 of the 17-bit value implicit.
std::uint16_t reciprocal_entry(std::uint32_t k) {
    if (k == 0) return 0xFFFF;
    const std::uint64_t value = (((1ull << 34) / (512 + k)) + 1) >> 8;
    return static_cast<std::uint16_t>(value);
}

// Entry i covers the mantissa 512 + i, with odd entries for an odd exponent
// (half the input): the smallest b >= 2^17 with a * (b + 1)^2 >= 2^44.
std::uint16_t inverse_sqrt_entry(std::uint32_t i) {
    const std::uint64_t a = (512u + i) >> (i & 1u);
    const std::uint64_t bound = ((1ull << 44) + a - 1) / a;  // (b + 1)^2 must reach it
    std::uint64_t b = ceil_sqrt(bound) - 1;
    if (b < (1ull << 17)) b = 1ull << 17;
    return static_cast<std::uint16_t>(b >> 1);
}

const RspCallbacks kDefaultCallbacks{rsp_init_tables, run_rsp_task};

}  // namespace

const RspCallbacks& default_rsp_callbacks() { return kDefaultCallbacks; }

std::optional<GuestTask> task_record_at(std::uint8_t* rdram, std::uint32_t task) {
    if (!kestro::guest_range_ok(task, GuestTask::kSize) || (task & 3u) != 0) return std::nullopt;
    return GuestTask(rdram, task);
}

void set_rsp_microcode_lookup(RspMicrocodeLookup lookup) { g_lookup.store(lookup); }

void rsp_init_tables() {
    for (std::uint32_t i = 0; i < 512; ++i) {
        g_reciprocal[i] = reciprocal_entry(i);
        g_inverse_sqrt[i] = inverse_sqrt_entry(i);
    }
}

bool run_rsp_task(std::uint8_t* rdram, std::uint32_t task) {
    const std::optional<GuestTask> record = task_record_at(rdram, task);
    if (!record) {
        std::fprintf(stderr, "[WARN] RSP task record at 0x%08X is not word-aligned inside guest memory\n", task);
        return false;
    }
    const OSTask copy = copy_task(*record);
    const RspMicrocodeLookup lookup = g_lookup.load();
    RspUcodeFunc* ucode = lookup ? lookup(&copy) : nullptr;
    if (ucode == nullptr) {
        std::fprintf(stderr, "No registered RSP ucode for %u (returned `nullptr`)\n", copy.type());
        return false;
    }

    // The mask keeps the data inside the guest window whatever the game wrote.
    static_assert(kRspDataAddressMask + kRspDmemDataSize <= kestro::kGuestWindow);
    const std::uint32_t data = copy.ucode_data() & kRspDataAddressMask;
    // Both sides keep guest memory's word layout, so whole words copy as they are.
    static_assert(kRspDmemTaskOffset + sizeof copy.words == kRspDmemSize);
    std::memcpy(g_dmem + kRspDmemTaskOffset, copy.words.data(), sizeof copy.words);
    std::memcpy(g_dmem, rdram + data, kRspDmemDataSize);

    const std::uint32_t exit_reason = ucode(rdram, copy.ucode());
    if (exit_reason != kRspExitBroke) {
        std::fprintf(stderr, "RSP ucode %u exited unexpectedly. exit_reason: %i\n", copy.type(),
                     static_cast<int>(exit_reason));
        return false;
    }
    return true;
}

std::uint8_t* rsp_dmem() { return g_dmem; }

const std::array<std::uint16_t, 512>& rsp_reciprocal_table() { return g_reciprocal; }
const std::array<std::uint16_t, 512>& rsp_inverse_sqrt_table() { return g_inverse_sqrt; }

}  // namespace tidewright
