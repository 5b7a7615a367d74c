#pragma once
// Testing translated game code without a ROM: a small guest-memory world per
// test, recording fakes at the vrams of the callees a test does not exercise,
// calls by vram through the function lookup, a checked-access mode, and a
// stand-in for the game's fatal assertion.
//
//   struct HeapTest : testing::Test {
//       game::testing::GuestFixture fx;
//       HeapTest() { fx.enter(game::core::section0_functions()); }
//   };
//   TEST_F(HeapTest, ...) {
//       fx.call(fn::heap_init);
//       auto& find = fx.fake(engine::fn::object_type_table_find).returns(0x800A1090);
//       EXPECT_EQ(fx.call(fn::heap_alloc_low, 1), 0x802078C0u);
//   }
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/guest.h"
#include "game/memory_map.h"
#include "kestro/sections.h"

namespace game::testing {

// A guest access that checked mode stopped.
struct GuestFault {
    GuestAddr addr;
    bool write;
};

// One call of the fatal assertion: the guest address of the ROM file-name
// string and the line number.
struct AssertCall {
    GuestAddr file;
    s32 line;
    bool operator==(const AssertCall&) const = default;
};
void PrintTo(const AssertCall& call, std::ostream* os);

// A guest word in upper-case hex without a prefix ("800F7EA0"), for the logs
// that tests compare.
std::string hex(u32 value);
// The vrams of `vrams` that have no row of a non-zero size in the section-0
// rows (empty when every function is registered).
std::vector<u32> unregistered(std::span<const kestro::SectionFunc> rows, std::initializer_list<u32> vrams);

class FakeBase {
public:
    virtual ~FakeBase() = default;
    virtual void handle(std::uint8_t* rdram, kestro::GuestCpuContext* ctx) = 0;
};

template <class Sig>
class Fake;

// A recording fake for a game function with signature R(A...): it keeps the
// arguments of every call as the callee would have read them from the
// registers and the stack, and answers with `returns` or runs `will`.
template <class R, class... A>
class Fake<R(A...)> : public FakeBase {
public:
    using Args = std::tuple<A...>;

    const std::vector<Args>& calls() const { return calls_; }
    std::size_t call_count() const { return calls_.size(); }

    Fake& will(std::function<R(Guest&, A...)> body) {
        body_ = std::move(body);
        return *this;
    }
    template <class T = R>
    requires(!std::is_void_v<T>) Fake& returns(T value) {
        body_ = [value](Guest&, A...) -> R { return value; };
        return *this;
    }

    void handle(std::uint8_t* rdram, kestro::GuestCpuContext* ctx) override {
        abi::dispatch<R, A...>(
            [this](Guest& g, A... args) -> R {
                calls_.emplace_back(args...);
                if (body_) return body_(g, args...);
                if constexpr (!std::is_void_v<R>) return R{};
            },
            rdram, ctx);
    }

private:
    std::vector<Args> calls_;
    std::function<R(Guest&, A...)> body_;
};

class GuestFixture {
public:
    // What checked mode lets the code under test touch: the 8 MB the game sees.
    static constexpr GuestAddr kWindowStart = kRdramStart;
    static constexpr GuestAddr kWindowEnd = kRdramEnd;
    // The stack pointer every call starts with (16 bytes of home area above it
    // belong to the caller, as the convention asks).
    static constexpr GuestAddr kStackPointer = 0x807FFF00u;

    // Zeroed guest memory, an empty function map, a fresh register context,
    // checked mode on and the stand-in for game_assert_fail in place.
    GuestFixture();
    // Fails the test if the game asserted and the test never looked (take_asserts).
    ~GuestFixture();
    GuestFixture(const GuestFixture&) = delete;
    GuestFixture& operator=(const GuestFixture&) = delete;

    std::uint8_t* rdram() const { return rdram_; }
    kestro::GuestCpuContext& ctx() { return ctx_; }
    Guest& guest() { return guest_; }

