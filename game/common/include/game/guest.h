#pragma once
// What a translated game function works with: `Guest`, its handle on guest
// memory and registers, typed loads and stores, record views, calls to other
// game functions by vram, and guest stack frames.
#include <cstddef>
#include <type_traits>
#include <utility>

#include "game/abi.h"
#include "game/types.h"
#include "kestro/function_lookup.h"
#include "kestro/record.h"

namespace game {

class Guest;

// --- calling other game functions -------------------------------------------

// A game function as its callers name it: its vram and its signature (without
// the leading `Guest&`). Declared once per function, by its unit's function
// list (GAME_DECLARE_FUNCTION) or, before the function is written, by
// GAME_CALLEE. Every call looks the vram up, so a mod or a test fake that
// replaces the function is called instead from the next call on. With the vram
// a constant, the lookup of a game function is a single load from the flat
// table over RDRAM: cheaper than any cache of it would be.
template <u32 Vram, class Sig>
struct Callee;

template <u32 Vram, class R, class... A>
struct Callee<Vram, R(A...)> {
    static constexpr u32 vram = Vram;
    using Signature = R(A...);
    using Typed = R(Guest&, A...);

    // A missing function ends the program, as every call to an absent vram does.
    static kestro::TranslatedFunc* resolve() { return kestro::get_function(Vram); }
};

namespace abi {

template <class Sig>
struct CallAs;

template <class R, class... A>
struct CallAs<R(A...)> {
    using Result = R;
    template <class... P>
    static R run(kestro::TranslatedFunc* fn, std::uint8_t* rdram, kestro::GuestCpuContext* ctx, P... args) {
        static_assert(sizeof...(P) == sizeof...(A), "wrong number of arguments for this game function");
        return call_function<R, A...>(fn, rdram, ctx, static_cast<A>(args)...);
    }
};

}  // namespace abi

// --- typed guest memory -------------------------------------------------------

// Record views and typed loads and stores are the runtime's (kestro/record.h).
using ::kestro::copy_record_bytes;
using ::kestro::guest_align;
using ::kestro::guest_size;
using ::kestro::load;
using ::kestro::RecordView;
using ::kestro::store;

// --- the handle every translated function receives ------------------------------

class Guest {
public:
    Guest(std::uint8_t* rdram_base, kestro::GuestCpuContext* context) : rdram(rdram_base), ctx(context) {}

    std::uint8_t* const rdram;
    kestro::GuestCpuContext* const ctx;

    // Single accesses (words in host order, bytes at address ^ 3, halfwords at ^ 2).
    u8 read_u8(GuestAddr a) const { return kestro::read_u8(rdram, a); }
    s8 read_s8(GuestAddr a) const { return kestro::read_s8(rdram, a); }
    u16 read_u16(GuestAddr a) const { return kestro::read_u16(rdram, a); }
    s16 read_s16(GuestAddr a) const { return kestro::read_s16(rdram, a); }
    u32 read_u32(GuestAddr a) const { return kestro::read_u32(rdram, a); }
    s32 read_s32(GuestAddr a) const { return kestro::read_s32(rdram, a); }
    u64 read_u64(GuestAddr a) const { return kestro::read_u64(rdram, a); }
    f32 read_f32(GuestAddr a) const { return kestro::read_f32(rdram, a); }
    f64 read_f64(GuestAddr a) const { return kestro::read_f64(rdram, a); }
    void write_u8(GuestAddr a, u8 v) const { kestro::write_u8(rdram, a, v); }
    void write_u16(GuestAddr a, u16 v) const { kestro::write_u16(rdram, a, v); }
    void write_u32(GuestAddr a, u32 v) const { kestro::write_u32(rdram, a, v); }
    void write_u64(GuestAddr a, u64 v) const { kestro::write_u64(rdram, a, v); }
    void write_f32(GuestAddr a, f32 v) const { kestro::write_f32(rdram, a, v); }
    void write_f64(GuestAddr a, f64 v) const { kestro::write_f64(rdram, a, v); }

