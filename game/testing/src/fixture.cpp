#include "game/testing/fixture.h"

#include <array>
#include <cstdio>
#include <ostream>

#include "game/core/fault.h"
#include "kestro/os_bridges.h"
#include "platform/access_guard.h"
#include "platform/virtual_memory.h"
#include "tidewright/os_records.h"
#include "tidewright/threads.h"

namespace game::testing {

namespace {

// Native functions are plain pointers, so each fake is reached through one of
// a fixed set of trampolines that forwards to the fake in its slot.
constexpr int kTrampolines = 128;
std::array<FakeBase*, kTrampolines> g_fake_in_slot{};

template <int I>
void trampoline(std::uint8_t* rdram, kestro::GuestCpuContext* ctx) {
    g_fake_in_slot[I]->handle(rdram, ctx);
}

template <int... I>
constexpr std::array<kestro::TranslatedFunc*, kTrampolines> make_trampolines(std::integer_sequence<int, I...>) {
    return {&trampoline<I>...};
}
constexpr auto kTrampolineFuncs = make_trampolines(std::make_integer_sequence<int, kTrampolines>{});

int claim_slot(FakeBase* fake) {
    for (int i = 0; i < kTrampolines; ++i) {
        if (!g_fake_in_slot[i]) {
            g_fake_in_slot[i] = fake;
            return i;
        }
    }
    return -1;
}

class RawFake : public FakeBase {
public:
    explicit RawFake(std::function<void(Guest&)> body) : body_(std::move(body)) {}
    void handle(std::uint8_t* rdram, kestro::GuestCpuContext* ctx) override {
        Guest g(rdram, ctx);
        body_(g);
    }

private:
    std::function<void(Guest&)> body_;
};

struct CheckedRun {
    const std::function<void(kestro::TranslatedFunc*)>* body;
    kestro::TranslatedFunc* fn;
};

void run_body(void* context) {
    auto* run = static_cast<CheckedRun*>(context);
    (*run->body)(run->fn);
}

}  // namespace

void PrintTo(const AssertCall& call, std::ostream* os) {
    char text[64];
    std::snprintf(text, sizeof text, "{file 0x%08X, line %d}", call.file, call.line);
    *os << text;
}

std::string hex(u32 value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

std::vector<u32> unregistered(std::span<const kestro::SectionFunc> rows, std::initializer_list<u32> vrams) {
    std::vector<u32> missing;
    for (const u32 vram : vrams) {
        bool found = false;
        for (const kestro::SectionFunc& r : rows) found = found || (kMainSegmentVram + r.offset == vram && r.size != 0);
        if (!found) missing.push_back(vram);
    }
    return missing;
}

GuestFixture::GuestFixture() : rdram_(kestro::reserve_guest_memory()), guest_(rdram_, &ctx_) {
    kestro::init_context(ctx_);
    kestro::set_reg_u32(ctx_, kestro::kSp, kStackPointer);
    if (!rdram_) {
        ADD_FAILURE() << "guest memory could not be reserved";
        return;
    }
    const std::size_t window = kWindowEnd - kWindowStart;
    std::uint8_t* low = rdram_ + kestro::guest_offset(kWindowStart);
    platform::commit_read_write(rdram_, kestro::kGuestWindow);
    platform::discard_contents(low, window);
    // Checked mode: the rest of the read-write window becomes inaccessible, so
    // a stray access faults like a null one does (guest 0 lies outside the
    // window anyway).
    platform::protect_no_access(low + window, kestro::kGuestWindow - window - kestro::guest_offset(kWindowStart));
    kestro::g_function_map.clear();

    auto stand_in = std::make_unique<Fake<void(GuestAddr, s32)>>();
    assert_stand_in_ = stand_in.get();
    install(core::fn::game_assert_fail.vram, std::move(stand_in));
}

GuestFixture::~GuestFixture() {
    const std::vector<AssertCall> unchecked = take_asserts();
    if (!unchecked.empty()) {
        std::string text = "the game asserted and the test did not check it:";
        for (const AssertCall& call : unchecked) text += " " + ::testing::PrintToString(call);
        ADD_FAILURE() << text;
    }
    kestro::g_function_map.clear();
    for (int slot : trampolines_) g_fake_in_slot[slot] = nullptr;
    if (rdram_) platform::commit_read_write(rdram_, kestro::kGuestWindow);
}

void GuestFixture::plant_bytes(GuestAddr addr, std::initializer_list<u8> bytes) {
    plant_bytes(addr, std::span<const u8>(bytes.begin(), bytes.size()));
}

void GuestFixture::plant_bytes(GuestAddr addr, std::span<const u8> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) kestro::write_u8(rdram_, addr + static_cast<u32>(i), bytes[i]);
}

void GuestFixture::plant_string(GuestAddr addr, std::string_view text) {
    plant_bytes(addr, std::span<const u8>(reinterpret_cast<const u8*>(text.data()), text.size()));
    kestro::write_u8(rdram_, addr + static_cast<u32>(text.size()), 0);
}

std::vector<u8> GuestFixture::bytes(GuestAddr addr, u32 count) {
    std::vector<u8> out(count);
    for (u32 i = 0; i < count; ++i) out[i] = kestro::read_u8(rdram_, addr + i);
    return out;
}

std::vector<u32> GuestFixture::queue_messages(GuestAddr queue) {
    std::vector<u32> out;
    const tidewright::GuestMessageQueue q(rdram_, queue);
    const s32 count = q.valid_count();
    const s32 first = q.first();
    const s32 capacity = q.capacity();
    const GuestAddr slots = q.messages();
    for (s32 i = 0; i < count && capacity > 0; ++i)
        out.push_back(kestro::read_u32(rdram_, slots + 4 * static_cast<u32>((first + i) % capacity)));
    return out;
}

void GuestFixture::enter(std::span<const kestro::SectionFunc> rows, GuestAddr section_vram) {
    for (const kestro::SectionFunc& row : rows) {
        const GuestAddr vram = section_vram + row.offset;
        if (vram == core::fn::game_assert_fail.vram && assert_stand_in_ != nullptr) continue;  // the stand-in stays
        kestro::set_function_at_vram(vram, row.func);
    }
}

void GuestFixture::enter_game_assert() {
    assert_stand_in_ = nullptr;
    kestro::set_function_at_vram(core::fn::game_assert_fail.vram, &core::func_80071380);
}

void GuestFixture::enter_os_bridges() {
    // The test's thread stands in for the runtime's Game Start Thread, which
    // stores console messages directly instead of posting them.
    tidewright::mark_game_thread();
    for (const kestro::OsBridge& bridge : kestro::os_bridges()) kestro::set_function_at_vram(bridge.vram, bridge.func);
}

void GuestFixture::fake_raw(u32 vram, std::function<void(Guest&)> body) {
    install(vram, std::make_unique<RawFake>(std::move(body)));
}

void GuestFixture::install(u32 vram, std::unique_ptr<FakeBase> fake) {
    const int slot = claim_slot(fake.get());
    if (slot < 0) {
        ADD_FAILURE() << "too many fakes in one test (at most " << kTrampolines << ")";
        return;
    }
    trampolines_.push_back(slot);
    kestro::set_function_at_vram(vram, kTrampolineFuncs[static_cast<std::size_t>(slot)]);
    fakes_.push_back(std::move(fake));
}

void GuestFixture::run_checked(u32 vram, const std::function<void(kestro::TranslatedFunc*)>& body, bool fail_on_fault) {
    last_fault_.reset();
    kestro::TranslatedFunc* fn = kestro::find_function(vram);
    if (!fn) {
        char text[80];
        std::snprintf(text, sizeof text, "no function is entered at vram 0x%08X", vram);
        ADD_FAILURE() << text;
        return;
    }
    kestro::set_reg_u32(ctx_, kestro::kSp, kStackPointer);
    CheckedRun run{&body, fn};
    platform::AccessFault fault{};
    if (platform::run_catching_access_faults(run_body, &run, rdram_, kestro::kGuestReservation, &fault)) return;
    const auto addr = static_cast<GuestAddr>(fault.address - reinterpret_cast<std::uintptr_t>(rdram_) + kestro::kGuestBase);
    last_fault_ = GuestFault{addr, fault.write};
    // The abandoned call may have left its frames on the guest stack.
    kestro::set_reg_u32(ctx_, kestro::kSp, kStackPointer);
    if (fail_on_fault) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "checked access: %s guest address 0x%08X, outside the test window 0x%08X-0x%08X, "
                      "while running the function at 0x%08X",
                      fault.write ? "write to" : "read of", addr, kWindowStart, kWindowEnd - 1, vram);
        ADD_FAILURE() << text;
    }
}

std::vector<AssertCall> GuestFixture::take_asserts() {
    std::vector<AssertCall> out;
    if (!assert_stand_in_) return out;
    const auto& calls = assert_stand_in_->calls();
    for (std::size_t i = asserts_taken_; i < calls.size(); ++i)
        out.push_back({std::get<0>(calls[i]), std::get<1>(calls[i])});
    asserts_taken_ = calls.size();
    return out;
}

}  // namespace game::testing