    // --- planting and reading back, in the console's byte order --------------
    void plant_bytes(GuestAddr addr, std::initializer_list<u8> bytes);
    void plant_bytes(GuestAddr addr, std::span<const u8> bytes);
    // A NUL-terminated string, as the ROM holds them.
    void plant_string(GuestAddr addr, std::string_view text);
    std::vector<u8> bytes(GuestAddr addr, u32 count);
    // The messages a console message queue holds, oldest first.
    std::vector<u32> queue_messages(GuestAddr queue);

    // --- functions -----------------------------------------------------------
    // Enters the rows of a section's function table at section_vram + offset.
    // The stand-in for the fatal assertion stays in place of the game's own.
    void enter(std::span<const kestro::SectionFunc> rows, GuestAddr section_vram = kMainSegmentVram);
    // Puts the game's own fatal assertion at its vram, for tests of the crash
    // screen; take_asserts() then sees nothing.
    void enter_game_assert();
    // Enters the runtime's console OS bridges at their vrams; the test's thread
    // then sends messages as the runtime's Game Start Thread does.
    void enter_os_bridges();

    // Replaces the function at the callee's vram with a recording fake.
    template <u32 V, class R, class... A>
    Fake<R(A...)>& fake(Callee<V, R(A...)>& callee) {
        (void)callee;
        auto fake = std::make_unique<Fake<R(A...)>>();
        auto& ref = *fake;
        install(V, std::move(fake));
        return ref;
    }
    // Replaces the function at a vram with free-form code.
    void fake_raw(u32 vram, std::function<void(Guest&)> body);

    // --- calls ---------------------------------------------------------------
    // Calls the function at the callee's vram through the lookup, with the
    // arguments placed by the convention, in checked mode. A stray access
    // fails the test and gives a zero result.
    template <u32 V, class Sig, class... P>
    typename abi::CallAs<Sig>::Result call(Callee<V, Sig>& callee, P... args) {
        (void)callee;
        return call_vram<Sig>(V, args...);
    }
    template <class Sig, class... P>
    typename abi::CallAs<Sig>::Result call_vram(u32 vram, P... args) {
        using R = typename abi::CallAs<Sig>::Result;
        if constexpr (std::is_void_v<R>) {
            run_checked(
                vram, [&](kestro::TranslatedFunc* fn) { abi::CallAs<Sig>::run(fn, rdram_, &ctx_, args...); }, true);
        } else {
            R result{};
            run_checked(
                vram, [&](kestro::TranslatedFunc* fn) { result = abi::CallAs<Sig>::run(fn, rdram_, &ctx_, args...); }, true);
            return result;
        }
    }
    // For tests of checked mode itself: the stray access, if any, without a failure.
    template <u32 V, class Sig, class... P>
    std::optional<GuestFault> call_expecting_fault(Callee<V, Sig>& callee, P... args) {
        (void)callee;
        run_checked(
            V, [&](kestro::TranslatedFunc* fn) { abi::CallAs<Sig>::run(fn, rdram_, &ctx_, args...); }, false);
        return last_fault_;
    }
    std::optional<GuestFault> last_fault() const { return last_fault_; }

    // --- the fatal assertion -----------------------------------------------------
    // Every call of game_assert_fail since the last take, in order. The
    // stand-in returns, and game code returns at once after calling it.
    std::vector<AssertCall> take_asserts();

protected:
    void install(u32 vram, std::unique_ptr<FakeBase> fake);

private:
    void run_checked(u32 vram, const std::function<void(kestro::TranslatedFunc*)>& body, bool fail_on_fault);

    std::uint8_t* rdram_;
    kestro::GuestCpuContext ctx_;
    Guest guest_;
    std::vector<std::unique_ptr<FakeBase>> fakes_;
    std::vector<int> trampolines_;
    Fake<void(GuestAddr, s32)>* assert_stand_in_ = nullptr;
    std::size_t asserts_taken_ = 0;
    std::optional<GuestFault> last_fault_;
};

}  // namespace game::testing
