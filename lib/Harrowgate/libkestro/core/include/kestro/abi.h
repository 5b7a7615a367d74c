#pragma once
// The guest calling convention (MIPS O32, as the game was compiled for it),
// spelled out once for the entries of translated functions, the console OS
// bridges, calls between them and the test fakes.
//
// Every argument takes one 4-byte slot, a 64-bit one two slots starting at an
// even slot. Slots 0-3 travel in a0-a3 (a 64-bit value as a pair, high word in
// the even register); slot n >= 4 lives on the caller's stack at sp + 4n, that
// is from sp + 0x10, below which the caller keeps 16 bytes for the callee to
// home a0-a3. When the first argument is a float or a double, it travels in f12
// instead, and a second floating argument in f14; their slots stay reserved.
// Results: v0 for 32-bit values (sign-extended to the 64-bit register, as the
// console's 32-bit instructions leave them), v0/v1 for 64-bit values (high word
// in v0), f0 for floats and f0/f1 for doubles.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "kestro/cpu_context.h"
#include "kestro/guest_memory.h"

namespace kestro::abi {

enum class Kind : std::uint8_t { Word, Pair, Single, Double };

template <class T>
constexpr Kind kind_of() {
    static_assert(!std::is_same_v<T, bool>, "pass guest flags as u8 or u32, the way the game stores them");
    static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>, "guest values are integers, enums, floats or doubles");
    if constexpr (std::is_same_v<T, float>) return Kind::Single;
    else if constexpr (std::is_same_v<T, double>) return Kind::Double;
    else if constexpr (sizeof(T) == 8) return Kind::Pair;
    else return Kind::Word;
}

constexpr bool is_floating(Kind k) { return k == Kind::Single || k == Kind::Double; }
constexpr unsigned slots_of(Kind k) { return (k == Kind::Pair || k == Kind::Double) ? 2u : 1u; }

enum class Place : std::uint8_t { Gpr, Fpr, Stack };

struct Loc {
    Place place;
    std::uint8_t reg;      // register number for Gpr and Fpr
    std::uint16_t offset;  // from the caller's sp for Stack
};

// First slot of argument i.
constexpr unsigned slot_of(const Kind* kinds, std::size_t i) {
    unsigned slot = 0;
    for (std::size_t j = 0;; ++j) {
        if (slots_of(kinds[j]) == 2) slot = (slot + 1) & ~1u;
        if (j == i) return slot;
        slot += slots_of(kinds[j]);
    }
}

// The stack word of argument slot `slot`, `sp` being the callee's stack
// pointer on entry: a stack argument from slot 4 on, the home slot the caller
// reserved for a0-a3 below that.
constexpr std::uint32_t slot_address(std::uint32_t sp, unsigned slot) { return sp + 4u * slot; }

constexpr Loc locate(const Kind* kinds, std::size_t i) {
    if (i < 2 && is_floating(kinds[0]) && is_floating(kinds[i]))
        return {Place::Fpr, static_cast<std::uint8_t>(12 + 2 * i), 0};
    const unsigned slot = slot_of(kinds, i);
    if (slot < 4) return {Place::Gpr, static_cast<std::uint8_t>(kA0 + slot), 0};
    return {Place::Stack, 0, static_cast<std::uint16_t>(slot_address(0, slot))};
}

template <class... A>
struct Layout {
    static constexpr std::size_t count = sizeof...(A);
    static constexpr Kind kinds[count + 1] = {kind_of<A>()..., Kind::Word};
    static constexpr Loc loc(std::size_t i) { return locate(kinds, i); }

    static constexpr unsigned slots() { return count == 0 ? 0u : slot_of(kinds, count - 1) + slots_of(kinds[count - 1]); }
    // Stack a caller reserves for the call: the home area of a0-a3 and the stack
    // arguments, rounded to 8 bytes; 0 when every argument fits in registers (the
    // callee then homes a0-a3 in the area its caller reserved).
    static constexpr std::uint32_t frame = slots() > 4 ? (4u * slots() + 7u) & ~7u : 0u;
};

