#pragma once
// Declaring, defining and registering translated game functions.
//
// Each unit header lists its functions once, in vram order, as an X-macro of
// rows X(vram digits, MIPS size in bytes, name, signature):
//
//   #define GAME_CORE_HEAP_FUNCTIONS(X)
//       X(80064D1C, 0xB4, heap_alloc_low, GuestAddr(u32))
//       X(80064E84, 0xB4, heap_free, void(GuestAddr))
//   GAME_CORE_HEAP_FUNCTIONS(GAME_DECLARE_FUNCTION)
//
// which declares each entry `func_XXXXXXXX` and the callee `fn::name` that
// other code calls it through. The unit's source defines each typed function
// (static, in the unit's namespace) and its entry right after it:
//
//   static GuestAddr heap_alloc_low(Guest& g, u32 size) { ... }
//   GAME_ENTRY(80064D1C, heap_alloc_low)
//
// and the subsystem's row table (GAME_SECTION0_ROW) enters every listed entry in
// its section's function table.
#include <cstdint>
#include <type_traits>

#include "game/guest.h"

// Every entry keeps its own native code: never inlined into a caller, never
// cloned or folded with an identical twin, and 16-byte aligned, because mods
// patch entries in place.
#define GAME_ENTRY_ATTRIBUTES __attribute__((noinline, noclone, no_icf, aligned(16)))

// A function-list row: the entry's declaration and its callee.
#define GAME_DECLARE_FUNCTION(VRAM, SIZE, NAME, SIGNATURE)                              \
    extern "C" void func_##VRAM(::std::uint8_t* rdram, ::kestro::GuestCpuContext* ctx); \
    namespace fn {                                                                      \
    inline constinit ::game::Callee<0x##VRAM##u, SIGNATURE> NAME{};                     \
    }

// A game function that is called but not written yet (or owned by a unit that
// is not written yet): only its callee, so callers and test fakes can name it.
// The row that writes the function later replaces this line.
#define GAME_CALLEE(VRAM, NAME, SIGNATURE)                          \
    namespace fn {                                                  \
    inline constinit ::game::Callee<0x##VRAM##u, SIGNATURE> NAME{}; \
    }

// The entry of a typed function `NAME(Guest&, ...)` whose list row is
// X(VRAM, size, NAME, signature). Checks that the vram and the signature agree
// with the row, so callers and the entry use the same convention.
#define GAME_ENTRY(VRAM, NAME)                                                                                 \
    static_assert(decltype(fn::NAME)::vram == 0x##VRAM##u,                                                     \
                  "GAME_ENTRY(" #VRAM ", " #NAME "): the function list gives " #NAME " another vram");         \
    static_assert(::std::is_same_v<decltype(NAME), typename decltype(fn::NAME)::Typed>,                        \
                  "GAME_ENTRY(" #VRAM ", " #NAME "): " #NAME                                                   \
                  " must take (Guest&, ...) and match the "                                                    \
                  "signature of its function list row");                                                       \
    extern "C" GAME_ENTRY_ATTRIBUTES void func_##VRAM(::std::uint8_t* rdram, ::kestro::GuestCpuContext* ctx) { \
        ::game::abi::invoke<&NAME>(rdram, ctx);                                                                \
    }
