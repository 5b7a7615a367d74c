#include "tidewright/testing/test_game.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "kestro/abi.h"
#include "kestro/guest_memory.h"
#include "kestro/sections.h"
#include "platform/clock.h"
#include "platform/semaphore.h"
#include "tidewright/idle_loop.h"
#include "tidewright/message_queue.h"
#include "tidewright/run_queue.h"
#include "tidewright/threads.h"

namespace testgame {

using namespace kestro;

namespace {

TestGame* g_game = nullptr;

constexpr std::uint32_t kSectionRom = 0x1000;
constexpr std::uint32_t kSectionSize = 0x12000;
constexpr std::int64_t kParkTimeoutMicros = 120'000'000;
constexpr std::uint64_t kCleanerTimeoutNs = 120'000'000'000ull;

void register_test_section();

}  // namespace

void entry(std::uint8_t* rdram, GuestCpuContext* ctx) {
    TestGame& game = *g_game;
    game.live_.fetch_add(1);
    Guest guest(game, rdram, ctx);
    guest.in_game_code = false;
    guest.enter();
    try {
        game.bodies_.at(reg_u32(*ctx, kA0))(guest);
    } catch (...) {
        if (guest.in_game_code) guest.leave();
        game.live_.fetch_sub(1);
        game.live_.notify_all();
        throw;
    }
    if (guest.in_game_code) guest.leave();
    game.live_.fetch_sub(1);
    game.live_.notify_all();
}

namespace {

SectionFunc g_funcs[] = {
    {entry, kEntryVram - kEntryVram, 0x100},
    {tidewright::os_create_thread_bridge, tidewright::kOsCreateThreadVram - kEntryVram, 0},
    {tidewright::os_start_thread_bridge, tidewright::kOsStartThreadVram - kEntryVram, 0},
    {tidewright::os_destroy_thread_bridge, tidewright::kOsDestroyThreadVram - kEntryVram, 0},
    {tidewright::os_set_thread_priority_bridge, tidewright::kOsSetThreadPriorityVram - kEntryVram, 0},
    {tidewright::os_get_thread_priority_bridge, tidewright::kOsGetThreadPriorityVram - kEntryVram, 0},
    {tidewright::os_get_thread_id_bridge, tidewright::kOsGetThreadIdVram - kEntryVram, 0},
    {tidewright::os_create_message_queue_bridge, tidewright::kOsCreateMessageQueueVram - kEntryVram, 0},
    {tidewright::os_send_message_bridge, tidewright::kOsSendMessageVram - kEntryVram, 0},
    {tidewright::os_jam_message_bridge, tidewright::kOsJamMessageVram - kEntryVram, 0},
    {tidewright::os_recv_message_bridge, tidewright::kOsRecvMessageVram - kEntryVram, 0},
};
SectionInfo g_section[] = {
    {kSectionRom, kEntryVram, kSectionSize, g_funcs, std::size(g_funcs), nullptr, 0, 0},
};
const std::uint32_t g_extra[4] = {0xFFFFFFFF, 0, 0, 0};

void register_test_section() {
    static std::once_flag once;
    std::call_once(once, [] {
        register_overlay_sections({g_section, 1, 1}, {g_extra, 1});
        init_overlays();
        load_overlays(kSectionRom, kEntryVram, kSectionSize);
        tidewright::start_thread_cleaner();
    });
}

}  // namespace

// --- Guest ---

std::uint32_t Guest::self() const { return tidewright::get_current_game_thread(); }

void Guest::log(const std::string& entry) { game_.log.push_back(entry); }

void Guest::enter() {
    const int n = game_.inside_.fetch_add(1) + 1;
    int seen = game_.max_inside_.load();
    while (n > seen && !game_.max_inside_.compare_exchange_weak(seen, n)) {
    }
    in_game_code = true;
    if (game_.widen_windows) std::this_thread::yield();
}

void Guest::leave() {
    in_game_code = false;
    game_.inside_.fetch_sub(1);
}

std::int32_t Guest::call(std::uint32_t vram, std::uint32_t a0, std::uint32_t a1, std::uint32_t a2, std::uint32_t a3) {
    // Keep the caller's registers: the body is one C++ function standing in
    // for game code, and its argument lives in a0.
    GuestCpuContext saved = *ctx_;
    set_reg_u32(*ctx_, kA0, a0);
    set_reg_u32(*ctx_, kA1, a1);
    set_reg_u32(*ctx_, kA2, a2);
    set_reg_u32(*ctx_, kA3, a3);
    leave();
    get_function(vram)(rdram_, ctx_);
    enter();
    const auto v0 = static_cast<std::int32_t>(ctx_->r[kV0]);
    *ctx_ = saved;
    return v0;
}

void Guest::create(int index, std::int32_t id, std::int32_t priority, int body) {
    const std::uint32_t thread = thread_record(index);
    game_.created_.push_back(thread);
    // The caller's registers stay as they were, as around call().
    GuestCpuContext saved = *ctx_;
    leave();
    kestro::abi::call_function<void>(get_function(tidewright::kOsCreateThreadVram), rdram_, ctx_, thread, id,
                                     std::uint32_t{kEntryVram}, static_cast<std::uint32_t>(body),
                                     kStackBase + 0x1000u * static_cast<std::uint32_t>(index + 1), priority);
    enter();
    *ctx_ = saved;
}

void Guest::start(int index) { call(tidewright::kOsStartThreadVram, thread_record(index)); }
void Guest::destroy(std::uint32_t thread) { call(tidewright::kOsDestroyThreadVram, thread); }
void Guest::set_priority(std::uint32_t thread, std::int32_t priority) {
    call(tidewright::kOsSetThreadPriorityVram, thread, static_cast<std::uint32_t>(priority));
}
std::int32_t Guest::get_priority(std::uint32_t thread) { return call(tidewright::kOsGetThreadPriorityVram, thread); }
std::int32_t Guest::get_id(std::uint32_t thread) { return call(tidewright::kOsGetThreadIdVram, thread); }

void Guest::create_queue(std::uint32_t queue, std::uint32_t messages, std::int32_t capacity) {
    call(tidewright::kOsCreateMessageQueueVram, queue, messages, static_cast<std::uint32_t>(capacity));
}
std::int32_t Guest::send(std::uint32_t queue, std::uint32_t message, bool block) {
    return call(tidewright::kOsSendMessageVram, queue, message, block ? 1 : 0);
}
std::int32_t Guest::jam(std::uint32_t queue, std::uint32_t message, bool block) {
    return call(tidewright::kOsJamMessageVram, queue, message, block ? 1 : 0);
}
std::int32_t Guest::receive(std::uint32_t queue, std::uint32_t message_address, bool block) {
    return call(tidewright::kOsRecvMessageVram, queue, message_address, block ? 1 : 0);
}
std::uint32_t Guest::receive_value(std::uint32_t queue) {
    const std::uint32_t slot = reg_u32(*ctx_, kSp) - 0x40;  // a local in the caller's frame
    write_u32(rdram_, slot, 0xDEADDEAD);
    receive(queue, slot, true);
    return read_u32(rdram_, slot);
}

void Guest::enter_idle_loop() {
    leave();
    game_.parked_->signal();
    tidewright::run_idle_thread_loop(rdram_);
}

void Guest::park() {
    tidewright::TideThreadContext* own = tidewright::thread_context(rdram_, self());
    leave();
    game_.parked_->signal();
    tidewright::wait_for_turn(*own);
    enter();
}

// --- TestGame ---

TestGame::TestGame() : rdram_(reserve_guest_memory()) {
    register_test_section();
    fill_guest(rdram_, kRecordBase, 0, kDataBase + kDataSize - kRecordBase);
    g_game = this;
}

TestGame::~TestGame() {
    if (!ended_) {
        // Threads may still run bodies that point at this game: nothing safe is left to do.
        std::fprintf(stderr, "test game left without end(): its scenario did not park\n");
        std::abort();
    }
    g_game = nullptr;
}

int TestGame::body(Body b) {
    bodies_.push_back(std::move(b));
    return static_cast<int>(bodies_.size() - 1);
}

void TestGame::create_from_test(int index, std::int32_t id, std::int32_t priority, int body) {
    const std::uint32_t thread = thread_record(index);
    created_.push_back(thread);
    tidewright::create_thread(rdram_, thread, id, kEntryVram, static_cast<std::uint32_t>(body),
                              kStackBase + 0x1000u * static_cast<std::uint32_t>(index + 1), priority);
}

void TestGame::boot(int index, std::int32_t id, std::int32_t priority, int body) {
    create_from_test(index, id, priority, body);
    tidewright::start_thread(rdram_, thread_record(index));
}

bool TestGame::wait_parked() { return parked_->wait(kParkTimeoutMicros); }

void TestGame::resume(int index) { tidewright::thread_context(rdram_, thread_record(index))->run->signal(); }

bool TestGame::end() {
    for (std::uint32_t thread : created_) tidewright::destroy_thread(rdram_, thread);
    for (int n = live_.load(); n != 0; n = live_.load()) live_.wait(n);
    ended_ = true;
    // Let the cleaner join them all, so no test leaves a finished thread unjoined.
    const std::uint64_t deadline = platform::monotonic_ns() + kCleanerTimeoutNs;
    while (tidewright::native_game_thread_count() != 0 && platform::monotonic_ns() < deadline) platform::sleep_ms(1);
    return tidewright::thread_queue_empty(rdram_, tidewright::kRunQueue) && tidewright::native_game_thread_count() == 0;
}

}  // namespace testgame
