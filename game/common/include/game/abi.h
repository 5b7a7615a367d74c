#pragma once
// The guest calling convention (MIPS O32, as the game was compiled for it),
// spelled out once for the entries of translated functions, for calls between
// them and for the test fakes.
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
#include <cstring>
#include <type_traits>

#include "game/types.h"
#include "kestro/cpu_context.h"
#include "kestro/guest_memory.h"

namespace game::abi {

enum class Kind : u8 { Word, Pair, Single, Double };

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

enum class Place : u8 { Gpr, Fpr, Stack };

struct Loc {
    Place place;
    u8 reg;      // register number for Gpr and Fpr
    u16 offset;  // from the caller's sp for Stack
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

constexpr Loc locate(const Kind* kinds, std::size_t i) {
    if (i < 2 && is_floating(kinds[0]) && is_floating(kinds[i])) return {Place::Fpr, static_cast<u8>(12 + 2 * i), 0};
    const unsigned slot = slot_of(kinds, i);
    if (slot < 4) return {Place::Gpr, static_cast<u8>(kestro::kA0 + slot), 0};
    return {Place::Stack, 0, static_cast<u16>(4 * slot)};
}

template <class... A>
struct Layout {
    static constexpr std::size_t count = sizeof...(A);
    static constexpr Kind kinds[count + 1] = {kind_of<A>()..., Kind::Word};
    static constexpr Loc loc(std::size_t i) { return locate(kinds, i); }

    static constexpr unsigned slots() {
        return count == 0 ? 0u : slot_of(kinds, count - 1) + slots_of(kinds[count - 1]);
    }
    // Stack a caller reserves for the call: the home area of a0-a3 and the stack
    // arguments, rounded to 8 bytes; 0 when every argument fits in registers (the
    // callee then homes a0-a3 in the area its caller reserved).
    static constexpr u32 frame = slots() > 4 ? (4u * slots() + 7u) & ~7u : 0u;
};

template <class T>
constexpr u32 to_word(T v) {
    if constexpr (std::is_enum_v<T>) return static_cast<u32>(static_cast<std::underlying_type_t<T>>(v));
    else return static_cast<u32>(v);
}

template <class T>
inline T bits_to(u64 bits) {
    T v;
    if constexpr (sizeof(T) == 4) {
        const u32 w = static_cast<u32>(bits);
        std::memcpy(&v, &w, 4);
    } else {
        std::memcpy(&v, &bits, 8);
    }
    return v;
}

template <class T>
inline u64 to_bits(T v) {
    if constexpr (sizeof(T) == 4) {
        u32 w;
        std::memcpy(&w, &v, 4);
        return w;
    } else {
        u64 b;
        std::memcpy(&b, &v, 8);
        return b;
    }
}

// Argument at `loc` as the callee sees it; `sp` is the callee's stack pointer.
template <class T>
inline T read_arg(std::uint8_t* rdram, kestro::GuestCpuContext& ctx, u32 sp, Loc loc) {
    constexpr Kind k = kind_of<T>();
    if constexpr (k == Kind::Word) {
        const u32 w = loc.place == Place::Gpr ? static_cast<u32>(ctx.r[loc.reg]) : kestro::read_u32(rdram, sp + loc.offset);
        if constexpr (std::is_enum_v<T>) return static_cast<T>(static_cast<std::underlying_type_t<T>>(w));
        else return static_cast<T>(w);
    } else if constexpr (k == Kind::Single) {
        if (loc.place == Place::Fpr) return kestro::fpr_single(ctx, loc.reg);
        if (loc.place == Place::Gpr) return bits_to<float>(ctx.r[loc.reg]);
        return kestro::read_f32(rdram, sp + loc.offset);
    } else {
        if constexpr (k == Kind::Double) {
            if (loc.place == Place::Fpr) return kestro::fpr_double(ctx, loc.reg);
        }
        u64 bits;
        if (loc.place == Place::Gpr)
            bits = (static_cast<u64>(static_cast<u32>(ctx.r[loc.reg])) << 32) | static_cast<u32>(ctx.r[loc.reg + 1]);
        else
            bits = kestro::read_u64(rdram, sp + loc.offset);
        if constexpr (k == Kind::Double) return bits_to<double>(bits);
        else return static_cast<T>(bits);
    }
}

// Puts an argument where the callee will look for it; `sp` is the stack pointer
// the callee will see.
template <class T>
inline void write_arg(std::uint8_t* rdram, kestro::GuestCpuContext& ctx, u32 sp, Loc loc, T v) {
    constexpr Kind k = kind_of<T>();
    if constexpr (k == Kind::Word) {
        if (loc.place == Place::Gpr) kestro::set_reg_u32(ctx, loc.reg, to_word(v));
        else kestro::write_u32(rdram, sp + loc.offset, to_word(v));
    } else if constexpr (k == Kind::Single) {
        if (loc.place == Place::Fpr) kestro::set_fpr_single(ctx, loc.reg, v);
        else if (loc.place == Place::Gpr) kestro::set_reg_u32(ctx, loc.reg, static_cast<u32>(to_bits(v)));
        else kestro::write_f32(rdram, sp + loc.offset, v);
    } else {
        if constexpr (k == Kind::Double) {
            if (loc.place == Place::Fpr) {
                kestro::set_fpr_double(ctx, loc.reg, v);
                return;
            }
        }
        u64 bits;
        if constexpr (k == Kind::Double) bits = to_bits(v);
        else bits = static_cast<u64>(v);
        if (loc.place == Place::Gpr) {
            kestro::set_reg_u32(ctx, loc.reg, static_cast<u32>(bits >> 32));
            kestro::set_reg_u32(ctx, loc.reg + 1u, static_cast<u32>(bits));
        } else {
            kestro::write_u64(rdram, sp + loc.offset, bits);
        }
    }
}

template <class R>
inline void write_result(kestro::GuestCpuContext& ctx, R v) {
    constexpr Kind k = kind_of<R>();
    if constexpr (k == Kind::Word) {
        kestro::set_reg_u32(ctx, kestro::kV0, to_word(v));
    } else if constexpr (k == Kind::Pair) {
        kestro::set_reg_u32(ctx, kestro::kV0, static_cast<u32>(static_cast<u64>(v) >> 32));
        kestro::set_reg_u32(ctx, kestro::kV1, static_cast<u32>(static_cast<u64>(v)));
    } else if constexpr (k == Kind::Single) {
        kestro::set_fpr_single(ctx, 0, v);
    } else {
        kestro::set_fpr_double(ctx, 0, v);
    }
}

template <class R>
inline R read_result(kestro::GuestCpuContext& ctx) {
    constexpr Kind k = kind_of<R>();
    if constexpr (k == Kind::Word) {
        const u32 w = static_cast<u32>(ctx.r[kestro::kV0]);
        if constexpr (std::is_enum_v<R>) return static_cast<R>(static_cast<std::underlying_type_t<R>>(w));
        else return static_cast<R>(w);
    } else if constexpr (k == Kind::Pair) {
        return static_cast<R>((static_cast<u64>(static_cast<u32>(ctx.r[kestro::kV0])) << 32) |
                              static_cast<u32>(ctx.r[kestro::kV1]));
    } else if constexpr (k == Kind::Single) {
        return kestro::fpr_single(ctx, 0);
    } else {
        return kestro::fpr_double(ctx, 0);
    }
}

} // namespace game::abi