    // Named globals.
    template <class T>
    T get(Global<T> global) const {
        return load<T>(rdram, global.addr);
    }
    template <class T>
    void set(Global<T> global, std::type_identity_t<T> v) const {
        store<T>(rdram, global.addr, v);
    }

    // A record view at an address (an element of a record array with `index`).
    template <class R>
    R view(GuestAddr a) const {
        return R(rdram, a);
    }
    template <class R>
    R view(GuestAddr base, u32 index) const {
        return R(rdram, base + index * R::kSize);
    }

    // The stack pointer the function was entered with (or that a GuestFrame set).
    GuestAddr sp() const { return static_cast<GuestAddr>(ctx->r[kestro::kSp]); }

    // Calls a game function through the lookup: g.call(fn::heap_free, p).
    template <u32 V, class Sig, class... P>
    typename abi::CallAs<Sig>::Result call(const Callee<V, Sig>&, P... args) const {
        return abi::CallAs<Sig>::run(Callee<V, Sig>::resolve(), rdram, ctx, args...);
    }

    // Calls the game function whose address the game keeps in data (a callback,
    // a state function). Address 0 or an address without a function ends the
    // program, as on the console; test the word first where the game may hold 0.
    template <class Sig, class... P>
    typename abi::CallAs<Sig>::Result call_address(GuestAddr function, P... args) const {
        return abi::CallAs<Sig>::run(kestro::get_function(function), rdram, ctx, args...);
    }
};

// --- guest stack frames ---------------------------------------------------------

// A frame on the guest stack for the locals of a function that other code
// reaches by guest address (a record whose address is passed on, a word that a
// callee reads at a fixed offset of its caller's frame). Lowers sp by `size`
// (a multiple of 8, as the original frame was) and restores it on destruction.
class GuestFrame {
public:
    GuestFrame(const Guest& g, u32 size) : ctx_(g.ctx), saved_sp_(g.ctx->r[kestro::kSp]) {
        base_ = static_cast<u32>(saved_sp_) - size;
        kestro::set_reg_u32(*ctx_, kestro::kSp, base_);
    }
    ~GuestFrame() { ctx_->r[kestro::kSp] = saved_sp_; }
    GuestFrame(const GuestFrame&) = delete;
    GuestFrame& operator=(const GuestFrame&) = delete;

    GuestAddr sp() const { return base_; }
    // The guest address of the local at sp + offset.
    GuestAddr at(u32 offset) const { return base_ + offset; }

private:
    kestro::GuestCpuContext* ctx_;
    u64 saved_sp_;
    GuestAddr base_;
};

namespace abi {

// Runs a typed function with its arguments taken from the registers and the
// stack, and puts its result where the caller looks for it.
template <class R, class... A, class Fn>
[[gnu::always_inline]] inline void dispatch(Fn&& fn, std::uint8_t* rdram, kestro::GuestCpuContext* ctx) {
    using L = Layout<A...>;
    Guest g(rdram, ctx);
    const u32 sp = static_cast<u32>(ctx->r[kestro::kSp]);
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        if constexpr (std::is_void_v<R>) fn(g, read_arg<A>(rdram, *ctx, sp, L::loc(I))...);
        else write_result<R>(*ctx, fn(g, read_arg<A>(rdram, *ctx, sp, L::loc(I))...));
    }
    (std::index_sequence_for<A...>{});
}

template <class F>
struct Entry;

template <class R, class... A>
struct Entry<R (*)(Guest&, A...)> {
    template <R (*F)(Guest&, A...)>
    [[gnu::always_inline]] static inline void run(std::uint8_t* rdram, kestro::GuestCpuContext* ctx) {
        dispatch<R, A...>([](Guest& g, A... args) -> R { return F(g, args...); }, rdram, ctx);
    }
};

template <auto F>
[[gnu::always_inline]] inline void invoke(std::uint8_t* rdram, kestro::GuestCpuContext* ctx) {
    Entry<decltype(F)>::template run<F>(rdram, ctx);
}

}  // namespace abi

}  // namespace game
