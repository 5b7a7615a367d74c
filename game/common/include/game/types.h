#pragma once
// The vocabulary of translated game code: fixed-width guest types, guest
// addresses and typed guest globals.
#include <cstdint>

namespace game {

using u8 = std::uint8_t;
using s8 = std::int8_t;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using u32 = std::uint32_t;
using s32 = std::int32_t;
using u64 = std::uint64_t;
using s64 = std::int64_t;
using f32 = float;
using f64 = double;

// A guest (console) address, such as 0x800F93F0. 0 is the game's null pointer.
using GuestAddr = std::uint32_t;

// A global word, record or table at a fixed guest address. The type is written
// once, where the address is named, and every access goes through it:
//   namespace var { inline constexpr Global<u32> heap_start{0x800F93F0}; }
//   g.get(var::heap_start), g.set(var::heap_start, v)
template <class T>
struct Global {
    GuestAddr addr;
};

}  // namespace game