template <class T>
constexpr std::uint32_t to_word(T v) {
    if constexpr (std::is_enum_v<T>) return static_cast<std::uint32_t>(static_cast<std::underlying_type_t<T>>(v));
    else return static_cast<std::uint32_t>(v);
}

template <class T>
inline T bits_to(std::uint64_t bits) {
    T v;
    if constexpr (sizeof(T) == 4) {
        const std::uint32_t w = static_cast<std::uint32_t>(bits);
        std::memcpy(&v, &w, 4);
    } else {
        std::memcpy(&v, &bits, 8);
    }
    return v;
}

template <class T>
inline std::uint64_t to_bits(T v) {
    if constexpr (sizeof(T) == 4) {
        std::uint32_t w;
        std::memcpy(&w, &v, 4);
        return w;
    } else {
        std::uint64_t b;
        std::memcpy(&b, &v, 8);
        return b;
    }
}

// Argument at `loc` as the callee sees it; `sp` is the callee's stack pointer.
template <class T>
inline T read_arg(std::uint8_t* rdram, GuestCpuContext& ctx, std::uint32_t sp, Loc loc) {
    constexpr Kind k = kind_of<T>();
    if constexpr (k == Kind::Word) {
        const std::uint32_t w =
            loc.place == Place::Gpr ? static_cast<std::uint32_t>(ctx.r[loc.reg]) : read_u32(rdram, sp + loc.offset);
        if constexpr (std::is_enum_v<T>) return static_cast<T>(static_cast<std::underlying_type_t<T>>(w));
        else return static_cast<T>(w);
    } else if constexpr (k == Kind::Single) {
        if (loc.place == Place::Fpr) return fpr_single(ctx, loc.reg);
        if (loc.place == Place::Gpr) return bits_to<float>(ctx.r[loc.reg]);
        return read_f32(rdram, sp + loc.offset);
    } else {
        if constexpr (k == Kind::Double) {
            if (loc.place == Place::Fpr) return fpr_double(ctx, loc.reg);
        }
        std::uint64_t bits;
        if (loc.place == Place::Gpr)
            bits = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(ctx.r[loc.reg])) << 32) |
                   static_cast<std::uint32_t>(ctx.r[loc.reg + 1]);
        else bits = read_u64(rdram, sp + loc.offset);
        if constexpr (k == Kind::Double) return bits_to<double>(bits);
        else return static_cast<T>(bits);
    }
}

// Puts an argument where the callee will look for it; `sp` is the stack pointer
// the callee will see.
template <class T>
inline void write_arg(std::uint8_t* rdram, GuestCpuContext& ctx, std::uint32_t sp, Loc loc, T v) {
    constexpr Kind k = kind_of<T>();
    if constexpr (k == Kind::Word) {
        if (loc.place == Place::Gpr) set_reg_u32(ctx, loc.reg, to_word(v));
        else write_u32(rdram, sp + loc.offset, to_word(v));
    } else if constexpr (k == Kind::Single) {
        if (loc.place == Place::Fpr) set_fpr_single(ctx, loc.reg, v);
        else if (loc.place == Place::Gpr) set_reg_u32(ctx, loc.reg, static_cast<std::uint32_t>(to_bits(v)));
        else write_f32(rdram, sp + loc.offset, v);
    } else {
        if constexpr (k == Kind::Double) {
            if (loc.place == Place::Fpr) {
                set_fpr_double(ctx, loc.reg, v);
                return;
            }
        }
        std::uint64_t bits;
        if constexpr (k == Kind::Double) bits = to_bits(v);
        else bits = static_cast<std::uint64_t>(v);
        if (loc.place == Place::Gpr) {
            set_reg_u32(ctx, loc.reg, static_cast<std::uint32_t>(bits >> 32));
            set_reg_u32(ctx, loc.reg + 1u, static_cast<std::uint32_t>(bits));
        } else {
            write_u64(rdram, sp + loc.offset, bits);
        }
    }
}

