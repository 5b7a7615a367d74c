#pragma once
// The game's memory map, as every part of the game code sees it.
#include "game/types.h"

namespace game {

// The 8 MB of RDRAM that the game uses. Mods and their heap live above it.
inline constexpr GuestAddr kRdramStart = 0x80000000u;
inline constexpr GuestAddr kRdramEnd = 0x80800000u;

// The main code segment (section 0): code and data copied from ROM at boot.
inline constexpr u32 kMainSegmentRom = 0x00001000u;
inline constexpr GuestAddr kMainSegmentVram = 0x80000400u;
inline constexpr u32 kMainSegmentCodeSize = 0x00091170u;       // bytes of code
inline constexpr GuestAddr kMainSegmentDataEnd = 0x800B4CB0u;  // end of code and data (exclusive)
// Zeroed by the boot entry.
inline constexpr GuestAddr kBssStart = kMainSegmentDataEnd;
inline constexpr GuestAddr kBssEnd = 0x80112CA0u;  // exclusive

// Mods are loaded from here upward.
inline constexpr GuestAddr kModsStart = 0x81000000u;

}  // namespace game