template <class R>
inline void write_result(GuestCpuContext& ctx, R v) {
    constexpr Kind k = kind_of<R>();
    if constexpr (k == Kind::Word) {
        set_reg_u32(ctx, kV0, to_word(v));
    } else if constexpr (k == Kind::Pair) {
        set_reg_u32(ctx, kV0, static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) >> 32));
        set_reg_u32(ctx, kV1, static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
    } else if constexpr (k == Kind::Single) {
        set_fpr_single(ctx, 0, v);
    } else {
        set_fpr_double(ctx, 0, v);
    }
}

template <class R>
inline R read_result(GuestCpuContext& ctx) {
    constexpr Kind k = kind_of<R>();
    if constexpr (k == Kind::Word) {
        const std::uint32_t w = static_cast<std::uint32_t>(ctx.r[kV0]);
        if constexpr (std::is_enum_v<R>) return static_cast<R>(static_cast<std::underlying_type_t<R>>(w));
        else return static_cast<R>(w);
    } else if constexpr (k == Kind::Pair) {
        return static_cast<R>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(ctx.r[kV0])) << 32) |
                              static_cast<std::uint32_t>(ctx.r[kV1]));
    } else if constexpr (k == Kind::Single) {
        return fpr_single(ctx, 0);
    } else {
        return fpr_double(ctx, 0);
    }
}

// The prologue of a varargs function: stores a<first>..a3 in their home slots,
// so that they and the stack arguments after them lie in one row, and returns
// the address of slot `first`, where the row starts.
inline std::uint32_t home_register_args(std::uint8_t* rdram, GuestCpuContext& ctx, unsigned first) {
    const std::uint32_t sp = reg_u32(ctx, kSp);
    for (unsigned slot = first; slot < 4; ++slot) write_u32(rdram, slot_address(sp, slot), reg_u32(ctx, kA0 + slot));
    return slot_address(sp, first);
}

// Calls a native function with arguments placed by the convention and returns
// its result. When stack arguments are needed, a call frame is pushed for the
// duration of the call.
template <class R, class... A>
inline R call_function(TranslatedFunc* fn, std::uint8_t* rdram, GuestCpuContext* ctx, A... args) {
    using L = Layout<A...>;
    const std::uint64_t saved_sp = ctx->r[kSp];
    if constexpr (L::frame != 0) set_reg_u32(*ctx, kSp, static_cast<std::uint32_t>(saved_sp) - L::frame);
    const std::uint32_t sp = static_cast<std::uint32_t>(ctx->r[kSp]);
    [&]<std::size_t... I>(std::index_sequence<I...>) { (write_arg<A>(rdram, *ctx, sp, L::loc(I), args), ...); }
    (std::index_sequence_for<A...>{});
    fn(rdram, ctx);
    if constexpr (L::frame != 0) ctx->r[kSp] = saved_sp;
    if constexpr (!std::is_void_v<R>) return read_result<R>(*ctx);
}

// A console OS service written as a typed native function
// `R service(std::uint8_t* rdram, A... args)`, entered the way game code calls
// it: its arguments are read where the convention puts them and its result
// goes where the caller looks for it.
template <class F>
struct Bridge;

template <class R, class... A>
struct Bridge<R (*)(std::uint8_t*, A...)> {
    template <R (*F)(std::uint8_t*, A...)>
    static void run(std::uint8_t* rdram, GuestCpuContext* ctx) {
        using L = Layout<A...>;
        const std::uint32_t sp = reg_u32(*ctx, kSp);
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            if constexpr (std::is_void_v<R>) F(rdram, read_arg<A>(rdram, *ctx, sp, L::loc(I))...);
            else write_result<R>(*ctx, F(rdram, read_arg<A>(rdram, *ctx, sp, L::loc(I))...));
        }
        (std::index_sequence_for<A...>{});
    }
};

template <auto F>
void bridge(std::uint8_t* rdram, GuestCpuContext* ctx) {
    Bridge<decltype(F)>::template run<F>(rdram, ctx);
}

}  // namespace kestro::abi
